// Owns the precompiled header the application's modules of its kind reuse.
