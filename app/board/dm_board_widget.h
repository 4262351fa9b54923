#pragma once

#include "board/core/dm_static_stone.h"
#include "board/board_widget.h"

#include <vector>

namespace brumora {

class BoardModel;

// The mixed-doubles recording board: five numbered stones a side and the end's pre-placed
// stones, on the mixed-doubles sheet. It never shows the edge glow.
class DmBoardWidget final : public BoardWidget {
  Q_OBJECT

 public:
  DmBoardWidget(BoardWidgetOptions options, std::vector<DmStaticStone> staticStones,
                QWidget* parent = nullptr);

  // The screen's new inputs. Other pre-placed stones rebuild every stone at the same size.
  void setOptions(BoardWidgetOptions options, std::vector<DmStaticStone> staticStones);
  // The same pre-placed stones worked out for the size the board is about to take: the resize
  // that follows carries every stone over instead of starting the end afresh.
  void setStaticStonesForResize(std::vector<DmStaticStone> staticStones);
  [[nodiscard]] const BoardModel& dmModel() const { return *_dmModel; }

  // The k-th (from 0) pre-placed stone of that side, in list order.
  void setStaticStonePosition(const QString& team, int k, QPointF point);
  void markStaticStoneOut(const QString& team, int k);
  using BoardWidget::returnStoneFromOut;
  void returnStoneFromOut(const QString& team, int number, bool isStatic, QPointF point);

 protected:
  [[nodiscard]] SheetLook sheetLook() const override { return sheet_looks::kMixedDoubles; }

 private:
  DmBoardWidget(std::unique_ptr<BoardModel> model, BoardWidgetOptions options, QWidget* parent);

  BoardModel* _dmModel;  // owned by the base
};

}  // namespace brumora
