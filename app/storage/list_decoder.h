#pragma once

#include <exception>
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
// straight from the parser's events, other records from a value of their element alone). Throws json::FormatError (json::RangeError) with `source`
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
