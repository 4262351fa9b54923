/*
 * Checks what SummarySnapshot::load collects for one game from a discipline's store: the record,
 * its deliveries, its end scores and the teams. The fixture builds a classic and a mixed doubles
 * LocalStorage over one temporary folder and one in-memory preference store; a test fills them and
 * calls the helper load(), whose flag picks the store. Rows of other games and near-miss names are
 * stored alongside, so a missing filter shows up in the counts. Unreadable end scores have to come
 * out as an exception.
 */
#include "screens/match_summary/core/summary_snapshot.h"

#include "models/dm_team.h"
#include "stats/stats_fixture.h"
#include "storage/local_storage.h"

#include <gtest/gtest.h>

namespace brumora {
namespace {

using test::score;

// Both stores over a temporary data folder.
class SummarySnapshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test goes on with null
    // stores.
    ASSERT_TRUE(dir.isValid());
    const DataPaths paths(dir.path(), dir.filePath(QStringLiteral("prefs.json")));
    classic = std::make_unique<LocalStorage>(GameDiscipline::classic, paths, prefs);
    dm = std::make_unique<LocalStorage>(GameDiscipline::doubleMixed, paths, prefs);
  }
  SummarySnapshot load(const Game& game, bool mixed, const std::vector<Team>& teams = {}) {
    if (mixed) return SummarySnapshot::load(dm->gameStore(), game, teams);
    return SummarySnapshot::load(classic->gameStore(), game, teams);
  }

  // Declared before the stores built on them: members are destroyed in reverse order, so the
  // stores go first, then the preferences and the folder.
  QTemporaryDir dir;
  MemoryPreferenceStore prefs;
  std::unique_ptr<LocalStorage> classic;
  std::unique_ptr<LocalStorage> dm;
};

TEST_F(SummarySnapshotTest, StoredGameWithItsOwnShotsEndScoresAndExactNameTeams) {
  test::GameFixture g("g1", "Lions", "Stars");
  g.game.finalRedScore = 3;
  g.add({.team = "red", .percent = 50}).add({.shot = 2, .team = "yellow", .percent = 75});
  test::GameFixture other("g2", "Lions", "Owls");
  other.add({.team = "red", .percent = 0});
  classic->gameStore().addGame(g.game);
  classic->gameStore().addGame(other.game);
  // The other game's delivery goes in first; without a filter by game id there would be three
  // shots instead of two.
  for (const ShotRecord& s : other.shots) classic->deliveries().addShot(s);
  for (const ShotRecord& s : g.shots) classic->deliveries().addShot(s);
  // The g2 row has a red score of 1 and comes first, so endScores[0].redScore is 2 only if rows of
  // other games are dropped.
  classic->endScores().save({score("g2", 1, 1, 0), score("g1", 1, 2, 0), score("g1", 2, 0, 1)});
  // Of the five teams "lions" differs in case and "Owls" plays in the other game, which leaves
  // Stars, Lions and the second Stars, told from the first by its one player.
  classic->teams().save({test::team("Stars", {}), test::team("lions", {}), test::team("Owls", {}),
                      test::team("Lions", {test::player("A", "B", 4)}),
                      test::team("Stars", {test::player("C", "D", 1)})});

  Game given = g.game;
  given.finalRedScore.reset();  // the stored record wins
  const SummarySnapshot s = load(given, false);
  EXPECT_EQ(s.game.finalRedScore, 3);
  ASSERT_EQ(s.shots.size(), 2u);
  EXPECT_EQ(s.shots[0].team, QStringLiteral("red"));
  ASSERT_EQ(s.endScores.size(), 2u);
  EXPECT_EQ(s.endScores[0].redScore, 2);
  // Exact names only, every match, in stored order.
  ASSERT_EQ(s.teams.size(), 3u);
  EXPECT_EQ(s.teams[0].name, QStringLiteral("Stars"));
  EXPECT_EQ(s.teams[1].name, QStringLiteral("Lions"));
  EXPECT_EQ(s.teams[2].players.size(), 1);
}

TEST_F(SummarySnapshotTest, GameNotStoredKeepsTheGivenRecordWithEmptyListsAndGivenTeams) {
  // A delivery of another game, so that the empty shot list comes from filtering and not from an
  // empty store.
  classic->deliveries().addShot(test::shot("elsewhere", {}));
  const test::GameFixture g("memory-only", "Lions", "Stars");
  const std::vector<Team> given{test::team("Somebody else", {test::player("X", "Y", 2)})};
  const SummarySnapshot s = load(g.game, false, given);
  EXPECT_EQ(s.game.id, QStringLiteral("memory-only"));
  EXPECT_EQ(s.game.redTeamName, QStringLiteral("Lions"));
  EXPECT_TRUE(s.shots.empty());
  EXPECT_TRUE(s.endScores.empty());
  ASSERT_EQ(s.teams.size(), 1u);
  EXPECT_EQ(s.teams[0].name, QStringLiteral("Somebody else"));
  EXPECT_EQ(s.teams[0].players[0].positionNumber, 2);
}

TEST_F(SummarySnapshotTest, MixedDoublesReadsItsOwnStoreAndPairsAsClassicTeams) {
  test::GameFixture g("d1", "Pair A", "Pair B");
  g.add({.team = "red", .percent = 100});
  dm->gameStore().addGame(g.game);
  for (const ShotRecord& s : g.shots) dm->deliveries().addShot(s);
  dm->endScores().save({score("d1", 1, 0, 2)});
  classic->gameStore().addGame(g.game);  // a classic game of the same id is not read
  DmTeam a;
  a.storedId = QStringLiteral("team-a");
  a.name = QStringLiteral("Pair A");
  a.lead = {QStringLiteral("Anna"), QStringLiteral("Lee")};
  a.second = {QStringLiteral("Boris"), QStringLiteral("Kim")};
  DmTeam c = a;
  // Pair C is saved ahead of Pair A, so teams[0] is team-a only if teams are matched by name. Pair
  // B has no stored team, which leaves a list of one.
  c.storedId = QStringLiteral("team-c");
  c.name = QStringLiteral("Pair C");
  dm->teams().save({c, a});

  const SummarySnapshot s = load(g.game, true);
  EXPECT_EQ(s.shots.size(), 1u);
  ASSERT_EQ(s.endScores.size(), 1u);
  EXPECT_EQ(s.endScores[0].yellowScore, 2);
  ASSERT_EQ(s.teams.size(), 1u);
  EXPECT_EQ(s.teams[0].id, QStringLiteral("team-a"));
  ASSERT_EQ(s.teams[0].players.size(), 2);
  EXPECT_EQ(s.teams[0].players[0].firstName, QStringLiteral("Anna"));
  EXPECT_EQ(s.teams[0].players[0].positionNumber, 1);
  EXPECT_EQ(s.teams[0].players[1].lastName, QStringLiteral("Kim"));
  EXPECT_EQ(s.teams[0].players[1].positionNumber, 2);
}

TEST_F(SummarySnapshotTest, DamagedEndScoresRaise) {
  // The JSON breaks off inside its first object. The error must leave load() and not turn into an
  // empty list, which would look like a game without scores.
  prefs.setString(QStringLiteral("end_scores"), QStringLiteral("[{\"gameId\": 1"));
  EXPECT_ANY_THROW((void)load(test::GameFixture("g1").game, false));
}

}  // namespace
}  // namespace brumora
