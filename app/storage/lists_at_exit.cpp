#include "storage/lists_at_exit.h"

#include <atomic>
#include <mutex>

namespace brumora {

namespace {

std::atomic<bool> gLeaveListsToExit{false};

std::mutex gKeptLock;

// Never freed: what it holds is the process's end's to take back.
std::vector<std::shared_ptr<void>>& kept() {
  static auto* const memory = new std::vector<std::shared_ptr<void>>();
  return *memory;
}

}  // namespace

void leaveListsToExit() { gLeaveListsToExit = true; }

bool listsLeftToExit() { return gLeaveListsToExit.load(); }

void keepUntilExit(std::shared_ptr<void> memory) {
  const std::lock_guard guard(gKeptLock);
  kept().push_back(std::move(memory));
}

}  // namespace brumora
