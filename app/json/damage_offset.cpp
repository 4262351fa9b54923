/*
 * Finds the byte at which a text stops being JSON by running Boost's incremental parser with a
 * handler that accepts every event, so that errors come from the parser itself. A first pass goes
 * in large steps; if one fails, a second parser takes the part before it in one go and the rest
 * byte by byte. Without an error, the answer depends on whether the value was complete and on what
 * follows it.
 */
#include "json/damage_offset.h"

#include <boost/json/basic_parser_impl.hpp>

#include <algorithm>
#include <cstdint>

namespace brumora::json {

namespace {

// Reads structure only; keeps no values.
struct NullHandler {
  // The largest possible limits, so that a long string or a big container is not taken for damage.
  static constexpr std::size_t max_object_size = std::size_t(-1);
  static constexpr std::size_t max_array_size = std::size_t(-1);
  static constexpr std::size_t max_key_size = std::size_t(-1);
  static constexpr std::size_t max_string_size = std::size_t(-1);

  using ec = boost::json::error_code;
  using sv = boost::json::string_view;
  bool on_document_begin(ec&) { return true; }
  bool on_document_end(ec&) { return true; }
  bool on_object_begin(ec&) { return true; }
  bool on_object_end(std::size_t, ec&) { return true; }
  bool on_array_begin(ec&) { return true; }
  bool on_array_end(std::size_t, ec&) { return true; }
  bool on_key_part(sv, std::size_t, ec&) { return true; }
  bool on_key(sv, std::size_t, ec&) { return true; }
  bool on_string_part(sv, std::size_t, ec&) { return true; }
  bool on_string(sv, std::size_t, ec&) { return true; }
  bool on_number_part(sv, ec&) { return true; }
  bool on_int64(std::int64_t, sv, ec&) { return true; }
  bool on_uint64(std::uint64_t, sv, ec&) { return true; }
  bool on_double(double, sv, ec&) { return true; }
  bool on_bool(bool, ec&) { return true; }
  bool on_null(ec&) { return true; }
  bool on_comment_part(sv, ec&) { return true; }
  bool on_comment(sv, ec&) { return true; }
};

using Parser = boost::json::basic_parser<NullHandler>;

// The four characters JSON allows as white space between tokens.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

enum class Fed { more, failed, complete };

// Feeds text[from, to) in steps of `step` bytes; `at` ends at the failing step, or where the
// value ended.
Fed feed(Parser& parser, std::string_view text, std::size_t from, std::size_t to, std::size_t step,
         std::size_t& at, boost::json::error_code& error) {
  for (at = from; at < to;) {
    const std::size_t n = std::min(step, to - at);
    // `true` tells the parser that more may follow, so a token cut by the end of a step is carried
    // over to the next one instead of failing.
    const std::size_t used = parser.write_some(true, text.data() + at, n, error);
    // `at` has not moved yet: it is the start of the failing step, and with steps of one byte the
    // failing byte itself.
    if (error) return Fed::failed;
    if (parser.done()) {
      at += used;
      return Fed::complete;
    }
    at += n;
  }
  return Fed::more;
}

}  // namespace

std::optional<std::size_t> damageOffset(std::string_view text, int maxDepth) {
  boost::json::parse_options options;
  // A depth below 1 is raised to 1, as parseEvents does, so both apply the same limit.
  options.max_depth = static_cast<std::size_t>(std::max(1, maxDepth));
  constexpr std::size_t kStep = 64 * 1024;

  // Whole steps first; the failing step is then read again one byte at a time.
  Parser parser(options);
  std::size_t at = 0;
  boost::json::error_code error;
  Fed fed = feed(parser, text, 0, text.size(), kStep, at, error);
  if (fed == Fed::failed) {
    const std::size_t stepStart = at;
    Parser exact(options);
    std::size_t before = 0;
    // These bytes passed the first time and only bring the new parser to the same state. For
    // damage at byte 130,000, the first 65,536 bytes go in at once and the following ones singly.
    if (stepStart > 0) (void)feed(exact, text, 0, stepStart, stepStart, before, error);
    fed = feed(exact, text, stepStart, text.size(), 1, at, error);
  }
  if (fed == Fed::failed) {
    if (error == boost::json::error::illegal_leading_surrogate ||
        error == boost::json::error::illegal_trailing_surrogate) {
      return std::nullopt;
    }
    return at;
  }
  if (fed == Fed::more) return text.size();  // cut short
  const auto rest = std::find_if_not(text.begin() + static_cast<std::ptrdiff_t>(at), text.end(), isBlank);
  // Nothing but white space follows the value, so the text reads and there is no damage to point
  // at.
  if (rest == text.end()) return std::nullopt;
  return static_cast<std::size_t>(rest - text.begin());
}

}  // namespace brumora::json
