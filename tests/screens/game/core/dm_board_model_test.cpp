/*
 * Checks the board model under the mixed doubles rules, where two pre-placed stones without
 * numbers lie beside ten numbered ones. The fixture builds a model, sends it inputs, lays it out
 * and then places the active stone, which has to wait until a layout exists. Tests then drag
 * stones or send new position lists and read back the stones, the exported positions or the log of
 * reports. Much of it concerns who decides where a pre-placed stone lies: its start, the stored
 * positions or the user's drag.
 */
#include "board/core/board_model.h"

#include "board_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace brumora {
namespace {

using testing::dist;
using testing::dragInSteps;
using testing::ReportLog;

const QSizeF kDmBoardSize(390, 800);

// Fills in metres only, so a stored stone lands on the same spot of the sheet at any board size.
StonePosition numberedAt(const QString& team, int number, double xm, double ym) {
  return {.team = team, .stoneNumber = number, .xm = xm, .ym = ym};
}

// A position without a number means a pre-placed stone. The side alone tells which of the two it
// is.
StonePosition staticAt(const QString& team, double xm, double ym) {
  return {.team = team, .xm = xm, .ym = ym};
}

// Each test works on the model that start() creates. The helpers read the model's present layout,
// so their pixel values follow a resize.
class DmBoardModelTest : public ::testing::Test {
 protected:
  // A live board on `size` with red (hammer yellow) to deliver stone `active`; the deferred hog
  // placement has run. The pre-placed stones are yellow's house stone and red's guard.
  void start(std::vector<StonePosition> positions = {}, QSizeF size = kDmBoardSize,
             std::optional<int> active = 1, bool live = true) {
    // A new model on each call, so a test can run several cases from a clean board. The log and
    // the revision belong to the fixture and carry on.
    model = std::make_unique<BoardModel>(
        BoardRules::of(GameDiscipline::doubleMixed), BoardInputs{}, BoardReports{},
        buildStaticStones(size, "yellow", DmGuardPlacement::point2Below));
    model->setReports(log.reports());
    (void)model->update({.currentTeam = "red",
                         .positions = {std::move(positions), ++revision},
                         .isLive = live,
                         .activeStoneNumber = active});
    // layout() returns true when the active stone still has to be placed, and the placement is run
    // only then.
    if (model->layout(size)) model->placeDeferredActiveStone();
  }

  // Skips pre-placed stones and returns -1 when no numbered stone matches. stone() uses the result
  // directly, so it may be called only for stones that exist.
  [[nodiscard]] int index(const QString& team, int number) const {
    for (int i = 0; i < int(model->stones().size()); ++i) {
      const BoardStone& s = model->stones()[i];
      if (!s.isStatic && s.team == team && s.number == number) return i;
    }
    return -1;
  }
  [[nodiscard]] const BoardStone& stone(const QString& team, int number) const {
    return model->stones()[index(team, number)];
  }
  // Pre-placed stones follow the ten numbered ones: yellow's house stone, then red's guard.
  static constexpr int kHouse = 10;
  // Index of red's guard when the hammer is yellow's, as start() sets it up.
  static constexpr int kGuard = 11;
  [[nodiscard]] const BoardStone& at(int i) const { return model->stones()[i]; }
  [[nodiscard]] const SheetGeometry& geometry() const { return model->boardLayout().geometry; }
  // Takes metres and returns pixels, for placing stones. metresOf() goes the other way and gives a
  // stone's place in metres.
  [[nodiscard]] QPointF metres(double xm, double ym) const { return geometry().toPixels(xm, ym); }
  [[nodiscard]] QPointF metresOf(int i) const { return geometry().toMeters(at(i).position); }
  [[nodiscard]] double r() const { return model->boardLayout().r; }
  [[nodiscard]] double d() const { return model->boardLayout().diameter(); }
  // Expects a number from 1 to 5, since the result is dereferenced without a check.
  [[nodiscard]] QPointF bankSpot(const QString& team, int number) const {
    return *geometry().bankSpot(BankLayout::doubleMixed, team, number);
  }
  void newPositions(std::vector<StonePosition> positions) {
    // Starts from the model's present inputs, so side, live state and active stone stay as they
    // are and only the positions change, under a new revision.
    BoardInputs inputs = model->inputs();
    inputs.positions = {std::move(positions), ++revision};
    if (model->update(std::move(inputs))) model->placeDeferredActiveStone();
  }

  // Null until a test calls start().
  std::unique_ptr<BoardModel> model;
  ReportLog log;
  // Raised before each list is sent and not set back by start(), so no two lists in a test share a
  // revision.
  std::uint64_t revision = 0;
};

TEST_F(DmBoardModelTest, NewEndShowsTwoBanksOfThreePlusTwoThePrePlacedStonesAndTheActiveStone) {
  // Built by hand because start() would place the active stone at once, and this test looks at the
  // board between the layout and that step.
  BoardModel fresh(BoardRules::of(GameDiscipline::doubleMixed), {.currentTeam = "red", .isLive = true, .activeStoneNumber = 1}, {},
                     buildStaticStones(kDmBoardSize, "yellow", DmGuardPlacement::point2Below));
  ASSERT_TRUE(fresh.layout(kDmBoardSize)) << "the active stone waits for the first frame";
  ASSERT_EQ(fresh.stones().size(), 12u);
  const BoardLayout& l = fresh.boardLayout();
  // Expected heights of the two bank rows. They lie 2.1 radii apart, a little more than a
  // diameter, so the stones of the two rows do not touch.
  const double row1 = l.geometry.hogY + 1.1 * l.r;
  const double row2 = row1 + 2.1 * l.r;
  for (int i = 0; i < 10; ++i) {
    const BoardStone& s = fresh.stones()[i];
    // Five numbers per side in a row: index 3 is red 4, index 7 is yellow 3.
    const int number = i % 5 + 1;
    EXPECT_EQ(s.team, i < 5 ? "red" : "yellow");
    EXPECT_EQ(s.number, number);
    EXPECT_FALSE(s.isStatic || s.hidden);
    EXPECT_EQ(s.position, fresh.startSpots()[i]);
    EXPECT_NEAR(s.position.y(), number <= 3 ? row1 : row2, 1e-9) << i;
    if (number > 3) {
      // Three places back in the list is the stone above: 4 sits under 1 and 5 under 2.
      EXPECT_DOUBLE_EQ(s.position.x(), fresh.stones()[i - 3].position.x()) << "under 1 and 2";
    }
  }
  const BoardStone& house = fresh.stones()[kHouse];
  const BoardStone& guard = fresh.stones()[kGuard];
  EXPECT_TRUE(house.isStatic && guard.isStatic);
  EXPECT_EQ(house.team, "yellow");
  EXPECT_EQ(guard.team, "red");
  EXPECT_FALSE(house.number || guard.number);
  // y in metres is zero at the tee and grows towards the hog line, so yellow's stone lies behind
  // the tee and red's guard in front of it.
  EXPECT_NEAR(l.geometry.toMeters(house.position).y(), -0.46453, 1e-5);
  EXPECT_NEAR(l.geometry.toMeters(guard.position).y(), 3.95647, 1e-5);

  fresh.placeDeferredActiveStone();
  // Only this step takes red 1 out of the bank. Until then it stood at its start spot like the
  // others.
  EXPECT_EQ(fresh.activeStoneIndex(), 0);
  EXPECT_EQ(fresh.stones()[0].position, l.hogSpot());
  EXPECT_FALSE(fresh.layout(kDmBoardSize)) << "same size and pre-placed stones change nothing";
}

TEST_F(DmBoardModelTest, AFreshEndExportsTenNumberedStonesThenThePrePlacedOnesWithoutNumber) {
  start();
  const auto out = model->exportPositionsForShot("g1", 2, 1);
  ASSERT_EQ(out.size(), 12u);
  for (int i = 0; i < 12; ++i) {
    const StonePosition& p = out[i];
    EXPECT_EQ(p.gameId, "g1");
    EXPECT_EQ(p.endNumber, 2);
    EXPECT_EQ(p.shotNumber, 1);
    // Exported stones carry metres as well as fractions of the board size.
    ASSERT_TRUE(p.xm && p.ym);
    EXPECT_DOUBLE_EQ(p.x, at(i).position.x() / kDmBoardSize.width());
    EXPECT_DOUBLE_EQ(p.y, at(i).position.y() / kDmBoardSize.height());
    if (i < 10) {
      EXPECT_EQ(p.team, i < 5 ? "red" : "yellow");
      EXPECT_EQ(p.stoneNumber, i % 5 + 1);
    } else {
      EXPECT_FALSE(p.stoneNumber);
    }
  }
  EXPECT_EQ(out[10].team, "yellow");
  EXPECT_NEAR(*out[10].ym, -0.46453, 1e-5);
  EXPECT_EQ(out[11].team, "red");
  EXPECT_NEAR(*out[11].ym, 3.95647, 1e-5);

  // A stone out of play and a pre-placed stone taken out are left out.
  model->markStoneOut("yellow", 2);
  model->markStaticStoneOut("red", 0);
  // Twelve less yellow 2 and the guard leaves ten. The house stone is now last, still after the
  // numbered ones.
  const auto fewer = model->exportPositionsForShot("g1", 2, 1);
  EXPECT_EQ(fewer.size(), 10u);
  EXPECT_EQ(fewer.back().team, "yellow");
  EXPECT_FALSE(fewer.back().stoneNumber);

  // Without a layout there is no size to convert with, so the export is empty rather than filled
  // with zeros.
  BoardModel unlaid(BoardRules::of(GameDiscipline::doubleMixed));
  EXPECT_TRUE(unlaid.exportPositionsForShot("g1", 1, 1).empty());
}

TEST_F(DmBoardModelTest, TheDraggedStonePushesATouchingStoneTwiceTheOverlap) {
  struct Case {
    const char* name;
    int target;  // stone index, -1: red 2
  };
  // Both kinds of stone must react to a push in the same way, so one set of checks runs for each.
  for (const Case c : {Case{"numbered stone", -1}, Case{"pre-placed guard", kGuard}}) {
    SCOPED_TRACE(c.name);
    start();
    // Looked up after start(), because each case has its own model.
    const int target = c.target < 0 ? index("red", 2) : c.target;
    const QPointF other = metres(0.8, 2.0);
    if (c.target < 0) {
      model->setStonePosition("red", 2, other);
    } else {
      model->setStaticStonePosition("red", 0, other);
    }
    const int active = index("red", 1);
    // The centres are exactly one diameter apart, so whatever the stone is dragged upwards becomes
    // overlap.
    model->setStonePosition("red", 1, other + QPointF(0, d()));  // touching, below
    model->dragStart(active);
    // Dragged 3 px up, the stones overlap by 3, and the other one is pushed 6 px. The distance
    // ends at d - 3 + 6 = d + 3.
    model->dragUpdate(active, QPointF(0, -3));
    model->dragEnd(active);
    EXPECT_NEAR(at(target).position.y(), other.y() - 6, 1e-9);
    EXPECT_NEAR(at(target).position.x(), other.x(), 1e-9);
    EXPECT_NEAR(dist(at(target).position, at(active).position), d() + 3, 1e-9)
        << "a gap as wide as the overlap";
  }
}

TEST_F(DmBoardModelTest, TwoStonesThatAreNotDraggedMoveApartByHalfTheOverlapEach) {
  start();
  const QPointF a = metres(0, 1.0);
  // Three touching stones in a column: yellow 2 on top, yellow 1 below it and the dragged red 1 at
  // the bottom.
  model->setStonePosition("yellow", 1, a);
  model->setStonePosition("yellow", 2, a - QPointF(0, d()));  // touching, above
  const int active = index("red", 1);
  model->setStonePosition("red", 1, a + QPointF(0, d()));
  model->dragStart(active);
  model->dragUpdate(active, QPointF(0, -2));  // yellow 1 goes 4 px into yellow 2
  model->dragEnd(active);
  // Red's 2 px push yellow 1 up by 4, into yellow 2. Each yellow stone then gives way by half of
  // that: yellow 1 goes back 2 and ends 2 px up, yellow 2 goes up 2, and they just touch again.
  const QPointF y1 = stone("yellow", 1).position;
  const QPointF y2 = stone("yellow", 2).position;
  EXPECT_NEAR(y1.y(), a.y() - 2, 1e-9);
  EXPECT_NEAR(y2.y(), a.y() - d() - 2, 1e-9);
  EXPECT_NEAR(dist(y1, y2), d(), 1e-9);
}

TEST_F(DmBoardModelTest, AStoneTakenOutReportsWhetherItWasPrePlaced) {
  struct Case {
    const char* name;
    int stone;  // -1: red 3
    int number;
    bool isStatic;
    QString team;
  };
  for (const Case& c : {Case{"guard", kGuard, 0, true, "red"},
                        Case{"house stone", kHouse, 0, true, "yellow"},
                        Case{"numbered", -1, 3, false, "red"}}) {
    SCOPED_TRACE(c.name);
    // start() replaces the model but not the log, so the reports of the previous case would be
    // found first.
    log.all.clear();
    start();
    const int i = c.stone < 0 ? index("red", 3) : c.stone;
    // Red 3 starts in the bank, so it is put on the ice first. The pre-placed stones already lie
    // there.
    if (c.stone < 0) model->setStonePosition("red", 3, metres(1.0, 2.0));
    const QPointF from = at(i).position;
    // Ends with the centre one radius beyond the left side line, in four steps as a real drag
    // would.
    dragInSteps(*model, i, QPointF(model->boardLayout().left - r(), from.y()), 4);
    const auto out = log.first("out");
    ASSERT_TRUE(out);
    EXPECT_EQ(out->team, c.team);
    EXPECT_EQ(out->number, c.number);
    EXPECT_EQ(out->isStatic, c.isStatic);
    // The report names the place where the drag began, not the last place before the stone left.
    EXPECT_EQ(out->from, from);
    EXPECT_TRUE(at(i).hidden);
    // Leaving the board and moving on it exclude each other, so no move is reported here.
    EXPECT_FALSE(log.first("moved"));
  }
}

TEST_F(DmBoardModelTest, APrePlacedStoneLeftInPlayIsRememberedBeforeTheMoveIsReported) {
  start();
  bool rememberedWhenMoved = false;
  BoardReports reports = log.reports();
  // Replaces one callback and keeps the others logging. The check has to run inside it, because
  // afterwards the order of the two steps could no longer be seen.
  reports.onStoneMoved = [&](QPointF, const QString&) {
    rememberedWhenMoved = model->movedStatics().contains(kGuard);
  };
  model->setReports(reports);
  const QPointF target = metres(0.5, 3.0);
  dragInSteps(*model, kGuard, target, 3);
  EXPECT_TRUE(rememberedWhenMoved);
  const auto shift = log.first("shift");
  ASSERT_TRUE(shift);
  EXPECT_TRUE(shift->isStatic);
  EXPECT_EQ(shift->number, 0);
  // The move itself is absent from the log because its callback was replaced above.
  EXPECT_EQ(log.kinds(), (std::vector<QString>{"panStarted", "shift"}));

  // The saved positions of the previous delivery come again: the guard stays where it was left.
  newPositions({numberedAt("red", 1, 0.1, 0.2), staticAt("yellow", 0.3, -0.2),
                staticAt("red", 0, 3.9)});
  // The list places the guard at y 3.9, but the user's drag wins. The house stone was not dragged,
  // so it takes the stored place.
  EXPECT_EQ(at(kGuard).position, target);
  EXPECT_NEAR(metresOf(kHouse).x(), 0.3, 1e-9);

  // An empty list (a new end) forgets it and puts every stone at its start.
  newPositions({});
  // Dropping the remembered drags matters for the next end, whose pre-placed stones would
  // otherwise ignore their stored positions.
  EXPECT_TRUE(model->movedStatics().empty());
  for (int i = 0; i < 12; ++i) {
    if (i == 0) continue;  // the active stone went back to its hog spot
    EXPECT_EQ(at(i).position, model->startSpots()[i]) << i;
    EXPECT_FALSE(at(i).hidden) << i;
  }
}

TEST_F(DmBoardModelTest, AfterAnUndoTheStoredPositionsTakeThePrePlacedStonesTheUserDragged) {
  const std::vector<StonePosition> before = {numberedAt("red", 1, 0.1, 0.2),
                                             staticAt("yellow", 0.3, -0.2), staticAt("red", 0, 3.9)};
  start(before);
  dragInSteps(*model, kGuard, metres(0.5, 3.0), 3);
  dragInSteps(*model, kHouse, metres(0.9, -0.6), 3);
  // Both pre-placed stones count as moved now, so without the next step the stored list would
  // leave them where they were dragged.
  ASSERT_EQ(model->movedStatics(), (std::set<int>{kHouse, kGuard}));

  // Has to come before the positions are sent. It lets the same list as before take effect again,
  // this time over the user's drags as well.
  model->invalidatePositionsForUndo();
  newPositions(before);
  EXPECT_TRUE(model->movedStatics().empty());
  EXPECT_NEAR(metresOf(kHouse).x(), 0.3, 1e-9);
  EXPECT_NEAR(metresOf(kHouse).y(), -0.2, 1e-9);
  EXPECT_NEAR(metresOf(kGuard).x(), 0, 1e-9);
  EXPECT_NEAR(metresOf(kGuard).y(), 3.9, 1e-9);
}

TEST_F(DmBoardModelTest, RestoreSendsNumberedStonesStoredBelowTheHogLineToTheirBank) {
  // Red 2 is the active stone here, which leaves red 1 free to be placed from the list.
  start({}, kDmBoardSize, 2);
  const double hogYm = sheet::kHogToTee;
  // The limit lies half a radius below the hog line. Red 1 is stored 0.05 m beyond it and yellow 1
  // is 0.02 m short of it.
  const double halfRadius = sheet::kStoneRadius / 2;
  newPositions({
      numberedAt("red", 1, 0.3, hogYm + halfRadius + 0.05),      // well below: bank
      numberedAt("yellow", 1, -0.4, hogYm + halfRadius - 0.02),  // just below: kept
      numberedAt("YELLOW", 2, 0.2, 1.5),                         // side in capitals
      staticAt("red", 0.1, 4.0),
      staticAt("yellow", 0.0, -0.5),
  });
  EXPECT_EQ(stone("red", 1).position, bankSpot("red", 1));
  EXPECT_FALSE(stone("red", 1).hidden);
  EXPECT_NEAR(geometry().toMeters(stone("yellow", 1).position).y(), hogYm + halfRadius - 0.02,
              1e-9);
  // The side is matched without regard to capitals, so the stone stored as YELLOW is found.
  EXPECT_NEAR(geometry().toMeters(stone("yellow", 2).position).y(), 1.5, 1e-9);
  EXPECT_NEAR(metresOf(kGuard).y(), 4.0, 1e-9);
  EXPECT_NEAR(metresOf(kHouse).y(), -0.5, 1e-9);
  // Stones the positions do not name left play earlier; the active stone waits on its hog spot.
  EXPECT_TRUE(stone("red", 3).hidden);
  EXPECT_TRUE(stone("yellow", 5).hidden);
  EXPECT_EQ(stone("red", 2).position, model->boardLayout().hogSpot());
  EXPECT_FALSE(stone("red", 2).hidden);
}

TEST_F(DmBoardModelTest, ResizeKeepsIceStonesInMetresAndTheWaitingActiveStoneOnItsHogSpot) {
  start();
  // One stone of each kind before the resize: yellow 1 on the ice, yellow 4 out, red 4 still in
  // the bank and red 1 waiting at the hog line.
  model->setStonePosition("yellow", 1, metres(0.3, 1.0));
  model->markStoneOut("yellow", 4);
  const QSizeF wider(600, 700);
  EXPECT_FALSE(model->layout(wider)) << "a resize needs no deferred placement";
  // The expected spot is read from the new layout, so the stone must have moved along with the
  // sheet rather than kept its pixels.
  EXPECT_EQ(stone("red", 1).position, model->boardLayout().hogSpot());
  EXPECT_NEAR(geometry().toMeters(stone("yellow", 1).position).x(), 0.3, 1e-9);
  EXPECT_NEAR(geometry().toMeters(stone("yellow", 1).position).y(), 1.0, 1e-9);
  EXPECT_NEAR(metresOf(kHouse).y(), -0.46453, 1e-5);
  EXPECT_NEAR(metresOf(kGuard).y(), 3.95647, 1e-5);
  // Bank stones go to the bank spot of the new size and are not carried over in metres like stones
  // on the ice.
  EXPECT_EQ(stone("red", 4).position, bankSpot("red", 4));
  EXPECT_TRUE(stone("yellow", 4).hidden);
  EXPECT_TRUE(model->positionsApplied());
}

TEST_F(DmBoardModelTest, NewPrePlacedStonesRebuildTheBoardAtTheSameSize) {
  start();
  model->setStonePosition("yellow", 1, metres(0.3, 1.0));
  dragInSteps(*model, kGuard, metres(0.5, 3.0), 3);
  ASSERT_FALSE(model->movedStatics().empty());
  // Swaps the pre-placed stones without touching the size, so the model has to notice the
  // difference by itself and ask for a rebuild.
  model->setStaticStones(
      buildPowerPlayStones(kDmBoardSize, "yellow", DmGuardPlacement::point2Below, DmPowerPlaySide::right));
  EXPECT_TRUE(model->needsRebuild(kDmBoardSize));
  ASSERT_TRUE(model->layout(kDmBoardSize)) << "the active stone goes to its hog spot after a frame";
  model->placeDeferredActiveStone();
  // Unlike a resize, a rebuild starts over: yellow 1 loses its place on the ice and goes back to
  // the bank.
  EXPECT_EQ(stone("yellow", 1).position, bankSpot("yellow", 1));
  EXPECT_NEAR(metresOf(kHouse).x(), 1.22, 1e-5);
  EXPECT_NEAR(metresOf(kGuard).x(), 1.1, 1e-5);
  // The guard's earlier drag is forgotten too, so it stands at its new place and not where the
  // user had left it.
  EXPECT_TRUE(model->movedStatics().empty());
  EXPECT_EQ(stone("red", 1).position, model->boardLayout().hogSpot());
}

TEST_F(DmBoardModelTest, AReplayStepNamingOnePrePlacedStoneLeavesTheOtherWhereItWas) {
  // Neither live nor with an active stone, which is how a recorded shot is shown.
  start({staticAt("yellow", 0.2, -0.3), numberedAt("red", 1, 0.0, 0.5)}, kDmBoardSize, std::nullopt,
        /*live=*/false);
  EXPECT_NEAR(metresOf(kHouse).x(), 0.2, 1e-9);
  EXPECT_NEAR(metresOf(kGuard).y(), 3.95647, 1e-5) << "at its pre-placed point";
  EXPECT_FALSE(stone("red", 1).hidden);
  EXPECT_TRUE(stone("red", 2).hidden);

  model->markStaticStoneOut("red", 0);
  // Two yellow entries for a single house stone: the first one places it and the second is
  // ignored. The guard was taken out before and is not brought back.
  newPositions({staticAt("yellow", -0.6, 0.1), staticAt("Yellow", 1.0, 1.0)});
  EXPECT_NEAR(metresOf(kHouse).x(), -0.6, 1e-9);
  EXPECT_TRUE(at(kGuard).hidden) << "no position names it";
  EXPECT_TRUE(stone("red", 1).hidden);

  // Drags do nothing on a replay board.
  const QPointF house = at(kHouse).position;
  dragInSteps(*model, kHouse, house + QPointF(30, 0));
  EXPECT_EQ(at(kHouse).position, house);
}

TEST_F(DmBoardModelTest, ResetToPositionsShowsExactlyTheListTakingEachPrePlacedStoneOnce) {
  start({}, kDmBoardSize, 2);
  dragInSteps(*model, kGuard, metres(0.5, 3.0), 3);
  // Of the two red entries the first places the guard at x -0.5. The house stone is not in the
  // list and gets hidden, unlike in a normal update, where an unnamed one stays.
  EXPECT_FALSE(model->resetToPositions(
      {staticAt("RED", -0.5, 2.5), staticAt("red", 0.9, 2.5), numberedAt("yellow", 1, 0, 1)}));
  EXPECT_NEAR(metresOf(kGuard).x(), -0.5, 1e-9) << "a dragged stone is placed all the same";
  EXPECT_TRUE(at(kHouse).hidden);
  EXPECT_FALSE(stone("yellow", 1).hidden);
  EXPECT_EQ(stone("red", 2).position, model->boardLayout().hogSpot());
  // The guard, yellow 1 and the active red 2 make three. Anything more would be a stone the list
  // does not name.
  int shown = 0;
  for (const BoardStone& s : model->stones()) shown += s.hidden ? 0 : 1;
  EXPECT_EQ(shown, 3);

  // An empty list keeps the pre-placed stones as they are.
  EXPECT_FALSE(model->resetToPositions({}));
  EXPECT_FALSE(at(kGuard).hidden);
  EXPECT_TRUE(at(kHouse).hidden);
  // The empty list still applies to numbered stones, so yellow 1 goes although the pre-placed ones
  // keep their state.
  EXPECT_TRUE(stone("yellow", 1).hidden);
}

TEST_F(DmBoardModelTest, PrePlacedStonesAreMovedHiddenAndReturnedByTheirOwnOperations) {
  start();
  // The second argument counts the side's pre-placed stones from 0. Each side has one here, so
  // index 1 below finds nothing.
  model->setStaticStonePosition("yellow", 0, metres(0.4, 0.4));
  EXPECT_NEAR(metresOf(kHouse).x(), 0.4, 1e-9);
  model->setStaticStonePosition("Yellow", 0, metres(-1, -1));  // exact side key
  model->setStaticStonePosition("yellow", 1, metres(-1, -1));  // no second one
  EXPECT_NEAR(metresOf(kHouse).x(), 0.4, 1e-9);

  model->markStaticStoneOut("yellow", 0);
  EXPECT_TRUE(at(kHouse).hidden);
  // 0 is not a stone number, so this must not reach the hidden house stone by accident.
  model->setStonePosition("yellow", 0, metres(0, 0));  // numbered stones only
  EXPECT_TRUE(at(kHouse).hidden);

  // A point 50 px beyond the right side. The returned stone is set one radius inside the line so
  // that it lies fully on the sheet.
  const QPointF beyond(model->boardLayout().right + 50, metres(0, 1).y());
  // Accepts the side in capitals, where setStaticStonePosition() above wants the exact key.
  model->returnStoneFromOut("YELLOW", 4, /*isStatic=*/true, beyond);
  EXPECT_FALSE(at(kHouse).hidden);
  EXPECT_DOUBLE_EQ(at(kHouse).position.x(), model->boardLayout().right - r());
  EXPECT_FALSE(stone("yellow", 4).hidden);
  EXPECT_EQ(stone("yellow", 4).position, bankSpot("yellow", 4)) << "the number is not looked at";

  model->markStoneOut("red", 5);
  // For a numbered stone the number does decide, and a point on the sheet is used as it is.
  model->returnStoneFromOut("red", 5, /*isStatic=*/false, metres(0.2, 2.0));
  EXPECT_FALSE(stone("red", 5).hidden);
  EXPECT_NEAR(geometry().toMeters(stone("red", 5).position).y(), 2.0, 1e-9);
}

TEST_F(DmBoardModelTest, DoubleTapSnugsAgainstAPrePlacedStoneStillAtItsStart) {
  start();
  const QPointF guard = at(kGuard).position;
  // The tap lies one radius below the guard's centre, so the two stones would overlap. The active
  // stone is moved out along that line to a diameter plus 0.2 px.
  model->moveActiveStoneTo(guard + QPointF(0, r()));
  EXPECT_NEAR(dist(stone("red", 1).position, guard), d() + 0.2, 1e-9);
  // The distance alone would also fit a stone on the far side, so this makes sure it stayed on the
  // side that was tapped.
  EXPECT_GT(stone("red", 1).position.y(), guard.y());
}

}  // namespace
}  // namespace brumora
