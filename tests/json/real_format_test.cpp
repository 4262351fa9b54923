/*
 * Checks the text that realText and appendReal give for doubles, including the names of non-finite
 * values. Chosen edge values are compared with the JSON writer. Random bit patterns are compared
 * with formOf, which builds the expected text from std::to_chars digits, and are then parsed back
 * to the same bits.
 */
#include "json/json.h"
#include "json/real_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <limits>

namespace brumora::json {
namespace {

// The CSV and the JSON writer share one form; only the JSON writer refuses non-finite values.
TEST(RealFormat, MatchesTheJsonWriter) {
  // The values sit around the changes of notation, such as 9.99e-7 and 1e-6, and at the extremes
  // of double; -0.0 checks that the sign of zero is kept.
  for (double v : {1.0, 0.5, 1e-7, 1e21, 0.1 + 0.2, -0.0, 523.7, 1e-6, 9.99e-7, 1.25e21, -2.75,
                   std::numeric_limits<double>::max(), 5e-324}) {
    EXPECT_EQ(realText(v), write(Value(v))) << v;
  }
  EXPECT_EQ(realText(1e-7), "1e-7");
  EXPECT_EQ(realText(1e21), "1e+21");
}

// The form rebuilt from the shortest scientific digits with plain string work, for doubles of
// every exponent: the text is that form and reads back to the same double.
std::string formOf(double v) {
  char sci[64];
  const auto end = std::to_chars(sci, sci + sizeof sci, std::fabs(v), std::chars_format::scientific).ptr;
  const std::string text(sci, end);
  const std::size_t e = text.find('e');
  std::string digits = text.substr(0, e);
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  const int exp10 = std::stoi(text.substr(e + 1));
  const std::string sign = std::signbit(v) ? "-" : "";
  // Zero must leave here: its magnitude is below 1e-6, so it would otherwise take the scientific
  // form.
  if (v == 0) return sign + "0.0";
  const double mag = std::fabs(v);
  if (mag >= 1e-6 && mag < 1e21) {
    // Digits before the decimal point: 523.7 has digits 5237 and exponent 2, so point is 3; 1e-6
    // gives -5, which puts five zeros after "0.".
    const int point = exp10 + 1;
    if (point <= 0) return sign + "0." + std::string(std::size_t(-point), '0') + digits;
    if (point >= int(digits.size())) return sign + digits + std::string(point - digits.size(), '0') + ".0";
    return sign + digits.substr(0, std::size_t(point)) + "." + digits.substr(std::size_t(point));
  }
  std::string out = sign + digits.substr(0, 1);
  if (digits.size() > 1) out += "." + digits.substr(1);
  // std::to_string drops the exponent's padding, so 1e-07 ends as 1e-7.
  return out + (exp10 >= 0 ? "e+" : "e-") + std::to_string(std::abs(exp10));
}

TEST(RealFormat, EveryExponentHasTheSameForm) {
  std::mt19937_64 random(14122026);
  for (int i = 0; i < 200000; ++i) {
    const double v = std::bit_cast<double>(random());
    if (!std::isfinite(v)) continue;
    const std::string text = realText(v);
    ASSERT_EQ(text, formOf(v)) << i;
    double back = 0;
    ASSERT_EQ(std::from_chars(text.data(), text.data() + text.size(), back).ec, std::errc()) << text;
    // Bits are compared because 0.0 and -0.0 are equal as doubles.
    ASSERT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(v)) << text;
  }
}

TEST(RealFormat, NonFiniteValuesHaveNames) {
  EXPECT_EQ(realText(std::nan("")), "NaN");
  EXPECT_EQ(realText(std::numeric_limits<double>::infinity()), "Infinity");
  EXPECT_EQ(realText(-std::numeric_limits<double>::infinity()), "-Infinity");
}

TEST(RealFormat, AppendsToWhatIsThere) {
  std::string out = "x=";
  appendReal(out, 0.5);
  EXPECT_EQ(out, "x=0.5");
}

}  // namespace
}  // namespace brumora::json
