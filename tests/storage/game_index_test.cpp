// A big list gets an index of where each game's records lie, kept beside it; a game is then read
// alone while the list is not in memory. Whatever happened to the list since (another writer, a
// kill, a damaged index), a game's records are those a whole read gives.
#include "records.h"
#include "storage/game_runs_index.h"
#include "storage/redo_journal.h"
#include "storage/store_core.h"
#include "storage_fixture.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

namespace brumora {
namespace {

using test::readBytes;
using test::writeBytes;

class GameIndexTest : public test::StoreFixture {
 protected:
  // 40 games of 48 deliveries, the games' records partly interleaved, big enough for an index.
  void SetUp() override {
    test::StoreFixture::SetUp();
    std::vector<ShotRecord> shots;
    std::vector<StonePosition> stones;
    for (int game = 0; game < 40; ++game) {
      for (int shot = 0; shot < 48; ++shot) {
        // Games 10 and 11 were recorded side by side.
        const int id = (game == 10 || game == 11) ? 10 + shot % 2 : game;
        const QString g = "game-" + QString::number(id) + (id == 7 ? QString::fromUtf8(" «Кубок»") : "");
        shots.push_back(test::shot(g, 1 + shot / 8 + (game == 11 ? 10 : 0), 1 + shot % 8,
                                   QString(40, QChar('a' + shot % 26))));
        stones.push_back(test::stone(g, shots.back().endNumber, shots.back().shotNumber, shot * 0.01));
        stones.push_back(test::stone(g, shots.back().endNumber, shots.back().shotNumber, 0.5));
      }
    }
    _store->saveShots(shots);
    _store->saveStonePositions(stones);
    _store.reset();  // the store leaves the indexes as it goes
  }

  // What a whole read of the list gives for the game.
  template <class T>
  static std::vector<T> ofGame(const std::vector<T>& all, const QString& gameId) {
    std::vector<T> out;
    for (const T& r : all) {
      if (r.gameId == gameId) out.push_back(r);
    }
    return out;
  }

  void expectGamesReadAsWhole(const char* when) {
    SCOPED_TRACE(when);
    const auto whole = reopen();
    const auto shots = whole->loadShots();
    const auto stones = whole->loadStonePositions();
    for (const QString& g : {QString("game-3"), QString::fromUtf8("game-7 «Кубок»"),
                             QString("game-10"), QString("game-11"), QString("missing")}) {
      SCOPED_TRACE(g.toStdString());
      const auto alone = reopen();
      EXPECT_EQ(encodeRecordList(alone->loadShotsOfGames({g})), encodeRecordList(ofGame(shots, g)));
      EXPECT_EQ(encodeRecordList(alone->loadStonePositionsOfGame(g)),
                encodeRecordList(ofGame(stones, g)));
    }
  }
};

TEST_F(GameIndexTest, GamesReadAloneAreWhatAWholeReadGivesWhateverHappenedToTheList) {
  ASSERT_TRUE(QFileInfo::exists(path("shots.json.index")));
  ASSERT_TRUE(QFileInfo::exists(path("stones.json.index")));
  expectGamesReadAsWhole("index fits");
  {
    // Read alone, a game does not touch the others' records: a byte changed in one of them (the
    // size and the end of the file unchanged) does not show.
    const QByteArray kept = readBytes(path("shots.json"));
    QByteArray changed = kept;
    changed[changed.indexOf("game-20") + 5] = '\x01';
    writeBytes(path("shots.json"), changed);
    EXPECT_EQ(reopen()->loadShotsOfGames({"game-3"}).size(), 48u);
    writeBytes(path("shots.json"), kept);
  }

  const QByteArray shots = readBytes(path("shots.json"));
  const QByteArray index = readBytes(path("shots.json.index"));
  struct Change {
    const char* what;
    std::function<void()> make;
  };
  const std::vector<Change> changes = {
      {"another client rewrote the list with other spacing",
       [&] { writeBytes(path("shots.json"), QByteArray(shots).replace(",\"", ", \"")); }},
      {"the end of the list changed, its size not",
       [&] {
         QByteArray changed = shots;
         const qsizetype at = changed.lastIndexOf("game-39");
         changed[at + 5] = '8';
         writeBytes(path("shots.json"), changed);
       }},
      {"the index is torn", [&] { writeBytes(path("shots.json.index"), index.left(index.size() / 2)); }},
      {"the index is garbage", [&] { writeBytes(path("shots.json.index"), QByteArray(300, '\x01')); }},
      {"a killed append waits in its redo record",
       [&] {
         const std::string added =
             "," + json::write(test::shot("game-3", 99, 1, "after the kill").toJson()) + "]";
         RedoRecord{shots.size() - 1, shots.size(), added}.write(RedoRecord::journalPath(path("shots.json")));
       }},
  };
  for (const Change& change : changes) {
    writeBytes(path("shots.json"), shots);
    writeBytes(path("shots.json.index"), index);
    change.make();
    expectGamesReadAsWhole(change.what);
  }
}

// The live screen's calls keep working against a list read through its index: a delivery, an
// undo; a store killed before it could write the index leaves one that no longer fits, and the
// next start that reads the list builds it again.
TEST_F(GameIndexTest, IndexIsRebuiltWhenTheListChangedWithoutIt) {
  {
    auto store = reopen();
    EXPECT_EQ(store->loadShotsOfGames({"game-3"}).size(), 48u);
    store->addShot(test::shot("game-3", 50, 1));
    store->replaceStonePositions("game-3", 50, 1, {test::stone("game-3", 50, 1, 0.2)});
    EXPECT_EQ(store->loadShotsOfGames({"game-3"}).size(), 49u);
    // A kill: the index the store would leave is never written.
    const QByteArray indexBefore = readBytes(path("shots.json.index"));
    store.reset();
    EXPECT_NE(readBytes(path("shots.json.index")), indexBefore);
    writeBytes(path("shots.json.index"), indexBefore);
  }
  expectGamesReadAsWhole("after the kill");
  auto started = reopen();
  started->preload();
  EXPECT_EQ(started->loadShotsOfGames({"game-3"}).size(), 49u);
  started->deleteShot("game-3", 50, 1);
  EXPECT_EQ(started->loadStonePositionsOfGame("game-3").size(), 96u);
  started.reset();
  const auto index = GameRunsIndex::loadFitting(path("shots.json"));
  ASSERT_TRUE(index.has_value());
  EXPECT_TRUE(index->holds("game-3"));
  expectGamesReadAsWhole("after the next run");
}

}  // namespace
}  // namespace brumora
