/*
 * Draws and drives the input controls of the shot dialog: rows of segments with one choice, a
 * strip showing how many answers are given, and a note field with a floating label. A click or key
 * in a SegmentedRow goes through choose(), which updates the row with setValue() and then emits
 * tapped(); setValue() alone is silent, so an owner can prefill a row. ProgressStrip fades one
 * brightness value per segment towards the last count it was given. NoteField moves its label
 * between placeholder and top border as focus and text change. Colours are looked up in the theme
 * at paint time.
 */
#include "board/shot_details_parts.h"

#include "ui/motion.h"
#include "ui/theme.h"
#include "ui/one_line.h"

#include <QEasingCurve>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtMath>

#include <chrono>

namespace brumora::shot_dialog {
namespace {

struct SegmentStyle {
  int height = 44;
  int heightWithIcons = 58;
  int minWidth = 40;
  int spacing = 6;
  qreal radius = 10;
  int textPadding = 3;
  qreal edgeInset = 1;  // of the outline within the segment
  qreal selectedTint = 0.12;
  qreal hoverTint = 0.08;
};
constexpr SegmentStyle kSegment;

struct StripStyle {
  int height = 6;
  int gap = 6;
  std::chrono::milliseconds duration{260};
};
constexpr StripStyle kStrip;

struct NoteStyle {
  int labelInset = 10;  // from the field's left edge
  int labelPadding = 4;
  int visibleLines = 2;
  int lineSlack = 4;  // the text layout needs a little more than whole lines to skip the scroll bar
};
constexpr NoteStyle kNote;

// Blends each channel linearly, alpha included: t = 0 gives a, t = 1 gives b, and a channel going
// from 0.2 to 0.6 is 0.4 at t = 0.5. t is not clamped here, so callers must keep it within 0 and
// 1.
QColor mix(const QColor& a, const QColor& b, qreal t) {
  const auto m = [t](float x, float y) { return x + (y - x) * static_cast<float>(t); };
  return QColor::fromRgbF(m(a.redF(), b.redF()), m(a.greenF(), b.greenF()),
                          m(a.blueF(), b.blueF()), m(a.alphaF(), b.alphaF()));
}

// The standard ease-out curve: cubic Bézier (0, 0), (0.58, 1).
QEasingCurve partsEaseOut() {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  // The third point is the end of the curve and has to be (1, 1), so that an animation finishes
  // exactly on its end value. Both control points stay within 0 and 1, so the curve does not
  // overshoot and mix() gets valid fractions.
  curve.addCubicBezierSegment(QPointF(0.0, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
  return curve;
}

// The note field's label while it sits on the top border: small text on the dialog's surface
// colour, so the border line stops around it.
class FloatingLabel : public QWidget {
 public:
  FloatingLabel(QString text, QWidget* field, QWidget* parent)
      : QWidget(parent), _text(std::move(text)), _field(field) {
    // The label lies over the field's top edge; clicks there go through to what is below it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

  [[nodiscard]] QSize sizeHint() const override {
    const QFontMetricsF fm(_font);
    // Rounded up so that a fractional width is not cut: a text 61.2 wide gives 62 + 2 * 4 = 70.
    return {qCeil(fm.horizontalAdvance(_text)) + 2 * kNote.labelPadding, qCeil(fm.height())};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), themeColor(this, &ColorRoles::surfaceContainerHigh));
    // The focus is read at paint time, so a focus change needs a repaint, which
    // NoteField::updateLabel() requests.
    p.setPen(themeColor(this, _field->hasFocus() ? &ColorRoles::primary
                                                : &ColorRoles::onSurfaceVariant));
    // The font is our own: a style sheet may reset the widget's font when it polishes it.
    p.setFont(_font);
    // The extra pixel absorbs rounding differences between the fractional metrics in sizeHint()
    // and the whole-number ones here. A label 70 wide has 70 - 8 + 1 = 63 for its text and is not
    // elided at its full size.
    const QString text = elidedOneLine(QFontMetrics(_font), _text,
                                                        width() - 2 * kNote.labelPadding + 1);
    p.drawText(rect().adjusted(kNote.labelPadding, 0, -kNote.labelPadding, 0),
               Qt::AlignLeft | Qt::AlignVCenter, text);
  }

 private:
  QString _text;
  QWidget* _field;
  QFont _font = appFont(TextStyle::bodySmall);
};

// `large` when the text fits `width` in it, else `small` (the caller elides what still does not fit).
QFont fittingFont(const QString& text, int width, TextStyle large, TextStyle small, bool bold) {
  QFont font = appFont(large);
  // Set before measuring, because bold text is usually wider. A text exactly as wide as the room
  // still counts as fitting.
  if (bold) font.setWeight(QFont::Bold);
  if (QFontMetrics(font).horizontalAdvance(text) <= width) return font;
  font = appFont(small);
  if (bold) font.setWeight(QFont::Bold);
  return font;
}

}  // namespace

// --- SegmentButton ---

SegmentButton::SegmentButton(SegItem item, QWidget* parent)
    : QAbstractButton(parent), _item(std::move(item)), _widestLabel(_item.label),
      _widestIconLine(_item.iconLine) {
  // Keys are handled by the SegmentedRow, which is the single tab stop for all its segments.
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
  // Repaints the segment when the mouse enters or leaves it; the hover tint in paintEvent() relies
  // on that.
  setAttribute(Qt::WA_Hover);
  // With the width hint ignored, the equal stretch factors in the row make all segments equally
  // wide, whatever their labels.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  setText(_item.label);
  setAccessibleName(_item.iconLine.isEmpty() ? _item.label : _item.iconLine + u' ' + _item.label);
}

// These texts choose the font size and are not drawn. Until the row calls this, a segment measures
// its own texts.
void SegmentButton::setWidestTexts(const QString& label, const QString& iconLine) {
  _widestLabel = label;
  _widestIconLine = iconLine;
  update();
}

void SegmentButton::setSelected(bool selected) {
  if (_selected == selected) return;
  _selected = selected;
  update();
}

QSize SegmentButton::sizeHint() const {
  // The height follows the item's own icon line, 44 without and 58 with one, so items of one row
  // should agree on having it.
  return {kSegment.minWidth, _item.iconLine.isEmpty() ? kSegment.height : kSegment.heightWithIcons};
}

QSize SegmentButton::minimumSizeHint() const { return sizeHint(); }

void SegmentButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The 1 px outline lies half a pixel to each side of its path; the inset keeps it inside the
  // widget.
  const QRectF box = QRectF(rect()).adjusted(kSegment.edgeInset, kSegment.edgeInset,
                                             -kSegment.edgeInset, -kSegment.edgeInset);
  QPainterPath shape;
  shape.addRoundedRect(box, kSegment.radius, kSegment.radius);
  if (_selected) p.fillPath(shape, themeColor(this, &ColorRoles::primary, kSegment.selectedTint));
  // Laid over the selected tint, so a selected segment under the mouse shows both.
  if (underMouse() || isDown())
    p.fillPath(shape, themeColor(this, &ColorRoles::onSurface, kSegment.hoverTint));
  p.setPen(QPen(themeColor(this, _selected ? &ColorRoles::primary : &ColorRoles::outlineVariant), 1));
  p.setBrush(Qt::NoBrush);
  p.drawPath(shape);

  const QRect inner = rect().adjusted(kSegment.textPadding, 0, -kSegment.textPadding, 0);
  // The font is chosen by the row's widest label, but the eliding below looks at this segment's
  // own label, so short ones stay whole when the widest is cut.
  const QFont labelFont = fittingFont(_widestLabel, inner.width(), TextStyle::labelLarge,
                                      TextStyle::labelMedium, _selected);
  const QFontMetrics labelMetrics(labelFont);
  const QString label = elidedOneLine(labelMetrics, _item.label, inner.width());
  const ColorRole labelColor = _selected ? &ColorRoles::primary : &ColorRoles::onSurface;

  if (_item.iconLine.isEmpty()) {
    p.setFont(labelFont);
    p.setPen(themeColor(this, labelColor));
    p.drawText(inner, Qt::AlignCenter, label);
    return;
  }
  const QFont iconFont =
      fittingFont(_widestIconLine, inner.width(), TextStyle::bodyLarge, TextStyle::bodySmall, false);
  const QFontMetrics iconMetrics(iconFont);
  // The two lines are centred as one block. Line heights of 24 and 20 in a segment 58 high give
  // top = (58 - 44) / 2 = 7, and the label starts at 7 + 24 = 31.
  const int total = iconMetrics.height() + labelMetrics.height();
  const int top = (height() - total) / 2;
  p.setFont(iconFont);
  p.setPen(themeColor(this, _selected ? &ColorRoles::primary : &ColorRoles::onSurfaceVariant));
  p.drawText(QRect(inner.left(), top, inner.width(), iconMetrics.height()), Qt::AlignCenter,
             elidedOneLine(iconMetrics, _item.iconLine, inner.width()));
  p.setFont(labelFont);
  p.setPen(themeColor(this, labelColor));
  p.drawText(QRect(inner.left(), top + iconMetrics.height(), inner.width(), labelMetrics.height()),
             Qt::AlignCenter, label);
}

// --- SegmentedRow ---

SegmentedRow::SegmentedRow(const QList<SegItem>& items, QWidget* parent) : QWidget(parent) {
  // Tab only: a click does not pull the focus out of the note field.
  setFocusPolicy(Qt::TabFocus);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(kSegment.spacing);
  for (const SegItem& item : items) {
    auto* segment = new SegmentButton(item, this);
    layout->addWidget(segment, 1);
    _segments.append(segment);
    connect(segment, &QAbstractButton::clicked, this,
            [this, segment] { choose(static_cast<int>(_segments.indexOf(segment))); });
  }
  // One text size for the whole row: the smaller one when the widest text needs it.
  const QFontMetrics labels(appFont(TextStyle::labelLarge));
  const QFontMetrics icons(appFont(TextStyle::bodyLarge));
  // Labels and icon lines are compared separately, so the widest of each may come from different
  // items. Without icon lines the second stays empty.
  QString widestLabel, widestIconLine;
  for (const SegItem& item : items) {
    if (labels.horizontalAdvance(item.label) > labels.horizontalAdvance(widestLabel))
      widestLabel = item.label;
    if (icons.horizontalAdvance(item.iconLine) > icons.horizontalAdvance(widestIconLine))
      widestIconLine = item.iconLine;
  }
  for (SegmentButton* segment : _segments) segment->setWidestTexts(widestLabel, widestIconLine);
}

void SegmentedRow::setValue(std::optional<QVariant> value) {
  _value = std::move(value);
  for (SegmentButton* segment : _segments)
    segment->setSelected(_value.has_value() && segment->item().value == *_value);
  // _current is where the focus ring and the arrow keys stand. It follows the selection, but
  // clearing the row or setting a value no segment has leaves it in place, so the ring keeps its
  // position. The flags above must be up to date before selectedIndex() reads them.
  if (const int selected = selectedIndex(); selected >= 0 && selected != _current) {
    _current = selected;
    notifyFocusRingShapeChanged(this);
  }
}

void SegmentedRow::choose(int index) {
  // Also catches the -1 that indexOf() returns for a segment not in the list.
  if (index < 0 || index >= _segments.size()) return;
  const QVariant value = _segments[index]->item().value;
  setValue(value);
  // Emitted after the row shows the new choice, and also when the segment was selected already, so
  // a repeated click reports its value again.
  Q_EMIT tapped(value);
}

QRectF SegmentedRow::focusRingRect() const {
  // Without segments there is nothing _current could index, so the ring goes around the row
  // itself.
  if (_segments.isEmpty()) return QRectF(rect());
  // The inset is the one used for the outline in SegmentButton::paintEvent(), so the ring matches
  // the drawn box and not the widget's edge.
  return QRectF(_segments[_current]->geometry())
      .adjusted(kSegment.edgeInset, kSegment.edgeInset, -kSegment.edgeInset, -kSegment.edgeInset);
}

qreal SegmentedRow::focusRingRadius() const { return kSegment.radius; }

void SegmentedRow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The segments have their new places by now: the ring follows the current one.
  notifyFocusRingShapeChanged(this);
}

void SegmentedRow::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // Arrows on the keypad carry KeypadModifier and are accepted; combinations such as Ctrl+Right go
  // to the base class.
  if (_segments.isEmpty() || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
    QWidget::keyPressEvent(event);
    return;
  }
  if (key == Qt::Key_Space) {
    choose(_current);
    return;
  }
  const int step = key == Qt::Key_Left ? -1 : key == Qt::Key_Right ? 1 : 0;
  if (step == 0) {
    QWidget::keyPressEvent(event);
    return;
  }
  // The ends stop the movement instead of wrapping: in a row of four, Right on index 3 gives
  // qBound(0, 4, 3) = 3.
  const int next = qBound(0, _current + step, static_cast<int>(_segments.size()) - 1);
  // An arrow pressed against the end does not emit tapped() again for a segment already selected,
  // but does choose it when nothing is selected yet.
  if (next != _current || !_segments[next]->isSelected()) choose(next);
}

int SegmentedRow::selectedIndex() const {
  for (int i = 0; i < _segments.size(); ++i)
    if (_segments[i]->isSelected()) return i;
  return -1;
}

// --- ProgressStrip ---

ProgressStrip::ProgressStrip(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  for (int i = 0; i < kSegments; ++i) {
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(static_cast<int>(kStrip.duration.count()));
    animation->setEasingCurve(partsEaseOut());
    // Each step of the fade is kept in _lit, which paintEvent() draws and the next fade starts
    // from.
    connect(animation, &QVariantAnimation::valueChanged, this, [this, i](const QVariant& v) {
      _lit[i] = v.toReal();
      update();
    });
    _animations[i] = animation;
  }
}

void ProgressStrip::setFilledCount(int count) {
  _filledCount = qBound(0, count, kSegments);
  for (int i = 0; i < kSegments; ++i) {
    const qreal target = i < _filledCount ? 1.0 : 0.0;
    QVariantAnimation* animation = _animations[i];
    // A segment already fading to its target is left alone, since a restart would prolong the
    // fade, and so is one resting there. Going from 2 to 3 after earlier fades have ended thus
    // animates just the segment with index 2.
    const bool heading = animation->state() == QAbstractAnimation::Running &&
                         animation->endValue().toReal() == target;
    if (heading || (animation->state() != QAbstractAnimation::Running && _lit[i] == target))
      continue;
    // Needed with animations switched off too: a fade still running would overwrite the value set
    // below.
    animation->stop();
    if (!motion::animationsEnabled()) {
      _lit[i] = target;
      continue;
    }
    // Starting from the present brightness avoids a jump: a segment turned back at 0.6 fades from
    // 0.6 to 0.
    animation->setStartValue(_lit[i]);
    animation->setEndValue(target);
    animation->start();
  }
  update();
}

QSize ProgressStrip::sizeHint() const { return {kSegments * 24, kStrip.height}; }

void ProgressStrip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  // There is one gap fewer than segments: four segments in a width of 418 get (418 - 3 * 6) / 4 =
  // 100 each. The division is fractional, so the strip fills its width without a rest.
  const qreal segment = (width() - (kSegments - 1) * kStrip.gap) / qreal(kSegments);
  const qreal radius = kStrip.height / 2.0;
  const QColor off = themeColor(this, &ColorRoles::outlineVariant);
  const QColor on = themeColor(this, &ColorRoles::primary);
  for (int i = 0; i < kSegments; ++i) {
    p.setBrush(mix(off, on, _lit[i]));
    p.drawRoundedRect(QRectF(i * (segment + kStrip.gap), (height() - kStrip.height) / 2.0,
                             segment, kStrip.height),
                      radius, radius);
  }
}

// --- NoteField ---

NoteField::NoteField(const QString& label, QWidget* parent)
    : QWidget(parent), _editor(new QPlainTextEdit(this)), _label(label) {
  // The label is a child of this widget and not of the editor, so it can stick out above the
  // editor's border. It gets the editor only to ask for its focus.
  _floatingLabel = new FloatingLabel(label, _editor, this);
  // Tab leaves the note for the next control instead of inserting a tab character.
  _editor->setTabChangesFocus(true);
  // Focused, the field draws a 2 px primary border and a primary label on it; a focus ring
  // inside would run through that label.
  _editor->setProperty("focusShownByBorder", true);
  _editor->setFont(appFont(TextStyle::bodyMedium));
  _editor->setPlaceholderText(label);
  _editor->setAccessibleName(label);
  _editor->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  _editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _editor->installEventFilter(this);
  connect(_editor, &QPlainTextEdit::textChanged, this, &NoteField::updateLabel);

  auto* layout = new QVBoxLayout(this);
  // Half the label's height as top margin puts the editor's border behind the middle of the label:
  // a label 16 high moves the editor down by 8.
  const int half = _floatingLabel->sizeHint().height() / 2;
  layout->setContentsMargins(0, half, 0, 0);
  layout->addWidget(_editor);
  // Applies the style sheet now. The margins and the font read below could otherwise still change
  // after the height has been fixed.
  _editor->ensurePolished();
  const QMargins m = _editor->contentsMargins();
  const int lines = QFontMetrics(_editor->font()).lineSpacing() * kNote.visibleLines;
  const int documentMargin = qCeil(_editor->document()->documentMargin() * 2);
  // For a line spacing of 20, a document margin of 4 and contents margins of 1 this is 40 + 8 + 1
  // + 1 + 4 = 54. Longer notes scroll inside that height.
  _editor->setFixedHeight(lines + documentMargin + m.top() + m.bottom() + kNote.lineSlack);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  updateLabel();
}

QString NoteField::text() const { return _editor->toPlainText(); }

// Replacing the text emits textChanged, so the label floats for a prefilled note without a further
// call.
void NoteField::setText(const QString& text) { _editor->setPlainText(text); }

bool NoteField::eventFilter(QObject* watched, QEvent* event) {
  // The editor's hasFocus() already gives the new state when these events arrive. They are only
  // observed, and the editor still receives them.
  if (watched == _editor && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
    updateLabel();
  return QWidget::eventFilter(watched, event);
}

void NoteField::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const QSize hint = _floatingLabel->sizeHint();
  // The label is in no layout and is placed by hand. In a field 300 wide it gets at most 300 - 2 *
  // 10 = 280 and elides its text beyond that.
  const int maxWidth = width() - 2 * kNote.labelInset;
  _floatingLabel->setGeometry(kNote.labelInset, 0, qMin(hint.width(), maxWidth), hint.height());
}

void NoteField::updateLabel() {
  const bool floating = _editor->hasFocus() || !_editor->toPlainText().isEmpty();
  _floatingLabel->setVisible(floating);
  // Keeps the label above the editor, so its background covers the border line.
  _floatingLabel->raise();
  // When the focus leaves a field with text, the label stays visible and just its colour changes,
  // which setVisible() would not repaint.
  _floatingLabel->update();
  // The placeholder and the floating label carry the same text, so one is emptied while the other
  // shows.
  _editor->setPlaceholderText(floating ? QString() : _label);
}

}  // namespace brumora::shot_dialog
