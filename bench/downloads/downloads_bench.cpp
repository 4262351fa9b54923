// The two whole-data downloads over loopback, about 200 MB each, made by the fake back end as it
// sends them: the older exchange's pull of a season (2,150 games of 160 shots, merged into an
// empty device) and the administrator's dataset export (1.15 million lines, written to a file).
// For each: time, bytes received and the peak resident memory the phase added to the process.
// Last, for comparison, the same pull as an answer held whole: its text, its JSON tree, then the
// merge into another empty device.
//
//   build/bench/downloads_bench     (Release build recommended)
//
// The peak is the kernel's high-water mark (VmHWM), set back to the current size before each
// phase (freed memory handed back first). The pull keeps every received record until it is
// merged, and the stores keep the lists they wrote; the export keeps nothing but the piece in hand.

#include "net/backend_settings.h"
#include "net/http_client.h"
#include "platform/memory_secret_store.h"
#include "services/admin/admin_service.h"
#include "services/sync/service/legacy_cloud_sync.h"
#include "services/sync/service/legacy_sync_data.h"
#include "storage/data_paths.h"
#include "storage/local_storage.h"
#include "storage/memory_preference_store.h"
#include "support/await_task.h"
#include "support/fake_backend.h"
#include "support/fake_http_server.h"
#include "support/large_bodies.h"
#include "support/sync_fixture_data.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

namespace brumora {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kGames = 2150;
constexpr int kShotsPerGame = 160;
constexpr qint64 kDatasetLines = 1150000;

// A line of /proc/self/status in kB ("VmRSS", "VmHWM").
long statusKb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

// Sets the high-water mark back to the current size.
void resetPeak() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void report(const char* what, Clock::time_point start, long rssBefore, qint64 bytes, bool ok) {
  const double ms = msSince(start);
  std::printf("%-34s %s %8.0f ms  %7.1f MB received  peak +%6.1f MB (rss before %.1f MB)\n", what,
              ok ? "ok    " : "FAILED", ms, bytes / 1e6, (statusKb("VmHWM") - rssBefore) / 1024.0,
              rssBefore / 1024.0);
}

QCoro::Task<std::optional<QString>> tokenOf(QString token) { co_return token; }

int run() {
  test::FakeHttpServer server;
  test::FakeBackend backend(server);
  HttpClient http(BackendSettings::forLoopback(server.baseAddress()), {.noProxy = true});
  QTemporaryDir dir;
  MemoryPreferenceStore preferences;
  LocalStorage classic(GameDiscipline::classic, DataPaths(dir.path(), dir.filePath("prefs.json")), preferences);
  LocalStorage dm(GameDiscipline::doubleMixed, DataPaths(dir.path(), dir.filePath("prefs.json")), preferences);
  Observable<bool> syncing{false};
  const QString token = backend.signIn(QStringLiteral("1001"), QStringLiteral("pc"));
  LegacyCloudSync legacy(LegacyCloudSyncDeps{
      .http = http,
      .readToken = [token] { return tokenOf(token); },
      .disciplines = test::disciplinesOver(classic, dm),
      .syncing = syncing,
      .markSynced = [] {}});

  std::printf("the pull answer: %.1f MB\n",
              double(test::legacyGamePackageText(0, kShotsPerGame).size()) * kGames / 1e6);
  backend.legacyPullStream = [] { return test::legacyDataSetStream(kGames, kShotsPerGame); };
  resetPeak();
  long before = statusKb("VmRSS");
  auto start = Clock::now();
  const SyncPullResult pulled = test::awaitTask(legacy.restoreAllFromCloud());
  report("legacy pull, 2,150 games", start, before,
         server.traffic().value(QStringLiteral("GET /sync/pull")).bytesOut, pulled.success && pulled.games == kGames);
  if (!pulled.success) std::printf("  %s\n", qPrintable(pulled.message.value_or(QString())));

  MemorySecretStore secrets;
  AdminService admin(AdminServiceDeps{.preferences = preferences, .secrets = secrets, .http = http});
  if (!test::awaitTask(admin.login(backend.adminPassword))) {
    std::printf("administrator sign-in failed\n");
    return 1;
  }
  backend.adminDatasetStream = [] { return test::datasetStream(kDatasetLines); };
  QSaveFile file(dir.filePath(QStringLiteral("tessivo_ai_dataset.jsonl")));
  file.open(QIODevice::WriteOnly);
  resetPeak();
  before = statusKb("VmRSS");
  start = Clock::now();
  const bool exported = test::awaitTask(admin.exportAiDataset(&file));
  const bool committed = exported && file.commit();
  report("dataset export, 1.15 million lines", start, before,
         server.traffic().value(QStringLiteral("GET /admin/ai/export")).bytesOut, committed);
  std::printf("  file: %.1f MB\n", QFile(dir.filePath(QStringLiteral("tessivo_ai_dataset.jsonl"))).size() / 1e6);

  bool heldWhole = false;
  {
    QTemporaryDir other;
    LocalStorage otherClassic(GameDiscipline::classic, DataPaths(other.path(), other.filePath("prefs.json")), preferences);
    LocalStorage otherDm(GameDiscipline::doubleMixed, DataPaths(other.path(), other.filePath("prefs.json")), preferences);
    resetPeak();
    before = statusKb("VmRSS");
    start = Clock::now();
    std::string text;
    const test::FakeBodyStream stream = test::legacyDataSetStream(kGames, kShotsPerGame);
    for (QByteArray piece = stream(); !piece.isEmpty(); piece = stream()) text.append(piece.constData(), piece.size());
    const json::Object answer = json::asObject(json::parse(text));
    heldWhole = mergeLegacyPull(answer, otherClassic, otherDm).games == kGames;
    report("the same pull held whole (no HTTP)", start, before, static_cast<qint64>(text.size()), heldWhole);
  }
  return pulled.success && committed && heldWhole ? 0 : 1;
}

}  // namespace
}  // namespace brumora

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  return brumora::run();
}
