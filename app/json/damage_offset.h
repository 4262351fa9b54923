#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace brumora::json {

// Where a text that does not read as one JSON document first goes wrong, in bytes from its
// start: the first character no JSON text could continue with, the end for a text cut short,
// or the first character after a complete value. Nothing when that is not known (a lone
// surrogate escape, which the reader takes in a form of its own) or when the text reads.
// Only for reports: it reads the text up to twice.
[[nodiscard]] std::optional<std::size_t> damageOffset(std::string_view text, int maxDepth);

}  // namespace brumora::json
