#pragma once

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace brumora {

// Backs a big array's memory with pages on threads of its own while the caller fills it: where
// a fresh page costs a lot (a virtual machine above all, where the host backs each one on its
// first touch) the faults then go on beside the work instead of inside it. What the memory holds
// is never changed; memory already backed is left alone. Nothing on a system without the call.
// Pages are backed in order from the array's start, 2 MiB at a time; finish() (or the
// destructor) stops at the next such step and waits for the threads.
class PagesAhead {
 public:
  // Arrays smaller than this are filled as they come.
  static constexpr std::size_t kWorthBytes = std::size_t{64} << 20;

  PagesAhead() = default;
  // Starts on `data`'s first `bytes` when they are worth it.
  PagesAhead(void* data, std::size_t bytes, unsigned threads = 3);
  ~PagesAhead() { finish(); }
  PagesAhead(const PagesAhead&) = delete;
  PagesAhead& operator=(const PagesAhead&) = delete;

  void finish();

 private:
  void backChunks();

  char* _data = nullptr;
  std::size_t _chunks = 0;
  std::size_t _bytes = 0;
  std::atomic<std::size_t> _next{0};
  std::atomic<bool> _stop{false};
  std::vector<std::thread> _threads;
};

}  // namespace brumora
