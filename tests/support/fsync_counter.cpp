#include "support/fsync_counter.h"

#include <dlfcn.h>

#include <atomic>

namespace {
std::atomic<int> gFsyncs{0};
}  // namespace

// Counts the flushes to storage of this program (every call goes on to the C library).
extern "C" int fsync(int fd) {
  using Fn = int (*)(int);
  static const auto real = reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, "fsync"));
  gFsyncs.fetch_add(1, std::memory_order_relaxed);
  return real(fd);
}

namespace brumora::test {

int fsyncCount() { return gFsyncs.load(std::memory_order_relaxed); }

}  // namespace brumora::test
