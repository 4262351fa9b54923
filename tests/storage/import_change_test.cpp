// An import is one change of every list it writes (the preferences among them): a kill at any of
// its steps, or a write that fails, leaves every list as before it, or every list as after it.
#include "json/json.h"
#include "records.h"
#include "storage/export_snapshot_builder.h"
#include "storage/json_file_preference_store.h"
#include "storage/list_decoder.h"
#include "storage/preference_store.h"
#include "storage/storage_error.h"
#include "storage_fixture.h"
#include "store_kinds.h"
#include "support/step_probe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <map>
#include <optional>

#include <sys/resource.h>

namespace brumora {
namespace {

using test::readBytes;

const QString kSalt = QStringLiteral("0b6f5d1e-8d44-4c1f-9a53-2f0c7e1d9a10");

// Everything a store of one discipline holds, as text: its lists and every preference value.
struct Held {
  std::string teams, games, shots, stones, endScores, tournaments, preferences;
  friend bool operator==(const Held&, const Held&) = default;
};

void PrintTo(const Held& h, std::ostream* os) {
  *os << h.games.size() << " bytes of games, " << h.shots.size() << " of shots, " << h.stones.size()
      << " of stones, " << h.preferences.size() << " of preferences";
}

template <class Kind>
Held heldBy(typename Kind::Store& store, const PreferenceStore& prefs) {
  return {encodeRecordList(Kind::loadTeams(store, true)),     encodeRecordList(store.games().load(true)),
          encodeRecordList(store.deliveries().loadShots(true)),       encodeRecordList(store.deliveries().loadStonePositions(true)),
          encodeRecordList(store.endScores().load()),       encodeRecordList(store.tournaments().load(true)),
          prefs.snapshot().value_or(std::string())};
}

// What the next start finds in the folder: its preferences file read, the stores opened.
template <class Kind>
Held heldAtNextStart(const QString& dir) {
  const DataPaths paths(dir);
  JsonFilePreferenceStore prefs(paths.preferencesFile());
  LocalStorage classic(GameDiscipline::classic, paths, prefs);
  LocalStorage doubleMixed(GameDiscipline::doubleMixed, paths, prefs);
  if constexpr (std::is_same_v<Kind, test::ClassicKind>) {
    return heldBy<Kind>(classic, prefs);
  } else {
    return heldBy<Kind>(doubleMixed, prefs);
  }
}

// What the device holds before the import: a team, a game of a tournament with its shots, stone
// positions, end score and lineup, and the installation's salt.
template <class Kind>
void seedStored(const DataPaths& paths, PreferenceStore& prefs) {
  prefs.setString(QStringLiteral("import_id_salt"), kSalt);
  typename Kind::Store store(Kind::discipline, paths, prefs);
  store.teams().save({Kind::team("Old")});
  store.tournaments().add(test::tournament("t-old", "Осень"));
  store.gameStore().addGame(test::game("old", QString("t-old")));
  store.deliveries().addShot(test::shot("old", 1, 1));
  store.deliveries().addStonePositions({test::stone("old", 1, 1, 0.25)});
  store.endScores().upsert({"old", 1, 1, 0});
  Kind::saveLineup(store, "old");
}

// An exchange document that adds to every list an import writes: teams (one already stored),
// games of a new tournament with shots, many stone positions, end scores and lineups.
// `endsPerGame` end scores a game; `stonesPerShot` positions a delivery.
template <class Kind>
QString documentText(int endsPerGame = 2, int stonesPerShot = 12) {
  QTemporaryDir dir;
  const DataPaths paths = DataPaths(dir.path()).withTempRoot(dir.path());
  MemoryPreferenceStore prefs;
  typename Kind::Store store(Kind::discipline, paths, prefs);
  store.teams().save({Kind::team("New A"), Kind::team("New B"), Kind::team("Old")});
  store.tournaments().add(test::tournament("t-new", "Зима"));
  for (const QString id : {"n1", "n2", "n3"}) {
    store.gameStore().addGame(test::game(id, QString("t-new")));
    for (int n = 1; n <= 8; ++n) {
      store.deliveries().addShot(test::shot(id, 1, n, "бросок"));
      std::vector<StonePosition> stones;
      for (int k = 0; k < stonesPerShot; ++k) stones.push_back(test::stone(id, 1, n, 0.01 * k + 0.001 * n));
      store.deliveries().addStonePositions(stones);
    }
    for (int end = 1; end <= endsPerGame; ++end) store.endScores().upsert({id, end, 1, 0});
    Kind::saveLineup(store, id);
  }
  // A whole-data export holds no lineups: they are added as a game's export carries them.
  json::Object document = json::parse(readBytes(store.exportAllDataToFile()).toStdString()).as_object();
  json::Object lineups;
  for (const ExportSnapshot::Lineup& l : ExportSnapshotBuilder::lineupsFor({"n1", "n2", "n3"}, store.gameStore())) {
    lineups[json::fromQString(l.gameId)] = l.value;
  }
  document["lineups"] = std::move(lineups);
  return QString::fromStdString(json::write(json::Value(std::move(document))));
}

test::StepProbeRun runImportProbe(const QString& dir, const QString& document, long killAt) {
  return test::runStepProbe(BRUMORA_STORAGE_PROBE, {"import-steps", dir, document, QString::number(killAt)});
}

// Both stores over one folder and preferences, as the application holds them.
template <class Kind>
struct OpenStores {
  OpenStores(const DataPaths& paths, PreferenceStore& prefs) : classic(GameDiscipline::classic, paths, prefs), doubleMixed(GameDiscipline::doubleMixed, paths, prefs) {
    log.watch(classic.changes());
    log.watch(doubleMixed.changes());
  }
  typename Kind::Store& mine() {
    if constexpr (std::is_same_v<Kind, test::ClassicKind>) {
      return classic;
    } else {
      return doubleMixed;
    }
  }
  ImportResult import(const QString& text) { return classic.importAllDataFromJsonString(text, doubleMixed); }

  LocalStorage classic;
  LocalStorage doubleMixed;
  test::StoreChangeLog log;
};

template <class Kind>
class ImportChangeTest : public ::testing::Test {};
TYPED_TEST_SUITE(ImportChangeTest, test::StoreKinds, test::KindNames);

// The import killed just before each of its steps (a file written, flushed, renamed, linked or
// removed): the next start finds every list as before the import or every list as after it,
// no record or kept file left over, and the import can be made again.
TYPED_TEST(ImportChangeTest, KillAtEachStepLeavesAllOldOrAllNew) {
  QTemporaryDir seeded;
  QTemporaryDir reference;
  QTemporaryDir work;
  ASSERT_TRUE(seeded.isValid() && reference.isValid() && work.isValid());
  {
    const DataPaths paths(seeded.path());
    JsonFilePreferenceStore prefs(paths.preferencesFile());
    seedStored<TypeParam>(paths, prefs);
  }
  const QString document = work.path() + "/document.json";
  const QString text = documentText<TypeParam>();
  {
    QFile file(document);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
  }
  test::copyFolderFiles(seeded.path(), reference.path());
  const Held before = heldAtNextStart<TypeParam>(reference.path());
  const test::StepProbeRun whole = runImportProbe(reference.path(), document, 1'000'000);
  ASSERT_FALSE(whole.killed);
  ASSERT_GT(whole.steps, 10);
  const Held after = heldAtNextStart<TypeParam>(reference.path());
  ASSERT_NE(before.games, after.games);
  ASSERT_NE(before.stones, after.stones);
  ASSERT_NE(before.preferences, after.preferences);

  int endedOld = 0;
  int endedNew = 0;
  for (long step = 0; step < whole.steps; ++step) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    test::copyFolderFiles(seeded.path(), dir.path());
    const test::StepProbeRun run = runImportProbe(dir.path(), document, step);
    SCOPED_TRACE("step " + std::to_string(step) + ": " + run.killedAt.toStdString());
    ASSERT_TRUE(run.killed) << "the import finished before this step";

    const Held found = heldAtNextStart<TypeParam>(dir.path());
    EXPECT_TRUE(found == before || found == after) << "lists of both sides of the import";
    (found == before ? endedOld : endedNew) += 1;
    EXPECT_TRUE(test::changeLeftovers(dir.path()).isEmpty()) << test::changeLeftovers(dir.path()).join(' ').toStdString();

    // Made again from there, the import ends where the uninterrupted one did.
    {
      JsonFilePreferenceStore prefs(DataPaths(dir.path()).preferencesFile());
      OpenStores<TypeParam> stores(DataPaths(dir.path()), prefs);
      (void)stores.import(text);
      EXPECT_EQ(heldBy<TypeParam>(stores.mine(), prefs), after);
    }
  }
  EXPECT_GT(endedOld, 0);
  EXPECT_GT(endedNew, 0);
  std::printf("%ld steps: %d kills left the old lists, %d the new ones\n", whole.steps, endedOld,
              endedNew);
}

// Files may grow to `bytes` while it lives (writes past it fail as on a full disk).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::int64_t bytes) : _handler(std::signal(SIGXFSZ, SIG_IGN)) {
    ::getrlimit(RLIMIT_FSIZE, &_previous);
    const rlimit limit{static_cast<rlim_t>(bytes), _previous.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &_previous);
    std::signal(SIGXFSZ, _handler);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit _previous{};
  void (*_handler)(int);
};

// A write of the import that fails.
struct FailingWrite {
  const char* name;
  // The file that cannot grow on a full disk, or the preference whose write fails (the lineup
  // one has the game id after it).
  QString file;
  QString preference;
  int endsPerGame = 2;     // the document's end scores a game
  int stonesPerShot = 40;  // and stone positions a delivery
};

// A write that fails at any point of the import (the disk full when the stone positions or the
// preferences grow, a preference that cannot be written): the import fails with the cause, nothing
// of the document is in the files or in the store's memory, nothing is announced, and the same
// import succeeds whole once the write can be made.
TYPED_TEST(ImportChangeTest, FailedWriteLeavesEveryListAsBefore) {
  const bool dm = std::is_same_v<TypeParam, test::DmKind>;
  const QString prefix = dm ? "dm_" : "";
  const FailingWrite cases[] = {
      {"stone positions on a full disk", prefix + "stones.json", {}},
      {"preferences on a full disk", "preferences.json", {}, 400, 2},
      {"end scores not written", {}, prefix + "end_scores"},
      {"tournaments not written", {}, prefix + "tournaments"},
      {"a lineup not written", {}, dm ? "dm_game_active_lineup_" : "game_active_lineups_"},
  };
  for (const FailingWrite& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const DataPaths paths(dir.path());
    const QString text = documentText<TypeParam>(c.endsPerGame, c.stonesPerShot);
    // Preferences in their file on a full disk; in memory where one key fails.
    MemoryPreferenceStore memory;
    std::optional<JsonFilePreferenceStore> file;
    if (c.preference.isEmpty()) file.emplace(paths.preferencesFile());
    PreferenceStore& prefs = file ? static_cast<PreferenceStore&>(*file) : memory;
    seedStored<TypeParam>(paths, prefs);

    std::optional<std::int64_t> limit;
    if (!c.file.isEmpty()) {
      // The sizes the files reach, from the same import into a copy: the limit lets every one
      // grow but the failing one.
      QTemporaryDir copy;
      test::copyFolderFiles(dir.path(), copy.path());
      {
        JsonFilePreferenceStore copyPrefs(DataPaths(copy.path()).preferencesFile());
        OpenStores<TypeParam> stores(DataPaths(copy.path()), copyPrefs);
        (void)stores.import(text);
      }
      std::int64_t others = 0;
      for (const QString& name : QDir(copy.path()).entryList(QDir::Files)) {
        if (name != c.file) others = std::max<std::int64_t>(others, QFileInfo(copy.path() + "/" + name).size());
      }
      const std::int64_t failing = QFileInfo(copy.path() + "/" + c.file).size();
      ASSERT_LT(others, failing) << "the document does not make " << c.file.toStdString() << " the largest";
      limit = (others + failing) / 2;
    }

    OpenStores<TypeParam> stores(paths, prefs);
    const Held before = heldBy<TypeParam>(stores.mine(), prefs);
    const std::string gamesBefore = encodeRecordList(stores.mine().games().load(false));
    std::map<QString, QByteArray> bytes;
    for (const QString& name : QDir(dir.path()).entryList(QDir::Files)) bytes[name] = readBytes(dir.path() + "/" + name);

    try {
      std::optional<FileSizeLimit> full;
      if (limit) full.emplace(*limit);
      memory.setWriteFailure([&](const QString& key) { return !c.preference.isEmpty() && key.startsWith(c.preference); });
      (void)stores.import(text);
      ADD_FAILURE() << "the import was reported done";
    } catch (const std::exception& e) {
      const QString cause = c.file.isEmpty() ? c.preference : c.file;
      EXPECT_NE(std::string(e.what()).find(cause.toStdString()), std::string::npos) << e.what();
    }
    memory.setWriteFailure({});

    EXPECT_EQ(heldBy<TypeParam>(stores.mine(), prefs), before) << "the open store holds part of the import";
    EXPECT_EQ(encodeRecordList(stores.mine().games().load(false)), gamesBefore) << "games cached";
    for (const auto& [name, old] : bytes) EXPECT_EQ(readBytes(dir.path() + "/" + name), old) << name.toStdString();
    EXPECT_TRUE(test::changeLeftovers(dir.path()).isEmpty()) << test::changeLeftovers(dir.path()).join(' ').toStdString();
    EXPECT_TRUE(stores.log.changes().empty()) << "a change was announced";
    {
      OpenStores<TypeParam> reopened(paths, prefs);
      EXPECT_EQ(heldBy<TypeParam>(reopened.mine(), prefs), before);
    }

    // With room, the same import is made whole and announced.
    const ImportResult result = stores.import(text);
    EXPECT_EQ(result.games, 3);
    EXPECT_EQ(result.stones, 3 * 8 * c.stonesPerShot);
    EXPECT_GT(stores.log.uploads(), 0);
    const Held after = heldBy<TypeParam>(stores.mine(), prefs);
    EXPECT_NE(after.stones, before.stones);
    EXPECT_NE(after.endScores, before.endScores);
    EXPECT_NE(after.tournaments, before.tournaments);
  }
}

}  // namespace
}  // namespace brumora
