#pragma once

// Writing a record's object straight from its members, without building a JSON value first:
// lists of thousands of records are written (and compared with their files) often.

#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace brumora::json {

// One field of an object: its key and a pointer to the member holding its value.
struct FieldText {
  enum class Kind : std::uint8_t { text, optText, integer, optInteger, real, optReal };
  std::string_view key;
  Kind kind;
  const void* value;
  bool skipAbsent = false;  // an absent optional is left out instead of written as null
};

inline FieldText field(std::string_view key, const QString& v) {
  return {key, FieldText::Kind::text, &v};
}
inline FieldText field(std::string_view key, const std::optional<QString>& v) {
  return {key, FieldText::Kind::optText, &v};
}
inline FieldText field(std::string_view key, const std::int64_t& v) {
  return {key, FieldText::Kind::integer, &v};
}
inline FieldText field(std::string_view key, const std::optional<std::int64_t>& v) {
  return {key, FieldText::Kind::optInteger, &v};
}
inline FieldText field(std::string_view key, const double& v) {
  return {key, FieldText::Kind::real, &v};
}
inline FieldText field(std::string_view key, const std::optional<double>& v) {
  return {key, FieldText::Kind::optReal, &v};
}
// Left out when absent.
template <class V>
FieldText fieldIfPresent(std::string_view key, const std::optional<V>& v) {
  FieldText f = field(key, v);
  f.skipAbsent = true;
  return f;
}

// Appends the object of these fields, in this order, byte for byte as writeTo writes an object
// holding the same keys and values (texts as fromQString gives them, reals as reals); throws
// WriteError on a non-finite real.
void writeObjectTo(std::string& out, std::span<const FieldText> fields);

}  // namespace brumora::json
