#pragma once

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace brumora {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kHeapIsGlibcs = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kHeapIsGlibcs = false;
#else
inline constexpr bool kHeapIsGlibcs = true;
#endif
#else
inline constexpr bool kHeapIsGlibcs = true;
#endif

// Gives memory the heap holds freed back to the system (after a big read, a list saved). Not when
// AddressSanitizer owns the heap: glibc's trim would then set up its own arena bookkeeping for
// the calling worker thread and miscount it when the thread ends ("malloc assertion failure in
// __malloc_arena_thread_freeres"), bringing the program down.
inline void releaseFreedMemory() {
#ifdef __GLIBC__
  if constexpr (kHeapIsGlibcs) (void)::malloc_trim(0);
#endif
}

}  // namespace brumora
