// Home with a user name of any length and shape from the back end: the header settles, keeps the
// discipline switch and the data menu inside the window, and shows the greeting on one line.
// Each case runs in a process of its own: a layout that never settles ends the program.
#include "screens/home/home_screen.h"

#include "home_test_support.h"
#include "support/outside_text_kinds.h"
#include "ui/one_line.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <tuple>

namespace brumora {
namespace {

using HomeNameCase = std::tuple<test::OutsideTextKind, int>;

class HomeLongUserName : public ::testing::TestWithParam<HomeNameCase> {};

// Reports what is wrong on the error stream and ends the process: 0 when all holds.
[[noreturn]] void openHomeAndJudge(const QString& name, int width) {
  QStringList faults;
  {
    home_test::HomeWindow w(QStringLiteral("en"), {width, 800});
    w.username = [name]() -> QCoro::Task<std::optional<QString>> { co_return name; };
    HomeScreen* home = w.open();
    home_test::settle();
    faults += test::buttonsOutside(&w.root(), home);
    const auto* greeting = home->findChild<OneLineLabel*>();
    if (greeting == nullptr) {
      faults << QStringLiteral("no greeting");
    } else {
      if (greeting->text().contains(QLatin1Char('\n'))) faults << QStringLiteral("greeting on two lines");
      if (greeting->fullText() != QStringLiteral("Hello, ") + name) faults << QStringLiteral("greeting lost the name");
      if (greeting->isCut() && greeting->toolTip().isEmpty()) faults << QStringLiteral("cut greeting without its tip");
      if (greeting->isCut() != (QFontMetrics(greeting->font()).horizontalAdvance(oneLine(greeting->fullText())) >
                                 greeting->contentsRect().width())) {
        faults << QStringLiteral("greeting cut though it fits, or whole though it does not");
      }
      const QRect shown(greeting->mapTo(&w.root(), QPoint(0, 0)), greeting->size());
      if (shown.right() > w.root().width()) faults << QStringLiteral("greeting wider than the window");
    }
  }
  for (const QString& fault : faults) std::fprintf(stderr, "%s\n", qPrintable(fault));
  std::fflush(stderr);
  std::_Exit(faults.isEmpty() ? 0 : 1);
}

TEST_P(HomeLongUserName, TheHeaderSettlesWithEveryControlInsideAndTheGreetingOnOneLine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto& [kind, width] = GetParam();
  EXPECT_EXIT(openHomeAndJudge(kind.text, width), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Home, HomeLongUserName, ::testing::Combine(::testing::ValuesIn(test::outsideTextKinds()), ::testing::Values(400, 750)),
    [](const ::testing::TestParamInfo<HomeNameCase>& info) {
      return test::outsideTextCaseName(std::get<0>(info.param)) + "_" + std::to_string(std::get<1>(info.param));
    });

// A tournament's name and place with line breaks (from an imported file or another device) show
// on their card's lines, one line each.
TEST(HomeLineBreaks, TheTournamentCardShowsNameAndPlaceOnOneLineEach) {
  home_test::HomeWindow w;
  w.stores.classic->tournaments().add(
      home_test::tournament(QStringLiteral("t1"), QStringLiteral("North\nStars Cup"), QStringLiteral("Ice\r\nHall")));
  HomeScreen* home = w.open();
  ASSERT_EQ(home->tournamentCards().size(), 1);
  QStringList texts;
  for (const QLabel* label : home->tournamentCards().constFirst()->findChildren<QLabel*>()) {
    if (label->text().isEmpty()) continue;
    texts << label->text();
    EXPECT_FALSE(label->text().contains(QLatin1Char('\n')) || label->text().contains(QLatin1Char('\r')))
        << label->text().toStdString();
  }
  EXPECT_TRUE(texts.contains(QStringLiteral("North Stars Cup"))) << texts.join(u'|').toStdString();
  EXPECT_TRUE(texts.join(u'|').contains(QStringLiteral("Ice Hall"))) << texts.join(u'|').toStdString();
}

}  // namespace
}  // namespace brumora
