#pragma once

// Comparing a stored record's text with the text its writeJsonTo writes, without writing it
// (see json::ObjectTextMatcher): what a whole-list read checks for every record it takes in.

#include "models/shot_record.h"
#include "models/stone_position.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace brumora {

namespace json {
class ObjectTextMatcher;
}

// The length of the text writeJsonTo writes for the record when `text` starts with exactly that
// text, nothing when it does not.
[[nodiscard]] std::optional<std::size_t> jsonTextLength(const ShotRecord& record,
                                                        std::string_view text,
                                                        json::ObjectTextMatcher& matcher);
[[nodiscard]] std::optional<std::size_t> jsonTextLength(const StonePosition& record,
                                                        std::string_view text,
                                                        json::ObjectTextMatcher& matcher);

}  // namespace brumora
