#pragma once

// Writing a record's object straight from its members, without building a JSON value first:
// lists of thousands of records are written (and compared with their files) often.

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// Tells whether a text starts with the object writeObjectTo writes for given fields, without
// writing the object: keys, integers, reals and punctuation are compared where they lie, and a
// text field's written form is made once and remembered for the next records (the records of one
// list repeat their ids, sides and names), so that checking a long list costs little more than
// writing its reals. One matcher is used by one thread at a time.
class ObjectTextMatcher {
 public:
  // The length of that object's text when `text` starts with it, nothing when it does not.
  // Throws WriteError where writeObjectTo would (a non-finite real).
  [[nodiscard]] std::optional<std::size_t> match(std::string_view text,
                                                 std::span<const FieldText> fields);

 private:
  // A text met before in one field and its written form (quoted, escaped).
  struct Known {
    QString text;
    std::string written;
  };
  static constexpr std::size_t kKnownPerField = 8;
  struct FieldMemory {
    std::array<Known, kKnownPerField> known;
    std::size_t next = 0;  // the entry the next new text replaces
    std::string key;         // the field's key last met
    std::string writtenKey;  // and its written form: quoted, escaped, with the ":" after it
  };

  const std::string& writtenText(std::size_t field, const QString& text);
  const std::string& writtenKey(std::size_t field, std::string_view key);

  std::vector<FieldMemory> _fields;
  std::string _scratch;
};

}  // namespace brumora::json
