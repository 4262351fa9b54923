// A game's deletion, and a tournament's with its games, is one change of every list it writes
// (the preferences among them): killed at any of its steps, on the worker or on the store's
// thread, it leaves at the next start every list as before it or every list as after it.
#include "records.h"
#include "storage/json_file_preference_store.h"
#include "storage/list_decoder.h"
#include "storage/local_storage.h"
#include "store_kinds.h"
#include "support/step_probe.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace brumora {
namespace {

// Everything the classic store holds, as text: its lists and every preference value (deletion
// records, end scores, lineups and tournaments among them).
struct DeletionHeld {
  std::string games, shots, stones, endScores, tournaments, preferences;
  friend bool operator==(const DeletionHeld&, const DeletionHeld&) = default;
};

// What the next start finds in the folder: its preferences file read, the store opened.
DeletionHeld deletionHeldAtNextStart(const QString& dir) {
  const DataPaths paths(dir);
  JsonFilePreferenceStore prefs(paths.preferencesFile());
  LocalStorage store(GameDiscipline::classic, paths, prefs);
  return {encodeRecordList(store.games().load(true)),
          encodeRecordList(store.deliveries().loadShots(true)),
          encodeRecordList(store.deliveries().loadStonePositions(true)),
          encodeRecordList(store.endScores().load()),
          encodeRecordList(store.tournaments().load(true)),
          prefs.snapshot().value_or(std::string())};
}

// Three recorded games, two of them of the tournament "t", each with shots, stone positions, end
// scores and lineups.
void seedDeletionFolder(const QString& dir) {
  const DataPaths paths(dir);
  JsonFilePreferenceStore prefs(paths.preferencesFile());
  LocalStorage store(GameDiscipline::classic, paths, prefs);
  store.tournaments().add(test::tournament("t"));
  for (const auto& [id, tournament] : {std::pair<QString, std::optional<QString>>{"a", QString("t")},
                                       {"keep", std::nullopt},
                                       {"b", QString("t")}}) {
    store.gameStore().addGame(test::game(id, tournament));
    for (int n = 1; n <= 4; ++n) {
      store.gameStore().recordDelivery(test::shot(id, 1, n), {test::stone(id, 1, n, 0.1 * n)});
    }
    store.endScores().upsert({id, 1, 1, 0});
    test::ClassicKind::saveLineup(store, id);
  }
}

test::StepProbeRun runDeletionProbe(const QString& dir, const QString& what, long killAt) {
  return test::runStepProbe(BRUMORA_STORAGE_PROBE, {"delete-steps", dir, what, QString::number(killAt)});
}

struct Deletion {
  const char* name;
  const char* what;  // as the probe takes it
};

class DeletionChangeTest : public ::testing::TestWithParam<Deletion> {};

// Killed just before each of its steps (a file written, flushed, renamed, linked or removed):
// the next start finds every list as before the deletion or every list as after it, and nothing
// of the change left over.
TEST_P(DeletionChangeTest, KillAtEachStepLeavesAllOldOrAllNew) {
  QTemporaryDir seeded;
  QTemporaryDir reference;
  ASSERT_TRUE(seeded.isValid() && reference.isValid());
  seedDeletionFolder(seeded.path());
  test::copyFolderFiles(seeded.path(), reference.path());
  const DeletionHeld before = deletionHeldAtNextStart(reference.path());
  const test::StepProbeRun whole = runDeletionProbe(reference.path(), GetParam().what, 1'000'000);
  ASSERT_FALSE(whole.killed);
  ASSERT_GT(whole.steps, 5);
  const DeletionHeld after = deletionHeldAtNextStart(reference.path());
  ASSERT_NE(before.games, after.games);
  ASSERT_NE(before.shots, after.shots);
  ASSERT_NE(before.stones, after.stones);
  ASSERT_NE(before.preferences, after.preferences);
  EXPECT_TRUE(test::changeLeftovers(reference.path()).isEmpty()) << test::changeLeftovers(reference.path()).join(' ').toStdString();

  int endedOld = 0;
  int endedNew = 0;
  for (long step = 0; step < whole.steps; ++step) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    test::copyFolderFiles(seeded.path(), dir.path());
    const test::StepProbeRun run = runDeletionProbe(dir.path(), GetParam().what, step);
    SCOPED_TRACE("step " + std::to_string(step) + ": " + run.killedAt.toStdString());
    ASSERT_TRUE(run.killed) << "the deletion finished before this step";

    const DeletionHeld found = deletionHeldAtNextStart(dir.path());
    EXPECT_TRUE(found == before || found == after) << "lists of both sides of the deletion";
    (found == before ? endedOld : endedNew) += 1;
    EXPECT_TRUE(test::changeLeftovers(dir.path()).isEmpty()) << test::changeLeftovers(dir.path()).join(' ').toStdString();
  }
  EXPECT_GT(endedOld, 0);
  EXPECT_GT(endedNew, 0);
  std::printf("%ld steps: %d kills left the old lists, %d the new ones\n", whole.steps, endedOld, endedNew);
}

INSTANTIATE_TEST_SUITE_P(Deletions, DeletionChangeTest,
                         ::testing::Values(Deletion{"Game", "game:b"}, Deletion{"TournamentWithGames", "tournament:t"}),
                         [](const ::testing::TestParamInfo<Deletion>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora
