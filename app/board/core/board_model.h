#pragma once

#include "board/core/board_reports.h"
#include "sheet/sheet_geometry.h"

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <map>
#include <optional>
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

// The stones of a recording board without any window: positions, drags with clamping and
// collisions, push and out detection, double-tap placement, restore and export. Subclasses say
// which stones exist, how stored positions map onto them and how they are exported.
//
// Operations that return true ask the caller to run placeDeferredActiveStone() after the next
// frame, if the board is still shown.
class BoardModel {
 public:
  explicit BoardModel(BoardInputs inputs = {}, BoardReports reports = {});
  virtual ~BoardModel();
  BoardModel(const BoardModel&) = delete;
  BoardModel& operator=(const BoardModel&) = delete;

  void setReports(BoardReports reports) { _reports = std::move(reports); }
  [[nodiscard]] const BoardInputs& inputs() const { return _inputs; }

  // The screen hands over new inputs.
  [[nodiscard]] bool update(BoardInputs inputs);
  // Builds or carries the stones for a board size; nothing when the size is unchanged.
  [[nodiscard]] virtual bool layout(QSizeF size) = 0;
  void placeDeferredActiveStone();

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
  // The stones start over from `positions`; nothing before the first layout.
  [[nodiscard]] bool resetToPositions(const std::vector<StonePosition>& positions);
  [[nodiscard]] bool resetToStart();
  void invalidatePositions() { _positionsApplied = false; }
  void setStonePosition(const QString& team, int number, QPointF point, bool revive = true);
  void markStoneOut(const QString& team, int number);
  void returnStoneFromOut(const QString& team, int number, QPointF point);
  void placeActiveStoneAtHog(double x, double hogY, double r);

  void dragStart(int index);
  void dragUpdate(int index, QPointF delta);
  void dragEnd(int index);

  // Board pixels of a stored position: metres, fractions, or pixels of an older board.
  [[nodiscard]] QPointF toOffset(const StonePosition& position) const;

 protected:
  // The stone a stored position names, ignoring letter case in the side; -1 when none.
  [[nodiscard]] int findStone(const QString& team, int number, bool exactTeam = false) const;
  [[nodiscard]] QPointF clampStone(QPointF point, double floor) const;
  [[nodiscard]] QPointF clampStone(QPointF point) const { return clampStone(point, _layout.dragFloor); }
  [[nodiscard]] bool isActiveStoneOnIce() const;
  // The active stone to its hog spot, or to its bank spot while the layout has no hog line.
  void putActiveStoneOnHogSpot();
  [[nodiscard]] bool isAtStartSpot(int index) const;
  void setLayoutValues(QSizeF size);
  // Where an old stone keeps its place on the ice across a resize.
  [[nodiscard]] QPointF carriedAcross(QPointF oldPoint, const BoardLayout& old) const;
  // The new stones take the places of `oldStones` of the `old` layout, each paired with its old
  // self: a numbered stone by its side and number, a pre-placed one by its order within its side.
  // A numbered stone below the hog line goes back to its bank spot.
  void carryOver(const std::vector<BoardStone>& oldStones, const BoardLayout& old);
  void clearDrags();
  void forgetPushes();

  // How many numbered stones each side has.
  [[nodiscard]] virtual int stonesPerSide() const = 0;
  [[nodiscard]] virtual double moverPushFactor() const { return 2.0; }
  // Across a resize, a waiting active stone beyond the hog line and this near the centre line
  // (metres) keeps to the hog spot; none: it is carried like the others.
  [[nodiscard]] virtual std::optional<double> hogSpotReachMeters() const { return std::nullopt; }
  [[nodiscard]] virtual bool isDoubleTapCandidate(int index) const;
  [[nodiscard]] virtual bool isBankStone(int index) const;
  virtual void applySavedStonePositions() = 0;
  virtual void applyReviewPositions() = 0;
  // Shows the stones that `positions` name where they name them and hides the others.
  virtual void placePositions(const std::vector<StonePosition>& positions) = 0;
  virtual void onPositionsEmptied() {}
  virtual void onDragEndedInPlay(int /*index*/) {}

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

 private:
  void moveStone(int index, QPointF delta);
  void resolveCollisions(int mover);
  void noteDragStart(int index);

  // Every stone's position when the current drag of the active stone began; pushes are measured
  // from here, so a slow drag of many tiny steps is still seen to push.
  std::vector<QPointF> _positionsAtDragStart;
};

}  // namespace brumora
