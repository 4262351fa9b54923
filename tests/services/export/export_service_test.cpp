/*
 * Runs ExportService on real files in a temporary directory, with one store for each discipline
 * and a clock that stands still. A test seeds the stores, asks for a single game, a tournament,
 * the shots CSV or the whole data, and then checks the file's name, its content and what else lies
 * in the export folder. The failure tests share one rule: an export that throws, finds nothing or
 * is called off leaves no file there. The asynchronous exports are held to the results and error
 * messages of the synchronous ones, and the call-off is checked both step by step and through the
 * service.
 */
#include "golden.h"
#include "json/json.h"
#include "models/dm_active_lineup.h"
#include "platform/clock.h"
#include "models/dm_power_play.h"
#include "models/export_snapshot.h"
#include "services/export/export_service.h"
#include "services/export/shots_csv.h"
#include "storage/data_paths.h"
#include "storage/local_storage.h"
#include "storage/memory_preference_store.h"
#include "storage/storage_error.h"
#include "storage/thread_handover.h"
#include "support/await_task.h"
#include "support/event_loop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QThreadPool>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

namespace brumora {
namespace {

// Time stands at one instant; nothing is ever scheduled.
class FixedClock : public Clock {
 public:
  explicit FixedClock(QDateTime at) : _at(std::move(at)) {}
  [[nodiscard]] QDateTime now() const override { return _at; }
  // There is no timer to hand out, so code under test that scheduled something through this clock
  // would get a null pointer.
  [[nodiscard]] std::unique_ptr<ClockTimer> callAfter(std::chrono::milliseconds,
                                                      std::function<void()>) override {
    return nullptr;
  }

 private:
  QDateTime _at;
};

const QDateTime kNow(QDate(2026, 3, 5), QTime(14, 7, 9, 123), Qt::UTC);
// kNow in milliseconds since 1970 UTC, as it appears in the JSON file names. It has to be changed
// together with kNow: 1772719629 seconds are 14:07:09 on 5 March 2026, and the last three digits
// are the 123 ms.
const QString kStamp = QStringLiteral("1772719629123");

Game game(const QString& id, const QString& red, const QString& yellow,
          std::optional<QString> tournamentId = std::nullopt) {
  Game g;
  g.id = id;
  g.redTeamName = red;
  g.yellowTeamName = yellow;
  g.createdAt = DateTime::utc(2026, 3, 5, 10, 0, 0, 500);
  g.tournamentId = std::move(tournamentId);
  return g;
}

// The fixed score and target keep the output the same from run to run. The golden files hold these
// values, so changing them here changes the expected bytes.
ShotRecord shot(const QString& gameId, std::int64_t end, std::int64_t number, const QString& team) {
  ShotRecord s;
  s.gameId = gameId;
  s.endNumber = end;
  s.shotNumber = number;
  s.team = team;
  s.shotCategory = QStringLiteral("draw");
  s.scorePercent = 75;
  s.targetX = 0.5;
  s.targetY = 0.25;
  return s;
}

StonePosition stone(const QString& gameId, std::int64_t end, std::int64_t number, const QString& team) {
  StonePosition p;
  p.gameId = gameId;
  p.endNumber = end;
  p.shotNumber = number;
  p.team = team;
  p.x = 0.5;
  p.y = 0.125;
  p.stoneNumber = number;
  p.xm = 0.0;
  p.ym = 1.5;
  return p;
}

Tournament tournament(const QString& id, const QString& name) {
  return Tournament{id, name, DateTime::utc(2026, 1, 2, 3, 4, 5)};
}

// Both stores share one directory and one preference store, and the service picks between them by
// its mixed-doubles flag. Members are destroyed in reverse order, so the service goes before the
// stores and the clock it was built on, and the directory goes last. A new member that the stores
// or the service use belongs above them.
class ExportServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(_dir.isValid());
    ASSERT_TRUE(QDir(_dir.path()).mkdir("tmp"));
    // The temp root is moved inside the test's own directory, so that exports of other tests or of
    // an earlier run cannot turn up in exported().
    const DataPaths paths = DataPaths(_dir.path()).withTempRoot(_dir.path() + "/tmp");
    _classic = std::make_unique<LocalStorage>(GameDiscipline::classic, paths, _prefs);
    _dm = std::make_unique<LocalStorage>(GameDiscipline::doubleMixed, paths, _prefs);
    _service = std::make_unique<ExportService>(*_classic, *_dm, _clock);
  }

  [[nodiscard]] QString exportDir() const { return _classic->paths().ensureExportDir(); }
  // Lists directories as well as files, so anything left beside the expected file fails the
  // comparisons, whatever kind of entry it is.
  [[nodiscard]] QStringList exported() const {
    return QDir(exportDir()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  }
  static QByteArray bytesOf(const QString& path) {
    QFile f(path);
    // A file that cannot be opened reads as empty, which then fails the comparison with the
    // expected content instead of stopping the test here.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  static json::Object documentAt(const QString& path) {
    return json::parse(bytesOf(path).toStdString()).as_object();
  }

  // A classic tournament game beside another game, teams named exactly, in another case and not
  // at all, and a lineup.
  void seedClassic() {
    _classic->teams().save({Team{"team-rl", "Red Lions", {Player{"Tom", "Hart", 1}, Player{"Sam", "Cole", 2}}},
                         Team{"team-rl-lower", "red lions", {}},
                         Team{"team-msk", "Сборная Москвы", {Player{"Иван", "Петров", 4}}},
                         Team{"team-other", "Other", {}}});
    _classic->tournaments().add(tournament("t1", "Winter Cup"));
    _classic->gameStore().addGame(game("g1", "Red Lions", "Сборная Москвы", "t1"));
    _classic->gameStore().addGame(game("g2", "Other", "Red Lions"));
    // Both games get the same two shots, two stones and one end score, but only g1 belongs to t1
    // and has a lineup. An export that took records of the wrong game would show it by doubled
    // counts.
    for (const QString& id : {QStringLiteral("g1"), QStringLiteral("g2")}) {
      _classic->deliveries().addShot(shot(id, 1, 1, "red"));
      _classic->deliveries().addShot(shot(id, 1, 2, "yellow"));
      _classic->deliveries().addStonePositions({stone(id, 1, 1, "red"), stone(id, 1, 2, "yellow")});
      // End 1 with red 0 and yellow 1.
      _classic->endScores().upsert({id, 1, 0, 1});
    }
    _classic->lineups().saveClassic("g1", {{"red", {Player{"Tom", "Hart", 1}, Player{"Sam", "Cole", 2}}},
                                           {"yellow", {Player{"Иван", "Петров", 4}}}});
  }

  QTemporaryDir _dir;
  MemoryPreferenceStore _prefs;
  FixedClock _clock{kNow};
  std::unique_ptr<LocalStorage> _classic;
  std::unique_ptr<LocalStorage> _dm;
  std::unique_ptr<ExportService> _service;
};

TEST_F(ExportServiceTest, TournamentGameIsExportedDetachedWithItsLineup) {
  seedClassic();
  const std::optional<QString> file = _service->exportSingleGame("g1", false);
  ASSERT_TRUE(file);
  // 14 code units of Cyrillic and the blank give 14 underscores.
  EXPECT_EQ(QFileInfo(*file).fileName(),
            "match_Red_Lions_vs_" + QString(14, '_') + "_" + kStamp + ".json");
  EXPECT_EQ(QFileInfo(*file).absolutePath(), QFileInfo(exportDir()).absoluteFilePath());
  // The comparison is exact, so a read or write bit for the group or for others would fail it. Qt
  // reports the rights of the current user apart from those of the owner; since the test created
  // the file, both pairs are set.
  EXPECT_EQ(QFile::permissions(*file), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ReadUser | QFileDevice::WriteUser);
  test::expectGolden("match_classic.json", bytesOf(*file));
  // The only entry is the finished file, so no temporary file stayed behind.
  EXPECT_EQ(exported(), QStringList{QFileInfo(*file).fileName()});
}

TEST_F(ExportServiceTest, MixedDoublesGameCarriesPairsAndMarkers) {
  _dm->teams().save({DmTeam{"dm-1", "Ice Pair", DmPlayer{"Ann", "Lead"}, DmPlayer{"Bob", "Second"}},
                  DmTeam{"dm-2", "Snow Pair", DmPlayer{"Cat", "Lead"}, DmPlayer{"Dan", "Second"}}});
  Game g = game("d1", "Ice Pair", "Snow Pair");
  g.dmGuardPlacementIndex = 3;
  g.ends = 8;
  _dm->gameStore().addGame(g);
  _dm->deliveries().addShot(shot("d1", 1, 1, "red"));
  // The power play is stored in the shots list as a marker record for end 2, beside the real
  // delivery of end 1.
  _dm->deliveries().addShot(dmPowerPlayMarker("d1", 2, "yellow"));
  _dm->deliveries().addStonePositions({stone("d1", 1, 1, "red")});
  _dm->endScores().upsert({"d1", 1, 2, 0});
  // The lineup is made of the pairs as the store returns them, which relies on loadDm() keeping
  // the saved order: Ice Pair first, Snow Pair second.
  const DmTeam ice = _dm->teams().loadDm()[0];
  const DmTeam snow = _dm->teams().loadDm()[1];
  _dm->lineups().saveDm("d1", DmActiveLineup{ice, snow, std::nullopt, std::nullopt});

  const std::optional<QString> file = _service->exportSingleGame("d1", true);
  ASSERT_TRUE(file);
  EXPECT_EQ(QFileInfo(*file).fileName(), "match_Ice_Pair_vs_Snow_Pair_" + kStamp + ".json");
  test::expectGolden("match_dm.json", bytesOf(*file));
  // The classic store knows no such game.
  EXPECT_EQ(_service->exportSingleGame("d1", false), std::nullopt);
}

TEST_F(ExportServiceTest, TournamentWithoutGamesHoldsOnlyTheTournament) {
  // Together with the underscore that ends the prefix, the six replaced code units put seven
  // underscores in a row before "Cup"; runs are not merged into one.
  _classic->tournaments().add(tournament("t9", "Ёж 🥌 Cup"));
  const std::optional<QString> file = _service->exportTournament("t9", false);
  ASSERT_TRUE(file);
  // "Ёж" gives two underscores, the blanks one each, the emoji two.
  EXPECT_EQ(QFileInfo(*file).fileName(), "tournament_______Cup_" + kStamp + ".json");
  test::expectGolden("tournament_empty.json", bytesOf(*file));
}

TEST_F(ExportServiceTest, TournamentGamesKeepTheirTournament) {
  seedClassic();
  // Brings in the team "Other" through a tournament game. Until now it only played in g2, which
  // lies outside the tournament, so the team count below depends on this game.
  _classic->gameStore().addGame(game("g3", "Other", "Сборная Москвы", "t1"));
  const std::optional<QString> file = _service->exportTournament("t1", false);
  ASSERT_TRUE(file);
  EXPECT_EQ(QFileInfo(*file).fileName(), "tournament_Winter_Cup_" + kStamp + ".json");
  const json::Object doc = documentAt(*file);
  std::vector<std::string> ids;
  for (const auto& g : doc.at("games").as_array()) {
    ids.emplace_back(g.at("id").as_string());
    EXPECT_EQ(g.at("tournamentId"), json::Value("t1"));
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"g1", "g3"}));
  ASSERT_EQ(doc.at("tournaments").as_array().size(), 1u);
  EXPECT_EQ(doc.at("tournaments").as_array()[0].at("name"), json::Value("Winter Cup"));
  EXPECT_EQ(doc.at("shots").as_array().size(), 2u);  // g3 has none; g2 is not in the tournament
  // Four teams are stored and three expected: "red lions" differs from the game's "Red Lions" in
  // case alone and must not be taken for it.
  EXPECT_EQ(doc.at("teams").as_array().size(), 3u);  // Red Lions, Сборная Москвы, Other
  // Only g1 had a lineup saved; g3 adds no empty entry.
  EXPECT_EQ(doc.at("lineups").as_object().size(), 1u);
}

TEST_F(ExportServiceTest, UnknownIdsWriteNothingAndRaiseNothing) {
  seedClassic();
  EXPECT_EQ(_service->exportSingleGame("nope", false), std::nullopt);
  EXPECT_EQ(_service->exportTournament("nope", false), std::nullopt);
  // g1 exists, but in the classic store. The flag sends the search to the mixed doubles store,
  // where the id is unknown.
  EXPECT_EQ(_service->exportSingleGame("g1", true), std::nullopt);
  EXPECT_TRUE(exported().isEmpty());
}

TEST_F(ExportServiceTest, DuplicatedGameIdFailsWithoutAFile) {
  seedClassic();
  std::vector<Game> games = _classic->games().load();
  // Puts a second game with an id already in use into the list. The export must refuse it instead
  // of choosing one of the two.
  games.push_back(games.front());
  _classic->games().save(games);
  EXPECT_THROW((void)_service->exportSingleGame("g1", false), StorageError);
  EXPECT_TRUE(exported().isEmpty());
}

TEST_F(ExportServiceTest, DamagedShotsListFailsWithoutAFile) {
  seedClassic();
  QFile shots(_dir.path() + "/shots.json");
  ASSERT_TRUE(shots.open(QIODevice::WriteOnly | QIODevice::Truncate));
  // Well-formed JSON with a word where the end number belongs, so parsing succeeds and the failure
  // has to come from reading the record. The file must be closed before the exports, or the text
  // could still sit in the buffer.
  shots.write("[{\"gameId\": \"g1\", \"endNumber\": \"one\"}]");
  shots.close();
  EXPECT_ANY_THROW((void)_service->exportSingleGame("g1", false));
  EXPECT_ANY_THROW((void)_service->exportTournament("t1", false));
  EXPECT_ANY_THROW((void)_service->exportShotsCsv(false));
  EXPECT_TRUE(exported().isEmpty());
}

TEST_F(ExportServiceTest, FailedWriteRaisesWithThePathAndLeavesNoFile) {
  seedClassic();
  const QString name = "match_Red_Lions_vs_" + QString(14, '_') + "_" + kStamp + ".json";
  // A directory takes the place of the temporary file the export writes first. Opening it for
  // writing fails whatever rights the test runs with, which makes the failure certain. It works
  // only because the fixed clock makes the file name known beforehand.
  ASSERT_TRUE(QDir(exportDir()).mkdir(name + ".tmp"));
  try {
    (void)_service->exportSingleGame("g1", false);
    ADD_FAILURE() << "no error";
  } catch (const StorageError& e) {
    // The file name inside the message stands for the path; the rest of the wording is left open.
    EXPECT_NE(std::string(e.what()).find(name.toStdString()), std::string::npos) << e.what();
  }
  // exported() would list the blocking directory made above, so only the final name is looked up.
  EXPECT_FALSE(QFileInfo::exists(exportDir() + "/" + name));
}

TEST_F(ExportServiceTest, ShotsCsvLandsAsAPrivateFileNamedByTheLocalTime) {
  seedClassic();
  const std::optional<QString> file = _service->exportShotsCsv(false);
  ASSERT_TRUE(file);
  // Computed with the machine's own time zone, so the test holds anywhere. On a machine set to UTC
  // the name is brumora_shots_2026-03-05T14-07-09.csv.
  const QString stamp = kNow.toLocalTime().toString("yyyy-MM-dd'T'HH-mm-ss");
  EXPECT_EQ(QFileInfo(*file).fileName(), "brumora_shots_" + stamp + ".csv");
  EXPECT_EQ(QFileInfo(*file).absolutePath(), QFileInfo(exportDir()).absoluteFilePath());
  EXPECT_EQ(QFile::permissions(*file), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ReadUser | QFileDevice::WriteUser);
  // The service must write the builder's text unchanged: no byte order mark and no converted line
  // ends.
  EXPECT_EQ(bytesOf(*file).toStdString(), buildShotsCsv(loadCsvExportInput(_classic->gameStore())));
}

TEST_F(ExportServiceTest, ShotsCsvWithoutShotsWritesNothing) {
  // A game alone is not enough: without a delivery there would be nothing but a header, and the
  // service answers nullopt instead.
  _classic->gameStore().addGame(game("g1", "A", "B"));
  EXPECT_EQ(_service->exportShotsCsv(false), std::nullopt);
  EXPECT_EQ(_service->exportShotsCsv(true), std::nullopt);
  EXPECT_TRUE(exported().isEmpty());
}

// The exports that read the big lists on a worker thread write what the synchronous ones write.
TEST_F(ExportServiceTest, ExportsAwayFromTheWindowWriteTheSameBytes) {
  seedClassic();
  _dm->teams().save({DmTeam{"dm-1", "Ice Pair", DmPlayer{"Ann", "Lead"}, DmPlayer{"Bob", "Second"}},
                  DmTeam{"dm-2", "Snow Pair", DmPlayer{"Cat", "Lead"}, DmPlayer{"Dan", "Second"}}});
  _dm->gameStore().addGame(game("d1", "Ice Pair", "Snow Pair"));
  _dm->deliveries().addShot(shot("d1", 1, 1, "red"));
  _dm->deliveries().addShot(dmPowerPlayMarker("d1", 2, "yellow"));
  _dm->deliveries().addStonePositions({stone("d1", 1, 1, "red")});
  _dm->endScores().upsert({"d1", 1, 2, 0});
  _dm->lineups().saveDm("d1", DmActiveLineup{_dm->teams().loadDm()[0], _dm->teams().loadDm()[1],
                                               std::nullopt, std::nullopt});
  for (const bool mixed : {false, true}) {
    SCOPED_TRACE(mixed ? "mixed doubles" : "classic");
    const QString whole = test::awaitTask(_service->exportAllDataAsync(mixed));
    // Read at once, before the synchronous export below runs, since that one may write to the same
    // path.
    const QByteArray wholeBytes = bytesOf(whole);
    const json::Object document = json::parse(wholeBytes.toStdString()).as_object();
    // Guards the comparison that follows: two exports that both lost their records would be equal
    // too.
    EXPECT_FALSE(document.at("shots").as_array().empty());
    EXPECT_FALSE(document.at("stones").as_array().empty());
    EXPECT_EQ(wholeBytes, bytesOf(mixed ? _dm->exportAllDataToFile() : _classic->exportAllDataToFile()));

    const std::optional<QString> csv = test::awaitTask(_service->exportShotsCsvAsync(mixed));
    ASSERT_TRUE(csv);
    const QByteArray csvBytes = bytesOf(*csv);
    // Classic has two games with two shots each, so 4 rows and the header make 5 line feeds. Mixed
    // doubles has one shot and a marker; the marker gets no row, which leaves 2.
    EXPECT_EQ(csvBytes.count('\n'), mixed ? 2 : 5);  // the header and the deliveries
    const std::optional<QString> again = _service->exportShotsCsv(mixed);
    ASSERT_TRUE(again);
    // The clock stands still, so both exports use the same path and the second replaces the first.
    // That is why csvBytes was taken before it.
    EXPECT_EQ(*again, *csv);
    EXPECT_EQ(bytesOf(*again), csvBytes);
  }
}

TEST_F(ExportServiceTest, ExportsAwayFromTheWindowFailAsTheSynchronousOnes) {
  seedClassic();
  QFile shots(_dir.path() + "/shots.json");
  ASSERT_TRUE(shots.open(QIODevice::WriteOnly | QIODevice::Truncate));
  shots.write("[{\"gameId\": \"g1\", \"endNumber\": \"one\"}]");
  shots.close();
  // Turns an export into its error text. A run without an exception gives "no error", so the
  // synchronous text is checked against that first; otherwise two exports that both succeeded
  // would count as failing alike.
  const auto messageOf = [](const std::function<void()>& run) {
    try {
      run();
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  const std::string wholeSync = messageOf([&] { (void)_classic->exportAllDataToFile(); });
  EXPECT_NE(wholeSync, "no error");
  EXPECT_EQ(messageOf([&] { (void)test::awaitTask(_service->exportAllDataAsync(false)); }), wholeSync);
  const std::string csvSync = messageOf([&] { (void)_service->exportShotsCsv(false); });
  EXPECT_NE(csvSync, "no error");
  EXPECT_EQ(messageOf([&] { (void)test::awaitTask(_service->exportShotsCsvAsync(false)); }), csvSync);
  EXPECT_TRUE(exported().isEmpty());
  // Without shots the CSV writes nothing either.
  EXPECT_EQ(test::awaitTask(_service->exportShotsCsvAsync(true)), std::nullopt);
  EXPECT_TRUE(exported().isEmpty());
}

// A close during a whole-data export: the export stops wherever the call-off finds it and leaves
// no file behind, not even the part it wrote. `askedBefore` is how many times the export asked
// whether it was called off before the answer turned to yes.
struct CallOff {
  const char* name;
  int askedBefore;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of CallOff. Without
// it a failing case would be printed as raw bytes.
void PrintTo(const CallOff& c, std::ostream* out) { *out << c.name; }

class CalledOffExportTest : public ExportServiceTest, public ::testing::WithParamInterface<CallOff> {};

TEST_P(CalledOffExportTest, LeavesNoFile) {
  seedClassic();
  // Shots enough for the file to be written in several pieces.
  std::vector<ShotRecord> shots = _classic->deliveries().loadShots();
  // The notes alone come to 6000 times 400, or 2.4 million characters. End and shot number are
  // counted so that no pair repeats: i = 15 gives end 2, shot 16, and i = 16 gives end 3, shot 1.
  for (int i = 0; i < 6000; ++i) {
    ShotRecord extra = shot("g2", 2 + i / 16, 1 + i % 16, "red");
    extra.note = QString(400, QLatin1Char('x'));
    shots.push_back(std::move(extra));
  }
  // Saved as one list, because adding 6000 shots singly would mean 6000 separate store calls.
  _classic->deliveries().saveShots(std::move(shots));
  int asked = 0;
  const int askedBefore = GetParam().askedBefore;
  // Counts the questions and answers yes from number askedBefore + 1 on. With askedBefore = 2 the
  // answers are no, no, yes, and asked then stands at 3.
  const auto calledOff = [&asked, askedBefore] { return asked++ >= askedBefore; };
  EXPECT_THROW((void)_classic->finishExport(_classic->exportDocumentWithoutRecords(), calledOff), StorageError);
  // Proves that the export reached the step the case is named after. A failure for another reason,
  // before that question, would leave asked at askedBefore or less.
  EXPECT_GT(asked, askedBefore) << "the export ended before it asked";
  EXPECT_TRUE(exported().isEmpty()) << exported().join(", ").toStdString();
}

// The numbers follow the order in which the export asks: around reading the shots and the stones,
// after encoding, then while writing. A step added to or removed from finishExport shifts them,
// and the names here must be moved along.
INSTANTIATE_TEST_SUITE_P(Steps, CalledOffExportTest,
                         ::testing::Values(CallOff{"BeforeReading", 0}, CallOff{"AfterTheShots", 1},
                                           CallOff{"AfterTheStones", 2}, CallOff{"AfterEncoding", 3},
                                           CallOff{"BeforeTheFirstPiece", 4}, CallOff{"WhileWriting", 6}),
                         [](const auto& info) { return std::string(info.param.name); });

// What the program does as it closes: an export away from the window is called off, fails, and
// leaves nothing in the export folder; one that was not called off writes its file.
TEST_F(ExportServiceTest, TheCloseCallsOffAnExportAwayFromTheWindow) {
  seedClassic();
  // The pool's threads are kept busy until the call-off, so that the export's work is still to be
  // done when the close comes, however quickly this machine would finish it.
  // Every holder is running before the export asks for a thread, and every one is gone before the
  // test's semaphores are: a holder still queued when the test ended would wait on a dead one.
  QThreadPool& pool = *QThreadPool::globalInstance();
  QSemaphore busy;
  QSemaphore holding;
  QSemaphore done;
  const int threads = pool.maxThreadCount();
  for (int i = 0; i < threads; ++i) {
    // Each holder reports that it runs, blocks on busy, and reports its end through done. The
    // three semaphores are captured by reference, so the test must not return while a holder can
    // still touch them.
    handover::start(pool, [&busy, &holding, &done] {
      holding.release();
      busy.acquire();
      done.release();
    });
  }
  // If some threads are taken by other work, not every holder can start. The permits are then
  // released and all holders awaited before FAIL() returns from the test.
  if (!test::waitUntil([&] { return holding.available() == threads; })) {
    busy.release(threads);
    done.acquire(threads);
    FAIL() << "the pool's threads were not all free to hold";
  }
  // A QCoro task starts running when it is called, so the export is already under way when the
  // call-off comes on the next line. Awaiting it here instead would block, since the pool has no
  // free thread.
  QCoro::Task<QString> exporting = _service->exportAllDataAsync(false);
  _service->callOffRunningExports();
  busy.release(threads);
  // Waits until each holder has passed its last use of the semaphores, for a minute at most.
  ASSERT_TRUE(done.tryAcquire(threads, 60000));
  EXPECT_THROW((void)test::awaitTask(std::move(exporting)), StorageError);
  EXPECT_TRUE(exported().isEmpty()) << exported().join(", ").toStdString();
  // The shots export is called off as well, also one asked for after the close.
  EXPECT_THROW((void)test::awaitTask(_service->exportShotsCsvAsync(false)), StorageError);
  EXPECT_TRUE(exported().isEmpty()) << exported().join(", ").toStdString();

  // The call-off belongs to the service and lasts for its lifetime. A new service on the same
  // stores exports again, which also shows that the stores were left usable.
  ExportService fresh(*_classic, *_dm, _clock);
  const QString written = test::awaitTask(fresh.exportAllDataAsync(false));
  const std::optional<QString> csv = test::awaitTask(fresh.exportShotsCsvAsync(false));
  ASSERT_TRUE(csv);
  QStringList files{QFileInfo(written).fileName(), QFileInfo(*csv).fileName()};
  // Both lists are sorted by the same function, because the order of a directory listing need not
  // agree with it.
  files.sort();
  QStringList found = exported();
  found.sort();
  EXPECT_EQ(found, files);
}

struct LongName {
  const char* name;
  QString red;
  QString yellow;
  // When set, yellow is not used.
  bool tournament = false;  // a tournament of the red name instead of a game
};

void PrintTo(const LongName& c, std::ostream* os) { *os << c.name; }

class LongNameExportTest : public ExportServiceTest, public ::testing::WithParamInterface<LongName> {};

// Names longer than a file name may be: the file is written, its name cut to the limit with the
// kind, the time and the extension kept, and the document holds the names whole.
TEST_P(LongNameExportTest, FileNameIsCutToTheLimitAndTheExportWritten) {
  const LongName& c = GetParam();
  std::optional<QString> file;
  QString prefix;
  if (c.tournament) {
    _classic->tournaments().add(tournament("t-long", c.red));
    file = _service->exportTournament("t-long", false);
    prefix = "tournament_";
  } else {
    _classic->gameStore().addGame(game("g-long", c.red, c.yellow));
    file = _service->exportSingleGame("g-long", false);
    prefix = "match_";
  }
  ASSERT_TRUE(file);
  const QString name = QFileInfo(*file).fileName();
  // Room is left for the temporary file, the name with ".tmp" after it.
  EXPECT_LE(name.toUtf8().size(), 251) << name.toStdString();
  // The lower bound catches a cut that throws away more than needed. The upper bound of 251 is the
  // usual limit of 255 bytes for a file name less the 4 of ".tmp".
  EXPECT_GT(name.toUtf8().size(), 200) << "cut shorter than needed: " << name.toStdString();
  EXPECT_TRUE(name.startsWith(prefix)) << name.toStdString();
  EXPECT_TRUE(name.endsWith("_" + kStamp + ".json")) << name.toStdString();
  EXPECT_EQ(exported(), QStringList{name});
  // Only the file name is cut, so the names inside the document are compared at full length.
  const json::Object doc = documentAt(*file);
  if (c.tournament) {
    EXPECT_EQ(doc.at("tournaments").as_array()[0].at("name"), json::Value(json::fromQString(c.red)));
  } else {
    EXPECT_EQ(doc.at("games").as_array()[0].at("redTeamName"), json::Value(json::fromQString(c.red)));
    EXPECT_EQ(doc.at("games").as_array()[0].at("yellowTeamName"), json::Value(json::fromQString(c.yellow)));
  }
}

// Each case goes over the limit before the cut. LatinGame would need 6 for "match_", 120, 4 for
// "_vs_", 130, and 19 for the stamp and extension, 279 in all. OneLongLatinTeam has a single long
// side, so a cut that only halves the room evenly between the teams would fall under the lower
// bound.
INSTANTIATE_TEST_SUITE_P(
    Cases, LongNameExportTest,
    ::testing::Values(
        LongName{"LatinGame", QString(120, 'R'), QString(130, 'Y')},
        LongName{"CyrillicGame", QString(150, QChar(0x0416)), QString::fromUtf8("Сборная ") + QString(160, QChar(0x042F))},
        LongName{"OneLongLatinTeam", "Red", QString(400, 'y')},
        LongName{"LatinTournament", QString(300, 'T'), {}, true},
        LongName{"CyrillicTournament", QString(300, QChar(0x0429)), {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The count goes by UTF-16 code units, not by visible characters: the curling stone emoji is a
// surrogate pair and gives two underscores. An empty name stays empty.
TEST(ExportServiceSafe, ReplacesEveryCodeUnitButAsciiLettersAndDigits) {
  EXPECT_EQ(ExportService::safeName("Red Lions 2"), "Red_Lions_2");
  EXPECT_EQ(ExportService::safeName("Ёж"), "__");
  EXPECT_EQ(ExportService::safeName("🥌"), "__");
  EXPECT_EQ(ExportService::safeName("a-b.c/d\\e"), "a_b_c_d_e");
  EXPECT_EQ(ExportService::safeName(""), "");
}

}  // namespace
}  // namespace brumora
