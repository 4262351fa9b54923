/*
 * Shows a previous and a next arrow around a short note and turns taps, holds and key presses into
 * steps. A mouse press starts a one-shot timer; if the press outlasts it, a repeating timer does
 * the stepping, otherwise the release steps once. The step callback answers whether it moved, and
 * a false answer ends the repeat. The row gives its two buttons wrappers that pass -1 or 1 to one
 * shared callback, which can be replaced at any time. The note is painted by hand, wrapped to two
 * lines.
 */
#include "screens/review/review_step_nav.h"

#include "l10n/app_locale.h"
#include "tutorial/tutorial_target.h"
#include "ui/icons.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace brumora {

namespace {

struct StepStyle {
  int buttonWidth = 40;
  int buttonHeight = 36;
  int radius = 10;
  int iconPx = 22;
  int gap = 8;
  int notePx = 12;
  int noteLines = 2;
};
constexpr StepStyle kStep;

}  // namespace

// ---- Step button ----------------------------------------------------------------------------

ReviewStepButton::ReviewStepButton(QString icon, const QString& tooltip,
                                   std::function<bool()> onStep, ReviewPressTiming timing,
                                   QWidget* parent)
    : QWidget(parent), _icon(std::move(icon)), _onStep(std::move(onStep)) {
  setToolTip(tooltip);
  setFixedSize(kStep.buttonWidth, kStep.buttonHeight);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  _longPress.setSingleShot(true);
  _longPress.setInterval(timing.longPress);
  _repeat.setInterval(timing.repeat);
  // Marking the press as held keeps the release from adding a tap on top. The first step of a hold
  // comes one repeat interval after this moment, not at once.
  connect(&_longPress, &QTimer::timeout, this, [this] {
    if (!_pressed) return;
    _held = true;
    _startRepeat();
  });
  connect(&_repeat, &QTimer::timeout, this, [this] {
    // The button's current action: the screen hands in a fresh one on every rebuild.
    const bool moved = _onStep && _onStep();
    // A missing callback counts as not moved. _held stays set, so letting go after the end of the
    // list does not step again.
    if (!moved) _stopRepeat();
  });
}

ReviewStepButton::~ReviewStepButton() { _stopRepeat(); }

QSize ReviewStepButton::sizeHint() const { return {kStep.buttonWidth, kStep.buttonHeight}; }

qreal ReviewStepButton::focusRingRadius() const { return kStep.radius; }

void ReviewStepButton::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  const bool press = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
  // Enter on the numeric keypad carries KeypadModifier, so that one is masked out; with Ctrl, Alt
  // or Shift the key goes to the base class.
  if (!press || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
    QWidget::keyPressEvent(event);
    return;
  }
  if (_onStep) _onStep();
}

void ReviewStepButton::_startRepeat() {
  _repeat.stop();
  _repeat.start();
}

void ReviewStepButton::_stopRepeat() { _repeat.stop(); }

void ReviewStepButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  // Nothing steps yet: whether this is a tap or a hold is settled by the timer or the release,
  // whichever comes first.
  _pressed = true;
  _held = false;
  _longPress.start();
  update();
}

void ReviewStepButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  // Both flags are copied before the reset, because the step runs last and its callback should
  // meet a button already at rest with its timers stopped.
  const bool wasHeld = _held;
  const bool wasPressed = _pressed;
  _pressed = false;
  _held = false;
  _longPress.stop();
  _stopRepeat();
  update();
  // Letting go outside the button cancels the tap, and a press that became a hold has already done
  // its stepping.
  if (wasPressed && !wasHeld && rect().contains(event->position().toPoint()) && _onStep) {
    _onStep();
  }
}

// A button hidden under a press may not get the release, and the repeat timer would then go on
// stepping unseen.
void ReviewStepButton::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  _pressed = false;
  _held = false;
  _longPress.stop();
  _stopRepeat();
}

void ReviewStepButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(themeColor(this, &ColorRoles::surfaceContainerHighest));
  p.drawRoundedRect(QRectF(rect()), kStep.radius, kStep.radius);
  if (_pressed) {
    p.setBrush(themeColor(this, &ColorRoles::onSurface, 0.10));
    p.drawRoundedRect(QRectF(rect()), kStep.radius, kStep.radius);
  }
  p.setFont(materialIconFont(kStep.iconPx));
  p.setPen(themeColor(this, &ColorRoles::onSurface));
  const char32_t glyph = materialGlyph(_icon);
  p.drawText(rect(), Qt::AlignCenter, QString::fromUcs4(&glyph, 1));
}

// ---- Note ---------------------------------------------------------------------------------

// At most two lines of italic text, the second cut with an ellipsis.
class ReviewStepNav::NoteText : public QWidget {
 public:
  explicit NoteText(QWidget* parent) : QWidget(parent) {
    QFont f(QString::fromLatin1(kAppFontFamily));
    f.setPixelSize(kStep.notePx);
    f.setItalic(true);
    setFont(f);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  }
  void setText(QString text) {
    _text = std::move(text);
    update();
  }
  [[nodiscard]] const QString& text() const { return _text; }
  [[nodiscard]] QSize sizeHint() const override {
    // Two lines are asked for whatever the text, so the row's height does not change from note to
    // note. The width comes from the layout's stretch.
    return {0, QFontMetrics(font()).lineSpacing() * kStep.noteLines};
  }
  [[nodiscard]] QSize minimumSizeHint() const override { return {0, 0}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (_text.isEmpty()) return;
    QPainter p(this);
    p.setPen(themeColor(this, &ColorRoles::onSurface));
    p.setFont(font());
    const QFontMetricsF fm(font());
    QString flat = _text;
    // QTextLayout breaks at a line separator but not at a newline. The swap is one character for
    // one, so offsets into the text stay the same.
    flat.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(flat, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    std::vector<std::pair<int, int>> lines;
    while (int(lines.size()) < kStep.noteLines) {
      QTextLine line = layout.createLine();
      if (!line.isValid()) break;
      line.setLineWidth(width());
      lines.emplace_back(line.textStart(), line.textLength());
    }
    layout.endLayout();
    // Centres the block of lines: with a height of 40 and a line spacing of 15, one line starts at
    // 12.5 and two at 5.
    const double top = (height() - fm.lineSpacing() * double(lines.size())) / 2;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      QString text = flat.mid(lines[i].first, lines[i].second);
      const bool last = i + 1 == lines.size();
      // If text remains past the last line, all of it from that line's start is elided, so the
      // line is filled to the width before the ellipsis.
      if (last && lines[i].first + lines[i].second < flat.size()) {
        text = fm.elidedText(flat.mid(lines[i].first), Qt::ElideRight, width());
      }
      text.replace(QChar::LineSeparator, QLatin1Char(' '));
      p.drawText(QPointF(0, top + fm.lineSpacing() * double(i) + fm.ascent()), text.trimmed());
    }
  }

 private:
  QString _text;
};

// ---- Nav ----------------------------------------------------------------------------------

ReviewStepNav::ReviewStepNav(std::optional<QString> note, std::function<bool(int)> onStep,
                             ReviewPressTiming timing, QWidget* parent)
    : QWidget(parent), _onStep(std::move(onStep)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(kStep.gap);
  const AppStrings& s = AppLocale::s();
  // The wrappers read _onStep when pressed, so setOnStep() on the row takes effect without
  // touching the buttons.
  _prev = new ReviewStepButton(
      QStringLiteral("chevron_left"), s.scrubPrevShot(),
      [this] { return _onStep && _onStep(-1); }, timing, this);
  _note = new NoteText(this);
  _next = new ReviewStepButton(
      QStringLiteral("chevron_right"), s.scrubNextShot(),
      [this] { return _onStep && _onStep(1); }, timing, this);
  row->addWidget(_prev);
  row->addWidget(_note, 1);
  row->addWidget(_next);
  setNote(std::move(note));
  TutorialTarget::mark(this, TutorialAnchor::reviewPrevNext);
}

void ReviewStepNav::setNote(std::optional<QString> note) {
  // A note of nothing but white space becomes empty and paints nothing; other notes are stored
  // untrimmed.
  _note->setText(note && !note->trimmed().isEmpty() ? *note : QString());
}

QString ReviewStepNav::shownNote() const { return _note->text(); }

void ReviewStepNav::retranslate() {
  const AppStrings& s = AppLocale::s();
  _prev->setTooltipText(s.scrubPrevShot());
  _next->setTooltipText(s.scrubNextShot());
}

}  // namespace brumora
