/*
 * Checks the texts built for game rows, saved game cards, tournament cards and the greeting,
 * without opening a window. Table cases run one game through both row builders, and the plain
 * tests cover absent scores, cities and user names. English is set first in each test because the
 * expected strings are localized.
 */
#include "screens/home/home_format.h"

#include "home_test_support.h"
#include "l10n/app_locale.h"

#include <gtest/gtest.h>

namespace brumora {
namespace {

using home_test::completed;
using home_test::game;

struct RowCase {
  const char* name;
  Game game;
  const char* homeSubtitle;
  // An ongoing game has an empty score and winner here; a draw has a score but no winner line.
  const char* cardScore;  // empty: no score square text
  const char* cardWinner;
};

class HomeRowTexts : public ::testing::TestWithParam<RowCase> {};

TEST_P(HomeRowTexts, SubtitleScoreAndWinnerLine) {
  testing::ScopedLanguage en(QStringLiteral("en"));
  const RowCase& c = GetParam();
  const HomeGameRow row = homeGameRow(c.game, AppLocale::s());
  EXPECT_EQ(row.title, QStringLiteral("Fire vs Ice"));
  // The expected texts hold dashes and bullets outside ASCII, so they are decoded as UTF-8.
  EXPECT_EQ(row.subtitle, QString::fromUtf8(c.homeSubtitle));
  const GameCardRow card = gameCardRow(c.game, AppLocale::s());
  EXPECT_EQ(card.score, QString::fromUtf8(c.cardScore));
  EXPECT_EQ(card.winner, QString::fromUtf8(c.cardWinner));
  EXPECT_EQ(card.meta, QStringLiteral("05.03.2026 • 8 ends"));
  EXPECT_EQ(card.completed, c.game.status == GameStatus::completed);
}

// The result follows the stored winner, not the scores: "tie" has 3 and 5 but no winner, and must
// read as a draw. Home writes the score as "3 – 5", the card as "3:5".
INSTANTIATE_TEST_SUITE_P(
    Games, HomeRowTexts,
    ::testing::Values(
        RowCase{"won", completed(game("a", "Fire", "Ice"), 3, 5, QStringLiteral("Ice")),
                "3 – 5 • Winner: Ice", "3:5", "Winner: Ice"},
        RowCase{"tie", completed(game("b", "Fire", "Ice"), 3, 5, std::nullopt), "3 – 5 • Draw", "3:5", ""},
        RowCase{"noScores", completed(game("c", "Fire", "Ice"), 0, 0, std::nullopt), "0 – 0 • Draw", "0:0", ""},
        RowCase{"ongoing", game("d", "Fire", "Ice"), "Ends: 8 • 05.03.2026", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HomeRowTexts, MissingFinalScoresAreZero) {
  testing::ScopedLanguage en(QStringLiteral("en"));
  Game g = game("e", "Fire", "Ice");
  // The status is set by hand instead of through completed(), which would also supply the final
  // scores this test needs to be absent.
  g.status = GameStatus::completed;
  EXPECT_EQ(homeGameRow(g, AppLocale::s()).subtitle, QStringLiteral("0 – 0 • Draw"));
  EXPECT_EQ(gameCardRow(g, AppLocale::s()).score, QStringLiteral("0:0"));
}

TEST(HomeRowTexts, TournamentLineAndGreeting) {
  testing::ScopedLanguage en(QStringLiteral("en"));
  EXPECT_EQ(tournamentCardLine(home_test::tournament("t", "Cup", QStringLiteral("Sochi"))),
            QStringLiteral("Sochi • 01.02.2026"));
  // A null city and an omitted one must both leave the date alone, with no separator in front.
  EXPECT_EQ(tournamentCardLine(home_test::tournament("t", "Cup", QString())), QStringLiteral("01.02.2026"));
  EXPECT_EQ(tournamentCardLine(home_test::tournament("t", "Cup")), QStringLiteral("01.02.2026"));
  EXPECT_EQ(homeGreeting(std::nullopt, AppLocale::s()), QStringLiteral("Hello"));
  // A null name counts as no name, so no comma is left dangling after the greeting.
  EXPECT_EQ(homeGreeting(QString(), AppLocale::s()), QStringLiteral("Hello"));
  EXPECT_EQ(homeGreeting(QStringLiteral("Anna"), AppLocale::s()), QStringLiteral("Hello, Anna"));
}

}  // namespace
}  // namespace brumora
