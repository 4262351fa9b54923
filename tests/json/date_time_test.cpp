/*
 * Checks how a DateTime is written as ISO 8601 text and read back from looser spellings. Values
 * built from fields are compared with exact text; a table then feeds strings to tryParse, each row
 * giving either the text the result must write or a refusal. The last test covers field access,
 * day-first display and the trip to UTC and back.
 */
#include "json/date_time.h"

#include <gtest/gtest.h>

namespace brumora {
namespace {

TEST(DateTime, WritesMillisecondsAndMicrosecondsOnlyWhenSet) {
  EXPECT_EQ(DateTime::local(2026, 3, 5, 14, 7, 9, 250).toIso8601(),
            QStringLiteral("2026-03-05T14:07:09.250"));
  // Microseconds are padded to three digits behind the milliseconds: 250 and 17 give .250017, not
  // .25017.
  EXPECT_EQ(DateTime::local(2026, 3, 5, 14, 7, 9, 250, 17).toIso8601(),
            QStringLiteral("2026-03-05T14:07:09.250017"));
  EXPECT_EQ(DateTime::utc(2026, 1, 2, 3, 4, 5).toIso8601(),
            QStringLiteral("2026-01-02T03:04:05.000Z"));
}

struct ParseCase {
  const char* name;
  const char* text;
  const char* written;  // nullptr: refused
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class Parse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(Parse, LenientGrammar) {
  const auto parsed = DateTime::tryParse(QString::fromUtf8(GetParam().text));
  if (GetParam().written == nullptr) {
    EXPECT_FALSE(parsed.has_value());
  } else {
    // Stops the case here on failure, since the next line dereferences the optional.
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->toIso8601(), QString::fromUtf8(GetParam().written));
  }
}

// A zone offset is subtracted to reach UTC: 23:30 at -01:30 becomes 01:00 the next day. 30
// February 2026 runs two days past the 28th, so it lands on 2 March. The text -062205-09 splits
// into year -0622, month 05 and day 09.
INSTANTIATE_TEST_SUITE_P(
    DateTime, Parse,
    ::testing::Values(
        ParseCase{"localRoundTrip", "2026-03-05T14:07:09.250", "2026-03-05T14:07:09.250"},
        ParseCase{"microseconds", "2026-03-05T14:07:09.250123", "2026-03-05T14:07:09.250123"},
        ParseCase{"extraDigitsDropped", "2026-03-05T14:07:09.2501239", "2026-03-05T14:07:09.250123"},
        ParseCase{"dateAlone", "2026-03-05", "2026-03-05T00:00:00.000"},
        ParseCase{"space", "2026-03-05 14:07", "2026-03-05T14:07:00.000"},
        ParseCase{"basicForm", "20260305T140709", "2026-03-05T14:07:09.000"},
        ParseCase{"utc", "2026-03-05T14:07:09Z", "2026-03-05T14:07:09.000Z"},
        ParseCase{"offsetIsUtc", "2026-03-05T14:07:09+03:00", "2026-03-05T11:07:09.000Z"},
        ParseCase{"negativeOffset", "2026-03-05T23:30:00-0130", "2026-03-06T01:00:00.000Z"},
        ParseCase{"overflowCarries", "2026-02-30T00:00:00Z", "2026-03-02T00:00:00.000Z"},
        ParseCase{"commaFraction", "2026-03-05T14:07:09,5Z", "2026-03-05T14:07:09.500Z"},
        ParseCase{"localBeforeYearOne", "-000622-05-09T10:00:00.000", "-000622-05-09T10:00:00.000"},
        ParseCase{"localYearZero", "0000-03-01", "0000-03-01T00:00:00.000"},
        ParseCase{"shortNegativeYear", "-062205-09", "-000622-05-09T00:00:00.000"},
        ParseCase{"empty", "", nullptr}, ParseCase{"words", "yesterday", nullptr},
        ParseCase{"zoneWithoutTime", "2026-03-05Z", nullptr},
        ParseCase{"shortYear", "26-03-05", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DateTime, FieldsAndDisplay) {
  const DateTime d = DateTime::local(2026, 3, 5, 14, 7, 9, 250, 17);
  const auto f = d.fields();
  EXPECT_EQ(f.year, 2026);
  EXPECT_EQ(f.hour, 14);
  EXPECT_EQ(f.microsecond, 17);
  EXPECT_EQ(d.dayMonthYear(), QStringLiteral("05.03.2026"));
  // The UTC text would depend on the machine's zone, so the return trip is compared instead.
  EXPECT_EQ(d.toUtc().toLocal(), d);
}

}  // namespace
}  // namespace brumora
