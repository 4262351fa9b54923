#include "json/json.h"
#include "json/real_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace brumora::json {
namespace {

// The CSV and the JSON writer share one form; only the JSON writer refuses non-finite values.
TEST(RealFormat, MatchesTheJsonWriter) {
  for (double v : {1.0, 0.5, 1e-7, 1e21, 0.1 + 0.2, -0.0, 523.7, 1e-6, 9.99e-7, 1.25e21, -2.75,
                   std::numeric_limits<double>::max(), 5e-324}) {
    EXPECT_EQ(realText(v), write(Value(v))) << v;
  }
  EXPECT_EQ(realText(1e-7), "1e-7");
  EXPECT_EQ(realText(1e21), "1e+21");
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
