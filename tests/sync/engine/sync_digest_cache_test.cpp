/*
 * Checks that snapshots built with the digest cache equal those computed afresh, whatever has
 * changed the stored lists in between. SetUp fills the cache with a first snapshot; each test then
 * changes the data through the storages, on disk or by an import, and compares both ways entity by
 * entity. The cache lives in the fixture, so it carries over from one device() call to the next.
 */
#include "services/sync/engine/device_sync_local_store.h"
#include "sync/engine/sync_core_fixture.h"

#include "storage/import_result.h"

namespace brumora::test {
namespace {

class DigestCacheTest : public SyncCoreFixture {
 protected:
  void SetUp() override {
    // Must come first, because it creates the storages that the fixture data is stored in.
    SyncCoreFixture::SetUp();
    SyncFixtureShape shape;
    shape.games = 10;
    shape.dmEvery = 2;
    shape.ends = 2;
    shape.deliveriesPerEnd = 4;
    storeFixture(_gen.make(shape), *_classic, *_dm);
    (void)device().snapshot();
  }

  // The cached snapshot against one that digests everything afresh.
  void expectSameAsRecompute(const std::string& step) {
    SyncCollectTimes times;
    const SyncEntities cached = device().snapshot(&times);
    const SyncEntities fresh = uncached().snapshot();
    // Stops on differing keys, so the lookup in the loop below finds an entity for each key and
    // its pointer can be used.
    ASSERT_EQ(cached.keys(), fresh.keys()) << step;
    for (const LocalEntity& e : fresh) {
      const LocalEntity* c = cached.find(e.key);
      EXPECT_EQ(c->etag(), e.etag()) << step << " " << e.key.toStdString();
      EXPECT_EQ(c->shots(), e.shots()) << step;
      EXPECT_EQ(c->data(), e.data()) << step;
    }
    // Adds up over all comparisons of a test, to show at the end that cached digests were really
    // used.
    _reused += times.gamesReused;
  }

  template <class Store>
  QString someGame(Store& store) {
    // The store must hold at least one game, since the index is drawn from 0 up to size - 1.
    const std::vector<Game> games = store.games().load();
    return games[static_cast<size_t>(_gen.below(static_cast<int>(games.size())))].id;
  }

  template <class Store>
  void randomEdit(Store& store) {
    const QString id = someGame(store);
    // Rolls 0 to 5 change a record of some kind; the remaining 6 falls to the default and deletes
    // the game.
    switch (_gen.below(7)) {
      case 0:
        store.deliveries().addShot(_gen.shot(id, 3, 1 + _gen.below(16)));
        break;
      case 1:
        store.deliveries().deleteShot(id, 1, 1 + _gen.below(4));
        break;
      case 2:
        store.deliveries().addStonePositions(_gen.stones(id, 1, 2, 2));
        break;
      case 3: {
        Game g = store.games().load()[0];
        g.finalRedScore = _gen.below(9);
        store.games().update(g);
        break;
      }
      case 4:
        store.endScores().upsert(EndScore{id, 1, _gen.below(4), _gen.below(4)});
        break;
      case 5: {
        std::vector<StonePosition> all = store.deliveries().loadStonePositions();
        if (!all.empty()) all.front().x = _gen.unit();
        store.deliveries().saveStonePositions(all);
        break;
      }
      default:
        store.gameStore().deleteGame(id);
        break;
    }
  }

  SyncFixtureGenerator _gen{11};
  int _reused = 0;
};

TEST_F(DigestCacheTest, EqualsAFullRecomputeAfterRandomEdits) {
  expectSameAsRecompute("unchanged");
  for (int i = 0; i < 30; ++i) {
    if (i % 2 == 0) {
      randomEdit(*_classic);
    } else {
      randomEdit(*_dm);
    }
    // Six of the thirty rounds, 0, 5, 10 and so on to 25, also save a classic lineup, on top of
    // that round's edit.
    if (i % 5 == 0) {
      _classic->lineups().saveClassic(someGame(*_classic),
                                      {{"red", _gen.team(3, true).startingPlayers()}});
    }
    expectSameAsRecompute("edit " + std::to_string(i));
  }
  // Equal snapshots would also come from a cache that never matched anything, so at least one game
  // must have been reused.
  EXPECT_GT(_reused, 0);
}

TEST_F(DigestCacheTest, EqualsAFullRecomputeAfterAListFileIsReplacedOnDisk) {
  // Another program writes the list behind the store's back: same records, one value changed.
  QFile f(path("stones.json"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QByteArray text = f.readAll();
  f.close();
  const qsizetype at = text.indexOf("\"x\":0.");
  ASSERT_GE(at, 0);
  // The searched text is six characters long, so at + 6 is the first digit after the point: 0.5
  // becomes 0.1, and 0.1 becomes 0.2. The file keeps its length, so its size alone can't give the
  // change away.
  text[at + 6] = text[at + 6] == '1' ? '2' : '1';
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(text);
  f.close();
  expectSameAsRecompute("replaced");
}

TEST_F(DigestCacheTest, EqualsAFullRecomputeAfterAnImport) {
  QTemporaryDir other;
  MemoryPreferenceStore prefs;
  // The source of the import has its own folder and preferences, so building it leaves the tested
  // storages and their cache alone.
  LocalStorage otherClassic(GameDiscipline::classic, DataPaths(other.path()), prefs);
  LocalStorage otherDm(GameDiscipline::doubleMixed, DataPaths(other.path()), prefs);
  SyncFixtureGenerator gen(99);
  SyncFixtureShape shape;
  shape.games = 4;
  shape.dmEvery = 0;
  shape.ends = 1;
  shape.seed = 99;
  storeFixture(gen.make(shape), otherClassic, otherDm);
  QFile exported(otherClassic.exportAllDataToFile());
  ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
  const ImportResult result =
      _classic->importAllDataFromJsonString(QString::fromUtf8(exported.readAll()), *_dm);
  (void)result;
  expectSameAsRecompute("import");
  // Five classic games from SetUp, where every second of the ten is mixed, and the four imported
  // ones make 9. This shows that the import really added games.
  EXPECT_GE(deviceCounts(device().snapshot()).at("game_classic").as_int64(), 9);
}

}  // namespace
}  // namespace brumora::test
