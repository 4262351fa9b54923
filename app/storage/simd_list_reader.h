#pragma once

// Whole list files of flat records (shots, stone positions) read with a SIMD JSON parser.

#include "storage/list_files.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace brumora {

// About how much of a list's text is parsed at once: the parser's own memory follows it, not the
// size of the file.
inline constexpr std::size_t kSimdListBlock = std::size_t{1} << 20;

// The records of a list text, read with the SIMD parser in blocks of whole records of about
// `blockBytes` each. Nothing when the text holds anything that the event reader of decodeRecords
// is to judge: text that is no JSON, a value that is no array, an element that is no object or
// that its record reader refuses, a nested value, a number that reader takes in a way of its own
// ("-0", integers past 64 bits, reals no double holds), and so on. Records it gives equal those decodeRecords gives for the same text.
// Defined for ShotRecord and StonePosition. Throws json::ParseStopped when this thread's reading
// is called off (json::StopParsing).
template <class T>
[[nodiscard]] std::optional<std::vector<T>> readFlatListFast(std::string_view text,
                                                             std::size_t blockBytes = kSimdListBlock);

// The records of a list file read with the SIMD parser as the file's bytes come in, piece by
// piece, so that the file's whole text is never held: the same records readFlatListFast gives
// for the whole text, or it gives up (on whatever readFlatListFast leaves to the event reader)
// and the caller reads the file whole. The records read from each piece are handed to `checked`
// with their text as the file holds it ("," before every record but the first) and where that
// text starts in the file: in order, on a thread of the stream's own while the next pieces are
// read (with a copy of the text; a list in one piece at once); every call has returned once
// takeRecords has, and none comes after the stream gave up. The calls on the stream's thread are
// made under the stop of the reading that feeds it (json::StopParsing): a check may throw
// json::ParseStopped once that reading is called off.
// Defined for ShotRecord and StonePosition.
template <class T>
class SimdListStream final : public ListFiles::PieceReader {
 public:
  using Checked = std::function<void(std::size_t firstRecord, std::span<const T> records,
                                     std::int64_t at, std::string_view text)>;

  explicit SimdListStream(Checked checked = {}, std::size_t blockBytes = kSimdListBlock);
  ~SimdListStream() override;
  SimdListStream(const SimdListStream&) = delete;
  SimdListStream& operator=(const SimdListStream&) = delete;

  std::optional<std::size_t> take(std::string_view text, std::int64_t at, bool last,
                                  std::int64_t fileSize) override;
  void restart() override;

  // Whether the whole list was read (the last piece taken, nothing given up).
  [[nodiscard]] bool done() const;
  // The records read, once done.
  [[nodiscard]] std::vector<T> takeRecords();
  // Once done: where the list's closing "]" lies in the file, and the file's length.
  [[nodiscard]] std::int64_t closedAt() const;
  [[nodiscard]] std::int64_t textEnd() const;

 private:
  struct State;
  std::unique_ptr<State> _state;
};

}  // namespace brumora
