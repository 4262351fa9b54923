// The tutorial's own controls reach the controller of the window they end up in: a help button
// built before its screen joins a window, and the settings tile.
#include "screens/game/widgets/game_bars_test_support.h"
#include "support/event_loop.h"
#include "tutorial/tutorial_controller.h"
#include "tutorial/tutorial_help_button.h"
#include "tutorial/tutorial_lesson.h"
#include "tutorial/tutorial_scope.h"
#include "tutorial/tutorial_settings_tile.h"

#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

namespace brumora {
namespace {

using test::settle;

constexpr TutorialEnv kControlsDesktop{};

// A window with its tutorial, and a screen built apart and put into it later.
struct Window {
  TutorialController controller;
  QWidget window;
  Window() {
    new QVBoxLayout(&window);
    new TutorialScope(window, controller);
    window.resize(300, 200);
    window.show();
    settle();
  }
  void adopt(QWidget* screen) {
    window.layout()->addWidget(screen);
    screen->show();
    settle();
  }
};

TEST(TutorialHelpButton, FollowsTheRunsOfTheWindowItsScreenJoins) {
  testing::ScopedLanguage language(QStringLiteral("ru"));
  Window other;
  Window home;
  auto* screen = new QWidget;
  auto* help = new TutorialHelpButton(std::nullopt, nullptr, screen);
  help->setTutorialAvailable(true, QStringLiteral("?"));
  ASSERT_TRUE(other.controller.start(*tutorialLessonByNumber(6), kControlsDesktop));

  home.adopt(screen);
  EXPECT_TRUE(help->isVisible()) << "another window's lesson does not hide it";
  ASSERT_TRUE(home.controller.start(*tutorialLessonByNumber(6), kControlsDesktop));
  EXPECT_FALSE(help->isVisible()) << "hidden while its window runs a lesson";
  QCoro::waitFor(home.controller.exit());
  EXPECT_TRUE(help->isVisible());

  int hubs = 0;
  home.controller.setEntryPoints({.openHub = [&hubs] { ++hubs; }});
  other.controller.setEntryPoints({.openHub = [] { ADD_FAILURE() << "another window's hub"; }});
  QTest::mouseClick(help, Qt::LeftButton);
  EXPECT_EQ(hubs, 1);
  QCoro::waitFor(other.controller.exit());
}

TEST(TutorialSettingsTile, OpensTheHubOfTheWindowItIsIn) {
  testing::ScopedLanguage language(QStringLiteral("ru"));
  QWidget holder;
  auto* tile = new TutorialSettingsTile(&holder);
  EXPECT_FALSE(tile->opensHub()) << "no window yet";
  Window home;
  int hubs = 0;
  home.controller.setEntryPoints({.openHub = [&hubs] { ++hubs; }});
  home.adopt(tile);
  EXPECT_TRUE(tile->opensHub());
  QTest::mouseClick(tile, Qt::LeftButton);
  EXPECT_EQ(hubs, 1);
}

}  // namespace
}  // namespace brumora
