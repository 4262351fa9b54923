#pragma once

#include "board/core/board_model.h"
#include "board/core/dm_static_stone.h"

#include <set>
#include <vector>

namespace brumora {

// The stones of a mixed-doubles board: five numbered stones a side in a three-plus-two bank
// (red 1-5, then yellow 1-5), then the end's pre-placed stones in the order given. A dragged
// stone pushes others away by twice the overlap, so a gap opens between them.
class DmBoardModel final : public BoardModel {
 public:
  explicit DmBoardModel(BoardInputs inputs = {}, BoardReports reports = {},
                        std::vector<DmStaticStone> staticStones = {});

  // Takes effect at the next layout: a list that differs from the one the stones were built for
  // rebuilds them, at the same size too.
  void setStaticStones(std::vector<DmStaticStone> staticStones);
  // The same pre-placed stones worked out again for another board size: taken without starting
  // the board afresh, so the next layout carries every stone over as a resize does.
  void followResize(std::vector<DmStaticStone> staticStones);
  [[nodiscard]] const std::vector<DmStaticStone>& staticStones() const { return _staticStones; }
  [[nodiscard]] bool needsRebuild(QSizeF size) const;
  // Indices into stones() of pre-placed stones the user dragged and left in play.
  [[nodiscard]] const std::set<int>& movedStatics() const { return _movedStatics; }

  [[nodiscard]] bool layout(QSizeF size) override;

  // The k-th (from 0) pre-placed stone of that side, in list order.
  void setStaticStonePosition(const QString& team, int k, QPointF point);
  void markStaticStoneOut(const QString& team, int k);
  using BoardModel::returnStoneFromOut;
  // With `isStatic`, the side's first pre-placed stone (the number is not looked at).
  void returnStoneFromOut(const QString& team, int number, bool isStatic, QPointF point);

 protected:
  [[nodiscard]] int stonesPerSide() const override;
  [[nodiscard]] double moverPushFactor() const override { return 4.0; }
  [[nodiscard]] std::optional<double> hogSpotReachMeters() const override;
  void applySavedStonePositions() override;
  void applyReviewPositions() override;
  // Pre-placed stones stay where they are when `positions` is empty.
  void placePositions(const std::vector<StonePosition>& positions) override;
  void onPositionsEmptied() override { _movedStatics.clear(); }
  void onDragEndedInPlay(int index) override;

 private:
  void buildStones();
  // One stored position onto its stone. A position without a number takes the side's first
  // pre-placed stone not yet `taken` (and, with `consultMoved`, not dragged by the user).
  void place(const StonePosition& position, Qt::CaseSensitivity cs, std::set<int>& taken,
             bool consultMoved);
  [[nodiscard]] int staticStone(const QString& team, int k, Qt::CaseSensitivity cs) const;
  [[nodiscard]] bool isBelowBankLine(QPointF point) const;

  std::vector<DmStaticStone> _staticStones;
  std::vector<DmStaticStone> _lastStatics;
  std::set<int> _movedStatics;
};

}  // namespace brumora
