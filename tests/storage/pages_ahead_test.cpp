// Memory backed ahead of its writes on other threads holds exactly what was written, whether the
// backing runs to the end, is stopped at once, or is not worth starting.
#include "storage/pages_ahead.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace brumora {
namespace {

struct BackingCase {
  std::string name;
  std::size_t bytes = 0;
  bool stopAtOnce = false;
};

class PagesAheadTest : public ::testing::TestWithParam<BackingCase> {};

std::uint64_t valueAt(std::size_t i) { return i * 0x9E3779B97F4A7C15ULL + 1; }

TEST_P(PagesAheadTest, MemoryHoldsWhatWasWritten) {
  const BackingCase& c = GetParam();
  const std::size_t count = c.bytes / sizeof(std::uint64_t);
  std::vector<std::uint64_t> values;
  values.reserve(count);
  // Half written before the backing starts, the rest while it runs.
  for (std::size_t i = 0; i < count / 2; ++i) values.push_back(valueAt(i));
  {
    PagesAhead pages(values.data(), values.capacity() * sizeof(std::uint64_t));
    if (c.stopAtOnce) pages.finish();
    for (std::size_t i = count / 2; i < count; ++i) values.push_back(valueAt(i));
  }
  ASSERT_EQ(values.size(), count);
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < count; ++i) wrong += values[i] != valueAt(i) ? 1 : 0;
  EXPECT_EQ(wrong, 0U);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PagesAheadTest,
    ::testing::Values(BackingCase{.name = "Whole", .bytes = PagesAhead::kWorthBytes + (3 << 20) + 8},
                      BackingCase{.name = "StoppedAtOnce",
                                  .bytes = PagesAhead::kWorthBytes * 2,
                                  .stopAtOnce = true},
                      BackingCase{.name = "TooSmallToStart", .bytes = 1 << 20}),
    [](const ::testing::TestParamInfo<BackingCase>& info) { return info.param.name; });

}  // namespace
}  // namespace brumora
