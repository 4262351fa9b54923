/*
 * Shows a board and turns pointer events into operations on a BoardModel, which holds the stones.
 * Options reach the model through update, setReports and setStaticStones. When a model call asks
 * for it, modelChanged repaints and leaves the active stone's placement until after the next
 * frame. Painting and hit testing share boardTransform, so the model works in board pixels
 * whichever way the board is shown. The layout is brought up to date on resize and again before
 * painting, and the sheet comes from a cached pixmap under the stones.
 */
#include "board/board_widget.h"

#include "board/core/board_model.h"
#include "board/board_style.h"
#include "board/out_edge_glow.h"
#include "ui/after_next_frame.h"
#include "ui/theme.h"

#include <QGuiApplication>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleHints>

#include <iterator>
#include <utility>

namespace brumora {

// Only the values the model compares to find out what changed. Reports and pre-placed stones reach
// it by their own setters.
BoardInputs BoardWidgetOptions::inputs() const {
  return {.currentTeam = currentTeam,
          .positions = positions,
          .isLive = isLive,
          .activeStoneNumber = activeStoneNumber,
          .activeTeam = activeTeam};
}

namespace {

// Each discipline's board, in the order of GameDiscipline.
constexpr BoardLook kBoardLooks[] = {
    {.sheet = sheet_looks::kClassic},
    {.sheet = sheet_looks::kMixedDoubles, .outEdgeGlow = false},
};
// BoardLook::of indexes the table with the enum's value, so the entries must keep the enum's
// order; the assert checks only their number.
static_assert(std::size(kBoardLooks) == 2, "one look per discipline");

}  // namespace

const BoardLook& BoardLook::of(GameDiscipline discipline) {
  return kBoardLooks[static_cast<int>(discipline)];
}

BoardWidget::BoardWidget(BoardWidgetOptions options, QWidget* parent)
    : BoardWidget(GameDiscipline::classic, std::move(options), parent) {}

// Members initialise in the order they are declared: the model copies the pre-placed stones before
// the options are moved into _options. Swapping the two declarations would hand the model a
// moved-from list.
BoardWidget::BoardWidget(GameDiscipline discipline, BoardWidgetOptions options, QWidget* parent)
    : QWidget(parent),
      _look(BoardLook::of(discipline)),
      _model(std::make_unique<BoardModel>(BoardRules::of(discipline), BoardInputs{},
                                          BoardReports{}, options.staticStones)),
      _options(std::move(options)) {
  // The glow needs both the screen's wish and the discipline's look. The result is stored back, so
  // later readers such as ensureLayout need not ask the look again; setOptions has to do the same.
  _options.showOutEdgeGlow = _options.showOutEdgeGlow && _look.outEdgeGlow;
  (void)_model->update(_options.inputs());
  _model->setReports(_options.reports);
  _glow = new OutEdgeGlow([this](const std::vector<QRectF>& rects) { repaintBoardRects(rects); },
                          this);
  _glow->setShown(_options.showOutEdgeGlow, size());
  // A click counts as a tap only once the double-click interval has run out. mouseReleaseEvent
  // starts the timer; a double click or the start of a drag stops it.
  _tapTimer.setSingleShot(true);
  connect(&_tapTimer, &QTimer::timeout, this, [this] {
    if (_options.onTap) _options.onTap(_tapPoint);
  });
  // A repaint is enough for a new theme, since refreshSheetCache works out the sheet's spec anew
  // on each paint.
  connect(&AppTheme::of(this), &AppTheme::changed, this, qOverload<>(&QWidget::update));
}

// Defined here because the header only forward-declares BoardModel, and unique_ptr needs the
// complete type to delete it.
BoardWidget::~BoardWidget() = default;

void BoardWidget::setOptions(BoardWidgetOptions options) {
  _options = std::move(options);
  _options.showOutEdgeGlow = _options.showOutEdgeGlow && _look.outEdgeGlow;
  // This only stores the list. The stones change in the layout call at the end of this method, or
  // in the next layout.
  _model->setStaticStones(_options.staticStones);
  _model->setReports(_options.reports);
  const bool deferHog = _model->update(_options.inputs());
  _glow->setShown(_options.showOutEdgeGlow, size());
  modelChanged(deferHog);
  // New pre-placed stones rebuild the laid-out stones now; before the first layout they are
  // simply built then.
  const QSizeF now(size());
  // update has already worked on the old stones by now, and the rebuild then replaces them and
  // applies the saved positions itself. Both calls may ask for a deferred placement; the pending
  // flag lets only one callback carry it out.
  if (_model->rules().prePlacedStones && !_model->stones().empty() &&
      _model->needsRebuild(now)) {
    modelChanged(_model->layout(now));
  }
}

// The half turn maps (x, y) to (width - x, height - y): on a 300 by 600 board, (10, 20) is shown
// at (290, 580). It depends on the current size, so it is computed on demand rather than kept.
QTransform BoardWidget::boardTransform() const {
  if (!_options.isRotated) return {};
  return QTransform::fromTranslate(width(), height()).rotate(180);
}

QPointF BoardWidget::toBoard(QPointF widgetPoint) const {
  return boardTransform().inverted().map(widgetPoint);
}

QPointF BoardWidget::toWidget(QPointF boardPoint) const { return boardTransform().map(boardPoint); }

bool BoardWidget::isGlowShown() const { return _glow->isShown(); }
double BoardWidget::glowOpacity() const { return _glow->opacity(); }

bool BoardWidget::isDark() const { return isDarkTheme(this); }

void BoardWidget::modelChanged(bool deferHog) {
  update();
  if (!deferHog) return;
  // Set before the callback is queued, so that a press arriving first can do the placement itself
  // and leave the callback nothing to do.
  _placementPending = true;
  afterNextFrame(this, [this] { placePendingActiveStone(); });
}

void BoardWidget::placePendingActiveStone() {
  // The flag is cleared even when the board is hidden, so a placement that comes due then is
  // dropped, not kept for later.
  if (!std::exchange(_placementPending, false) || !isVisible()) return;
  _model->placeDeferredActiveStone();
  update();
}

void BoardWidget::ensureLayout() {
  // Once the size matches and stones exist this returns at once, which lets paintEvent call it
  // each time without scheduling endless repaints through modelChanged.
  if (_model->lastSize() == QSizeF(size()) && !_model->stones().empty()) return;
  modelChanged(_model->layout(QSizeF(size())));
  _glow->setShown(_options.showOutEdgeGlow, size());
}

void BoardWidget::resizeEvent(QResizeEvent* /*event*/) { ensureLayout(); }

// ---- Public operations --------------------------------------------------------------------

bool BoardWidget::hasActiveStoneMoved() const { return _model->hasActiveStoneMoved(); }

std::optional<QPointF> BoardWidget::getStonePosition(const QString& team, int index) const {
  return _model->getStonePosition(team, index);
}

void BoardWidget::moveActiveStoneTo(QPointF point) {
  _model->moveActiveStoneTo(point);
  update();
}

std::vector<StonePosition> BoardWidget::exportPositionsForShot(const QString& gameId,
                                                               int endNumber,
                                                               int shotNumber) const {
  return _model->exportPositionsForShot(gameId, endNumber, shotNumber);
}

void BoardWidget::resetToPositions(const std::vector<StonePosition>& positions) {
  // The model may answer that the active stone still has to be placed, hence modelChanged instead
  // of a plain update.
  modelChanged(_model->resetToPositions(positions));
}

void BoardWidget::resetToStart() { modelChanged(_model->resetToStart()); }

void BoardWidget::invalidatePositions() { _model->invalidatePositions(); }

// No repaint is needed: this changes only the model's marks, and the stones stay where they are
// until positions are applied again.
void BoardWidget::invalidatePositionsForUndo() { _model->invalidatePositionsForUndo(); }

void BoardWidget::setStonePosition(const QString& team, int number, QPointF point, bool revive) {
  _model->setStonePosition(team, number, point, revive);
  update();
}

void BoardWidget::markStoneOut(const QString& team, int number) {
  _model->markStoneOut(team, number);
  update();
}

void BoardWidget::returnStoneFromOut(const QString& team, int number, QPointF point) {
  _model->returnStoneFromOut(team, number, point);
  update();
}

void BoardWidget::placeActiveStoneAtHog(double x, double hogY, double r) {
  _model->placeActiveStoneAtHog(x, hogY, r);
  update();
}

void BoardWidget::setStaticStonesForResize(std::vector<DmStaticStone> staticStones) {
  // The options keep a copy so that they agree with the model. Nothing is repainted, as the stones
  // move only when the resize lays the board out.
  _options.staticStones = staticStones;
  _model->followResize(std::move(staticStones));
}

void BoardWidget::setStaticStonePosition(const QString& team, int k, QPointF point) {
  _model->setStaticStonePosition(team, k, point);
  update();
}

void BoardWidget::markStaticStoneOut(const QString& team, int k) {
  _model->markStaticStoneOut(team, k);
  update();
}

void BoardWidget::returnStoneFromOut(const QString& team, int number, bool isStatic,
                                     QPointF point) {
  _model->returnStoneFromOut(team, number, isStatic, point);
  update();
}

// ---- Painting -----------------------------------------------------------------------------

StoneLook BoardWidget::lookOf(const BoardStone& stone) const {
  // Any side other than exactly "red" takes the second team's colour.
  const bool red = stone.team == QLatin1String("red");
  return {.color = stoneColorOf(red ? _options.team1Color : _options.team2Color, red),
          .number = stone.isStatic ? std::nullopt : stone.number,
          .numberTurned = _options.isRotated};
}

void BoardWidget::refreshSheetCache() {
  const SheetPaintSpec spec =
      SheetPaintSpec::of(_model->boardLayout(), _options.buttonRadiusMeters, isDark(),
                         _look.sheet);
  const qreal dpr = devicePixelRatioF();
  const QSize pixels = (QSizeF(size()) * dpr).toSize();
  // The spec covers what is drawn; pixel size and device ratio are checked on the pixmap itself.
  // At a ratio of 1.5 a 300 by 600 board needs 450 by 900 pixels, so moving to another screen can
  // force a redraw.
  if (_cachedSpec == spec && _sheetCache.size() == pixels &&
      _sheetCache.devicePixelRatioF() == dpr) {
    return;
  }
  QPixmap sheet(pixels);
  sheet.setDevicePixelRatio(dpr);
  {
    // The inner scope ends this painter before the pixmap is used as a brush below.
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing);
    SheetPainter(spec).paint(p, QSizeF(size()));
  }
  // The frame's rounded corners are cut here, antialiased, once.
  _sheetCache = QPixmap(pixels);
  _sheetCache.setDevicePixelRatio(dpr);
  _sheetCache.fill(Qt::transparent);
  {
    const double radius = kBoardStyle.frameCornerRadius;
    QPainter p(&_sheetCache);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QBrush(sheet));
    // The sheet serves as the brush of a rounded rectangle, which leaves the corners transparent
    // with smooth edges; a clip path would cut them hard.
    p.drawRoundedRect(QRectF(rect()), radius, radius);
  }
  _cachedSpec = spec;
}

void BoardWidget::paintEvent(QPaintEvent* /*event*/) {
  ensureLayout();
  refreshSheetCache();
  const BoardStyle& st = kBoardStyle;
  const QRectF frame(rect());
  QPainterPath clip;
  clip.addRoundedRect(frame, st.frameCornerRadius, st.frameCornerRadius);

  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setTransform(boardTransform());
  // Drawn before the clip is set, because its corners are already cut. The clip is for the glow
  // and the stones, which could reach past them.
  p.drawPixmap(QPointF(0, 0), _sheetCache);

  p.setClipPath(clip);
  _glow->paint(p, QSizeF(size()));
  const double d = _model->boardLayout().diameter();
  if (d > 0) {
    for (const BoardStone& stone : _model->stones()) {
      if (!stone.hidden) paintStone(p, stone.position, d, lookOf(stone));
    }
  }

  // The border belongs to the widget, not to the board, so it is drawn without the clip and the
  // half turn.
  p.setClipping(false);
  p.resetTransform();
  p.setPen(QPen(themeColor(this, &ColorRoles::outlineVariant), st.frameBorderWidth));
  p.setBrush(Qt::NoBrush);
  // A stroke is centred on its path: with a width of 1, an inset of 0.5 keeps the whole line
  // inside the widget, and the corner radius shrinks from 20 to 19.5 to match.
  const double inset = st.frameBorderWidth / 2;
  p.drawRoundedRect(frame.adjusted(inset, inset, -inset, -inset), st.frameCornerRadius - inset,
                    st.frameCornerRadius - inset);
}

void BoardWidget::repaintBoardRects(const std::vector<QRectF>& rects) {
  const QTransform t = boardTransform();
  // Rounded outwards and widened by a pixel for antialiased edges: a span from 10.4 to 20.2
  // becomes 10 to 21, then 9 to 22.
  for (const QRectF& r : rects) update(t.mapRect(r).toAlignedRect().adjusted(-1, -1, 1, 1));
}

// Compares the stones with a copy taken before the model call, so pushed stones are repainted as
// well as the dragged one. Stones pair up by index, which holds because dragging neither adds nor
// removes any. Both the old and the new place are repainted.
void BoardWidget::repaintMovedStones(const std::vector<BoardStone>& before) {
  const double r = _model->boardLayout().r;
  const auto square = [r](QPointF c) { return QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r); };
  std::vector<QRectF> rects;
  const auto& now = _model->stones();
  for (std::size_t i = 0; i < now.size() && i < before.size(); ++i) {
    if (now[i].position == before[i].position && now[i].hidden == before[i].hidden) continue;
    if (!before[i].hidden) rects.push_back(square(before[i].position));
    if (!now[i].hidden) rects.push_back(square(now[i].position));
  }
  repaintBoardRects(rects);
}

// ---- Input --------------------------------------------------------------------------------

void BoardWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  // Done before the hit test, so the press finds the active stone on its hog spot, not where it
  // lay before.
  placePendingActiveStone();
  const QPointF at = toBoard(event->position());
  _pressPoint = at;
  _lastPoint = at;
  _dragging = false;
  // On a board that is not live no stone is picked up, but taps still work.
  _pressedStone = _options.isLive ? _model->stoneAt(at) : std::nullopt;
}

void BoardWidget::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton) || !_pressedStone) return;
  const QPointF at = toBoard(event->position());
  const int i = *_pressedStone;
  const std::vector<BoardStone> before = _model->stones();
  if (!_dragging) {
    // Travel of exactly 2 pixels is still a press; only more starts a drag.
    if (QLineF(_pressPoint, at).length() <= kBoardStyle.panSlop) return;
    _dragging = true;
    _tapTimer.stop();
    _model->dragStart(i);
    // The first step covers the whole travel since the press, so the slop is not lost: pressed at
    // x = 100 and first past the slop at 103, the stone moves 3, and a next event at 105 moves it
    // 2 more.
    _model->dragUpdate(i, at - _pressPoint);
  } else {
    _model->dragUpdate(i, at - _lastPoint);
  }
  _lastPoint = at;
  repaintMovedStones(before);
}

void BoardWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  if (_dragging) {
    const std::vector<BoardStone> before = _model->stones();
    // _pressedStone is set whenever _dragging is, since only mouseMoveEvent starts a drag, and it
    // returns early without a pressed stone.
    _model->dragEnd(*_pressedStone);
    repaintMovedStones(before);
  } else if (_releaseEndsDoubleClick) {
    // The second click of a double click is no tap.
  } else if (_options.onTap) {
    _tapPoint = _pressPoint;
    _tapTimer.start(QGuiApplication::styleHints()->mouseDoubleClickInterval());
  }
  _releaseEndsDoubleClick = false;
  _dragging = false;
  _pressedStone.reset();
}

// Qt sends this event in place of the second press, so it repeats what a press does first. The
// release that follows must not count as a tap, hence the flag; clearing the pressed stone keeps
// later moves from dragging.
void BoardWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
  _tapTimer.stop();
  placePendingActiveStone();
  _releaseEndsDoubleClick = true;
  _pressedStone.reset();
  _dragging = false;
  const QPointF at = toBoard(event->position());
  if (_options.onDoubleTap) {
    _options.onDoubleTap(at);
  } else {
    moveActiveStoneTo(at);
  }
}

}  // namespace brumora
