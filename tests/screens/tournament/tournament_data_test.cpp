/*
 * Checks the plain calculations behind the tournament pages: scores, the tracked team's record and
 * accuracy, team candidates, and the team summaries with their order. Three small builders make
 * games and shots in memory, so no store or window is involved. Most tests first turn games and
 * ends into a score map with tournamentScores and hand that map on, as the record and the
 * summaries read results from it and not from the games. Percent values are chosen so that a shot
 * counted by mistake would change the mean.
 */
#include "screens/tournament/core/tournament_data.h"

#include <gtest/gtest.h>

#include <QSet>

#include <random>

namespace brumora {
namespace {

// Games belong to tournament t1 and differ in time by the day of March alone, so a higher day
// means a newer game. No final score is set: a completed game from here has no result until
// finished() adds one.
Game game(const QString& id, const QString& red, const QString& yellow,
          GameStatus status = GameStatus::completed, int day = 1) {
  Game g;
  g.id = id;
  g.redTeamName = red;
  g.yellowTeamName = yellow;
  g.status = status;
  g.tournamentId = QStringLiteral("t1");
  g.createdAt = DateTime::local(2026, 3, day, 10);
  return g;
}

// Works on its own copy of the game, so the same base game can be used with and without a result.
Game finished(Game g, std::int64_t red, std::int64_t yellow) {
  g.finalRedScore = red;
  g.finalYellowScore = yellow;
  return g;
}

// The team is the side, "red" or "yellow", and not a team's name; whose shot it is follows from
// the game with that id. An empty percent stands for a shot that was not scored.
ShotRecord shot(const QString& gameId, const QString& team, std::optional<std::int64_t> percent) {
  ShotRecord s;
  s.gameId = gameId;
  s.team = team;
  s.scorePercent = percent;
  return s;
}

// Game a has both finals, so 6:4 wins over its end of 1:0. Game b has a red final of 9 but no
// yellow one, so that 9 is ignored and its ends are summed: 2+0 to 0+3, which is 2:3. Game c has
// neither and gets no entry, and the end of the unknown game x makes none.
TEST(TournamentScores, FinalsFirstThenEndSumsElseNone) {
  Game both = finished(game("a", "A", "B"), 6, 4);
  Game redOnly = game("b", "A", "B");
  redOnly.finalRedScore = 9;
  Game noEnds = game("c", "A", "B");
  const std::vector<EndScore> ends = {{"a", 1, 1, 0}, {"b", 1, 2, 0}, {"b", 2, 0, 3},
                                      {"x", 1, 5, 5}};
  const TournamentScoreMap scores = tournamentScores({both, redOnly, noEnds}, ends);
  EXPECT_EQ(scores.at("a"), (GameScoreTotals{6, 4}));
  EXPECT_EQ(scores.at("b"), (GameScoreTotals{2, 3}));
  EXPECT_FALSE(scores.contains("c"));
  EXPECT_FALSE(scores.contains("x"));
}

// The two games that must be left out are dated day 9, newer than both expected ones, so either
// would come first if it slipped through. One belongs to t2, the other to no tournament. The input
// has the older game first, which shows that the result is sorted.
TEST(TournamentGames, SelectsTheTournamentNewestFirst) {
  Game old = game("old", "A", "B", GameStatus::ongoing, 1);
  Game recent = game("new", "A", "B", GameStatus::ongoing, 5);
  Game other = game("other", "A", "B", GameStatus::ongoing, 9);
  other.tournamentId = QStringLiteral("t2");
  Game loose = game("loose", "A", "B", GameStatus::ongoing, 9);
  loose.tournamentId.reset();
  const std::vector<Game> selected = selectTournamentGames({old, other, recent, loose}, "t1");
  ASSERT_EQ(selected.size(), 2u);
  EXPECT_EQ(selected[0].id, "new");
  EXPECT_EQ(selected[1].id, "old");
}

// Empty wins and losses mean that there is no record to show, which is different from a record of
// 0-0.
struct RecordCase {
  const char* name;
  std::optional<QString> tracked;
  std::optional<std::int64_t> wins;
  std::optional<std::int64_t> losses;
};

class TrackedRecordTest : public ::testing::TestWithParam<RecordCase> {};

// For "Team A" game 1 is a win as red and game 2 a loss as yellow, 2:7. The tie, the ongoing game
// and the one without a score add to neither number, so the record is 1-1.
TEST_P(TrackedRecordTest, CountsDecidedCompletedGamesByExactName) {
  const std::vector<Game> games = {
      finished(game("1", "Team A", "B"), 6, 4),          // Team A wins (red)
      finished(game("2", "C", "Team A"), 7, 2),          // Team A loses (yellow)
      finished(game("3", "team a", "B"), 8, 1),          // other letter case
      finished(game("4", "Team A ", "B"), 8, 1),         // trailing space
      finished(game("5", "Team A", "B"), 5, 5),          // tie
      finished(game("6", "Team A", "B", GameStatus::ongoing), 9, 0),  // ongoing
      game("7", "Team A", "B"),                          // completed without any score
  };
  // No ends are passed, so the results come from the finals alone and game 7 has no entry in the
  // map.
  const TournamentScoreMap scores = tournamentScores(games, {});
  const TrackedRecord record = trackedRecord(games, scores, GetParam().tracked);
  EXPECT_EQ(record.wins, GetParam().wins);
  EXPECT_EQ(record.losses, GetParam().losses);
}

// The two spelling variants each match just their own game, 3 or 4, which gives 1-0. A blank or
// missing name gives no record at all, while a real name that plays in no game gives 0-0.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrackedRecordTest,
    ::testing::Values(RecordCase{"exact", QStringLiteral("Team A"), 1, 1},
                    RecordCase{"lowerCase", QStringLiteral("team a"), 1, 0},
                    RecordCase{"trailingSpace", QStringLiteral("Team A "), 1, 0},
                    RecordCase{"blank", QStringLiteral("   "), std::nullopt, std::nullopt},
                    RecordCase{"none", std::nullopt, std::nullopt, std::nullopt},
                    RecordCase{"absentTeam", QStringLiteral("Nobody"), 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct AccuracyCase {
  const char* name;
  std::vector<std::optional<std::int64_t>> percents;
  std::optional<std::int64_t> expected;
};

class TrackedAccuracyTest : public ::testing::TestWithParam<AccuracyCase> {};

TEST_P(TrackedAccuracyTest, RoundsTheMeanHalfAwayFromZero) {
  // The tracked team is red in an ongoing game; the other side's shots never count.
  const std::vector<Game> games = {game("g", "Mine", "Them", GameStatus::ongoing)};
  std::vector<ShotRecord> shots;
  for (const auto& p : GetParam().percents) shots.push_back(shot("g", "red", p));
  // Two zeros that must not count: one from the other side, one from a game that is not in the
  // list. For 50 and 75 they would pull the mean from 62.5 down to 31.25.
  shots.push_back(shot("g", "yellow", 0));
  shots.push_back(shot("elsewhere", "red", 0));
  EXPECT_EQ(trackedAccuracy(games, shots, QStringLiteral("Mine")), GetParam().expected);
}

// The sums behind the expected values: 225 / 4 = 56.25 gives 56, and 125 / 2 = 62.5 gives 63. An
// unscored shot leaves the divisor too, so 50 and 75 with one unscored shot between them still
// give 63 and not 125 / 3. With no scored shot there is no value, not 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrackedAccuracyTest,
    ::testing::Values(AccuracyCase{"quarterDown", {50, 75, 0, 100}, 56},
                    AccuracyCase{"halfUp", {50, 75}, 63},
                    AccuracyCase{"unscoredSkipped", {50, std::nullopt, 75}, 63},
                    AccuracyCase{"noScoredShot", {std::nullopt}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The game has a scored shot on the red side, so the missing value comes from the blank or absent
// team name and not from a lack of shots.
TEST(TrackedAccuracy, NoneWithoutATrackedTeam) {
  const std::vector<Game> games = {game("g", "Mine", "Them")};
  EXPECT_EQ(trackedAccuracy(games, {shot("g", "red", 80)}, QStringLiteral(" ")), std::nullopt);
  EXPECT_EQ(trackedAccuracy(games, {shot("g", "red", 80)}, std::nullopt), std::nullopt);
}

// Alpha and gamma occur both as a roster and in a game and are listed once. Blank names are
// dropped from either source.
TEST(TrackedTeamCandidates, GamesThenRostersOnceSortedByLowerCase) {
  const std::vector<Game> games = {game("1", "beta", "Alpha"), game("2", "  ", "gamma")};
  EXPECT_EQ(trackedTeamCandidates({"gamma", " ", "Alpha"}, games),
            (QStringList{"Alpha", "beta", "gamma"}));
  // Names differing only in case stay apart, in their first order.
  EXPECT_EQ(trackedTeamCandidates({"team a", "Team A"}, {}), (QStringList{"team a", "Team A"}));
}

TEST(TournamentTeamSummaries, TrackedFirstThenPercentThenName) {
  // D is tracked without shots; A and C both 80; B has no shot.
  const std::vector<Game> games = {game("1", "C", "B"), game("2", "D", "A")};
  const std::vector<ShotRecord> shots = {shot("1", "red", 80), shot("2", "yellow", 80),
                                         shot("1", "yellow", std::nullopt)};
  const auto summaries = buildTournamentTeamSummaries(games, {}, shots, QStringLiteral("D"));
  QStringList order;
  for (const auto& s : summaries) order << s.teamName;
  // D leads because it is tracked, though it has no mean. A and C tie at 80 and fall back to the
  // name. B has just an unscored shot, so it has no mean and comes after those that have one.
  EXPECT_EQ(order, (QStringList{"D", "A", "C", "B"}));
  EXPECT_TRUE(summaries[0].isTracked);
  EXPECT_FALSE(summaries[0].avgPercent.has_value());
  EXPECT_FALSE(summaries[3].avgPercent.has_value());
}

// Team A plays in all four games, and the ongoing one counts towards games but not towards the
// record. Game 1 is a win, game 2 a tie and game 4 a loss of 2:9 as yellow. Its own shots are 100
// and 75, so the mean is 87.5 and stays unrounded here, unlike trackedAccuracy. The two zeros
// belong to team B and to an unknown game.
TEST(TournamentTeamSummaries, CountsGamesRecordAndThePlainMean) {
  const std::vector<Game> games = {
      finished(game("1", "A", "B"), 6, 4), finished(game("2", "B", "A"), 4, 4),
      finished(game("3", "A", "C", GameStatus::ongoing), 1, 0), finished(game("4", "C", "A"), 9, 2)};
  const std::vector<ShotRecord> shots = {shot("1", "red", 100), shot("2", "yellow", 75),
                                         shot("2", "red", 0), shot("9", "red", 0)};
  const TournamentScoreMap scores = tournamentScores(games, {});
  const TournamentTeamSummary a = tournamentTeamSummaryFor("A", games, shots, scores, false);
  EXPECT_EQ(a.games, 4);
  EXPECT_EQ(a.wins, 1);
  EXPECT_EQ(a.losses, 1);
  EXPECT_DOUBLE_EQ(*a.avgPercent, 87.5);
}

TEST(TournamentTeamSummaries, BlankNamesGiveNoSummary) {
  EXPECT_TRUE(buildTournamentTeamSummaries({game("1", " ", "")}, {}, {}, std::nullopt).empty());
}

// The summaries are made in one pass over the games and shots; each must still be what the
// team's own games and shots give (the filter the team's statistics open with).
struct SummaryPassCase {
  const char* name;
  // A fixed seed, so a failing case can be run again on the same data.
  unsigned seed;
  int games;
  int teams;
};

class TournamentSummaryPass : public ::testing::TestWithParam<SummaryPassCase> {};

// Builds a random tournament and compares each summary of the single pass with
// tournamentTeamSummaryFor, which works one team out from the full lists. It then checks the
// number of summaries and their order.
TEST_P(TournamentSummaryPass, EachTeamAsItsOwnGamesAndShotsGiveIt) {
  const SummaryPassCase& c = GetParam();
  std::mt19937 rng(c.seed);
  // Draws from 0 to teams + 1, two more than there are plain names. With 3 teams, 0 to 2 give
  // "Team 0" to "Team 2", 3 gives the blank name and 4 the one with the trailing space.
  const auto name = [&] {
    const int n = static_cast<int>(rng() % static_cast<unsigned>(c.teams + 2));
    if (n == c.teams) return QStringLiteral("  ");  // blank: no summary
    if (n == c.teams + 1) return QStringLiteral("Team 0 ");  // another name than "Team 0"
    return QStringLiteral("Team %1").arg(n);
  };
  std::vector<Game> games;
  std::vector<ShotRecord> shots;
  for (int g = 0; g < c.games; ++g) {
    const QString red = name();
    // Now and then the same name on both sides.
    const QString yellow = rng() % 7 == 0 ? red : name();
    Game one = game(QStringLiteral("g%1").arg(g), red, yellow,
                    rng() % 4 == 0 ? GameStatus::ongoing : GameStatus::completed);
    // About one game in five stays without finals. As no ends are passed below, such a game has no
    // entry in the score map, even when it is completed.
    if (rng() % 5 != 0) one = finished(one, rng() % 5, rng() % 5);
    games.push_back(one);
    for (int n = 0; n < 6; ++n) {
      shots.push_back(shot(one.id, rng() % 2 ? QStringLiteral("red") : QStringLiteral("yellow"),
                           rng() % 4 == 0 ? std::nullopt : std::optional<std::int64_t>(rng() % 5 * 25)));
    }
  }
  // A shot of a game that is not in the list: it must change no team's mean.
  shots.push_back(shot(QStringLiteral("elsewhere"), QStringLiteral("red"), 100));
  const TournamentScoreMap scores = tournamentScores(games, {});
  const std::optional<QString> tracked = QStringLiteral("Team 1");
  const std::vector<TournamentTeamSummary> summaries = buildTournamentTeamSummaries(games, scores, shots, tracked);
  // Collects the names exactly as written and uses trimming just to drop blank ones, so "Team 0"
  // and "Team 0 " count as two teams. The set keeps a name that stands on both sides, or in many
  // games, once.
  QSet<QString> names;
  for (const Game& g : games) {
    for (const QString& n : {g.redTeamName, g.yellowTeamName}) {
      if (!n.trimmed().isEmpty()) names.insert(n);
    }
  }
  ASSERT_EQ(summaries.size(), static_cast<std::size_t>(names.size()));
  for (std::size_t i = 0; i < summaries.size(); ++i) {
    const TournamentTeamSummary& got = summaries[i];
    const TournamentTeamSummary want =
        tournamentTeamSummaryFor(got.teamName, games, shots, scores, got.teamName == *tracked);
    EXPECT_EQ(got.games, want.games) << got.teamName.toStdString();
    EXPECT_EQ(got.wins, want.wins) << got.teamName.toStdString();
    EXPECT_EQ(got.losses, want.losses) << got.teamName.toStdString();
    // Compared exactly and not within a tolerance: both ways have to reach the very same mean, or
    // both none.
    EXPECT_EQ(got.avgPercent, want.avgPercent) << got.teamName.toStdString();
    EXPECT_EQ(got.isTracked, want.isTracked);
    if (i > 0) {
      // Comparing neighbours is enough to show that the whole list is in order; 0 is allowed for
      // two summaries that rank alike.
      EXPECT_LE(compareTournamentTeamSummaries(summaries[i - 1], got), 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Tournaments, TournamentSummaryPass,
                         ::testing::Values(SummaryPassCase{"fewTeams", 1, 12, 3},
                                           SummaryPassCase{"manyTeams", 2, 200, 40},
                                           SummaryPassCase{"teamsAsManyAsGames", 3, 60, 60}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TrackedAccuracyParts, PerGameSumsGiveTheTournamentsMean) {
  // Team A on yellow in g1, on red in g2, on both sides in g3; g4 is another team's.
  const std::vector<Game> games = {game("g1", "B", "A"), game("g2", "A", "C"), game("g3", "A", "A"),
                                   game("g4", "B", "C")};
  const std::vector<ShotRecord> shots = {shot("g1", "yellow", 50), shot("g1", "red", 100),
                                         shot("g2", "red", 75), shot("g2", "red", std::nullopt),
                                         shot("g3", "red", 0), shot("g3", "yellow", 100),
                                         shot("g4", "red", 100)};
  const TrackedAccuracyParts parts = trackedAccuracyParts(games, shots, QStringLiteral("A"));
  EXPECT_EQ(parts, (TrackedAccuracyParts{{"g1", {50, 1}}, {"g2", {75, 1}}, {"g3", {100, 2}}}));
  // 50, 75, 0, 100: 56.25.
  EXPECT_EQ(accuracyOf(parts), 56);
  EXPECT_EQ(accuracyOf(parts), trackedAccuracy(games, shots, QStringLiteral("A")));
  EXPECT_TRUE(trackedAccuracyParts(games, shots, QStringLiteral("  ")).empty());
  EXPECT_FALSE(accuracyOf({}).has_value());
}

// The percents 1 to 4 serve as labels that tell which shots came through. A is red in game 1 and
// yellow in game 2, so 1 and 3 stay; 2 is B's shot in a shared game and 4 comes from a game
// without A.
TEST(TournamentTeamFilter, OwnSideShotsOfTheTeamsGames) {
  const std::vector<Game> games = {game("1", "A", "B"), game("2", "C", "A"), game("3", "B", "C")};
  const std::vector<ShotRecord> shots = {shot("1", "red", 1), shot("1", "yellow", 2),
                                         shot("2", "yellow", 3), shot("3", "red", 4)};
  const TournamentTeamData data = filterTournamentDataForTeam(games, shots, "A");
  ASSERT_EQ(data.games.size(), 2u);
  ASSERT_EQ(data.shots.size(), 2u);
  EXPECT_EQ(data.shots[0].scorePercent, 1);
  EXPECT_EQ(data.shots[1].scorePercent, 3);
}

// The pair has a stored id, yet the resulting team must have none. The lead becomes the first
// player with number 1 and the second the next with number 2.
TEST(TournamentTeams, DmPairBecomesAClassicTeamWithoutId) {
  DmTeam pair;
  pair.storedId = QStringLiteral("id-1");
  pair.name = QStringLiteral("Pair");
  pair.lead = {QStringLiteral("Ann"), QStringLiteral("Lee")};
  pair.second = {QStringLiteral("Bob"), QStringLiteral("Ray")};
  const Team team = dmTeamToClassicForTournament(pair);
  EXPECT_EQ(team.name, "Pair");
  EXPECT_FALSE(team.id.has_value());
  ASSERT_EQ(team.players.size(), 2);
  EXPECT_EQ(team.players[0], (Player{"Ann", "Lee", 1}));
  EXPECT_EQ(team.players[1], (Player{"Bob", "Ray", 2}));
}

}  // namespace
}  // namespace brumora
