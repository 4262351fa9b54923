/*
 * Exercises the classic board model through its public calls: layout and resize, drags with
 * collisions, releases, double taps, export, restore and reset. The fixture holds one model, one
 * report log and a revision counter, and most tests begin with start(), which replaces the model
 * and takes the waiting stone to its hog spot. They then put stones on the ice silently, move one,
 * and compare positions with the layout or the log with an expected order. Since start() leaves
 * the log as it was, tests that loop or look at a later drag clear it themselves.
 */
#include "board/core/board_model.h"

#include "board_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace brumora {
namespace {

using testing::BoardReport;
using testing::dist;
using testing::dragInSteps;
using testing::ReportLog;

const QSizeF kSize(390, 800);

StonePosition metresAt(const QString& team, int number, double xm, double ym) {
  return {.team = team, .stoneNumber = number, .xm = xm, .ym = ym};
}

// Leaves the metres unset, so the model has to work from x and y. Despite the name, the restore
// test also passes pixel values such as 780 through here.
StonePosition fractionsAt(const QString& team, std::optional<int> number, double x, double y) {
  StonePosition p{.team = team, .x = x, .y = y};
  if (number) p.stoneNumber = *number;
  return p;
}

class ClassicBoardModelTest : public ::testing::Test {
 protected:
  // A live board on `size` with red 1 to deliver; the deferred hog placement has run.
  void start(std::vector<StonePosition> positions = {}, QSizeF size = kSize,
             std::optional<int> active = 1) {
    model = std::make_unique<BoardModel>();
    model->setReports(log.reports());
    (void)model->update({.currentTeam = "red",
                        .positions = {std::move(positions), ++revision},
                        .isLive = true,
                        .activeStoneNumber = active});
    // layout() returns true when the active stone still waits in the bank for its hog spot. The
    // move is a separate call, which lets the first test below look at the full banks before it
    // happens.
    if (model->layout(size)) model->placeDeferredActiveStone();
  }

  // Finds hidden stones as well, and compares the side name exactly. Returns -1 when no stone
  // matches.
  [[nodiscard]] int index(const QString& team, int number) const {
    for (int i = 0; i < int(model->stones().size()); ++i) {
      if (model->stones()[i].team == team && model->stones()[i].number == number) return i;
    }
    return -1;
  }
  // The index is not checked, so name a stone that exists. The reference points into the current
  // model and must not be used after another start().
  [[nodiscard]] const BoardStone& stone(const QString& team, int number) const {
    return model->stones()[index(team, number)];
  }
  // The tee is the origin of the metre coordinates, so offsets added to it are pixels right and
  // down.
  [[nodiscard]] QPointF tee() const { return model->boardLayout().geometry.toPixels(0, 0); }
  [[nodiscard]] double r() const { return model->boardLayout().r; }
  [[nodiscard]] double d() const { return model->boardLayout().diameter(); }
  [[nodiscard]] QPointF bankSpot(const QString& team, int number) const {
    return *model->boardLayout().geometry.bankSpot(BankLayout::classic, team, number);
  }
  // Puts a stone on the ice without any report.
  void place(const QString& team, int number, QPointF at) { model->setStonePosition(team, number, at); }

  std::unique_ptr<BoardModel> model = std::make_unique<BoardModel>();
  ReportLog log;
  // Raised before use, so the first board of a test gets revision 1 and a later start() gets a new
  // one.
  std::uint64_t revision = 0;
};

TEST_F(ClassicBoardModelTest, NewEndShowsSixteenBankStonesThenTheActiveStoneOnItsHogSpot) {
  BoardModel fresh(BoardRules::of(GameDiscipline::classic), {.currentTeam = "yellow", .isLive = true, .activeStoneNumber = 3});
  ASSERT_TRUE(fresh.layout(kSize));
  const std::vector<int> bankOrder = {1, 5, 2, 6, 3, 7, 4, 8};
  ASSERT_EQ(fresh.stones().size(), 16u);
  for (int i = 0; i < 16; ++i) {
    const BoardStone& s = fresh.stones()[i];
    EXPECT_EQ(s.team, i < 8 ? "red" : "yellow");
    EXPECT_EQ(s.number, bankOrder[i % 8]);
    EXPECT_FALSE(s.hidden);
    EXPECT_EQ(s.position, fresh.startSpots()[i]);
  }
  EXPECT_TRUE(fresh.hasActiveStoneMoved()) << "still in the bank, away from its hog spot";
  fresh.placeDeferredActiveStone();
  const auto active = fresh.activeStoneIndex();
  ASSERT_TRUE(active);
  EXPECT_EQ(fresh.stones()[*active].team, "yellow");
  EXPECT_EQ(fresh.stones()[*active].position, fresh.boardLayout().hogSpot());
  EXPECT_FALSE(fresh.hasActiveStoneMoved());
  EXPECT_FALSE(fresh.layout(kSize)) << "a layout of the same size changes nothing";
}

TEST_F(ClassicBoardModelTest, ActiveStoneTakesAGuardTheWholeOverlapAndStaysUnderThePointer) {
  start();
  const QPointF guard = tee() + QPointF(0, 200);
  place("yellow", 1, guard);
  const int active = index("red", 1);
  // With centres d - 4 apart, a shared push would move each stone 2 px and leave the dragged one
  // off its target. The checks below want the guard to take all 4.
  const QPointF target = guard + QPointF(0, d() - 4);  // 4 px of overlap
  dragInSteps(*model, active, target);
  EXPECT_EQ(model->stones()[active].position, target);
  EXPECT_NEAR(stone("yellow", 1).position.y(), guard.y() - 4, 1e-6);
  EXPECT_NEAR(dist(stone("yellow", 1).position, target), d(), 1e-6);
}

TEST_F(ClassicBoardModelTest, CollisionsLeaveNoOverlapInChainsAndSplitAZeroDistancePair) {
  start();
  const QPointF a = tee() + QPointF(0, 100);
  // A chain: three stones in a touching column above the mover's target.
  place("yellow", 1, a);
  place("yellow", 2, a - QPointF(0, d()));
  place("yellow", 3, a - QPointF(0, 2 * d()));
  // A zero-distance pair away from the chain.
  const QPointF pair = tee() + QPointF(60, -40);
  // Two equal centres give no direction to push along, so the model has to choose one. The check
  // further down asks for the distance and leaves the direction open.
  place("yellow", 4, pair);
  place("yellow", 5, pair);

  const int active = index("red", 1);
  // Overlaps the lowest stone by 6 px. The column already touches, so that push has to travel
  // through yellow 2 to yellow 3.
  const QPointF target = a + QPointF(0, d() - 6);
  dragInSteps(*model, active, target, 3.0);
  EXPECT_EQ(model->stones()[active].position, target);

  const BoardStone& p1 = stone("yellow", 4);
  const BoardStone& p2 = stone("yellow", 5);
  // Allows just under a pixel of leftover overlap, both here and along the chain.
  EXPECT_GT(dist(p1.position, p2.position), d() - 1.0);
  for (int n = 1; n <= 2; ++n) {
    EXPECT_GT(dist(stone("yellow", n).position, stone("yellow", n + 1).position), d() - 1.0)
        << "chain link " << n;
  }
  EXPECT_LT(stone("yellow", 3).position.y(), a.y() - 2 * d()) << "the push ran up the chain";
}

TEST_F(ClassicBoardModelTest, SlowPushOfOnePixelStepsIsSeenFromTheDragStart) {
  start();
  // The drag target below overlaps this place by 15 px, so the guard is pushed a long way in small
  // steps.
  const QPointF guardAt = tee() + QPointF(0, 150);
  place("yellow", 2, guardAt);
  const int active = index("red", 1);
  const QPointF hog = model->stones()[active].position;

  // Every mouse move is 1 px, so no single step moves the guard more than r / 2.
  dragInSteps(*model, active, guardAt + QPointF(0, d() - 15), 1.0);
  EXPECT_TRUE(model->contactSeen());
  // The map is keyed by index in stones() and holds where the stone stood before the drag touched
  // it. A value updated at each mouse move would show a point about 1 px back instead.
  ASSERT_TRUE(model->pushedFrom().contains(index("yellow", 2)));
  EXPECT_EQ(model->pushedFrom().at(index("yellow", 2)), guardAt);

  ASSERT_TRUE(log.first("afterContact"));
  EXPECT_EQ(log.first("afterContact")->from, hog);
  EXPECT_FALSE(log.first("pushed")) << "pushes wait for the next drag of another stone";
  EXPECT_FALSE(log.first("shift"));

  // The next drag of another stone reports the push from where the guard stood.
  log.all.clear();
  // Taken before the next drag, as the report must carry the place where the guard came to rest.
  const QPointF pushedTo = stone("yellow", 2).position;
  dragInSteps(*model, index("red", 2), tee() + QPointF(-80, 40), 4.0);
  // The push left over from the earlier drag goes out after the pan has started and before the new
  // drag's own result.
  EXPECT_EQ(log.kinds(), (std::vector<QString>{"panStarted", "pushed", "shift", "moved"}));
  const BoardReport pushed = *log.first("pushed");
  EXPECT_EQ(pushed.team, "yellow");
  EXPECT_EQ(pushed.number, 2);
  EXPECT_EQ(pushed.from, guardAt);
  EXPECT_EQ(pushed.to, pushedTo);
  // Reporting empties the pending pushes but keeps the contact flag, which a later test sees
  // cleared when a new active stone is set.
  EXPECT_TRUE(model->pushedFrom().empty());
  EXPECT_TRUE(model->contactSeen());
}

// Shifts are kept in the order recorded, so pushes are reported in the order the stones were
// first pushed during the drag, not in the order of the stone list.
TEST_F(ClassicBoardModelTest, PushesAreReportedInTheOrderTheStonesWereFirstPushed) {
  start();
  const int active = index("red", 1);
  const QPointF hog = model->stones()[active].position;
  const QPointF firstGuard = hog - QPointF(0, 4 * d());
  const QPointF secondGuard = firstGuard + QPointF(3 * d(), -3 * d());
  // In bank order (1, 5, 2, 6) yellow 2 stands before yellow 6, so reporting by list order would
  // give 2, 6. Pushing 6 first makes the two orders differ.
  place("yellow", 6, firstGuard);
  place("yellow", 2, secondGuard);

  model->dragStart(active);
  // Repeats the stepping of dragInSteps without its start and end, because the three legs below
  // must belong to one drag.
  auto stepTo = [&](QPointF target) {
    for (int guard = 0; guard < 10000; ++guard) {
      const QPointF at = model->stones()[active].position;
      const QLineF rest(at, target);
      if (rest.length() < 1e-9) break;
      const QPointF next = rest.length() <= 1.0 ? target : rest.pointAt(1.0 / rest.length());
      model->dragUpdate(active, next - at);
    }
  };
  stepTo(firstGuard + QPointF(0, d() - 12));    // into yellow 6 from below
  // From here the last leg runs almost straight up, from 2d to 2d + 12 right of the first guard's
  // old place. That keeps the mover about two diameters from yellow 6 and brings it to yellow 2
  // from the side.
  stepTo(firstGuard + QPointF(2 * d(), d()));   // away to its right
  stepTo(secondGuard + QPointF(-(d() - 12), 0));  // into yellow 2 from the left
  model->dragEnd(active);

  log.all.clear();
  dragInSteps(*model, index("red", 2), tee() + QPointF(-80, 40), 4.0);
  std::vector<int> pushed;
  for (const BoardReport& r : log.all) {
    if (r.kind == "pushed") pushed.push_back(r.number);
  }
  EXPECT_EQ(pushed, (std::vector<int>{6, 2}));
}

TEST_F(ClassicBoardModelTest, ShiftReportsNeedEightPixels) {
  struct Case {
    double by;
    bool shift;
  };
  // The limit is inclusive: 8 px reports a shift and 7 does not, while "moved" is sent for both.
  // The drag goes in 1 px steps, so the distance must be counted from the drag's start and not per
  // step.
  for (const Case c : {Case{7, false}, Case{8, true}}) {
    log.all.clear();
    start();
    const int active = index("red", 1);
    const QPointF from = model->stones()[active].position;
    dragInSteps(*model, active, from - QPointF(0, c.by));
    EXPECT_EQ(log.first("shift").has_value(), c.shift) << c.by;
    EXPECT_TRUE(log.first("moved")) << c.by;
  }
}

TEST_F(ClassicBoardModelTest, ReleasingNearOrBeyondTheSideLinesOrTheFarEdgeTakesAStoneOut) {
  struct Case {
    const char* name;
    int dx;  // -1 left side line, +1 right side line, 0 top edge
    // Counted in radii for the side lines and in pixels for the top edge; a negative value lies
    // beyond the line. At the sides 0.49 is out and exactly 0.5 stays in.
    double insideBy;  // where the centre ends, measured inward from the line
    bool out;
  };
  const Case cases[] = {
      {"left, just under half a radius", -1, 0.49, true},
      {"left, beyond the line", -1, -2, true},
      {"left, half a radius in", -1, 0.5, false},
      {"right, just under half a radius", +1, 0.49, true},
      {"right, half a radius in", +1, 0.5, false},
      {"far edge, above the top", 0, -1, true},
      {"far edge, just inside the top", 0, 0.5, false},
  };
  for (const Case& c : cases) {
    log.all.clear();
    start();
    const BoardLayout& l = model->boardLayout();
    const QPointF target =
        c.dx < 0   ? QPointF(l.left + c.insideBy * l.r, tee().y() + 100)
        : c.dx > 0 ? QPointF(l.right - c.insideBy * l.r, tee().y() + 100)
                   : QPointF(l.geometry.centerX + 50, c.insideBy);  // pixels here
    // Yellow 6 is not the active stone, which is why the reports below begin with "panStarted".
    const int i = index("yellow", 6);
    const QPointF from = model->stones()[i].position;
    dragInSteps(*model, i, target, 5.0);
    EXPECT_EQ(model->stones()[i].hidden, c.out) << c.name;
    // Taking a stone out counts as contact even though it touched no other stone.
    EXPECT_EQ(model->contactSeen(), c.out) << c.name;
    if (c.out) {
      // An exact list, so a "moved" or "shift" sent along with "out" would fail.
      EXPECT_EQ(log.kinds(), (std::vector<QString>{"panStarted", "out"})) << c.name;
      const BoardReport out = *log.first("out");
      EXPECT_EQ(out.team, "yellow");
      EXPECT_EQ(out.number, 6);
      EXPECT_EQ(out.from, from);
      EXPECT_NEAR(out.to.x(), target.x(), 1e-9) << c.name;
      // An out stone is parked three radii beyond the right line at hog height, so its position no
      // longer says where it left. That point is found in the report.
      EXPECT_EQ(model->stones()[i].position, QPointF(l.right + 3 * l.r, l.geometry.hogY));
      EXPECT_FALSE(model->stoneAt(target)) << "an out stone cannot be touched";
    } else {
      EXPECT_EQ(log.kinds().back(), "moved") << c.name;
    }
  }
}

TEST_F(ClassicBoardModelTest, DoubleTapPlacesTheActiveStoneClampedOrSnugAgainstAStone) {
  start();
  const BoardLayout& l = model->boardLayout();
  const int active = index("red", 1);

  // The tap is 30 px outside the left line. The centre is clamped to one radius inside, which
  // leaves the stone's edge on the line, and the height is kept.
  model->moveActiveStoneTo(QPointF(l.left - 30, tee().y()));
  EXPECT_EQ(model->stones()[active].position, QPointF(l.left + l.r, tee().y()));
  ASSERT_EQ(log.kinds(), std::vector<QString>{"moved"});
  EXPECT_EQ(log.all[0].to, model->stones()[active].position);

  const QPointF guard = tee() + QPointF(0, 120);
  place("yellow", 1, guard);
  // The tap's offset from the guard's centre picks the side. The stone lands on that side at d +
  // 0.2, a gap of 0.2 px, so placing it pushes nothing.
  model->moveActiveStoneTo(guard + QPointF(3, 0));  // tapped on the guard's right half
  EXPECT_NEAR(dist(model->stones()[active].position, guard), d() + 0.2, 1e-9);
  EXPECT_NEAR(model->stones()[active].position.y(), guard.y(), 1e-9);
  EXPECT_GT(model->stones()[active].position.x(), guard.x());

  // Against the right side line the tapped side does not fit: the nearest free side is taken.
  const QPointF edgeGuard(l.right - l.r - 1, tee().y() + 40);
  place("yellow", 2, edgeGuard);
  model->moveActiveStoneTo(edgeGuard + QPointF(5, 0));
  const QPointF snug = model->stones()[active].position;
  EXPECT_NEAR(dist(snug, edgeGuard), d() + 0.2, 1e-9);
  EXPECT_LE(snug.x(), l.right - l.r + 1e-9);
  EXPECT_GT(std::abs(snug.y() - edgeGuard.y()), 1.0);
}

TEST_F(ClassicBoardModelTest, ExportListsShownStonesRedFirstNumbersAscending) {
  BoardModel early;
  EXPECT_TRUE(early.exportPositionsForShot("g", 1, 1).empty()) << "no layout yet";

  start();
  const QPointF at = tee() + QPointF(30, -20);
  place("yellow", 7, at);
  model->markStoneOut("red", 4);
  const auto out = model->exportPositionsForShot("g1", 3, 5);
  // Sixteen stones less the one marked out. Stones still in the bank are exported too.
  ASSERT_EQ(out.size(), 15u);
  int k = 0;
  for (const QString team : {"red", "yellow"}) {
    for (int n = 1; n <= 8; ++n) {
      if (team == "red" && n == 4) continue;
      // The counter advances just for exported stones, so skipping red 4 moves the later ones up
      // by one place.
      const StonePosition& p = out[k++];
      EXPECT_EQ(p.team, team);
      EXPECT_EQ(p.stoneNumber, n);
      EXPECT_EQ(p.gameId, "g1");
      EXPECT_EQ(p.endNumber, 3);
      EXPECT_EQ(p.shotNumber, 5);
    }
  }
  // Seven red stones come first, as red 4 is out, and yellow 7 is the seventh yellow one: index 7
  // + 6 = 13.
  const StonePosition& y7 = out[7 + 6];
  EXPECT_DOUBLE_EQ(y7.x, at.x() / kSize.width());
  EXPECT_DOUBLE_EQ(y7.y, at.y() / kSize.height());
  // Pixel offsets from the tee divided by the scale. The stone is 20 px above the tee, so its ym
  // is negative.
  EXPECT_NEAR(*y7.xm, 30 / model->boardLayout().geometry.pxPerMeter, 1e-9);
  EXPECT_NEAR(*y7.ym, -20 / model->boardLayout().geometry.pxPerMeter, 1e-9);
}

TEST_F(ClassicBoardModelTest, RestoresEachKindOfStoredPosition) {
  const QSizeF size = kSize;
  start({
      metresAt("red", 2, 0.5, -0.3),
      fractionsAt("yellow", 3, 0.25, 0.4),
      fractionsAt("RED", 6, 780, 800),      // pixels of a larger, older board
      fractionsAt("yellow", 5, 120, 300),   // pixels that fit this board
      fractionsAt("red", 1, 0.1, 0.97),     // the active stone, stored in the bank
      // No number: the side's stone at the place in bank order that the count of its stones
      // shown so far gives (yellow 3 and 5 are shown: the third, yellow 2).
      fractionsAt("yellow", std::nullopt, 0.6, 0.2),
  }, size);
  const SheetGeometry& g = model->boardLayout().geometry;
  EXPECT_EQ(stone("red", 2).position, g.toPixels(0.5, -0.3));
  EXPECT_EQ(stone("yellow", 3).position, QPointF(0.25 * size.width(), 0.4 * size.height()));
  // Scales the old pixels down until both fit within 85 percent of this board. Here 780 / 331.5 is
  // about 2.35 and 800 / 680 about 1.18; the larger wins for both axes, so the stone lands near
  // (331.5, 340) and keeps its proportions.
  const double f = std::max(780 / (0.85 * 390), 800 / (0.85 * 800));
  EXPECT_EQ(stone("red", 6).position, QPointF(780 / f, 800 / f));
  EXPECT_EQ(stone("yellow", 5).position, QPointF(120, 300));
  EXPECT_EQ(stone("yellow", 2).position, QPointF(0.6 * size.width(), 0.2 * size.height()));
  EXPECT_EQ(stone("red", 1).position, model->boardLayout().hogSpot()) << "the active stone waits";
  EXPECT_TRUE(stone("red", 3).hidden) << "stones no position names left play earlier";
  EXPECT_TRUE(stone("yellow", 8).hidden);
  int shown = 0;
  for (const auto& s : model->stones()) shown += s.hidden ? 0 : 1;
  // One stone for each of the six stored positions: red 1, 2 and 6, yellow 2, 3 and 5.
  EXPECT_EQ(shown, 6);
  // Shows that the unnumbered position went by the count of shown stones and not to the first
  // unused yellow stone.
  EXPECT_TRUE(stone("yellow", 1).hidden);
}

TEST_F(ClassicBoardModelTest, EqualPositionsWithANewRevisionAreAppliedAgain) {
  const std::vector<StonePosition> stored = {metresAt("red", 2, 0.2, 0.4)};
  start(stored);
  const QPointF restored = stone("red", 2).position;
  // Moves the stone by hand, so that a restore can be told apart from an update that did nothing.
  place("red", 2, restored + QPointF(40, 0));

  auto inputs = model->inputs();
  (void)model->update(inputs);  // same revision: nothing changes
  EXPECT_NE(stone("red", 2).position, restored);

  inputs.positions.revision++;
  (void)model->update(inputs);
  EXPECT_EQ(stone("red", 2).position, restored);
}

TEST_F(ClassicBoardModelTest, ResizeKeepsIceStonesInMetresAndSendsBankAndWaitingStonesHome) {
  start();
  // A copy on purpose: the resize below changes the model's geometry, and the old one is needed
  // again at the end.
  const SheetGeometry g = model->boardLayout().geometry;
  const QPointF onIce = g.toPixels(0.4, 1.1);
  place("yellow", 3, onIce);
  // On the sheet but past the hog line, so the resize treats it as undelivered and sends it to its
  // bank spot.
  place("red", 4, QPointF(g.centerX + 30, g.hogY + r()));  // below the hog line
  model->markStoneOut("yellow", 8);
  const QPointF outAt = stone("yellow", 8).position;

  const QSizeF bigger(900, 900);
  EXPECT_FALSE(model->layout(bigger)) << "a resize defers nothing";
  const SheetGeometry ng = model->boardLayout().geometry;
  // The pixel position differs between the two sizes; what must survive is the place in metres.
  EXPECT_NEAR(dist(stone("yellow", 3).position, ng.toPixels(0.4, 1.1)), 0, 1e-9);
  EXPECT_EQ(stone("red", 4).position, *ng.bankSpot(BankLayout::classic, "red", 4));
  EXPECT_EQ(stone("red", 5).position, *ng.bankSpot(BankLayout::classic, "red", 5));
  EXPECT_TRUE(stone("yellow", 8).hidden);
  // An out stone is not placed anew: it keeps the pixel position it had on the old size.
  EXPECT_EQ(stone("yellow", 8).position, outAt);
  EXPECT_EQ(stone("red", 1).position, model->boardLayout().hogSpot()) << "the waiting stone waits";
  EXPECT_TRUE(model->positionsApplied());

  // A delivered active stone stays on the ice instead.
  const QPointF delivered = ng.toPixels(-0.2, 0.3);
  dragInSteps(*model, index("red", 1), delivered, 6.0);
  ASSERT_NEAR(dist(stone("red", 1).position, delivered), 0, 1e-9);
  ASSERT_FALSE(stone("red", 1).hidden);
  (void)model->layout(kSize);
  // Back at the first size the old geometry applies again, so the delivered stone must show the
  // same metres there.
  EXPECT_NEAR(dist(stone("red", 1).position, g.toPixels(-0.2, 0.3)), 0, 1e-9);
}

TEST_F(ClassicBoardModelTest, ReplayBoardShowsOnlyTheGivenPositionsAndIgnoresDrags) {
  BoardModel replay(BoardRules::of(GameDiscipline::classic), {.positions = {{fractionsAt("yellow", 2, 0.5, 0.3),
                                           fractionsAt("red", std::nullopt, 0.4, 0.2)},
                                          1},
                            .isLive = false});
  // False because a replay board has no active stone waiting to be placed.
  EXPECT_FALSE(replay.layout(kSize));
  int shown = 0;
  for (const auto& s : replay.stones()) shown += s.hidden ? 0 : 1;
  EXPECT_EQ(shown, 2);
  // No red stone was shown yet, so the unnumbered position takes the first in bank order, which is
  // index 0.
  EXPECT_EQ(replay.stones()[0].position, QPointF(0.4 * 390, 0.2 * 800)) << "red 1 took it";
  const QPointF before = replay.stones()[0].position;
  replay.dragStart(0);
  replay.dragUpdate(0, QPointF(20, 0));
  replay.dragEnd(0);
  EXPECT_EQ(replay.stones()[0].position, before);

  // The new list replaces the old one: yellow 2 and red 1 are hidden again and red 8 alone is
  // shown.
  EXPECT_FALSE(replay.resetToPositions({fractionsAt("red", 8, 0.5, 0.5)}));
  shown = 0;
  for (const auto& s : replay.stones()) shown += s.hidden ? 0 : 1;
  EXPECT_EQ(shown, 1);
}

TEST_F(ClassicBoardModelTest, ANewActiveStoneForgetsPushesAndResetToStartRefillsTheBanks) {
  start();
  place("yellow", 1, tee());
  // Ends 12 px into yellow 1, which sets the contact flag and records a push for the update below
  // to clear.
  dragInSteps(*model, index("red", 1), tee() + QPointF(0, d() - 12), 2.0);
  ASSERT_TRUE(model->contactSeen());

  auto inputs = model->inputs();
  inputs.activeStoneNumber = 2;
  inputs.currentTeam = "yellow";
  // True means a hog placement is pending, as with layout().
  EXPECT_TRUE(model->update(inputs)) << "the new active stone goes to its hog spot";
  EXPECT_FALSE(model->contactSeen());
  EXPECT_TRUE(model->pushedFrom().empty());

  EXPECT_TRUE(model->resetToStart());
  for (std::size_t i = 0; i < model->stones().size(); ++i) {
    // Compared before the deferred placement, while the active stone is still in the bank with the
    // others.
    EXPECT_EQ(model->stones()[i].position, model->startSpots()[i]);
    EXPECT_FALSE(model->stones()[i].hidden);
  }
  model->placeDeferredActiveStone();
  EXPECT_EQ(stone("yellow", 2).position, model->boardLayout().hogSpot());
}

TEST_F(ClassicBoardModelTest, ReturnFromOutClampsIntoTheSheet) {
  start();
  model->markStoneOut("yellow", 4);
  // The side name is matched without regard to case here. The point lies left of the sheet and
  // below its floor, so both coordinates are clamped, each to one radius inside.
  model->returnStoneFromOut("YELLOW", 4, QPointF(-50, 2000));
  const BoardLayout& l = model->boardLayout();
  EXPECT_FALSE(stone("yellow", 4).hidden);
  EXPECT_EQ(stone("yellow", 4).position, QPointF(l.left + l.r, l.dragFloor - l.r));
  model->returnStoneFromOut("yellow", 9, QPointF());  // no such stone: nothing
  // This getter counts stones from zero by number: 3 means yellow 4. It is not the bank order,
  // where index 3 would be yellow 6.
  EXPECT_EQ(model->getStonePosition("yellow", 3), stone("yellow", 4).position);
  EXPECT_FALSE(model->getStonePosition("Yellow", 3)) << "the getter takes the exact side key";
}

}  // namespace
}  // namespace brumora
