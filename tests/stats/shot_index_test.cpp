// The index of a store's shots kept from its change notices against a table made afresh from
// the stored list: after random deliveries, edits, deletions, removed games, markers, a list
// written whole in another order and an import, the table put together from the index equals the
// one made from every record, and so do the rows built over each.

#include "stats/player_stats_rows.h"
#include "stats/shot_index.h"
#include "stats/shot_table.h"
#include "stats/shot_table_build.h"

#include "stats/stats_fixture.h"
#include "storage/import_result.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <random>

namespace brumora {
namespace {

using test::player;
using test::team;

struct IndexCase {
  const char* name;
  unsigned seed;
  GameDiscipline discipline;
  // Compare only once the index has caught up; otherwise compare while it is still at work, with
  // the mark taken beside the read.
  bool settleFirst;
};
void PrintTo(const IndexCase& c, std::ostream* os) { *os << c.name; }

std::vector<Team> rosters() {
  return {team("Red Lions", {player("Anna", "Ash", 1), player("Bo", "Birch", 2), player("Cy", "Cole", 3),
                             player("Di", "Dunn", 4)}),
          team("Yellow Stars", {player("Kai", "King", 1), player("Lu", "Lane", 2)})};
}

class ShotIndexTest : public testing::TestWithParam<IndexCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(_dir.isValid());
    store = std::make_unique<LocalStorage>(GetParam().discipline, DataPaths(_dir.path()), _prefs);
    rng.seed(GetParam().seed);
  }

  QString pick(std::initializer_list<const char*> texts) {
    auto it = texts.begin();
    std::advance(it, rng() % texts.size());
    return QString::fromUtf8(*it);
  }

  ShotRecord randomShot(const QString& gameId, std::int64_t end, std::int64_t number) {
    ShotRecord s;
    s.gameId = gameId;
    s.endNumber = end;
    s.shotNumber = number;
    s.team = number % 2 == 1 ? pick({"red", "red", "Red"}) : pick({"yellow", "yellow", " yellow"});
    s.playerName = pick({"", "", "Anna Ash", " Kai King ", "Bo Birch", "   ", "Someone Else"});
    s.shotCategory = pick({"draw", "guard", "tap", "hit", " Hit", "draw_guard"});
    s.difficulty = 1 + std::int64_t(rng() % 4);
    s.turn = pick({"in", "out"});
    if (rng() % 5 != 0) s.scorePercent = 25 * std::int64_t(rng() % 5);
    return s;
  }

  QString newGame() {
    Game game;
    game.id = QStringLiteral("game-%1").arg(++gameCount);
    game.redTeamName = QStringLiteral("Red Lions");
    game.yellowTeamName = rng() % 3 == 0 ? QStringLiteral("Strangers") : QStringLiteral("Yellow Stars");
    store->gameStore().addGame(game);
    return game.id;
  }

  // One random write of the kinds the screens and the synchronisation make.
  void randomWrite() {
    std::vector<ShotRecord> shots = store->deliveries().loadShots();
    std::vector<Game> games = store->games().load();
    const unsigned kind = rng() % 100;
    if (games.empty() || kind < 8) {
      const QString id = newGame();
      for (int n = 1; n <= 4; ++n) store->deliveries().recordDelivery(randomShot(id, 1, n), {});
      return;
    }
    const Game& game = games[rng() % games.size()];
    if (kind < 55) {  // a delivery, often the next of its end
      const std::int64_t end = 1 + std::int64_t(rng() % 4);
      const std::int64_t number = rng() % 10 == 0 ? 9 + std::int64_t(rng() % 2) : 1 + std::int64_t(rng() % 16);
      store->deliveries().addShot(randomShot(game.id, end, number));
    } else if (kind < 70 && !shots.empty()) {  // an edit of a stored delivery
      const ShotRecord& old = shots[rng() % shots.size()];
      store->deliveries().addShot(randomShot(old.gameId, old.endNumber, old.shotNumber));
    } else if (kind < 82 && !shots.empty()) {
      const ShotRecord& old = shots[rng() % shots.size()];
      store->deliveries().deleteShot(old.gameId, old.endNumber, old.shotNumber);
    } else if (kind < 86) {
      ShotRecord marker = randomShot(game.id, 1 + std::int64_t(rng() % 4), 0);
      marker.shotCategory = QStringLiteral("power_play");
      store->deliveries().addShot(marker);
    } else if (kind < 89) {
      store->deliveries().deletePowerPlayMarker(game.id, 1 + std::int64_t(rng() % 4));
    } else if (kind < 93) {
      store->gameStore().deleteGame(game.id);
    } else if (kind < 97) {  // the whole list written in another order: games now interleave
      std::shuffle(shots.begin(), shots.end(), rng);
      store->deliveries().saveShots(std::move(shots));
    } else {
      importSomeGames(games);
    }
  }

  // An export of another device holding one of our games with more deliveries and a game of its
  // own, imported here: the shots list is written whole.
  void importSomeGames(const std::vector<Game>& games) {
    QTemporaryDir otherDir;
    MemoryPreferenceStore prefs;
    LocalStorage other(GetParam().discipline, DataPaths(otherDir.path()), prefs);
    const Game shared = games[rng() % games.size()];
    other.gameStore().addGame(shared);
    for (int n = 1; n <= 6; ++n) other.deliveries().addShot(randomShot(shared.id, 5, n));
    Game own = shared;
    own.id = QStringLiteral("imported-%1").arg(++gameCount);
    other.gameStore().addGame(own);
    for (int n = 1; n <= 6; ++n) other.deliveries().addShot(randomShot(own.id, 1, n));
    QFile file(other.exportAllDataToFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    (void)store->importAllDataFromJsonString(QString::fromUtf8(file.readAll()));
  }

  // The table from the index's game tables equals the table made from the records, and the
  // rows over both agree.
  void expectIndexMatchesAFreshTable(ShotIndex& index, int step) {
    if (GetParam().settleFirst) index.settled();
    const std::uint64_t mark = index.mark();
    const std::vector<ShotRecord> shots = store->deliveries().loadShots();
    const std::vector<Game> games = store->games().load();
    const std::optional<ShotIndex::Tables> tables = index.tablesAt(mark);
    if (GetParam().settleFirst) {
      ASSERT_TRUE(tables.has_value()) << "step " << step;
    }
    if (!tables) return;  // a whole read under way: the caller builds from the records
    int fromIndex = 0;
    const ShotTable joined(shots, [&](const QString& id) {
      const ShotTable* t = tables->of(id);
      fromIndex += t != nullptr;
      return t;
    });
    const ShotTable fresh(shots);
    ASSERT_TRUE(joined == fresh) << "step " << step;
    if (GetParam().settleFirst) {
      EXPECT_EQ(std::size_t(fromIndex), fresh.games().size()) << "step " << step;
      // The index's own tables are those of a fresh index over the same list.
      const auto snapshot = index.settled();
      const QHash<QString, ShotIndex::Entry> again = ShotIndex::gameTables(shots, 0);
      ASSERT_EQ(snapshot->games.size(), again.size()) << "step " << step;
      for (auto it = again.cbegin(); it != again.cend(); ++it) {
        ASSERT_TRUE(snapshot->games.contains(it.key())) << "step " << step;
        EXPECT_TRUE(*snapshot->games.value(it.key()).table == *it->table) << "step " << step;
      }
    }
    const std::vector<Team> teams = rosters();
    const QList<PlayerGameStatsRow> a = buildTournamentPlayerStatsRows(games, joined, shots, teams);
    const QList<PlayerGameStatsRow> b = buildTournamentPlayerStatsRows(games, fresh, shots, teams);
    ASSERT_EQ(a.size(), b.size()) << "step " << step;
    for (qsizetype r = 0; r < a.size(); ++r) {
      EXPECT_EQ(a[r].teamName, b[r].teamName);
      EXPECT_EQ(a[r].playerName, b[r].playerName);
      EXPECT_EQ(a[r].playerNumber, b[r].playerNumber);
      EXPECT_EQ(a[r].shots, b[r].shots);
      EXPECT_EQ(a[r].overallAvg, b[r].overallAvg);
      EXPECT_EQ(a[r].hitAvg, b[r].hitAvg);
    }
  }

  QTemporaryDir _dir;
  MemoryPreferenceStore _prefs;
  std::unique_ptr<LocalStorage> store;
  std::mt19937 rng;
  int gameCount = 0;
};

TEST_P(ShotIndexTest, TableFromTheIndexEqualsAFreshOneAfterRandomWrites) {
  for (int g = 0; g < 3; ++g) {
    const QString id = newGame();
    for (int n = 1; n <= 8; ++n) store->deliveries().addShot(randomShot(id, 1, n));
  }
  const std::shared_ptr<ShotIndex> index = ShotIndex::of(store->gameStore());
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(ShotIndex::of(store->gameStore()), index);  // one index per store
  for (int step = 0; step < 150; ++step) {
    randomWrite();
    if (step % 3 == 0) expectIndexMatchesAFreshTable(*index, step);
    if (HasFatalFailure()) return;
  }
  expectIndexMatchesAFreshTable(*index, -1);
}

INSTANTIATE_TEST_SUITE_P(
    Writes, ShotIndexTest,
    testing::Values(IndexCase{"classic_settled", 1, GameDiscipline::classic, true},
                    IndexCase{"classic_racing", 2, GameDiscipline::classic, false},
                    IndexCase{"mixed_doubles_settled", 3, GameDiscipline::doubleMixed, true},
                    IndexCase{"mixed_doubles_racing", 4, GameDiscipline::doubleMixed, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A game written after the mark the shots were read at has no table for that read, even once
// the index holds the game's newer table: the reader's records are older than it.
TEST(ShotIndexMarks, AGameWrittenAfterTheReadIsMadeFromTheRecords) {
  QTemporaryDir dir;
  MemoryPreferenceStore prefs;
  LocalStorage store(GameDiscipline::classic, DataPaths(dir.path()), prefs);
  store.deliveries().addShot(test::shot("a", {.end = 1, .shot = 1, .name = "Anna Ash", .percent = 50}));
  store.deliveries().addShot(test::shot("b", {.end = 1, .shot = 1, .percent = 75}));
  const std::shared_ptr<ShotIndex> index = ShotIndex::of(store.gameStore());
  index->settled();
  const std::uint64_t mark = index->mark();
  const std::vector<ShotRecord> read = store.deliveries().loadShots();
  store.deliveries().addShot(test::shot("a", {.end = 1, .shot = 1, .name = "Bo Birch", .percent = 50}));
  index->settled();
  const std::optional<ShotIndex::Tables> tables = index->tablesAt(mark);
  ASSERT_TRUE(tables.has_value());
  EXPECT_EQ(tables->of("a"), nullptr);
  EXPECT_NE(tables->of("b"), nullptr);
  const ShotTable joined(read, [&](const QString& id) { return tables->of(id); });
  EXPECT_TRUE(joined == ShotTable(read));
  EXPECT_EQ(joined.names().front(), "Anna Ash");
}

// A game table that does not fit the records it is offered for is not used.
TEST(ShotIndexMarks, AGameTableOfOtherRecordsIsNotUsed) {
  std::vector<ShotRecord> shots{test::shot("a", {.end = 1, .shot = 1, .percent = 50}),
                                test::shot("a", {.end = 1, .shot = 2, .team = "yellow", .percent = 75})};
  const ShotTable other(std::vector<ShotRecord>{shots.front()});
  const ShotTable joined(shots, [&](const QString&) { return &other; });
  EXPECT_TRUE(joined == ShotTable(shots));
}

// The menu's build asks the index and gives the same table as one made from the records.
TEST(ShotIndexMarks, TableBuildPutsTheTableTogetherFromTheIndex) {
  QTemporaryDir dir;
  MemoryPreferenceStore prefs;
  LocalStorage store(GameDiscipline::classic, DataPaths(dir.path()), prefs);
  for (int n = 1; n <= 16; ++n) {
    store.deliveries().addShot(test::shot("a", {.end = 1 + n / 8, .shot = 1 + n % 8, .team = n % 2 ? "red" : "yellow",
                                   .percent = 25 * (n % 5)}));
  }
  const std::shared_ptr<ShotIndex> index = ShotIndex::of(store.gameStore());
  index->settled();
  const std::uint64_t mark = index->mark();
  auto shots = std::make_shared<const std::vector<ShotRecord>>(store.deliveries().loadShots());
  const ShotTableBuild build(shots, *shots, index, mark);
  EXPECT_TRUE(*build.table() == ShotTable(*shots));
}

// A statistics build still finishing on a pool thread may hold the index after its store went:
// the store cuts it loose as it goes, and letting go of it later touches nothing of the store.
TEST(ShotIndexMarks, AnIndexHeldPastItsStoreAnswersAndLetsGoSafely) {
  std::shared_ptr<ShotIndex> held;
  {
    QTemporaryDir dir;
    MemoryPreferenceStore prefs;
    auto store = std::make_unique<LocalStorage>(GameDiscipline::classic, DataPaths(dir.path()), prefs);
    store->deliveries().addShot(test::shot("a", {.end = 1, .shot = 1, .percent = 50}));
    held = ShotIndex::of(store->gameStore());
    held->settled();
    store.reset();
  }
  const std::shared_ptr<const ShotIndex::Snapshot> snapshot = held->settled();
  ASSERT_NE(snapshot, nullptr);
  EXPECT_TRUE(snapshot->games.contains("a"));
  const std::optional<ShotIndex::Tables> tables = held->tablesAt(held->mark());
  ASSERT_TRUE(tables.has_value());
  EXPECT_NE(tables->of("a"), nullptr);
  held.reset();
}

}  // namespace
}  // namespace brumora
