#include "screens/stats/coach/coach_analytics_screen.h"
#include "support/shown_text.h"

#include "stats_screens_support.h"

#include <QLabel>

namespace brumora {
namespace {

struct StatsTextCase {
  const char* name;
  int item;
};

class StatsOutsideTextTest : public ::testing::TestWithParam<StatsTextCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    const QStringList names = test::tagLikeNames();
    test::GameFixture g(QStringLiteral("g1"), names[0], names[1]);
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

// The menu and every module show team and player names that look like markup as they stand.
TEST_P(StatsOutsideTextTest, NamesShowAsTyped) {
  StatsMenuScreen* menu = window.openMenu(test::liveGameInputs(data, QStringLiteral("g1")));
  ASSERT_NE(menu, nullptr);
  QWidget* page = GetParam().item < 0 ? menu : window.tap<QWidget>(menu, GetParam().item);
  ASSERT_NE(page, nullptr);
  const QStringList mangled = test::labelsMangling(page, test::tagLikeNames());
  EXPECT_TRUE(mangled.isEmpty()) << mangled.join(QLatin1Char('|')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Pages, StatsOutsideTextTest,
                         ::testing::Values(StatsTextCase{"menu", -1}, StatsTextCase{"game", 0},
                                           StatsTextCase{"difficulty", 1}, StatsTextCase{"turn", 2},
                                           StatsTextCase{"coach", 3}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora
