#include "discipline/discipline.h"

#include "storage/memory_game_store.h"
#include "storage/store_layout.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace brumora {
namespace {

struct DisciplineCase {
  const char* name;
  GameDiscipline kind;
  std::int64_t shotsPerEnd;
  bool blankTransfersHammer;
  bool pairs;
  const char* liveRoute;
  const char* gameType;
};

class DisciplineTest : public ::testing::TestWithParam<DisciplineCase> {};

// Chosen from a store, the discipline is the store's and carries that store, its files and the
// rules, route and summary word of its games.
TEST_P(DisciplineTest, OverAStoreTakesTheStoresDiscipline) {
  const DisciplineCase& c = GetParam();
  auto store = std::make_shared<MemoryGameStore>(c.kind);
  const Discipline d = Discipline::over(store);
  EXPECT_EQ(d.kind(), c.kind);
  EXPECT_EQ(d.store(), store);
  EXPECT_EQ(&d.layout(), &StoreLayout::of(c.kind));
  EXPECT_EQ(d.rules().shotsPerEnd, c.shotsPerEnd);
  EXPECT_EQ(d.rules().blankTransfersHammer, c.blankTransfersHammer);
  EXPECT_EQ(d.rules().pairs, c.pairs);
  EXPECT_EQ(d.looks().prePlacedStones, c.pairs);
  EXPECT_EQ(d.looks().pairBars, c.pairs);
  EXPECT_EQ(d.labels().liveRoute, QLatin1String(c.liveRoute));
  EXPECT_EQ(d.labels().gameType, QLatin1String(c.gameType));
  EXPECT_EQ(d.isMixedDoubles(), c.kind == GameDiscipline::doubleMixed);
}

// A practice store of the other discipline: the discipline named wins, the store is kept.
TEST_P(DisciplineTest, ChosenKindOverridesTheStoresOwn) {
  const DisciplineCase& c = GetParam();
  const GameDiscipline other =
      c.kind == GameDiscipline::classic ? GameDiscipline::doubleMixed : GameDiscipline::classic;
  auto store = std::make_shared<MemoryGameStore>(other);
  const Discipline d = Discipline::of(c.kind, store);
  EXPECT_EQ(d.kind(), c.kind);
  EXPECT_EQ(d.store(), store);
  EXPECT_EQ(d.rules().shotsPerEnd, c.shotsPerEnd);
  EXPECT_EQ(d.labels().liveRoute, QLatin1String(c.liveRoute));
}

INSTANTIATE_TEST_SUITE_P(
    Disciplines, DisciplineTest,
    ::testing::Values(
        DisciplineCase{"classic", GameDiscipline::classic, 16, false, false, "game", "classic"},
        DisciplineCase{"mixedDoubles", GameDiscipline::doubleMixed, 10, true, true, "dmGame",
                       "double_mixed"}),
    [](const ::testing::TestParamInfo<DisciplineCase>& info) { return std::string(info.param.name); });

TEST(DisciplineStore, OverNoStoreIsRefused) {
  EXPECT_THROW((void)Discipline::over(nullptr), std::logic_error);
}

TEST(DisciplineStore, DefaultIsClassicWithoutStore) {
  const Discipline d;
  EXPECT_EQ(d.kind(), GameDiscipline::classic);
  EXPECT_EQ(d.store(), nullptr);
  EXPECT_EQ(d.rules().shotsPerEnd, 16);
}

}  // namespace
}  // namespace brumora
