// An import stores all of a document or nothing of it, and no document makes it crash.
#include "json/json.h"
#include "records.h"
#include "storage/import_document.h"
#include "storage/import_result.h"
#include "storage/storage_error.h"
#include "storage_fixture.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include <gtest/gtest.h>

namespace brumora {
namespace {

using test::readBytes;
using test::writeBytes;

using ImportSafetyTest = test::StoreFixture;

// A well-formed game with the id g1, spliced between raw literals so that a document's failure
// comes from its other records and not from the game.
const QString kGoodGame =
    R"({"id":"g1","createdAt":"2026-03-05T14:07:09.250","redTeamName":"A","yellowTeamName":"B"})";

// One row of the parameterized test. The name doubles as the test's suffix, and GoogleTest wants
// such suffixes unique and made of letters, digits and underscores.
struct BadDocumentCase {
  const char* name;
  QString document;
};

// GoogleTest finds this by argument-dependent lookup. Without it a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const BadDocumentCase& c, std::ostream* os) { *os << c.name; }

class AllOrNothingTest : public test::StoreFixture,
                         public ::testing::WithParamInterface<BadDocumentCase> {};

// Seeds a tournament and an empty games file, takes snapshots of the files, preferences and
// uploads, then compares them all after the failed import.
TEST_P(AllOrNothingTest, DocumentWithOneBadRecordStoresNothing) {
  _store->tournaments().add(test::tournament("t0"));
  writeBytes(path("games.json"), "[]");
  const QStringList before = filesInDir();
  const QByteArray gamesBefore = readBytes(path("games.json"));
  const auto tournamentsBefore = _prefs.getString("tournaments");
  const auto uploadsBefore = uploads();

  // The exception type is left open because the cases break in different ways; what matters here
  // is that the import throws and leaves the state alone.
  EXPECT_ANY_THROW((void)importText(GetParam().document));
  EXPECT_EQ(filesInDir(), before);
  EXPECT_EQ(readBytes(path("games.json")), gamesBefore);
  EXPECT_EQ(_prefs.getString("tournaments"), tournamentsBefore);
  // Nothing seeds this key, so its mere presence would show a partial write.
  EXPECT_FALSE(_prefs.containsKey("end_scores"));
  EXPECT_EQ(uploads(), uploadsBefore);
}

// Each document carries the valid game g1 beside its bad record, so an importer that stored
// records as it read them would change games.json and fail the comparison. In the first case 1e999
// is valid JSON syntax but lies beyond the largest double, about 1.8e308.
INSTANTIATE_TEST_SUITE_P(
    Cases, AllOrNothingTest,
    ::testing::Values(
        BadDocumentCase{"ShotWithANumberNoDoubleHolds",
                        R"({"teams":[{"name":"A"}],"games":[)" + kGoodGame +
                            R"(],"shots":[{"gameId":"g1","endNumber":1,"shotNumber":1,"targetX":1e999}]})"},
        BadDocumentCase{"ShotOfTheWrongType",
                        R"({"teams":[{"name":"A"}],"games":[)" + kGoodGame +
                            R"(],"shots":[{"gameId":"g1","endNumber":"one"}]})"},
        BadDocumentCase{"EndScoreWithoutItsScores",
                        R"({"teams":[{"name":"A"}],"games":[)" + kGoodGame +
                            R"(],"endScores":[{"gameId":"g1","endNumber":1}]})"},
        BadDocumentCase{"MixedDoublesLastTournamentBad",
                        R"({"discipline":"double_mixed","dmTeams":[],"games":[)" + kGoodGame +
                            R"(],"tournaments":[{"id":"t"}]})"}),
    [](const auto& info) { return std::string(info.param.name); });

// Here the document is good and the data already stored is bad: first a shots file whose gameId is
// a number, then an unterminated list in the preferences.
TEST_F(ImportSafetyTest, DamagedStoredListStopsTheImportBeforeItWritesAnything) {
  const QByteArray badShots = R"([{"gameId":7}])";
  writeBytes(path("shots.json"), badShots);
  const QString document = R"({"teams":[{"name":"A"}],"games":[)" + kGoodGame +
                           R"(],"shots":[{"gameId":"g1","endNumber":1,"shotNumber":1}]})";
  EXPECT_ANY_THROW((void)importText(document));
  // With shots.json as the only file, the game from the document was not written before the damage
  // was noticed.
  EXPECT_EQ(filesInDir(), QStringList{"shots.json"});
  EXPECT_EQ(readBytes(path("shots.json")), badShots);

  // An assertion, because if the damaged file stayed, the second import could throw for the old
  // reason and prove nothing about the preferences.
  ASSERT_TRUE(QFile::remove(path("shots.json")));
  // The document has no endScores, so the stored list has to be checked even when the import
  // brings nothing to add to it.
  _prefs.setString("end_scores", "[{");
  EXPECT_ANY_THROW((void)importText(document));
  EXPECT_TRUE(filesInDir().isEmpty());
  EXPECT_FALSE(_prefs.containsKey("import_id_salt"));
}

TEST_F(ImportSafetyTest, DocumentOverTheLimitIsRefusedNamingIt) {
  // Three bytes of UTF-8 for each character: over the limit in bytes, not in characters.
  const QString big(static_cast<qsizetype>(kMaxImportBytes / 3 + 1), QChar(0x20AC));
  try {
    (void)importText(big);
    // FAIL returns from the test without throwing, so the handler below sees only what importText
    // raises.
    FAIL() << "accepted";
  } catch (const StorageError& e) {
    EXPECT_NE(std::string(e.what()).find("256 MB"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(filesInDir().isEmpty());
}

// What an import reads of a file: regular files only, opened without waiting, and never more
// than one byte past the limit, whatever size the file states.
TEST(ImportFileTest, OnlyRegularFilesWithinTheLimitAreRead) {
  QTemporaryDir dir;
  const QByteArray text(64, ' ');
  writeBytes(dir.filePath("small.json"), text);
  const QString lonePipe = dir.filePath("lone.json");
  const QString heldPipe = dir.filePath("held.json");
  ASSERT_EQ(::mkfifo(QFile::encodeName(lonePipe).constData(), 0600), 0);
  ASSERT_EQ(::mkfifo(QFile::encodeName(heldPipe).constData(), 0600), 0);
  // A writer holds this one open with bytes waiting: a reader would wait for ever on the rest.
  const int writer = ::open(QFile::encodeName(heldPipe).constData(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, "{}", 2), 2);
  using Reason = ImportFileRefused::Reason;
  // An empty refused means the read must succeed. The first two rows fix the limit as inclusive:
  // 64 bytes pass at 64 and are refused at 63.
  const struct {
    const char* name;
    QString path;
    qint64 limit;
    std::optional<Reason> refused;
  } cases[] = {
      {"a regular file at the limit", dir.filePath("small.json"), 64, std::nullopt},
      {"a regular file over the limit", dir.filePath("small.json"), 63, Reason::tooLarge},
      {"a file whose size reads 0 but holds more", "/proc/self/maps", 16, Reason::tooLarge},
      {"a pipe with no writer", lonePipe, kMaxImportBytes, Reason::notAFile},
      {"a pipe a writer holds open", heldPipe, kMaxImportBytes, Reason::notAFile},
      {"a device without end", "/dev/zero", kMaxImportBytes, Reason::notAFile},
      {"a folder", dir.path(), kMaxImportBytes, Reason::notAFile},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      const QByteArray read = readImportFile(c.path, c.limit);
      EXPECT_FALSE(c.refused.has_value());
      // Every accepted row reads small.json, so a new accepted row with other content needs its
      // own expected bytes.
      EXPECT_EQ(read, text);
    } catch (const ImportFileRefused& e) {
      // Must stop here when no refusal was expected, since the next line dereferences the
      // optional.
      ASSERT_TRUE(c.refused.has_value()) << e.what();
      EXPECT_EQ(e.reason(), *c.refused) << e.what();
    }
  }
  ::close(writer);
}

// Values nested deeper than the reader follows are said as such, not as damage somewhere.
TEST_F(ImportSafetyTest, TooDeepANestingIsNamedAndNothingIsStored) {
  // The brackets balance, so depth is the only thing wrong with the value of games.
  const QString deep = R"({"teams":[{"name":"A"}],"games":)" + QString(100000, '[') + QString(100000, ']') + "}";
  // Objects are tried as well as arrays, and far less deep: the outer object, 100 wrappers and the
  // innermost {} make 102 levels.
  const QString deepObject =
      R"({"lineups":)" + QString("{\"a\":").repeated(100) + "{}" + QString(100, '}') + "}";
  for (const QString& document : {deep, deepObject}) {
    try {
      (void)importText(document);
      FAIL() << "imported";
    } catch (const ImportFormatError& e) {
      EXPECT_TRUE(e.isTooDeep()) << e.what();
      EXPECT_NE(std::string(e.what()).find("nested too deeply"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(filesInDir().isEmpty());
  }
}

// Records without their ids come in under an id of their own, each key once: a flood of empty
// records adds one of each and says how many were repeats.
TEST_F(ImportSafetyTest, RecordsWithoutTheirIdsComeInOnceEach) {
  QString document = R"({"games":[{}, )" + kGoodGame + R"(],"shots":[)";
  for (int i = 0; i < 1000; ++i) document += "{},";
  document += R"({"gameId":"g1","endNumber":1,"shotNumber":1}],"stones":[{},{}],"endScores":[]})";
  // The empty game and g1 give 2 games. The 1000 empty shots collapse into one, which with the
  // keyed shot makes 2 and leaves 999 repeats; two empty stones give 1 and 1 repeat.
  const ImportResult r = importText(document);
  EXPECT_EQ(r.games, 2);
  EXPECT_EQ(r.shots, 2);
  EXPECT_EQ(r.stones, 1);
  EXPECT_EQ(r.repeated, (ImportCounts{.shots = 999, .stones = 1}));
}

// Under a 2 GB address-space limit, a 20 MB document of minimal records imports or fails with
// a message; on failure the stored data is as it was.
TEST_F(ImportSafetyTest, HostileDocumentsImportOrFailUnderAMemoryLimit) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "The sanitizers map terabytes of shadow memory at start, far over the limit";
#endif
  // Written through the real store so that the bytes copied into each probe folder are in the form
  // the store itself produces.
  _store->gameStore().addGame(test::game("kept"));
  const QByteArray gamesBefore = readBytes(path("games.json"));
  struct Hostile {
    const char* name;
    QByteArray record;
  };
  // The records fill in progressively more of a shot's key, but none has a shotNumber.
  for (const Hostile& h : {Hostile{"empty", "{}"}, Hostile{"gameIdOnly", R"({"gameId":"g"})"},
                           Hostile{"deliveryKeys", R"({"gameId":"g","endNumber":1})"}}) {
    SCOPED_TRACE(h.name);
    QByteArray document = R"({"games":[{"id":"g","createdAt":"2026-01-01T00:00:00"}],"shots":[)";
    // The extra byte is the comma. For {} that is 3 bytes a record, so 20971520 / 3 gives 6990506
    // records.
    const qsizetype count = 20 * 1024 * 1024 / (h.record.size() + 1);
    document.reserve(document.size() + count * (h.record.size() + 1) + 16);
    for (qsizetype i = 0; i < count; ++i) {
      if (i > 0) document += ',';
      document += h.record;
    }
    document += "]}";
    writeBytes(path("hostile.json"), document);

    // A folder for each record keeps one run's shots.json from being taken for another's.
    const QString folder = path(QString("store-") + h.name);
    ASSERT_TRUE(QDir(_dir.path()).mkpath(folder));
    writeBytes(folder + "/games.json", gamesBefore);
    // The import runs in a child process, so the memory limit and any crash fall on the probe and
    // not on the test runner.
    QProcess probe;
    probe.start(BRUMORA_STORAGE_PROBE, {"import", folder, path("hostile.json"), "2048"});
    ASSERT_TRUE(probe.waitForFinished(120000));
    const QByteArray said = probe.readAllStandardOutput();
    // Checked before the exit code, which means nothing after a crash.
    ASSERT_EQ(probe.exitStatus(), QProcess::NormalExit) << said.toStdString();
    // The probe exits with 0 after an import and 3 after a reported failure; any other code fails
    // the test.
    ASSERT_TRUE(probe.exitCode() == 0 || probe.exitCode() == 3) << said.toStdString();
    if (probe.exitCode() == 3) {
      EXPECT_TRUE(said.startsWith("failed: ")) << said.toStdString();
      EXPECT_EQ(readBytes(folder + "/games.json"), gamesBefore);
      EXPECT_FALSE(QFile::exists(folder + "/shots.json"));
    } else {
      EXPECT_TRUE(said.startsWith("imported ")) << said.toStdString();
    }
  }
}

}  // namespace
}  // namespace brumora
