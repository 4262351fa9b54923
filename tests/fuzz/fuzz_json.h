#pragma once

// JSON helpers the targets share: the input as an object, a record as its written text.

#include "json/json.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brumora::fuzz {

// The bytes as a JSON object; none when they are not one.
inline std::optional<json::Object> objectOf(const std::uint8_t* data, std::size_t size) {
  try {
    json::Value value = json::parse(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
    if (!value.is_object()) return std::nullopt;
    return std::move(value.get_object());
  } catch (const json::JsonError&) {
    return std::nullopt;
  }
}

template <typename T>
std::string textOf(const T& record) {
  return json::write(record.toJson());
}

// A record that was read writes an object that reads back to the same record.
template <typename T>
bool readsBack(const T& record) {
  const std::string text = textOf(record);
  return textOf(T::fromJson(json::asObject(json::parse(text, "fuzz")))) == text;
}

}  // namespace brumora::fuzz
