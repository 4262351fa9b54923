/*
 * Lends large blocks of memory and keeps returned ones for reuse. take() moves a block from the
 * kept list to the lent map or allocates one, and giveBack() moves it back, freeing the oldest
 * beyond the bound. All share one record, guarded by its lock.
 */
#include "stats/kept_blocks.h"

#include "storage/huge_pages.h"

#include <mutex>
#include <unordered_map>

namespace brumora::keptBlocks {

namespace {

constexpr std::size_t kAlign = std::size_t{2} << 20;

struct Shelf {
  std::mutex lock;
  std::vector<std::pair<void*, std::size_t>> kept;  // oldest first
  std::size_t keptBytes = 0;
  // giveBack() receives only an address, so the block's size is found here.
  std::unordered_map<void*, std::size_t> lent;
};

Shelf& shelf() {
  // Never destroyed: tables kept in statics may go after it at exit.
  static Shelf* const instance = new Shelf;
  return *instance;
}

void release(void* block) { ::operator delete(block, std::align_val_t{kAlign}); }

}  // namespace

void* take(std::size_t bytes) {
  // Rounds up to whole 2 MiB units: 3 MiB becomes 4 MiB, which a kept block of 4 to 8 MiB can
  // serve.
  const std::size_t size = (bytes + kAlign - 1) / kAlign * kAlign;
  Shelf& s = shelf();
  {
    const std::lock_guard hold(s.lock);
    // The smallest kept block that holds it, unless it is more than twice the size asked.
    auto best = s.kept.end();
    for (auto it = s.kept.begin(); it != s.kept.end(); ++it) {
      if (it->second >= size && it->second <= 2 * size &&
          (best == s.kept.end() || it->second < best->second)) {
        best = it;
      }
    }
    if (best != s.kept.end()) {
      const auto [block, blockSize] = *best;
      s.kept.erase(best);
      s.keptBytes -= blockSize;
      s.lent.emplace(block, blockSize);
      return block;
    }
  }
  // The lock is not held here, so other threads need not wait for the allocation.
  void* block = ::operator new(size, std::align_val_t{kAlign});
  adviseHugePages(block, size);
  const std::lock_guard hold(s.lock);
  // Without an entry in `lent`, giveBack() would not recognise the block, so it is freed at once.
  try {
    s.lent.emplace(block, size);
  } catch (...) {
    release(block);
    throw;
  }
  return block;
}

void giveBack(void* block) noexcept {
  Shelf& s = shelf();
  const std::lock_guard hold(s.lock);
  const auto it = s.lent.find(block);
  if (it == s.lent.end()) return;  // not one of ours: cannot happen through the allocator
  const std::size_t size = it->second;
  s.lent.erase(it);
  try {
    s.kept.emplace_back(block, size);
    s.keptBytes += size;
  } catch (...) {
    release(block);
  }
  // The block just returned can go too: with 100 MiB kept, giving back 200 MiB frees both.
  while (s.keptBytes > kKeepAtMost && !s.kept.empty()) {
    s.keptBytes -= s.kept.front().second;
    release(s.kept.front().first);
    s.kept.erase(s.kept.begin());
  }
}

std::size_t keptBytes() {
  Shelf& s = shelf();
  const std::lock_guard hold(s.lock);
  return s.keptBytes;
}

void letGo() noexcept {
  Shelf& s = shelf();
  const std::lock_guard hold(s.lock);
  for (const auto& [block, size] : s.kept) release(block);
  s.kept.clear();
  s.keptBytes = 0;
}

}  // namespace brumora::keptBlocks
