#pragma once

#include "board/core/board_model.h"

namespace brumora {

// The sixteen numbered stones of a classic board, in bank order: red 1, 5, 2, 6, 3, 7, 4, 8,
// then yellow in the same order (each first-row stone followed by the stone below it).
class ClassicBoardModel final : public BoardModel {
 public:
  using BoardModel::BoardModel;

  [[nodiscard]] bool layout(QSizeF size) override;

 protected:
  [[nodiscard]] int stonesPerSide() const override;
  void applySavedStonePositions() override;
  void applyReviewPositions() override;
  void placePositions(const std::vector<StonePosition>& positions) override;

 private:
  void buildBanks();
};

}  // namespace brumora
