#pragma once

#include "json/json.h"

#include <string>
#include <string_view>
#include <vector>

namespace brumora::test {

// The object written in `text`; fails the test program on anything else.
inline json::Object object(std::string_view text) { return json::parse(text).as_object(); }

inline std::vector<std::string> keysOf(const json::Object& o) {
  std::vector<std::string> keys;
  for (const auto& kv : o) keys.emplace_back(kv.key());
  return keys;
}

}  // namespace brumora::test
