// The statistics over a shots list's compact table against the per-delivery attribution rule
// (resolvePlayerName), which reads the records themselves: every scored shot must sit in the row
// of the player that rule names, and every delivery count for that player, over lists that take
// every odd path of the rule.

#include "stats/player_attribution.h"
#include "stats/player_stats_rows.h"
#include "stats/shot_categories.h"
#include "stats/shot_table.h"
#include "stats/shot_table_build.h"
#include "stats/stats_primitives.h"

#include "stats/stats_fixture.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QSet>

#include <algorithm>
#include <map>
#include <memory>
#include <tuple>

namespace brumora {
namespace {

using test::GameFixture;
using test::pair;
using test::player;
using test::team;

struct Lists {
  std::vector<Game> games;
  std::vector<ShotRecord> shots;
};

// Games that take the odd paths: a mixed-doubles side without a named first stone in an end
// (the nearest end's lead, before or after), team texts other than "red"/"yellow", a game with
// no named first stone at all (the roster's lead), a side whose team is not in the roster
// ("<team> #n"), markers and negative numbers, equal shot numbers, padded and blank names, ends
// far outside a real game, and a game whose shots come back later in the list.
Lists oddLists() {
  GameFixture a("a", "Red Lions", "Yellow Stars");
  a.add({.end = 1, .shot = 1, .team = "red", .name = "  Anna Ash ", .percent = 75});
  a.add({.end = 1, .shot = 2, .team = "yellow", .percent = 50});
  a.end(1, 3, 10);
  a.add({.end = 2, .shot = 1, .team = "red", .percent = 25});  // no named first stone: nearest
  a.add({.end = 2, .shot = 2, .team = "yellow", .name = "Kai King", .percent = 100});
  a.end(2, 3, 10);
  a.add({.end = 2, .shot = 9, .team = "red", .name = "Recorded Over", .percent = 0});  // equal number
  a.add({.end = 3, .shot = 0, .team = "red", .percent = 100, .category = "power_play"});
  a.add({.end = 3, .shot = -4, .team = "yellow", .percent = 50});
  a.add({.end = 3, .shot = 10, .team = "Yellow", .percent = 75});  // another team text
  a.add({.end = 3, .shot = 9, .team = "Red", .name = "   ", .percent = 50});
  a.add({.end = 0, .shot = 2, .team = "Yellow", .name = "Odd Lead", .percent = 50});
  a.add({.end = 0, .shot = 1, .team = "yellow", .name = "Early Bird", .percent = 50});
  GameFixture b("b", "Strangers", "Yellow Stars");  // red is not in any roster
  b.end(1, 1, 10, "red", 50);
  b.add({.end = 1000000000000, .shot = 3, .team = "red", .percent = 100});
  b.add({.end = -7, .shot = 9, .team = "yellow", .percent = 25, .category = " HIT"});
  GameFixture c("c", "Red Lions", "Yellow Stars");  // no names at all: roster leads
  c.end(1, 1, 10, "yellow", 100).end(2, 1, 10, "red", std::nullopt).end(3, 1, 12, "red", 75);
  GameFixture late("a", "ignored", "ignored");  // more shots of game "a", further on
  late.add({.end = 4, .shot = 1, .team = "yellow", .name = "Lia Lund", .percent = 100});
  late.end(4, 2, 10, "yellow", 50);

  Lists lists;
  lists.games = {a.game, b.game, c.game};
  for (const auto* fixture : {&a, &b, &c, &late}) {
    for (const ShotRecord& s : fixture->shots) lists.shots.push_back(s);
  }
  GameFixture orphan("orphan");  // a game not among the games
  orphan.add({.shot = 1, .team = "red", .name = "Ghost", .percent = 100});
  orphan.add({.shot = 2, .team = "yellow", .percent = 50});
  for (const ShotRecord& s : orphan.shots) lists.shots.push_back(s);
  return lists;
}

std::vector<Team> tableClassicTeams() {
  return {team("Red Lions", {player("Anna", "Ash", 1), player("Bea", "Berg", 2),
                             player("Cid", "Cole", 3), player("Dan", "Dorn", 4)}),
          team("yellow stars", {player("Kai", "King", 1), player("Lia", "Lund", 2)}),
          team("Yellow Stars", {player("Mo", "Moss", 2), player("Ned", "Nash", 3), player("Ola", "Oak", 1)})};
}

std::vector<Team> pairTeams() {
  return {pair("Red Lions", "Anna", "Ash", "Bea", "Berg"),
          pair(" yellow STARS", "Kai", "King", "Lia", "Lund"),
          team("Yellow Stars", {player("", "", 2), player("Mo", "Moss", 3)})};
}

const Game* gameOf(const Lists& lists, const QString& id) {
  for (const Game& g : lists.games) {
    if (g.id == id) return &g;
  }
  return nullptr;
}

// resolvePlayerId as a game not given reads it: under empty team names.
PlayerKey expectedKey(const Lists& lists, const ShotRecord& shot, std::span<const Team> teams) {
  const Game* game = gameOf(lists, shot.gameId);
  Game none;
  none.id = shot.gameId;
  none.redTeamName.clear();
  none.yellowTeamName.clear();
  return resolvePlayerId(game ? *game : none, lists.shots, shot, teams);
}

}  // namespace

void PrintTo(const PlayerKey& key, std::ostream* os) {
  *os << key.name.toStdString() << " / " << key.team.toStdString();
}

namespace {

class ShotTableRules : public ::testing::TestWithParam<bool> {
 protected:
  std::vector<Team> teams() const { return GetParam() ? pairTeams() : tableClassicTeams(); }
};

TEST_P(ShotTableRules, TournamentRowsHoldEachScoredShotUnderItsAttributedPlayer) {
  const Lists lists = oddLists();
  const std::vector<Team> rosters = teams();
  ASSERT_EQ(TeamRoster(rosters).isMixedDoubles(), GetParam());
  const ShotTable table(lists.shots);
  const QList<PlayerGameStatsRow> rows =
      buildTournamentPlayerStatsRows(lists.games, table, lists.shots, rosters);

  QSet<const ShotRecord*> placed;
  QSet<std::pair<QString, QString>> keys;
  for (const PlayerGameStatsRow& row : rows) {
    EXPECT_FALSE(keys.contains({row.teamName, row.playerName})) << row.playerName.toStdString();
    keys.insert({row.teamName, row.playerName});
    EXPECT_EQ(row.playerNumber, resolvePlayerNumber(row.playerName, row.teamName, rosters));
    ScoreCell all;
    for (std::size_t i = 0; i < row.shots.size(); ++i) {
      const ShotRecord& shot = *row.shots[i];
      EXPECT_EQ(expectedKey(lists, shot, rosters), (PlayerKey{row.playerName, row.teamName}))
          << shot.gameId.toStdString() << " " << shot.endNumber << "/" << shot.shotNumber;
      if (i > 0) {
        const ShotRecord& before = *row.shots[i - 1];
        EXPECT_TRUE(before.endNumber < shot.endNumber ||
                    (before.endNumber == shot.endNumber && before.shotNumber <= shot.shotNumber));
      }
      placed.insert(&shot);
      all.add(*shot.scorePercent);
    }
    EXPECT_EQ(row.overallAvg, all.mean());
  }
  qsizetype scored = 0;
  for (const ShotRecord& s : lists.shots) scored += s.scorePercent ? 1 : 0;
  EXPECT_EQ(placed.size(), scored);

  // Taken straight from the records, the rows are the same.
  const QList<PlayerGameStatsRow> again = buildTournamentPlayerStatsRows(lists.games, lists.shots, rosters);
  ASSERT_EQ(again.size(), rows.size());
  for (qsizetype r = 0; r < rows.size(); ++r) {
    EXPECT_EQ(again[r].playerName, rows[r].playerName);
    EXPECT_EQ(again[r].shots, rows[r].shots);
  }
}

TEST_P(ShotTableRules, GameRowsSplitBySideColour) {
  const Lists lists = oddLists();
  const std::vector<Team> rosters = teams();
  const ShotTable table(lists.shots);
  const QList<PlayerGameStatsRow> rows =
      buildGameStatsRows("Red Lions", table, lists.shots, rosters, "Red Lions");
  for (const PlayerGameStatsRow& row : rows) {
    const bool red = isRedSide(row.shots.front()->team);
    for (const ShotRecord* shot : row.shots) {
      EXPECT_EQ(isRedSide(shot->team), red);
      EXPECT_EQ(resolvePlayerName(lists.shots, "Red Lions", *shot, rosters, "Red Lions"), row.playerName)
          << shot->gameId.toStdString() << " " << shot->endNumber << "/" << shot->shotNumber;
    }
  }
}

TEST_P(ShotTableRules, ShotTypeScoresCountEveryDeliveryOfAGivenGame) {
  const Lists lists = oddLists();
  const std::vector<Team> rosters = teams();
  const ShotTable table(lists.shots);
  const QList<PlayerShotTypeScores> scores = playerShotTypeScores(lists.games, table, lists.shots, rosters);

  QList<PlayerKey> order;
  std::map<std::pair<QString, QString>, ShotTypeCells> cells;
  for (const ShotRecord& s : lists.shots) {
    if (s.shotNumber <= 0 || !gameOf(lists, s.gameId)) continue;
    const PlayerKey key = expectedKey(lists, s, rosters);
    if (!order.contains(key)) order.append(key);
    const auto category = shotCategoryTrimmedLowered(s.shotCategory);
    if (s.scorePercent && category) cells[{key.name, key.team}][*category].add(*s.scorePercent);
  }
  ASSERT_EQ(scores.size(), order.size());
  for (qsizetype i = 0; i < scores.size(); ++i) {
    EXPECT_EQ(scores[i].key, order[i]) << i;
    for (ShotCategory c : kShotCategories) {
      const ScoreCell& want = cells[{order[i].name, order[i].team}][c];
      EXPECT_EQ(scores[i].cells[c].count, want.count);
      EXPECT_EQ(scores[i].cells[c].sum, want.sum);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rosters, ShotTableRules, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "mixed_doubles" : "classic";
                         });

TEST(ShotTable, ATableOfAnotherListIsNotUsed) {
  Lists lists = oddLists();
  const auto stale = std::make_shared<const ShotTable>(lists.shots);
  std::unique_ptr<ShotTable> built;
  EXPECT_EQ(&shotTableFor(lists.shots, stale, built), stale.get());
  EXPECT_FALSE(built);

  // The list changed after the table was built: a shot more, or another last shot.
  for (const auto& change : std::vector<std::function<void(std::vector<ShotRecord>&)>>{
           [](std::vector<ShotRecord>& s) { s.push_back(s.front()); },
           [](std::vector<ShotRecord>& s) { s.back().gameId = QStringLiteral("other"); },
           [](std::vector<ShotRecord>& s) { s.back().scorePercent.reset(); }}) {
    std::vector<ShotRecord> shots = lists.shots;
    change(shots);
    const ShotTable& table = shotTableFor(shots, stale, built);
    ASSERT_TRUE(built);
    EXPECT_EQ(&table, built.get());
    EXPECT_EQ(table.size(), shots.size());
    built.reset();
  }
  const ShotTable& empty = shotTableFor({}, nullptr, built);
  EXPECT_EQ(&empty, built.get());
  EXPECT_EQ(empty.size(), 0u);
}

// Built on the pool while the one who asked lets the records go at once: the same table as one
// built here, and the same table each time it is asked for.
TEST(ShotTable, TableBuiltOffTheCallersThreadIsTheOneBuiltHere) {
  auto shots = std::make_shared<std::vector<ShotRecord>>(oddLists().shots);
  const ShotTable here(*shots);
  ShotTableBuild build(shots, *shots);
  shots.reset();  // the build keeps them
  const std::shared_ptr<const ShotTable> table = build.table();
  ASSERT_TRUE(table);
  EXPECT_EQ(build.table(), table);
  EXPECT_EQ(table->names(), here.names());
  ASSERT_EQ(table->games().size(), here.games().size());
  for (std::size_t g = 0; g < here.games().size(); ++g) {
    EXPECT_EQ(table->games()[g].id, here.games()[g].id);
    EXPECT_TRUE(std::ranges::equal(table->positionsOf(table->games()[g]), here.positionsOf(here.games()[g])));
  }
  EXPECT_EQ(table->scoredByEndAndShot(), here.scoredByEndAndShot());
  ASSERT_EQ(table->size(), here.size());
  for (std::size_t i = 0; i < here.size(); ++i) {
    SCOPED_TRACE(i);
    const ShotTable::Shot& a = table->shots()[i];
    const ShotTable::Shot& b = here.shots()[i];
    EXPECT_EQ(std::tie(a.endNumber, a.shotNumber, a.percent, a.game, a.name, a.throwingIndex, a.sideLead,
                       a.nearestLead, a.category, a.team, a.red, a.scored),
              std::tie(b.endNumber, b.shotNumber, b.percent, b.game, b.name, b.throwingIndex, b.sideLead,
                       b.nearestLead, b.category, b.team, b.red, b.scored));
  }
}

}  // namespace
}  // namespace brumora
