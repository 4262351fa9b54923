#pragma once

#include "json/json.h"

#include <algorithm>
#include <vector>

namespace brumora {

// Whether two reads of a stored list hold the same records, in the same order: compared by their
// stored form, so a field added to a record is compared without touching this.
template <class T>
[[nodiscard]] bool sameRecords(const std::vector<T>& a, const std::vector<T>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const T& x, const T& y) { return x.toJson() == y.toJson(); });
}

}  // namespace brumora
