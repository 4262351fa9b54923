// The precompiled headers of the test programs are built with this file's target: it compiles them
// once, with the flags of the test programs, for every program to reuse.
