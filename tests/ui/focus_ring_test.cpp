/*
 * Checks when the focus ring appears, where it lies and that it is really painted. The
 * parameterised fixture puts a start button and one control into a themed window; the test moves
 * focus by Tab, compares the ring's rectangle with the control's in window coordinates, samples a
 * pixel of a grabbed image, and clicks to make the ring vanish. A separate test follows the focus
 * to a covering page and back. The windows have to be active first, because Qt gives keyboard
 * focus to widgets of the active window.
 */
#include "ui/focus_ring.h"

#include "platform/fake_clock.h"
#include "ui/app_navigator.h"
#include "ui/app_root.h"
#include "ui/switch_button.h"
#include "support/test_theme.h"
#include "ui_test_support.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace brumora {
namespace {

struct ControlCase {
  const char* name;
  // A factory and not a widget: the case table outlives the single tests, while each test's window
  // takes ownership of its control and deletes it.
  std::function<QWidget*()> make;
  bool outward;  // the ring lies outside the control (inside for rows and tabs)
};

class FocusRingTest : public ::testing::TestWithParam<ControlCase> {
 protected:
  FocusRingTest() : root(clock) {
    theme.on(root);
    root.resize(500, 400);
    auto* content = new QWidget();
    auto* layout = new QVBoxLayout(content);
    // Leaves room around the control, so that an outward ring is not pushed in by the window's
    // edge.
    layout->setContentsMargins(40, 40, 40, 40);
    start = new QPushButton(QStringLiteral("Start"));
    control = GetParam().make();
    // Added before the control, so a single Tab from here lands on it.
    layout->addWidget(start);
    layout->addWidget(control);
    layout->addStretch(1);
    root.navigator().push(std::make_unique<PageRoute>(content, QStringLiteral("page")));
    root.show();
    root.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&root));
    test::settle();
  }

  // What the user sees of the control: its rectangle, or the shape it declares (a switch's track).
  [[nodiscard]] QRectF controlRect() const {
    // The ring's rectangle is given in the root's coordinates, so the control's corner is mapped
    // there before the two are compared.
    const QPointF origin(control->mapTo(&root, QPoint()));
    if (auto* shaped = dynamic_cast<FocusRingShape*>(control)) return shaped->focusRingRect().translated(origin);
    return QRectF(origin, QSizeF(control->size()));
  }

  test::InstantMotion motion;
  FakeClock clock;
  TestTheme theme{Brightness::light};
  // Constructed after the clock it refers to and the theme applied to it, and destroyed before
  // them.
  AppRoot root;
  QPushButton* start = nullptr;
  QWidget* control = nullptr;
};

TEST_P(FocusRingTest, ShownForKeyboardFocusHiddenAfterAClick) {
  // Gives the button focus as a mouse would, which must not count as keyboard use.
  start->setFocus(Qt::MouseFocusReason);
  EXPECT_FALSE(root.focusRing().ringRect()) << "no ring before any key";

  // Sent to the window and not to a widget, so focus moves through Qt's normal key handling.
  QTest::keyClick(root.windowHandle(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), control);
  const std::optional<QRectF> ring = root.focusRing().ringRect();
  ASSERT_TRUE(ring) << "keyboard focus shows the ring";
  if (GetParam().outward) {
    EXPECT_TRUE(ring->contains(controlRect())) << "around the control";
  } else {
    EXPECT_TRUE(controlRect().contains(*ring)) << "inside the control";
  }
  // Drawn in the secondary role on its top edge.
  const QImage image = root.grab().toImage();
  // The middle of the top edge, clear of any rounding at the corners.
  const QPoint onRing(qRound(ring->center().x()), qRound(ring->top()));
  const QColor drawn = image.pixelColor(onRing);
  const QColor secondary(kLightColorRoles.secondary);
  // The three channel differences are summed and may reach 60, for example 20 in each, which
  // allows for the blending of a smoothed stroke with what lies behind it.
  EXPECT_LE(std::abs(drawn.red() - secondary.red()) + std::abs(drawn.green() - secondary.green()) +
                std::abs(drawn.blue() - secondary.blue()),
            60)
      << drawn.name().toStdString();

  QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(4, control->height() / 2));
  EXPECT_FALSE(root.focusRing().ringRect()) << "a click hides it";
}

QWidget* button(ButtonVariant variant) {
  auto* b = new QPushButton(QStringLiteral("Save"));
  setButtonVariant(b, variant);
  return b;
}

INSTANTIATE_TEST_SUITE_P(
    Controls, FocusRingTest,
    ::testing::Values(
        ControlCase{"filledButton", [] { return button(ButtonVariant::filled); }, true},
        ControlCase{"textButton", [] { return button(ButtonVariant::text); }, true},
        ControlCase{"listRow",
                    [] {
                      auto* b = new QPushButton(QStringLiteral("Language"));
                      b->setProperty("variant", QStringLiteral("listRow"));
                      return b;
                    },
                    false},
        ControlCase{"iconButton",
                    [] {
                      auto* b = new QToolButton();
                      // A tool button takes focus from Tab alone by default; StrongFocus adds
                      // focus by click, as push buttons have on most platforms.
                      b->setFocusPolicy(Qt::StrongFocus);
                      b->setFixedSize(40, 40);
                      return b;
                    },
                    true},
        ControlCase{"switch", [] { return new SwitchButton(); }, true},
        ControlCase{"textField", [] { return new QLineEdit(); }, true},
        ControlCase{"tabs",
                    [] {
                      auto* t = new QTabBar();
                      t->addTab(QStringLiteral("Classic"));
                      t->addTab(QStringLiteral("Mixed doubles"));
                      return t;
                    },
                    false},
        ControlCase{"list",
                    [] {
                      auto* l = new QListWidget();
                      l->addItems({QStringLiteral("Team one"), QStringLiteral("Team two")});
                      l->setCurrentRow(0);
                      l->setFixedHeight(120);
                      return l;
                    },
                    false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FocusRing, FollowsTheFocusIntoAPopupAndBackWithTheKeyboard) {
  test::InstantMotion motion;
  FakeClock clock;
  // No theme is applied, since this test reads the ring's rectangle and no pixels.
  AppRoot root(clock);
  root.resize(500, 400);
  auto* content = new QWidget();
  auto* layout = new QVBoxLayout(content);
  auto* first = new QPushButton(QStringLiteral("First"));
  layout->addWidget(first);
  root.navigator().push(std::make_unique<PageRoute>(content, QStringLiteral("page")));
  root.show();
  root.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&root));
  test::settle();
  // The reason given stands in for a real Tab press, and is enough to bring up the ring.
  first->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(root.focusRing().ringRect());
  root.navigator().push(test::page(QStringLiteral("covering")));
  EXPECT_FALSE(root.focusRing().ringRect()) << "the page that took the focus is no control";
  // Going back must restore both the focus and the ring. No key is pressed in between, so keyboard
  // use has to be remembered while the other page is on top.
  root.handleBack();
  EXPECT_EQ(QApplication::focusWidget(), first);
  EXPECT_TRUE(root.focusRing().ringRect()) << "back on the control, still in keyboard use";
}

}  // namespace
}  // namespace brumora
