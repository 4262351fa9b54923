#include "storage/legacy_coords_migration.h"

#include "json/parse_stop.h"
#include "sheet/legacy_coords.h"
#include "storage/memory_preference_store.h"
#include "storage/storage_error.h"
#include "records.h"
#include "storage/list_decoder.h"
#include "storage_fixture.h"
#include "support/legacy_snapshot_fixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <QtGlobal>

#include <algorithm>
#include <functional>
#include <future>
#include <thread>

#include <atomic>
#include <mutex>
#include <string_view>

namespace brumora {
namespace {

const QString kMigrated = QStringLiteral("coords_meters_migrated_v1");
const QString kSkipped = QStringLiteral("coords_meters_skipped_v1");
const DateTime kFittedDay = DateTime::local(2026, 11, 1, 10);

// Metres of the shot points every generated shot aims at.
const QPointF kTargetMetres(0.3, 0.5);
const QPointF kBroomMetres(-0.4, -1.0);

// One discipline's store in memory, counting what the migration does with it.
struct FakeStore {
  std::map<QString, std::optional<DateTime>> created;
  std::vector<StonePosition> stones;
  std::vector<ShotRecord> shots;
  std::atomic<int> loads = 0;  // the lists may be read side by side
  // Whether the store tells each game's first stone alone (a big list with its index).
  bool indexed = false;
  int shotSaves = 0;
  int stoneSaves = 0;
  bool failStoneSave = false;

  std::map<QString, std::optional<DateTime>> loadRawGameCreatedAt() {
    ++loads;
    return created;
  }
  std::vector<StonePosition> loadStonePositions() {
    ++loads;
    return stones;
  }
  std::vector<ShotRecord> loadShots() {
    ++loads;
    return shots;
  }
  std::optional<std::vector<StonePosition>> firstStonePositionsOfGames() const {
    if (!indexed) return std::nullopt;
    std::vector<StonePosition> firsts;
    QSet<QString> seen;
    for (const StonePosition& p : stones) {
      if (!seen.contains(p.gameId)) firsts.push_back(p);
      seen.insert(p.gameId);
    }
    return firsts;
  }
  void saveShots(std::vector<ShotRecord> s) {
    ++shotSaves;
    shots = std::move(s);
  }
  // Keeps the records only; their text is the real stores' business.
  static EncodedList encodeStonePositions(const std::vector<StonePosition>& /*positions*/) {
    return {};
  }
  void saveStonePositions(std::vector<StonePosition> p, EncodedList /*text*/) {
    if (failStoneSave) throw StorageError("cannot write stones.json");
    ++stoneSaves;
    stones = std::move(p);
  }

  // A fraction-only game recorded on a board of `aspect`, with one shot a delivery.
  void addLegacyGame(const QString& id, BankLayout layout, double aspect, int ends = 2,
                     std::optional<DateTime> createdAt = kFittedDay) {
    created[id] = createdAt;
    const std::vector<StonePosition> game =
        testing::bankGame(id, layout, std::vector<double>(ends, aspect));
    stones.insert(stones.end(), game.begin(), game.end());
    const SheetGeometry g = SheetGeometry::fromSize(QSizeF(aspect, 1));
    const QPointF target = g.toPixels(kTargetMetres);
    const QPointF broom = g.toPixels(kBroomMetres);
    for (int end = 1; end <= ends; ++end) {
      for (int n = 1; n <= testing::deliveriesPerEnd(layout); ++n) {
        ShotRecord s;
        s.gameId = id;
        s.endNumber = end;
        s.shotNumber = n;
        s.targetX = target.x() / aspect;
        s.targetY = target.y();
        s.broomX = broom.x() / aspect;
        s.broomY = broom.y();
        shots.push_back(s);
      }
    }
  }

  [[nodiscard]] ShotRecord& shot(const QString& id, int end, int n) {
    for (ShotRecord& s : shots) {
      if (s.gameId == id && s.endNumber == end && s.shotNumber == n) return s;
    }
    throw std::logic_error("no such shot");
  }
  [[nodiscard]] std::vector<StonePosition*> snapshot(const QString& id, int end, int n) {
    std::vector<StonePosition*> out;
    for (StonePosition& p : stones) {
      if (p.gameId == id && p.endNumber == end && p.shotNumber == n) out.push_back(&p);
    }
    return out;
  }
  [[nodiscard]] int stonesWithMetres(const QString& id) const {
    int count = 0;
    for (const StonePosition& p : stones) count += p.gameId == id && p.xm && p.ym;
    return count;
  }
  [[nodiscard]] int stonesOf(const QString& id) const {
    int count = 0;
    for (const StonePosition& p : stones) count += p.gameId == id;
    return count;
  }
};

void expectMetres(std::optional<double> xm, std::optional<double> ym, QPointF expected) {
  ASSERT_TRUE(xm.has_value());
  ASSERT_TRUE(ym.has_value());
  EXPECT_NEAR(*xm, expected.x(), 1e-6);
  EXPECT_NEAR(*ym, expected.y(), 1e-6);
}

class LegacyCoordsMigrationTest : public ::testing::Test {
 protected:
  LegacyCoordsMigration migration() {
    return LegacyCoordsMigration(_prefs, LegacyCoordsStore::of(_classic),
                                 LegacyCoordsStore::of(_dm));
  }
  [[nodiscard]] QStringList skipped() const {
    return _prefs.getStringList(kSkipped).value_or(QStringList{"<missing>"});
  }

  MemoryPreferenceStore _prefs;
  FakeStore _classic;
  FakeStore _dm;
};

TEST_F(LegacyCoordsMigrationTest, DoneFlagMeansNothingIsRead) {
  _classic.addLegacyGame("c1", BankLayout::classic, 0.5);
  _prefs.setBool(kMigrated, true);
  const int writes = _prefs.writeCount();
  EXPECT_EQ(migration().run(), 0);
  EXPECT_EQ(_classic.loads.load() + _dm.loads.load(), 0);
  EXPECT_EQ(_prefs.writeCount(), writes);
  EXPECT_EQ(_classic.stonesWithMetres("c1"), 0);
}

// Progress only grows, counts every stored game of both disciplines once (also those without
// stones or already in metres), and ends with the whole work done; a pass with nothing to do
// ends there too.
TEST_F(LegacyCoordsMigrationTest, ProgressGrowsToTheWholeOverBothStores) {
  struct Case {
    const char* what;
    std::function<void(FakeStore&, FakeStore&)> make;
    int total;
  };
  const std::vector<Case> cases = {
      {"old games in both stores",
       [](FakeStore& c, FakeStore& d) {
         for (int i = 0; i < 40; ++i) c.addLegacyGame("c" + QString::number(i), BankLayout::classic, 0.5);
         d.addLegacyGame("d1", BankLayout::doubleMixed, 1.4);
         c.created["no stones"] = kFittedDay;
       },
       42},
      {"metric data", [](FakeStore& c, FakeStore&) {
         c.addLegacyGame("c1", BankLayout::classic, 0.5);
         for (StonePosition& p : c.stones) p.xm = 0.0;
       },
       1},
      {"no games", [](FakeStore&, FakeStore&) {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeStore classic;
    FakeStore dm;
    c.make(classic, dm);
    MemoryPreferenceStore prefs;
    LegacyCoordsMigration migration(prefs, LegacyCoordsStore::of(classic), LegacyCoordsStore::of(dm));
    std::vector<LegacyCoordsProgress> told;
    migration.setProgress([&](const LegacyCoordsProgress& p) { told.push_back(p); });
    (void)migration.run();
    ASSERT_FALSE(told.empty());
    for (std::size_t i = 1; i < told.size(); ++i) {
      EXPECT_GE(told[i].fraction, told[i - 1].fraction);
      EXPECT_GE(told[i].gamesDone, told[i - 1].gamesDone);
    }
    for (const LegacyCoordsProgress& p : told) {
      EXPECT_EQ(p.gamesTotal, c.total);
      EXPECT_LE(p.gamesDone, c.total);
    }
    EXPECT_DOUBLE_EQ(told.back().fraction, 1.0);
    EXPECT_EQ(told.back().gamesDone, c.total);
  }
}

TEST_F(LegacyCoordsMigrationTest, ConvertsBothStoresOnce) {
  _classic.addLegacyGame("c1", BankLayout::classic, 0.5);
  _dm.addLegacyGame("d1", BankLayout::doubleMixed, 1.4);

  EXPECT_EQ(migration().run(), 2);
  EXPECT_EQ(_classic.stonesWithMetres("c1"), _classic.stonesOf("c1"));
  EXPECT_EQ(_dm.stonesWithMetres("d1"), _dm.stonesOf("d1"));
  for (const FakeStore* store : {&_classic, &_dm}) {
    EXPECT_EQ(store->shotSaves, 1);
    EXPECT_EQ(store->stoneSaves, 1);
    for (const ShotRecord& s : store->shots) {
      expectMetres(s.targetXm, s.targetYm, kTargetMetres);
      expectMetres(s.broomXm, s.broomYm, kBroomMetres);
      EXPECT_FALSE(s.stoneEndXm.has_value());
    }
  }
  // A bank stone lands on its bank spot in metres.
  const StonePosition& waiting = *_classic.snapshot("c1", 2, 1).back();  // yellow 8
  const SheetGeometry g = SheetGeometry::fromSize(QSizeF(0.5, 1));
  expectMetres(waiting.xm, waiting.ym,
               g.toMeters(*g.bankSpot(BankLayout::classic, "yellow", 8)));
  EXPECT_EQ(_prefs.getBool(kMigrated), true);
  EXPECT_EQ(skipped(), QStringList());

  // A second start-up does nothing.
  EXPECT_EQ(migration().run(), 0);
  EXPECT_EQ(_classic.stoneSaves, 1);
}

TEST_F(LegacyCoordsMigrationTest, MetricDataIsListedAsSkippedAndNotWritten) {
  _prefs.setStringList(kSkipped, {"earlier", "old"});
  _classic.addLegacyGame("old", BankLayout::classic, 0.5);  // listed before: left alone
  _classic.addLegacyGame("m1", BankLayout::classic, 0.5);
  _classic.addLegacyGame("m2", BankLayout::classic, 0.8);
  _dm.addLegacyGame("gone", BankLayout::doubleMixed, 0.5);
  _dm.created.erase("gone");  // stones of a deleted game
  for (StonePosition& p : _classic.stones) {
    if (p.gameId != "old") p.xm = 0.0;  // one metre value is enough
  }

  EXPECT_EQ(migration().run(), 0);
  EXPECT_EQ(_classic.shotSaves + _classic.stoneSaves + _dm.shotSaves + _dm.stoneSaves, 0);
  EXPECT_EQ(_classic.stonesWithMetres("old"), 0);
  EXPECT_EQ(_dm.stonesWithMetres("gone"), 0);
  EXPECT_EQ(skipped(), (QStringList{"earlier", "old", "m1", "m2"}));
  EXPECT_EQ(_prefs.getBool(kMigrated), true);
}

// The pass treats a game whose stones all carry metres as the one-game conversion does: not
// fitted, not changed, listed as skipped, even when it has a shot without a snapshot.
TEST_F(LegacyCoordsMigrationTest, GameWhoseStonesAllCarryMetresIsSkippedUnchangedLikeConvertGame) {
  _classic.addLegacyGame("metric", BankLayout::classic, 0.5);
  for (StonePosition& p : _classic.stones) {
    p.xm = 0.1;
    p.ym = 0.2;
  }
  ShotRecord loose = _classic.shot("metric", 1, 1);
  loose.endNumber = 3;  // no snapshot for it
  _classic.shots.push_back(loose);
  const std::vector<ShotRecord> shotsBefore = _classic.shots;
  EXPECT_FALSE(LegacyCoordsMigration::convertGame(kFittedDay, "metric", BankLayout::classic,
                                                  _classic.shots, _classic.stones));
  EXPECT_EQ(migration().run(), 0);
  EXPECT_EQ(_classic.shotSaves + _classic.stoneSaves, 0);
  EXPECT_FALSE(_classic.shot("metric", 3, 1).targetXm.has_value());
  EXPECT_EQ(skipped(), QStringList{"metric"});
}

TEST_F(LegacyCoordsMigrationTest, UnreadableCreationTimeLeavesTheGameAlone) {
  _classic.addLegacyGame("c1", BankLayout::classic, 0.5, 2, std::nullopt);
  _classic.addLegacyGame("early", BankLayout::classic, 0.5, 2, DateTime::local(2026, 8, 27));
  EXPECT_EQ(migration().run(), 0);
  EXPECT_EQ(_classic.stonesWithMetres("c1"), 0);
  EXPECT_EQ(_classic.stonesWithMetres("early"), 0);
  EXPECT_EQ(_classic.stoneSaves + _classic.shotSaves, 0);
  EXPECT_EQ(skipped(), (QStringList{"c1", "early"}));
}

TEST_F(LegacyCoordsMigrationTest, SnapshotWithOneMetricStoneKeepsItsShot) {
  _classic.addLegacyGame("c1", BankLayout::classic, 0.5);
  StonePosition* metric = _classic.snapshot("c1", 1, 3).front();
  metric->xm = 7.0;
  metric->ym = 7.0;

  EXPECT_EQ(migration().run(), 1);
  EXPECT_FALSE(_classic.shot("c1", 1, 3).targetXm.has_value());
  EXPECT_FALSE(_classic.shot("c1", 1, 3).broomXm.has_value());
  expectMetres(_classic.shot("c1", 1, 4).targetXm, _classic.shot("c1", 1, 4).targetYm,
               kTargetMetres);
  const std::vector<StonePosition*> snap = _classic.snapshot("c1", 1, 3);
  EXPECT_EQ(snap.front()->xm, 7.0);
  for (std::size_t i = 1; i < snap.size(); ++i) EXPECT_TRUE(snap[i]->xm.has_value()) << i;
}

TEST_F(LegacyCoordsMigrationTest, ValuesAboveTwoAreLeftAsPixels) {
  _classic.addLegacyGame("c1", BankLayout::classic, 0.5);
  StonePosition* delivered = _classic.snapshot("c1", 1, 5).front();  // red 1, in the house
  delivered->x = 2.5;
  _classic.shot("c1", 1, 5).targetX = 2.5;
  _classic.shot("c1", 1, 6).broomXm = -9.0;  // broom already metric, target not

  EXPECT_EQ(migration().run(), 1);
  EXPECT_FALSE(_classic.snapshot("c1", 1, 5).front()->xm.has_value());
  EXPECT_EQ(_classic.stonesWithMetres("c1"), _classic.stonesOf("c1") - 1);
  const ShotRecord& pixelTarget = _classic.shot("c1", 1, 5);
  EXPECT_FALSE(pixelTarget.targetXm.has_value());
  expectMetres(pixelTarget.broomXm, pixelTarget.broomYm, kBroomMetres);
  const ShotRecord& partlyMetric = _classic.shot("c1", 1, 6);
  EXPECT_EQ(partlyMetric.broomXm, -9.0);
  EXPECT_FALSE(partlyMetric.broomYm.has_value());
  expectMetres(partlyMetric.targetXm, partlyMetric.targetYm, kTargetMetres);
}

// Every line logged while captured: other threads of the process (an earlier test's store
// winding down) may log at the same time.
std::mutex debugLinesLock;
QStringList debugLines;
void captureDebug(QtMsgType, const QMessageLogContext&, const QString& message) {
  const std::lock_guard lock(debugLinesLock);
  debugLines.append(message);
}

TEST_F(LegacyCoordsMigrationTest, FailedMixedDoublesPassIsRedoneNextStart) {
  _prefs.setStringList(kSkipped, {"earlier"});
  _classic.addLegacyGame("c1", BankLayout::classic, 0.5);
  _dm.addLegacyGame("d1", BankLayout::doubleMixed, 0.9);
  _dm.failStoneSave = true;

  {
    const std::lock_guard lock(debugLinesLock);
    debugLines.clear();
  }
  const QtMessageHandler previous = qInstallMessageHandler(captureDebug);
  migration().runSafely();
  qInstallMessageHandler(previous);
  {
    const std::lock_guard lock(debugLinesLock);
    EXPECT_TRUE(debugLines.contains("LegacyCoordsMigration failed: cannot write stones.json"))
        << debugLines.join('\n').toStdString();
  }
  EXPECT_FALSE(_prefs.getBool(kMigrated).has_value());
  EXPECT_EQ(skipped(), QStringList{"earlier"});
  EXPECT_EQ(_classic.stonesWithMetres("c1"), _classic.stonesOf("c1"));
  EXPECT_EQ(_dm.stonesWithMetres("d1"), 0);

  _dm.failStoneSave = false;
  EXPECT_EQ(migration().run(), 1);
  EXPECT_EQ(_classic.stoneSaves, 1);
  EXPECT_EQ(_classic.shotSaves, 1);
  EXPECT_EQ(_dm.stonesWithMetres("d1"), _dm.stonesOf("d1"));
  EXPECT_EQ(skipped(), (QStringList{"earlier", "c1"}));
  EXPECT_EQ(_prefs.getBool(kMigrated), true);
}

TEST_F(LegacyCoordsMigrationTest, UnreadablePreferencesFailTheRun) {
  _prefs.setWriteFailure([](const QString& key) { return key == kMigrated; });
  _classic.addLegacyGame("c1", BankLayout::classic, 0.5);
  EXPECT_THROW((void)migration().run(), PreferenceError);
  EXPECT_NO_THROW(migration().runSafely());
}

TEST(LegacyCoordsMigrationConvertGame, ConvertsOneGameInOrder) {
  FakeStore store;
  store.addLegacyGame("g", BankLayout::classic, 0.62, 1);
  ShotRecord other;
  other.gameId = "other";
  other.targetX = 0.5;
  other.targetY = 0.5;
  store.shots.insert(store.shots.begin(), other);

  const auto converted = LegacyCoordsMigration::convertGame(kFittedDay, "g", BankLayout::classic,
                                                            store.shots, store.stones);
  ASSERT_TRUE(converted.has_value());
  ASSERT_EQ(converted->shots.size(), store.shots.size());
  ASSERT_EQ(converted->stones.size(), store.stones.size());
  EXPECT_FALSE(converted->shots[0].targetXm.has_value());
  for (std::size_t i = 1; i < converted->shots.size(); ++i) {
    EXPECT_EQ(converted->shots[i].shotNumber, store.shots[i].shotNumber);
    expectMetres(converted->shots[i].targetXm, converted->shots[i].targetYm, kTargetMetres);
  }
  for (std::size_t i = 0; i < converted->stones.size(); ++i) {
    EXPECT_EQ(converted->stones[i].x, store.stones[i].x);
    EXPECT_TRUE(converted->stones[i].xm.has_value());
  }
}

TEST(LegacyCoordsMigrationConvertGame, NothingToConvert) {
  FakeStore store;
  store.addLegacyGame("g", BankLayout::classic, 0.5, 1);
  const auto convert = [&](const std::optional<DateTime>& created) {
    return LegacyCoordsMigration::convertGame(created, "g", BankLayout::classic, store.shots,
                                              store.stones);
  };
  EXPECT_FALSE(convert(DateTime::local(2026, 1, 1)).has_value());
  EXPECT_FALSE(convert(std::nullopt).has_value());
  EXPECT_FALSE(LegacyCoordsMigration::convertGame(kFittedDay, "g", BankLayout::classic,
                                                  store.shots, {})
                   .has_value());
  std::vector<StonePosition> unnumbered = store.stones;
  for (StonePosition& p : unnumbered) p.stoneNumber.reset();
  EXPECT_FALSE(LegacyCoordsMigration::convertGame(kFittedDay, "g", BankLayout::classic,
                                                  store.shots, unnumbered)
                   .has_value());
  std::vector<StonePosition> metric = store.stones;
  for (StonePosition& p : metric) p.ym = 1.0;
  EXPECT_FALSE(LegacyCoordsMigration::convertGame(kFittedDay, "g", BankLayout::classic,
                                                  store.shots, metric)
                   .has_value());
}

// Old games of these ids (two ends each, recorded on a board of aspect 0.45) stored in the
// store's files, their records added to `legacy`; the games.
std::vector<Game> storeLegacyGames(LocalStorage& store, const QStringList& ids, FakeStore& legacy) {
  std::vector<Game> games;
  for (const QString& id : ids) {
    legacy.addLegacyGame(id, BankLayout::classic, 0.45, 2);
    Game game;
    game.id = id;
    game.createdAt = kFittedDay;
    games.push_back(game);
  }
  store.games().save(games);
  store.deliveries().saveStonePositions(legacy.stones);
  store.deliveries().saveShots(legacy.shots);
  return games;
}

// The classic pass through the real store and its files.
class LegacyCoordsMigrationOnDisk : public test::StoreFixture {};

TEST_F(LegacyCoordsMigrationOnDisk, ConvertsTheClassicFiles) {
  FakeStore legacy;
  legacy.addLegacyGame("c1", BankLayout::classic, 0.45, 1);
  Game game;
  game.id = "c1";
  game.createdAt = kFittedDay;
  _store->games().save({game});
  _store->deliveries().saveStonePositions(legacy.stones);
  _store->deliveries().saveShots(legacy.shots);
  FakeStore dm;

  LegacyCoordsMigration migration(_prefs, LegacyCoordsStore::of(_store->deliveries()),
                                  LegacyCoordsStore::of(dm));
  EXPECT_EQ(migration.run(), 1);

  const auto reopened = reopen();
  const std::vector<StonePosition> stones = reopened->deliveries().loadStonePositions(true);
  ASSERT_EQ(stones.size(), legacy.stones.size());
  for (const StonePosition& p : stones) EXPECT_TRUE(p.xm && p.ym);
  for (const ShotRecord& s : reopened->deliveries().loadShots(true)) {
    expectMetres(s.targetXm, s.targetYm, kTargetMetres);
  }
  EXPECT_EQ(_prefs.getBool(kMigrated), true);
}

// Data whose games all start with a stone in metres is taken as converted after a look at those
// first stones through the list's index: nothing else is read or written, and the games are
// listed as skipped as a full look lists them. A game starting without metres, or a list the
// index does not fit, gets the full look.
TEST_F(LegacyCoordsMigrationOnDisk, MetricDataIsJudgedByEachGamesFirstStone) {
  FakeStore data;
  std::vector<Game> games;
  for (int i = 0; i < 60; ++i) {
    const QString id = "g" + QString::number(i);
    data.addLegacyGame(id, BankLayout::classic, 0.45, 2);
    Game game;
    game.id = id;
    game.createdAt = kFittedDay;
    games.push_back(game);
  }
  for (StonePosition& p : data.stones) p.xm = 0.0;
  StonePosition& lateStone = data.stones.back();  // only the last game's last stone lacks metres
  lateStone.xm.reset();
  games.pop_back();  // and that game is deleted, its stones left behind
  _store->games().save(games);
  _store->deliveries().saveShots(data.shots);
  _store->deliveries().saveStonePositions(data.stones);
  _store.reset();  // leaves the index of games
  ASSERT_TRUE(QFile::exists(path("stones.json.index")));
  const QByteArray stones = test::readBytes(path("stones.json"));
  const QByteArray index = test::readBytes(path("stones.json.index"));

  QStringList listedByTheFullLook;
  for (const Game& game : games) listedByTheFullLook.append(game.id);
  struct Case {
    const char* what;
    std::function<void()> make;
    bool fullLook;
    int converted;
  };
  const std::vector<Case> cases = {
      {"every first stone in metres", [] {}, false, 0},
      {"no index beside the list", [&] { QFile::remove(path("stones.json.index")); }, true, 0},
      {"the list changed since the index",
       [&] { test::writeBytes(path("stones.json"), QByteArray(stones).replace("\"xm\":0.0", "\"xm\":0.5")); },
       true, 0},
      {"a game starting without metres",
       [&] {
         FakeStore legacy;
         legacy.addLegacyGame("g7", BankLayout::classic, 0.45, 2);
         QByteArray changed = stones;
         const qsizetype at = changed.indexOf("\"gameId\":\"g7\"");
         const qsizetype from = changed.lastIndexOf('{', at);
         const qsizetype to = changed.indexOf('}', at) + 1;
         changed.replace(from, to - from, QByteArray::fromStdString(json::write(legacy.stones.front().toJson())));
         test::writeBytes(path("stones.json"), changed);
         auto reindexed = reopen();
         (void)reindexed->deliveries().loadStonePositions();
       },
       true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::writeBytes(path("stones.json"), stones);
    test::writeBytes(path("stones.json.index"), index);
    _prefs.remove(kMigrated);
    _prefs.remove(kSkipped);
    c.make();
    const QByteArray before = test::readBytes(path("stones.json"));
    auto store = reopen();
    int fullReads = 0;
    LegacyCoordsStore classic = LegacyCoordsStore::of(store->deliveries());
    classic.loadStonePositions = [&] {
      ++fullReads;
      return store->deliveries().loadStonePositions();
    };
    FakeStore dm;
    EXPECT_EQ(LegacyCoordsMigration(_prefs, classic, LegacyCoordsStore::of(dm)).run(), c.converted);
    EXPECT_EQ(fullReads, c.fullLook ? 1 : 0);
    EXPECT_EQ(_prefs.getBool(kMigrated), true);
    if (c.converted == 0) {
      EXPECT_EQ(test::readBytes(path("stones.json")), before);
      EXPECT_EQ(_prefs.getStringList(kSkipped), listedByTheFullLook);
    }
  }
}

// The lists of 40 old games, as stored and as a pass that is never called off leaves them.
class LegacyCoordsCalledOff : public test::StoreFixture {
 protected:
  void SetUp() override {
    test::StoreFixture::SetUp();
    QStringList ids;
    for (int i = 0; i < 40; ++i) ids.append("q" + QString::number(i));
    FakeStore legacy;
    _games = static_cast<int>(storeLegacyGames(*_store, ids, legacy).size());
    _store.reset();
    _shots = test::readBytes(path("shots.json"));
    _stones = test::readBytes(path("stones.json"));
    {
      auto store = reopen();
      FakeStore dm;
      ASSERT_EQ(LegacyCoordsMigration(_prefs, LegacyCoordsStore::of(store->deliveries()), LegacyCoordsStore::of(dm)).run(),
                _games);
    }
    _convertedShots = test::readBytes(path("shots.json"));
    _convertedStones = test::readBytes(path("stones.json"));
    ASSERT_NE(_convertedShots, _shots);
    ASSERT_NE(_convertedStones, _stones);
    putBack();
  }

  // The lists as stored before any pass, the pass never done.
  void putBack() {
    test::writeBytes(path("shots.json"), _shots);
    test::writeBytes(path("stones.json"), _stones);
    _prefs.remove(kMigrated);
    _prefs.remove(kSkipped);
  }

  // After a pass called off: the next start's pass converts every game, leaving the lists as a
  // pass never called off does.
  void expectTheNextStartFinishes() {
    EXPECT_FALSE(_prefs.getBool(kMigrated).has_value());
    EXPECT_FALSE(QFileInfo::exists(path("shots.json.tmp")));
    EXPECT_FALSE(QFileInfo::exists(path("stones.json.tmp")));
    auto next = reopen();
    FakeStore dm;
    EXPECT_EQ(LegacyCoordsMigration(_prefs, LegacyCoordsStore::of(next->deliveries()), LegacyCoordsStore::of(dm)).run(),
              _games);
    EXPECT_EQ(_prefs.getBool(kMigrated), true);
    EXPECT_EQ(test::readBytes(path("shots.json")), _convertedShots);
    EXPECT_EQ(test::readBytes(path("stones.json")), _convertedStones);
  }

  int _games = 0;
  QByteArray _shots;
  QByteArray _stones;
  QByteArray _convertedShots;
  QByteArray _convertedStones;
};

// A quit calls a running pass off, whenever it comes: the pass stops reading, writes nothing
// (a write under way is dropped whole) and leaves the flag unset; the next start's pass converts
// every game as if none had been stopped. Called off between the shots' write and the
// positions', the pass leaves the shots converted and the positions as they were.
TEST_F(LegacyCoordsCalledOff, PassCalledOffAtQuitWritesNothingAndTheNextOneDoesItAll) {
  enum class Write { none, shots, positions };
  struct Moment {
    const char* what;
    const char* duringReadOf = "none";  // the list whose read the quit meets; "": before the pass
    bool duringFit = false;             // the quit comes once the first game is fitted
    Write during = Write::none;         // the quit comes in the middle of this write
    bool shotsWritten = false;          // the write of the shots ended before the quit
  };
  const Moment moments[] = {
      {.what = "before the pass", .duringReadOf = ""},
      {.what = "while the shots are read", .duringReadOf = "shots.json"},
      {.what = "while the positions are read", .duringReadOf = "stones.json"},
      {.what = "while the games are fitted", .duringFit = true},
      {.what = "while the shots are written", .during = Write::shots},
      {.what = "while the positions are written", .during = Write::positions, .shotsWritten = true},
      {.what = "between the shots' write and the positions'", .shotsWritten = true},
  };
  for (const Moment& m : moments) {
    SCOPED_TRACE(m.what);
    putBack();
    std::atomic<bool> quit{std::string_view(m.duringReadOf).empty()};
    int gamesLookedAt = 0;
    {
      auto store = reopen();
      store->listFiles().setReadHook([&](const QString& name) {
        if (name == QString::fromLatin1(m.duringReadOf)) quit = true;
      });
      LegacyCoordsStore classic = LegacyCoordsStore::of(store->deliveries());
      classic.saveShots = [&](std::vector<ShotRecord> shots) {
        if (m.during == Write::shots) quit = true;
        store->deliveries().saveShots(std::move(shots));
        if (m.shotsWritten && m.during == Write::none) quit = true;
      };
      classic.saveStonePositions = [&](std::vector<StonePosition> stones, EncodedList text) {
        if (m.during == Write::positions) quit = true;
        store->deliveries().saveStonePositions(std::move(stones), std::move(text));
      };
      FakeStore dm;
      LegacyCoordsMigration migration(_prefs, classic, LegacyCoordsStore::of(dm));
      migration.setStop(quit);
      migration.setProgress([&](const LegacyCoordsProgress& now) {
        gamesLookedAt = now.gamesDone;
        if (m.duringFit && now.gamesDone > 0) quit = true;
      });
      EXPECT_THROW((void)migration.run(), json::ParseStopped);
    }
    EXPECT_TRUE(quit.load());
    // Called off between games, not after fitting them all.
    if (m.duringFit) {
      EXPECT_LT(gamesLookedAt, _games / 2);
    }
    EXPECT_EQ(test::readBytes(path("shots.json")), m.shotsWritten ? _convertedShots : _shots);
    EXPECT_EQ(test::readBytes(path("stones.json")), _stones);
    expectTheNextStartFinishes();
  }
}

// A quit from another thread waits for a write of the pass under way, which stops before its
// flush and leaves the file as it was; nothing is written after it, and the next start's pass
// does it all.
TEST_F(LegacyCoordsCalledOff, CallOffWaitsForTheWriteUnderWayWhichLeavesTheFileAsItWas) {
  LegacyCoordsStop quit;
  std::promise<void> writing;
  std::atomic<bool> writeEnded{false};
  {
    auto store = reopen();
    LegacyCoordsStore classic = LegacyCoordsStore::of(store->deliveries());
    classic.saveShots = [&](std::vector<ShotRecord> shots) {
      const auto ended = qScopeGuard([&] { writeEnded = true; });
      writing.set_value();
      // The write goes on once the quit has begun.
      while (!quit.calledOff()) std::this_thread::yield();
      store->deliveries().saveShots(std::move(shots));
    };
    FakeStore dm;
    LegacyCoordsMigration migration(_prefs, classic, LegacyCoordsStore::of(dm));
    migration.setStop(quit);
    bool stopped = false;
    std::thread pass([&] {
      try {
        (void)migration.run();
      } catch (const json::ParseStopped&) {
        stopped = true;
      }
    });
    writing.get_future().wait();
    quit.callOff();
    EXPECT_TRUE(writeEnded.load()) << "the quit did not wait for the write under way";
    pass.join();
    EXPECT_TRUE(stopped);
  }
  EXPECT_EQ(test::readBytes(path("shots.json")), _shots);
  EXPECT_EQ(test::readBytes(path("stones.json")), _stones);
  expectTheNextStartFinishes();
}


// The pass made while the store is in use (behind the window): three old games of the classic
// store, and what each converted once looks like.
class LegacyCoordsInUse : public test::StoreFixture {
 protected:
  static inline const QStringList kGames{"a", "b", "c"};

  void SetUp() override {
    test::StoreFixture::SetUp();
    FakeStore legacy;
    (void)storeLegacyGames(*_store, kGames, legacy);
    for (const QString& id : kGames) {
      std::vector<ShotRecord> shots;
      std::vector<StonePosition> stones;
      for (const ShotRecord& s : legacy.shots) {
        if (s.gameId == id) shots.push_back(s);
      }
      for (const StonePosition& p : legacy.stones) {
        if (p.gameId == id) stones.push_back(p);
      }
      _stored[id] = {shots, stones};
      const std::optional<ConvertedGame> converted =
          LegacyCoordsMigration::convertGame(kFittedDay, id, BankLayout::classic, shots, stones);
      ASSERT_TRUE(converted.has_value());
      _converted[id] = *converted;
    }
  }

  // Each record's text, sorted: equal for the same records kept once each, in any order.
  template <class T>
  static std::vector<std::string> texts(const std::vector<T>& records) {
    std::vector<std::string> out;
    for (const T& record : records) out.push_back(encodeRecordList(std::vector<T>{record}));
    std::sort(out.begin(), out.end());
    return out;
  }
  template <class T>
  static std::vector<T> ofGame(const std::vector<T>& records, const QString& id) {
    std::vector<T> out;
    std::copy_if(records.begin(), records.end(), std::back_inserter(out),
                 [&](const T& r) { return r.gameId == id; });
    return out;
  }
  // The game's stored records equal `expected`.
  void expectGame(LocalStorage& store, const QString& id, const ConvertedGame& expected) {
    SCOPED_TRACE(id.toStdString());
    EXPECT_EQ(texts(ofGame(store.deliveries().loadShots(true), id)), texts(expected.shots));
    EXPECT_EQ(texts(ofGame(store.deliveries().loadStonePositions(true), id)), texts(expected.stones));
  }

  std::map<QString, ConvertedGame> _stored;
  std::map<QString, ConvertedGame> _converted;
};

// A delivery, an edit of an old delivery or a deletion made while the pass runs: whatever its
// moment, the change is kept exactly once (a deleted delivery never comes back) and every old
// record is converted exactly once, to the values a pass alone gives it. A list changed after
// the pass read it is refused and read again.
TEST_F(LegacyCoordsInUse, ChangesMadeDuringThePassAreKeptOnceAndConvertedOnce) {
  enum class Moment { beforeTheRead, betweenReadAndSave, betweenTheTwoWrites, afterThePass };
  struct Change {
    const char* what;
    std::function<void(LocalStorage&)> make;
    // Game "b" as converted once, with the change.
    std::function<ConvertedGame(ConvertedGame)> expected;
  };
  const ShotRecord newShot = test::shot("b", 3, 1, "new end");
  const std::vector<StonePosition> newStones = {test::stone("b", 3, 1, 0.2), test::stone("b", 3, 1, 0.8)};
  // An old delivery edited as the game screen shows it: its snapshot read converted, one stone
  // moved.
  const ShotRecord editedShot = test::shot("b", 1, 1, "edited");
  std::vector<StonePosition> editedStones;
  for (const StonePosition& p : _converted["b"].stones) {
    if (p.endNumber == 1 && p.shotNumber == 1) editedStones.push_back(p);
  }
  ASSERT_FALSE(editedStones.empty());
  editedStones.front().xm = 0.25;
  const auto without = [](ConvertedGame game, int end, int shot) {
    std::erase_if(game.shots, [&](const ShotRecord& s) { return s.endNumber == end && s.shotNumber == shot; });
    std::erase_if(game.stones,
                  [&](const StonePosition& p) { return p.endNumber == end && p.shotNumber == shot; });
    return game;
  };
  const std::vector<Change> changes = {
      {"a delivery of a new end",
       [&](LocalStorage& s) { s.deliveries().recordDelivery(newShot, newStones); },
       [&](ConvertedGame game) {
         game.shots.push_back(newShot);
         game.stones.insert(game.stones.end(), newStones.begin(), newStones.end());
         return game;
       }},
      {"an old delivery recorded again",
       [&](LocalStorage& s) { s.deliveries().recordDelivery(editedShot, editedStones); },
       [&](ConvertedGame game) {
         game = without(std::move(game), 1, 1);
         game.shots.push_back(editedShot);
         game.stones.insert(game.stones.end(), editedStones.begin(), editedStones.end());
         return game;
       }},
      {"an old delivery deleted", [](LocalStorage& s) { s.deliveries().deleteShot("b", 1, 2); },
       [&](ConvertedGame game) { return without(std::move(game), 1, 2); }},
  };
  const std::pair<Moment, const char*> moments[] = {
      {Moment::beforeTheRead, "before the pass reads the lists"},
      {Moment::betweenReadAndSave, "between the read and the shots' write"},
      {Moment::betweenTheTwoWrites, "between the shots' and the stones' write"},
      {Moment::afterThePass, "after the pass"}};
  const QByteArray shotsText = test::readBytes(path("shots.json"));
  const QByteArray stonesText = test::readBytes(path("stones.json"));
  for (const Change& change : changes) {
    for (const auto& [moment, when] : moments) {
      SCOPED_TRACE(std::string(change.what) + ", " + when);
      test::writeBytes(path("shots.json"), shotsText);
      test::writeBytes(path("stones.json"), stonesText);
      _prefs.remove(kMigrated);
      _prefs.remove(kSkipped);
      auto store = reopen();
      bool made = false;
      const auto makeOnce = [&](Moment at) {
        if (at != moment || made) return;
        made = true;
        change.make(*store);
      };
      LegacyCoordsStore classic = LegacyCoordsStore::inUse(store->deliveries());
      classic.loadShotsVersioned = [&, load = classic.loadShotsVersioned](std::uint64_t& version) {
        makeOnce(Moment::beforeTheRead);
        return load(version);
      };
      classic.saveShotsIfUnchanged = [&, save = classic.saveShotsIfUnchanged](
                                         std::uint64_t version, std::vector<ShotRecord> shots) {
        makeOnce(Moment::betweenReadAndSave);
        return save(version, std::move(shots));
      };
      classic.saveStonePositionsIfUnchanged =
          [&, save = classic.saveStonePositionsIfUnchanged](
              std::uint64_t version, std::vector<StonePosition> stones, EncodedList text) {
            makeOnce(Moment::betweenTheTwoWrites);
            return save(version, std::move(stones), std::move(text));
          };
      FakeStore dm;
      LegacyCoordsMigration migration(_prefs, classic, LegacyCoordsStore::of(dm));
      EXPECT_EQ(migration.run(), kGames.size());
      makeOnce(Moment::afterThePass);
      EXPECT_TRUE(made);
      EXPECT_EQ(_prefs.getBool(kMigrated), true);

      auto next = reopen();
      expectGame(*next, "a", _converted["a"]);
      expectGame(*next, "b", change.expected(_converted["b"]));
      expectGame(*next, "c", _converted["c"]);
    }
  }
}

// A list changed again before every write: the pass gives up after a few reads and leaves the
// done mark unset, every delivery stored meanwhile kept once; the next pass converts each game
// once.
TEST_F(LegacyCoordsInUse, ListsChangingAtEveryWriteAreLeftForTheNextPass) {
  int deliveries = 0;
  LegacyCoordsStore classic = LegacyCoordsStore::inUse(_store->deliveries());
  classic.saveShotsIfUnchanged = [&, save = classic.saveShotsIfUnchanged](
                                     std::uint64_t version, std::vector<ShotRecord> shots) {
    ++deliveries;
    _store->deliveries().recordDelivery(test::shot("new", 1, deliveries), {test::stone("new", 1, deliveries, 0.5)});
    return save(version, std::move(shots));
  };
  FakeStore dm;
  EXPECT_THROW((void)LegacyCoordsMigration(_prefs, classic, LegacyCoordsStore::of(dm)).run(),
               StorageError);
  EXPECT_FALSE(_prefs.getBool(kMigrated).has_value());
  EXPECT_GT(deliveries, 1);
  auto next = reopen();
  EXPECT_EQ(ofGame(next->deliveries().loadShots(true), "new").size(), static_cast<std::size_t>(deliveries));
  EXPECT_EQ(ofGame(next->deliveries().loadStonePositions(true), "new").size(), static_cast<std::size_t>(deliveries));
  for (const QString& id : kGames) expectGame(*next, id, _stored[id]);

  EXPECT_EQ(LegacyCoordsMigration(_prefs, LegacyCoordsStore::inUse(next->deliveries()), LegacyCoordsStore::of(dm)).run(),
            kGames.size());
  for (const QString& id : kGames) expectGame(*next, id, _converted[id]);
  EXPECT_EQ(ofGame(next->deliveries().loadShots(true), "new").size(), static_cast<std::size_t>(deliveries));
}

// A whole list saved from a copy read before the pass wrote it (as an import or a merge on the
// window's thread does) keeps the pass's work: the copy's old records are converted as they go
// down, with or without their text made ahead, and what the copy added is kept as it is.
TEST_F(LegacyCoordsInUse, ListsSavedFromCopiesReadBeforeThePassStayConverted) {
  const QByteArray shotsText = test::readBytes(path("shots.json"));
  const QByteArray stonesText = test::readBytes(path("stones.json"));
  const ShotRecord added = test::shot("new", 1, 1);
  const StonePosition addedStone = test::stone("new", 1, 1, 0.5);
  for (const bool withText : {false, true}) {
    SCOPED_TRACE(withText ? "saved with its text made ahead" : "saved plainly");
    test::writeBytes(path("shots.json"), shotsText);
    test::writeBytes(path("stones.json"), stonesText);
    _prefs.remove(kMigrated);
    _prefs.remove(kSkipped);
    auto store = reopen();
    store->deliveries().setConvertingOldRecords(true);
    std::vector<ShotRecord> shots = store->deliveries().loadShots(true);
    std::vector<StonePosition> stones = store->deliveries().loadStonePositions(true);
    FakeStore dm;
    EXPECT_EQ(LegacyCoordsMigration(_prefs, LegacyCoordsStore::inUse(store->deliveries()), LegacyCoordsStore::of(dm)).run(),
              kGames.size());
    shots.push_back(added);
    stones.push_back(addedStone);
    if (withText) {
      EncodedList shotsList = DeliveriesTable::encodeShots(shots);
      EncodedList stonesList = DeliveriesTable::encodeStonePositions(stones);
      store->deliveries().saveShots(std::move(shots), std::move(shotsList));
      store->deliveries().saveStonePositions(std::move(stones), std::move(stonesList));
    } else {
      store->deliveries().saveShots(std::move(shots));
      store->deliveries().saveStonePositions(std::move(stones));
    }
    store->deliveries().setConvertingOldRecords(false);
    auto next = reopen();
    for (const QString& id : kGames) expectGame(*next, id, _converted[id]);
    expectGame(*next, "new", {{added}, {addedStone}});
  }
}

// The window closes while the pass behind it reads the lists: the window's thread starts the
// store's reading ahead meanwhile without waiting for the list the pass holds, the close calls
// both off, nothing is written, and the next start converts every game as if none had stopped.
TEST_F(LegacyCoordsInUse, WindowClosedWhileThePassReadsLosesNothingAndTheNextStartFinishes) {
  const QByteArray shotsText = test::readBytes(path("shots.json"));
  const QByteArray stonesText = test::readBytes(path("stones.json"));
  // A start: nothing read yet.
  _store.reset();
  _store = reopen();
  std::atomic<bool> quit{false};
  std::atomic<bool> held{false};
  std::promise<void> reading;
  std::promise<void> closed;
  std::shared_future<void> closing = closed.get_future().share();
  // The pass's read of the shots is held, the list locked, until the window has closed.
  _store->listFiles().setReadHook([&](const QString& name) {
    if (name != QStringLiteral("shots.json") || held.exchange(true)) return;
    reading.set_value();
    closing.wait();
  });
  FakeStore dm;
  LegacyCoordsMigration migration(_prefs, LegacyCoordsStore::inUse(_store->deliveries()), LegacyCoordsStore::of(dm));
  migration.setStop(quit);
  ASSERT_TRUE(migration.begin());
  bool stopped = false;
  std::thread pass([&] {
    try {
      (void)migration.convert();
    } catch (const json::ParseStopped&) {
      stopped = true;
    }
  });
  reading.get_future().wait();
  // Waiting for the list here would never end: the pass is held until the close.
  _store->preload();
  quit = true;
  _store->stopPreload();
  closed.set_value();
  pass.join();
  EXPECT_TRUE(stopped);
  _store.reset();
  EXPECT_EQ(test::readBytes(path("shots.json")), shotsText);
  EXPECT_EQ(test::readBytes(path("stones.json")), stonesText);
  EXPECT_FALSE(_prefs.getBool(kMigrated).has_value());

  auto next = reopen();
  EXPECT_EQ(LegacyCoordsMigration(_prefs, LegacyCoordsStore::inUse(next->deliveries()), LegacyCoordsStore::of(dm)).run(),
            kGames.size());
  for (const QString& id : kGames) expectGame(*next, id, _converted[id]);
  EXPECT_EQ(_prefs.getBool(kMigrated), true);
}

// While the conversion is still to come, a game read alone shows its records as the conversion
// will write them, whether its lists are in memory or not; once it is over (or never asked for)
// the reads give what is stored. A game already in metres reads as stored either way.
TEST_F(LegacyCoordsInUse, GamesReadAloneDuringTheConversionAreConvertedOnTheFly) {
  _store->deliveries().recordDelivery(test::shot("metric", 1, 1), {test::stone("metric", 1, 1, 0.4)});
  Game metric;
  metric.id = "metric";
  metric.createdAt = kFittedDay;
  _store->gameStore().addGame(metric);
  const ConvertedGame metricGame{{test::shot("metric", 1, 1)}, {test::stone("metric", 1, 1, 0.4)}};
  struct Case {
    const char* what;
    bool converting;
    bool listsInMemory;
  };
  const Case cases[] = {{"converting, lists on disk", true, false},
                        {"converting, lists in memory", true, true},
                        {"not converting", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto store = reopen();
    store->deliveries().setConvertingOldRecords(c.converting);
    if (c.listsInMemory) {
      (void)store->deliveries().loadShots();
      (void)store->deliveries().loadStonePositions();
    }
    for (const QString& id : kGames) {
      SCOPED_TRACE(id.toStdString());
      const ConvertedGame& expected = c.converting ? _converted[id] : _stored[id];
      EXPECT_EQ(texts(store->deliveries().loadShotsOfGames(QSet<QString>{id})), texts(expected.shots));
      EXPECT_EQ(texts(store->deliveries().loadStonePositionsOfGame(id)), texts(expected.stones));
    }
    std::vector<ShotRecord> both = c.converting ? _converted["a"].shots : _stored["a"].shots;
    both.push_back(test::shot("metric", 1, 1));
    EXPECT_EQ(texts(store->deliveries().loadShotsOfGames(QSet<QString>{"a", "metric"})), texts(both));
    EXPECT_EQ(texts(store->deliveries().loadStonePositionsOfGame("metric")), texts(metricGame.stones));
    store->deliveries().setConvertingOldRecords(false);
    EXPECT_EQ(texts(store->deliveries().loadStonePositionsOfGame("a")), texts(_stored["a"].stones));
  }
}

// A damaged list met by the pass behind the window ends as it ends for the pass before the
// window: the same files with the same bytes, and a strict read reporting it with the same
// message.
TEST_F(LegacyCoordsInUse, DamagedListEndsAsBeforeWithItsMessage) {
  const QByteArray shotsText = test::readBytes(path("shots.json"));
  const QByteArray stonesText = test::readBytes(path("stones.json"));
  for (const char* name : {"stones.json", "shots.json"}) {
    SCOPED_TRACE(name);
    const bool stones = QString::fromLatin1(name) == "stones.json";
    QByteArray damaged = stones ? stonesText : shotsText;
    damaged.insert(damaged.size() / 2, "#damage#");
    // What the folder holds after a pass, and what a strict read then says.
    const auto pass = [&](bool inUse) {
      for (const QString& file : filesInDir()) {
        if (file.contains(".damaged") || file.endsWith(".index")) QFile::remove(path(file));
      }
      test::writeBytes(path("shots.json"), stones ? shotsText : damaged);
      test::writeBytes(path("stones.json"), stones ? damaged : stonesText);
      _prefs.remove(kMigrated);
      _prefs.remove(kSkipped);
      std::string outcome;
      {
        auto store = reopen();
        FakeStore dm;
        LegacyCoordsMigration migration(
            _prefs, inUse ? LegacyCoordsStore::inUse(store->deliveries()) : LegacyCoordsStore::of(store->deliveries()),
            LegacyCoordsStore::of(dm));
        try {
          outcome = "converted " + std::to_string(migration.run());
        } catch (const std::exception& e) {
          outcome = e.what();
        }
      }
      QStringList files;
      for (const QString& file : filesInDir()) {
        if (!file.contains(".damaged")) files.append(file + ": " + QString::number(qHash(test::readBytes(path(file)))));
      }
      auto store = reopen();
      try {
        if (stones) {
          (void)store->deliveries().loadStonePositions(true);
        } else {
          (void)store->deliveries().loadShots(true);
        }
        outcome += "; read without an error";
      } catch (const std::exception& e) {
        outcome += std::string("; ") + e.what();
      }
      return std::make_pair(outcome, files);
    };
    const auto before = pass(false);
    EXPECT_EQ(before.first.find("read without an error"), std::string::npos) << before.first;
    const auto behind = pass(true);
    EXPECT_EQ(behind.first, before.first);
    EXPECT_EQ(behind.second, before.second);
  }
}

}  // namespace
}  // namespace brumora
