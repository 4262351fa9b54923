// The whole-data push to an older back end, whose answer arrives through the program's HTTP client
// from a local server that answers with the input.
// The first byte chooses the answer's status; the rest is its body.
// Promises: the push succeeds only for a 200 answer whose body is an object, and then reports
// each count the answer gives (a fraction cut off, within 2^53 either way) or else the number
// sent, marks the time of the synchronisation and clears the pending deletions it sent; any other
// answer fails it with the status or the reader's error, and keeps every pending deletion. The
// stores' files are never written, and the busy flag is down afterwards.

#include "discipline/discipline.h"
#include "fuzz/fuzz_folder.h"
#include "fuzz/fuzz_loopback.h"
#include "services/sync/service/legacy_cloud_sync.h"
#include "storage/data_paths.h"
#include "storage/local_storage.h"
#include "storage/memory_preference_store.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>

using namespace brumora;

namespace {

fuzz::Loopback* loopback = nullptr;
std::unique_ptr<QTemporaryDir> folder;

constexpr int kStatuses[] = {200, 200, 200, 200, 500, 401, 404, 503};

// Two games, a team, a pair, a tournament and a board, with a deletion of each kind pending.
struct Device {
  explicit Device(const QString& dir)
      : classic(GameDiscipline::classic, DataPaths(dir), prefs),
        dm(GameDiscipline::doubleMixed, DataPaths(dir), prefs) {}
  MemoryPreferenceStore prefs;
  LocalStorage classic;
  LocalStorage dm;
};

void storeData(Device& d) {
  const DateTime at = DateTime::utc(2024, 5, 1, 10, 0, 0);
  d.classic.games().save({Game{.id = "g1", .createdAt = at}});
  d.classic.deliveries().saveShots({ShotRecord{.gameId = "g1", .playerName = "P"}});
  d.classic.teams().save({Team{.name = "Alpha"}});
  d.classic.tacticBoards().save({TacticBoard{.id = "b1", .name = "Board", .createdAt = at}});
  d.dm.games().save({Game{.id = "d1", .createdAt = at}});
  d.dm.tournaments().save({Tournament{.id = "t1", .name = "Cup", .createdAt = at}});
  d.classic.deletions().markGameDeleted("gone");
  d.classic.deletions().markTeamDeleted("Gone", std::nullopt);
}

QStringList pending(LocalStorage& store) {
  const DeletionRecords& deletions = store.deletions();
  return deletions.getPendingDeletedGameIds() + deletions.getPendingDeletedTournamentIds() +
         deletions.getPendingDeletedTeamNames() + deletions.getPendingDeletedTacticIds();
}

// The count an answer's value gives; `sent` when it gives none. None when the value is of another
// type (the push then fails).
std::optional<std::int64_t> countOf(const json::Object& answer, std::string_view key, std::int64_t sent) {
  const json::Value* value = answer.if_contains(key);
  if (value == nullptr || value->is_null()) return sent;
  if (!value->is_number()) return std::nullopt;
  constexpr double kLimit = 9007199254740992.0;
  const double number = value->is_int64()    ? static_cast<double>(value->get_int64())
                        : value->is_uint64() ? static_cast<double>(value->get_uint64())
                                             : value->get_double();
  return static_cast<std::int64_t>(std::trunc(std::clamp(number, -kLimit, kLimit)));
}

// The result a push of the stored data (2 games, 1 team, 1 tournament, 1 board) should give.
std::optional<SyncPushResult> expectedResult(int status, const QByteArray& body) {
  if (status != 200) return std::nullopt;
  json::Object answer;
  try {
    const json::Value value =
        json::parse(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
    if (!value.is_object()) return std::nullopt;
    answer = value.get_object();
  } catch (const json::JsonError&) {
    return std::nullopt;
  }
  const auto games = countOf(answer, "synced_games", 2);
  const auto teams = countOf(answer, "synced_teams", 1);
  const auto tournaments = countOf(answer, "synced_tournaments", 1);
  const auto tactics = countOf(answer, "synced_tactics", 1);
  if (!games || !teams || !tournaments || !tactics) return std::nullopt;
  return SyncPushResult{.success = true, .games = *games, .teams = *teams,
                        .tournaments = *tournaments, .tactics = *tactics};
}

QCoro::Task<std::optional<QString>> signedIn() { co_return QStringLiteral("t"); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  loopback = &fuzz::Loopback::instance(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 60000) return 0;
  const int status = kStatuses[data[0] % std::size(kStatuses)];
  const QByteArray body = fuzz::bytesOf(data + 1, size - 1);
  loopback->answerJson(status, body);

  QTemporaryDir dir;
  FUZZ_CHECK(dir.isValid());
  Device device(dir.path());
  storeData(device);
  const std::map<QString, QByteArray> files = fuzz::folderContent(dir.path());
  const QStringList before = pending(device.classic);
  FUZZ_CHECK(!before.isEmpty());

  Observable<bool> syncing;
  int marked = 0;
  LegacyCloudSync sync(LegacyCloudSyncDeps{
      .http = loopback->client(),
      .readToken = signedIn,
      .disciplines = Discipline::both(borrowedStore(device.classic.gameStore()), borrowedStore(device.dm.gameStore())),
      .syncing = syncing,
      .markSynced = [&marked] { ++marked; },
      .timeout = fuzz::Loopback::kTimeout,
  });
  const SyncPushResult result = test::awaitTask(sync.syncAllToCloud());
  const std::optional<SyncPushResult> expected = expectedResult(status, body);

  FUZZ_CHECK(loopback->requests() == 1);
  FUZZ_CHECK(!syncing());
  if (expected) {
    FUZZ_CHECK(result == *expected);
    FUZZ_CHECK(marked == 1);
    FUZZ_CHECK(pending(device.classic).isEmpty());
  } else {
    FUZZ_CHECK(!result.success && result.total() == 0 && result.message);
    if (status != 200) FUZZ_CHECK(*result.message == LegacyCloudSync::kServerError + QString::number(status));
    FUZZ_CHECK(marked == 0);
    FUZZ_CHECK(pending(device.classic) == before);
  }
  // The list files as they were (the deletions live in preferences).
  FUZZ_CHECK(fuzz::folderContent(dir.path()) == files);
  return 0;
}
