#pragma once

#include <cstddef>
#include <cstdint>

#include <sys/mman.h>

namespace brumora {

// Asks the kernel to back the whole 2 MiB pages within this memory with huge pages as they are
// first written: a big buffer filled once (a list's text, its records) then takes a page fault
// per 2 MiB instead of per 4 KiB. Nothing where the system has no such pages.
inline void adviseHugePages(const void* data, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (start + bytes) & ~(kHugePage - 1);
  if (last > first) (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

}  // namespace brumora
