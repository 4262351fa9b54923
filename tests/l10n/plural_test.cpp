/*
 * Checks that words following a number take the right form in each language. The parameterized
 * test goes through playersWithCount and endsWithCount of both built-in tables. The remaining
 * tests cover the segments behind such texts: in {%t:team|teams} the count for %t picks one of the
 * listed forms by the rule of the language.
 */
#include "l10n/app_strings.h"
#include "l10n/plural.h"

#include <gtest/gtest.h>

namespace brumora {
namespace {

// One row a count: the texts both tables give for it.
struct CountCase {
    qint64 count;
    const char *russianPlayers;
    const char *russianEnds;
    const char *englishPlayers;
    const char *englishEnds;
};

void PrintTo(const CountCase &c, std::ostream *os) { *os << c.count; }

// The counts sit on the borders of the Russian rule: a last digit of 1 takes the first form, 2 to
// 4 the second and the rest the third, except that 11 to 14 take the third as well. So 21 gives
// "игрок", but 11 and 111 give "игроков". In English only 1 is singular, so 21 and 101 are plural.
const CountCase kCountCases[] = {
    {0, "0 игроков", "0 эндов", "0 players", "0 ends"},
    {1, "1 игрок", "1 энд", "1 player", "1 end"},
    {2, "2 игрока", "2 энда", "2 players", "2 ends"},
    {4, "4 игрока", "4 энда", "4 players", "4 ends"},
    {5, "5 игроков", "5 эндов", "5 players", "5 ends"},
    {11, "11 игроков", "11 эндов", "11 players", "11 ends"},
    {12, "12 игроков", "12 эндов", "12 players", "12 ends"},
    {14, "14 игроков", "14 эндов", "14 players", "14 ends"},
    {21, "21 игрок", "21 энд", "21 players", "21 ends"},
    {22, "22 игрока", "22 энда", "22 players", "22 ends"},
    {25, "25 игроков", "25 эндов", "25 players", "25 ends"},
    {101, "101 игрок", "101 энд", "101 players", "101 ends"},
    {111, "111 игроков", "111 эндов", "111 players", "111 ends"},
};

class CountTexts : public ::testing::TestWithParam<CountCase> {};

TEST_P(CountTexts, TakeTheFormOfTheirLanguage)
{
    const CountCase &c = GetParam();
    const AppStrings &ru = AppStrings::russian();
    const AppStrings &en = AppStrings::english();
    EXPECT_EQ(ru.playersWithCount(c.count), QString::fromUtf8(c.russianPlayers));
    EXPECT_EQ(ru.endsWithCount(c.count), QString::fromUtf8(c.russianEnds));
    EXPECT_EQ(en.playersWithCount(c.count), QString::fromUtf8(c.englishPlayers));
    EXPECT_EQ(en.endsWithCount(c.count), QString::fromUtf8(c.englishEnds));
}

// The count itself is the test name, so rows need distinct counts, and a negative one would put a
// minus sign into the name, which GoogleTest rejects.
INSTANTIATE_TEST_SUITE_P(Counts, CountTexts, ::testing::ValuesIn(kCountCases),
                         [](const auto &info) { return std::to_string(info.param.count); });

TEST(PluralForms, SegmentsOfOtherPlaceholdersAndUnclosedOnesStay)
{
    // Only the closed %t segment is resolved. The bare %t stays, the %g segment waits for a call
    // with its own count, and the unclosed "{%t:x" is copied as it stands.
    const QString text = QStringLiteral("%t {%t:team|teams}, %g {%g:game|games} {%t:x");
    EXPECT_EQ(choosePluralForms(text, u"%t", 1, PluralRule::english),
              QStringLiteral("%t team, %g {%g:game|games} {%t:x"));
    // Fewer forms than the rule has: the last one serves the rest.
    EXPECT_EQ(choosePluralForms(QStringLiteral("{n:шт.}"), u"n", 5, PluralRule::russian),
              QStringLiteral("шт."));
    // The sign of a count plays no part in the choice of the form.
    EXPECT_EQ(pluralFormIndex(PluralRule::russian, -2), pluralFormIndex(PluralRule::russian, 2));
}

TEST(PluralForms, ImportedCountsTakeEnglishFormsAndKeepTheRussianWording)
{
    // Each number governs its own word, and zero takes the plural in English. The Russian text
    // puts the number behind a fixed word form, so even 1 gives "команд 1".
    EXPECT_EQ(AppStrings::english().importedDetails(1, 2, 1, 0),
              QStringLiteral("Imported: 1 team, 2 games, 1 shot, 0 tournaments"));
    EXPECT_EQ(AppStrings::russian().importedDetails(1, 2, 1, 0),
              QStringLiteral("Импортировано: команд 1, игр 2, бросков 1, турниров 0"));
}

} // namespace
} // namespace brumora
