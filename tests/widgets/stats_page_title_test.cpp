#include "widgets/stats_page.h"

#include "support/shown_text.h"

#include <gtest/gtest.h>

namespace brumora {
namespace {

// A page title too long for its bar (a tournament's or a team's name) is cut, and the whole of it
// shows, as it stands, in the title's tooltip; a title that fits has none.
TEST(StatsPageTitle, ACutTitleKeepsTheWholeNameInItsTooltip) {
  const QString longName = QStringLiteral("Sweden <B> ") + QString(71, QLatin1Char('W'));
  StatsPage page(longName);
  page.resize(420, 300);
  (void)page.grab();
  EXPECT_EQ(test::shownToolTip(page.titleLabel()->toolTip()), longName);
  page.setTitle(QStringLiteral("Pool <A>"));
  (void)page.grab();
  EXPECT_TRUE(page.titleLabel()->toolTip().isEmpty());
}

}  // namespace
}  // namespace brumora
