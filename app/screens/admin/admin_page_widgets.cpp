/*
 * Builds the small Qt widgets the admin pages use: chips and a scrolling row for them, placeholder
 * pages and a muted label. The makers hang each widget on the parent they are given, which then
 * owns it. A chip's variant and weight do not follow its checked state by themselves, so code that
 * changes the choice calls styleAdminChip again for each chip affected.
 */
#include "screens/admin/admin_page_widgets.h"

#include "ui/busy_indicator.h"
#include "ui/icons.h"
#include "ui/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace brumora {

namespace {

struct PageStyle {
  int sidePadding = 16;
  int chipHeight = 32;
  int chipSpacing = 8;
  int emptyIcon = 64;
};
constexpr PageStyle kPage;

}  // namespace

QPushButton* makeAdminChip(QWidget* parent) {
  auto* chip = new QPushButton(parent);
  chip->setCheckable(true);
  chip->setCursor(Qt::PointingHandCursor);
  styleAdminChip(chip, false);
  return chip;
}

// Sets the checked state, variant and style sheet together so they agree: a chosen chip gets
// weight 700, another 500, both at least 32 px high.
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
  // This stretch stays the last item and keeps the chips packed to the left; addChip counts on it.
  _row->addStretch(1);
  setWidget(content);
  // 32 + 20 = 52 px, fixed, so the row keeps its height when the horizontal scroll bar appears.
  setFixedHeight(kPage.chipHeight + 20);
}

// count() includes the closing stretch: in a row without chips it is 1, so the first chip goes in
// at 0.
void AdminChipRow::addChip(QPushButton* chip) { _row->insertWidget(_row->count() - 1, chip); }

QWidget* makeEmptyState(const QString& icon, const QString& text, QWidget* parent) {
  auto* page = new QWidget(parent);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(kPage.sidePadding * 2, kPage.sidePadding, kPage.sidePadding * 2, kPage.sidePadding);
  // Equal stretches above and below keep the icon and text in the middle of the page.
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
  // The alignment keeps the indicator at its own size instead of stretching it over the page.
  column->addWidget(new BusyIndicator(page), 0, Qt::AlignCenter);
  return page;
}

QLabel* makeMutedLabel(const QString& text, QWidget* parent, bool wrap) {
  auto* label = new QLabel(text, parent);
  label->setProperty("textRole", QStringLiteral("variant"));
  label->setFont(appFont(TextStyle::bodyMedium));
  label->setWordWrap(wrap);
  // It may show outside text (a user's team names): exactly as it stands.
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace brumora
