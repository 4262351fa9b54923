// Recording from the Home tab through the real shell: New game, one delivery, back, and the game
// reopened from the list where it was left; the same list and form rendered for the eye.

#include "launcher_fixture.h"

#include "l10n/app_locale_provider.h"
#include "screens/game/launcher/quick_new_game_page.h"
#include "screens/game/launcher/stored_games_stand_in.h"
#include "screens/shell/animated_tab_body.h"
#include "screens/shell/main_shell.h"
#include "screens/shell/main_shell_tabs.h"
#include "screens/shell/tab_stand_ins.h"
#include "services/discipline_service.h"
#include "ui/theme.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace brumora::testing {
namespace {

// Drives the real main shell over temporary stores, from the Home tab's game list to the live
// screen and back. pushShell puts a shell on the fixture's navigator, gamesOf finds the list in
// its home tab, and startNewGame fills in the form; recordsAndReopens chains them for either
// discipline. The discipline service decides which store's games the list shows, so tests switch
// it before the shell is pushed or while it is on screen. The last test only renders the list and
// the form to image files.
class HomeStandInTest : public LauncherFixture {
 protected:
  void SetUp() override {
    LauncherFixture::SetUp();
    discipline = std::make_unique<DisciplineService>(prefs);
  }
  void TearDown() override {
    // The shell holds a raw pointer to the discipline service, so the base tears down first and
    // the service is freed after it.
    LauncherFixture::TearDown();
    discipline.reset();
  }

  MainShell* pushShell() {
    MainShellDeps deps{.discipline = discipline.get(),
                       .clock = &clock,
                       .snackBars = &root->snackBars(),
                       .navigator = &root->navigator(),
                       .launcher = launcherEnv()};
    deps.launcher.navigator = nullptr;  // the shell's own
    auto* shell = new MainShell(std::move(deps));
    (void)root->navigator().push(std::make_unique<PageRoute>(shell, QStringLiteral("shell")));
    settle();
    return shell;
  }

  // Null when the home tab holds no HomeScreen, so callers check the result before using it.
  [[nodiscard]] StoredGamesStandIn* gamesOf(MainShell* shell) const {
    auto* home = qobject_cast<HomeScreen*>(shell->tabBody()->tab(MainShellTabs::home));
    return home != nullptr ? home->games() : nullptr;
  }

  // A failed ASSERT here leaves only this helper; the caller notices through its own check that a
  // GameScreen came up.
  void startNewGame(StoredGamesStandIn* games, bool isDm) {
    click(games->newGameButton());
    auto* form = topAs<QuickNewGamePage>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->isDm(), isDm);
    // The guard placement box exists only on the mixed doubles form.
    EXPECT_EQ(form->guardBox() != nullptr, isDm);
    EXPECT_FALSE(form->startButton()->isEnabled());
    QTest::keyClicks(form->redName(), QStringLiteral("Comets"));
    QTest::keyClicks(form->yellowName(), QStringLiteral("Falcons"));
    // Index 0 gives red the hammer, which recordsAndReopens checks in the opened game; guard index
    // 5 is likewise looked up in the stored game.
    form->hammerBox()->setCurrentIndex(0);
    if (isDm) form->guardBox()->setCurrentIndex(5);
    click(form->startButton());
  }

  // New game, one delivery dragged and recorded, back; then the game reopens at shot 2.
  void recordsAndReopens(bool isDm) {
    MainShell* shell = pushShell();
    StoredGamesStandIn* games = gamesOf(shell);
    ASSERT_NE(games, nullptr);
    EXPECT_TRUE(games->games().empty());
    EXPECT_TRUE(games->emptyLabel()->isVisibleTo(games));
    startNewGame(games, isDm);

    // The inherited screen member has to point at the opened game before the fixture's board
    // helpers are used, as in openedLive.
    screen = topAs<GameScreen>();
    ASSERT_NE(screen, nullptr);
    waitForBoard();
    EXPECT_EQ(screen->params().shotsPerEnd, isDm ? 10 : 16);
    EXPECT_EQ(screen->params().game.hammerTeamColor, QStringLiteral("red"));
    EXPECT_EQ(screen->params().game.ends, isDm ? 8 : 10);
    const std::vector<Game> stored = isDm ? dm->loadGames() : classic->loadGames();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].redTeamName, QStringLiteral("Comets"));
    EXPECT_EQ(stored[0].dmGuardPlacementIndex, isDm ? std::optional<std::int64_t>(5) : std::nullopt);
    // The other discipline's store must stay empty, which shows that the game was written to one
    // store only.
    EXPECT_TRUE((isDm ? classic->loadGames() : dm->loadGames()).empty());

    recordDelivery();
    // Recording finishes asynchronously. Going back before it ends could leave the shot unsaved
    // and the shot number still at 1.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isRecording(); }));
    EXPECT_EQ(screen->state().currentShotNumber, 2);
    click(screen->backButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return top()->name() == u"shell"; }));
    settle();

    ASSERT_EQ(games->games().size(), 1u);
    ASSERT_EQ(games->list()->count(), 1);
    EXPECT_TRUE(games->rowText(0).startsWith(QStringLiteral("Comets — Falcons")));
    QListWidget* list = games->list();
    // visualItemRect is in viewport coordinates, so the click goes to the viewport and not to the
    // list widget.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    settle();
    // The first live screen has left the navigator, so the pointer is fetched anew before anything
    // reads it.
    screen = topAs<GameScreen>();
    ASSERT_NE(screen, nullptr);
    waitForBoard();
    // One stored shot in end 1 makes the game resume at shot 2 of the same end.
    EXPECT_EQ(screen->state().currentEnd, 1);
    EXPECT_EQ(screen->state().currentShotNumber, 2);
    EXPECT_EQ(screen->shots().size(), 1u);
  }

  std::unique_ptr<DisciplineService> discipline;
};

TEST_F(HomeStandInTest, ClassicGameRecordedFromHomeReopensAtTheNextShot) { recordsAndReopens(false); }

TEST_F(HomeStandInTest, MixedDoublesGameRecordedFromHomeReopensAtTheNextShot) {
  // Switched before the shell is pushed, so the list and the form start out in mixed doubles.
  discipline->switchTo(GameDiscipline::doubleMixed);
  recordsAndReopens(true);
}

TEST_F(HomeStandInTest, ListShowsTheDisciplinesGamesNewestFirst) {
  Game older = classicGame(QStringLiteral("a"));
  older.createdAt = DateTime::local(2026, 3, 1, 10, 0);
  Game newer = classicGame(QStringLiteral("b"));
  newer.redTeamName = QStringLiteral("Newer");
  newer.createdAt = DateTime::local(2026, 5, 2, 10, 0);
  newer.status = GameStatus::completed;
  // The older game is added first, so finding "b" (May) ahead of "a" (March) proves sorting by
  // date, not insertion order.
  classic->addGame(older);
  classic->addGame(newer);
  dm->addGame(dmGame(QStringLiteral("d"), QStringLiteral("Pair A"), QStringLiteral("Pair B")));
  MainShell* shell = pushShell();
  StoredGamesStandIn* games = gamesOf(shell);
  ASSERT_NE(games, nullptr);
  ASSERT_EQ(games->games().size(), 2u);
  EXPECT_EQ(games->games()[0].id, QStringLiteral("b"));
  EXPECT_TRUE(games->rowText(0).contains(AppLocale::s().completed()));
  EXPECT_TRUE(games->rowText(1).contains(AppLocale::s().ongoing()));
  // Switching under a shell already on screen must refresh the list: two classic games give way to
  // the single mixed doubles one.
  discipline->switchTo(GameDiscipline::doubleMixed);
  settle();
  ASSERT_EQ(games->games().size(), 1u);
  EXPECT_EQ(games->games()[0].id, QStringLiteral("d"));
}

// A damaged pairs list fails the opening: a snack bar, and the list stays usable.
TEST_F(HomeStandInTest, FailingPairLoadIsShownAndTheListStaysUsable) {
  dm->addGame(dmGame(QStringLiteral("d"), QStringLiteral("Pair A"), QStringLiteral("Pair B")));
  discipline->switchTo(GameDiscipline::doubleMixed);
  MainShellDeps deps{.discipline = discipline.get(),
                     .clock = &clock,
                     .snackBars = &root->snackBars(),
                     .navigator = &root->navigator(),
                     .launcher = launcherEnv()};
  // The lambda has no co_await or co_return, so it is a plain function and the exception leaves
  // the call itself, not an awaited task. It is replaced before the shell takes the deps, which is
  // why pushShell isn't used.
  deps.launcher.loadDmTeams = []() -> QCoro::Task<std::vector<DmTeam>> {
    throw std::runtime_error("pairs unreadable");
  };
  auto* shell = new MainShell(std::move(deps));
  (void)root->navigator().push(std::make_unique<PageRoute>(shell, QStringLiteral("shell")));
  settle();
  StoredGamesStandIn* games = gamesOf(shell);
  ASSERT_NE(games, nullptr);
  ASSERT_EQ(games->list()->count(), 1);
  // The second attempt shows that a failed opening doesn't block the next one.
  for (int attempt = 0; attempt < 2; ++attempt) {
    (void)games->_openGame(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->snackBars().isShowingSnackBar(); }));
    EXPECT_TRUE(snack().contains(QStringLiteral("pairs unreadable")));
    EXPECT_EQ(top()->name(), QStringLiteral("shell"));
    // Hidden so that the next attempt's wait can't be satisfied by the bar left from this one.
    root->snackBars().hideCurrentSnackBar();
    settle();
  }
}

// One way to render the window. The suffix keeps file names apart: "ru", dark and "narrow" give
// ru_dark_narrow.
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

// build/tests/screens/game/launcher/home_stand_in_*.png and new_game_*.png
TEST_F(HomeStandInTest, RendersTheListAndTheForm) {
  const QString out = QCoreApplication::applicationDirPath();
  const char* names[][2] = {{"Сборная Москвы", "Юниоры"},
                            {"Comets", "Falcons"},
                            {"A team with a rather long name for one line", "Ice"}};
  // Three classic games dated 10, 11 and 12 December; the middle one is completed at 7:5, so both
  // kinds of row are drawn. The names cover Cyrillic, short and overlong text.
  for (int i = 0; i < 3; ++i) {
    Game g = classicGame(QStringLiteral("g%1").arg(i));
    g.redTeamName = QString::fromUtf8(names[i][0]);
    g.yellowTeamName = QString::fromUtf8(names[i][1]);
    g.createdAt = DateTime::local(2026, 12, 10 + i, 18, 30);
    if (i == 1) {
      g.status = GameStatus::completed;
      g.finalRedScore = 7;
      g.finalYellowScore = 5;
    }
    classic->addGame(g);
  }
  // Two languages, two brightnesses and two sizes make 8 looks. Each yields one list image and two
  // form images, 24 in all.
  std::vector<Look> looks;
  for (const char* lang : {"ru", "en"})
    for (Brightness b : {Brightness::light, Brightness::dark}) {
      looks.push_back({QString::fromLatin1(lang), b, {390, 760}, QStringLiteral("narrow")});
      looks.push_back({QString::fromLatin1(lang), b, {1100, 720}, QStringLiteral("wide")});
    }
  for (const Look& look : looks) {
    // Saving does nothing, so the language picked for a look isn't stored.
    AppLocaleProvider locale({.loadLocale = [&look] { return look.lang; }, .saveLocale = [](const QString&) {}});
    locale.loadLocale();
    AppTheme::instance().apply(look.brightness);
    root->resize(look.size);
    // Pushed only after language, theme and size are set, so the shell is built under the look
    // being rendered.
    MainShell* shell = pushShell();
    EXPECT_TRUE(root->grab().save(out + QStringLiteral("/home_stand_in_%1.png").arg(look.suffix())));
    for (bool isDm : {false, true}) {
      discipline->switchTo(isDm ? GameDiscipline::doubleMixed : GameDiscipline::classic);
      settle();
      click(gamesOf(shell)->newGameButton());
      auto* form = topAs<QuickNewGamePage>();
      ASSERT_NE(form, nullptr);
      form->redName()->setText(QString::fromUtf8(names[0][0]));
      settle();
      EXPECT_TRUE(root->grab().save(
          out + QStringLiteral("/new_game_%1_%2.png").arg(isDm ? QStringLiteral("dm") : QStringLiteral("classic"),
                                                           look.suffix())));
      // Closes the form, so the shell is back on top for the next discipline.
      root->navigator().pop();
      settle();
    }
    // Back to classic, or the next look's list would open on mixed doubles, where no games were
    // stored.
    discipline->switchTo(GameDiscipline::classic);
    root->navigator().pop();
    settle();
  }
  // The theme is one shared instance, so it is set back to light for whatever test runs next in
  // this process.
  AppTheme::instance().apply(Brightness::light);
}

}  // namespace
}  // namespace brumora::testing
