#pragma once

// Large arrays that a statistics table fills whole each time one is made. Writing memory the
// process has just been given is slow where every first touch of a page is a fault to clear it
// (and, for huge pages, to find one): a table over a million shots spent most of its build there.
// Blocks of 1 MiB and more are kept when their array goes and handed to the next array that fits,
// up to a bound (about three tables over a million shots); smaller arrays are allocated as usual.

#include <cstddef>
#include <new>
#include <vector>

namespace brumora {

namespace keptBlocks {
inline constexpr std::size_t kMinBytes = std::size_t{1} << 20;
// A kept block of at least `bytes` (bytes >= kMinBytes), else a new one on huge pages.
[[nodiscard]] void* take(std::size_t bytes);
// Keeps a block from take() for later, letting the oldest kept go beyond the bound.
void giveBack(void* block) noexcept;
inline constexpr std::size_t kKeepAtMost = std::size_t{192} << 20;
// What is kept now, not lent.
[[nodiscard]] std::size_t keptBytes();
// Lets every kept block go (the lent ones stay with their arrays).
void letGo() noexcept;
}  // namespace keptBlocks

template <class T>
struct KeptBlockAllocator {
  using value_type = T;
  KeptBlockAllocator() = default;
  template <class U>
  explicit KeptBlockAllocator(const KeptBlockAllocator<U>&) noexcept {}

  [[nodiscard]] T* allocate(std::size_t n) {
    const std::size_t bytes = n * sizeof(T);
    if (bytes < keptBlocks::kMinBytes) return static_cast<T*>(::operator new(bytes, std::align_val_t{alignof(T)}));
    return static_cast<T*>(keptBlocks::take(bytes));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (n * sizeof(T) < keptBlocks::kMinBytes) {
      ::operator delete(p, std::align_val_t{alignof(T)});
    } else {
      keptBlocks::giveBack(p);
    }
  }
  template <class U>
  friend bool operator==(const KeptBlockAllocator&, const KeptBlockAllocator<U>&) noexcept {
    return true;
  }
};

template <class T>
using KeptVector = std::vector<T, KeptBlockAllocator<T>>;

}  // namespace brumora
