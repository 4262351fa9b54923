/*
 * Joins the shared board widget to a model built with mixed-doubles rules and passes stone changes
 * on to that model. The base owns the model; this class keeps a typed pointer to it. Options go
 * through one filter on their way to the base, at construction and on later changes.
 */
#include "board/dm_board_widget.h"

#include "board/core/board_model.h"

namespace brumora {
namespace {

BoardWidgetOptions withoutGlow(BoardWidgetOptions options) {
  options.showOutEdgeGlow = false;
  return options;
}

}  // namespace

DmBoardWidget::DmBoardWidget(BoardWidgetOptions options, std::vector<DmStaticStone> staticStones,
                             QWidget* parent)
    : DmBoardWidget(std::make_unique<BoardModel>(BoardRules::mixedDoubles(), BoardInputs{}, BoardReports{},
                                                   std::move(staticStones)),
                    std::move(options), parent) {}

// The base is built first and takes the model, so the pointer has to be read back through
// mutableModel(); the cast holds because the parameter is already a BoardModel.
DmBoardWidget::DmBoardWidget(std::unique_ptr<BoardModel> model, BoardWidgetOptions options,
                             QWidget* parent)
    : BoardWidget(std::move(model), withoutGlow(std::move(options)), parent),
      _dmModel(static_cast<BoardModel*>(&mutableModel())) {}

void DmBoardWidget::setOptions(BoardWidgetOptions options,
                               std::vector<DmStaticStone> staticStones) {
  _dmModel->setStaticStones(std::move(staticStones));
  BoardWidget::setOptions(withoutGlow(std::move(options)));
  // Before the first layout the new stones are simply built then.
  const QSizeF size(this->size());
  // The size has not changed, so no resize event would come to lay the new stones out.
  if (!_dmModel->stones().empty() && _dmModel->needsRebuild(size)) {
    modelChanged(_dmModel->layout(size));
  }
}

// No repaint is requested here, unlike in the single-stone setters below.
void DmBoardWidget::setStaticStonesForResize(std::vector<DmStaticStone> staticStones) {
  _dmModel->followResize(std::move(staticStones));
}

void DmBoardWidget::setStaticStonePosition(const QString& team, int k, QPointF point) {
  _dmModel->setStaticStonePosition(team, k, point);
  update();
}

void DmBoardWidget::markStaticStoneOut(const QString& team, int k) {
  _dmModel->markStaticStoneOut(team, k);
  update();
}

void DmBoardWidget::returnStoneFromOut(const QString& team, int number, bool isStatic,
                                       QPointF point) {
  _dmModel->returnStoneFromOut(team, number, isStatic, point);
  update();
}

}  // namespace brumora
