/*
 * Checks that a successful store write asks for an upload and that a failed write, or one made
 * while synchronisation applies its changes, does not. A table lists the operations with the place
 * each one writes and the requests it makes, and three parameterised tests run every row on a
 * store seeded with one record of each kind. The failure test blocks the write, then compares the
 * store's memory with a second store opened on the same folder.
 */
#include "records.h"
#include "storage/storage_error.h"
#include "storage_fixture.h"

#include <QDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace brumora {
namespace {

// One store operation, what it writes, and how many upload requests a success makes.
struct WriteCase {
  // Also the suffix of the test's name, so it must be unique and free of spaces and punctuation.
  const char* name;
  std::function<void(LocalStorage&)> run;
  const char* file;        // list file written last, or nullptr
  const char* preference;  // preference key written, or nullptr
  // Requests made by a success; as each announced change makes one, it is also the number of
  // changes expected while synchronisation writes.
  int uploads;
  // Upload requests when the write of `file` fails: the writes before it; -1 for all but one.
  int uploadsAfterFailure = -1;
};

// GoogleTest finds this by argument-dependent lookup and prints the name; otherwise a failure
// would show the raw bytes of the struct.
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

// The rows depend on what SetUp seeds: "ReplaceShot" meets the shot already stored under the same
// numbers, and the "Missing" rows name ids that are not there, so they write nothing and request
// nothing. A new row that changes or deletes something needs its record seeded first.
const WriteCase kWriteCases[] = {
    {"SaveGames", [](LocalStorage& s) { s.games().save({test::game("n")}); }, "games.json", nullptr, 1},
    {"AddGame", [](LocalStorage& s) { s.gameStore().addGame(test::game("n")); }, "games.json", nullptr, 1},
    {"UpdateGame", [](LocalStorage& s) { s.games().update(test::game("g")); }, "games.json", nullptr, 1},
    {"UpdateMissingGame", [](LocalStorage& s) { s.games().update(test::game("none")); }, nullptr, nullptr, 0},
    {"SaveShots", [](LocalStorage& s) { s.deliveries().saveShots({}); }, "shots.json", nullptr, 1},
    {"AddShot", [](LocalStorage& s) { s.deliveries().addShot(test::shot("g", 1, 2)); }, "shots.json", nullptr, 1},
    {"ReplaceShot", [](LocalStorage& s) { s.deliveries().addShot(test::shot("g", 1, 1, "x")); }, "shots.json", nullptr, 1},
    // The shot and its positions go as one change, through the shots' journal: both or neither.
    {"DeleteShot", [](LocalStorage& s) { s.deliveries().deleteShot("g", 1, 1); }, "shots.json", nullptr, 2, 0},
    {"SaveStones", [](LocalStorage& s) { s.deliveries().saveStonePositions({}); }, "stones.json", nullptr, 1},
    {"AddStones", [](LocalStorage& s) { s.deliveries().addStonePositions({test::stone("g", 1, 2, 0.3)}); }, "stones.json", nullptr, 1},
    {"SaveBoards", [](LocalStorage& s) { s.tacticBoards().save({}); }, "tactic_boards.json", nullptr, 1},
    {"AddBoard", [](LocalStorage& s) { s.tacticBoards().add(test::board("b2")); }, "tactic_boards.json", nullptr, 1},
    {"SaveTeams", [](LocalStorage& s) { s.teams().save({Team{{}, "A", {}}}); }, "teams.json", nullptr, 1},
    {"SaveTournaments", [](LocalStorage& s) { s.tournaments().save({}); }, nullptr, "tournaments", 1},
    {"AddTournament", [](LocalStorage& s) { s.tournaments().add(test::tournament("t2")); }, nullptr, "tournaments", 1},
    {"UpdateTournament", [](LocalStorage& s) { s.tournaments().update(test::tournament("t1", "New")); }, nullptr, "tournaments", 1},
    {"UpdateMissingTournament", [](LocalStorage& s) { s.tournaments().update(test::tournament("none")); }, nullptr, nullptr, 0},
    {"SaveEndScores", [](LocalStorage& s) { s.endScores().save({}); }, nullptr, "end_scores", 1},
    {"UpsertEndScore", [](LocalStorage& s) { s.endScores().upsert({"g", 2, 1, 0}); }, nullptr, "end_scores", 1},
    {"DeleteEndScore", [](LocalStorage& s) { s.endScores().remove("g", 1); }, nullptr, "end_scores", 1},
    {"DeleteGameEndScores", [](LocalStorage& s) { s.endScores().removeOfGame("g"); }, nullptr, "end_scores", 1},
    {"SaveLineups", [](LocalStorage& s) { s.lineups().saveClassic("g", {{"red", {Player{"A", "B", 1}}}}); }, nullptr, "game_active_lineups_g", 1},
    {"DeleteLineups", [](LocalStorage& s) { s.lineups().remove("g"); }, nullptr, "game_active_lineups_g", 1},
    {"SaveLocale", [](LocalStorage& s) { s.saveLocale("en"); }, nullptr, nullptr, 0},
    {"SaveOnboardingDone", [](LocalStorage& s) { s.saveOnboardingDone(); }, nullptr, nullptr, 0},
};

class UploadRequestTest : public test::StoreFixture,
                          public ::testing::WithParamInterface<WriteCase> {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    _store->games().save({test::game("g")});
    _store->deliveries().addShot(test::shot("g", 1, 1));
    _store->deliveries().addStonePositions({test::stone("g", 1, 1, 0.1)});
    _store->tacticBoards().add(test::board("b1"));
    _store->tournaments().save({test::tournament("t1")});
    _store->endScores().upsert({"g", 1, 1, 0});
    _store->lineups().saveClassic("g", {});
    // Seeding makes requests of its own; they are dropped here so that the tests count only those
    // of the operation under test.
    _changes.clear();
  }
};

TEST_P(UploadRequestTest, OneRequestPerSuccessfulWrite) {
  GetParam().run(*_store);
  EXPECT_EQ(uploads(), GetParam().uploads);
}

TEST_P(UploadRequestTest, NoRequestWhileSyncApplies) {
  {
    // The mark lasts as long as this object, hence the inner block: the operation runs inside it,
    // and the check after it shows that the mark is lifted again.
    const StoreChanges::SyncWrites marked(_store->changes());
    GetParam().run(*_store);
  }
  EXPECT_EQ(uploads(), 0);
  // Still announced, as the synchronisation's own writes.
  EXPECT_EQ(std::ssize(_changes.changes()), GetParam().uploads);
  EXPECT_FALSE(_store->changes().syncWrites());
}

TEST_P(UploadRequestTest, NoRequestWhenTheWriteFails) {
  const WriteCase& c = GetParam();
  // With neither a file nor a key named, there is nothing to block, so the row has no failure to
  // test.
  if (c.file == nullptr && c.preference == nullptr) {
    GTEST_SKIP() << "writes nothing";
  }
  if (c.file != nullptr) {
    // Whole-file writes go through "<file>.tmp", appends through "<file>.journal".
    ASSERT_TRUE(QDir().mkpath(path(QString(c.file) + ".tmp/blocker")));
    // A folder stands where the write needs a file, and the entry inside keeps it from being
    // removed as an empty folder or replaced by a rename. Both names are blocked, so the write
    // fails whichever way it goes.
    ASSERT_TRUE(QDir().mkpath(path(QString(c.file) + ".journal/blocker")));
  }
  const QString key = c.preference ? QString(c.preference) : QString();
  // The key is captured by value because the preference store belongs to the fixture and keeps the
  // function after this test body has returned.
  _prefs.setWriteFailure([key](const QString& k) { return k == key; });
  const QByteArray before = c.file ? test::readBytes(path(c.file)) : QByteArray();
  const auto prefBefore = c.preference ? _prefs.getString(key) : std::nullopt;
  EXPECT_ANY_THROW(c.run(*_store));
  // A compound change may have finished its first writes; the failed one requested nothing.
  EXPECT_EQ(uploads(), c.uploadsAfterFailure < 0 ? c.uploads - 1 : c.uploadsAfterFailure);
  if (c.file) {
    EXPECT_EQ(test::readBytes(path(c.file)), before);
  }
  if (c.preference) {
    EXPECT_EQ(_prefs.getString(key), prefBefore);
  }
  // Memory kept what the files hold.
  auto fresh = reopen();
  // A store that changed its memory before the write failed would differ here from the one that
  // has just read the files.
  EXPECT_EQ(_store->games().load().size(), fresh->games().load().size());
  const auto shots = _store->deliveries().loadShots();
  const auto freshShots = fresh->deliveries().loadShots();
  ASSERT_EQ(shots.size(), freshShots.size());
  // A replaced shot leaves the count as it was, so the sizes alone would not show a replacement
  // that stayed in memory; the notes do.
  for (size_t i = 0; i < shots.size(); ++i) EXPECT_EQ(shots[i].note, freshShots[i].note);
  EXPECT_EQ(_store->deliveries().loadStonePositions().size(), fresh->deliveries().loadStonePositions().size());
  EXPECT_EQ(_store->tacticBoards().load().size(), fresh->tacticBoards().load().size());
}

INSTANTIATE_TEST_SUITE_P(Cases, UploadRequestTest, ::testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora
