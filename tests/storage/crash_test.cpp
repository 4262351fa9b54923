// A recording process killed at random moments loses no delivery it reported saved and leaves
// every file readable.
#include "storage/data_paths.h"
#include "storage/json_file_preference_store.h"
#include "storage/local_storage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

namespace brumora {
namespace {

constexpr int kShotsPerEnd = 16;  // as storage_probe records them

// Runs the recorder for `millis` after it opened the store and kills it with SIGKILL; returns the last delivery it said
// was saved (or `last` when it said nothing).
int recordUntilKilled(const QString& dir, int last, int millis) {
  QProcess probe;
  probe.start(BRUMORA_STORAGE_PROBE, {"record", dir, "game-1", QString::number(last + 1)});
  EXPECT_TRUE(probe.waitForStarted(10000));
  // The window starts once the store is open (slow under sanitizers or a loaded machine).
  QByteArray said;
  QElapsedTimer opening;
  opening.start();
  while (!said.contains("recording\n") && probe.state() == QProcess::Running && opening.elapsed() < 60000) {
    probe.waitForReadyRead(100);
    said += probe.readAllStandardOutput();
  }
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < millis && probe.state() == QProcess::Running) {
    probe.waitForReadyRead(std::max<int>(1, millis - static_cast<int>(clock.elapsed())));
    said += probe.readAllStandardOutput();
  }
  probe.kill();
  probe.waitForFinished(10000);
  said += probe.readAllStandardOutput();
  EXPECT_EQ(probe.exitStatus(), QProcess::CrashExit) << "the recorder ended by itself";
  for (const QByteArray& line : said.split('\n')) {
    if (line.startsWith("saved ")) last = std::max(last, line.mid(6).toInt());
  }
  return last;
}

TEST(StorageCrashTest, KilledRecorderLosesNoReportedDeliveryAndLeavesNoTornFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  std::mt19937 random(20261214);
  int saved = 0;
  for (int round = 0; round < 36; ++round) {
    // Mostly short runs, so kills land at every step of a delivery, not only between them.
    const int millis = 40 + static_cast<int>(random() % (round % 4 == 0 ? 400 : 120));
    saved = recordUntilKilled(dir.path(), saved, millis);

    const DataPaths paths(dir.path());
    JsonFilePreferenceStore prefs(paths.preferencesFile());
    LocalStorage store(paths, prefs);
    std::set<int> shots;
    for (const ShotRecord& s : store.loadShots(true)) {
      EXPECT_EQ(s.gameId, "game-1");
      shots.insert(static_cast<int>((s.endNumber - 1) * kShotsPerEnd + s.shotNumber));
    }
    std::set<int> snapshots;
    for (const StonePosition& p : store.loadStonePositions(true)) {
      snapshots.insert(static_cast<int>((p.endNumber - 1) * kShotsPerEnd + p.shotNumber));
    }
    std::set<std::int64_t> ends;
    for (const EndScore& e : store.loadEndScores()) ends.insert(e.endNumber);
    const std::vector<Game> games = store.loadGames(true);
    ASSERT_EQ(games.size(), saved > 0 ? 1u : games.size()) << "round " << round;
    if (saved > 0) {
      EXPECT_GE(games[0].finalRedScore.value_or(0), saved) << "round " << round;
    }
    for (int n = 1; n <= saved; ++n) {
      ASSERT_TRUE(shots.contains(n)) << "delivery " << n << " lost in round " << round;
      ASSERT_TRUE(snapshots.contains(n)) << "snapshot " << n << " lost in round " << round;
    }
    for (int end = 1; end <= saved / kShotsPerEnd; ++end) {
      ASSERT_TRUE(ends.contains(end)) << "end " << end << " lost in round " << round;
    }
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.damaged*"}, QDir::Files).isEmpty());
  }
  EXPECT_GT(saved, 36) << "the recorder barely ran";
  std::printf("%d deliveries recorded over 36 kills\n", saved);
}

}  // namespace
}  // namespace brumora
