// The whole-data import: an exchange document (the input) added to stores that already hold a
// small set of games, shots, stones, end scores, tournaments, lineups, teams and boards of both
// disciplines.
// Promises: an import adds what it can or fails with a clear error; a failed import leaves every
// file of the data folder (the preferences file included) byte for byte as it was; after one
// that succeeded, every list reads strictly.

#include "fuzz/fuzz_folder.h"
#include "fuzz/fuzz_target.h"
#include "storage/data_paths.h"
#include "storage/import_result.h"
#include "storage/json_file_preference_store.h"
#include "storage/local_storage.h"
#include "support/sync_fixture_data.h"

#include <QDir>

#include <exception>
#include <memory>

using namespace brumora;

namespace {

// The stores' folder every input starts from, filled once.
QString& templateFolder() {
  static QString path;
  return path;
}

struct Stores {
  explicit Stores(const QString& dir)
      : prefs(dir + QStringLiteral("/preferences.json")),
        classic(GameDiscipline::classic, DataPaths(dir), prefs),
        dm(GameDiscipline::doubleMixed, DataPaths(dir), prefs) {}
  JsonFilePreferenceStore prefs;
  LocalStorage classic;
  LocalStorage dm;
};

void readEveryListStrictly(Stores& s) {
  (void)s.classic.teams().loadClassic(true);
  (void)s.classic.games().load(true);
  (void)s.classic.deliveries().loadShots(true);
  (void)s.classic.deliveries().loadStonePositions(true);
  (void)s.classic.tacticBoards().load(true);
  (void)s.classic.tournaments().load(true);
  (void)s.classic.endScores().load();
  (void)s.dm.teams().loadDm(true);
  (void)s.dm.games().load(true);
  (void)s.dm.deliveries().loadShots(true);
  (void)s.dm.deliveries().loadStonePositions(true);
  (void)s.dm.tournaments().load(true);
  (void)s.dm.endScores().load();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::silenceDiagnostics();
  static QTemporaryDir folder;
  FUZZ_CHECK(folder.isValid());
  templateFolder() = folder.path();
  test::SyncFixtureShape shape{.games = 4, .dmEvery = 2, .ends = 2, .deliveriesPerEnd = 2,
                               .stonesPerDelivery = 2, .teams = 2, .tournaments = 2, .tactics = 1,
                               .previewBytes = 64, .seed = 7};
  const test::SyncFixtureData fixture = test::SyncFixtureGenerator(shape.seed).make(shape);
  Stores stores(folder.path());
  test::storeFixture(fixture, stores.classic, stores.dm);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QTemporaryDir dir;
  FUZZ_CHECK(dir.isValid());
  for (const auto& [name, content] : fuzz::folderContent(templateFolder())) {
    FUZZ_CHECK(fuzz::writeFile(dir.filePath(name), content));
  }
  const std::map<QString, QByteArray> before = fuzz::folderContent(dir.path());
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  bool imported = false;
  {
    Stores stores(dir.path());
    try {
      (void)stores.classic.importAllDataFromJsonString(text, stores.dm);
      imported = true;
    } catch (const std::exception&) {
    }
  }
  if (!imported) {
    FUZZ_CHECK(fuzz::folderContent(dir.path()) == before);
    return 0;
  }
  Stores reopened(dir.path());
  try {
    readEveryListStrictly(reopened);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "imported data does not read: %s\n", e.what());
    FUZZ_CHECK(false);
  }
  return 0;
}
