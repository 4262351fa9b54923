/*
 * Gives the tutorial rectangles to point at by registering functions that measure a widget when
 * called, so no fixed rectangle is stored at attach time. attach() detaches before marking, so
 * calling it twice leaves one set of marks, and with the widget gone it marks nothing. The
 * destructors detach as well, because the live game's functions capture `this` and must not
 * outlive it.
 */
#include "tutorial/rect_anchors.h"

#include "sheet/sheet_geometry.h"

#include <QWidget>

namespace brumora {

KeyRectAnchor::KeyRectAnchor(TutorialAnchor anchor, QWidget* key) : _anchor(anchor), _key(key) {}

KeyRectAnchor::~KeyRectAnchor() { detach(); }

void KeyRectAnchor::attach() {
  detach();
  if (!_key) return;
  QWidget* key = _key;
  _mark = TutorialRectMark::mark(key, _anchor, [key](const TutorialAnchors& anchors) { return anchors.boxRect(key); });
}

// The QPointer turns null once its mark is destroyed, here or elsewhere, so a repeated detach
// deletes null, which does nothing.
void KeyRectAnchor::detach() { delete _mark.data(); }

LiveGameAnchors::LiveGameAnchors(QWidget* board, QMarginsF boardInsets,
                                 std::function<std::optional<QPointF>()> activeStonePoint)
    : _board(board), _insets(boardInsets), _activeStonePoint(std::move(activeStonePoint)) {}

LiveGameAnchors::~LiveGameAnchors() { detach(); }

std::optional<QRectF> LiveGameAnchors::boardRect(const TutorialAnchors& anchors) const {
  auto box = anchors.boxRect(_board);
  if (!box) return std::nullopt;
  return box->marginsRemoved(_insets);
}

std::optional<QRectF> LiveGameAnchors::stoneRect(const TutorialAnchors& anchors) const {
  auto box = anchors.boxRect(_board);
  if (!box || !_activeStonePoint) return std::nullopt;
  const QRectF sheetBox = box->marginsRemoved(_insets);
  const SheetGeometry geometry = SheetGeometry::fromSize(sheetBox.size());
  if (!geometry.isValid()) return std::nullopt;
  const std::optional<QPointF> point = _activeStonePoint();
  if (!point) return std::nullopt;
  // The point counts from the sheet drawing's corner, hence topLeft() below. A stone diameter of
  // 20 gives a side of 30, reaching 15 each way from the centre.
  const double side = 1.5 * geometry.stoneDiameter;
  const QPointF centre = sheetBox.topLeft() + *point;
  return QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side);
}

void LiveGameAnchors::attach() {
  detach();
  if (!_board) return;
  _boardMark = TutorialRectMark::mark(_board, TutorialAnchor::board,
                                      [this](const TutorialAnchors& anchors) { return boardRect(anchors); });
  _stoneMark = TutorialRectMark::mark(_board, TutorialAnchor::activeStone,
                                      [this](const TutorialAnchors& anchors) { return stoneRect(anchors); });
}

void LiveGameAnchors::detach() {
  delete _boardMark.data();
  delete _stoneMark.data();
}

}  // namespace brumora
