// The keyboard alone through the whole application: a question that removes data never takes
// Enter as yes, the route on top keeps the keyboard, and every control on the way is a visible
// stop with its whole focus ring.

#include "frame/frame_fixture.h"

#include "frame/root_element.h"
#include "screens/game/game_screen.h"
#include "screens/review/review_screen.h"
#include "screens/review/review_step_nav.h"
#include "screens/home/home_screen.h"
#include "screens/home/home_widgets.h"
#include "screens/home/new_game/new_game_modal.h"
#include "screens/home/new_game/team_picker_sheet.h"
#include "screens/shell/main_shell.h"
#include "screens/shell/navigation_bar.h"
#include "screens/teams/teams_screen.h"
#include "services/theme_service.h"
#include "support/shell_window.h"
#include "ui/app_navigator.h"
#include "ui/app_root.h"
#include "ui/focus_ring.h"
#include "ui/popup_route.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"
#include "widgets/painted_row_list.h"
#include "support/event_loop.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <chrono>

namespace brumora {
namespace {

using testing::settle;

// Yellow holds the hammer, so red delivers first in the opening end, which agrees with the red
// shot 1 of end 1 that KeyboardWorld stores for this game. The fixed creation time keeps the
// record the same from run to run.
Game storedGame(const QString& id, const QString& red, const QString& yellow) {
  Game g;
  g.id = id;
  g.redTeamName = red;
  g.yellowTeamName = yellow;
  g.ends = 8;
  g.hammerTeamColor = QStringLiteral("yellow");
  g.createdAt = DateTime::local(2026, 3, 5, 14, 7, 9);
  return g;
}

// Four players, "Player 1" to "Player 4", whose position numbers run from 1 and not from 0.
Team storedTeam(const QString& name) {
  Team t;
  t.name = name;
  for (std::int64_t n = 1; n <= 4; ++n) {
    t.players.append(Player{.firstName = QStringLiteral("Player"), .lastName = QString::number(n), .positionNumber = n});
  }
  return t;
}

// The application over a classic store holding a game with one delivery, a tournament and two
// teams, shown in an active window.
class KeyboardWorld {
 public:
  // Fills the store before env.context() builds the application, so the first load already finds
  // the game, the teams and the tournament. The counts stored here (one game, one shot, one
  // tournament, two teams) are the ones the stillThere checks compare with, so change both
  // together.
  explicit KeyboardWorld(QSize size = {420, 800}, const QString& language = QStringLiteral("en")) {
    env.store->saveOnboardingDone();
    env.store->saveLocale(language);
    env.store->teams().save({storedTeam(QStringLiteral("Northern Lights")), storedTeam(QStringLiteral("Polar Bears"))});
    env.store->gameStore().addGame(storedGame(QStringLiteral("g1"), QStringLiteral("Northern Lights"), QStringLiteral("Polar Bears")));
    ShotRecord shot;
    shot.gameId = QStringLiteral("g1");
    shot.endNumber = 1;
    shot.shotNumber = 1;
    shot.team = QStringLiteral("red");
    env.store->deliveries().addShot(shot);
    Tournament t;
    t.id = QStringLiteral("t1");
    t.name = QStringLiteral("Winter Cup");
    t.createdAt = DateTime::local(2026, 2, 1);
    env.store->tournaments().add(t);
    context = env.context();
    window = std::make_unique<test::ShellWindow>(*context, size);
    // QApplication::focusWidget() gives a widget only while a window of the application is active.
    // Without this step focused() would be null and keys would go to the window itself.
    window->window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window->window));
    // The lists on Home fill after the window is up, and the helpers below take row 0 and the
    // first card without looking. A constructor cannot hold a fatal ASSERT, so a failed wait is
    // recorded and the test still goes on.
    EXPECT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(home() != nullptr && !home()->games().empty() && !home()->tournamentCards().isEmpty()); }));
    settle();
  }

  // These look the object up at each call and keep nothing, because routes, tabs and the focus
  // change as a test runs. Take a fresh pointer after each step that opens or closes something.
  [[nodiscard]] AppNavigator& nav() const { return window->navigator(); }
  [[nodiscard]] AppRoot& root() const { return *window->app->appRoot(); }
  [[nodiscard]] HomeScreen* home() const { return window->tab<HomeScreen>(MainShellTabs::home); }
  [[nodiscard]] Route* top() const { return nav().currentRoute(); }
  [[nodiscard]] QWidget* focused() const { return QApplication::focusWidget(); }

  // A key for whatever has the keyboard, as the window delivers it.
  void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
    // With nothing focused the key goes to the window. settle() then lets the effects of the key
    // finish before the caller looks at the focus or the route.
    QTest::keyClick(focused() != nullptr ? focused() : &window->window, k, modifiers);
    settle();
  }
  // Tabs until `target` has the focus; false after a whole round without it.
  bool tabTo(const QWidget* target, int limit = 80) const {
    // The focus is tested before each press, so a target that already has it costs no key. The
    // limit counts presses: a route with more than 80 stops needs a larger one. The target is only
    // compared and never dereferenced.
    for (int i = 0; i < limit && focused() != target; ++i) key(Qt::Key_Tab);
    return focused() == target;
  }

  // The order of these members matters: they are destroyed from the last to the first, so the
  // window goes before the context it was built on, and the context before the stores and the
  // clock in env.
  testing::FrameEnv env;
  std::unique_ptr<AppContext> context;
  std::unique_ptr<test::ShellWindow> window;
};

// ---- Questions whose yes removes data ------------------------------------------------------

struct DeletingCase {
  // Also the last part of the test's name, so it must be unique in the suite and hold only
  // letters, digits and underscores.
  const char* name;
  // Opens the question through the screens.
  std::function<void(KeyboardWorld&)> open;
  // What the question would remove is still stored.
  std::function<bool(KeyboardWorld&)> stillThere;
};

// GoogleTest finds this by the argument's namespace and shows the case's name in its messages,
// where it would otherwise dump the bytes of the struct.
void PrintTo(const DeletingCase& c, std::ostream* os) { *os << c.name; }

// The buttons of a game row are painted and are no widgets of their own, so the click is sent to
// the list at the centre of the last button's rectangle.
void clickTileBin(KeyboardWorld& w) {
  PaintedRowList* list = w.home()->gameList();
  const QRect row = list->rowRect(0);
  const QList<RowButton> buttons = w.home()->gameTiles().buttons(0, row);
  // A fatal assertion in a helper returns from the helper alone. The test itself runs on and must
  // notice, here by finding no question on top.
  ASSERT_FALSE(buttons.isEmpty());
  QTest::mouseClick(list, Qt::LeftButton, {}, buttons.last().rect.center());
  settle();
}

// Works from Home and from the open game alike. The test calls it a second time when the first
// Enter has closed the question, and by then the game screen is already on top.
void undoInTheLiveGame(KeyboardWorld& w) {
  if (qobject_cast<GameScreen*>(w.top()->view()) == nullptr) {
    PaintedRowList* list = w.home()->gameList();
    QTest::mouseClick(list, Qt::LeftButton, {}, list->rowRect(0).center() - QPoint(80, 0));
    ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(qobject_cast<GameScreen*>(w.top()->view()) != nullptr); }, std::chrono::milliseconds(3000)));
  }
  auto* game = qobject_cast<GameScreen*>(w.top()->view());
  // A disabled button ignores the click, so this waits up to three seconds for the undo button to
  // exist and be enabled.
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(game->undoButton() != nullptr && game->undoButton()->isEnabled()); }, std::chrono::milliseconds(3000)));
  QTest::mouseClick(game->undoButton(), Qt::LeftButton);
  settle();
}

// May run twice in one test, so it changes the tab only when Teams is not yet selected.
void deleteTheFirstTeam(KeyboardWorld& w) {
  MainShell* shell = w.window->shell();
  if (shell->navigationBar()->selectedIndex() != MainShellTabs::teams) {
    QTest::mouseClick(shell->navigationBar()->destinationButton(MainShellTabs::teams), Qt::LeftButton);
    settle();
  }
  // Fetched after the tab change, because changing tabs builds new screens for the tabs involved
  // and an earlier pointer would be stale.
  auto* teams = w.window->tab<TeamsScreen>(MainShellTabs::teams);
  ASSERT_NE(teams, nullptr);
  // deleteButton(0) needs a card, and the cards come only once the team lists are loaded.
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(teams->classicBody()->cardCount() > 0); }));
  QTest::mouseClick(teams->classicBody()->deleteButton(0), Qt::LeftButton);
  settle();
}

class DeletingQuestion : public ::testing::TestWithParam<DeletingCase> {};

// Each case gets its own world and therefore its own stores, so a removal in one cannot change the
// counts of another. The order is deliberate: the presses that must not remove anything come
// first, and Space, which does remove, comes last.
TEST_P(DeletingQuestion, NeverTakesEnterAsYes) {
  KeyboardWorld w;
  GetParam().open(w);
  auto* question = qobject_cast<PopupRoute*>(w.top());
  ASSERT_NE(question, nullptr);
  auto* yes = question->view()->findChild<QPushButton*>(QStringLiteral("positiveAction"));
  ASSERT_NE(yes, nullptr);

  // Enter as the question opens: nothing, or No.
  w.key(Qt::Key_Return);
  EXPECT_TRUE(GetParam().stillThere(w)) << "Enter as it opens removed the data";
  // Enter may have pressed No and closed the question. It is then opened again, and both pointers
  // are taken anew because the old ones belong to the closed route. If the question stayed open,
  // they remain good.
  if (w.top() != question) {
    GetParam().open(w);
    question = qobject_cast<PopupRoute*>(w.top());
    ASSERT_NE(question, nullptr);
    yes = question->view()->findChild<QPushButton*>(QStringLiteral("positiveAction"));
  }

  // Not even on the yes button itself.
  ASSERT_TRUE(w.tabTo(yes)) << "the yes button is a Tab stop of the question";
  // Qt has two codes for Enter, Key_Return for the main keyboard and Key_Enter for the keypad. A
  // guard against one alone would let the other through, so both are pressed on the focused
  // button.
  w.key(Qt::Key_Return);
  w.key(Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(w.top(), question) << "Enter on yes leaves the question open";
  EXPECT_TRUE(GetParam().stillThere(w));

  // Pressed on purpose, it removes.
  w.key(Qt::Key_Space);
  // Polls the store instead of looking once, so a removal that finishes after settle() still
  // counts.
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(!GetParam().stillThere(w)); }));
}

// Each stillThere compares with the count the world began with. For the teams that is 2: removing
// one leaves 1, the check turns false and the wait in the test ends. The last argument names the
// tests, as in Questions/DeletingQuestion.NeverTakesEnterAsYes/homeDeleteGame.
INSTANTIATE_TEST_SUITE_P(
    Questions, DeletingQuestion,
    ::testing::Values(
        DeletingCase{"homeDeleteGame", clickTileBin,
                     [](KeyboardWorld& w) { return w.env.store->games().load().size() == 1; }},
        DeletingCase{"homeDeleteTournament",
                     [](KeyboardWorld& w) {
                       auto* card = static_cast<TournamentCard*>(w.home()->tournamentCards().first());
                       QTest::mouseClick(card->closeButton(), Qt::LeftButton);
                       settle();
                     },
                     [](KeyboardWorld& w) { return w.env.store->tournaments().load().size() == 1; }},
        DeletingCase{"liveGameUndoShot", undoInTheLiveGame,
                     [](KeyboardWorld& w) { return w.env.store->deliveries().loadShots().size() == 1; }},
        DeletingCase{"teamsDeleteTeam", deleteTheFirstTeam,
                     [](KeyboardWorld& w) { return w.env.store->teams().loadClassic().size() == 2; }}),
    [](const auto& info) { return std::string(info.param.name); });


// ---- The route on top keeps the keyboard ---------------------------------------------------

struct TabCase {
  const char* name;
  // Brings up the route whose Tab order is walked; `reached` gives the controls it must hold, in
  // the order Tab reaches them.
  std::function<void(KeyboardWorld&)> open;
  // Called after the forward walk, on the same world, so it must return the live controls of the
  // route and not copies or new ones. An empty list would switch the order check off.
  std::function<QList<QWidget*>(KeyboardWorld&)> reached;
};

void PrintTo(const TabCase& c, std::ostream* os) { *os << c.name; }

// Null while the route on top holds no such sheet, which lets openNewGame use it as the condition
// of its wait.
NewGameModal* newGameSheet(KeyboardWorld& w) { return w.top()->view()->findChild<NewGameModal*>(); }

void openNewGame(KeyboardWorld& w) {
  QTest::mouseClick(w.home()->newGameButton(), Qt::LeftButton);
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(newGameSheet(w) != nullptr); }, std::chrono::milliseconds(3000)));
  settle();
}

void openPicker(KeyboardWorld& w) {
  openNewGame(w);
  // An ASSERT that failed inside openNewGame has only left that function, so the failure is asked
  // for here before the sheet is used.
  if (::testing::Test::HasFatalFailure()) return;
  NewGameModal* sheet = newGameSheet(w);
  ASSERT_NE(sheet, nullptr);
  QTest::mouseClick(sheet->nameBox(1), Qt::LeftButton);
  settle();
  ASSERT_NE(w.top()->view()->findChild<TeamPickerSheet*>(), nullptr);
}

// Both teams chosen with the keyboard in the picker, then step 2.
void openNewGameStep2(KeyboardWorld& w) {
  openNewGame(w);
  if (::testing::Test::HasFatalFailure()) return;
  for (int side : {1, 2}) {
    NewGameModal* sheet = newGameSheet(w);
    ASSERT_NE(sheet, nullptr);
    QTest::mouseClick(sheet->nameBox(side), Qt::LeftButton);
    settle();
    auto* picker = w.top()->view()->findChild<TeamPickerSheet*>();
    ASSERT_NE(picker, nullptr);
    // Side 1 takes tile 0 and side 2 takes tile 1, so the two sides never get the same team. This
    // needs the two teams that the world stores.
    QWidget* tile = picker->tiles().at(side - 1);
    ASSERT_TRUE(w.tabTo(tile));
    w.key(Qt::Key_Return);
    // Choosing must close the picker, or the next round would look for the sheet under the wrong
    // route.
    ASSERT_EQ(w.top()->view()->findChild<TeamPickerSheet*>(), nullptr);
  }
  // Enter with the focus where choosing left it: never a second sheet from the page below.
  const Route* sheetRoute = w.top();
  ASSERT_TRUE(sheetRoute->view()->isAncestorOf(w.focused())) << "the choice leaves the focus in the sheet";
  NewGameModal* sheet = newGameSheet(w);
  ASSERT_TRUE(w.tabTo(sheet->nextButton()));
  w.key(Qt::Key_Return);
  EXPECT_EQ(w.top(), sheetRoute);
  // Two routes are the root and the one sheet. A third would mean that Enter also reached the new
  // game button on the page below.
  EXPECT_EQ(w.nav().routes().size(), 2) << "no second sheet";
}

void openReview(KeyboardWorld& w) {
  PaintedRowList* list = w.home()->gameList();
  QTest::mouseClick(list, Qt::LeftButton, {}, list->rowRect(0).center() - QPoint(80, 0));
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(qobject_cast<GameScreen*>(w.top()->view()) != nullptr); }, std::chrono::milliseconds(3000)));
  auto* game = qobject_cast<GameScreen*>(w.top()->view());
  // The screen is on top before its game has been opened, so being there is not enough to press
  // the review button.
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(game->isOpened()); }, std::chrono::milliseconds(3000)));
  QTest::mouseClick(game->reviewButton(), Qt::LeftButton);
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(qobject_cast<GameReviewScreen*>(w.top()->view()) != nullptr); }, std::chrono::milliseconds(3000)));
  settle();
}

class TabOrder : public ::testing::TestWithParam<TabCase> {};

// Walks the route once with Tab and once with Shift+Tab, checking each stop for being inside the
// route, visible and ringed. Only the forward round is then compared with the expected order.
TEST_P(TabOrder, CyclesThroughTheTopRoutesVisibleControlsOnly) {
  KeyboardWorld w;
  GetParam().open(w);
  if (::testing::Test::HasFatalFailure()) return;
  Route* route = w.top();
  QWidget* view = route->view();
  QWidget* first = w.focused();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(view->isAncestorOf(first)) << "opening focuses a control of the route";

  for (const bool forward : {true, false}) {
    QList<QWidget*> visited;
    w.window->window.activateWindow();
    // The 120 presses are only a bound: the walk normally ends when a control comes round again.
    for (int i = 0; i < 120; ++i) {
      w.key(forward ? Qt::Key_Tab : Qt::Key_Backtab);
      QWidget* now = w.focused();
      ASSERT_NE(now, nullptr);
      ASSERT_TRUE(view->isAncestorOf(now))
          << "Tab left the route for " << now->metaObject()->className() << " "
          << now->objectName().toStdString();
      // isVisible() stays true for a control that is scrolled out of its parent's area. The
      // visible region is empty then, so both are asked.
      EXPECT_TRUE(now->isVisible() && !now->visibleRegion().isEmpty())
          << "an invisible stop: " << now->metaObject()->className();
      EXPECT_TRUE(w.root().focusRing().ringRect().has_value())
          << "a stop without a ring: " << now->metaObject()->className() << " "
          << now->objectName().toStdString();
      // The message reads the ring through value_or, because the check above does not stop the
      // test and there may be no ring to print.
      EXPECT_FALSE(w.root().focusRing().isRingCut())
          << "the ring of " << now->metaObject()->className() << " is cut: ring "
          << w.root().focusRing().ringRect().value_or(QRectF()).toRect().x() << ","
          << w.root().focusRing().ringRect().value_or(QRectF()).toRect().y() << " "
          << w.root().focusRing().ringRect().value_or(QRectF()).toRect().width() << "x"
          << w.root().focusRing().ringRect().value_or(QRectF()).toRect().height() << " control at "
          << now->mapTo(&w.root(), QPoint()).x() << "," << now->mapTo(&w.root(), QPoint()).y() << " "
          << now->width() << "x" << now->height() << " parent " << now->parentWidget()->width() << "x"
          << now->parentWidget()->height();
      // Stops at the first repeat and not at the starting control, which need not be part of the
      // round. Stops A, B, C, B end the walk with A, B, C.
      if (visited.contains(now)) break;
      visited.append(now);
    }
    ASSERT_EQ(w.top(), route);
    if (!forward) continue;
    const QList<QWidget*> expected = GetParam().reached(w);
    // The round, from the first expected control on.
    if (const qsizetype start = expected.isEmpty() ? -1 : visited.indexOf(expected.first()); start > 0) {
      visited = visited.mid(start) + visited.mid(0, start);
    }
    // Other stops may lie between the expected ones; only their relative order counts. Positions
    // 0, 3, 2 fail at the third, since 2 is not above 3, and max keeps 3 as the mark. A missing
    // control gives -1 and fails both checks without lowering the mark.
    qsizetype last = -1;
    for (QWidget* control : expected) {
      const qsizetype at = visited.indexOf(control);
      EXPECT_GE(at, 0) << "not reached: " << control->metaObject()->className();
      EXPECT_GT(at, last) << "reached out of its place on screen: " << control->metaObject()->className();
      last = std::max(last, at);
    }
  }
}

// The lists name landmarks and not each stop, so a new control on a screen breaks nothing here
// unless it disturbs their order. With a single landmark, as in newGameStep2, only its presence is
// tested.
INSTANTIATE_TEST_SUITE_P(
    Routes, TabOrder,
    ::testing::Values(
        TabCase{"home", [](KeyboardWorld&) {},
                [](KeyboardWorld& w) {
                  QList<QWidget*> controls;
                  controls << w.home()->newGameButton() << w.home()->tournamentCards().first()
                           << w.home()->gameList() << w.window->shell()->navigationBar()->destinationButton(0);
                  return controls;
                }},
        TabCase{"teamPicker", openPicker,
                [](KeyboardWorld& w) {
                  auto* picker = w.top()->view()->findChild<TeamPickerSheet*>();
                  QList<QWidget*> controls;
                  // The first and last tile must differ, because the order check is strict and one
                  // tile listed twice would fail it.
                  controls << picker->searchField() << picker->tiles().first() << picker->tiles().last();
                  return controls;
                }},
        TabCase{"newGameStep2", openNewGameStep2,
                [](KeyboardWorld& w) {
                  QList<QWidget*> controls;
                  controls << newGameSheet(w)->startButton();
                  return controls;
                }},
        TabCase{"review", openReview,
                [](KeyboardWorld& w) {
                  auto* review = qobject_cast<GameReviewScreen*>(w.top()->view());
                  QList<QWidget*> controls;
                  controls << review->backButton() << review->stepNav()->previousButton() << review->stepNav()->nextButton()
                           << review->overlayButton() << review->endRow()->strip() << review->shotRow()->strip();
                  return controls;
                }}),
    [](const auto& info) { return std::string(info.param.name); });

// The focus ring where it used to be cut or misplaced, in both themes and languages:
// build/tests/frame/keyboard_*.png
TEST(KeyboardGallery, RendersTheFocusRings) {
  // Four pictures for each of the four pairs of language and theme, sixteen in all, such as
  // keyboard_home_card_ru_light.png. Nothing compares the pictures: the test fails when a control
  // cannot be reached or a file cannot be written.
  const QString out = QCoreApplication::applicationDirPath();
  for (const char* lang : {"ru", "en"}) {
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
      const QString suffix =
          QStringLiteral("_%1_%2.png").arg(QString::fromLatin1(lang), brightness == Brightness::dark ? "dark" : "light");
      KeyboardWorld w({420, 800}, QString::fromLatin1(lang));
      w.context->theme().set(brightness == Brightness::dark ? ThemeMode::dark : ThemeMode::light);
      // Settles before grabbing, so that a theme, focus or snack bar change made just before is
      // already painted.
      const auto save = [&](const char* name) {
        settle();
        EXPECT_TRUE(w.root().grab().save(out + QStringLiteral("/keyboard_") + QString::fromLatin1(name) + suffix));
      };
      ASSERT_TRUE(w.tabTo(w.home()->tournamentCards().first()));
      save("home_card");
      openPicker(w);
      if (::testing::Test::HasFatalFailure()) return;
      auto* picker = w.top()->view()->findChild<TeamPickerSheet*>();
      ASSERT_TRUE(w.tabTo(picker->tiles().first()));
      save("picker_tile");
      // Closes the picker and the sheet under it, so the click that follows reaches the game list
      // on Home.
      w.nav().popUntilRoot();
      settle();
      PaintedRowList* list = w.home()->gameList();
      QTest::mouseClick(list, Qt::LeftButton, {}, list->rowRect(0).center() - QPoint(80, 0));
      ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(qobject_cast<GameScreen*>(w.top()->view()) != nullptr); }, std::chrono::milliseconds(3000)));
      auto* game = qobject_cast<GameScreen*>(w.top()->view());
      ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(game->isOpened()); }, std::chrono::milliseconds(3000)));
      settle();
      ASSERT_TRUE(w.tabTo(game->backButton()));
      save("live_back");
      ASSERT_TRUE(w.tabTo(game->nextShotButton()));
      // Shown after the button has the focus, so one picture holds both the ring and the snack
      // bar.
      w.root().snackBars().showSnackBar({.message = QStringLiteral("Saved")});
      save("live_next_snack");
    }
  }
}

}  // namespace
}  // namespace brumora
