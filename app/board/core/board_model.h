#pragma once

#include "board/core/board_reports.h"
#include "board/core/dm_static_stone.h"
#include "models/game_discipline.h"
#include "sheet/sheet_geometry.h"

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace brumora {

// One stone on a board. `hidden` stones are neither shown nor touchable: out of play, or not
// part of the shown positions.
struct BoardStone {
  QString team;               // "red" or "yellow", always lower case
  std::optional<int> number;  // none for a pre-placed stone
  bool isStatic = false;
  QPointF position;           // centre, board pixels
  bool hidden = false;
};

// Sheet values of one board size, in board pixels.
struct BoardLayout {
  QSizeF size;
  SheetGeometry geometry;
  double r = 0;  // stone radius
  double left = 0;
  double right = 0;
  double dragFloor = 0;

  [[nodiscard]] static BoardLayout of(QSizeF size);
  [[nodiscard]] double diameter() const { return 2 * r; }
  [[nodiscard]] QPointF hogSpot() const { return {geometry.centerX, geometry.hogY + 1.3 * r}; }
};

// What a discipline's recording board is made of and how its stones behave, chosen once when the
// board is made.
struct BoardRules {
  // The banks of numbered stones below the hog line.
  BankLayout bank = BankLayout::classic;
  // The numbered stones lie in bank rows (each first-row stone followed by the stone below it);
  // else by number.
  bool stonesInBankRows = true;
  // Stored positions without a number are the end's pre-placed stones; else they are the
  // numbered stones of older records, filling each side's stones in bank order.
  bool prePlacedStones = false;
  // A numbered stone stored below the hog line was never delivered: it goes to its bank spot.
  bool undeliveredStonesGoHome = false;
  // A replay takes a stored side only as written; else letter case is ignored.
  bool replaySidesExact = false;
  // A dragged stone pushes a touching one away by this many halves of the overlap.
  double moverPushFactor = 2.0;
  // Across a resize, a waiting active stone beyond the hog line and this near the centre line
  // (metres) keeps to the hog spot, the others being carried; none: the active stone goes back to
  // its hog spot when it has not moved.
  std::optional<double> hogSpotReachMeters;

  // The board of `discipline`. The defaults above are the classic board's.
  [[nodiscard]] static const BoardRules& of(GameDiscipline discipline);
};

// The stones of a recording board without any window: positions, drags with clamping and
// collisions, push and out detection, double-tap placement, restore and export, and the end's
// pre-placed stones where the rules have them.
//
// Operations that return true ask the caller to run placeDeferredActiveStone() after the next
// frame, if the board is still shown.
class BoardModel {
 public:
  explicit BoardModel(BoardRules rules = {}, BoardInputs inputs = {},
                      BoardReports reports = {}, std::vector<DmStaticStone> staticStones = {});
  BoardModel(const BoardModel&) = delete;
  BoardModel& operator=(const BoardModel&) = delete;

  [[nodiscard]] const BoardRules& rules() const { return _rules; }
  void setReports(BoardReports reports) { _reports = std::move(reports); }
  [[nodiscard]] const BoardInputs& inputs() const { return _inputs; }

  // The screen hands over new inputs.
  [[nodiscard]] bool update(BoardInputs inputs);
  // Builds or carries the stones for a board size; nothing when the size and the pre-placed
  // stones are unchanged.
  [[nodiscard]] bool layout(QSizeF size);
  void placeDeferredActiveStone();

  // Takes effect at the next layout: a list that differs from the one the stones were built for
  // rebuilds them, at the same size too.
  void setStaticStones(std::vector<DmStaticStone> staticStones);
  // The same pre-placed stones worked out again for another board size: taken without starting
  // the board afresh, so the next layout carries every stone over as a resize does.
  void followResize(std::vector<DmStaticStone> staticStones);
  [[nodiscard]] const std::vector<DmStaticStone>& staticStones() const { return _staticStones; }
  [[nodiscard]] bool needsRebuild(QSizeF size) const;
  // Indices into stones() of pre-placed stones the user dragged and left in play since the stones
  // were built, the positions were emptied or an undo handed them back.
  [[nodiscard]] const std::set<int>& movedStatics() const { return _movedStatics; }

  [[nodiscard]] const std::vector<BoardStone>& stones() const { return _stones; }
  [[nodiscard]] const std::vector<QPointF>& startSpots() const { return _startSpots; }
  [[nodiscard]] const BoardLayout& boardLayout() const { return _layout; }
  [[nodiscard]] QSizeF lastSize() const { return _layout.size; }
  [[nodiscard]] bool positionsApplied() const { return _positionsApplied; }
  [[nodiscard]] bool contactSeen() const { return _contactSeen; }
  [[nodiscard]] const std::map<int, QPointF>& pushedFrom() const { return _pushedFrom; }
  [[nodiscard]] std::optional<int> activeStoneIndex() const;
  // Topmost shown stone whose square contains the point.
  [[nodiscard]] std::optional<int> stoneAt(QPointF point) const;

  [[nodiscard]] bool hasActiveStoneMoved() const;
  [[nodiscard]] std::optional<QPointF> getStonePosition(const QString& team, int index) const;
  void moveActiveStoneTo(QPointF point);
  [[nodiscard]] QPointF resolveDoubleTapPosition(QPointF tap) const;
  // The shown stones as a delivery's snapshot: each side's numbered stones in number order, then
  // the pre-placed ones (without a number).
  [[nodiscard]] std::vector<StonePosition> exportPositionsForShot(const QString& gameId,
                                                                  int endNumber,
                                                                  int shotNumber) const;
  // The stones start over from `positions`; nothing before the first layout. Pre-placed stones
  // stay where they are when `positions` is empty.
  [[nodiscard]] bool resetToPositions(const std::vector<StonePosition>& positions);
  [[nodiscard]] bool resetToStart();
  void invalidatePositions() { _positionsApplied = false; }
  // An undo: the positions handed over next are the stored ones the board goes back to. They are
  // applied even where they equal what is shown, and every stone goes where they say: a
  // pre-placed stone the user dragged keeps its place no longer.
  void invalidatePositionsForUndo();
  void setStonePosition(const QString& team, int number, QPointF point, bool revive = true);
  void markStoneOut(const QString& team, int number);
  void returnStoneFromOut(const QString& team, int number, QPointF point);
  // With `isStatic`, the side's first pre-placed stone (the number is not looked at).
  void returnStoneFromOut(const QString& team, int number, bool isStatic, QPointF point);
  void placeActiveStoneAtHog(double x, double hogY, double r);
  // The k-th (from 0) pre-placed stone of that side, in list order.
  void setStaticStonePosition(const QString& team, int k, QPointF point);
  void markStaticStoneOut(const QString& team, int k);

  void dragStart(int index);
  void dragUpdate(int index, QPointF delta);
  void dragEnd(int index);

  // Board pixels of a stored position: metres, fractions, or pixels of an older board.
  [[nodiscard]] QPointF toOffset(const StonePosition& position) const;

 private:
  // The stone a stored position names, ignoring letter case in the side; -1 when none.
  [[nodiscard]] int findStone(const QString& team, int number, bool exactTeam = false) const;
  [[nodiscard]] QPointF clampStone(QPointF point, double floor) const;
  [[nodiscard]] QPointF clampStone(QPointF point) const { return clampStone(point, _layout.dragFloor); }
  [[nodiscard]] bool isActiveStoneOnIce() const;
  // The active stone to its hog spot, or to its bank spot while the layout has no hog line.
  void putActiveStoneOnHogSpot();
  [[nodiscard]] bool isAtStartSpot(int index) const;
  [[nodiscard]] bool isDoubleTapCandidate(int index) const;
  [[nodiscard]] bool isBankStone(int index) const;
  [[nodiscard]] int stonesPerSide() const;
  // Where an old stone keeps its place on the ice across a resize.
  [[nodiscard]] QPointF carriedAcross(QPointF oldPoint, const BoardLayout& old) const;
  // The new stones take the places of `oldStones` of the `old` layout, each paired with its old
  // self: a numbered stone by its side and number, a pre-placed one by its order within its side.
  // A numbered stone below the hog line goes back to its bank spot.
  void carryOver(const std::vector<BoardStone>& oldStones, const BoardLayout& old);
  void clearDrags();
  void forgetPushes();

  void buildStones();
  void applySavedStonePositions();
  // A replay board shows the stones its positions name; pre-placed stones named by none stay.
  void applyReviewPositions();
  // Shows the stones that `positions` name where they name them and hides the others.
  void placePositions(const std::vector<StonePosition>& positions);
  struct PlaceMode {
    Qt::CaseSensitivity cs = Qt::CaseInsensitive;
    // A pre-placed stone the user dragged is not taken for a position without a number.
    bool consultMoved = false;
    // An older record's stone without a number takes its side's stone at the place the count of
    // the side's stones shown so far gives; else the side's first hidden stone.
    bool legacyByShownCount = false;
  };
  // One stored position onto its stone. A position without a number takes the side's first
  // pre-placed stone not yet `taken`, or on a board without them a numbered stone (see
  // `PlaceMode`).
  void place(const StonePosition& position, PlaceMode mode, std::set<int>& taken);
  [[nodiscard]] int staticStone(const QString& team, int k, Qt::CaseSensitivity cs) const;
  [[nodiscard]] bool isBelowBankLine(QPointF point) const;

  void moveStone(int index, QPointF delta);
  void resolveCollisions(int mover);
  void noteDragStart(int index);

  BoardRules _rules;
  BoardInputs _inputs;
  BoardReports _reports;
  std::vector<BoardStone> _stones;
  std::vector<QPointF> _startSpots;
  BoardLayout _layout;
  bool _positionsApplied = false;
  std::map<int, QPointF> _dragStarts;
  std::map<int, QPointF> _pushedFrom;
  std::vector<int> _pushOrder;  // the keys of `_pushedFrom` in the order first pushed
  bool _contactSeen = false;
  std::vector<DmStaticStone> _staticStones;
  std::vector<DmStaticStone> _lastStatics;
  std::set<int> _movedStatics;

  // Every stone's position when the current drag of the active stone began; pushes are measured
  // from here, so a slow drag of many tiny steps is still seen to push.
  std::vector<QPointF> _positionsAtDragStart;
};

}  // namespace brumora
