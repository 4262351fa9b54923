/*
 * Makes sure that names which look like markup reach the coach analytics labels unchanged. SetUp
 * stores such names for teams, throwers and a roster, and the test opens the screen through the
 * menu and collects the labels that altered them.
 */
#include "screens/stats/coach/coach_analytics_screen.h"
#include "support/shown_text.h"

#include "stats_screens_support.h"

#include <QLabel>

namespace brumora {
namespace {

class StatsOutsideTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    const QStringList names = test::tagLikeNames();
    test::GameFixture g(QStringLiteral("g1"), names[0], names[1]);
    // names[0] serves as both a team and a thrower, so one string is tried in two roles.
    g.add({.end = 1, .shot = 1, .team = QStringLiteral("red"), .name = names[2], .percent = 100})
        .add({.end = 1, .shot = 2, .team = QStringLiteral("yellow"), .name = names[0], .percent = 50});
    folder.writeTeams({test::team(names[0], {test::player(QStringLiteral("Pool"), QStringLiteral("<A>"), 1)})})
        .write(g);
    data = folder.load();
  }

  test::StatsDataFolder folder;
  test::StatsDataFolder::Loaded data;
  test::StatsWindow window;
};

// Coach analytics, opened from the menu, shows team and player names that look like markup as
// they stand.
TEST_F(StatsOutsideTextTest, CoachAnalyticsShowsNamesAsTyped) {
  StatsMenuScreen* menu = window.openMenu(test::liveGameInputs(data, QStringLiteral("g1")));
  ASSERT_NE(menu, nullptr);
  auto* coach = window.tap<CoachAnalyticsScreen>(menu, 3);
  ASSERT_NE(coach, nullptr);
  // An empty list is the passing result; otherwise the entries are joined with bars into the
  // failure message.
  const QStringList mangled = test::labelsMangling(coach, test::tagLikeNames());
  EXPECT_TRUE(mangled.isEmpty()) << mangled.join(QLatin1Char('|')).toStdString();
}

}  // namespace
}  // namespace brumora
