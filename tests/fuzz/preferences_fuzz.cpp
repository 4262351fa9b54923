// The preferences file and the lists the stores keep as preference values (tournaments, end
// scores, lineups, deletion records, settings).
// Promises: any file opens, or fails with a PreferenceError and stays as it was; a file that is no
// JSON object is set aside whole before anything replaces it; each value reads or fails with a
// clear error; the next write leaves a file that opens again with that value.

#include "fuzz/fuzz_folder.h"
#include "fuzz/fuzz_target.h"
#include "storage/data_paths.h"
#include "storage/json_file_preference_store.h"
#include "storage/local_storage.h"
#include "storage/storage_error.h"

using namespace brumora;

namespace {

template <typename Read>
void attempt(Read read) {
  try {
    (void)read();
  } catch (const PreferenceError&) {
  } catch (const StorageError&) {
  } catch (const json::JsonError&) {
  }
}

void readEveryValue(PreferenceStore& prefs, const QString& dir) {
  for (const QString& key : prefs.keys()) {
    attempt([&] { return prefs.getString(key); });
    attempt([&] { return prefs.getStringList(key); });
    attempt([&] { return prefs.getInt(key); });
    attempt([&] { return prefs.getBool(key); });
  }
  LocalStorage classic(GameDiscipline::classic, DataPaths(dir), prefs);
  LocalStorage dm(GameDiscipline::doubleMixed, DataPaths(dir), prefs);
  attempt([&] { return classic.tournaments().load(false); });
  attempt([&] { return classic.tournaments().load(true); });
  attempt([&] { return classic.endScores().load(); });
  attempt([&] { return classic.lineups().loadClassic(QStringLiteral("g1")); });
  attempt([&] { return dm.tournaments().load(false); });
  attempt([&] { return dm.endScores().load(); });
  attempt([&] { return dm.lineups().loadDm(QStringLiteral("g1")); });
  attempt([&] { return classic.deletions().getPendingDeletedGameIds(); });
  attempt([&] { return classic.deletions().getTombstoneDeletedTeamNames(); });
  attempt([&] { return classic.deletions().getTombstoneDeletedTeamIds(); });
  attempt([&] { return classic.loadLocale(); });
  attempt([&] { return classic.loadOnboardingDone(); });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::silenceDiagnostics();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QTemporaryDir dir;
  FUZZ_CHECK(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("preferences.json"));
  const QByteArray original = fuzz::bytesOf(data, size);
  FUZZ_CHECK(fuzz::writeFile(path, original));

  std::optional<JsonFilePreferenceStore> prefs;
  try {
    prefs.emplace(path);
  } catch (const PreferenceError&) {
    FUZZ_CHECK(fuzz::readFile(path) == original);
    return 0;
  }
  if (prefs->damagedCopy()) {
    FUZZ_CHECK(fuzz::readFile(*prefs->damagedCopy()) == original);
    FUZZ_CHECK(prefs->keys().isEmpty());
  }
  readEveryValue(*prefs, dir.path());

  prefs->setString(QStringLiteral("fuzz_written"), QStringLiteral("written"));
  JsonFilePreferenceStore reopened(path);
  FUZZ_CHECK(!reopened.damagedCopy());
  FUZZ_CHECK(reopened.getString(QStringLiteral("fuzz_written")) == QStringLiteral("written"));
  if (!prefs->damagedCopy()) FUZZ_CHECK(reopened.keys().size() >= prefs->keys().size());
  return 0;
}
