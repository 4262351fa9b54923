// A recording process killed at random moments loses no delivery it reported saved and leaves
// every file readable.
#include "storage/data_paths.h"
#include "storage/json_file_preference_store.h"
#include "storage/local_storage.h"
#include "support/legacy_snapshot_fixture.h"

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
    LocalStorage store(GameDiscipline::classic, paths, prefs);
    std::set<int> shots;
    for (const ShotRecord& s : store.deliveries().loadShots(true)) {
      EXPECT_EQ(s.gameId, "game-1");
      const int n = static_cast<int>((s.endNumber - 1) * kShotsPerEnd + s.shotNumber);
      EXPECT_TRUE(shots.insert(n).second) << "delivery " << n << " stored twice in round " << round;
    }
    // Each delivery's snapshot holds 1 + n % 8 stones (as storage_probe records them): never
    // part of it, never twice, and only beside its shot.
    std::map<int, int> snapshots;
    for (const StonePosition& p : store.deliveries().loadStonePositions(true)) {
      ++snapshots[static_cast<int>((p.endNumber - 1) * kShotsPerEnd + p.shotNumber)];
    }
    for (const auto& [n, stones] : snapshots) {
      EXPECT_EQ(stones, 1 + n % 8) << "snapshot " << n << " in round " << round;
      EXPECT_TRUE(shots.contains(n)) << "snapshot " << n << " without its shot in round " << round;
    }
    for (const int n : shots) {
      // The very first delivery creates both files, whole, one after the other; every later one
      // goes into both as one change.
      if (n == 1 && saved == 0) continue;
      EXPECT_TRUE(snapshots.contains(n)) << "shot " << n << " without its snapshot in round " << round;
    }
    std::set<std::int64_t> ends;
    for (const EndScore& e : store.endScores().load()) ends.insert(e.endNumber);
    const std::vector<Game> games = store.games().load(true);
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
  // Enough deliveries for the kills to have met every step of one, even where each takes long
  // (a sanitizer build on a loaded machine records about one a kill).
  EXPECT_GE(saved, 12) << "the recorder barely ran";
  std::printf("%d deliveries recorded over 36 kills\n", saved);
}

// Old-format games of both disciplines, stored as an earlier version left them (fractions only),
// with the migration flag unset.
void seedOldFormatGames(const QString& dir) {
  const DataPaths paths(dir);
  JsonFilePreferenceStore prefs(paths.preferencesFile());
  const DateTime created = DateTime::local(2026, 11, 1, 10);
  const auto fill = [&](auto& store, BankLayout layout, const QString& prefix, int count) {
    std::vector<Game> games;
    std::vector<StonePosition> stones;
    std::vector<ShotRecord> shots;
    for (int i = 0; i < count; ++i) {
      Game game;
      game.id = prefix + QString::number(i);
      game.createdAt = created;
      games.push_back(game);
      const auto game_stones = testing::bankGame(game.id, layout, {0.45, 0.5});
      stones.insert(stones.end(), game_stones.begin(), game_stones.end());
      for (const StonePosition& p : game_stones) {
        if (p.team != "red" || p.stoneNumber != 1) continue;
        ShotRecord shot;
        shot.gameId = game.id;
        shot.endNumber = p.endNumber;
        shot.shotNumber = p.shotNumber;
        shot.targetX = 0.4;
        shot.targetY = 0.2;
        shots.push_back(shot);
      }
    }
    store.games().save(games);
    store.deliveries().saveShots(shots);
    store.deliveries().saveStonePositions(stones);
  };
  LocalStorage classic(GameDiscipline::classic, paths, prefs);
  fill(classic, BankLayout::classic, QStringLiteral("c"), 40);
  LocalStorage doubleMixed(GameDiscipline::doubleMixed, paths, prefs);
  fill(doubleMixed, BankLayout::doubleMixed, QStringLiteral("d"), 12);
}

// Runs the migration probe; whether it ended as asked (killed, or done with "migrated").
bool runMigrationProbe(const QString& dir, const QString& killAt) {
  QProcess probe;
  probe.start(BRUMORA_STORAGE_PROBE, {"migrate", dir, killAt});
  if (!probe.waitForFinished(120000)) return false;
  const QByteArray said = probe.readAllStandardOutput();
  if (killAt == "none") return probe.exitStatus() == QProcess::NormalExit && said.startsWith("migrated");
  return probe.exitStatus() == QProcess::CrashExit;
}

QByteArray bytesOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A migration killed at any of its steps loses no record and converts none twice: the next start
// finishes it, and every list ends byte for byte as one uninterrupted pass leaves it.
TEST(StorageCrashTest, KilledCoordinateMigrationResumesToTheSameData) {
  const QStringList lists = {"games.json", "shots.json", "stones.json",
                             "dm_games.json", "dm_shots.json", "dm_stones.json"};
  QTemporaryDir reference;
  ASSERT_TRUE(reference.isValid());
  seedOldFormatGames(reference.path());
  const QByteArray oldStones = bytesOf(reference.path() + "/stones.json");
  ASSERT_TRUE(runMigrationProbe(reference.path(), "none"));
  ASSERT_NE(bytesOf(reference.path() + "/stones.json"), oldStones) << "nothing was converted";

  for (const QString killAt : {"progress:0", "progress:300", "progress:500", "shots-written",
                               "stones-written", "dm-read", "progress:900", "progress:1000"}) {
    SCOPED_TRACE(killAt.toStdString());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    seedOldFormatGames(dir.path());
    ASSERT_TRUE(runMigrationProbe(dir.path(), killAt)) << "the probe was not killed there";
    {
      JsonFilePreferenceStore prefs(DataPaths(dir.path()).preferencesFile());
      EXPECT_NE(prefs.getBool("coords_meters_migrated_v1"), true);
    }
    ASSERT_TRUE(runMigrationProbe(dir.path(), "none"));
    for (const QString& list : lists) {
      EXPECT_EQ(bytesOf(dir.path() + "/" + list), bytesOf(reference.path() + "/" + list))
          << list.toStdString();
    }
    JsonFilePreferenceStore prefs(DataPaths(dir.path()).preferencesFile());
    EXPECT_EQ(prefs.getBool("coords_meters_migrated_v1"), true);
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.damaged*"}, QDir::Files).isEmpty());
  }
}

}  // namespace
}  // namespace brumora
