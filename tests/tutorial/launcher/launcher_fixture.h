#pragma once

// The real application root at desktop size, in Russian, past onboarding, with the tutorial
// launcher installed over the fixture's preferences and data folder.

#include "frame/frame_fixture.h"

#include "frame/app_root_page.h"
#include "frame/root_element.h"
#include "screens/shell/main_shell.h"
#include "support/shell_window.h"
#include "tutorial/launcher/tutorial_launcher.h"
#include "tutorial/launcher/tutorial_offer.h"
#include "tutorial/tutorial_controller.h"
#include "tutorial/tutorial_scope.h"
#include "ui/app_navigator.h"
#include "ui/app_root.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

namespace brumora::testing {

class LauncherFixture : public ::testing::Test {
 protected:
  void SetUp() override { startApp(); }
  void TearDown() override {
    if (ctrl().run()) (void)ctrl().exit();
    settle();
    window.reset();
    delete TutorialLauncher::of(&ctrl());
    settle();
  }

  void startApp(QSize size = {1280, 800}) {
    env.store->saveOnboardingDone();
    context = env.context();
    TutorialLauncher::install({.preferences = &env.preferences,
                               .discipline = &context->discipline(),
                               .clock = &env.clock,
                               .reviewLongPress = reviewLongPress,
                               .controller = &context->tutorial()});
    window = std::make_unique<test::ShellWindow>(*context, size);
    app = window->app;
  }

  [[nodiscard]] TutorialController& ctrl() const { return context->tutorial(); }
  // The launcher installed on the window's controller.
  [[nodiscard]] TutorialLauncher& launcher() const { return *TutorialLauncher::of(&ctrl()); }
  [[nodiscard]] AppRoot& root() const { return *app->appRoot(); }
  // The anchors of the window's tutorial, where lessons find their controls.
  [[nodiscard]] const TutorialAnchors& anchors() const { return ctrl().scope()->anchors(); }
  [[nodiscard]] AppNavigator& nav() const { return root().navigator(); }
  [[nodiscard]] QWidget* top() const { return nav().currentRoute()->view(); }
  [[nodiscard]] MainShell* shell() const {
    auto* page = qobject_cast<AppRootPage*>(nav().routes().first()->view());
    return page != nullptr ? page->shell() : nullptr;
  }

  // A visible button of the bubble (or any card above the routes) with that text.
  [[nodiscard]] QPushButton* cardButton(const QString& text) const {
    for (QPushButton* b : root().findChildren<QPushButton*>())
      if (b->isVisible() && b->text() == text) return b;
    return nullptr;
  }

  void launch(int number) {
    (void)launcher().launch(*tutorialLessonByNumber(number));
    settle(16);
  }

  FrameEnv env;
  std::optional<std::chrono::milliseconds> reviewLongPress;
  std::unique_ptr<AppContext> context;
  std::unique_ptr<test::ShellWindow> window;
  TessivoLiteApp* app = nullptr;
};

}  // namespace brumora::testing
