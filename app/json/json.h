#pragma once

// JSON values are Boost.JSON values (objects keep insertion order, integers and reals stay apart).
// Text goes through our own writer so files, exports and digests agree byte for byte with other
// clients of the service.

#include "json/json_fwd.h"

#include <boost/json/value.hpp>

#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace brumora::json {

// Base of every JSON failure.
class JsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Text that is not JSON (or nests deeper than allowed). `source` names where it came from.
class FormatError : public JsonError {
 public:
  FormatError(std::string message, std::string source = {});
  [[nodiscard]] const std::string& message() const { return _message; }
  [[nodiscard]] const std::string& source() const { return _source; }

 private:
  std::string _message;
  std::string _source;
};

// A number no double can hold ("1e999"): the text is not one our writer could have written.
class RangeError : public FormatError {
 public:
  using FormatError::FormatError;
};

// A value of the wrong JSON type for a record field; names the key.
class TypeError : public JsonError {
 public:
  TypeError(std::string key, std::string expected);
  [[nodiscard]] const std::string& key() const { return _key; }

 private:
  std::string _key;
};

// A value that JSON cannot carry (NaN, infinity).
class WriteError : public JsonError {
 public:
  using JsonError::JsonError;
};

inline constexpr int kDefaultMaxDepth = 64;

// Parses one JSON document. Throws FormatError (with `source`) on bad text or too deep nesting.
[[nodiscard]] Value parse(std::string_view text, std::string_view source = {},
                          int maxDepth = kDefaultMaxDepth);
[[nodiscard]] Value parse(const QString& text, std::string_view source = {},
                          int maxDepth = kDefaultMaxDepth);
[[nodiscard]] inline Value parse(const char* text, std::string_view source = {},
                                 int maxDepth = kDefaultMaxDepth) {
  return parse(std::string_view(text), source, maxDepth);
}
[[nodiscard]] inline Value parse(const std::string& text, std::string_view source = {},
                                 int maxDepth = kDefaultMaxDepth) {
  return parse(std::string_view(text), source, maxDepth);
}

// Compact text: keys in the object's own order; integers plain; reals shortest round trip with
// ".0" kept on integral values; exponent form outside [1e-6, 1e21). Throws WriteError on NaN/inf.
[[nodiscard]] std::string write(const Value& value);
void writeTo(std::string& out, const Value& value);
[[nodiscard]] QString writeQ(const Value& value);

// The canonical text for content digests: objects with keys sorted by UTF-16 code units,
// recursively; arrays keep their order; then written as above.
[[nodiscard]] std::string canonicalJson(const Value& value);
// First 32 lowercase hex digits of SHA-256 of canonicalJson(value).
[[nodiscard]] std::string etagOf(const Value& value);

// Conversions between QString and JSON strings (UTF-8).
[[nodiscard]] QString toQString(const boost::json::string& s);
[[nodiscard]] QString toQString(std::string_view s);  // object keys too
[[nodiscard]] boost::json::string fromQString(const QString& s);
[[nodiscard]] Value str(const QString& s);
[[nodiscard]] Value optStr(const std::optional<QString>& s);
[[nodiscard]] Value optInt(const std::optional<std::int64_t>& v);
[[nodiscard]] Value optReal(const std::optional<double>& v);
// A real always stays a real ("2.0", not "2").
[[nodiscard]] inline Value real(double v) { return Value(v); }

// Typed readers of object fields. A missing or null key gives nullopt / the default; a value of
// the wrong JSON type throws TypeError naming the key. Integer fields accept JSON integers only
// (10.0 is refused); number fields accept any number.
[[nodiscard]] std::optional<QString> optString(const Object& o, std::string_view key);
[[nodiscard]] QString string(const Object& o, std::string_view key, const QString& def = {});
[[nodiscard]] std::optional<std::int64_t> optInteger(const Object& o, std::string_view key);
[[nodiscard]] std::int64_t integer(const Object& o, std::string_view key, std::int64_t def);
[[nodiscard]] std::optional<double> optNumber(const Object& o, std::string_view key);
[[nodiscard]] double number(const Object& o, std::string_view key, double def);
[[nodiscard]] std::optional<bool> optBool(const Object& o, std::string_view key);
[[nodiscard]] bool boolean(const Object& o, std::string_view key, bool def);
// nullptr when missing or null; TypeError when present with another type.
[[nodiscard]] const Array* optArray(const Object& o, std::string_view key);
[[nodiscard]] const Object* optObject(const Object& o, std::string_view key);
// Required forms: a missing or null key throws TypeError too.
[[nodiscard]] QString requireString(const Object& o, std::string_view key);
[[nodiscard]] std::int64_t requireInteger(const Object& o, std::string_view key);
[[nodiscard]] double requireNumber(const Object& o, std::string_view key);

// The object itself, or TypeError("<what>", "object") when the value is not one.
[[nodiscard]] const Object& asObject(const Value& v, std::string_view what = "value");
[[nodiscard]] const Array& asArray(const Value& v, std::string_view what = "value");

}  // namespace brumora::json
