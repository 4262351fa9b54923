// storage_probe import <data folder> <document> <address space limit in MB>
//   Imports the document into the classic store; prints "imported <counts>" or "failed: <why>".
// storage_probe import-steps <data folder> <document> <step>
//   Imports the document as the home screen does, counting the steps that change or flush files
//   on the way (rename, link, unlink, remove, fsync), and kills itself with SIGKILL just before
//   step <step> (from 0), naming it on standard error; with a step past the last, prints
//   "steps <count>" once the import is done.
// storage_probe delete-steps <data folder> game:<id>|tournament:<id> <step>
//   Deletes the classic store's game, or its tournament with its games, as the home screen does
//   (the work ahead on a worker thread, then the change), counting and killing as import-steps
//   does; prints "steps <count>" once the deletion is done and its worker's share has ended.
// storage_probe pull-steps <data folder> <pull answer> <step>
//   Merges the older back end's pull answer (a JSON file) into both stores as the pull does,
//   counting and killing as import-steps does; prints "steps <count>" once the merge is done.
// storage_probe record <data folder> <game id> <first delivery>
//   Records deliveries of one game from the given number on, each as the live screen stores it
//   (shot, stone snapshot, end score at each end's last shot, game update), and prints
//   "saved <n>" once the store calls for delivery n have returned. Runs until killed.
// storage_probe migrate <data folder> <kill point>
//   Runs the coordinate migration over both stores and prints "migrated <games>", or kills
//   itself with SIGKILL at the kill point: "progress:<permille>" (the first progress at or past
//   it), "shots-written" or "stones-written" (right after the classic list is written),
//   "dm-read" (as the mixed-doubles stones are about to be read), or "none".
#include "json/json.h"
#include "models/game.h"
#include "services/sync/service/legacy_sync_data.h"
#include "storage/data_paths.h"
#include "storage/import_result.h"
#include "storage/json_file_preference_store.h"
#include "storage/legacy_coords_migration.h"
#include "storage/local_storage.h"
#include "storage/thread_handover.h"

#include <QCoreApplication>
#include <QFile>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

#include <csignal>

#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <optional>
#include <string>

using namespace brumora;

namespace {

void die();

// Steps left before the kill; negative while the import is not running. The deletion's steps
// are made on two threads, one after the other.
std::atomic<long> gStepsLeft = -1;
std::atomic<long> gSteps = 0;

void step(const char* call, const char* path) {
  if (gStepsLeft.load() < 0) return;
  ++gSteps;
  if (gStepsLeft-- == 0) {
    std::fprintf(stderr, "killed at %s %s\n", call, path != nullptr ? path : "");
    std::fflush(stderr);
    die();
  }
}

// With `killAt` from 0 on, the import's steps are counted and it is killed before that one.
int import(const QString& dir, const QString& document, std::optional<long> limitMb,
           long killAt = -1) {
  if (limitMb) {
    const rlim_t bytes = static_cast<rlim_t>(*limitMb) * 1024 * 1024;
    const rlimit limit{bytes, bytes};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) return 4;
  }
  try {
    QFile file(document);
    if (!file.open(QIODevice::ReadOnly)) return 4;
    const QString text = QString::fromUtf8(file.readAll());
    const DataPaths paths(dir);
    JsonFilePreferenceStore prefs(paths.preferencesFile());
    LocalStorage store(GameDiscipline::classic, paths, prefs);
    LocalStorage doubleMixed(GameDiscipline::doubleMixed, paths, prefs);
    gStepsLeft = killAt;
    const ImportResult r = store.importAllDataFromJsonString(text, doubleMixed);
    gStepsLeft = -1;
    if (killAt >= 0) std::printf("steps %ld ", gSteps.load());
    std::printf("imported %d %d %d %d\n", r.teams, r.games, r.shots, r.stones);
    return 0;
  } catch (const std::bad_alloc&) {
    std::printf("crashed: allocation failure escaped the store\n");
    return 5;
  } catch (const std::exception& e) {
    std::printf("failed: %s\n", e.what());
    return 3;
  }
}

// With `killAt` from 0 on, the merge's steps are counted and it is killed before that one.
int pull(const QString& dir, const QString& answerFile, long killAt) {
  try {
    QFile file(answerFile);
    if (!file.open(QIODevice::ReadOnly)) return 4;
    const json::Value answer = json::parse(file.readAll().toStdString());
    const DataPaths paths(dir);
    JsonFilePreferenceStore prefs(paths.preferencesFile());
    LocalStorage classic(GameDiscipline::classic, paths, prefs);
    LocalStorage doubleMixed(GameDiscipline::doubleMixed, paths, prefs);
    gStepsLeft = killAt;
    const LegacyPullCounts added = mergeLegacyPull(json::asObject(answer), classic, doubleMixed);
    gStepsLeft = -1;
    std::printf("steps %ld pulled %lld\n", gSteps.load(), static_cast<long long>(added.games));
    return 0;
  } catch (const std::exception& e) {
    std::printf("failed: %s\n", e.what());
    return 3;
  }
}

int deletion(const QString& dir, const QString& what, long killAt) {
  try {
    const DataPaths paths(dir);
    JsonFilePreferenceStore prefs(paths.preferencesFile());
    LocalStorage store(GameDiscipline::classic, paths, prefs);
    (void)store.games().load(true);
    (void)store.deliveries().loadShots(true);
    (void)store.deliveries().loadStonePositions(true);
    gStepsLeft = killAt;
    const QString id = what.section(QLatin1Char(':'), 1);
    QCoro::waitFor(what.startsWith(QLatin1String("tournament:"))
                       ? store.gameStore().deleteTournamentWithGamesInBackground(id)
                       : store.gameStore().deleteGameInBackground(id));
    handover::waitForDone(*QThreadPool::globalInstance());
    gStepsLeft = -1;
    std::printf("steps %ld deleted\n", gSteps.load());
    return 0;
  } catch (const std::exception& e) {
    std::printf("failed: %s\n", e.what());
    return 3;
  }
}

constexpr int kShotsPerEnd = 16;

int record(const QString& dir, const QString& gameId, int first) {
  const DataPaths paths(dir);
  JsonFilePreferenceStore prefs(paths.preferencesFile());
  LocalStorage store(GameDiscipline::classic, paths, prefs);
  Game game;
  game.id = gameId;
  game.createdAt = DateTime::local(2026, 12, 14, 12, 0, 0);
  // A run killed after storing the game but before its first delivery starts from 1 again.
  const std::vector<Game> stored = store.games().load();
  const bool known = std::any_of(stored.begin(), stored.end(), [&](const Game& g) { return g.id == gameId; });
  if (!known) store.gameStore().addGame(game);
  // The kills are timed from here, so they land among deliveries however long opening took.
  std::printf("recording\n");
  std::fflush(stdout);
  for (int n = first;; ++n) {
    ShotRecord shot;
    shot.gameId = gameId;
    shot.endNumber = 1 + (n - 1) / kShotsPerEnd;
    shot.shotNumber = 1 + (n - 1) % kShotsPerEnd;
    shot.note = QStringLiteral("Бросок %1 \U0001F94C").arg(n) + QChar(0xD83D);
    shot.targetX = 0.25 + n * 1e-4;
    std::vector<StonePosition> snapshot;
    for (int k = 0; k < 1 + n % 8; ++k) {
      StonePosition p;
      p.gameId = gameId;
      p.endNumber = shot.endNumber;
      p.shotNumber = shot.shotNumber;
      p.x = 0.1 * k;
      p.y = 0.5;
      snapshot.push_back(p);
    }
    // As the live screen records a delivery: the shot and its snapshot as one change. A run
    // killed before it said "saved" records the same delivery again.
    store.deliveries().recordDelivery(shot, snapshot);
    if (shot.shotNumber == kShotsPerEnd) store.endScores().upsert(EndScore{gameId, shot.endNumber, 1, 0});
    game.finalRedScore = n;
    store.games().update(game);
    std::printf("saved %d\n", n);
    std::fflush(stdout);
  }
}

void die() {
  std::fflush(stdout);
  std::raise(SIGKILL);
}

int migrate(const QString& dir, const QString& killAt) {
  const DataPaths paths(dir);
  JsonFilePreferenceStore prefs(paths.preferencesFile());
  LocalStorage store(GameDiscipline::classic, paths, prefs);
  LocalStorage doubleMixed(GameDiscipline::doubleMixed, paths, prefs);
  LegacyCoordsStore classic = LegacyCoordsStore::of(store.deliveries());
  LegacyCoordsStore dm = LegacyCoordsStore::of(doubleMixed.deliveries());
  if (killAt == "shots-written") {
    classic.saveShots = [&store](std::vector<ShotRecord> s) {
      store.deliveries().saveShots(std::move(s));
      die();
    };
  } else if (killAt == "stones-written") {
    classic.saveStonePositions = [&store](std::vector<StonePosition> p, EncodedList text) {
      store.deliveries().saveStonePositions(std::move(p), std::move(text));
      die();
    };
  } else if (killAt == "dm-read") {
    dm.loadStonePositions = []() -> std::vector<StonePosition> {
      die();
      return {};
    };
  }
  LegacyCoordsMigration migration(prefs, classic, dm);
  if (killAt.startsWith("progress:")) {
    const double at = killAt.mid(9).toDouble() / 1000;
    migration.setProgress([at](const LegacyCoordsProgress& p) {
      if (p.fraction >= at) die();
    });
  }
  const int converted = migration.run();
  std::printf("migrated %d\n", converted);
  return 0;
}

template <class Fn>
Fn real(const char* name) {
  return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

// The calls by which the stores change or flush files, counted (and killed at) by import-steps.
extern "C" int rename(const char* from, const char* to) {
  step("rename", to);
  return real<int (*)(const char*, const char*)>("rename")(from, to);
}
extern "C" int link(const char* from, const char* to) {
  step("link", to);
  return real<int (*)(const char*, const char*)>("link")(from, to);
}
extern "C" int unlink(const char* path) {
  step("unlink", path);
  return real<int (*)(const char*)>("unlink")(path);
}
extern "C" int remove(const char* path) {
  step("remove", path);
  return real<int (*)(const char*)>("remove")(path);
}
extern "C" int fsync(int fd) {
  char path[512] = {};
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  if (::readlink(link.c_str(), path, sizeof(path) - 1) < 0) path[0] = 0;
  step("fsync", path);
  return real<int (*)(int)>("fsync")(fd);
}

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc == 5 && QByteArray(argv[1]) == "import") {
    return import(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                  std::atol(argv[4]));
  }
  if (argc == 5 && QByteArray(argv[1]) == "record") {
    return record(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                  std::atoi(argv[4]));
  }
  if (argc == 5 && QByteArray(argv[1]) == "import-steps") {
    return import(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), std::nullopt,
                  std::atol(argv[4]));
  }
  if (argc == 5 && QByteArray(argv[1]) == "delete-steps") {
    return deletion(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), std::atol(argv[4]));
  }
  if (argc == 5 && QByteArray(argv[1]) == "pull-steps") {
    return pull(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), std::atol(argv[4]));
  }
  if (argc == 4 && QByteArray(argv[1]) == "migrate") {
    return migrate(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
  }
  std::fprintf(stderr, "usage: storage_probe import|import-steps|delete-steps|pull-steps|record|migrate ...\n");
  return 2;
}
