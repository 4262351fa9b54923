#include "screens/admin/admin_page_widgets.h"

#include "screens/admin/core/admin_user_page_rules.h"
#include "ui/busy_indicator.h"
#include "ui/card.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/typography.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace brumora {

namespace {

struct PageStyle {
  int readableWidth = 1040;
  int sidePadding = 16;
  int cardSpacing = 12;
  int cardPadding = 14;
  int cardInnerSpacing = 8;
  int chipHeight = 32;
  int chipSpacing = 8;
  int pillPadX = 10;
  int pillPadY = 3;
  int emptyIcon = 64;
  int wrapSpacing = 6;
};
constexpr PageStyle kPage;

// Lays its items out left to right, wrapping to a new row when the width runs out.
class FlowLayout : public QLayout {
 public:
  explicit FlowLayout(QWidget* parent, int spacing) : QLayout(parent), _spacing(spacing) {
    setContentsMargins(0, 0, 0, 0);
  }
  ~FlowLayout() override {
    while (QLayoutItem* item = takeAt(0)) delete item;
  }
  void addItem(QLayoutItem* item) override { _items.append(item); }
  [[nodiscard]] int count() const override { return static_cast<int>(_items.size()); }
  [[nodiscard]] QLayoutItem* itemAt(int index) const override { return _items.value(index); }
  QLayoutItem* takeAt(int index) override {
    return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
  }
  [[nodiscard]] Qt::Orientations expandingDirections() const override { return {}; }
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override { return place(QRect(0, 0, width, 0), false); }
  void setGeometry(const QRect& rect) override {
    QLayout::setGeometry(rect);
    place(rect, true);
  }
  [[nodiscard]] QSize sizeHint() const override { return minimumSize(); }
  [[nodiscard]] QSize minimumSize() const override {
    QSize size;
    for (QLayoutItem* item : _items) size = size.expandedTo(item->minimumSize());
    return size;
  }

 private:
  int place(const QRect& rect, bool apply) const {
    int x = rect.x();
    int y = rect.y();
    int lineHeight = 0;
    for (QLayoutItem* item : _items) {
      const QSize hint = item->sizeHint();
      const int w = std::min(hint.width(), rect.width());
      if (x > rect.x() && x + w > rect.right() + 1) {
        x = rect.x();
        y += lineHeight + _spacing;
        lineHeight = 0;
      }
      if (apply) item->setGeometry(QRect(QPoint(x, y), QSize(w, hint.height())));
      x += w + _spacing;
      lineHeight = std::max(lineHeight, hint.height());
    }
    return y + lineHeight - rect.y();
  }

  QList<QLayoutItem*> _items;
  int _spacing;
};

}  // namespace

AdminPill::AdminPill(const QString& text, QColor color, QWidget* parent, bool bold)
    : QWidget(parent), _text(text), _color(color), _font(appFont(TextStyle::labelMedium)) {
  _font.setBold(bold);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(text);
}

QSize AdminPill::sizeHint() const {
  const QFontMetrics metrics(_font);
  return {metrics.horizontalAdvance(_text) + 2 * kPage.pillPadX, metrics.height() + 2 * kPage.pillPadY};
}

void AdminPill::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor tint = _color;
  tint.setAlphaF(0.16);
  p.setPen(Qt::NoPen);
  p.setBrush(tint);
  const qreal radius = height() / 2.0;
  p.drawRoundedRect(QRectF(rect()), radius, radius);
  p.setFont(_font);
  p.setPen(isDarkTheme(this) ? _color.lighter(140) : _color.darker(115));
  p.drawText(rect(), Qt::AlignCenter, QFontMetrics(_font).elidedText(_text, Qt::ElideRight, width() - 2 * kPage.pillPadX + 2));
}

AdminElidedLabel::AdminElidedLabel(const QString& text, const QFont& font, QWidget* parent)
    : QWidget(parent), _text(text) {
  setFont(font);
  setToolTip(text);
  setAccessibleName(text);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize AdminElidedLabel::sizeHint() const {
  const QFontMetrics metrics(font());
  return {metrics.horizontalAdvance(_text), metrics.height()};
}

QSize AdminElidedLabel::minimumSizeHint() const { return {0, QFontMetrics(font()).height()}; }

void AdminElidedLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(themeColor(this, &ColorRoles::onSurface));
  p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(font()).elidedText(_text, Qt::ElideRight, width()));
}

AdminPill* makeDisciplinePill(bool isDoubleMixed, QWidget* parent) {
  return new AdminPill(disciplineName(isDoubleMixed), isDoubleMixed ? admin_colors::kTeal : admin_colors::kBlue,
                       parent, true);
}

QPushButton* makeAdminChip(QWidget* parent) {
  auto* chip = new QPushButton(parent);
  chip->setCheckable(true);
  chip->setCursor(Qt::PointingHandCursor);
  styleAdminChip(chip, false);
  return chip;
}

void styleAdminChip(QPushButton* chip, bool chosen) {
  chip->setChecked(chosen);
  setButtonVariant(chip, chosen ? ButtonVariant::tonal : ButtonVariant::outlined);
  chip->setStyleSheet(QStringLiteral("QPushButton { min-height: %1px; border-radius: 8px; padding: 0 12px; "
                                     "font-weight: %2; }")
                          .arg(kPage.chipHeight)
                          .arg(chosen ? 700 : 500));
}

AdminChipRow::AdminChipRow(QWidget* parent) : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWidgetResizable(true);
  viewport()->setAutoFillBackground(false);
  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  _row = new QHBoxLayout(content);
  _row->setContentsMargins(0, 0, 0, 0);
  _row->setSpacing(kPage.chipSpacing);
  _row->addStretch(1);
  setWidget(content);
  setFixedHeight(kPage.chipHeight + 20);
}

void AdminChipRow::addChip(QPushButton* chip) { _row->insertWidget(_row->count() - 1, chip); }

QWidget* makeEmptyState(const QString& icon, const QString& text, QWidget* parent) {
  auto* page = new QWidget(parent);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(kPage.sidePadding * 2, kPage.sidePadding, kPage.sidePadding * 2, kPage.sidePadding);
  column->addStretch(1);
  auto* glyph = new QLabel(page);
  glyph->setPixmap(materialIcon(icon, &ColorRoles::outline).pixmap(kPage.emptyIcon, kPage.emptyIcon));
  glyph->setAlignment(Qt::AlignCenter);
  column->addWidget(glyph);
  auto* label = makeMutedLabel(text, page);
  label->setObjectName(QStringLiteral("adminEmptyText"));
  label->setAlignment(Qt::AlignCenter);
  label->setFont(appFont(TextStyle::bodyLarge));
  column->addWidget(label);
  column->addStretch(1);
  return page;
}

QWidget* makeSpinnerPage(QWidget* parent) {
  auto* page = new QWidget(parent);
  auto* column = new QVBoxLayout(page);
  column->addWidget(new BusyIndicator(page), 0, Qt::AlignCenter);
  return page;
}

QLabel* makeMutedLabel(const QString& text, QWidget* parent, bool wrap) {
  auto* label = new QLabel(text, parent);
  label->setProperty("textRole", QStringLiteral("variant"));
  label->setFont(appFont(TextStyle::bodyMedium));
  label->setWordWrap(wrap);
  return label;
}

AdminCardColumn::AdminCardColumn(QWidget* parent) : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setAutoFillBackground(false);
  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  _column = new QVBoxLayout(content);
  _column->setSpacing(kPage.cardSpacing);
  keepReadableWidth(content, _column, kPage.readableWidth, kPage.sidePadding);
  _column->setContentsMargins(_column->contentsMargins().left(), kPage.cardSpacing,
                              _column->contentsMargins().right(), kPage.sidePadding);
  _column->addStretch(1);
  setWidget(content);
}

void AdminCardColumn::clear() {
  while (_column->count() > 1) {
    QLayoutItem* item = _column->takeAt(0);
    // Out of the tree at once, so a lookup right after a rebuild finds only the new cards; deleted
    // later, as a button of an old card may be the one whose click rebuilt the list.
    if (QWidget* w = item->widget()) {
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    delete item;
  }
}

void AdminCardColumn::addCard(QWidget* card) { _column->insertWidget(_column->count() - 1, card); }
void AdminCardColumn::addWidget(QWidget* widget) { addCard(widget); }

QWidget* makeAdminCard(QWidget* parent, QVBoxLayout** layout) {
  auto* card = new Surface(SurfaceStyle{.color = &ColorRoles::surfaceContainerLow, .outline = &ColorRoles::outlineVariant},
                           parent);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(kPage.cardPadding, kPage.cardPadding, kPage.cardPadding, kPage.cardPadding);
  column->setSpacing(kPage.cardInnerSpacing);
  *layout = column;
  return card;
}

QWidget* makeWrapRow(const QList<QWidget*>& items, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* flow = new FlowLayout(row, kPage.wrapSpacing);
  for (QWidget* item : items) {
    item->setParent(row);
    flow->addWidget(item);
  }
  QSizePolicy policy = row->sizePolicy();
  policy.setHeightForWidth(true);
  row->setSizePolicy(policy);
  return row;
}

}  // namespace brumora
