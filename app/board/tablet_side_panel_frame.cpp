/*
 * Draws and animates a note panel that morphs between a lettered circle and an open card. Two
 * numbers drive it, one for size and corner radius and one for the cross-fade of letter and
 * content, each moved by its own animation when the open state flips. Size steps go through
 * applyGeometry(), which resizes the widget around the anchored corner, and paintEvent() draws
 * from the current values. A subclass builds its header and other widgets first and then hands
 * them over in setContent(); later changes of look, theme and open state pass through refresh().
 */
#include "board/tablet_side_panel_frame.h"

#include "board/core/tablet_panel_metrics.h"
#include "ui/contrast.h"
#include "ui/icons.h"
#include "ui/motion.h"
#include "ui/theme.h"
#include "ui/theme_sheet.h"
#include "ui/one_line.h"

#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace brumora {

namespace {

// Replaces the alpha the colour came with; it does not multiply it. A caller that wants to keep
// the old alpha has to work it into `opacity`, as paintShadow() does.
QColor frameWithOpacity(QColor color, double opacity) {
  color.setAlphaF(float(opacity));
  return color;
}

// A soft shadow under a rounded rectangle: layers from `blur` / 2 outside the edge to as far
// inside, each adding a share of the opacity.
void paintShadow(QPainter& p, QRectF rect, double radius, const QColor& color, double blur,
                 double down) {
  // At least one layer, so a blur of 0 does not divide by zero. With a blur of 8 there are eight
  // layers, grown by 4, 3, 2 and so on down to -3. The outermost reaches 4 px out and is shifted
  // down by 2, which is just what the shadow margins of 4, 2, 4 and 6 hold.
  const int steps = std::max(1, int(std::ceil(blur)));
  const QColor layer = frameWithOpacity(color, color.alphaF() / steps);
  rect.translate(0, down);
  p.setPen(Qt::NoPen);
  p.setBrush(layer);
  for (int i = 0; i < steps; ++i) {
    const double grow = blur / 2 - i * blur / steps;
    const QRectF r = rect.adjusted(-grow, -grow, grow, grow);
    const double rr = std::max(0.0, radius + grow);
    p.drawRoundedRect(r, rr, rr);
  }
}

// The title of the open panel: one line. A title a little too long for a narrow panel is set a
// size or two smaller ("Командное взаимодействие" in a 220 px panel); only beyond that is it cut
// with an ellipsis.
class ElidedTitle : public QWidget {
 public:
  explicit ElidedTitle(QWidget* parent) : QWidget(parent) {
    setFont(appFont(TextStyle::titleSmall));
    // The ignored width lets the layout give the title whatever is left beside the buttons, so a
    // long title can't push the row wider. The height comes from the full-size font and stays the
    // same when the text is set smaller.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(fontMetrics().height());
  }
  void set(const QString& text, const QColor& color) {
    _text = text;
    _color = color;
    update();
  }
  // Whether `text` fits the width at the smallest size the title may take.
  [[nodiscard]] bool fits(const QString& text) const {
    // Measures against the current width, so the answer counts only once the layout has placed
    // this widget.
    return QFontMetricsF(tabletPanelTitleFont(text, font(), width())).horizontalAdvance(text) <= width();
  }

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    QPainter p(this);
    p.setPen(_color);
    p.setFont(tabletPanelTitleFont(_text, font(), width()));
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
               elidedOneLine(p.fontMetrics(), _text, width()));
  }

 private:
  QString _text;
  QColor _color;
};

class AccentDot : public QWidget {
 public:
  explicit AccentDot(QWidget* parent) : QWidget(parent) {
    // Rounded up so that a fractional dot size still fits in whole pixels; painting then centres
    // the exact size in it.
    const int size = int(std::ceil(kTabletPanelStyle.dotSize));
    setFixedSize(size, size);
  }
  void setColor(const QColor& color) {
    _color = color;
    update();
  }

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(_color);
    const double d = kTabletPanelStyle.dotSize;
    p.drawEllipse(QRectF((width() - d) / 2, (height() - d) / 2, d, d));
  }

 private:
  QColor _color;
};

}  // namespace

// Tries the full size and then each size down to three pixels less: from 14 px that is 14, 13, 12
// and 11. When none fits, the loop ends with the last size tried still set, which is how the
// smallest one gets returned. A font set in points has no pixel size, so its metrics height stands
// in as the start.
QFont tabletPanelTitleFont(const QString& title, QFont base, qreal width) {
  constexpr int kMaxShrinkPx = 3;
  const int full = base.pixelSize() > 0 ? base.pixelSize() : QFontMetrics(base).height();
  for (int size = full; size >= full - kMaxShrinkPx && size > 0; --size) {
    base.setPixelSize(size);
    if (QFontMetricsF(base).horizontalAdvance(title) <= width) break;
  }
  return base;
}

// Size and fade start at their end values, so a panel created open does not animate. There is no
// content yet, so only the geometry is set here; the first refresh() normally comes with
// setContent().
TabletSidePanelFrame::TabletSidePanelFrame(TabletSidePanelLook look, bool expanded,
                                           QWidget* parent)
    : QWidget(parent),
      _look(std::move(look)),
      _expanded(expanded),
      _openness(expanded ? 1 : 0),
      _fade(expanded ? 1 : 0) {
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_TranslucentBackground);
  const TabletPanelStyle& st = kTabletPanelStyle;
  _resizeAnimation = new QVariantAnimation(this);
  _resizeAnimation->setDuration(int(st.resizeDuration.count()));
  _resizeAnimation->setEasingCurve(QEasingCurve::InOutCubic);
  connect(_resizeAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    _openness = v.toDouble();
    applyGeometry();
  });
  _fadeAnimation = new QVariantAnimation(this);
  _fadeAnimation->setDuration(int(st.fadeDuration.count()));
  connect(_fadeAnimation, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { setFade(v.toDouble()); });
  connect(&AppTheme::of(this), &AppTheme::changed, this, [this] {
    refresh();
    update();
  });
  applyGeometry();
}

TabletSidePanelFrame::~TabletSidePanelFrame() = default;

// The opacity effect has to exist before setFade(), which uses it as soon as there is a content.
// The widget takes ownership of the effect. resizeEvent() is called by hand because Qt sends no
// event when the outer size stays the same, and holds it back while the widget is hidden.
void TabletSidePanelFrame::setContent(QWidget* content) {
  _content = content;
  _contentOpacity = new QGraphicsOpacityEffect(_content);
  _content->setGraphicsEffect(_contentOpacity);
  setFade(_fade);
  refresh();
  applyGeometry();
  resizeEvent(nullptr);
}

// Fills the dot and title fields that refresh() and placeTitle() later write to. The layout comes
// back without a parent, so the caller must add it to the content's own layout.
QHBoxLayout* TabletSidePanelFrame::makeHeader(QWidget* content) {
  auto* header = new QHBoxLayout();
  header->setSpacing(kTabletPanelStyle.headerSpacing);
  _dot = new AccentDot(content);
  _title = new ElidedTitle(content);
  header->addWidget(_dot);
  header->addWidget(_title, 1);
  return header;
}

// Calling this is what allows a title to move out of the header. Without this label, placeTitle()
// keeps the title in the header however narrow it is.
QLabel* TabletSidePanelFrame::makeTitleBelow(QWidget* content) {
  _titleBelow = new QLabel(content);
  _titleBelow->setWordWrap(true);
  _titleBelow->setFont(appFont(TextStyle::titleSmall));
  _titleBelow->setVisible(false);
  return _titleBelow;
}

void TabletSidePanelFrame::placeTitle() {
  if (_title == nullptr || _content == nullptr) return;
  auto* title = static_cast<ElidedTitle*>(_title);
  // Pending layout changes are applied now, as the fit test below reads the title's real width.
  if (QLayout* layout = _content->layout()) layout->activate();
  _titleInHeader = _titleBelow == nullptr || title->fits(_look.title);
  const QColor ink = inkColor();
  // An empty text, not a hidden widget, keeps the title's stretch in the row, so the buttons stay
  // at its far end.
  title->set(_titleInHeader ? _look.title : QString(), ink);
  if (_titleBelow == nullptr) return;
  // On its own line the title wraps between words; each word is set a size or two smaller when
  // that makes it fit.
  QLayout* column = _content->layout();
  const int width = column != nullptr ? column->contentsRect().width() : _content->width();
  QFont font = appFont(TextStyle::titleSmall);
  // Each word starts from the font the words before it left, so the size only ever goes down and
  // one font serves the whole title.
  for (const QString& word : _look.title.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    const QFont fitting = tabletPanelTitleFont(word, font, width);
    if (fitting.pixelSize() < font.pixelSize()) font = fitting;
  }
  // Font and text go in before the height is asked for, since heightForWidth() measures the label
  // as it is at that moment.
  _titleBelow->setFont(font);
  _titleBelow->setText(_look.title);
  _titleBelow->setStyleSheet(QStringLiteral("color: %1;").arg(ink.name(QColor::HexArgb)));
  // Every line of it, whatever room the note below would like.
  _titleBelow->setMinimumHeight(_titleBelow->heightForWidth(width));
  _titleBelow->setVisible(!_titleInHeader);
}

QToolButton* TabletSidePanelFrame::makeIconButton(QWidget* content, const QString& icon) {
  const TabletPanelStyle& st = kTabletPanelStyle;
  auto* button = new QToolButton(content);
  button->setAutoRaise(true);
  button->setFixedSize(st.closeButtonSize, st.closeButtonSize);
  button->setIconSize(QSize(st.closeIconSize, st.closeIconSize));
  button->setIcon(materialIcon(icon, &ColorRoles::onSurfaceVariant));
  button->setCursor(Qt::PointingHandCursor);
  // Half the button's size as radius makes its background round: 12 px for a 24 px button.
  button->setStyleSheet(QStringLiteral("QToolButton { padding: 2px; border-radius: %1px; }")
                            .arg(st.closeButtonSize / 2));
  return button;
}

QColor TabletSidePanelFrame::inkColor() const {
  const TabletPanelStyle& st = kTabletPanelStyle;
  // The same surface colour and opacity that paintEvent() fills the body with. Change both
  // together, or the contrast is worked out for a fill that is not on screen.
  const QColor fill = themeColor(this, &ColorRoles::surface,
                                      isDarkTheme(this) ? st.backgroundOpacityDark : st.backgroundOpacityLight);
  // The panel lies over the board, so its fill lets a little of the ice or the dark surround through.
  const BoardInks& inks = boardInks();
  return readableOn(_look.color, {composedOver(fill, inks.iceBelowPanel),
                                  composedOver(fill, inks.surroundBelowPanel)});
}

void TabletSidePanelFrame::refresh() {
  const QColor ink = inkColor();
  if (_dot) static_cast<AccentDot*>(_dot)->setColor(ink);
  // Set in full first, because placeTitle() returns early while there is no content. Otherwise it
  // sets the header text again, to nothing if the title goes on its own line.
  if (_title) static_cast<ElidedTitle*>(_title)->set(_look.title, ink);
  placeTitle();
  setToolTip(_expanded ? QString() : _look.title);
  setCursor(_expanded ? Qt::ArrowCursor : Qt::PointingHandCursor);
  refreshContent();
}

void TabletSidePanelFrame::setLook(TabletSidePanelLook look) {
  // Compared before the new look overwrites the old one.
  const bool resized = look.width != _look.width || look.height != _look.height;
  _look = std::move(look);
  refresh();
  if (resized) {
    applyGeometry();
    // A closed panel stays 38 x 38 whatever the look's width, so applyGeometry() may cause no
    // resize event at all. The hidden content still needs its new size for the next opening.
    resizeEvent(nullptr);
  }
  update();
}

void TabletSidePanelFrame::setAnchor(QPointF point, Qt::Corner corner) {
  _anchor = std::pair{point, corner};
  applyGeometry();
}

void TabletSidePanelFrame::setExpanded(bool expanded, bool animated) {
  // `_expanded` is the state being headed for, not the one reached, so asking again for the same
  // state in mid-animation leaves the animation running.
  if (expanded == _expanded) return;
  _expanded = expanded;
  refresh();
  const double target = expanded ? 1.0 : 0.0;
  // Stopped on both paths; a running animation would otherwise overwrite the values that the
  // unanimated path sets.
  _resizeAnimation->stop();
  _fadeAnimation->stop();
  if (!animated || !motion::animationsEnabled()) {
    _openness = target;
    setFade(target);
    applyGeometry();
    return;
  }
  // Starting from the current value lets a panel reversed halfway turn back without a jump. Closed
  // at 0.6, it runs from 0.6 to 0, still over the full duration.
  _resizeAnimation->setStartValue(_openness);
  _resizeAnimation->setEndValue(target);
  _resizeAnimation->start();
  _fadeAnimation->setStartValue(_fade);
  _fadeAnimation->setEndValue(target);
  _fadeAnimation->start();
}

QString TabletSidePanelFrame::displayLetter() const {
  return tabletPanelDisplayLetter(_look.letter, _look.title);
}

// A straight blend from the circle to the look's size. For a 220 x 125 look, half open gives 38 +
// 182 * 0.5 = 129 by 38 + 87 * 0.5 = 81.5.
QSizeF TabletSidePanelFrame::panelSize() const {
  const double closed = kTabletPanelStyle.closedDiameter;
  return {closed + (_look.width - closed) * _openness,
          closed + (_look.height - closed) * _openness};
}

// Goes from 19, half the closed diameter and so a true circle, to 12 for the open card.
double TabletSidePanelFrame::cornerRadius() const {
  const double closed = kTabletPanelStyle.closedDiameter / 2;
  return closed + (kTabletPanelStyle.openRadius - closed) * _openness;
}

QRectF TabletSidePanelFrame::panelRect() const {
  const QMargins m = kTabletPanelStyle.shadowMargins;
  return {QPointF(m.left(), m.top()), panelSize()};
}

// The anchor is a corner of the body, so the shadow margins are taken off last to get the widget's
// own origin. Anchored top right at (792, 12), the closed body starts at x = 754 and the widget at
// (750, 10), 46 x 46 in size. Without an anchor the widget keeps its position.
void TabletSidePanelFrame::applyGeometry() {
  const QMargins m = kTabletPanelStyle.shadowMargins;
  const QSizeF body = panelSize();
  const QSize outer(int(std::ceil(body.width())) + m.left() + m.right(),
                    int(std::ceil(body.height())) + m.top() + m.bottom());
  QPoint topLeft = pos();
  if (_anchor) {
    const auto [point, corner] = *_anchor;
    const bool right = corner == Qt::TopRightCorner || corner == Qt::BottomRightCorner;
    const bool bottom = corner == Qt::BottomLeftCorner || corner == Qt::BottomRightCorner;
    const double x = right ? point.x() - body.width() : point.x();
    const double y = bottom ? point.y() - body.height() : point.y();
    topLeft = QPoint(int(std::lround(x)) - m.left(), int(std::lround(y)) - m.top());
  }
  setGeometry(QRect(topLeft, outer));
  // A small step may leave the whole-pixel geometry unchanged while the body and its radius did
  // change, so a repaint is always requested.
  update();
}

// Also called directly with a null event, so the argument must stay unused.
void TabletSidePanelFrame::resizeEvent(QResizeEvent* /*event*/) {
  // The open content keeps its full size and is uncovered as the panel grows.
  if (!_content) return;
  const QMargins m = kTabletPanelStyle.shadowMargins;
  _content->setGeometry(m.left(), m.top(), int(std::lround(_look.width)),
                        int(std::lround(_look.height)));
  // Comes after the new geometry, because whether the title fits depends on the content's width.
  placeTitle();
}

// At zero the content is hidden as well as transparent, so its widgets take no clicks or focus and
// a tap reaches the frame. Before setContent() the value is only stored, and applied there.
void TabletSidePanelFrame::setFade(double opacity) {
  _fade = opacity;
  if (_content) {
    _contentOpacity->setOpacity(opacity);
    _content->setVisible(opacity > 0);
  }
  update();
}

void TabletSidePanelFrame::paintEvent(QPaintEvent* /*event*/) {
  const TabletPanelStyle& st = kTabletPanelStyle;
  const bool dark = isDarkTheme(this);
  const QRectF body = panelRect();
  const double radius = cornerRadius();

  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  paintShadow(p, body, radius,
              frameWithOpacity(boardInks().panelShadow, dark ? st.shadowOpacityDark : st.shadowOpacityLight),
              _expanded ? st.shadowBlurOpen : st.shadowBlurClosed, st.shadowDown);

  const bool note = hasNote();
  // Only a closed panel wears the ring; it is the normal border drawn wider and stronger.
  const bool ring = !_expanded && note;
  const double borderOpacity = _expanded ? st.borderOpacityOpen
                               : note    ? st.borderOpacityClosedWithNote
                                         : st.borderOpacityClosed;
  const double bw = ring ? st.noteRingWidth : st.borderWidth;
  p.setBrush(themeColor(this, &ColorRoles::surface,
                             dark ? st.backgroundOpacityDark : st.backgroundOpacityLight));
  const QColor ink = inkColor();
  p.setPen(QPen(frameWithOpacity(ink, borderOpacity), bw));
  // A pen is centred on its path, so the path moves in by half the width (0.9 for the 1.8 ring)
  // and the radius shrinks by as much. The stroke then stays inside the body and follows its
  // corners.
  const QRectF inner = body.adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2);
  p.drawRoundedRect(inner, std::max(0.0, radius - bw / 2), std::max(0.0, radius - bw / 2));

  if (_fade < 1) {
    // The closed form's letter, centred in the circle's square at the anchored corner.
    const double d = st.closedDiameter;
    // A right-anchored body grows to the left, so measuring from its right edge keeps the letter
    // in place while it fades.
    const bool right = _anchor && (_anchor->second == Qt::TopRightCorner ||
                                   _anchor->second == Qt::BottomRightCorner);
    const QRectF circle(right ? body.right() - d : body.left(), body.top(), d, d);
    p.setOpacity(1 - _fade);
    QFont font = appFont(TextStyle::titleMedium);
    font.setBold(true);
    p.setFont(font);
    p.setPen(ink);
    p.drawText(circle, Qt::AlignCenter, displayLetter());
  }
}

void TabletSidePanelFrame::mousePressEvent(QMouseEvent* event) {
  // Taps on the panel never reach what lies under it.
  event->accept();
  // Set anew on each press, so pressing a second button drops a tap that was under way. The
  // shadow's margin does not count as the circle.
  _pressedOnCircle = !_expanded && event->button() == Qt::LeftButton &&
                     panelRect().contains(event->position());
}

void TabletSidePanelFrame::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  // Press and release must both fall on the body; sliding off before letting go opens nothing.
  if (_pressedOnCircle && panelRect().contains(event->position())) setExpanded(true);
  _pressedOnCircle = false;
}

// `focusWatched` must not be null and has to live as long as this frame is painted, since each
// paint asks it for its focus.
TabletPanelNoteFrame::TabletPanelNoteFrame(QWidget* parent, QWidget* focusWatched,
                                           double borderOpacity)
    : QWidget(parent), _watched(focusWatched), _borderOpacity(borderOpacity) {
  focusWatched->installEventFilter(this);
}

void TabletPanelNoteFrame::setColor(const QColor& color) {
  _color = color;
  update();
}

// Only watches: the event goes on to the field as usual. update() merely schedules a repaint, and
// the focus itself is read in paintEvent().
bool TabletPanelNoteFrame::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) update();
  return QWidget::eventFilter(watched, event);
}

void TabletPanelNoteFrame::paintEvent(QPaintEvent* /*event*/) {
  const TabletPanelStyle& st = kTabletPanelStyle;
  const bool focused = _watched->hasFocus();
  const double w = focused ? st.fieldFocusBorderWidth : st.fieldBorderWidth;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(themeColor(this, &ColorRoles::onSurface, st.fieldFillOpacity));
  p.setPen(QPen(focused ? _color : frameWithOpacity(_color, _borderOpacity), w));
  const QRectF r = QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2);
  p.drawRoundedRect(r, st.fieldRadius, st.fieldRadius);
}

}  // namespace brumora
