// Large table arrays kept when a table goes and handed to the next one: the next table must be
// exactly what it is in fresh memory, and the kept memory must stay bounded.

#include "models/shot_record.h"
#include "stats/kept_blocks.h"
#include "stats/shot_table.h"

#include <gtest/gtest.h>

#include <QHash>

#include <cstring>
#include <memory>
#include <span>
#include <vector>

namespace brumora {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Enough deliveries for the table's shots to take a kept block, with names, percents, markers
// and odd team texts spread over them.
std::vector<ShotRecord> manyShots(int count, int seed) {
  std::vector<ShotRecord> shots;
  shots.reserve(std::size_t(count));
  for (int i = 0; i < count; ++i) {
    ShotRecord s;
    s.gameId = QStringLiteral("game-%1").arg(i / 160);
    s.endNumber = 1 + (i / 16) % 10;
    s.shotNumber = (i % 16 == 15 && seed % 2) ? 0 : 1 + i % 16;
    s.team = i % 2 ? QStringLiteral("red") : (i % 7 == 0 ? QStringLiteral("Yellow") : QStringLiteral("yellow"));
    if ((i + seed) % 3 != 0) s.playerName = QStringLiteral(" Player %1 ").arg((i + seed) % 11);
    if ((i + seed) % 10 != 0) s.scorePercent = 25 * ((i + seed) % 5);
    s.shotCategory = (i + seed) % 4 == 0 ? QStringLiteral("Hit ") : QStringLiteral("draw");
    shots.push_back(std::move(s));
  }
  return shots;
}

struct MadeFrom {
  const char* name;
  bool fromGameTables;
};

class KeptTableMemory : public ::testing::TestWithParam<MadeFrom> {
 protected:
  static std::unique_ptr<ShotTable> make(const std::vector<ShotRecord>& shots, bool fromGameTables) {
    if (!fromGameTables) return std::make_unique<ShotTable>(shots);
    // Every game's own table, as the shots' index keeps them.
    std::vector<std::unique_ptr<ShotTable>> games;
    QHash<QString, const ShotTable*> byId;
    for (std::size_t first = 0; first < shots.size();) {
      std::size_t end = first;
      while (end < shots.size() && shots[end].gameId == shots[first].gameId) ++end;
      games.push_back(std::make_unique<ShotTable>(std::span(shots).subspan(first, end - first)));
      byId.insert(shots[first].gameId, games.back().get());
      first = end;
    }
    return std::make_unique<ShotTable>(shots, [&byId](const QString& id) { return byId.value(id); });
  }
};

// The block holds another table's bytes: every field must still be the new table's own.
TEST_P(KeptTableMemory, ATableInAKeptBlockEqualsOneInFreshMemory) {
  const std::vector<ShotRecord> shots = manyShots(30'000, 1);
  keptBlocks::letGo();
  const std::unique_ptr<ShotTable> fresh = make(shots, GetParam().fromGameTables);
  ASSERT_GE(fresh->size() * sizeof(ShotTable::Shot), keptBlocks::kMinBytes);

  // The only kept block, filled with what another table would leave in it.
  void* block = keptBlocks::take(fresh->size() * sizeof(ShotTable::Shot));
  std::memset(block, 0x5A, fresh->size() * sizeof(ShotTable::Shot));
  keptBlocks::giveBack(block);
  const std::unique_ptr<ShotTable> reused = make(shots, GetParam().fromGameTables);
  ASSERT_EQ(static_cast<const void*>(reused->shots().data()), block);
  EXPECT_TRUE(*reused == *fresh);

  // And in the block of a table of another list.
  const void* other = nullptr;
  {
    const std::unique_ptr<ShotTable> before = make(manyShots(31'000, 2), GetParam().fromGameTables);
    other = before->shots().data();
  }
  const std::unique_ptr<ShotTable> after = make(shots, GetParam().fromGameTables);
  EXPECT_EQ(static_cast<const void*>(after->shots().data()), other);
  EXPECT_TRUE(*after == *fresh);
}

INSTANTIATE_TEST_SUITE_P(Builds, KeptTableMemory,
                         ::testing::Values(MadeFrom{"from_records", false}, MadeFrom{"from_game_tables", true}),
                         [](const ::testing::TestParamInfo<MadeFrom>& info) { return info.param.name; });

TEST(KeptBlocks, HandedToAnArrayThatFitsWithoutWastingMoreThanHalf) {
  keptBlocks::letGo();
  void* eight = keptBlocks::take(8 * kMiB);
  keptBlocks::giveBack(eight);
  void* two = keptBlocks::take(2 * kMiB);  // the kept block is more than twice as big
  EXPECT_NE(two, eight);
  void* six = keptBlocks::take(6 * kMiB);
  EXPECT_EQ(six, eight);
  void* nine = keptBlocks::take(9 * kMiB);  // too small while lent
  EXPECT_NE(nine, eight);
  for (void* b : {two, six, nine}) keptBlocks::giveBack(b);
  keptBlocks::letGo();
  EXPECT_EQ(keptBlocks::keptBytes(), 0u);
}

TEST(KeptBlocks, KeptMemoryStaysWithinItsBound) {
  keptBlocks::letGo();
  std::vector<void*> lent;
  for (int i = 0; i < 5; ++i) lent.push_back(keptBlocks::take(64 * kMiB));
  for (void* b : lent) keptBlocks::giveBack(b);
  EXPECT_EQ(keptBlocks::keptBytes(), keptBlocks::kKeepAtMost);
  // The newest are the ones kept.
  void* again = keptBlocks::take(64 * kMiB);
  EXPECT_TRUE(again == lent[2] || again == lent[3] || again == lent[4]);
  EXPECT_EQ(keptBlocks::keptBytes(), 128 * kMiB);
  keptBlocks::giveBack(again);
  keptBlocks::letGo();
}

}  // namespace
}  // namespace brumora
