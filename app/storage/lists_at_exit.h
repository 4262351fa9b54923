#pragma once

#include <memory>
#include <utility>
#include <vector>

namespace brumora {

// Tells the stores that the process is about to end: a store closed from then on leaves the
// memory of its long lists to the end of the process instead of freeing them record by record
// (it still finishes everything else it does when it closes; every write is done by then).
void leaveListsToExit();

// Whether leaveListsToExit was called.
[[nodiscard]] bool listsLeftToExit();

// Keeps `memory` until the process ends (any thread).
void keepUntilExit(std::shared_ptr<void> memory);

// Once the process is about to end, leaves `records` to its end (they are moved out, never freed
// record by record: the system takes the memory back at once); nothing before. For the long lists
// of a reading called off at quit.
template <class T>
void leaveToExitIfEnding(std::vector<T>& records) {
  if (records.capacity() == 0 || !listsLeftToExit()) return;
  keepUntilExit(std::make_shared<std::vector<T>>(std::move(records)));
}

}  // namespace brumora
