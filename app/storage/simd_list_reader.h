#pragma once

// Whole list files of flat records (shots, stone positions) read with a SIMD JSON parser.

#include <cstddef>
#include <optional>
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

}  // namespace brumora
