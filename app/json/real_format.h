#pragma once

#include <cstddef>
#include <string>

namespace brumora::json {

// The one text form of a real number, shared by the JSON writer and the shots CSV: the shortest
// digits that read back to the same double, ".0" kept on integral values ("1.0", "-0.0"), plain
// decimals for 1e-6 <= |v| < 1e21 ("0.30000000000000004"), otherwise exponent form ("1e-7",
// "1.5e+21"). Non-finite values are written "NaN", "Infinity" and "-Infinity"; the JSON writer
// refuses them before it gets here.
void appendReal(std::string& out, double v);
[[nodiscard]] std::string realText(double v);

// The same text written into `out`, which holds at least kMaxRealText characters; gives the end.
inline constexpr std::size_t kMaxRealText = 32;
char* writeRealText(char* out, double v);

}  // namespace brumora::json
