// A delivery recorded again replaces its whole snapshot: an empty one (every stone taken off the
// sheet) leaves none of the earlier recording's stones, in every store that records deliveries.
#include "records.h"
#include "storage/data_paths.h"
#include "storage/local_storage.h"
#include "storage/memory_game_store.h"
#include "storage/memory_preference_store.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace brumora {
namespace {

struct RecordAgainCase {
  const char* name;
  GameDiscipline discipline;
  bool device;       // the files of the data folder, else the in-memory store
  bool justStarted;  // recorded again by the next start while it still reads the lists
};

void PrintTo(const RecordAgainCase& c, std::ostream* os) { *os << c.name; }

class RecordDeliveryTest : public ::testing::TestWithParam<RecordAgainCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(_dir.isValid());
    if (GetParam().device) {
      _device = open();
    } else {
      _memory = std::make_unique<MemoryGameStore>(GetParam().discipline);
    }
  }

  [[nodiscard]] std::unique_ptr<LocalStorage> open() {
    return std::make_unique<LocalStorage>(GetParam().discipline, DataPaths(_dir.path()), _prefs);
  }
  [[nodiscard]] GameStore& store() {
    if (_device) return _device->gameStore();
    return *_memory;
  }

  // Stone counts by shot of game "g", end 1.
  [[nodiscard]] static std::map<std::int64_t, int> snapshots(GameStore& s) {
    std::map<std::int64_t, int> counts;
    for (const StonePosition& p : s.loadStonePositionsOfGame("g")) {
      if (p.endNumber == 1) ++counts[p.shotNumber];
    }
    return counts;
  }
  [[nodiscard]] static QString noteOf(GameStore& s, std::int64_t shot) {
    for (const ShotRecord& r : s.loadShotsOfGames({"g"})) {
      if (r.endNumber == 1 && r.shotNumber == shot) return r.note.value_or(QString());
    }
    return QStringLiteral("(none)");
  }

  QTemporaryDir _dir;
  MemoryPreferenceStore _prefs;
  std::unique_ptr<LocalStorage> _device;
  std::unique_ptr<MemoryGameStore> _memory;
};

TEST_P(RecordDeliveryTest, AnEmptySnapshotRecordedAgainLeavesNoStoneOfTheFirstRecording) {
  store().addGame(test::game("g"));
  for (std::int64_t n = 1; n <= 3; ++n) {
    store().recordDelivery(test::shot("g", 1, n),
                           {test::stone("g", 1, n, 0.2), test::stone("g", 1, n, 0.4), test::stone("g", 1, n, 0.6)});
  }
  ASSERT_EQ(snapshots(store()), (std::map<std::int64_t, int>{{1, 3}, {2, 3}, {3, 3}}));
  if (GetParam().justStarted) _device = open();

  store().recordDelivery(test::shot("g", 1, 3, "again"), {});
  const std::map<std::int64_t, int> expected{{1, 3}, {2, 3}};
  EXPECT_EQ(snapshots(store()), expected);
  EXPECT_EQ(noteOf(store(), 3), QStringLiteral("again"));

  // A shot recorded the first time with an empty sheet stores the shot alone.
  store().recordDelivery(test::shot("g", 1, 4, "first"), {});
  EXPECT_EQ(snapshots(store()), expected);
  EXPECT_EQ(noteOf(store(), 4), QStringLiteral("first"));

  if (!GetParam().device) return;
  auto fresh = open();
  EXPECT_EQ(snapshots(fresh->gameStore()), expected);
  EXPECT_EQ(noteOf(fresh->gameStore(), 3), QStringLiteral("again"));
}

INSTANTIATE_TEST_SUITE_P(
    Stores, RecordDeliveryTest,
    ::testing::Values(RecordAgainCase{"Classic", GameDiscipline::classic, true, false},
                      RecordAgainCase{"DoubleMixed", GameDiscipline::doubleMixed, true, false},
                      RecordAgainCase{"ClassicJustStarted", GameDiscipline::classic, true, true},
                      RecordAgainCase{"DoubleMixedJustStarted", GameDiscipline::doubleMixed, true, true},
                      RecordAgainCase{"InMemory", GameDiscipline::classic, false, false}),
    [](const ::testing::TestParamInfo<RecordAgainCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora
