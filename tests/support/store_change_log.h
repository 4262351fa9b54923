#pragma once

#include "storage/store_changes.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace brumora::test {

// Keeps every change the stores it watches announce. Stores and log may die in any order.
class StoreChangeLog {
 public:
  void watch(StoreChanges& changes) {
    changes.subscribe([seen = _seen](const StoreChange& change) { seen->push_back(change); });
  }
  [[nodiscard]] const std::vector<StoreChange>& changes() const { return *_seen; }
  // The changes that ask for an upload: every one but the synchronisation's own writes.
  [[nodiscard]] std::int64_t uploads() const {
    return std::count_if(_seen->begin(), _seen->end(),
                         [](const StoreChange& c) { return !c.bySync; });
  }
  void clear() { _seen->clear(); }

 private:
  std::shared_ptr<std::vector<StoreChange>> _seen = std::make_shared<std::vector<StoreChange>>();
};

}  // namespace brumora::test
