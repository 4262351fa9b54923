/*
 * Shows the tactics board and turns mouse drags into moves of the stones in the model. The model
 * holds the positions and does the pushing, while the widget keeps images of the sheet and of each
 * stone and copies them to the screen. A press picks a stone, each move hands the pointer's step
 * to the model and repaints what shifted, and a release ends the drag. Loading or resizing can
 * carry the stones to another box, which is announced once the model is up to date.
 */
#include "board/tactics_board_widget.h"

#include "board/sheet_painter.h"
#include "board/stone_painter.h"
#include "ui/theme_sheet.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

#include <cmath>

namespace brumora {

namespace {
// Stone pictures get a pixel of room for antialiased edges.
constexpr double kStoneMargin = 1.0;
}  // namespace

TacticsBoardWidget::TacticsBoardWidget(std::function<void()> onChanged, double topInset, QWidget* parent)
    : QWidget(parent), _model(topInset), _onChanged(std::move(onChanged)) {
  // Qt no longer clears the background, so paintEvent() has to cover the whole exposed area;
  // copying the sheet image does that.
  setAttribute(Qt::WA_OpaquePaintEvent);
  connect(&AppTheme::of(this), &AppTheme::changed, this, qOverload<>(&QWidget::update));
}

void TacticsBoardWidget::loadStones(const QList<TacticStone>& stones, std::optional<QSizeF> savedIn) {
  const std::optional<TacticsCarry> carry = _model.loadStones(stones, savedIn);
  update();
  if (carry) Q_EMIT carried(*carry);
}

void TacticsBoardWidget::reset() {
  _model.reset();
  update();
}

void TacticsBoardWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const std::optional<TacticsCarry> carry = _model.layout(QSizeF(size()));
  update();
  if (carry) Q_EMIT carried(*carry);
}

// Must match the side of the pictures from stonePixmap(), as it serves both to place them and to
// mark what to repaint. A radius of 10 gives 22 x 22.
QRectF TacticsBoardWidget::stoneRect(QPointF centre) const {
  const double r = _model.sheet().r + kStoneMargin;
  return {centre.x() - r, centre.y() - r, 2 * r, 2 * r};
}

void TacticsBoardWidget::ensureSheet() {
  const TacticsSheet& s = _model.sheet();
  // Holds the values the cached image is checked against. Anything new that changes the sheet's
  // look must be added here, or an old image stays on screen.
  const SheetKey key{.dark = isDarkTheme(this),
                     .left = s.left,
                     .right = s.right,
                     .tee = s.teeY,
                     .back = s.backY,
                     .hog = s.hogY,
                     .m = s.m,
                     .size = size(),
                     .dpr = devicePixelRatioF()};
  if (_sheetKey == key) return;
  _sheetKey = key;
  // Allocated in device pixels but painted in widget coordinates: 400 x 600 at a ratio of 2 gives
  // 800 x 1200.
  _sheet = QPixmap(size() * key.dpr);
  _sheet.setDevicePixelRatio(key.dpr);
  QPainter p(&_sheet);
  if (s.laidOut()) {
    SheetPainter(SheetPaintSpec::of(s, key.dark)).paint(p, QSizeF(s.w, s.h));
  } else {
    p.fillRect(rect(), sheetColorsFor(key.dark).background);
  }
  ++_sheetPaints;
}

// Pictures are made on first use and all dropped when the diameter or pixel ratio changes. Team
// and number are not compared, so they must stay fixed for an index.
const QPixmap& TacticsBoardWidget::stonePixmap(int index) {
  const double d = 2.0 * _model.sheet().r;
  const qreal dpr = devicePixelRatioF();
  if (d != _stoneDiameter || dpr != _stoneDpr) {
    _stonePixmaps = {};
    _stoneDiameter = d;
    _stoneDpr = dpr;
  }
  QPixmap& pixmap = _stonePixmaps[static_cast<std::size_t>(index)];
  if (pixmap.isNull()) {
    const double side = d + 2 * kStoneMargin;
    pixmap = QPixmap(QSize(std::ceil(side * dpr), std::ceil(side * dpr)));
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const TStone& stone = _model.stones()[static_cast<std::size_t>(index)];
    paintStone(p, QPointF(side / 2, side / 2), d, tacticsStoneLook(stone.team, stone.number));
  }
  return pixmap;
}

void TacticsBoardWidget::paintEvent(QPaintEvent* event) {
  ensureSheet();
  QPainter p(this);
  const QRect exposed = event->rect();
  const qreal dpr = _sheet.devicePixelRatio();
  // The source rectangle is in the image's device pixels: at a ratio of 2, an exposed 30 x 40 at
  // (10, 20) is read from (20, 40) as 60 x 80.
  p.drawPixmap(exposed, _sheet,
               QRect(QPointF(exposed.topLeft() * dpr).toPoint(), QSizeF(exposed.size() * dpr).toSize()));
  const auto& stones = _model.stones();
  for (std::size_t i = 0; i < stones.size(); ++i) {
    const QRectF box = stoneRect(stones[i].position);
    if (!box.intersects(exposed)) continue;
    p.drawPixmap(box.topLeft(), stonePixmap(static_cast<int>(i)));
  }
}

void TacticsBoardWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  _dragged = _model.stoneAt(event->position());
  _lastPointer = event->position();
  // A press beside the stones is passed on to the parent widget.
  if (!_dragged) event->ignore();
}

void TacticsBoardWidget::mouseMoveEvent(QMouseEvent* event) {
  if (!_dragged) return;
  const QPointF delta = event->position() - _lastPointer;
  _lastPointer = event->position();
  const auto& stones = _model.stones();
  // Copies of the old positions, because the model also moves the stones that get pushed, not just
  // the dragged one.
  std::vector<QPointF> before;
  before.reserve(stones.size());
  for (const TStone& s : stones) before.push_back(s.position);
  _model.move(*_dragged, delta);
  QRegion dirty;
  for (std::size_t i = 0; i < stones.size(); ++i) {
    if (stones[i].position == before[i]) continue;
    // The old place is repainted to erase the stone, the new one to show it.
    dirty += stoneRect(before[i]).toAlignedRect();
    dirty += stoneRect(stones[i].position).toAlignedRect();
  }
  if (!dirty.isEmpty()) update(dirty);
  // Called for each drag step, even if no stone moved; loading and resetting do not call it.
  if (_onChanged) _onChanged();
}

void TacticsBoardWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) _dragged.reset();
}

}  // namespace brumora
