// A game's deletion and an import made with the window answering: their long part ahead on a
// worker thread, the change in one step on the stores' thread. The stored files and the notices
// are those of the same change made at once; a write made while the work ahead runs is kept; a
// change called off at the program's close changes nothing.
#include "records.h"
#include "storage/long_store_work.h"
#include "storage/local_storage.h"
#include "storage/storage_error.h"
#include "storage/thread_handover.h"
#include "storage/store_layout.h"
#include "storage_fixture.h"
#include "support/await_task.h"

#include <QDir>
#include <QFile>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace brumora {
namespace {

using test::readBytes;

// The lists compared byte for byte between two folders or before and after a change. End scores,
// tournaments and preferences are not among them, so tests that care about those check them
// separately.
const QStringList kBackgroundListFiles = {QStringLiteral("games.json"), QStringLiteral("shots.json"),
                                QStringLiteral("stones.json"), QStringLiteral("teams.json")};

// A folder with three recorded games of a few deliveries each.
struct BackgroundFolder {
  // Members are destroyed in reverse order, so the store goes first, while the change log, the
  // preferences it refers to and the folder still exist. Keep store last.
  QTemporaryDir dir;
  MemoryPreferenceStore prefs;
  test::StoreChangeLog changes;
  std::unique_ptr<LocalStorage> store;
  // With `tournament`, g1 and g2 are games of the tournament "t".
  explicit BackgroundFolder(bool tournament = false) {
    store = std::make_unique<LocalStorage>(GameDiscipline::classic, DataPaths(dir.path()), prefs);
    if (tournament) store->gameStore().addTournament(test::tournament(QStringLiteral("t")));
    for (const QString& id : {QStringLiteral("g1"), QStringLiteral("g2"), QStringLiteral("g3")}) {
      store->gameStore().addGame(
          test::game(id, tournament && id != u"g3" ? std::optional<QString>(QStringLiteral("t")) : std::nullopt));
      store->endScores().upsert({id, 1, 1, 0});
      // Four deliveries of one stone each for three games make 12 shots and 12 stones, the numbers
      // from which the tests below count.
      for (int n = 1; n <= 4; ++n) {
        store->gameStore().recordDelivery(test::shot(id, 1, n), {test::stone(id, 1, n, 0.1 * n)});
      }
    }
    // One salt for the new ids of imported games, so that two folders import alike.
    prefs.setString(kImportSaltKey, QStringLiteral("salt"));
    // Watching starts after the folder is filled, so the log holds just what the test itself
    // changes, and an empty log means that nothing was announced.
    changes.watch(store->changes());
  }
  [[nodiscard]] QByteArray file(const QString& name) const { return readBytes(dir.filePath(name)); }
  // Looks at the folder at once, without waiting for the worker threads as leftOver does.
  [[nodiscard]] QStringList leftAhead() const {
    return QDir(dir.path()).entryList({QStringLiteral("*.ahead")}, QDir::Files);
  }
  // Files a change leaves only while it is under way: what the work ahead wrote, the old files'
  // kept names and the change's record (the worker's share of the work waited for).
  [[nodiscard]] QStringList leftOver() const {
    // Worker threads may still be busy after the change itself is finished, and a listing made too
    // early could show files that are about to go.
    handover::waitForDone(*QThreadPool::globalInstance());
    return QDir(dir.path()).entryList({QStringLiteral("*.ahead"), QStringLiteral("*.before-*"), QStringLiteral("*.journal")},
                                      QDir::Files);
  }
  [[nodiscard]] QStringList gameIds() const {
    QStringList out;
    for (const Game& g : store->gameStore().loadGames(true)) out << g.id;
    return out;
  }
  // Turns each notice into text such as "2:g1,g2", the list's number and then its keys. Two logs
  // compare equal if they hold the same notices in the same order.
  [[nodiscard]] QStringList noticeText() const {
    QStringList out;
    for (const StoreChange& c : changes.changes()) {
      out << QString::number(static_cast<int>(c.list)) + QLatin1Char(':') + c.keys.join(QLatin1Char(','));
    }
    return out;
  }
};

// The end number is not compared, which is enough here because every shot in these tests belongs
// to end 1.
bool backgroundHoldsShotOf(const std::vector<ShotRecord>& shots, const QString& gameId, std::int64_t number) {
  return std::any_of(shots.begin(), shots.end(),
                     [&](const ShotRecord& s) { return s.gameId == gameId && s.shotNumber == number; });
}

// Builds the import file in a folder of its own, with one game "new", three deliveries and three
// stones. The bytes are read before the temporary folder is removed on return, so the result does
// not depend on it.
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

// The import takes a pointer to the second store, which lives on this stack frame. That holds
// because awaitTask returns the finished result before dm is destroyed; returning the task itself
// would leave it with a dangling pointer.
ImportResult backgroundImport(LocalStorage& store, const QByteArray& bytes) {
  LocalStorage dm(GameDiscipline::doubleMixed, store.paths(), store.preferences());
  return test::awaitTask(store.importAllDataFromJsonInBackground(bytes, &dm));
}

// Two folders filled alike take the same deletion, one at once and one in the background.
// Comparing them needs no expected file contents here, and the counts below guard against both
// being wrong in the same way.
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
  // Of the 12 shots the 4 of g2 are gone, and the stones must follow in step.
  EXPECT_EQ(shots.size(), 8u);
  EXPECT_EQ(behind.store->gameStore().loadStonePositions(true).size(), 8u);
  EXPECT_TRUE(behind.leftAhead().isEmpty());
}

// Recorded after the work ahead started, whether it read the lists before or after: kept.
TEST(DeleteInBackground, ADeliveryRecordedMeanwhileIsKept) {
  BackgroundFolder f;
  // A QCoro task starts running when it is called, not when it is awaited, so the deletion is
  // already under way when the delivery below is recorded.
  QCoro::Task<> deleting = f.store->gameStore().deleteGameInBackground(QStringLiteral("g1"));
  f.store->gameStore().recordDelivery(test::shot(QStringLiteral("g3"), 1, 5),
                                      {test::stone(QStringLiteral("g3"), 1, 5, 0.5)});
  test::awaitTask(std::move(deleting));
  // A second store opened on the same folder reads what was really written to disk, not what the
  // first one may hold in memory.
  auto reopened = std::make_unique<LocalStorage>(GameDiscipline::classic, DataPaths(f.dir.path()), f.prefs);
  const std::vector<ShotRecord> shots = reopened->gameStore().loadShots(true);
  EXPECT_TRUE(backgroundHoldsShotOf(shots, QStringLiteral("g3"), 5));
  EXPECT_FALSE(backgroundHoldsShotOf(shots, QStringLiteral("g1"), 1));
  // 12 shots, plus the one recorded meanwhile, less the 4 of g1.
  EXPECT_EQ(shots.size(), 9u);
  EXPECT_EQ(reopened->gameStore().loadStonePositions(true).size(), 9u);
  EXPECT_TRUE(f.leftAhead().isEmpty());
}

// The work ahead made, then a delivery recorded before the deletion is made: the lists are no
// longer those it was made from, so they are changed as without it, and nothing is lost.
TEST(DeleteInBackground, WorkAheadOfListsChangedSinceIsMadeAgain) {
  BackgroundFolder f;
  const QSet<QString> ids{QStringLiteral("g1")};
  // Calls the two halves of the deletion directly instead of through the task, so that the order
  // is certain: the lists are read here, and the delivery is recorded before removeOfGames uses
  // the outcome.
  std::unique_ptr<DeliveriesTable::RemovalAhead> ahead = f.store->deliveries().prepareRemovalOfGames(ids);
  // Unless the work ahead was really finished, the removal below would not meet outdated work, and
  // the test would pass without showing anything.
  ASSERT_TRUE(ahead->complete);
  f.store->gameStore().recordDelivery(test::shot(QStringLiteral("g3"), 1, 5),
                                      {test::stone(QStringLiteral("g3"), 1, 5, 0.5)});
  // The work ahead knows nothing of delivery 5 of g3. Putting its lists in place as they are would
  // remove g1 but lose that delivery as well.
  f.store->deliveries().removeOfGames(ids, *ahead);
  auto reopened = std::make_unique<LocalStorage>(GameDiscipline::classic, DataPaths(f.dir.path()), f.prefs);
  const std::vector<ShotRecord> shots = reopened->gameStore().loadShots(true);
  EXPECT_TRUE(backgroundHoldsShotOf(shots, QStringLiteral("g3"), 5));
  EXPECT_FALSE(backgroundHoldsShotOf(shots, QStringLiteral("g1"), 1));
  EXPECT_EQ(reopened->gameStore().loadStonePositions(true).size(), 9u);
  // Dropped before the folder is listed, because unused work ahead may hold its prepared files
  // until then.
  ahead.reset();
  EXPECT_TRUE(f.leftAhead().isEmpty());
}

TEST(ImportInBackground, StoresAndCountsWhatTheImportDoes) {
  const QByteArray document = backgroundOneGameDocument();
  BackgroundFolder atOnce;
  BackgroundFolder behind;
  const ImportResult expected = atOnce.store->importAllDataFromJson(document, *atOnce.store);
  const ImportResult result = backgroundImport(*behind.store, document);
  // The fixed numbers come from the document itself. Comparing the two results alone would also
  // pass if both imports had brought in nothing.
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
  // The document's import begins here and dm is declared before the task, so it outlives it even
  // if the test ends early.
  QCoro::Task<ImportResult> importing = f.store->importAllDataFromJsonInBackground(document, &dm);
  f.store->gameStore().recordDelivery(test::shot(QStringLiteral("g3"), 1, 5),
                                      {test::stone(QStringLiteral("g3"), 1, 5, 0.5)});
  const ImportResult result = test::awaitTask(std::move(importing));
  // The count covers the document's three shots and not the one recorded by hand while the import
  // ran.
  EXPECT_EQ(result.shots, 3);
  auto reopened = std::make_unique<LocalStorage>(GameDiscipline::classic, DataPaths(f.dir.path()), f.prefs);
  const std::vector<ShotRecord> shots = reopened->gameStore().loadShots(true);
  EXPECT_TRUE(backgroundHoldsShotOf(shots, QStringLiteral("g3"), 5));
  // The terms are the 12 shots set up, the 1 recorded meanwhile and the 3 imported. A smaller
  // total would mean that one change had overwritten the other.
  EXPECT_EQ(shots.size(), 12u + 1u + 3u);
  EXPECT_EQ(reopened->gameStore().loadStonePositions(true).size(), 12u + 1u + 3u);
  EXPECT_EQ(reopened->gameStore().loadGames(true).size(), 4u);
  EXPECT_TRUE(f.leftAhead().isEmpty());
}

// The tournament's games go with it, their deliveries, end scores and lineups, and the deletions
// are recorded: as the deletion made at once stores and announces them.
TEST(DeleteInBackground, ATournamentWithItsGamesStoresAndAnnouncesWhatTheOneStepDeletionDoes) {
  BackgroundFolder atOnce(true);
  BackgroundFolder behind(true);
  atOnce.store->gameStore().deleteTournamentWithGames(QStringLiteral("t"));
  test::awaitTask(behind.store->gameStore().deleteTournamentWithGamesInBackground(QStringLiteral("t")));
  for (const QString& name : kBackgroundListFiles) EXPECT_EQ(behind.file(name), atOnce.file(name)) << name.toStdString();
  EXPECT_EQ(behind.noticeText(), atOnce.noticeText());
  // Preferences lie outside the four list files, so they are compared on their own. Both folders
  // were given the same salt, which leaves the deletion as the one possible source of a
  // difference.
  EXPECT_EQ(behind.prefs.snapshot(), atOnce.prefs.snapshot());
  EXPECT_EQ(behind.gameIds(), QStringList{QStringLiteral("g3")});
  // g3 is outside the tournament and keeps its 4 shots, 4 stones and single end score, so a
  // deletion that reached too far would show here.
  EXPECT_EQ(behind.store->gameStore().loadShots(true).size(), 4u);
  EXPECT_EQ(behind.store->gameStore().loadStonePositions(true).size(), 4u);
  ASSERT_EQ(behind.store->gameStore().loadEndScores().size(), 1u);
  EXPECT_EQ(behind.store->gameStore().loadEndScores().front().gameId, QStringLiteral("g3"));
  EXPECT_TRUE(behind.store->gameStore().loadTournaments(true).empty());
  const QStringList deleted = behind.store->deletions().getTombstoneDeletedGameIds();
  EXPECT_TRUE(deleted.contains(QStringLiteral("g1")) && deleted.contains(QStringLiteral("g2")));
  // A recorded deletion of g3 would be wrong even though the game is still in the list, so the
  // record is checked as well as the games.
  EXPECT_FALSE(deleted.contains(QStringLiteral("g3")));
  EXPECT_EQ(behind.store->deletions().getTombstoneDeletedTournamentIds(), QStringList{QStringLiteral("t")});
  EXPECT_TRUE(behind.leftOver().isEmpty()) << behind.leftOver().join(' ').toStdString();
}

// A game added to the tournament while the work ahead runs (read by it or not) goes with it.
TEST(DeleteInBackground, AGameAddedToTheTournamentMeanwhileGoesWithIt) {
  BackgroundFolder f(true);
  QCoro::Task<> deleting = f.store->gameStore().deleteTournamentWithGamesInBackground(QStringLiteral("t"));
  // g4 joins the tournament after the deletion has started. Were the games to delete fixed at the
  // start, it would be left behind pointing to a tournament that no longer exists.
  f.store->gameStore().addGame(test::game(QStringLiteral("g4"), QStringLiteral("t")));
  f.store->gameStore().recordDelivery(test::shot(QStringLiteral("g4"), 1, 1),
                                      {test::stone(QStringLiteral("g4"), 1, 1, 0.5)});
  // A delivery for a game that stays, recorded in the same interval: g3 must end with 4 + 1 = 5
  // shots, so the late change is neither lost nor swept away with g4.
  f.store->gameStore().recordDelivery(test::shot(QStringLiteral("g3"), 1, 5),
                                      {test::stone(QStringLiteral("g3"), 1, 5, 0.5)});
  test::awaitTask(std::move(deleting));
  auto reopened = std::make_unique<LocalStorage>(GameDiscipline::classic, DataPaths(f.dir.path()), f.prefs);
  QStringList ids;
  for (const Game& g : reopened->gameStore().loadGames(true)) ids << g.id;
  EXPECT_EQ(ids, QStringList{QStringLiteral("g3")});
  const std::vector<ShotRecord> shots = reopened->gameStore().loadShots(true);
  EXPECT_EQ(shots.size(), 5u);
  for (const ShotRecord& s : shots) EXPECT_EQ(s.gameId, QStringLiteral("g3"));
  EXPECT_EQ(reopened->gameStore().loadStonePositions(true).size(), 5u);
  EXPECT_TRUE(f.store->deletions().getTombstoneDeletedGameIds().contains(QStringLiteral("g4")));
  EXPECT_TRUE(f.leftOver().isEmpty()) << f.leftOver().join(' ').toStdString();
}

// The program closing while the work ahead runs: dropped whole, nothing stored or left behind.
class CalledOffAtClose : public ::testing::Test {
 protected:
  // Calling off is a state of the whole process, not of one store, so it must be lifted again or
  // the background work of later tests would be refused too. TearDown also runs when a test has
  // failed.
  void TearDown() override { LongStoreWork::allowAgain(); }
};

TEST_F(CalledOffAtClose, TheImportStoresNothing) {
  BackgroundFolder f;
  QStringList before;
  for (const QString& name : kBackgroundListFiles) before << QString::fromUtf8(f.file(name));
  // Called off before the import is even started. The caller learns of it through a StorageError,
  // as there is no result to return, while the deletions below just end without a change.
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
  // The deletion is under way by now, whether or not its worker has finished. Since the change
  // itself is made in a later step, calling off here must still stop it.
  LongStoreWork::callOff();
  // Must return normally: a deletion that was called off reports no error, and an exception here
  // would fail the test.
  test::awaitTask(std::move(deleting));
  EXPECT_EQ(f.file(QStringLiteral("games.json")), games);
  EXPECT_EQ(f.file(QStringLiteral("shots.json")), shots);
  EXPECT_TRUE(f.changes.changes().empty());
  EXPECT_TRUE(f.leftAhead().isEmpty());
}

TEST_F(CalledOffAtClose, TheTournamentDeletionChangesNothing) {
  BackgroundFolder f(true);
  QStringList before;
  for (const QString& name : kBackgroundListFiles) before << QString::fromUtf8(f.file(name));
  // Taken before the deletion starts, because a deletion dropped halfway must not leave its traces
  // in the preferences either while the lists are unchanged.
  const std::optional<std::string> preferences = f.prefs.snapshot();
  QCoro::Task<> deleting = f.store->gameStore().deleteTournamentWithGamesInBackground(QStringLiteral("t"));
  LongStoreWork::callOff();
  test::awaitTask(std::move(deleting));
  QStringList after;
  for (const QString& name : kBackgroundListFiles) after << QString::fromUtf8(f.file(name));
  EXPECT_EQ(after, before);
  EXPECT_EQ(f.prefs.snapshot(), preferences);
  EXPECT_TRUE(f.changes.changes().empty());
  // Checks kept old files and the change's record too, not just texts written ahead: a record left
  // in the folder would mean that the dropped change had already begun.
  EXPECT_TRUE(f.leftOver().isEmpty());
}

}  // namespace
}  // namespace brumora
