// What the stores write they read back, and nothing they write loses what is already stored:
// texts of every kind, numbers no double holds, lists with records that do not read, writes
// that fail half way, file modes.
#include "json/json.h"
#include "records.h"
#include "storage/atomic_file.h"
#include "storage/json_file_preference_store.h"
#include "storage/local_storage.h"
#include "storage/storage_error.h"
#include "storage_fixture.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include <csignal>
#include <optional>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace brumora {
namespace {

using test::readBytes;
using test::writeBytes;

// Gives bare file names, so callers join them with the folder again. For "shots.json" it finds
// every file whose name starts with "shots.json.damaged-".
QStringList damagedCopies(const QString& dir, const QString& name) {
  return QDir(dir).entryList({name + ".damaged-*"}, QDir::Files);
}

// Texts a user, another client or a damaged keyboard driver can put into a record.
QString randomText(std::mt19937& random) {
  // Holds what JSON has to escape (quote, backslash, control characters, NUL), a line separator, a
  // byte order mark and surrogates. Units are drawn one by one, so halves of surrogate pairs often
  // stand alone, and the texts are not always valid UTF-16.
  static const std::vector<char16_t> pool = {
      u'a', u'Z', u'0', u' ', u'"', u'\\', u'_', 0x00, 0x01, 0x1F, u'\n', u'\t', 0x7F, 0x416,
      0x44F, 0x2028, 0xFEFF, 0xFFFD, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xD83E, 0xDD4C, 0xE000};
  // About one text in seven is 2000 units long; the others have 0 to 15, so empty texts and empty
  // ids come up too.
  const int length = random() % 7 == 0 ? 2000 : static_cast<int>(random() % 16);
  QString text;
  for (int i = 0; i < length; ++i) text += QChar(pool[random() % pool.size()]);
  return text;
}

// Gives only a folder: the test opens its stores itself, since it needs two of them, one after the
// other, over the same files.
class StoredTextsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(_dir.isValid());
  }
  QTemporaryDir _dir;
};

// Every record type, through the real list files and the real preferences file, read back by
// a new store as a new process would.
TEST_F(StoredTextsTest, EveryTextRoundTripsThroughTheStoreFiles) {
  // The fixed seed gives the same texts on each run, so a failing round can be repeated.
  std::mt19937 random(181);
  for (int round = 0; round < 20; ++round) {
    // Each round has a folder of its own; otherwise the counts of one record per list would fail
    // from the second round on.
    const QString folder = _dir.path() + "/round" + QString::number(round);
    const DataPaths paths(folder);
    std::vector<QString> texts;
    for (int i = 0; i < 10; ++i) texts.push_back(randomText(random));
    {
      // The block ends the first store and its preferences before the second pair opens the files,
      // so what is read below cannot come from the first pair's memory.
      JsonFilePreferenceStore prefs(paths.preferencesFile());
      LocalStorage store(GameDiscipline::classic, paths, prefs);
      Game g = test::game(texts[0]);
      g.redTeamName = texts[1];
      g.yellowTeamName = texts[2];
      store.gameStore().addGame(g);
      ShotRecord s = test::shot(texts[0], 1, 1);
      s.note = texts[3];
      s.playerName = texts[7];
      store.deliveries().addShot(s);
      store.deliveries().addStonePositions({test::stone(texts[0], 1, 1, 0.25)});
      // The prefix keeps the team's id from being empty even when texts[4] is.
      store.teams().save({Team{"t" + texts[4], texts[5], {Player{texts[6], texts[7], 2}}}});
      store.tournaments().add(test::tournament(texts[8], texts[9]));
      store.endScores().upsert(EndScore{texts[0], 1, 2, 0});
      TacticBoard b = test::board("b");
      b.name = texts[9];
      store.tacticBoards().add(b);
      // Here a random text is the key of a map and not only a value, so keys have to survive the
      // files as well.
      store.lineups().saveClassic(texts[0], {{texts[1], {Player{texts[6], texts[7], 1}}}});
    }
    JsonFilePreferenceStore prefs(paths.preferencesFile());
    LocalStorage store(GameDiscipline::classic, paths, prefs);
    const std::vector<Game> games = store.games().load(true);
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(games[0].id, texts[0]);
    EXPECT_EQ(games[0].redTeamName, texts[1]);
    EXPECT_EQ(games[0].yellowTeamName, texts[2]);
    const std::vector<ShotRecord> shots = store.deliveries().loadShots(true);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].note, texts[3]);
    EXPECT_EQ(shots[0].playerName, texts[7]);
    ASSERT_EQ(store.deliveries().loadStonePositions(true).size(), 1u);
    EXPECT_EQ(store.deliveries().loadStonePositions(true)[0].gameId, texts[0]);
    const std::vector<Team> teams = store.teams().loadClassic(true);
    ASSERT_EQ(teams.size(), 1u);
    EXPECT_EQ(teams[0].id, "t" + texts[4]);
    EXPECT_EQ(teams[0].name, texts[5]);
    ASSERT_EQ(teams[0].players.size(), 1);
    EXPECT_EQ(teams[0].players[0], (Player{texts[6], texts[7], 2}));
    const std::vector<Tournament> tournaments = store.tournaments().load(true);
    ASSERT_EQ(tournaments.size(), 1u);
    EXPECT_EQ(tournaments[0].id, texts[8]);
    EXPECT_EQ(tournaments[0].name, texts[9]);
    ASSERT_EQ(store.endScores().load().size(), 1u);
    EXPECT_EQ(store.endScores().load()[0].gameId, texts[0]);
    ASSERT_EQ(store.tacticBoards().load(true).size(), 1u);
    EXPECT_EQ(store.tacticBoards().load(true)[0].name, texts[9]);
    const auto lineups = store.lineups().loadClassic(texts[0]);
    ASSERT_TRUE(lineups.has_value());
    EXPECT_EQ(lineups->begin()->first, texts[1]);

    // The files read as the store's own: the next changes keep what is there.
    store.deliveries().addShot(test::shot(texts[0], 1, 2));
    // End 2 is a new end for this game, so the upsert adds a second score and does not replace the
    // first.
    store.endScores().upsert(EndScore{texts[0], 2, 0, 1});
    EXPECT_EQ(store.deliveries().loadShots(true).size(), 2u);
    EXPECT_EQ(store.endScores().load().size(), 2u);
    // A file the store could not read back would have been set aside by the writes above, so a
    // leftover copy would betray it.
    EXPECT_TRUE(QDir(folder).entryList({"*.damaged*"}, QDir::Files).isEmpty());
  }
}

using StoredDataTest = test::StoreFixture;

// 1e999 follows the JSON grammar but lies beyond the largest double, about 1.8e308. The lenient
// load answers with an empty list and the strict one throws. The next write must then move the old
// bytes aside, not lose them.
TEST_F(StoredDataTest, NumberNoDoubleHoldsMakesTheFileDamaged) {
  const QByteArray stored =
      R"([{"gameId":"g","endNumber":1,"shotNumber":1,"targetX":1e999}])";
  writeBytes(path("shots.json"), stored);
  EXPECT_TRUE(_store->deliveries().loadShots().empty());
  EXPECT_THROW((void)_store->deliveries().loadShots(true), json::FormatError);
  _store->deliveries().addShot(test::shot("g", 1, 2));
  const QStringList aside = damagedCopies(_dir.path(), "shots.json");
  ASSERT_EQ(aside.size(), 1);
  EXPECT_EQ(readBytes(path(aside.first())), stored);
  EXPECT_EQ(reopen()->deliveries().loadShots(true).size(), 1u);

  // End scores are kept as JSON text under a preferences key. Their load throws without being
  // asked to be strict, unlike the lenient loads of shots and tournaments.
  _prefs.setString("end_scores", R"([{"gameId":"g","endNumber":1,"redScore":1e999,"yellowScore":0}])");
  EXPECT_THROW((void)_store->endScores().load(), json::FormatError);
  _prefs.setString("tournaments", R"([{"id":"t","name":"A","createdAt":"2026-01-01T00:00:00.000","x":-1e400}])");
  EXPECT_TRUE(_store->tournaments().load().empty());
  EXPECT_THROW((void)_store->tournaments().load(true), json::FormatError);
}

// One way of replacing a list: the file it replaces and the call that does it. The name becomes
// part of the test's name, so it may hold only letters, digits and underscores.
struct DirectSaveCase {
  const char* name;
  const char* file;
  std::function<void(LocalStorage&)> save;
};

// googletest finds this by argument-dependent lookup and prints the name in place of the object's
// bytes.
void PrintTo(const DirectSaveCase& c, std::ostream* os) { *os << c.name; }

class DirectSaveTest : public test::StoreFixture,
                       public ::testing::WithParamInterface<DirectSaveCase> {};

// A file that is JSON but holds a record its reader rejects is kept before any write replaces
// it, whether or not this store has tried to read it.
TEST_P(DirectSaveTest, FileWithARejectedRecordIsKeptBeforeItIsReplaced) {
  const DirectSaveCase& c = GetParam();
  // Well-formed JSON, so the parser accepts it; it is the record reader that refuses a number
  // where a text belongs.
  const QByteArray stored = R"([{"id":5,"gameId":5,"name":5,"createdAt":5},{"id":"ok"}])";
  // Unread, the save itself has to discover the bad record. After a failed load, the store must
  // not take the list for an empty one and write over it.
  for (const bool readFirst : {false, true}) {
    SCOPED_TRACE(readFirst ? "after a failed load" : "unread");
    writeBytes(path(c.file), stored);
    auto store = reopen();
    if (readFirst) {
      // One throwing load is enough for the block, so the same four calls serve each case,
      // whichever file it wrote.
      EXPECT_ANY_THROW({
        (void)store->deliveries().loadShots();
        (void)store->games().load();
        (void)store->deliveries().loadStonePositions();
        (void)store->tacticBoards().load();
      });
    }
    c.save(*store);
    const QStringList aside = damagedCopies(_dir.path(), c.file);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readBytes(path(aside.first())), stored);
    // Without this the second round would find two copies and the count of one would fail.
    ASSERT_TRUE(QFile::remove(path(aside.first())));
  }
}

// Each call leaves its list empty, so the copy set aside is the only place where the old records
// can survive.
INSTANTIATE_TEST_SUITE_P(
    Cases, DirectSaveTest,
    ::testing::Values(
        DirectSaveCase{"SaveShots", "shots.json", [](LocalStorage& s) { s.deliveries().saveShots({}); }},
        DirectSaveCase{"SaveGames", "games.json", [](LocalStorage& s) { s.games().save({}); }},
        DirectSaveCase{"SaveStones", "stones.json",
                       [](LocalStorage& s) { s.deliveries().saveStonePositions({}); }},
        DirectSaveCase{"SaveTacticBoards", "tactic_boards.json",
                       [](LocalStorage& s) { s.tacticBoards().save({}); }},
        DirectSaveCase{"ClearSyncableData", "shots.json",
                       [](LocalStorage& s) { s.clearSyncableData(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The record lacks both scores. End scores live in the preferences, so the old text is kept under
// a second key, "end_scores.damaged", and not in a file.
TEST_F(StoredDataTest, DirectSaveOverEndScoresWithARejectedRecordKeepsThem) {
  const QString bad = R"([{"gameId":"g","endNumber":1}])";
  _prefs.setString("end_scores", bad);
  _store->endScores().save({EndScore{"g", 1, 1, 0}});
  EXPECT_EQ(_prefs.getString("end_scores.damaged"), bad);
  EXPECT_EQ(_store->endScores().load().size(), 1u);
}

// Makes no preference store in SetUp: the tests need the bad file in place before the constructor
// reads it.
class PreferencesFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(_dir.isValid()); }
  [[nodiscard]] QString file() const { return _dir.path() + "/preferences.json"; }
  QTemporaryDir _dir;
};

TEST_F(PreferencesFileTest, DamagedFileIsSetAsideAtOnceAndStrictReadersReportIt) {
  // Three kinds of damage: a text cut off in the middle of a word, a number no double holds, and
  // valid JSON whose top level is a list and not an object.
  for (const QByteArray& damaged :
       {QByteArray(R"({"end_scores":"[]","k": tru)"), QByteArray(R"({"n":1e999})"),
        QByteArray("[]")}) {
    SCOPED_TRACE(damaged.toStdString());
    test::writeBytes(file(), damaged);
    JsonFilePreferenceStore prefs(file());
    ASSERT_TRUE(prefs.damagedCopy().has_value());
    EXPECT_EQ(readBytes(*prefs.damagedCopy()), damaged);
    // The constructor has moved the file away, so the store starts with no keys and a later write
    // begins a new file.
    EXPECT_FALSE(QFile::exists(file()));
    EXPECT_TRUE(prefs.keys().isEmpty());

    LocalStorage store(GameDiscipline::classic, DataPaths(_dir.path()), prefs);
    try {
      (void)store.endScores().load();
      ADD_FAILURE() << "end scores read as an empty list";
    } catch (const StorageError& e) {
      // The message has to name the copy, so that whoever sees the error can find the old data.
      EXPECT_TRUE(QString::fromUtf8(e.what()).contains(*prefs.damagedCopy())) << e.what();
    }
    EXPECT_THROW((void)store.tournaments().load(true), StorageError);
    EXPECT_TRUE(store.tournaments().load().empty());
    // New data of this run is stored and read as usual.
    store.endScores().upsert(EndScore{"g", 1, 1, 0});
    EXPECT_EQ(store.endScores().load().size(), 1u);
    // The three rounds share one folder, so the copy and the new file both go before the next
    // damaged text is written.
    ASSERT_TRUE(QFile::remove(*prefs.damagedCopy()));
    ASSERT_TRUE(QFile::remove(file()));
  }
}

TEST_F(PreferencesFileTest, UnreadableFileFailsTheStoreAndIsLeftAsItIs) {
  // A folder in the file's place cannot be read as a file even by root, which file permissions
  // would not ensure. With another folder inside, it cannot be removed by a plain rmdir either.
  ASSERT_TRUE(QDir().mkpath(file() + "/inside"));
  EXPECT_THROW(JsonFilePreferenceStore{file()}, PreferenceError);
  EXPECT_TRUE(QFileInfo(file()).isDir());
  // Neither a copy nor a temporary file may appear beside it.
  EXPECT_EQ(QDir(_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList{"preferences.json"});
}

// Mounts a small file system at `dir` for the test's lifetime, where the machine allows it.
class SmallFileSystem {
 public:
  explicit SmallFileSystem(const QString& dir) : _dir(dir) {
    // Mounting needs privileges that a test run often lacks. A refusal is no error here: it only
    // leaves _mounted false, so the user of this class must ask mounted() and find another way to
    // make writes fail.
    _mounted = ::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", 0,
                       "size=64k,mode=0700") == 0;
  }
  ~SmallFileSystem() {
    // A lazy unmount takes the file system out of the tree even while something in it is still
    // open, so the temporary folder can be removed afterwards.
    if (_mounted) ::umount2(QFile::encodeName(_dir).constData(), MNT_DETACH);
  }
  [[nodiscard]] bool mounted() const { return _mounted; }

 private:
  QString _dir;
  bool _mounted = false;
};

// Where no file system can be mounted, the process's file size limit makes the write fail the
// same way, half written.
class SafetyFileSizeLimit {
 public:
  // The limit and the signal handler belong to the whole process, so an object of this class
  // should live no longer than the test that needs it.
  explicit SafetyFileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &_old);
    // A write past the limit raises SIGXFSZ, which by default kills the process. Ignored, it lets
    // the write fail with an error that the store can report.
    _oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. A lowered hard limit could not be raised again without
    // privileges, and the destructor could not restore it.
    const rlimit limit{bytes, _old.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~SafetyFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &_old);
    // Restored after the limit, so the signal never has its old action back while the small limit
    // still holds.
    std::signal(SIGXFSZ, _oldHandler);
  }

 private:
  rlimit _old{};
  void (*_oldHandler)(int) = nullptr;
};

TEST_F(StoredDataTest, WriteThatFillsTheDiskLeavesNoTemporaryFileAndLaterSavesWork) {
  const QString folder = path("small");
  ASSERT_TRUE(QDir().mkpath(folder));
  // Declared before the limit and the store, so it is unmounted after both are gone.
  SmallFileSystem fs(folder);
  std::optional<SafetyFileSizeLimit> limit;
  // The same 64 KiB as the mounted file system, but counted for each file by itself and not for
  // all of them together.
  if (!fs.mounted()) limit.emplace(64 * 1024);
  LocalStorage store(GameDiscipline::classic, DataPaths(folder), _prefs);
  store.gameStore().addGame(test::game("g1"));
  std::vector<ShotRecord> many;
  // Each shot is a delivery of its own: i = 0 gives end 1, shot 1; i = 17 gives end 2, shot 2; i =
  // 1999 gives end 125, shot 16. To fit in 64 KiB a record would have to take less than 33 bytes.
  for (int i = 0; i < 2000; ++i) many.push_back(test::shot("g1", 1 + i / 16, 1 + i % 16));
  EXPECT_THROW(store.deliveries().saveShots(many), StorageError);
  EXPECT_FALSE(QFile::exists(folder + "/shots.json.tmp"));
  // There was no shots file before, so there must be none now: half a list may not appear under
  // the final name.
  EXPECT_FALSE(QFile::exists(folder + "/shots.json"));
  // The space the failed write took is free again.
  for (int i = 2; i < 20; ++i) store.gameStore().addGame(test::game("g" + QString::number(i)));
  // Game g1 from before the failure and g2 to g19 from after it make 19, read from the file by a
  // new store.
  EXPECT_EQ(LocalStorage(GameDiscipline::classic, DataPaths(folder), _prefs).games().load(true).size(), 19u);
}

class UmaskZero : public test::StoreFixture {
 protected:
  void SetUp() override {
    // With no mask, a file gets exactly the mode its creator asks for; a usual mask would hide a
    // request that is too wide. Set before the fixture's own SetUp, so what that creates falls
    // under it too.
    _old = ::umask(0);
    test::StoreFixture::SetUp();
  }
  // The mask belongs to the process and would otherwise carry over into the tests that follow.
  void TearDown() override {
    ::umask(_old);
    test::StoreFixture::TearDown();
  }
  static unsigned modeOf(const QString& path) {
    struct stat info {};
    // Keeps the permission bits together with setuid, setgid and sticky, and drops the file type.
    // A path that cannot be examined gives 0, which no test expects, so a missing file fails the
    // comparison.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
  }
  mode_t _old = 0;
};

TEST_F(UmaskZero, DataFilesCopiesAndTemporaryFilesAreTheOwnersAlone) {
  // A world-writable temporary file left by an earlier run is not written into.
  writeBytes(path("games.json.tmp"), "junk");
  // A rename keeps the mode of the file it moves. Had the writer reused this leftover, games.json
  // would end up as 0666.
  ASSERT_EQ(::chmod(QFile::encodeName(path("games.json.tmp")).constData(), 0666), 0);
  _store->gameStore().addGame(test::game("g"));
  EXPECT_EQ(modeOf(path("games.json")), 0600u);
  EXPECT_FALSE(QFile::exists(path("games.json.tmp")));

  writeBytes(path("shots.json"), "[{");
  // The damaged list is readable by others before the write. Both the new list and the copy set
  // aside must come out as 0600, so the copy may not keep the old mode.
  ASSERT_EQ(::chmod(QFile::encodeName(path("shots.json")).constData(), 0644), 0);
  _store->deliveries().addShot(test::shot("g", 1, 1));
  EXPECT_EQ(modeOf(path("shots.json")), 0600u);
  const QStringList aside = damagedCopies(_dir.path(), "shots.json");
  ASSERT_EQ(aside.size(), 1);
  EXPECT_EQ(modeOf(path(aside.first())), 0600u);

  JsonFilePreferenceStore prefs(path("prefs/preferences.json"));
  prefs.setBool("onboarding_done", true);
  EXPECT_EQ(modeOf(path("prefs/preferences.json")), 0600u);
  // The test does not create this folder, so its mode shows how the preference store makes one.
  EXPECT_EQ(modeOf(path("prefs")), 0700u);

  // A temporary file caught by a kill between its creation and the rename.
  writeBytes(path("stones.json.tmp"), "");
  AtomicFile::writeString(path("stones.json"), std::string_view("[]"));
  EXPECT_EQ(modeOf(path("stones.json")), 0600u);
}

TEST_F(UmaskZero, ExistingDataFolderIsMadePrivateAtStart) {
  const QString folder = path("data");
  ASSERT_TRUE(QDir().mkpath(folder));
  // Set by chmod so that the folder is surely open to all before the call, which has to narrow an
  // existing folder and not only create private ones.
  ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
  DataPaths(folder).secureDataDir();
  EXPECT_EQ(modeOf(folder), 0700u);
  // Neither "new" nor "inner" exists yet, so the call must create the whole path; only the mode of
  // the innermost folder is checked.
  DataPaths(path("new/inner")).secureDataDir();
  EXPECT_EQ(modeOf(path("new/inner")), 0700u);
}

}  // namespace
}  // namespace brumora
