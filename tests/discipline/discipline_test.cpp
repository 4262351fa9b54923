/*
 * Checks that a Discipline value answers correctly for its kind of game, whichever way it was
 * made: from a store, from a kind plus a store, as a pair, or by default. Two tables drive most of
 * the checks, one row per discipline: the first covers the rules and labels of the live game, the
 * second what the other screens ask. The remaining tests cover the pair of disciplines, a null
 * store and the default value. The stores are in memory, and each test makes its own.
 */
#include "discipline/discipline.h"

#include "l10n/app_strings.h"
#include "storage/memory_game_store.h"
#include "storage/store_layout.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace brumora {
namespace {

// One row per discipline. The row's name becomes part of the test's name, so it may hold only
// letters, digits and underscores.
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
  // Compares shared pointers, so it has to be the same store object and not an equal one.
  EXPECT_EQ(d.store(), store);
  // Compares addresses: layout() must return the very object that StoreLayout::of gives for this
  // kind, not a copy of it.
  EXPECT_EQ(&d.layout(), &StoreLayout::of(c.kind));
  EXPECT_EQ(d.rules().shotsPerEnd, c.shotsPerEnd);
  EXPECT_EQ(d.rules().blankTransfersHammer, c.blankTransfersHammer);
  EXPECT_EQ(d.rules().pairs, c.pairs);
  // Both looks follow the same column as the pairs rule; a discipline that had one without the
  // other would need columns of its own.
  EXPECT_EQ(d.looks().prePlacedStones, c.pairs);
  EXPECT_EQ(d.looks().pairBars, c.pairs);
  EXPECT_EQ(d.labels().liveRoute, QLatin1String(c.liveRoute));
  EXPECT_EQ(d.labels().gameType, QLatin1String(c.gameType));
  EXPECT_EQ(d.isMixedDoubles(), c.kind == GameDiscipline::doubleMixed);
}

// A practice store of the other discipline: the discipline named wins, the store is kept.
TEST_P(DisciplineTest, ChosenKindOverridesTheStoresOwn) {
  const DisciplineCase& c = GetParam();
  // The store gets the opposite kind. If the kind were read from the store, the classic row would
  // see 10 shots per end instead of 16 and fail.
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

// What the screens outside the live game ask of the discipline: the ends of a new game, whether
// the saved games leave tournament games out, the tournament page's route and the words shown.
struct ScreenCase {
  const char* name;
  GameDiscipline kind;
  // What endsOf(6) returns: 6 for classic, but 8 for doubleMixed, so the chosen number does not
  // pass through unchanged there.
  int endsWhenSixChosen;
  bool tournamentGamesApart;
  const char* tournamentRoute;
  const char* shortNameEn;
  const char* shortNameRu;
  const char* badgeEn;
  bool tooFewIsPairs;
};

class DisciplineScreensTest : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(DisciplineScreensTest, AnswersWhatTheScreensAsk) {
  const ScreenCase& c = GetParam();
  const Discipline d = Discipline::over(std::make_shared<MemoryGameStore>(c.kind));
  EXPECT_EQ(d.rules().endsOf(6), c.endsWhenSixChosen);
  EXPECT_EQ(d.rules().tournamentGamesApart, c.tournamentGamesApart);
  EXPECT_EQ(d.labels().tournamentRoute, QLatin1String(c.tournamentRoute));
  // text() takes a pointer to a label member and the strings to read it from, so one Discipline
  // value answers in either language.
  EXPECT_EQ(d.text(&DisciplineLabels::shortName, AppStrings::english()), QString::fromUtf8(c.shortNameEn));
  EXPECT_EQ(d.text(&DisciplineLabels::shortName, AppStrings::russian()), QString::fromUtf8(c.shortNameRu));
  EXPECT_EQ(d.text(&DisciplineLabels::badge, AppStrings::english()), QString::fromUtf8(c.badgeEn));
  const AppStrings& en = AppStrings::english();
  EXPECT_EQ(d.text(&DisciplineLabels::tooFewTeams, en), c.tooFewIsPairs ? en.needTwoDmTeams() : en.needTwoTeams());
  // The other kind must differ, and asking twice must lead back to the start, so the two kinds map
  // onto each other.
  EXPECT_NE(Discipline::otherThan(c.kind), c.kind);
  EXPECT_EQ(Discipline::otherThan(Discipline::otherThan(c.kind)), c.kind);
}

INSTANTIATE_TEST_SUITE_P(
    Disciplines, DisciplineScreensTest,
    ::testing::Values(ScreenCase{"classic", GameDiscipline::classic, 6, true, "tournament", "Classic", "Классика",
                                 "Classic", false},
                      ScreenCase{"mixedDoubles", GameDiscipline::doubleMixed, 8, false, "dmTournament", "Double",
                                 "Дабл-микст", "DM", true}),
    [](const ::testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

// Home's list: one value per discipline, classic first, each over its own store.
TEST(DisciplineStore, BothKeepsEachStoreWithItsDiscipline) {
  auto classic = std::make_shared<MemoryGameStore>(GameDiscipline::classic);
  auto pairs = std::make_shared<MemoryGameStore>(GameDiscipline::doubleMixed);
  const std::vector<Discipline> both = Discipline::both(classic, pairs);
  // An ASSERT, because the indexing below is undefined on a shorter vector.
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0].kind(), GameDiscipline::classic);
  EXPECT_EQ(both[0].store(), classic);
  EXPECT_EQ(both[1].kind(), GameDiscipline::doubleMixed);
  EXPECT_EQ(both[1].store(), pairs);
}

// The kind comes from the store here, so a null store is an error rather than a fallback to
// classic; compare the default value below.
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
