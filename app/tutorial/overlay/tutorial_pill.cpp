/*
 * Draws the collapsed bubble as a chip with an icon, text and a chevron, and breaks its text into
 * lines. A new run or width limit goes through relayout, which stores the broken lines for
 * painting. Sizing and line breaking share sizeFor, so the size asked for and the lines drawn rest
 * on the same measurements. A resize breaks the lines again for the width actually given. A left
 * click or a confirming key calls the expand callback, which may replace the pill.
 */
#include "tutorial/overlay/tutorial_pill.h"

#include "l10n/app_locale.h"
#include "l10n/app_strings.h"
#include "tutorial/overlay/tutorial_card_style.h"
#include "ui/icons.h"
#include "ui/theme.h"

#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace brumora {

namespace {

// Sizes in pixels; textRadius applies only while the step's text is shown, since the counter's
// radius comes from the height.
struct PillStyle {
  int hPadding = 16;
  int vPadding = 10;
  int icon = 18;
  int iconGap = 8;
  int chevronGap = 4;
  int textSize = 13;
  int maxLines = 3;
  qreal textRadius = 16;
};
constexpr PillStyle kPillStyle;

// The width taken by everything but the text: 32 + 18 + 8 + 4 + 18 = 80, so a pill 360 wide leaves
// 280 for its lines.
int chrome() {
  return 2 * kPillStyle.hPadding + kPillStyle.icon + kPillStyle.iconGap + kPillStyle.chevronGap +
         kPillStyle.icon;
}

}  // namespace

QStringList tutorialElidedLines(const QString& text, const QFont& font, int width, int maxLines) {
  QStringList lines;
  if (text.isEmpty() || maxLines <= 0) return lines;
  width = std::max(1, width);
  QTextLayout layout(text, font);
  QTextOption option;
  // A word wider than the line may be broken inside instead of running past the width.
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    // With maxLines 3 this is reached once two lines are stored; with 1 it is reached at once, so
    // the whole text goes to the elision.
    if (lines.size() == maxLines - 1) {
      // The last line allowed takes the rest of the text, cut where it overflows.
      const QString rest = text.mid(line.textStart()).trimmed();
      lines << QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
      break;
    }
    lines << text.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  return lines;
}

TutorialPill::TutorialPill(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("tutorialPill"));
  setCursor(Qt::PointingHandCursor);
  // Keys reach keyPressEvent only while the pill has the focus, so it must accept it by tab as
  // well as by click.
  setFocusPolicy(Qt::StrongFocus);
  addTutorialCardShadow(this);
  _fill = new TutorialCardFill(this);
  relayout();
}

void TutorialPill::setRun(const TutorialRun& run, bool showsText) {
  _run = run;
  _showsText = showsText;
  relayout();
}

void TutorialPill::setMaxWidth(int width) {
  _maxWidth = width;
  relayout();
}

QString TutorialPill::label() const {
  if (!_run) return {};
  if (_showsText) {
    const TutorialStep* step = _run->currentStep();
    return step != nullptr ? step->text() : QString();
  }
  // The index counts from zero: index 0 in a run of 5 steps is shown as step 1 of 5.
  return AppLocale::s().tutorialStepOf(_run->index + 1, _run->stepCount());
}

QSize TutorialPill::sizeFor(int maxWidth, QStringList* lines) const {
  const QFont font = tutorialFont(kPillStyle.textSize);
  const QFontMetrics metrics(font);
  const QString text = label();
  const int available = std::max(1, maxWidth - chrome());
  const QStringList laid = tutorialElidedLines(text, font, available, kPillStyle.maxLines);
  int textWidth = 0;
  for (const QString& line : laid) textWidth = std::max(textWidth, metrics.horizontalAdvance(line));
  // The spare pixel allows for the advance being a whole number, because the lines are broken
  // again at the resulting width.
  textWidth = std::min(textWidth + 1, available);
  // Without a label there are no lines, yet the height of one is still reserved.
  const int textHeight = std::max<int>(1, int(laid.size())) * metrics.lineSpacing();
  if (lines != nullptr) *lines = laid;
  return {std::min(maxWidth, chrome() + textWidth),
          2 * kPillStyle.vPadding + std::max(kPillStyle.icon, textHeight)};
}

void TutorialPill::relayout() {
  setToolTip(AppLocale::s().tutorialExpand());
  // The lines follow the width given once laid out, else the widest allowed.
  (void)sizeFor(isVisible() && width() > 0 ? width() : _maxWidth, &_lines);
  updateGeometry();
  update();
}

QSize TutorialPill::sizeHint() const { return sizeFor(_maxWidth, nullptr); }

QSize TutorialPill::preferredSize(QSizeF maxSize) const {
  const QSize s = sizeFor(std::min(_maxWidth, int(maxSize.width())), nullptr);
  return {s.width(), std::min(s.height(), int(maxSize.height()))};
}

// The size hint depends on _maxWidth and not on the current width, so only the lines need renewing
// here.
void TutorialPill::resizeEvent(QResizeEvent*) { (void)sizeFor(width(), &_lines); }

void TutorialPill::paintEvent(QPaintEvent*) {
  const QStringList& lines = _lines;
  QPainter painter(this);
  const qreal radius = _showsText ? kPillStyle.textRadius : height() / 2.0;
  paintTutorialCard(painter, QRectF(rect()), radius, _fill->color());

  const int iconTop = (height() - kPillStyle.icon) / 2;
  materialIcon(QStringLiteral("school"), &ColorRoles::primary)
      .paint(&painter, QRect(kPillStyle.hPadding, iconTop, kPillStyle.icon, kPillStyle.icon));
  materialIcon(QStringLiteral("expand_less"), &ColorRoles::onSurfaceVariant)
      .paint(&painter, QRect(width() - kPillStyle.hPadding - kPillStyle.icon, iconTop, kPillStyle.icon,
                             kPillStyle.icon));

  const QFont font = tutorialFont(kPillStyle.textSize);
  const QFontMetrics metrics(font);
  painter.setFont(font);
  painter.setPen(themeColor(this, &ColorRoles::onSurface));
  const int left = kPillStyle.hPadding + kPillStyle.icon + kPillStyle.iconGap;
  // In a pill 200 wide the text spans 42 to 162 and the chevron starts at 166, which leaves the 4
  // px gap.
  const int textWidth = std::max(0, width() - chrome());
  int y = (height() - int(lines.size()) * metrics.lineSpacing()) / 2;
  for (const QString& line : lines) {
    painter.drawText(QRect(left, y, textWidth, metrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
    y += metrics.lineSpacing();
  }
}

void TutorialPill::mouseReleaseEvent(QMouseEvent* event) {
  // A release outside the pill does not expand it, so a press can be called off by dragging away.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onExpand) {
    auto expand = _onExpand;  // the owner may replace the pill while it expands
    expand();
    // Nothing of the pill may be used after the callback, not even the base handler.
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void TutorialPill::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) &&
      _onExpand) {
    // Copied for the same reason as in mouseReleaseEvent: the stored function could be destroyed
    // while it runs.
    auto expand = _onExpand;
    expand();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TutorialPill::changeEvent(QEvent* event) {
  // The stored lines depend on both the translated text and the font, so a repaint alone would
  // show old ones.
  if (event->type() == QEvent::LanguageChange || event->type() == QEvent::FontChange) relayout();
  QWidget::changeEvent(event);
}

}  // namespace brumora
