/*
 * Builds a centred column of title, explanation, bar and count, and refreshes the last two through
 * setProgress, which the constructor also calls to set the starting state. Theme colours reach the
 * page in two ways: applyColours writes them into the labels' style sheets, while paintEvent reads
 * the background colour at each paint. A theme change therefore needs both applyColours and a
 * repaint.
 */
#include "frame/migration_page.h"

#include "storage/legacy_coords_migration.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

#include <cmath>

namespace brumora {

namespace {

struct MigrationPageStyle {
  int maxWidth = 560;
  int margin = 32;
  int spacing = 16;
  int barTopGap = 8;
  int barHeight = 4;
  int countGap = 4;
  int steps = 1000;  // of the bar
};

constexpr MigrationPageStyle kStyle;

}  // namespace

MigrationPage::MigrationPage(AppStrings strings, QWidget* parent)
    : QWidget(parent), _strings(std::move(strings)) {
  setObjectName(QStringLiteral("migrationPage"));
  // The `strings` parameter has been moved from by now, so the texts must come from the member.
  const AppStrings& s = _strings;
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(kStyle.margin, kStyle.margin, kStyle.margin, kStyle.margin);
  outer->addStretch(1);
  auto* column = new QWidget(this);
  column->setMaximumWidth(kStyle.maxWidth);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  _title = new QLabel(s.coordsMigrationTitle(), column);
  _title->setFont(appFont(TextStyle::headlineSmall));
  _title->setWordWrap(true);
  _body = new QLabel(s.coordsMigrationBody(), column);
  _body->setFont(appFont(TextStyle::bodyLarge));
  _body->setWordWrap(true);
  _bar = new QProgressBar(column);
  _bar->setRange(0, kStyle.steps);
  _bar->setValue(0);
  _bar->setTextVisible(false);
  _bar->setFixedHeight(kStyle.barHeight);
  _count = new QLabel(column);
  _count->setFont(appFont(TextStyle::bodyMedium));
  _count->setWordWrap(true);
  layout->addWidget(_title);
  layout->addSpacing(kStyle.spacing);
  layout->addWidget(_body);
  // The gap is 16 + 8 = 24 above the bar and 16 - 4 = 12 below it.
  layout->addSpacing(kStyle.spacing + kStyle.barTopGap);
  layout->addWidget(_bar);
  layout->addSpacing(kStyle.spacing - kStyle.countGap);
  layout->addWidget(_count);

  auto* row = new QHBoxLayout();
  row->addStretch(1);
  // Stretch 100 against 1 on each side gives the column nearly the whole width until it reaches
  // its maximum of 560; the side stretches then share the rest and keep it centred.
  row->addWidget(column, 100);
  row->addStretch(1);
  outer->addLayout(row);
  // With 1 above and 2 below, a third of the spare height lies over the column and two thirds
  // under it.
  outer->addStretch(2);
  setProgress({});
  applyColours();
  connect(&AppTheme::of(this), &AppTheme::changed, this, [this] {
    applyColours();
    update();
  });
}

void MigrationPage::setProgress(const LegacyCoordsProgress& progress) {
  // The bar takes whole numbers, so a fraction of 0.4567 becomes step 457 of 1000. The fraction
  // should stay within 0 to 1: QProgressBar ignores a value outside its range and would keep the
  // old one.
  _bar->setValue(static_cast<int>(std::lround(progress.fraction * kStyle.steps)));
  // The count is shown once the games are known.
  _count->setText(progress.gamesTotal > 0
                      ? _strings.coordsMigrationProgress(progress.gamesDone,
                                                               progress.gamesTotal)
                      : QString());
}

QString MigrationPage::countText() const { return _count->text(); }

void MigrationPage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), themeColor(this, &ColorRoles::surface));
}

void MigrationPage::applyColours() {
  const ColorRoles& roles = AppTheme::of(this).roles();
  // name() gives #rrggbb, so any transparency in the role's colour is not carried into the style
  // sheet.
  _title->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(roles.onSurface).name()));
  const QString variant =
      QStringLiteral("color: %1;").arg(QColor::fromRgba(roles.onSurfaceVariant).name());
  _body->setStyleSheet(variant);
  _count->setStyleSheet(variant);
}

}  // namespace brumora
