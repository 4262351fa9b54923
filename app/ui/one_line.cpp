#include "ui/one_line.h"

#include "ui/typography.h"

#include <QEvent>
#include <QFontMetrics>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

namespace brumora {

namespace {

const QString kEllipsis(QChar(0x2026));

// Whether `c` ends a line where Qt lays text out (QTextEngine's own list, and CR/LF).
bool breaksLine(QChar c) {
  switch (c.unicode()) {
    case u'\n':
    case u'\r':
    case u'\v':
    case u'\f':
    case 0x0085:  // next line
    case 0x2028:  // line separator
    case 0x2029:  // paragraph separator
      return true;
    default:
      return false;
  }
}

}  // namespace

QString oneLine(const QString& text) {
  if (std::none_of(text.begin(), text.end(), breaksLine)) return text;
  QString result;
  result.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (!breaksLine(c)) {
      result.append(c);
      continue;
    }
    // A CR LF pair is one break.
    if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
    result.append(QLatin1Char(' '));
  }
  return result;
}

QString elidedOneLine(const QFontMetrics& metrics, const QString& text, int width, Qt::TextElideMode mode) {
  return metrics.elidedText(oneLine(text), mode, std::max(0, width));
}

QString escapeMnemonics(const QString& text) {
  return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// ---- OneLineLabel ----

OneLineLabel::OneLineLabel(const QString& text, QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setWordWrap(false);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setFullText(text);
}

void OneLineLabel::setFullText(const QString& text) {
  _fullText = text;
  refit();
  updateGeometry();
}

bool OneLineLabel::isCut() const { return text() != oneLine(_fullText); }

QSize OneLineLabel::sizeHint() const {
  const QFontMetrics fm(font());
  const QMargins m = contentsMargins();
  // One pixel more than the rounded advance: the ellipsis measures the fractional width.
  return {fm.horizontalAdvance(oneLine(_fullText)) + 1 + m.left() + m.right(), fm.height() + m.top() + m.bottom()};
}

QSize OneLineLabel::minimumSizeHint() const {
  const QFontMetrics fm(font());
  const QMargins m = contentsMargins();
  const int least = fm.horizontalAdvance(kEllipsis) + 1 + m.left() + m.right();
  const QSize whole = sizeHint();
  return {std::min(whole.width(), least), whole.height()};
}

void OneLineLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  refit();
}

void OneLineLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
    refit();
    updateGeometry();
  }
}

void OneLineLabel::refit() {
  const QString whole = oneLine(_fullText);
  const int room = contentsRect().width();
  const QFontMetrics fm(font());
  // A label not yet laid out shows the whole text.
  const QString shown = (!testAttribute(Qt::WA_Resized) || fm.horizontalAdvance(whole) <= room)
                            ? whole
                            : fm.elidedText(whole, Qt::ElideRight, room);
  if (shown != text()) QLabel::setText(shown);
  // The tooltip is this label's only while it shows a cut text: a caller's own stays.
  if (!_ownsToolTip && !toolTip().isEmpty()) return;
  if (shown != whole) {
    setToolTip(plainToolTip(_fullText));
    _ownsToolTip = true;
  } else if (_ownsToolTip) {
    setToolTip(QString());
    _ownsToolTip = false;
  }
}

// ---- OneLineButton ----

OneLineButton::OneLineButton(const QString& text, QWidget* parent) : QPushButton(parent) {
  setFullText(text);
}

void OneLineButton::setFullText(const QString& text) {
  _fullText = text;
  refit();
  updateGeometry();
}

QSize OneLineButton::sizeFor(const QString& shown) const {
  // As QPushButton measures itself, for the label `shown` (already with its "&" doubled).
  QStyleOptionButton option;
  initStyleOption(&option);
  // The style's least width for a labelled button is decided by the label measured.
  option.text = shown;
  int w = 0;
  int h = 0;
  if (!icon().isNull()) {
    w = iconSize().width() + 4;
    h = iconSize().height();
  }
  const QFontMetrics fm = fontMetrics();
  const QSize text = fm.size(Qt::TextShowMnemonic, shown.isEmpty() ? QStringLiteral("XXXX") : shown);
  if (!shown.isEmpty()) w += text.width();
  h = std::max(h, text.height());
  return style()->sizeFromContents(QStyle::CT_PushButton, &option, QSize(w, h), this);
}

QSize OneLineButton::sizeHint() const { return sizeFor(escapeMnemonics(oneLine(_fullText))); }

QSize OneLineButton::minimumSizeHint() const {
  const QSize whole = sizeHint();
  return {std::min(whole.width(), sizeFor(kEllipsis).width()), whole.height()};
}

void OneLineButton::resizeEvent(QResizeEvent* event) {
  QPushButton::resizeEvent(event);
  refit();
}

void OneLineButton::changeEvent(QEvent* event) {
  QPushButton::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
    refit();
    updateGeometry();
  }
}

void OneLineButton::refit() {
  if (_refitting) return;
  _refitting = true;
  const QString whole = oneLine(_fullText);
  QString shown = whole;
  if (testAttribute(Qt::WA_Resized)) {
    // The room for the label: the width less what the button draws around it.
    const int chrome = sizeFor(QString()).width();
    const int room = width() - chrome;
    const QFontMetrics fm = fontMetrics();
    if (fm.horizontalAdvance(whole) > room) shown = fm.elidedText(whole, Qt::ElideRight, std::max(0, room));
  }
  const QString label = escapeMnemonics(shown);
  if (label != text()) setText(label);
  // The tooltip is this button's only while it shows a cut label: a caller's own stays.
  const bool callersTip = !_ownsToolTip && !toolTip().isEmpty();
  if (!callersTip && shown != whole) {
    setToolTip(plainToolTip(_fullText));
    _ownsToolTip = true;
  } else if (_ownsToolTip && shown == whole) {
    setToolTip(QString());
    _ownsToolTip = false;
  }
  _refitting = false;
}

}  // namespace brumora
