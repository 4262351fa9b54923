/*
 * Shows a note panel that grows from a lettered circle into a box with a title, a text field and a
 * close button. Two numbers drive its look: _openness sets the size and the corner radius, while
 * _fade blends the letter into the content, and setExpanded() moves both to 0 or 1. Size changes
 * pass through applyGeometry(), which holds the anchored corner in place and adds room for the
 * shadow. Text comes in from the host with the options and goes out through onChanged, with
 * _applyingHostText keeping the host's own text from being sent back.
 */
#include "screens/game/widgets/tablet_coach_comment_side_panel.h"

#include "screens/game/overlay/tablet_panel_metrics.h"
#include "ui/icons.h"
#include "ui/motion.h"
#include "ui/theme.h"

#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace brumora {

namespace {

// Replaces the colour's alpha instead of multiplying it, so a colour that was already translucent
// takes exactly `opacity`.
QColor withOpacity(QColor color, double opacity) {
  color.setAlphaF(float(opacity));
  return color;
}

bool isDark() { return AppTheme::instance().brightness() == Brightness::dark; }

// A soft shadow under a rounded rectangle: layers from `blur` / 2 outside the edge to as far
// inside, each adding a share of the opacity.
void paintShadow(QPainter& p, QRectF rect, double radius, const QColor& color, double blur,
                 double down) {
  // At least one step, so a blur of 0 doesn't divide by zero below.
  const int steps = std::max(1, int(std::ceil(blur)));
  const QColor layer = withOpacity(color, color.alphaF() / steps);
  rect.translate(0, down);
  p.setPen(Qt::NoPen);
  p.setBrush(layer);
  for (int i = 0; i < steps; ++i) {
    // With a blur of 12 there are 12 layers, growing the rectangle by 6, 5, 4 and so on down to
    // -5. Inner points lie under more layers than outer ones, which makes the soft edge.
    const double grow = blur / 2 - i * blur / steps;
    const QRectF r = rect.adjusted(-grow, -grow, grow, grow);
    // Layers inside the edge shrink the radius, which must not drop below zero on a shape with
    // small corners.
    const double rr = std::max(0.0, radius + grow);
    p.drawRoundedRect(r, rr, rr);
  }
}

// The title of the open panel: one line, cut with an ellipsis.
class ElidedTitle : public QWidget {
 public:
  explicit ElidedTitle(QWidget* parent) : QWidget(parent) {
    setFont(appFont(TextStyle::titleSmall));
    // Ignored keeps a long title from widening the header or squeezing out the close button; the
    // title takes the width it is given and is cut when painted.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(fontMetrics().height());
  }
  void set(const QString& text, const QColor& color) {
    _text = text;
    _color = color;
    update();
  }
  [[nodiscard]] const QString& text() const { return _text; }

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    QPainter p(this);
    p.setPen(_color);
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
               fontMetrics().elidedText(_text, Qt::ElideRight, width()));
  }

 private:
  QString _text;
  QColor _color;
};

class AccentDot : public QWidget {
 public:
  explicit AccentDot(QWidget* parent) : QWidget(parent) {
    // The widget is rounded up to whole pixels, and painting centres the exact, possibly
    // fractional, diameter in it.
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

// The note field's frame: a light fill, a faint accent border, a firmer one while focused.
class NoteFieldFrame : public QWidget {
 public:
  NoteFieldFrame(QWidget* parent, QPlainTextEdit* field) : QWidget(parent), _field(field) {
    // The focus belongs to the field, not to this frame, so the frame has to watch the field's
    // events to know when its border changes.
    field->installEventFilter(this);
  }
  void setColor(const QColor& color) {
    _color = color;
    update();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The event is only observed: the base filter returns false, so the field still handles it.
    // update() paints later, when hasFocus() already gives the new state.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) update();
    return QWidget::eventFilter(watched, event);
  }
  void paintEvent(QPaintEvent* /*event*/) override {
    const TabletPanelStyle& st = kTabletPanelStyle;
    const bool focused = _field->hasFocus();
    const double w = focused ? st.fieldFocusBorderWidth : st.fieldBorderWidth;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(AppTheme::color(&ColorRoles::onSurface, st.fieldFillOpacity));
    p.setPen(QPen(focused ? _color : withOpacity(_color, st.fieldBorderOpacity), w));
    // Half the pen width inwards, so neither the thin nor the focused border is clipped at the
    // widget's edge.
    const QRectF r = QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2);
    p.drawRoundedRect(r, st.fieldRadius, st.fieldRadius);
  }

 private:
  QPlainTextEdit* _field;
  QColor _color;
};

}  // namespace

TabletCoachCommentSidePanel::TabletCoachCommentSidePanel(
    TabletCoachCommentSidePanelOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_TranslucentBackground);
  // The steps below use the widgets made here, so this call has to come first.
  buildContent();
  applyOptionsToContent();
  // setPlainText() emits textChanged; the flag stops the host from getting its own text back as if
  // the user had typed it.
  _applyingHostText = true;
  _field->setPlainText(_options.text);
  _field->moveCursor(QTextCursor::End);
  _applyingHostText = false;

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

  // Colours read while painting need only the repaint, but the close icon is made in
  // applyOptionsToContent() and has to be set again.
  connect(&AppTheme::instance(), &AppTheme::changed, this, [this] {
    applyOptionsToContent();
    update();
  });
  setFade(0);
  applyGeometry();
}

TabletCoachCommentSidePanel::~TabletCoachCommentSidePanel() = default;

void TabletCoachCommentSidePanel::buildContent() {
  const TabletPanelStyle& st = kTabletPanelStyle;
  _content = new QWidget(this);
  // One effect on the parent fades the header and the field together. The widget takes ownership
  // of it.
  _contentOpacity = new QGraphicsOpacityEffect(_content);
  _content->setGraphicsEffect(_contentOpacity);

  auto* column = new QVBoxLayout(_content);
  column->setContentsMargins(st.padding, st.padding - 4, st.padding - 4, st.padding);
  column->setSpacing(st.headerSpacing);

  auto* header = new QHBoxLayout();
  header->setSpacing(st.headerSpacing);
  _dot = new AccentDot(_content);
  auto* title = new ElidedTitle(_content);
  _title = title;
  _close = new QToolButton(_content);
  _close->setAutoRaise(true);
  _close->setFixedSize(st.closeButtonSize, st.closeButtonSize);
  _close->setIconSize(QSize(st.closeIconSize, st.closeIconSize));
  _close->setIcon(materialIcon(QStringLiteral("close"), &ColorRoles::onSurfaceVariant));
  _close->setCursor(Qt::PointingHandCursor);
  _close->setStyleSheet(QStringLiteral("QToolButton { padding: 2px; border-radius: %1px; }")
                            .arg(st.closeButtonSize / 2));
  header->addWidget(_dot);
  header->addWidget(title, 1);
  header->addWidget(_close);
  column->addLayout(header);

  _field = new QPlainTextEdit(_content);
  _field->setFrameShape(QFrame::NoFrame);
  _field->setFont(appFont(TextStyle::bodyMedium));
  _field->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  _field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Tab moves on to the next widget instead of typing a tab, so the keyboard can leave the field.
  _field->setTabChangesFocus(true);
  _field->viewport()->setAutoFillBackground(false);
  // The frame around the field draws its border; the kit's field look would double it.
  _field->setStyleSheet(QStringLiteral(
      "QPlainTextEdit, QPlainTextEdit:focus, QPlainTextEdit:hover "
      "{ background: transparent; border: none; padding: 0; }"));
  _field->document()->setDocumentMargin(2);
  // The frame needs the field in its constructor, so the field is made first under _content;
  // adding it to the frame's layout then makes it the frame's child.
  _fieldFrame = new NoteFieldFrame(_content, _field);
  auto* frameLayout = new QVBoxLayout(_fieldFrame);
  frameLayout->setContentsMargins(6, 4, 4, 4);
  frameLayout->addWidget(_field);
  column->addWidget(_fieldFrame, 1);

  connect(_field, &QPlainTextEdit::textChanged, this, [this] {
    // Typed text goes to the host but isn't stored in _options, so hasNote() and the ring follow
    // it only once the host passes it back through setOptions().
    if (_applyingHostText || !_options.onChanged) return;
    _options.onChanged(_field->toPlainText());
  });
  connect(_close, &QToolButton::clicked, this, [this] {
    // The content stays visible until the fade ends, so without this the field would go on taking
    // keys while the panel closes.
    _field->clearFocus();
    setExpanded(false);
  });
}

void TabletCoachCommentSidePanel::applyOptionsToContent() {
  // The casts are unchecked and rely on buildContent() having made exactly these types.
  static_cast<AccentDot*>(_dot)->setColor(_options.color);
  static_cast<ElidedTitle*>(_title)->set(_options.title, _options.color);
  static_cast<NoteFieldFrame*>(_fieldFrame)->setColor(_options.color);
  _field->setPlaceholderText(_options.hint);
  _close->setIcon(materialIcon(QStringLiteral("close"), &ColorRoles::onSurfaceVariant));
  // The circle shows only a letter, so the full title serves as its tooltip; the open panel shows
  // the title itself.
  setToolTip(_expanded ? QString() : _options.title);
  setCursor(_expanded ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

void TabletCoachCommentSidePanel::setOptions(TabletCoachCommentSidePanelOptions options) {
  const QString previous = _options.text;
  const bool resized = options.width != _options.width || options.height != _options.height;
  _options = std::move(options);
  // Compared with the field, not with the previous options: when the host hands back what was just
  // typed, the field stays untouched and the cursor keeps its place.
  if (_options.text != _field->toPlainText()) {
    _applyingHostText = true;
    _field->setPlainText(_options.text);
    _field->moveCursor(QTextCursor::End);
    _applyingHostText = false;
  }
  applyOptionsToContent();
  // Only a change from some text to none closes the panel. One that was already empty stays open,
  // so a new note can be started in it.
  if (_options.text.isEmpty() && !previous.isEmpty()) {
    setExpanded(false);
  } else if (resized) {
    applyGeometry();
  }
  update();
}

void TabletCoachCommentSidePanel::setAnchor(QPointF point, Qt::Corner corner) {
  // The point is where the corner of the visible body goes, not the corner of the widget, which
  // also holds the shadow.
  _anchor = std::pair{point, corner};
  applyGeometry();
}

void TabletCoachCommentSidePanel::setExpanded(bool expanded, bool animated) {
  if (expanded == _expanded) return;
  _expanded = expanded;
  applyOptionsToContent();
  const double target = expanded ? 1.0 : 0.0;
  // Both animations stop first, so no running one overwrites the new target. They start again from
  // the current values: a panel closed at an openness of 0.4 shrinks from 0.4, without a jump.
  _resizeAnimation->stop();
  _fadeAnimation->stop();
  if (!animated || !motion::animationsEnabled()) {
    _openness = target;
    setFade(target);
    applyGeometry();
    return;
  }
  _resizeAnimation->setStartValue(_openness);
  _resizeAnimation->setEndValue(target);
  _resizeAnimation->start();
  _fadeAnimation->setStartValue(_fade);
  _fadeAnimation->setEndValue(target);
  _fadeAnimation->start();
}

QString TabletCoachCommentSidePanel::displayLetter() const {
  return tabletPanelDisplayLetter(_options.letter, _options.title);
}

// A note of nothing but spaces or line breaks counts as none.
bool TabletCoachCommentSidePanel::hasNote() const { return !_options.text.trimmed().isEmpty(); }

// A straight blend between the circle and the full size. If the circle were 40 across and the full
// width 300, an openness of 0.5 would give 40 + 260 * 0.5 = 170.
QSizeF TabletCoachCommentSidePanel::panelSize() const {
  const double closed = kTabletPanelStyle.closedDiameter;
  return {closed + (_options.width - closed) * _openness,
          closed + (_options.height - closed) * _openness};
}

double TabletCoachCommentSidePanel::cornerRadius() const {
  // Starts at half the diameter, which makes the closed shape a true circle.
  const double closed = kTabletPanelStyle.closedDiameter / 2;
  return closed + (kTabletPanelStyle.openRadius - closed) * _openness;
}

QRectF TabletCoachCommentSidePanel::panelRect() const {
  const QMargins m = kTabletPanelStyle.shadowMargins;
  return {QPointF(m.left(), m.top()), panelSize()};
}

void TabletCoachCommentSidePanel::applyGeometry() {
  const QMargins m = kTabletPanelStyle.shadowMargins;
  const QSizeF body = panelSize();
  // Rounded up, so a fractional size during the animation isn't cut at its far edge.
  const QSize outer(int(std::ceil(body.width())) + m.left() + m.right(),
                    int(std::ceil(body.height())) + m.top() + m.bottom());
  // Without an anchor the widget stays where it is and grows to the right and downwards.
  QPoint topLeft = pos();
  if (_anchor) {
    const auto [point, corner] = *_anchor;
    const bool right = corner == Qt::TopRightCorner || corner == Qt::BottomRightCorner;
    const bool bottom = corner == Qt::BottomLeftCorner || corner == Qt::BottomRightCorner;
    // On a right corner the left edge moves as the body grows: with the point at x = 500 and a
    // body 170 wide, the body starts at 330. The shadow margin is then taken off to get the
    // widget's own position.
    const double x = right ? point.x() - body.width() : point.x();
    const double y = bottom ? point.y() - body.height() : point.y();
    topLeft = QPoint(int(std::lround(x)) - m.left(), int(std::lround(y)) - m.top());
  }
  setGeometry(QRect(topLeft, outer));
  update();
}

void TabletCoachCommentSidePanel::resizeEvent(QResizeEvent* /*event*/) {
  // The open content keeps its full size and is uncovered as the panel grows.
  const QMargins m = kTabletPanelStyle.shadowMargins;
  // Starts at the same margins as panelRect(). Being a child, the content is clipped to this
  // widget while the panel is still small.
  _content->setGeometry(m.left(), m.top(), int(std::lround(_options.width)),
                        int(std::lround(_options.height)));
}

void TabletCoachCommentSidePanel::setFade(double opacity) {
  _fade = opacity;
  _contentOpacity->setOpacity(opacity);
  // Hiding it at 0 matters: an invisible but present field would catch the clicks meant for the
  // circle and could take the keyboard focus.
  _content->setVisible(opacity > 0);
  update();
}

void TabletCoachCommentSidePanel::paintEvent(QPaintEvent* /*event*/) {
  const TabletPanelStyle& st = kTabletPanelStyle;
  const bool dark = isDark();
  const QRectF body = panelRect();
  const double radius = cornerRadius();

  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // Drawn first, so the body covers the inner layers. The blur follows _expanded, not _openness,
  // so it switches as soon as the panel starts to open or close.
  paintShadow(p, body, radius,
              withOpacity(Qt::black, dark ? st.shadowOpacityDark : st.shadowOpacityLight),
              _expanded ? st.shadowBlurOpen : st.shadowBlurClosed, st.shadowDown);

  // The wider ring marks a note only on the closed form, where its text can't be seen.
  const bool ring = !_expanded && hasNote();
  const double borderOpacity = _expanded ? st.borderOpacityOpen
                               : hasNote() ? st.borderOpacityClosedWithNote
                                           : st.borderOpacityClosed;
  const double bw = ring ? st.noteRingWidth : st.borderWidth;
  p.setBrush(AppTheme::color(&ColorRoles::surface,
                             dark ? st.backgroundOpacityDark : st.backgroundOpacityLight));
  p.setPen(QPen(withOpacity(_options.color, borderOpacity), bw));
  // Moving in by half the border and reducing the radius by as much keeps the border's outer edge
  // on the body's outline.
  const QRectF inner = body.adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2);
  p.drawRoundedRect(inner, std::max(0.0, radius - bw / 2), std::max(0.0, radius - bw / 2));

  if (_fade < 1) {
    // The closed form's letter, centred in the circle's square at the anchored corner.
    const double d = st.closedDiameter;
    const bool right = _anchor && (_anchor->second == Qt::TopRightCorner ||
                                   _anchor->second == Qt::BottomRightCorner);
    const QRectF circle(right ? body.right() - d : body.left(), body.top(), d, d);
    // The letter fades out by as much as the content fades in; at a _fade of 0.3 it is drawn at
    // 0.7.
    p.setOpacity(1 - _fade);
    QFont font = appFont(TextStyle::titleMedium);
    font.setBold(true);
    p.setFont(font);
    p.setPen(_options.color);
    p.drawText(circle, Qt::AlignCenter, displayLetter());
  }
}

void TabletCoachCommentSidePanel::mousePressEvent(QMouseEvent* event) {
  // Taps on the panel never reach what lies under it.
  event->accept();
  // Only a left press on the closed body counts, and panelRect() leaves out the shadow's margin
  // around it.
  _pressedOnCircle = !_expanded && event->button() == Qt::LeftButton &&
                     panelRect().contains(event->position());
}

void TabletCoachCommentSidePanel::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  // The release has to land on the body too, so dragging off it cancels the opening.
  if (_pressedOnCircle && panelRect().contains(event->position())) setExpanded(true);
  _pressedOnCircle = false;
}

}  // namespace brumora
