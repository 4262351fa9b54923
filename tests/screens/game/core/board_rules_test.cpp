/*
 * Runs one scenario for a table of two disciplines and checks that the rules picked by the
 * discipline decide which stones a board holds and where stored positions land. The fixture builds
 * a fresh model from the current row and lays it out before the body reads it. The body first
 * starts an empty board, uses its geometry to turn two pixel points into metres, then starts a
 * second board that restores those metres. Both boards have the same size, so the pixel points
 * hold for either one.
 */
#include "board/core/board_model.h"

#include <gtest/gtest.h>

#include <QLineF>

#include <memory>
#include <string>
#include <vector>

namespace brumora {
namespace {

const QSizeF kRulesBoardSize(390, 800);

struct RulesCase {
  const char* name;
  GameDiscipline discipline;
  // Compared element by element, so the right numbers in ascending order would still fail the
  // classic row, which begins 1, 5, 2.
  std::vector<int> redNumbers;  // the red stones' numbers in the board's order
  std::size_t stones;           // all stones, pre-placed ones included
  // A numbered stone stored below the hog line lands on its bank spot, not where stored.
  bool undeliveredGoHome;
  // A stored position without a number lands on the side's pre-placed stone, not its first
  // numbered one.
  bool unnumberedIsPrePlaced;
};

class BoardRulesTest : public ::testing::TestWithParam<RulesCase> {
 protected:
  // A live board of the case's discipline, red to deliver its first stone, yellow with the hammer.
  void start(std::vector<StonePosition> positions) {
    const RulesCase& c = GetParam();
    model = std::make_unique<BoardModel>(
        BoardRules::of(c.discipline),
        BoardInputs{.currentTeam = "red",
                    .positions = {std::move(positions), 1},
                    .isLive = true,
                    .activeStoneNumber = 1},
        BoardReports{},
        BoardRules::of(c.discipline).prePlacedStones
            ? buildStaticStones(kRulesBoardSize, "yellow", DmGuardPlacement::point2Below)
            : std::vector<DmStaticStone>{});
    (void)model->layout(kRulesBoardSize);
  }
  // Skips pre-placed stones, so the result is always a numbered one. An absent stone gives -1,
  // which the callers pass to at(), where it is out of range.
  [[nodiscard]] int indexOf(const QString& team, int number) const {
    const auto& s = model->stones();
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (!s[i].isStatic && s[i].team == team && s[i].number == number) return static_cast<int>(i);
    }
    return -1;
  }

  std::unique_ptr<BoardModel> model;
};

TEST_P(BoardRulesTest, TheDisciplinesRulesChooseTheStonesAndWhereStoredPositionsLand) {
  const RulesCase& c = GetParam();
  start({});
  ASSERT_EQ(model->stones().size(), c.stones);
  std::vector<int> red;
  for (const BoardStone& s : model->stones()) {
    // The static check comes first, so the number is dereferenced just for delivered stones.
    if (s.team == "red" && !s.isStatic) red.push_back(*s.number);
  }
  EXPECT_EQ(red, c.redNumbers);

  const SheetGeometry& g = model->boardLayout().geometry;
  const QPointF belowHog(g.centerX + 40, g.hogY + 3 * model->boardLayout().r);
  const QPointF onIce = g.toPixels(0.3, 1.0);
  const auto metres = [&](QPointF p) { return g.toMeters(p); };
  // The geometry belongs to the first board, which the next start() destroys, so the points and
  // their metres are worked out as values before it.
  const QPointF belowHogM = metres(belowHog);
  const QPointF onIceM = metres(onIce);
  start({{.team = "yellow", .stoneNumber = 2, .xm = belowHogM.x(), .ym = belowHogM.y()},
         {.team = "red", .xm = onIceM.x(), .ym = onIceM.y()}});

  const BoardStone& yellow2 = model->stones().at(indexOf("yellow", 2));
  EXPECT_FALSE(yellow2.hidden);
  const QPointF bank = model->startSpots().at(indexOf("yellow", 2));
  EXPECT_LT(QLineF(yellow2.position, c.undeliveredGoHome ? bank : belowHog).length(), 1e-6);

  // Searches by place, since which stone took the unnumbered position is the question here. Hidden
  // stones are passed over, and the ASSERT below stops the test before a null pointer is read.
  const BoardStone* landed = nullptr;
  for (const BoardStone& s : model->stones()) {
    if (!s.hidden && QLineF(s.position, onIce).length() < 1e-6) landed = &s;
  }
  ASSERT_NE(landed, nullptr);
  EXPECT_EQ(landed->team, "red");
  EXPECT_EQ(landed->isStatic, c.unnumberedIsPrePlaced);
  if (!c.unnumberedIsPrePlaced) {
    EXPECT_EQ(landed->number, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Disciplines, BoardRulesTest,
    ::testing::Values(RulesCase{.name = "classic",
                                .discipline = GameDiscipline::classic,
                                .redNumbers = {1, 5, 2, 6, 3, 7, 4, 8},
                                .stones = 16,
                                .undeliveredGoHome = false,
                                .unnumberedIsPrePlaced = false},
                      RulesCase{.name = "mixed_doubles",
                                .discipline = GameDiscipline::doubleMixed,
                                .redNumbers = {1, 2, 3, 4, 5},
                                .stones = 12,
                                .undeliveredGoHome = true,
                                .unnumberedIsPrePlaced = true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora
