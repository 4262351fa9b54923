// A game's deletion and an import made with the window answering: their long part ahead on a
// worker thread, the change in one step on the stores' thread. The stored files and the notices
// are those of the same change made at once; a write made while the work ahead runs is kept; a
// change called off at the program's close changes nothing.
#include "records.h"
#include "storage/long_store_work.h"
#include "storage/local_storage.h"
#include "storage/storage_error.h"
#include "storage/store_layout.h"
#include "storage_fixture.h"
#include "support/await_task.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace brumora {
namespace {

using test::readBytes;

const QStringList kBackgroundListFiles = {QStringLiteral("games.json"), QStringLiteral("shots.json"),
                                QStringLiteral("stones.json"), QStringLiteral("teams.json")};

// A folder with three recorded games of a few deliveries each.
struct BackgroundFolder {
  QTemporaryDir dir;
  MemoryPreferenceStore prefs;
  test::StoreChangeLog changes;
  std::unique_ptr<LocalStorage> store;
  BackgroundFolder() {
    store = std::make_unique<LocalStorage>(GameDiscipline::classic, DataPaths(dir.path()), prefs);
    for (const QString& id : {QStringLiteral("g1"), QStringLiteral("g2"), QStringLiteral("g3")}) {
      store->gameStore().addGame(test::game(id));
      for (int n = 1; n <= 4; ++n) {
        store->gameStore().recordDelivery(test::shot(id, 1, n), {test::stone(id, 1, n, 0.1 * n)});
      }
    }
    // One salt for the new ids of imported games, so that two folders import alike.
    prefs.setString(kImportSaltKey, QStringLiteral("salt"));
    changes.watch(store->changes());
  }
  [[nodiscard]] QByteArray file(const QString& name) const { return readBytes(dir.filePath(name)); }
  [[nodiscard]] QStringList leftAhead() const {
    return QDir(dir.path()).entryList({QStringLiteral("*.ahead")}, QDir::Files);
  }
  [[nodiscard]] QStringList noticeText() const {
    QStringList out;
    for (const StoreChange& c : changes.changes()) {
      out << QString::number(static_cast<int>(c.list)) + QLatin1Char(':') + c.keys.join(QLatin1Char(','));
    }
    return out;
  }
};

bool backgroundHoldsShotOf(const std::vector<ShotRecord>& shots, const QString& gameId, std::int64_t number) {
  return std::any_of(shots.begin(), shots.end(),
                     [&](const ShotRecord& s) { return s.gameId == gameId && s.shotNumber == number; });
}

QByteArray backgroundOneGameDocument() {
  QTemporaryDir dir;
  MemoryPreferenceStore prefs;
  LocalStorage other(GameDiscipline::classic, DataPaths(dir.path()), prefs);
  other.gameStore().addGame(test::game(QStringLiteral("new")));
  for (int n = 1; n <= 3; ++n) {
    other.gameStore().recordDelivery(test::shot(QStringLiteral("new"), 1, n),
                                     {test::stone(QStringLiteral("new"), 1, n, 0.2 * n)});
  }
  return readBytes(other.exportAllDataToFile());
}

ImportResult backgroundImport(LocalStorage& store, const QByteArray& bytes) {
  LocalStorage dm(GameDiscipline::doubleMixed, store.paths(), store.preferences());
  return test::awaitTask(store.importAllDataFromJsonInBackground(bytes, &dm));
}

TEST(DeleteInBackground, StoresAndAnnouncesWhatDeleteGameDoes) {
  BackgroundFolder atOnce;
  BackgroundFolder behind;
  atOnce.store->gameStore().deleteGame(QStringLiteral("g2"));
  test::awaitTask(behind.store->gameStore().deleteGameInBackground(QStringLiteral("g2")));
  for (const QString& name : kBackgroundListFiles) EXPECT_EQ(behind.file(name), atOnce.file(name)) << name.toStdString();
  EXPECT_EQ(behind.noticeText(), atOnce.noticeText());
  EXPECT_TRUE(behind.store->deletions().getTombstoneDeletedGameIds().contains(QStringLiteral("g2")));
  const std::vector<ShotRecord> shots = behind.store->gameStore().loadShots(true);
  EXPECT_FALSE(backgroundHoldsShotOf(shots, QStringLiteral("g2"), 1));
  EXPECT_EQ(shots.size(), 8u);
  EXPECT_EQ(behind.store->gameStore().loadStonePositions(true).size(), 8u);
  EXPECT_TRUE(behind.leftAhead().isEmpty());
}

// Recorded after the work ahead started, whether it read the lists before or after: kept.
TEST(DeleteInBackground, ADeliveryRecordedMeanwhileIsKept) {
  BackgroundFolder f;
  QCoro::Task<> deleting = f.store->gameStore().deleteGameInBackground(QStringLiteral("g1"));
  f.store->gameStore().recordDelivery(test::shot(QStringLiteral("g3"), 1, 5),
                                      {test::stone(QStringLiteral("g3"), 1, 5, 0.5)});
  test::awaitTask(std::move(deleting));
  auto reopened = std::make_unique<LocalStorage>(GameDiscipline::classic, DataPaths(f.dir.path()), f.prefs);
  const std::vector<ShotRecord> shots = reopened->gameStore().loadShots(true);
  EXPECT_TRUE(backgroundHoldsShotOf(shots, QStringLiteral("g3"), 5));
  EXPECT_FALSE(backgroundHoldsShotOf(shots, QStringLiteral("g1"), 1));
  EXPECT_EQ(shots.size(), 9u);
  EXPECT_EQ(reopened->gameStore().loadStonePositions(true).size(), 9u);
  EXPECT_TRUE(f.leftAhead().isEmpty());
}

// The work ahead made, then a delivery recorded before the deletion is made: the lists are no
// longer those it was made from, so they are changed as without it, and nothing is lost.
TEST(DeleteInBackground, WorkAheadOfListsChangedSinceIsMadeAgain) {
  BackgroundFolder f;
  const QSet<QString> ids{QStringLiteral("g1")};
  std::unique_ptr<DeliveriesTable::RemovalAhead> ahead = f.store->deliveries().prepareRemovalOfGames(ids);
  ASSERT_TRUE(ahead->complete);
  f.store->gameStore().recordDelivery(test::shot(QStringLiteral("g3"), 1, 5),
                                      {test::stone(QStringLiteral("g3"), 1, 5, 0.5)});
  f.store->deliveries().removeOfGames(ids, *ahead);
  auto reopened = std::make_unique<LocalStorage>(GameDiscipline::classic, DataPaths(f.dir.path()), f.prefs);
  const std::vector<ShotRecord> shots = reopened->gameStore().loadShots(true);
  EXPECT_TRUE(backgroundHoldsShotOf(shots, QStringLiteral("g3"), 5));
  EXPECT_FALSE(backgroundHoldsShotOf(shots, QStringLiteral("g1"), 1));
  EXPECT_EQ(reopened->gameStore().loadStonePositions(true).size(), 9u);
  ahead.reset();
  EXPECT_TRUE(f.leftAhead().isEmpty());
}

TEST(ImportInBackground, StoresAndCountsWhatTheImportDoes) {
  const QByteArray document = backgroundOneGameDocument();
  BackgroundFolder atOnce;
  BackgroundFolder behind;
  const ImportResult expected = atOnce.store->importAllDataFromJson(document, *atOnce.store);
  const ImportResult result = backgroundImport(*behind.store, document);
  EXPECT_EQ(result.games, 1);
  EXPECT_EQ(result.shots, 3);
  EXPECT_EQ(result.stones, 3);
  EXPECT_EQ(result.games, expected.games);
  EXPECT_EQ(result.shots, expected.shots);
  EXPECT_EQ(result.stones, expected.stones);
  EXPECT_EQ(result.teams, expected.teams);
  EXPECT_EQ(result.endScores, expected.endScores);
  for (const QString& name : kBackgroundListFiles) EXPECT_EQ(behind.file(name), atOnce.file(name)) << name.toStdString();
  EXPECT_EQ(behind.noticeText(), atOnce.noticeText());
  EXPECT_TRUE(behind.leftAhead().isEmpty());
  // The same file again adds nothing.
  EXPECT_EQ(backgroundImport(*behind.store, document).games, 0);
}

TEST(ImportInBackground, ADeliveryRecordedMeanwhileIsKept) {
  const QByteArray document = backgroundOneGameDocument();
  BackgroundFolder f;
  LocalStorage dm(GameDiscipline::doubleMixed, f.store->paths(), f.prefs);
  QCoro::Task<ImportResult> importing = f.store->importAllDataFromJsonInBackground(document, &dm);
  f.store->gameStore().recordDelivery(test::shot(QStringLiteral("g3"), 1, 5),
                                      {test::stone(QStringLiteral("g3"), 1, 5, 0.5)});
  const ImportResult result = test::awaitTask(std::move(importing));
  EXPECT_EQ(result.shots, 3);
  auto reopened = std::make_unique<LocalStorage>(GameDiscipline::classic, DataPaths(f.dir.path()), f.prefs);
  const std::vector<ShotRecord> shots = reopened->gameStore().loadShots(true);
  EXPECT_TRUE(backgroundHoldsShotOf(shots, QStringLiteral("g3"), 5));
  EXPECT_EQ(shots.size(), 12u + 1u + 3u);
  EXPECT_EQ(reopened->gameStore().loadStonePositions(true).size(), 12u + 1u + 3u);
  EXPECT_EQ(reopened->gameStore().loadGames(true).size(), 4u);
  EXPECT_TRUE(f.leftAhead().isEmpty());
}

// The program closing while the work ahead runs: dropped whole, nothing stored or left behind.
class CalledOffAtClose : public ::testing::Test {
 protected:
  void TearDown() override { LongStoreWork::allowAgain(); }
};

TEST_F(CalledOffAtClose, TheImportStoresNothing) {
  BackgroundFolder f;
  QStringList before;
  for (const QString& name : kBackgroundListFiles) before << QString::fromUtf8(f.file(name));
  LongStoreWork::callOff();
  EXPECT_THROW((void)backgroundImport(*f.store, backgroundOneGameDocument()), StorageError);
  QStringList after;
  for (const QString& name : kBackgroundListFiles) after << QString::fromUtf8(f.file(name));
  EXPECT_EQ(after, before);
  EXPECT_TRUE(f.changes.changes().empty());
  EXPECT_TRUE(f.leftAhead().isEmpty());
}

TEST_F(CalledOffAtClose, TheDeletionChangesNothing) {
  BackgroundFolder f;
  const QByteArray games = f.file(QStringLiteral("games.json"));
  const QByteArray shots = f.file(QStringLiteral("shots.json"));
  QCoro::Task<> deleting = f.store->gameStore().deleteGameInBackground(QStringLiteral("g1"));
  LongStoreWork::callOff();
  test::awaitTask(std::move(deleting));
  EXPECT_EQ(f.file(QStringLiteral("games.json")), games);
  EXPECT_EQ(f.file(QStringLiteral("shots.json")), shots);
  EXPECT_TRUE(f.changes.changes().empty());
  EXPECT_TRUE(f.leftAhead().isEmpty());
}

}  // namespace
}  // namespace brumora
