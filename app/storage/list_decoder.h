#pragma once

#include "json/object_text.h"

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brumora {

// The records of a list file's text, or the error of its first element that is no object or that
// the record reader rejects (then no records).
template <class T>
struct DecodedList {
  std::vector<T> records;
  std::exception_ptr failure;
};

// Reads the text of a list file (a JSON array of record objects) into records: the same records
// and the same errors as parsing the text with json::parse and reading each element with
// T::fromJson, without building the value tree in between (shots and stone positions are read
// straight from the parser's events). Throws json::FormatError (json::RangeError) with `source`
// for text that is not JSON and json::FormatError "Not a JSON list" for a value that is no
// array; an element's error is reported only when the whole text reads. Equal texts of the
// records' ids, sides, categories and names share one copy. Defined for Game, ShotRecord,
// StonePosition, TacticBoard, Team and DmTeam.
template <class T>
[[nodiscard]] DecodedList<T> decodeRecords(std::string_view text, std::string_view source);

// Appends the record's text, byte for byte as json::writeTo writes its toJson(). Defined for the
// same records, and with encodeRecordList for Tournament and EndScore too.
template <class T>
void writeRecordTo(std::string& out, const T& record);

// The length of the record's text when `text` starts with exactly what writeRecordTo writes for
// it, nothing when it does not; throws where writeRecordTo would. Records that can compare
// their text without writing it (see json::ObjectTextMatcher) do so.
template <class T>
[[nodiscard]] std::optional<std::size_t> recordTextLength(json::ObjectTextMatcher& matcher,
                                                          std::string_view text, const T& record) {
  if constexpr (requires { record.jsonTextLength(text, matcher); }) {
    return record.jsonTextLength(text, matcher);
  } else {
    thread_local std::string written;
    written.clear();
    writeRecordTo(written, record);
    if (!text.starts_with(written)) return std::nullopt;
    return written.size();
  }
}

// Records as a JSON array text, through our writer.
template <class T>
[[nodiscard]] std::string encodeRecordList(const std::vector<T>& records);

// The records, or the element's error thrown.
template <class T>
[[nodiscard]] std::vector<T> decodeList(std::string_view text, std::string_view source) {
  DecodedList<T> decoded = decodeRecords<T>(text, source);
  if (decoded.failure) std::rethrow_exception(decoded.failure);
  return std::move(decoded.records);
}

}  // namespace brumora
