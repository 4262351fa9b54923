/*
 * Breaks and paints a label's text itself, leaving QLabel to store the text, alignment and
 * margins. Size hints, painting and the tooltip take their lines from linesFor(), a cache of one
 * result over breakLines(), so they agree on where the text breaks. The cache checks text, font,
 * width and limit at each read, and the tooltip is brought up to date on resizing and painting.
 */
#include "ui/name_label.h"

#include "ui/typography.h"

#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace brumora {

namespace {

// The narrowest a name label asks to be: room for this many of the font's widest characters.
constexpr int kMinimumCharacters = 2;

}  // namespace

NameLabel::NameLabel(const QString& text, QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  // QLabel keeps its size policy's height-for-width in step with its word wrap on every text
  // change; the wrap itself is this label's own.
  setWordWrap(true);
  setText(text);
}

// A negative count becomes 0, no limit. The limit affects the height, so the layout has to ask
// again.
void NameLabel::setMaxLines(int lines) {
  _maxLines = std::max(0, lines);
  updateGeometry();
  updateCutToolTip();
  update();
}

NameLabel::Lines NameLabel::linesFor(int width) const {
  width = std::max(width, 1);
  if (_last.width != width || _last.maxLines != _maxLines || _last.text != text() || _last.font != font()) {
    _last = {.text = text(), .font = font(), .width = width, .maxLines = _maxLines, .lines = breakLines(width)};
  }
  return _last.lines;
}

NameLabel::Lines NameLabel::breakLines(int width) const {
  Lines result;
  QString whole = text();
  // QTextLayout starts a new line at a line separator, not at '\n'. One character replaces one, so
  // positions stay the same.
  whole.replace(QLatin1Char('\n'), QChar::LineSeparator);
  if (whole.isEmpty()) return result;
  QTextLayout layout(whole, font());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    // With a limit of 2 this holds once one line is stored, so the second line is the last.
    if (_maxLines > 0 && result.texts.size() == _maxLines - 1) {
      // The last line allowed takes the rest, cut when it does not fit.
      const QString rest = whole.mid(line.textStart());
      const QString shown = QFontMetrics(font()).elidedText(rest, Qt::ElideRight, width);
      result.cut = shown != rest;
      result.texts.append(shown);
      break;
    }
    // Trimming drops the space or separator at the break, which would otherwise shift centred or
    // right-aligned lines.
    result.texts.append(whole.mid(line.textStart(), line.textLength()).trimmed());
  }
  layout.endLayout();
  return result;
}

QStringList NameLabel::shownLines() const { return linesFor(contentsRect().width()).texts; }

QSize NameLabel::sizeHint() const {
  const QMargins m = contentsMargins();
  const QFontMetricsF fm(font());
  int widest = 0;
  // Rounding up and adding 1 px keeps a line from wrapping at its own hint: an advance of 80.2
  // asks for 82.
  for (const QString& part : text().split(QLatin1Char('\n')))
    widest = std::max(widest, int(std::ceil(fm.horizontalAdvance(part))) + 1);
  const int width = widest + m.left() + m.right();
  return {width, heightForWidth(width)};
}

QSize NameLabel::minimumSizeHint() const {
  const QMargins m = contentsMargins();
  const QFontMetrics fm(font());
  // A text narrower than two of the widest characters asks only for its own width: with no
  // margins, a hint of 12 wins over 2 x 20.
  const int width = std::min(sizeHint().width(), fm.maxWidth() * kMinimumCharacters + m.left() + m.right());
  return {width, fm.height() + m.top() + m.bottom()};
}

// The last line counts its height, those before it the line spacing: three lines at spacing 20 and
// height 18 need 2 x 20 + 18 = 58 plus margins. An empty text still takes one line.
int NameLabel::heightForWidth(int width) const {
  const QMargins m = contentsMargins();
  const qsizetype lines = std::max<qsizetype>(1, linesFor(width - m.left() - m.right()).texts.size());
  const QFontMetrics fm(font());
  return int(lines - 1) * fm.lineSpacing() + fm.height() + m.top() + m.bottom();
}

void NameLabel::paintEvent(QPaintEvent*) {
  updateCutToolTip();  // the text may have changed since the last resize
  QPainter p(this);
  const QRect area = contentsRect();
  const Lines lines = linesFor(area.width());
  const QFontMetrics fm(font());
  const int height = int(std::max<qsizetype>(1, lines.texts.size()) - 1) * fm.lineSpacing() + fm.height();
  int y = area.top();
  const Qt::Alignment align = alignment();
  if (align & Qt::AlignBottom) {
    // QRect::bottom() is the last row inside the rectangle, hence the + 1.
    y = area.bottom() + 1 - height;
  } else if (align & Qt::AlignVCenter) {
    y = area.top() + (area.height() - height) / 2;
  }
  const int horizontal = int(align & Qt::AlignHorizontal_Mask);
  for (const QString& line : lines.texts) {
    const QRect box(area.left(), y, area.width(), fm.height());
    // Drawn as a single line so that the style does not break it a second time.
    style()->drawItemText(&p, box, horizontal | Qt::AlignVCenter | Qt::TextSingleLine, palette(), isEnabled(),
                          line, foregroundRole());
    y += fm.lineSpacing();
  }
}

void NameLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  updateCutToolTip();
}

void NameLabel::updateCutToolTip() {
  // The tooltip is this label's only while it shows a cut text: a caller's own stays.
  const bool cut = _maxLines > 0 && linesFor(contentsRect().width()).cut;
  if (cut) {
    setToolTip(plainToolTip(text()));
    _ownsToolTip = true;
  } else if (_ownsToolTip) {
    setToolTip(QString());
    _ownsToolTip = false;
  }
}

}  // namespace brumora
