// Renders the tutorial layer over the practice screens, in both themes, narrow and wide:
// build/tests/tutorial/sandbox/screens/layer_{live,dialog,review}_{light,dark}_{narrow,wide}.png
// (looked at by eye). The tutorial speaks Russian only.
#include "support/game_screen_fixture.h"

#include "l10n/app_locale_provider.h"
#include "board/shot_details_dialog.h"
#include "screens/review/review_screen.h"
#include "tutorial/overlay/tutorial_bubble.h"
#include "tutorial/overlay/tutorial_layer.h"
#include "tutorial/sandbox/tutorial_sandbox.h"
#include "ui/popup_route.h"
#include "ui/theme.h"
#include "support/event_loop.h"

#include <QDir>

namespace brumora::testing {
namespace {

// One picture variant. The name ends up both in the test name and in the file name, so it may hold
// only letters, digits and underscores, and it must differ between variants.
struct Look {
  const char* name;
  Brightness brightness;
  QSize size;
};

class TutorialLayerScreens : public GameScreenFixture, public ::testing::WithParamInterface<Look> {
 protected:
  void SetUp() override {
    // Size, theme and language are set before the base SetUp runs. The layer comes after it,
    // because it dereferences root and tutorialScope.
    windowSize = GetParam().size;
    theme.apply(GetParam().brightness);
    // The load function answers "ru" whatever the machine has stored and the save function drops
    // its argument, so a run neither depends on a saved language nor changes one.
    locale = std::make_unique<AppLocaleProvider>(
        LocaleStorageFns{.loadLocale = [] { return QStringLiteral("ru"); }, .saveLocale = [](const QString&) {}});
    locale->loadLocale();
    GameScreenFixture::SetUp();
    layer = new TutorialLayer(*root, *tutorialScope);
    settle();
  }
  void TearDown() override {
    (void)controller.exit();
    // Pages go while root still exists, and settle() lets them finish leaving; only then does the
    // base TearDown run.
    root->navigator().popUntilRoot();
    settle();
    GameScreenFixture::TearDown();
  }

  // The shorter side decides, so turning the window changes nothing: 420x760 is judged by 420,
  // 1600x1000 by 1000.
  [[nodiscard]] TutorialEnv env() const {
    return {.tablet = std::min(windowSize.width(), windowSize.height()) >= kTutorialTabletShortestSide};
  }

  // Starts the first lesson step that points at `anchor`.
  void startAt(TutorialAnchor anchor) {
    for (const TutorialLesson& lesson : kTutorialLessons) {
      // The list holds the steps for this window size only, so the index found here fits a lesson
      // started with the same env() and no other.
      const std::vector<const TutorialStep*> steps = lesson.stepsFor(env());
      for (std::size_t i = 0; i < steps.size(); ++i) {
        if (steps[i]->anchor != anchor) continue;
        ASSERT_TRUE(controller.start(lesson, env()));
        // A match at index 2 means two skips from the first step.
        for (std::size_t k = 0; k < i; ++k) controller.skipStep();
        settle();
        return;
      }
    }
    FAIL() << "no step at that anchor";
  }

  QWidget* openSandbox(TutorialStart start, TutorialScenario scenario, bool realDialogs) {
    // With realDialogs the default GameScreenDialogs replace the fixture's scripted ones, so a
    // dialog really opens as a popup to be drawn over.
    TutorialSandboxEnv sandbox{.navigator = &root->navigator(),
                               .snackBars = &root->snackBars(),
                               .clock = &clock,
                               .dialogs = realDialogs ? GameScreenDialogs{} : dialogs.dialogs()};
    (void)TutorialSandbox::open(sandbox, start, scenario, {});
    settle();
    // Route 0 is the root page, so route 1 is the practice page even when a popup already lies
    // above it.
    return root->navigator().routes().at(1)->view();
  }

  void save(const char* what) {
    settle();
    ASSERT_TRUE(layer->isShowing());
    const QString dir = QDir::current().filePath(QStringLiteral("screens"));
    QDir().mkpath(dir);
    // For example, "live" with the look "dark_wide" gives layer_live_dark_wide.png under screens
    // in the current directory.
    const QString file = dir + QStringLiteral("/layer_%1_%2.png").arg(QLatin1String(what), QLatin1String(GetParam().name));
    EXPECT_TRUE(root->grab().save(file)) << file.toStdString();
  }

  std::unique_ptr<AppLocaleProvider> locale;
  // Another name for the fixture's controller, not a second one.
  TutorialController& controller = tutorial;
  TutorialLayer* layer = nullptr;
};

TEST_P(TutorialLayerScreens, OverTheLiveScreen) {
  screen = qobject_cast<GameScreen*>(openSandbox(TutorialStart::sandboxGame, TutorialScenario::freshOneShot, false));
  ASSERT_NE(screen, nullptr);
  waitForBoard();
  startAt(TutorialAnchor::nextShotButton);
  EXPECT_TRUE(layer->hole());
  save("live");
}

TEST_P(TutorialLayerScreens, OverTheShotDialog) {
  screen = qobject_cast<GameScreen*>(openSandbox(TutorialStart::sandboxGame, TutorialScenario::freshOneShot, true));
  ASSERT_NE(screen, nullptr);
  waitForBoard();
  dragActiveStoneTo(tee() + QPointF(0, diameter()));
  click(screen->nextShotButton());
  // The lesson starts only once the popup is the current route, since its step points at a control
  // inside that dialog.
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(root->navigator().currentRoute()->isPopup()); }));
  startAt(TutorialAnchor::shotDialogType);
  EXPECT_TRUE(layer->focus().dialogOnTop);
  EXPECT_TRUE(layer->hole());
  save("dialog");
}

TEST_P(TutorialLayerScreens, OverTheReview) {
  auto* review = qobject_cast<GameReviewScreen*>(
      openSandbox(TutorialStart::sandboxReview, TutorialScenario::reviewDemo, false));
  ASSERT_NE(review, nullptr);
  startAt(TutorialAnchor::reviewShotRow);
  EXPECT_TRUE(layer->hole());
  save("review");
}

// Three tests over four looks give twelve pictures.
INSTANTIATE_TEST_SUITE_P(Looks, TutorialLayerScreens,
                         ::testing::Values(Look{"light_narrow", Brightness::light, {420, 760}},
                                           Look{"dark_narrow", Brightness::dark, {420, 760}},
                                           Look{"light_wide", Brightness::light, {1600, 1000}},
                                           Look{"dark_wide", Brightness::dark, {1600, 1000}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora::testing
