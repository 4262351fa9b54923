/*
 * Checks how a GameState settles its end, shot, throwing team and hammer team from a Game plus
 * optional given values. Each test builds its Game with gameWithHammer, constructs a GameState
 * from it and reads the fields back. Defaults run in a chain: the hammer colour gives the team
 * that starts the end, and that team gives the one now throwing. A given value replaces its link
 * in the chain, and the links after it follow.
 */
#include "models/game_state.h"

#include <gtest/gtest.h>

namespace brumora {
namespace {

Game gameWithHammer(const char* colour) {
  Game g;
  g.id = QStringLiteral("g");
  g.hammerTeamColor = QString::fromUtf8(colour);
  return g;
}

TEST(GameStateTest, DefaultsFollowTheHammer) {
  struct Case {
    const char* hammer;
    const char* firstThrower;
    const char* hammerTeam;
  };
  // The empty text, "Red" and "blue" give the same result as "yellow": red throws first and yellow
  // has the hammer.
  const Case cases[] = {
      {"yellow", "red", "yellow"},
      {"red", "yellow", "red"},
      {"", "red", "yellow"},
      {"Red", "red", "yellow"},  // only the exact word counts
      {"blue", "red", "yellow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hammer);
    const GameState s(gameWithHammer(c.hammer));
    EXPECT_EQ(s.currentEnd, 1);
    EXPECT_EQ(s.currentShotNumber, 1);
    EXPECT_EQ(s.startingTeamForEnd, QString::fromUtf8(c.firstThrower));
    EXPECT_EQ(s.currentTeam, QString::fromUtf8(c.firstThrower));
    EXPECT_EQ(s.hammerTeam(), QString::fromUtf8(c.hammerTeam));
    EXPECT_EQ(s.game.id, QStringLiteral("g"));
  }
}

TEST(GameStateTest, GivenValuesWin) {
  const Game g = gameWithHammer("yellow");
  // The game alone would let red start. The given starting team overrides that, currentTeam
  // follows it, and hammerTeam() becomes the other side, red, even though the game's colour is
  // yellow.
  const GameState starting(g, {.startingTeamForEnd = QStringLiteral("yellow")});
  EXPECT_EQ(starting.currentTeam, QStringLiteral("yellow"));
  EXPECT_EQ(starting.hammerTeam(), QStringLiteral("red"));

  const GameState all(g, {.currentEnd = 3,
                          .currentShotNumber = 7,
                          .currentTeam = QStringLiteral("red"),
                          .startingTeamForEnd = QStringLiteral("yellow")});
  EXPECT_EQ(all.currentEnd, 3);
  EXPECT_EQ(all.currentShotNumber, 7);
  EXPECT_EQ(all.currentTeam, QStringLiteral("red"));
  EXPECT_EQ(all.startingTeamForEnd, QStringLiteral("yellow"));

  // The chain doesn't run backwards: a given currentTeam leaves the starting team at red, as
  // derived from the yellow hammer.
  const GameState onlyTeam(g, {.currentTeam = QStringLiteral("yellow")});
  EXPECT_EQ(onlyTeam.startingTeamForEnd, QStringLiteral("red"));
  EXPECT_EQ(onlyTeam.currentTeam, QStringLiteral("yellow"));
}

TEST(GameStateTest, CopyWithKeepsWhatIsNotGiven) {
  const GameState s(gameWithHammer("red"), {.currentEnd = 4,
                                            .currentShotNumber = 2,
                                            .currentTeam = QStringLiteral("red"),
                                            .startingTeamForEnd = QStringLiteral("yellow")});
  const GameState next = s.copyWith({.currentShotNumber = 3});
  EXPECT_EQ(next.currentEnd, 4);
  EXPECT_EQ(next.currentShotNumber, 3);
  EXPECT_EQ(next.currentTeam, QStringLiteral("red"));
  EXPECT_EQ(next.startingTeamForEnd, QStringLiteral("yellow"));
  EXPECT_EQ(next.game.hammerTeamColor, QStringLiteral("red"));

  // hammerTeam() goes by the starting team of the end, so red starting gives yellow the hammer
  // while the game itself still says red.
  const GameState newEnd = s.copyWith({.currentEnd = 5,
                                       .currentShotNumber = 1,
                                       .currentTeam = QStringLiteral("red"),
                                       .startingTeamForEnd = QStringLiteral("red")});
  EXPECT_EQ(newEnd.hammerTeam(), QStringLiteral("yellow"));
}

}  // namespace
}  // namespace brumora
