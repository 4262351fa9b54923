/*
 * Holds the two process-wide atomic flags, both false at start, created on first use.
 */
#include "storage/long_store_work.h"

namespace brumora {

std::atomic<bool>& LongStoreWork::running() {
  static std::atomic<bool> flag{false};
  return flag;
}

std::atomic<bool>& LongStoreWork::calledOffFlag() {
  static std::atomic<bool> flag{false};
  return flag;
}

}  // namespace brumora
