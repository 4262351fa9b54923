// The program's root as the entry point builds it for a window not shown yet: the window first
// paints an empty frame in the theme's background, and the frame with its first screen comes right
// after, looking exactly as a root built at once does.
#include "frame_fixture.h"

#include "frame/root_element.h"
#include "services/theme_service.h"
#include "support/event_loop.h"
#include "ui/app_root.h"
#include "ui/theme.h"

#include <QEvent>
#include <QImage>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace brumora {
namespace {

using testing::FrameEnv;
using testing::settle;

constexpr QSize kSize{750, 800};

// The window and its root, placed in the window's layout as the entry point does.
struct RootInWindow {
  QWidget window;
  TessivoLiteApp* app = nullptr;

  RootInWindow(AppContext& context, TessivoLiteApp::FrameBuild build) {
    window.resize(kSize);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    app = new TessivoLiteApp(context, &window, build);
    layout->addWidget(app);
  }
};

// Whether the root had its frame each time the window was shown or painted.
class FrameAtEvents : public QObject {
 public:
  explicit FrameAtEvents(TessivoLiteApp& app) : _app(app) {}
  bool frameAtShow = true;
  bool frameAtFirstPaint = true;
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show) frameAtShow = _app.appRoot() != nullptr;
    if (event->type() == QEvent::Paint && paints++ == 0) frameAtFirstPaint = _app.appRoot() != nullptr;
    return false;
  }

 private:
  TessivoLiteApp& _app;
};

struct FirstScreenCase {
  const char* name;
  const char* language;
  ThemeMode theme;
  bool onboardingDone;
};

class FirstPaint : public ::testing::TestWithParam<FirstScreenCase> {};

TEST_P(FirstPaint, ThemeBackgroundFirstThenTheSameScreenAsBuiltAtOnce) {
  const FirstScreenCase& c = GetParam();
  FrameEnv env;
  env.store->saveLocale(QString::fromLatin1(c.language));
  env.preferences.setString(QStringLiteral("theme_mode"), themeModeWord(c.theme));
  if (c.onboardingDone) env.store->saveOnboardingDone();
  auto context = env.context();
  context->theme().load();

  QImage built;
  QImage atOnce;
  {
    RootInWindow later(*context, TessivoLiteApp::FrameBuild::afterFirstPaint);
    ASSERT_EQ(later.app->appRoot(), nullptr);
    // Before any frame: one flat colour, the theme's background.
    const QImage empty = later.window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb background = AppTheme::of(&later.window).roles().surface;
    for (int y = 0; y < empty.height(); y += 7) {
      for (int x = 0; x < empty.width(); x += 7) {
        ASSERT_EQ(empty.pixel(x, y) & 0xFFFFFFu, background & 0xFFFFFFu) << x << "," << y;
      }
    }
    FrameAtEvents events(*later.app);
    later.app->installEventFilter(&events);
    later.window.show();
    ASSERT_TRUE(test::waitUntil([&] { return later.app->appRoot() != nullptr; }));
    EXPECT_FALSE(events.frameAtShow);
    EXPECT_GE(events.paints, 1);
    EXPECT_FALSE(events.frameAtFirstPaint) << "the empty frame is painted first";
    settle();
    built = later.window.grab().toImage();
  }
  {
    RootInWindow now(*context, TessivoLiteApp::FrameBuild::now);
    ASSERT_NE(now.app->appRoot(), nullptr);
    now.window.show();
    settle();
    atOnce = now.window.grab().toImage();
  }
  EXPECT_EQ(built, atOnce);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, FirstPaint,
    ::testing::Values(FirstScreenCase{"OnboardingRussianLight", "ru", ThemeMode::light, false},
                      FirstScreenCase{"OnboardingEnglishDark", "en", ThemeMode::dark, false},
                      FirstScreenCase{"ShellRussianDark", "ru", ThemeMode::dark, true},
                      FirstScreenCase{"ShellEnglishLight", "en", ThemeMode::light, true}),
    [](const ::testing::TestParamInfo<FirstScreenCase>& info) { return std::string(info.param.name); });

// A root that never painted has no frame; one shown later builds it then.
TEST(FirstPaintHidden, NoFrameUntilTheWindowPaints) {
  FrameEnv env;
  auto context = env.context();
  RootInWindow later(*context, TessivoLiteApp::FrameBuild::afterFirstPaint);
  settle();
  (void)later.window.grab();  // painted while hidden: no screen has seen it
  settle();
  EXPECT_EQ(later.app->appRoot(), nullptr);
  later.window.show();
  EXPECT_TRUE(test::waitUntil([&] { return later.app->appRoot() != nullptr; }));
}

}  // namespace
}  // namespace brumora
