/*
 * Lays out a plain page, with a back button and title in a header row above empty space, and hands
 * it out as the statistics screen. The route is looked up when the back button is clicked, so the
 * page stores none.
 */
#include "screens/game/neighbours/neighbour_screens.h"

#include "l10n/app_locale.h"
#include "ui/route.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace brumora {
namespace {

struct StandInStyle {
  QMargins margins{16, 12, 16, 16};
  int spacing = 8;
};
constexpr StandInStyle kStyle;

}  // namespace

NeighbourStandInPage::NeighbourStandInPage(const QString& title, QWidget* parent)
    : QWidget(parent), _title(new QLabel(title)), _back(new QPushButton(AppLocale::s().back())) {
  setAutoFillBackground(true);
  setButtonVariant(_back, ButtonVariant::text);
  _title->setFont(appFont(TextStyle::titleLarge));
  _title->setWordWrap(true);
  auto* header = new QHBoxLayout();
  // The gap between the back button and the title.
  header->setSpacing(kStyle.spacing);
  header->addWidget(_back);
  // Stretch 1 gives the title all the width the button leaves, and word wrap then breaks a long
  // title there.
  header->addWidget(_title, 1);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kStyle.margins);
  column->addLayout(header);
  // Takes up the remaining height, which keeps the header at the top.
  column->addStretch(1);
  connect(_back, &QPushButton::clicked, this, [this] {
    // Outside a route the lookup gives null and the click does nothing.
    if (Route* route = Route::of(this)) route->close();
  });
}

QString NeighbourStandInPage::title() const { return _title->text(); }

QWidget* createStatsMenuScreen(StatsMenuScreenArgs args) {
  // Created without a parent, so the caller has to place or delete it.
  auto* page = new NeighbourStandInPage(AppLocale::s().statistics() + QStringLiteral(" · ") +
                                        args.titleSuffix);
  page->setObjectName(QStringLiteral("statsMenuScreen"));
  return page;
}

}  // namespace brumora
