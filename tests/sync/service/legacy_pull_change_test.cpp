// A pull from the older back end lands its games whole: the games of both disciplines with their
// shots, stone positions and end scores are stored all or none, whatever stops the pull (a kill
// at any of its steps, a write that fails), and the next pull brings in what is missing.
#include "json/json.h"
#include "services/sync/service/legacy_sync_data.h"
#include "storage/data_paths.h"
#include "storage/json_file_preference_store.h"
#include "storage/list_decoder.h"
#include "storage/local_storage.h"
#include "storage/memory_preference_store.h"
#include "support/step_probe.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace brumora {
namespace {

// The games side of both stores, as text.
struct Held {
  std::string games, shots, stones, endScores, dmGames, dmShots, dmStones, dmEndScores;
  friend bool operator==(const Held&, const Held&) = default;
};

void PrintTo(const Held& h, std::ostream* os) {
  *os << h.games.size() << " bytes of games, " << h.shots.size() << " of shots, " << h.stones.size()
      << " of stones, " << h.endScores.size() << " of end scores, " << h.dmGames.size() << " of pair games";
}

Held heldBy(LocalStorage& classic, LocalStorage& dm) {
  return {encodeRecordList(classic.games().load(true)),
          encodeRecordList(classic.deliveries().loadShots(true)),
          encodeRecordList(classic.deliveries().loadStonePositions(true)),
          encodeRecordList(classic.endScores().load()),
          encodeRecordList(dm.games().load(true)),
          encodeRecordList(dm.deliveries().loadShots(true)),
          encodeRecordList(dm.deliveries().loadStonePositions(true)),
          encodeRecordList(dm.endScores().load())};
}

// What the next start finds in the folder.
Held heldAtNextStart(const QString& dir) {
  const DataPaths paths(dir);
  JsonFilePreferenceStore prefs(paths.preferencesFile());
  LocalStorage classic(GameDiscipline::classic, paths, prefs);
  LocalStorage dm(GameDiscipline::doubleMixed, paths, prefs);
  return heldBy(classic, dm);
}

// A stored game with a delivery and an end score in each discipline.
void seedStored(LocalStorage& classic, LocalStorage& dm) {
  for (LocalStorage* store : {&classic, &dm}) {
    const QString id = store == &classic ? "old" : "dm-old";
    store->games().save({Game{.id = id, .createdAt = DateTime::utc(2024, 5, 1, 10, 0, 0)}});
    store->deliveries().saveShots({ShotRecord{.gameId = id, .playerName = "Old"}});
    store->deliveries().saveStonePositions({StonePosition{.gameId = id, .x = 0.5, .y = 0.5}});
    store->endScores().save({EndScore{.gameId = id, .redScore = 1}});
  }
}

// Games of both disciplines, each with deliveries, stone positions and end scores, and a tactics
// board that the pull stores ahead of them.
std::string answerText() {
  json::Array games;
  const auto package = [](const QString& id, bool dm) {
    json::Object g;
    g["id"] = json::str(id);
    g["createdAt"] = "2024-05-02T10:00:00.000Z";
    if (dm) g["discipline"] = "double_mixed";
    json::Array shots;
    json::Array stones;
    for (int n = 1; n <= 8; ++n) {
      json::Object s;
      s["gameId"] = json::str(id);
      s["endNumber"] = 1;
      s["shotNumber"] = n;
      s["playerName"] = "Pulled";
      shots.push_back(std::move(s));
      for (int k = 0; k < 4; ++k) {
        json::Object p;
        p["gameId"] = json::str(id);
        p["endNumber"] = 1;
        p["shotNumber"] = n;
        p["x"] = 0.1 * k + 0.01 * n;
        p["y"] = 0.5;
        stones.push_back(std::move(p));
      }
    }
    json::Array scores;
    for (int end = 1; end <= 2; ++end) {
      json::Object e;
      e["gameId"] = json::str(id);
      e["endNumber"] = end;
      e["redScore"] = end;
      e["yellowScore"] = 0;
      scores.push_back(std::move(e));
    }
    g["shots"] = std::move(shots);
    g["stones"] = std::move(stones);
    g["endScores"] = std::move(scores);
    return g;
  };
  games.push_back(package("n1", false));
  games.push_back(package("n2", false));
  games.push_back(package("d1", true));
  json::Object answer;
  answer["tactics"] = json::Array{json::parse(R"({"id":"b9","name":"Board","createdAt":"2024-05-01T10:00:00.000Z"})")};
  answer["games"] = std::move(games);
  return json::write(json::Value(std::move(answer)));
}

test::StepProbeRun runPullProbe(const QString& dir, const QString& answer, long killAt) {
  return test::runStepProbe(BRUMORA_STORAGE_PROBE, {"pull-steps", dir, answer, QString::number(killAt)});
}

// The pull killed just before each of its steps (a file written, flushed, renamed, linked or
// removed): the next start finds the games of both disciplines with all their records, or none of
// them, nothing left over, and the next pull then brings in what the first one would have.
TEST(LegacyPullChange, KillAtEachStepLeavesEveryGameWholeOrAbsent) {
  QTemporaryDir seeded;
  QTemporaryDir reference;
  QTemporaryDir work;
  ASSERT_TRUE(seeded.isValid() && reference.isValid() && work.isValid());
  {
    const DataPaths paths(seeded.path());
    JsonFilePreferenceStore prefs(paths.preferencesFile());
    LocalStorage classic(GameDiscipline::classic, paths, prefs);
    LocalStorage dm(GameDiscipline::doubleMixed, paths, prefs);
    seedStored(classic, dm);
  }
  const QString answer = work.path() + "/answer.json";
  const std::string text = answerText();
  {
    QFile file(answer);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(text));
  }
  test::copyFolderFiles(seeded.path(), reference.path());
  const Held before = heldAtNextStart(reference.path());
  const test::StepProbeRun whole = runPullProbe(reference.path(), answer, 1'000'000);
  ASSERT_FALSE(whole.killed);
  ASSERT_GT(whole.steps, 10);
  const Held after = heldAtNextStart(reference.path());
  ASSERT_NE(before.games, after.games);
  ASSERT_NE(before.dmStones, after.dmStones);
  ASSERT_NE(before.endScores, after.endScores);

  int endedOld = 0;
  int endedNew = 0;
  for (long step = 0; step < whole.steps; ++step) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    test::copyFolderFiles(seeded.path(), dir.path());
    const test::StepProbeRun run = runPullProbe(dir.path(), answer, step);
    SCOPED_TRACE("step " + std::to_string(step) + ": " + run.killedAt.toStdString());
    ASSERT_TRUE(run.killed) << "the pull finished before this step";

    const Held found = heldAtNextStart(dir.path());
    EXPECT_TRUE(found == before || found == after) << "games of both sides of the pull";
    (found == before ? endedOld : endedNew) += 1;
    EXPECT_TRUE(test::changeLeftovers(dir.path()).isEmpty()) << test::changeLeftovers(dir.path()).join(' ').toStdString();

    // Pulled again from there, the device ends where the uninterrupted pull left it.
    {
      const DataPaths paths(dir.path());
      JsonFilePreferenceStore prefs(paths.preferencesFile());
      LocalStorage classic(GameDiscipline::classic, paths, prefs);
      LocalStorage dm(GameDiscipline::doubleMixed, paths, prefs);
      (void)mergeLegacyPull(json::asObject(json::parse(text)), classic, dm);
      EXPECT_EQ(heldBy(classic, dm), after);
    }
  }
  EXPECT_GT(endedOld, 0);
  EXPECT_GT(endedNew, 0);
  std::printf("%ld steps: %d kills left the old games, %d the new ones\n", whole.steps, endedOld, endedNew);
}

struct FailingWrite {
  const char* name;
  QString blockedFile;  // a list file that cannot be replaced
  QString preference;   // or a preference whose write fails
};

// A write of the pull that fails, whichever list it is: the pull fails, no game of it is stored in
// either discipline (in the open stores and at the next start), the board stored before the games
// stays, and the next pull stores the games whole.
TEST(LegacyPullChange, AFailedWriteStoresNoGameOfThePull) {
  const FailingWrite cases[] = {
      {"classic games", "games.json", {}},
      {"classic shots", "shots.json", {}},
      {"classic stone positions", "stones.json", {}},
      {"classic end scores", {}, "end_scores"},
      {"pair games", "dm_games.json", {}},
      {"pair shots", "dm_shots.json", {}},
      {"pair stone positions", "dm_stones.json", {}},
      {"pair end scores", {}, "dm_end_scores"},
  };
  const json::Value answer = json::parse(answerText());
  for (const FailingWrite& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const DataPaths paths(dir.path());
    MemoryPreferenceStore prefs;
    std::optional<Held> before;
    {
      LocalStorage classic(GameDiscipline::classic, paths, prefs);
      LocalStorage dm(GameDiscipline::doubleMixed, paths, prefs);
      seedStored(classic, dm);
      before = heldBy(classic, dm);
    }
    LocalStorage classic(GameDiscipline::classic, paths, prefs);
    LocalStorage dm(GameDiscipline::doubleMixed, paths, prefs);
    const QString blocked = dir.path() + "/" + c.blockedFile + ".tmp/blocked";
    if (!c.blockedFile.isEmpty()) {
      ASSERT_TRUE(QDir().mkpath(blocked));
    }
    prefs.setWriteFailure([&](const QString& key) { return !c.preference.isEmpty() && key == c.preference; });
    EXPECT_THROW((void)mergeLegacyPull(json::asObject(answer), classic, dm), std::exception);
    prefs.setWriteFailure({});
    if (!c.blockedFile.isEmpty()) {
      ASSERT_TRUE(QDir(dir.path() + "/" + c.blockedFile + ".tmp").removeRecursively());
    }

    EXPECT_EQ(heldBy(classic, dm), *before) << "the open stores hold part of the pull";
    EXPECT_EQ(classic.tacticBoards().load(true).size(), 1U);
    EXPECT_TRUE(test::changeLeftovers(dir.path()).isEmpty()) << test::changeLeftovers(dir.path()).join(' ').toStdString();
    {
      LocalStorage reopened(GameDiscipline::classic, paths, prefs);
      LocalStorage reopenedDm(GameDiscipline::doubleMixed, paths, prefs);
      EXPECT_EQ(heldBy(reopened, reopenedDm), *before);
    }

    // The next pull finds the games missing and stores them whole.
    const LegacyPullCounts added = mergeLegacyPull(json::asObject(answer), classic, dm);
    EXPECT_EQ(added.games, 3);
    EXPECT_EQ(classic.games().load(true).size(), 3U);
    EXPECT_EQ(classic.deliveries().loadShots(true).size(), 1U + 16U);
    EXPECT_EQ(classic.deliveries().loadStonePositions(true).size(), 1U + 64U);
    EXPECT_EQ(classic.endScores().load().size(), 1U + 4U);
    EXPECT_EQ(dm.games().load(true).size(), 2U);
    EXPECT_EQ(dm.deliveries().loadStonePositions(true).size(), 1U + 32U);
    EXPECT_EQ(dm.endScores().load().size(), 1U + 2U);
  }
}

}  // namespace
}  // namespace brumora
