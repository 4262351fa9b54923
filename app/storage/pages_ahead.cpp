#include "storage/pages_ahead.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

#include <sys/mman.h>

namespace brumora {

namespace {

// Backed at once by one thread: a huge page. The call holds the process's memory map for
// reading meanwhile, which a thread that maps or unmaps memory waits for: the steps stay short.
constexpr std::size_t kChunk = std::size_t{2} << 20;

}  // namespace

PagesAhead::PagesAhead(void* data, std::size_t bytes, unsigned threads) {
#ifdef MADV_POPULATE_WRITE
  if (bytes < kWorthBytes || threads == 0) return;
  // The call works on whole pages: the first page boundary in the array on.
  constexpr std::uintptr_t kPage = 4096;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + kPage - 1) & ~(kPage - 1);
  _data = reinterpret_cast<char*>(first);
  _bytes = bytes - (first - start);
  _chunks = (_bytes + kChunk - 1) / kChunk;
  _threads.reserve(threads);
  try {
    for (unsigned i = 0; i < threads; ++i) _threads.emplace_back([this] { backChunks(); });
  } catch (const std::system_error&) {
    // No more threads to be had: those started do the work, the writes' own faults the rest.
  }
#else
  (void)data;
  (void)bytes;
  (void)threads;
#endif
}

void PagesAhead::backChunks() {
#ifdef MADV_POPULATE_WRITE
  while (!_stop.load(std::memory_order_relaxed)) {
    const std::size_t chunk = _next.fetch_add(1, std::memory_order_relaxed);
    if (chunk >= _chunks) return;
    const std::size_t offset = chunk * kChunk;
    const std::size_t length = std::min(kChunk, _bytes - offset);
    // A failure (an old kernel, no memory to spare) leaves the pages to the writes' own faults.
    if (::madvise(_data + offset, length, MADV_POPULATE_WRITE) != 0) {
      _stop.store(true, std::memory_order_relaxed);
      return;
    }
  }
#endif
}

void PagesAhead::finish() {
  _stop.store(true, std::memory_order_relaxed);
  for (std::thread& thread : _threads) thread.join();
  _threads.clear();
}

}  // namespace brumora
