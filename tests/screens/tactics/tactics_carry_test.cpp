// A drawing stays on its stones: an arrow drawn from stone 1 still starts on it after the tab is
// made again at another window size (from the autosave), after the window is resized, and in a
// situation saved after that and opened again at yet another size.

#include "board/core/drawing_controller.h"
#include "board/tactics_board_widget.h"
#include "screens/tactics/tactics_saved_screen.h"
#include "screens/tactics/tactics_screen.h"
#include "l10n/app_locale.h"
#include "tactics_env.h"
#include "tactics_test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QLineF>

#include <gtest/gtest.h>

namespace brumora {
namespace {

using namespace std::chrono_literals;
using tactics_test::settle;
using tactics_test::TacticsEnv;

struct CarryCase {
  const char* name;
  QSize drawnAt;     // where the arrow is drawn
  QSize restartAt;   // where the tab is made again and reads the autosave
  QSize resizedTo;   // the window resized (maximised) afterwards
  bool stoneOnSheet;  // stone 1 dragged onto the sheet first; else drawn from its home spot
};

class TacticsCarryTest : public ::testing::TestWithParam<CarryCase> {
 protected:
  TacticsScreen* openTab(QSize size) {
    env.root.resize(size);
    settle();
    screen = new TacticsScreen({}, env.services());
    (void)env.navigator().push(std::make_unique<PageRoute>(screen, QStringLiteral("tactics")));
    settle();
    return screen;
  }
  // The tab goes as when the program is killed after its autosave was written.
  void killTab() {
    env.clock.advance(2100ms);
    env.navigator().pop();
    settle();
    screen = nullptr;
  }
  [[nodiscard]] QPointF stone(int i) const {
    return screen->board()->model().stones().at(static_cast<std::size_t>(i)).position;
  }
  [[nodiscard]] const TacticsSheet& sheet() const { return screen->board()->model().sheet(); }
  // How far the drawing's arrow starts from stone 1, in stone radii.
  [[nodiscard]] double arrowOffStone() const {
    const QList<DrawnPath>& paths = screen->controller()->paths();
    if (paths.size() != 1 || paths[0].points.isEmpty()) return 1e9;
    return QLineF(paths[0].arrowStart(), stone(0)).length() / sheet().r;
  }
  void drawArrowFromStone() {
    DrawingController& c = *screen->controller();
    c.toggleDrawingMode();
    c.setTool(DrawTool::arrow);
    testing::drag(screen, stone(0).toPoint(), sheet().toPixels({-0.8, -1.2}).toPoint());
    c.toggleDrawingMode();
    settle();
  }
  void shoot(const QString& what) {
    const QDir out(QCoreApplication::applicationDirPath());
    EXPECT_TRUE(env.root.grab().toImage().save(
        out.filePath(QStringLiteral("tactics_carry_%1_%2.png").arg(QString::fromLatin1(GetParam().name), what))));
  }

  TacticsEnv env;
  TacticsScreen* screen = nullptr;
};

TEST_P(TacticsCarryTest, AnArrowFromStoneOneStaysOnItThroughRestartsResizesAndSituations) {
  const CarryCase c = GetParam();
  constexpr double kOnStone = 0.25;  // radii: a pointer's rounding, scaled

  openTab(c.drawnAt);
  if (c.stoneOnSheet) testing::drag(screen, stone(0).toPoint(), sheet().toPixels({0.6, 0.9}).toPoint());
  drawArrowFromStone();
  ASSERT_LT(arrowOffStone(), kOnStone) << "drawn from the stone";
  killTab();

  openTab(c.restartAt);
  ASSERT_TRUE(screen->autosaveRead());
  EXPECT_LT(arrowOffStone(), kOnStone) << "after a restart at another size";
  shoot(QStringLiteral("restarted"));

  env.root.resize(c.resizedTo);
  settle();
  EXPECT_LT(arrowOffStone(), kOnStone) << "after a resize";
  shoot(QStringLiteral("resized"));

  env.press(screen->saveButton());
  auto* field = env.top()->findChild<QLineEdit*>(QStringLiteral("situationName"));
  ASSERT_NE(field, nullptr);
  field->setText(QStringLiteral("Corner"));
  env.press(env.popupButton(AppLocale::s().save()));
  env.press(screen->resetButton());
  env.press(env.popupButton(AppLocale::s().resetLabel()));
  ASSERT_TRUE(screen->controller()->paths().isEmpty());
  killTab();

  openTab(c.drawnAt);
  env.press(screen->savedButton());
  auto* saved = qobject_cast<TacticsSavedScreen*>(env.top());
  ASSERT_NE(saved, nullptr);
  ASSERT_EQ(saved->cards().size(), 1);
  QTest::mouseClick(saved->cards()[0], Qt::LeftButton, {}, QPoint(20, 20));
  settle();
  ASSERT_EQ(env.top(), screen);
  EXPECT_LT(arrowOffStone(), kOnStone) << "in the situation opened again";
  shoot(QStringLiteral("reopened"));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, TacticsCarryTest,
    ::testing::Values(CarryCase{"wideToSmall", {1920, 1080}, {1000, 700}, {1920, 1080}, true},
                      CarryCase{"smallToWide", {1000, 700}, {1920, 1080}, {1000, 700}, true},
                      CarryCase{"fromHome", {1920, 1080}, {1000, 700}, {1600, 1000}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora
