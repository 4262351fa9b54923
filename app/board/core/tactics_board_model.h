#pragma once

#include "models/tactic_board.h"
#include "board/core/tactics_sheet.h"

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace brumora {

// One stone on the tactics board.
struct TStone {
  QString team;  // "red" or "yellow"; also the exported colour word
  int number = 0;  // 1 to 8 within its team
  QPointF position;  // centre, in board pixels
};

// The box a stone centre is held in: x in [r, w − r], y in [topInset + r, h − r].
struct TacticsBounds {
  double w = 0.0;
  double h = 0.0;
  double topInset = 0.0;
  double r = 0.0;

  [[nodiscard]] QPointF clamp(QPointF p) const;
};

// How the board went from one box to another (a new layout, or stones placed from fractions of
// the box they were saved in): both sheets and each carried stone's centre before and after, in
// stacking order. What is drawn over the board follows the same carry, so it stays on its stones.
struct TacticsCarry {
  TacticsSheet from;
  TacticsSheet to;
  std::vector<std::pair<QPointF, QPointF>> stones;  // centre before, centre after

  // Where a point of the old box goes: a point on a stone (within its radius; the topmost stone
  // first) moves with that stone, its distance from the centre scaled with the sheet; any other
  // point keeps its place on the sheet in metres.
  [[nodiscard]] QPointF operator()(QPointF point) const;
  // A point's place on the new sheet when it keeps its place in metres (a sheet without a tee
  // line in its box scales with the box).
  [[nodiscard]] QPointF onSheet(QPointF point) const;
};

// The sixteen stones of the tactics board: laid out on the sheet of the board's box, dragged with
// pushing, exported and loaded as fractions of the box. Stones are always in the order red 1 to 8,
// then yellow 1 to 8: the order of export, of loading and of stacking (yellow over red).
class TacticsBoardModel {
 public:
  static constexpr int kStoneCount = 16;
  static constexpr int kCollisionPasses = 8;
  // A stone this many new radii or more from its old home spot keeps its place in metres.
  static constexpr double kHomeTolerance = 1.2;

  explicit TacticsBoardModel(double topInset = 0.0) : _topInset(topInset) {}

  // Lays the stones out for a box of `size`; a box the same size as the last one changes nothing.
  // Gives how the stones were carried from the last laid-out box (or placed by a load that
  // waited for this layout), if they were.
  std::optional<TacticsCarry> layout(QSizeF size);

  [[nodiscard]] const std::vector<TStone>& stones() const { return _stones; }
  [[nodiscard]] const std::vector<QPointF>& homeSpots() const { return _homeSpots; }
  [[nodiscard]] const TacticsSheet& sheet() const { return _sheet; }
  [[nodiscard]] QSizeF size() const { return _size; }
  [[nodiscard]] bool isLaidOut() const { return !_stones.empty(); }
  [[nodiscard]] double topInset() const { return _topInset; }
  void setTopInset(double topInset) { _topInset = topInset; }
  [[nodiscard]] TacticsBounds bounds() const;

  // Moves stone `index` by `delta`, clamped, and pushes the stones it runs into.
  void move(int index, QPointF delta);
  // The topmost stone whose square (one diameter wide, centred on it) holds `point`.
  [[nodiscard]] std::optional<int> stoneAt(QPointF point) const;

  [[nodiscard]] QList<TacticStone> exportStones() const;
  // Places stones from saved fractions, paired by index; before the first layout the list waits
  // for it. Values that are not finite are skipped; the others are taken as they are, unless the
  // box they were saved in (`savedIn`) is known and laid out: a stone then keeps its place on the
  // sheet in metres, and one that was at home goes to its home spot of this box; the carry from
  // that box is given then (none when placed as they are, or when the load waits).
  std::optional<TacticsCarry> loadStones(const QList<TacticStone>& stones,
                                         std::optional<QSizeF> savedIn = std::nullopt);
  // Every stone back on its home spot.
  void reset();

  // Eight passes over every pair; the stone at `dragged` (none: -1) is never moved.
  static void resolveCollisions(std::vector<QPointF>& centres, int dragged, const TacticsBounds& bounds);

 private:
  struct Snapshot {
    std::vector<QPointF> positions;
    std::vector<QPointF> homeSpots;
    TacticsSheet sheet;
  };

  std::optional<TacticsCarry> applyLoad(const QList<TacticStone>& stones, const std::optional<QSizeF>& savedIn);
  // Where stone `index`, at `oldPos` on the sheet `was` (with its old home spot when known), goes
  // on the current sheet.
  [[nodiscard]] QPointF carried(int index, QPointF oldPos, const std::optional<QPointF>& oldHome,
                                const TacticsSheet& was) const;

  double _topInset;
  QSizeF _size;
  TacticsSheet _sheet;
  std::vector<TStone> _stones;
  std::vector<QPointF> _homeSpots;
  // The stones of the last laid-out box while the box is too small to lay them out.
  std::optional<Snapshot> _kept;
  std::optional<QList<TacticStone>> _pendingLoad;
  std::optional<QSizeF> _pendingLoadBox;
};

}  // namespace brumora
