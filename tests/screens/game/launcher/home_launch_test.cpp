// Recording from the Home tab through the real shell: New game, one delivery, back, and the game
// reopened from the saved games where it was left; the new-game form rendered for the eye.

#include "launcher_fixture.h"

#include "l10n/app_locale_provider.h"
#include "screens/game/launcher/quick_new_game_page.h"
#include "screens/home/home_screen.h"
#include "screens/shell/animated_tab_body.h"
#include "screens/shell/main_shell.h"
#include "screens/shell/main_shell_tabs.h"
#include "services/discipline_service.h"
#include "ui/theme.h"
#include "widgets/painted_row_list.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTest>

#include <stdexcept>

namespace brumora::testing {
namespace {

QCoro::Task<std::vector<DmTeam>> unreadablePairs() {
  co_await QCoro::sleepFor(std::chrono::milliseconds(1));
  throw std::runtime_error("pairs unreadable");
}

class HomeLaunchTest : public LauncherFixture {
 protected:
  void SetUp() override {
    LauncherFixture::SetUp();
    discipline = std::make_unique<DisciplineService>(prefs);
  }
  void TearDown() override {
    LauncherFixture::TearDown();
    discipline.reset();
  }

  MainShell* pushShell(GameLauncherEnv launcher) {
    launcher.navigator = nullptr;  // the shell's own
    launcher.snackBars = nullptr;
    MainShellDeps deps{.discipline = discipline.get(),
                       .clock = &clock,
                       .snackBars = &root->snackBars(),
                       .navigator = &root->navigator(),
                       .home = {.classicStore = classic.get(), .dmStore = dm.get()},
                       .launcher = std::move(launcher)};
    auto* shell = new MainShell(std::move(deps));
    (void)root->navigator().push(std::make_unique<PageRoute>(shell, QStringLiteral("shell")));
    settle();
    return shell;
  }
  MainShell* pushShell() { return pushShell(launcherEnv()); }

  [[nodiscard]] static HomeScreen* homeOf(MainShell* shell) {
    return qobject_cast<HomeScreen*>(shell->tabBody()->tab(MainShellTabs::home));
  }

  void clickRow(HomeScreen* home, int row) {
    PaintedRowList* list = home->gameList();
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->rowCount(), row);
    QTest::mouseClick(list, Qt::LeftButton, {}, list->rowRect(row).center());
    settle();
  }

  void startNewGame(HomeScreen* home, bool isDm) {
    click(home->newGameButton());
    auto* form = topAs<QuickNewGamePage>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->isDm(), isDm);
    EXPECT_EQ(form->guardBox() != nullptr, isDm);
    EXPECT_FALSE(form->startButton()->isEnabled());
    QTest::keyClicks(form->redName(), QStringLiteral("Comets"));
    QTest::keyClicks(form->yellowName(), QStringLiteral("Falcons"));
    form->hammerBox()->setCurrentIndex(0);
    if (isDm) form->guardBox()->setCurrentIndex(5);
    click(form->startButton());
  }

  // New game, one delivery dragged and recorded, back; then the game reopens at shot 2.
  void recordsAndReopens(bool isDm) {
    MainShell* shell = pushShell();
    HomeScreen* home = homeOf(shell);
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return home->emptyGamesCard() != nullptr && home->games().empty(); }));
    startNewGame(home, isDm);

    ASSERT_NE(openedLive(), nullptr);
    EXPECT_EQ(dmScreen != nullptr, isDm);
    EXPECT_EQ(screen->params().shotsPerEnd, isDm ? 10 : 16);
    EXPECT_EQ(screen->params().game.hammerTeamColor, QStringLiteral("red"));
    EXPECT_EQ(screen->params().game.ends, isDm ? 8 : 10);
    const std::vector<Game> stored = isDm ? dm->loadGames() : classic->loadGames();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].redTeamName, QStringLiteral("Comets"));
    EXPECT_EQ(stored[0].status, GameStatus::ongoing);
    EXPECT_EQ(stored[0].dmGuardPlacementIndex, isDm ? std::optional<std::int64_t>(5) : std::nullopt);
    EXPECT_TRUE((isDm ? classic->loadGames() : dm->loadGames()).empty());

    recordAnyDelivery();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isRecording(); }));
    EXPECT_EQ(screen->state().currentShotNumber, 2);
    leaveLive();
    ASSERT_TRUE(QTest::qWaitFor([&] { return top()->name() == u"shell"; }));

    // Listed again once the page has closed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return home->games().size() == 1 && home->gameList()->rowCount() == 1; }));
    EXPECT_EQ(home->games()[0].redTeamName, QStringLiteral("Comets"));
    clickRow(home, 0);
    ASSERT_NE(openedLive(), nullptr);
    EXPECT_EQ(screen->state().currentEnd, 1);
    EXPECT_EQ(screen->state().currentShotNumber, 2);
    EXPECT_EQ(screen->shots().size(), 1u);
  }

  std::unique_ptr<DisciplineService> discipline;
};

TEST_F(HomeLaunchTest, ClassicGameRecordedFromHomeReopensAtTheNextShot) { recordsAndReopens(false); }

TEST_F(HomeLaunchTest, MixedDoublesGameRecordedFromHomeReopensAtTheNextShot) {
  discipline->switchTo(GameDiscipline::doubleMixed);
  recordsAndReopens(true);
}

TEST_F(HomeLaunchTest, LeavingTheFormStoresNothing) {
  MainShell* shell = pushShell();
  HomeScreen* home = homeOf(shell);
  click(home->newGameButton());
  auto* form = topAs<QuickNewGamePage>();
  ASSERT_NE(form, nullptr);
  QTest::keyClicks(form->redName(), QStringLiteral("Comets"));
  click(form->backButton());
  EXPECT_EQ(top()->name(), QStringLiteral("shell"));
  EXPECT_TRUE(classic->loadGames().empty());
}

// Unreadable pairs: a snack bar, no page, and the list opens again.
TEST_F(HomeLaunchTest, FailingPairLoadIsShownAndTheListStaysUsable) {
  dm->addGame(dmGame(QStringLiteral("d"), QStringLiteral("Pair A"), QStringLiteral("Pair B")));
  discipline->switchTo(GameDiscipline::doubleMixed);
  GameLauncherEnv launcher = launcherEnv();
  launcher.loadDmTeams = unreadablePairs;
  MainShell* shell = pushShell(std::move(launcher));
  HomeScreen* home = homeOf(shell);
  ASSERT_NE(home, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return home->gameList() != nullptr && home->gameList()->rowCount() == 1; }));
  for (int attempt = 0; attempt < 2; ++attempt) {
    clickRow(home, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->snackBars().isShowingSnackBar(); }));
    EXPECT_TRUE(snack().contains(QStringLiteral("pairs unreadable")));
    EXPECT_EQ(top()->name(), QStringLiteral("shell"));
    root->snackBars().hideCurrentSnackBar();
    settle();
  }
}

struct Look {
  QString lang;
  Brightness brightness;
  QSize size;
  QString sizeName;
  [[nodiscard]] QString suffix() const {
    return QStringLiteral("%1_%2_%3")
        .arg(lang, brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light"), sizeName);
  }
};

// build/tests/screens/game/launcher/new_game_*.png
TEST_F(HomeLaunchTest, RendersTheNewGameForm) {
  const QString out = QCoreApplication::applicationDirPath();
  std::vector<Look> looks;
  for (const char* lang : {"ru", "en"})
    for (Brightness b : {Brightness::light, Brightness::dark}) {
      looks.push_back({QString::fromLatin1(lang), b, {390, 760}, QStringLiteral("narrow")});
      looks.push_back({QString::fromLatin1(lang), b, {1100, 720}, QStringLiteral("wide")});
    }
  for (const Look& look : looks) {
    AppLocaleProvider locale({.loadLocale = [&look] { return look.lang; }, .saveLocale = [](const QString&) {}});
    locale.loadLocale();
    AppTheme::instance().apply(look.brightness);
    root->resize(look.size);
    for (bool isDm : {false, true}) {
      (void)root->navigator().push(
          std::make_unique<PageRoute>(new QuickNewGamePage(isDm), QStringLiteral("newGame")));
      settle();
      auto* form = topAs<QuickNewGamePage>();
      ASSERT_NE(form, nullptr);
      form->redName()->setText(QStringLiteral("Сборная Москвы"));
      settle();
      EXPECT_TRUE(root->grab().save(
          out + QStringLiteral("/new_game_%1_%2.png").arg(isDm ? QStringLiteral("dm") : QStringLiteral("classic"),
                                                           look.suffix())));
      root->navigator().pop();
      settle();
    }
  }
  AppTheme::instance().apply(Brightness::light);
}

}  // namespace
}  // namespace brumora::testing
