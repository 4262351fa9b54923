#include "tutorial/rect_anchors.h"

#include "sheet/sheet_geometry.h"

#include <QWidget>

namespace brumora {

KeyRectAnchor::KeyRectAnchor(TutorialAnchor anchor, QWidget* key) : _anchor(anchor), _key(key) {}

KeyRectAnchor::~KeyRectAnchor() { detach(); }

void KeyRectAnchor::attach() {
  QPointer<QWidget> key = _key;
  _handle = TutorialAnchors::instance().registerRect(
      _anchor, {.rect = [key] { return TutorialAnchors::instance().boxRect(key); },
                .context = [key]() -> QWidget* { return key; }});
}

void KeyRectAnchor::detach() {
  if (!_handle) return;
  TutorialAnchors::instance().unregisterRect(_anchor, _handle);
  _handle.reset();
}

LiveGameAnchors::LiveGameAnchors(QWidget* board, QMarginsF boardInsets,
                                 std::function<std::optional<QPointF>()> activeStonePoint)
    : _board(board), _insets(boardInsets), _activeStonePoint(std::move(activeStonePoint)) {}

LiveGameAnchors::~LiveGameAnchors() { detach(); }

std::optional<QRectF> LiveGameAnchors::boardRect() const {
  auto box = TutorialAnchors::instance().boxRect(_board);
  if (!box) return std::nullopt;
  return box->marginsRemoved(_insets);
}

std::optional<QRectF> LiveGameAnchors::stoneRect() const {
  auto box = TutorialAnchors::instance().boxRect(_board);
  if (!box || !_activeStonePoint) return std::nullopt;
  const QRectF sheetBox = box->marginsRemoved(_insets);
  const SheetGeometry geometry = SheetGeometry::fromSize(sheetBox.size());
  if (!geometry.isValid()) return std::nullopt;
  const std::optional<QPointF> point = _activeStonePoint();
  if (!point) return std::nullopt;
  const double side = 1.5 * geometry.stoneDiameter;
  const QPointF centre = sheetBox.topLeft() + *point;
  return QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side);
}

void LiveGameAnchors::attach() {
  detach();
  QPointer<QWidget> board = _board;
  auto context = [board]() -> QWidget* { return board; };
  _boardHandle = TutorialAnchors::instance().registerRect(
      TutorialAnchor::board, {.rect = [this] { return boardRect(); }, .context = context});
  _stoneHandle = TutorialAnchors::instance().registerRect(
      TutorialAnchor::activeStone, {.rect = [this] { return stoneRect(); }, .context = context});
}

void LiveGameAnchors::detach() {
  if (_boardHandle) TutorialAnchors::instance().unregisterRect(TutorialAnchor::board, _boardHandle);
  if (_stoneHandle) {
    TutorialAnchors::instance().unregisterRect(TutorialAnchor::activeStone, _stoneHandle);
  }
  _boardHandle.reset();
  _stoneHandle.reset();
}

}  // namespace brumora
