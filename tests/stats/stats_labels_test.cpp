/*
 * Checks the text and colours that player statistics are shown with: player labels, rounded
 * percentages, badge colours and shortened names. Each test passes literal input to a free
 * function and compares the exact result, so the tests share no state and can run in any order.
 * The label test builds its rosters with the fixture helpers, while the name cases run as one
 * parameterized test with a named instance per input.
 */
#include "stats/stats_labels.h"

#include "stats/player_attribution.h"
#include "stats/stats_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace brumora {
namespace {

using test::player;
using test::team;

TEST(PlayerLabels, SharedNamesAndTeamSuffix) {
  const QList<Team> teams = {team("Red Lions", {player("John", "Smith", 2)}),
                             team("Blue Club", {player("John", "Smith", 3)})};
  // A name is shared when it occurs under more than one team, not when it merely repeats. Ann Lee
  // appears twice but only for Red Lions, so she is left out, and John Smith is listed once
  // despite three keys.
  const QList<PlayerKey> keys = {{"John Smith", "Red Lions"}, {"Ann Lee", "Red Lions"},
                                 {"John Smith", "Red Lions"}, {"Ann Lee", "Red Lions"},
                                 {"John Smith", "Blue Club"}};
  EXPECT_EQ(sharedNames(keys), QStringList{"John Smith"});
  // The number is the roster position found by both name and team, which is why the same name
  // gives #2 here and #3 for Blue Club. The last argument switches the team suffix on.
  EXPECT_EQ(playerLabel(keys[0], teams, true), "#2 John Smith (Red Lions)");
  EXPECT_EQ(playerLabel(keys[4], teams, false), "#3 John Smith");
  // Without a roster entry there is no number prefix, and a name that already starts with one
  // keeps it: #4 stays although the roster says 2.
  EXPECT_EQ(playerLabel({"Ann Lee", "Red Lions"}, teams, false), "Ann Lee");
  EXPECT_EQ(playerLabel({"#4 John Smith", "Red Lions"}, teams, false), "#4 John Smith");
}

TEST(FormatPercent, RoundsHalfUp) {
  EXPECT_EQ(formatPercent(62.5), "63%");
  EXPECT_EQ(formatPercent(62.49), "62%");
  // Only a true half goes up: the largest double below 0.5 must not be pushed over by the sum.
  EXPECT_EQ(formatPercent(0.49999999999999994), "0%");
  EXPECT_EQ(formatPercent(0.5), "1%");
  EXPECT_EQ(formatPercent(66.66666666666667), "67%");
  // A small negative value must not print as "-0%".
  EXPECT_EQ(formatPercent(-0.2), "0%");
  EXPECT_EQ(formatPercent(0.0), "0%");
  EXPECT_EQ(formatPercent(100.0), "100%");
  // A missing value and NaN both print as a dash.
  EXPECT_EQ(formatPercent(std::nullopt), "-");
  EXPECT_EQ(formatPercent(std::nan("")), "-");
}

TEST(PercentBadgeColors, InclusiveThresholdsInBothBrightnesses) {
  const PercentBadgeScheme light{.dark = false, .surface = 0xFF111111, .onSurface = 0xFF222222,
                                 .surfaceContainerHighest = 0xFF333333,
                                 .onSurfaceVariant = 0xFF444444};
  PercentBadgeScheme dark = light;
  dark.dark = true;
  struct Case {
    std::optional<double> percent;
    BadgeColors light;
    BadgeColors dark;
  };
  // Both lower bounds belong to the higher band: 80.0 and 65.0 qualify, 79.99 and 64.9 do not. NaN
  // lands in the lowest band, and only a missing value takes the neutral scheme colours.
  const Case cases[] = {
      {80.0, {0xFFD1F0DC, 0xFF1A5C33}, {0xFF1B3328, 0xFF72C98A}},
      {100.0, {0xFFD1F0DC, 0xFF1A5C33}, {0xFF1B3328, 0xFF72C98A}},
      {79.99, {0xFFFFF0C0, 0xFF7A5500}, {0xFF352C0E, 0xFFD4AA45}},
      {65.0, {0xFFFFF0C0, 0xFF7A5500}, {0xFF352C0E, 0xFFD4AA45}},
      {64.9, {0xFFFAD7D7, 0xFF8B1A1A}, {0xFF3A1818, 0xFFD97070}},
      {std::nan(""), {0xFFFAD7D7, 0xFF8B1A1A}, {0xFF3A1818, 0xFFD97070}},
      {std::nullopt, {0xFF333333, 0xFF444444}, {0xFF333333, 0xFF444444}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(percentBadgeColors(c.percent, light), c.light) << c.percent.value_or(-1);
    EXPECT_EQ(percentBadgeColors(c.percent, dark), c.dark) << c.percent.value_or(-1);
  }
  // With the two container colours left unset, a missing percentage falls back to surface and
  // onSurface.
  PercentBadgeScheme bare;
  bare.surface = 0xFF010101;
  bare.onSurface = 0xFF020202;
  EXPECT_EQ(percentBadgeColors(std::nullopt, bare), (BadgeColors{0xFF010101, 0xFF020202}));
}

// The name becomes part of the test name, so it must be unique and use only letters, digits and
// underscores.
struct ShortNameCase {
  const char* name;
  QString input;
  QString expected;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ShortNameCase.
void PrintTo(const ShortNameCase& c, std::ostream* os) { *os << c.name; }

class ShortPlayerNameTest : public ::testing::TestWithParam<ShortNameCase> {};

TEST_P(ShortPlayerNameTest, Shortens) {
  EXPECT_EQ(shortPlayerName(GetParam().input), GetParam().expected);
}

// The first word stays whole and the last is cut to its first user-perceived character, which may
// span several code units, as with a combining accent or an emoji.
INSTANTIATE_TEST_SUITE_P(
    Names, ShortPlayerNameTest,
    ::testing::Values(
        ShortNameCase{"empty", "", ""}, ShortNameCase{"blank", " \t ", ""},
        ShortNameCase{"single_word", "  Smith ", "Smith"},
        ShortNameCase{"first_and_last", "John Smith", "John S."},
        ShortNameCase{"middle_name_dropped", "John  Peter\tSmith", "John S."},
        ShortNameCase{"number_prefix_kept", "#5 John Smith", "#5 John S."},
        ShortNameCase{"number_prefix_with_one_word", "#5 Smith", "#5 Smith"},
        ShortNameCase{"number_alone", "#5", "#5"},
        ShortNameCase{"hash_without_digits_is_a_word", "#A John Smith", "#A S."},
        ShortNameCase{"combining_accent_stays_with_its_letter",
                      QString::fromUtf8("Zoe E\u0301lan"), QString::fromUtf8("Zoe E\u0301.")},
        ShortNameCase{"character_outside_the_basic_plane",
                      QString::fromUtf8("Ann \U0001F600x"), QString::fromUtf8("Ann \U0001F600.")},
        ShortNameCase{"emoji_before_thai_is_its_own_cluster",
                      QString::fromUtf8("Somchai \U0001F600ภักดี"),
                      QString::fromUtf8("Somchai \U0001F600.")},
        ShortNameCase{"combining_mark_after_devanagari_stays",
                      QString::fromUtf8("Anna क́ल"),
                      QString::fromUtf8("Anna क́.")},
        ShortNameCase{"devanagari_vowel_sign_stays", QString::fromUtf8("Ravi किरण"),
                      QString::fromUtf8("Ravi कि.")},
        ShortNameCase{"cyrillic", QString::fromUtf8("Иван Петров"),
                      QString::fromUtf8("Иван П.")}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora
