#pragma once

// Lists whose records nest values (games, teams, pairs, tactics boards) read one record at a
// time: each element is built as a value of its own, read into its record and let go, so that
// no value tree of the whole list is ever held.

#include "storage/list_decoder.h"
#include "json/json.h"
#include "storage/list_files.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace brumora {

// The records of a whole list text, as decodeRecords gives them (the same records, errors and
// messages as parsing the text into a value and reading each element with T::fromJson).
// With `records` false only the text is checked: nothing is built, and the errors of text that
// is no list are thrown as above. Defined for Game, Team, DmTeam and TacticBoard.
template <class T>
[[nodiscard]] DecodedList<T> decodeValueList(std::string_view text, std::string_view source,
                                             bool records = true);

// The records of a list file read as its bytes come in, piece by piece, without holding its
// whole text: the same records (and the same record error) decodeValueList gives for the whole
// text. Text that is no list (or a blank file) is given up at once: the caller reads the file
// whole for its error (see decodeValueList with `records` false), and whatever was read goes.
// Notes on the way whether the file holds exactly the text our writer gives its records, and
// where each record's text ends. Throws json::ParseStopped once this thread's reading is called
// off (json::StopParsing). Defined for Game, Team, DmTeam and TacticBoard.
template <class T>
class ValueListStream final : public ListFiles::PieceReader {
 public:
  // `eachElement`, when given, is called in order with each element and the record read from
  // it, which it may change before the record is kept (the records' own readers may drop keys the
  // caller wants to see). What it throws is the record's error.
  explicit ValueListStream(std::function<void(const json::Object&, T&)> eachElement = {});
  ~ValueListStream() override;
  ValueListStream(const ValueListStream&) = delete;
  ValueListStream& operator=(const ValueListStream&) = delete;

  std::optional<std::size_t> take(std::string_view text, std::int64_t at, bool last,
                                  std::int64_t fileSize) override;
  void restart() override;

  // Whether the whole text was read as a list (the last piece taken, nothing given up).
  [[nodiscard]] bool done() const;
  // Whether the text was given up (no list, or blank).
  [[nodiscard]] bool gaveUp() const;
  // Once done: the records, and the error of the first element that did not read (then no
  // records), as decodeValueList gives them.
  [[nodiscard]] std::vector<T> takeRecords();
  [[nodiscard]] std::exception_ptr failure() const;
  // Once done: whether the file is "[", the writer's text of each record joined by ",", then
  // "]" and nothing else; and then where each record's text ends in the file.
  [[nodiscard]] bool holdsOurText() const;
  [[nodiscard]] std::vector<std::int64_t> takeEnds();

 private:
  struct State;
  std::unique_ptr<State> _state;
};

}  // namespace brumora
