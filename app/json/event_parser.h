#pragma once

// Runs JSON text through Boost's event parser with the checks, limits and errors of json::parse,
// for readers that build their results straight from the events instead of from a value tree.
// Pulls in the parser's implementation: include it from .cpp files only.

#include "json/json.h"
#include "json/parse_stop.h"

#include <boost/json/basic_parser_impl.hpp>

#include <charconv>
#include <cstdint>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>

namespace brumora::json {

// The text as the parser takes it: lone surrogate escapes, which our writer produces for texts
// that hold them and Boost refuses, inlined as their three-byte form (into `storage`). Throws
// FormatError (with `source`) when such a text is not valid UTF-8 otherwise.
struct ParserInput {
  std::string_view text;
  bool allowInvalidUtf8 = false;
};
[[nodiscard]] ParserInput prepareParserInput(std::string_view text, std::string& storage,
                                             std::string_view source);

// Whether the text is well-formed UTF-8 (no overlong forms, no encoded surrogates, nothing above
// U+10FFFF): what the parser accepts in strings when it checks them.
[[nodiscard]] bool isWellFormedUtf8(std::string_view text);

// The UTF-16 code unit of the escape "\uXXXX" starting at `at` in `text`, or -1 when none
// starts there.
[[nodiscard]] int escapedUtf16Unit(std::string_view text, std::size_t at);

// Converts reals from their full text with std::from_chars, so every real reads back to exactly
// the double its text denotes. A handler calls `part` from on_number_part, `clear` from
// on_int64 / on_uint64 and `take` from on_double; a real no double holds stops the parse.
class PreciseReals {
 public:
  void part(boost::json::string_view s) { _number.append(s.data(), s.size()); }
  void clear() { _number.clear(); }
  // The real the text denotes; false (and `ec` set) when it is out of range.
  bool take(double d, boost::json::string_view s, double& out, boost::json::error_code& ec) {
    _number.append(s.data(), s.size());
    out = d;
    const char* first = _number.data();
    const char* last = first + _number.size();
    auto [ptr, error] = std::from_chars(first, last, out);
    if (error != std::errc() || ptr != last) out = d;  // underflow: keep Boost's value
    _number.clear();
    if (!std::isfinite(out)) {
      // No double holds it, and no writer could write it back: the text is not ours to read.
      outOfRange = true;
      ec = boost::json::error::exponent_overflow;
      return false;
    }
    return true;
  }

  bool outOfRange = false;

 private:
  std::string _number;
};

// Counts the objects a handler has seen and asks every thousand or so whether this thread's
// reading was called off (StopParsing); a handler calls `poll` from on_object_end and stops when
// it returns true.
struct StopPoll {
  bool poll(boost::json::error_code& ec) {
    if ((++objects & 0x3FF) != 0 || !StopParsing::asked()) return false;
    stopped = true;
    ec = boost::json::error::exception;
    return true;
  }

  std::uint32_t objects = 0;
  bool stopped = false;
};

// Parses `text` as one JSON document into a parser whose handler is built from `args`; the
// handler has members `reals` (PreciseReals) and `stop` (StopPoll). Throws what json::parse
// throws for the same text, and ParseStopped when the reading was called off.
// The parser is returned so that the caller can take its results from the handler.
template <class Handler, class... Args>
std::unique_ptr<boost::json::basic_parser<Handler>> parseEvents(std::string_view text,
                                                               std::string_view source,
                                                               int maxDepth, Args&&... args) {
  std::string rewritten;
  const ParserInput input = prepareParserInput(text, rewritten, source);
  boost::json::parse_options options;
  options.max_depth = static_cast<std::size_t>(std::max(1, maxDepth));
  options.allow_invalid_utf8 = input.allowInvalidUtf8;
  auto parser =
      std::make_unique<boost::json::basic_parser<Handler>>(options, std::forward<Args>(args)...);
  boost::json::error_code ec;
  parser->reset();
  const std::size_t used = parser->write_some(false, input.text.data(), input.text.size(), ec);
  if (parser->handler().stop.stopped) throw ParseStopped();
  if (parser->handler().reals.outOfRange) {
    throw RangeError("Invalid JSON: number out of range", std::string(source));
  }
  if (ec) throw FormatError("Invalid JSON: " + ec.message(), std::string(source));
  for (std::size_t i = used; i < input.text.size(); ++i) {
    const char c = input.text[i];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
      throw FormatError("Invalid JSON: unexpected text after the value", std::string(source));
    }
  }
  return parser;
}

}  // namespace brumora::json
