/*
 * Runs one layout and press check over several bar styles. The fixture shows a navigator with a
 * root page; the test builds a bar inside a second page, pushes it, compares the laid out geometry
 * with the style's numbers, then clicks the arrow. The size of the route stack and a press counter
 * tell whether the bar closed the page or left the press to it.
 */
#include "ui/back_app_bar.h"

#include "ui_test_support.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace brumora {
namespace {

using test::settle;

struct BarCase {
  // Becomes the suffix of the generated test name, so it must be unique and made of letters,
  // digits and underscores.
  const char* name;
  BackAppBarStyle style;
  bool closes;  // a press on the arrow closes the page
};

class BackAppBarTest : public ::testing::TestWithParam<BarCase> {
 protected:
  BackAppBarTest() {
    navigator.resize(480, 320);
    // Lies beneath the page under test, because the navigator refuses to pop its last route.
    navigator.push(test::page(QStringLiteral("root")));
    navigator.show();
  }

  test::InstantMotion motion;
  AppNavigator navigator;
};

// The arrow comes first, the title takes the room left; the bar keeps the sizes it is given;
// the arrow closes its page unless the page takes the press itself.
TEST_P(BackAppBarTest, LaysOutTheArrowAndTitleAndClosesThePageOnlyWhenAsked) {
  const BarCase& c = GetParam();
  auto* page = new QWidget;
  const BackAppBar bar = BackAppBar::build(page, c.style);
  auto* title = new QLabel(QStringLiteral("Title"), bar.bar);
  bar.addTitle(title);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(bar.bar);
  column->addStretch(1);
  int ownPresses = 0;
  // Connected just for the style that leaves the press to the page, so ownPresses stays 0 in the
  // closing cases.
  if (!c.style.closesRoute) QObject::connect(bar.back, &QToolButton::clicked, [&] { ++ownPresses; });
  navigator.push(std::make_unique<PageRoute>(page, QStringLiteral("page")));
  settle();

  EXPECT_EQ(bar.bar->height(), c.style.height);
  EXPECT_EQ(bar.back->objectName(), c.style.backName);
  EXPECT_EQ(bar.back->iconSize(), QSize(c.style.iconSize, c.style.iconSize));
  EXPECT_EQ(bar.back->autoRaise(), c.style.autoRaise);
  if (c.style.buttonSide > 0) {
    EXPECT_EQ(bar.back->size(), QSize(c.style.buttonSide, c.style.buttonSide));
  }
  EXPECT_EQ(bar.back->geometry().left(), c.style.padLeft);
  // QRect::right() is the last pixel inside, hence the 1. With padLeft 4 and gap 4, an arrow 40
  // wide ends at pixel 43 and the title starts at 48.
  EXPECT_EQ(title->geometry().left(), bar.back->geometry().right() + 1 + c.style.gap);
  // The same inclusive edge: in a bar 480 wide with padRight 16 the title's last pixel is 463.
  EXPECT_EQ(title->geometry().right(), bar.bar->width() - 1 - c.style.padRight);

  QTest::mouseClick(bar.back, Qt::LeftButton);
  settle();
  EXPECT_EQ(navigator.routes().size(), c.closes ? 1 : 2);
  EXPECT_EQ(ownPresses, c.closes ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Bars, BackAppBarTest,
    ::testing::Values(BarCase{"page", {}, true},
                      BarCase{"hub", {.padLeft = 4, .gap = 4, .autoRaise = true}, true},
                      BarCase{"review",
                              {.height = 36, .padRight = 4, .iconSize = 22, .autoRaise = true, .buttonSide = 36},
                              true},
                      BarCase{"coach", {.padRight = 16, .autoRaise = true}, true},
                      BarCase{"sign_in",
                              {.padRight = 16, .closesRoute = false, .backName = QStringLiteral("authBack")},
                              false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora
