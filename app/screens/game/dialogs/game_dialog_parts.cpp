/*
 * Supplies the parts the game dialogs are assembled from: a label that elides, a colour dot, a
 * button layout that turns from row to stack, a drop-down that places its own list, and factories
 * for labels, headers and notices. The label and the button layout report the size they would
 * like, and do the real fitting when a width is assigned. The factories return widgets without a
 * parent, so the caller has to put them into a layout or delete them.
 */
#include "screens/game/dialogs/game_dialog_parts.h"

#include "ui/icons.h"
#include "ui/typography.h"
#include "ui/one_line.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace brumora {
namespace {

struct PartsStyle {
  int headerSpacing = 12;
  QMargins noticeMargins{12, 10, 12, 10};
  int noticeSpacing = 10;
  int noticeIcon = 20;
  qreal noticeRadius = 12;
  int elidedMinWidth = 24;
  int arrowSize = 24;
  int arrowArea = 32;
  int arrowInset = 4;
};
constexpr PartsStyle kStyle;

// A rounded tint behind a notice; not a card of its own, so the tutorial keeps framing the sheet.
class NoticeBox : public QWidget {
 public:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The colour is looked up on each paint, so the box holds no copy that could go stale.
    p.setBrush(themeColor(this, &ColorRoles::secondaryContainer));
    p.drawRoundedRect(QRectF(rect()), kStyle.noticeRadius, kStyle.noticeRadius);
  }
};

}  // namespace

DialogElidedLabel::DialogElidedLabel(const QString& text, QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);  // player and team names, as they stand
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setFullText(text);
}

void DialogElidedLabel::setFullText(const QString& text) {
  _fullText = text;
  setToolTip(QString());
  refit();
  // QLabel knows just the cut text, while the size hint depends on _fullText, so the layout has to
  // be told of the change here.
  updateGeometry();
}

// Measures the full text, not the shown one: otherwise a label once squeezed would ask for its cut
// width and not grow back. A text 100 pixels wide without margins asks for 102.
QSize DialogElidedLabel::sizeHint() const {
  const QFontMetrics metrics(font());
  const QMargins m = contentsMargins();
  return {metrics.horizontalAdvance(_fullText) + m.left() + m.right() + 2,
          metrics.height() + m.top() + m.bottom()};
}

// A small fixed width lets a layout squeeze the label below its text, which is what brings the
// eliding into play.
QSize DialogElidedLabel::minimumSizeHint() const {
  return {kStyle.elidedMinWidth, sizeHint().height()};
}

void DialogElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  refit();
}

void DialogElidedLabel::refit() {
  const QString shown =
      elidedOneLine(QFontMetrics(font()), _fullText, contentsRect().width());
  if (shown != text()) QLabel::setText(shown);
  // The tooltip appears whenever the shown text differs from the full one, whether it was cut or
  // altered to fit on one line, and is cleared once they match again.
  setToolTip(shown == _fullText ? QString() : plainToolTip(_fullText));
}

DialogColorDot::DialogColorDot(const QColor& color, int diameter, QWidget* parent)
    : QWidget(parent), _color(color), _diameter(diameter) {
  setFixedSize(diameter, diameter);
}

void DialogColorDot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(_color);
  p.drawEllipse(QRectF(rect()));
}

DialogActionsLayout::DialogActionsLayout(QWidget* parent, int spacing)
    : QLayout(parent), _gap(spacing) {
  setContentsMargins(0, 0, 0, 0);
}

// A layout owns its items, so they are deleted here; the widgets inside them belong to their
// parent widget. The loop ends when takeAt() returns null on the empty list.
DialogActionsLayout::~DialogActionsLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

QLayoutItem* DialogActionsLayout::takeAt(int index) {
  return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
}

// Width of all buttons side by side with a gap between neighbours: 80, 100 and 90 with a gap of 8
// give 270 + 16 = 286. The qMax keeps an empty layout at 0 instead of minus one gap.
int DialogActionsLayout::rowWidth() const {
  int width = 0;
  for (QLayoutItem* item : _items) width += item->sizeHint().width();
  return width + _gap * qMax<int>(0, static_cast<int>(_items.size()) - 1);
}

QSize DialogActionsLayout::sizeHint() const {
  int height = 0;
  for (QLayoutItem* item : _items) height = qMax(height, item->sizeHint().height());
  return {rowWidth(), height};
}

// Asks for no more than the widest single button, which allows the dialog to become narrow enough
// for stacking. The extra height of a stack is reported by heightForWidth().
QSize DialogActionsLayout::minimumSize() const {
  int width = 0;
  for (QLayoutItem* item : _items) width = qMax(width, item->minimumSize().width());
  return {width, sizeHint().height()};
}

int DialogActionsLayout::heightForWidth(int width) const {
  return arrange(QRect(0, 0, width, 0), false);
}

void DialogActionsLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

// Measures and places with the same code, so heightForWidth() and setGeometry() cannot disagree;
// with apply false nothing moves.
int DialogActionsLayout::arrange(const QRect& rect, bool apply) const {
  if (rowWidth() <= rect.width()) {
    const int height = sizeHint().height();
    // QRect::right() is one less than left plus width, hence the + 1. In a rect 300 wide starting
    // at 0, a row of 286 starts at 299 + 1 - 286 = 14, and its last button ends flush with the
    // edge.
    int x = rect.right() + 1 - rowWidth();
    for (QLayoutItem* item : _items) {
      const int w = item->sizeHint().width();
      if (apply) item->setGeometry(QRect(x, rect.top(), w, height));
      x += w + _gap;
    }
    return height;
  }
  int y = rect.top();
  for (QLayoutItem* item : _items) {
    const int h = item->sizeHint().height();
    if (apply) item->setGeometry(QRect(rect.left(), y, rect.width(), h));
    y += h + _gap;
  }
  // The loop adds a gap after the last button too, which is taken off again: three buttons 40 high
  // with a gap of 8 give 144 - 8 = 136.
  return y - rect.top() - (_items.isEmpty() ? 0 : _gap);
}

DropDownBox::DropDownBox(QWidget* parent) : QComboBox(parent) {
  // Fusion's own list covers the box with the chosen value and hides the rows it has no room
  // for behind scroll arrows, leaving free space below unused.
  setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
}

// The base class runs first, because the list needs to be on screen with its height settled before
// it can be moved.
void DropDownBox::showPopup() {
  QComboBox::showPopup();
  // Qt keeps the list on the screen; the application's window is its room.
  QWidget* list = view()->window();
  // If the view sits in the box's own window, the geometry set below would move the whole
  // application window.
  if (list == window()) return;
  const QRect room(window()->mapToGlobal(QPoint(0, 0)), window()->size());
  QRect shown = list->geometry();
  const QRect box(mapToGlobal(QPoint(0, 0)), size());
  const int below = room.bottom() - box.bottom();
  const int above = box.top() - room.top();
  const int wanted = shown.height();
  // Below is chosen if the list fits there, or if it fits on neither side and below has at least
  // as much room. In a window spanning 0 to 599 with the box at 500 to 539, there are 60 pixels
  // below and 500 above. A list of 200 goes above, from 300 to 499; one of 550 also goes above and
  // is clipped to start at 0.
  if (wanted <= below || (wanted > above && below >= above)) {
    shown.moveTop(box.bottom() + 1);
    shown.setBottom(std::min(shown.bottom(), room.bottom()));
  } else {
    shown.moveBottom(box.top() - 1);
    shown.setTop(std::max(shown.top(), room.top()));
  }
  list->setGeometry(shown);
}

void DropDownBox::paintEvent(QPaintEvent* event) {
  // The base paints first, so that the arrow lands on top of its background.
  QComboBox::paintEvent(event);
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(materialIconFont(kStyle.arrowSize));
  p.setPen(themeColor(this, &ColorRoles::onSurfaceVariant, isEnabled() ? 1.0 : 0.38));
  // For a box 96 wide the glyph is centred in the strip from 64 to 92, which leaves the inset of 4
  // at the right edge.
  const QRect arrow(width() - kStyle.arrowArea, 0, kStyle.arrowArea - kStyle.arrowInset, height());
  const char32_t glyph = materialGlyph(QStringLiteral("arrow_drop_down"));
  p.drawText(arrow, Qt::AlignCenter, QString::fromUcs4(&glyph, 1));
}

QLabel* makeIconLabel(const QString& icon, ColorRole color, int size) {
  auto* label = new QLabel();
  label->setPixmap(materialIcon(icon, color).pixmap(QSize(size, size)));
  label->setFixedSize(size, size);
  return label;
}

QLabel* makeTextLabel(const QString& text, TextStyle style, const char* textRole) {
  auto* label = new QLabel(text);
  // QLabel would otherwise guess the format and could render text that looks like HTML as
  // formatted.
  label->setTextFormat(Qt::PlainText);
  label->setFont(appFont(style));
  if (textRole != nullptr) label->setProperty("textRole", QString::fromLatin1(textRole));
  return label;
}

QWidget* makeSheetHeader(const QString& icon, const QString& title) {
  auto* header = new QWidget();
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(kStyle.headerSpacing);
  row->addWidget(makeIconLabel(icon, &ColorRoles::primary));
  QLabel* text = makeTextLabel(title, TextStyle::titleLarge);
  text->setObjectName(QStringLiteral("sheetTitle"));
  text->setWordWrap(true);
  row->addWidget(text, 1);
  return header;
}

QWidget* makeSheetNotice(const QString& icon, const QString& text, const QString& objectName) {
  auto* notice = new NoticeBox();
  notice->setObjectName(objectName);
  auto* row = new QHBoxLayout(notice);
  row->setContentsMargins(kStyle.noticeMargins);
  row->setSpacing(kStyle.noticeSpacing);
  // Top alignment keeps the icon beside the first line when the text wraps.
  row->addWidget(makeIconLabel(icon, &ColorRoles::onSecondaryContainer, kStyle.noticeIcon),
                 0, Qt::AlignTop);
  QLabel* label = makeTextLabel(text, TextStyle::bodyMedium);
  label->setWordWrap(true);
  label->setObjectName(objectName + QStringLiteral("Text"));
  row->addWidget(label, 1);
  return notice;
}

}  // namespace brumora
