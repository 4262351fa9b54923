/*
 * Checks what the home screen shows and does, by seeding temporary stores, opening the screen in a
 * window, acting on it by click, key or direct call, and reading the result back. The result is
 * read from the screen's own lists, the snack bar, the current route and the stores. Seeds and
 * hooks have to be in place before the screen is opened, because opening it copies the hooks and
 * runs the first loads. After an action the tests let the event loop settle, since lists, dialogs
 * and messages arrive through it. Layout, language and key handling run as parameterised suites
 * that build their own window for each case.
 */
#include "screens/home/home_screen.h"

#include "home_test_support.h"
#include "l10n/app_locale.h"
#include "widgets/painted_row_list.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QSet>
#include <QTest>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

namespace brumora {
namespace {

using home_test::completed;
using home_test::game;
using home_test::HomeWindow;
using home_test::settle;
using home_test::tournament;

// Keeps the order of the input, so comparing the result checks the order of a list as well as its
// members.
QStringList gameIds(const std::vector<Game>& games) {
  QStringList out;
  for (const Game& g : games) out << g.id;
  return out;
}

// Keeps order and duplicates too, so a team loaded twice would show up as two names.
QStringList names(const std::vector<Team>& teams) {
  QStringList out;
  for (const Team& t : teams) out << t.name;
  return out;
}

// Classic: a game of a stored tournament is hidden, one of a deleted tournament shown; mixed
// doubles: every game.
class HomeReloads : public ::testing::Test {
 protected:
  // Of the three classic games, "c-cup" points at the stored "t1" and is left out, while
  // "c-orphan" points at "gone", which no store holds, so the home list is c1, c-orphan. The mixed
  // doubles store has the same shape, yet both d1 and d-cup are expected from it. The saved team
  // is called "Stored" so that it can be told from the "Shell" team the tests pass to the screen.
  void SetUp() override {
    w.stores.classic->tournaments().add(tournament("t1", "Cup"));
    Game inCup = game("c-cup", "A", "B");
    inCup.tournamentId = QStringLiteral("t1");
    Game orphan = game("c-orphan", "A", "B");
    orphan.tournamentId = QStringLiteral("gone");
    w.stores.classic->gameStore().addGame(game("c1", "A", "B"));
    w.stores.classic->gameStore().addGame(inCup);
    w.stores.classic->gameStore().addGame(orphan);
    Game dmInCup = game("d-cup", "P", "Q");
    dmInCup.tournamentId = QStringLiteral("dt1");
    w.stores.dm->tournaments().add(tournament("dt1", "Pairs"));
    w.stores.dm->gameStore().addGame(game("d1", "P", "Q"));
    w.stores.dm->gameStore().addGame(dmInCup);
    w.stores.classic->teams().save({home_test::team("Stored")});
  }
  // The test framework builds a new fixture for each test, so what one test writes to the stores
  // or sets as a hook is not there in the next.
  HomeWindow w;
};

// The screen starts with the "Shell" team and the store holds "Stored", so finding "Stored" proves
// that the load replaced what was passed in. The same loaded list must also reach the shell's
// callback, and exactly once.
TEST_F(HomeReloads, CreatedLoadsEveryListAfterTheFirstFrame) {
  HomeScreen* home = w.open({home_test::team("Shell")});
  EXPECT_EQ(gameIds(home->games()), (QStringList{"c1", "c-orphan"}));
  ASSERT_EQ(home->tournaments().size(), 1u);
  EXPECT_EQ(names(home->teams()), QStringList{"Stored"});
  ASSERT_EQ(w.handedTeams.size(), 1u);
  EXPECT_EQ(names(w.handedTeams[0]), QStringList{"Stored"});
  EXPECT_EQ(home->greetingText(), QStringLiteral("Hello")) << "no cached profile";
  EXPECT_EQ(home->gameList()->rowCount(), 2);
  // The 8 is the default number of ends in the game helper, and the date is its fixed creation
  // day, 5 March 2026, written day first.
  EXPECT_EQ(home->gameTiles().rows[0].subtitle, QStringLiteral("Ends: 8 • 05.03.2026"));
}

TEST_F(HomeReloads, BeforeTheLoadsTheShellsTeamsServe) {
  // Built by hand, without a page or a turn of the event loop, so the test sees the state before a
  // load has delivered anything. The hand-over callback is left empty because it is not needed
  // here.
  auto* home = new HomeScreen({home_test::team("Shell")}, GameDiscipline::classic, {}, w.deps());
  EXPECT_EQ(names(home->teams()), QStringList{"Shell"});
  EXPECT_TRUE(home->games().empty());
  // No route has taken this screen over, so the test has to delete it itself.
  delete home;
}

TEST_F(HomeReloads, AProfileNamesTheUser) {
  // Has to be set before the window opens the screen: the hook is copied into the screen's
  // dependencies at that moment, and a later assignment would not reach it.
  w.username = []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("Anna"); };
  HomeScreen* home = w.open();
  EXPECT_EQ(home->greetingText(), QStringLiteral("Hello, Anna"));
}

TEST_F(HomeReloads, TwoQuickSwitchesShowOnlyTheSecondsLists) {
  HomeScreen* home = w.open();
  // Added after the first load, so the final list can hold "c2" only if the screen has taken in
  // the store's later state.
  w.stores.classic->gameStore().addGame(game("c2", "A", "B"));
  // The two calls follow each other with no event processing in between, so the mixed doubles load
  // is overtaken by the classic one before it can deliver.
  home->setDiscipline(GameDiscipline::doubleMixed);
  home->setDiscipline(GameDiscipline::classic);
  // Nothing of the mixed-doubles load ever shows.
  for (int i = 0; i < 6; ++i) {
    // The loop is turned step by step and the list checked after each turn. Settling straight away
    // would show just the end state and miss a "d1" that appeared for a moment.
    QCoreApplication::processEvents();
    EXPECT_FALSE(gameIds(home->games()).contains("d1"));
  }
  settle();
  EXPECT_EQ(gameIds(home->games()), (QStringList{"c1", "c-orphan", "c2"}));
  // The same switch left to finish does bring the mixed doubles lists, so the absence of "d1"
  // above comes from the second switch and not from a switch that does nothing.
  home->setDiscipline(GameDiscipline::doubleMixed);
  settle();
  EXPECT_EQ(gameIds(home->games()), (QStringList{"d1", "d-cup"}));
  EXPECT_EQ(home->tournaments()[0].id, QStringLiteral("dt1"));
}

TEST_F(HomeReloads, ANewTeamListIsAdoptedUnloaded) {
  HomeScreen* home = w.open();
  // Opening has already handed over one loaded list, so the test compares with the count taken
  // here instead of with zero.
  const size_t handed = w.handedTeams.size();
  // "Adopted" exists in no store. If the screen read its teams again after this call, "Stored"
  // would come back in its place.
  home->setTeams({home_test::team("Adopted")});
  settle();
  EXPECT_EQ(names(home->teams()), QStringList{"Adopted"});
  EXPECT_EQ(w.handedTeams.size(), handed) << "nothing was read";
}

TEST_F(HomeReloads, AWriteElsewhereShowsWithoutAResume) {
  HomeScreen* home = w.open();
  // Both writes go straight to the stores, and the screen is told nothing by the test. Settling is
  // all that happens before the checks.
  w.stores.classic->gameStore().addGame(game("c3", "A", "B"));
  w.stores.classic->teams().save({home_test::team("Later")});
  settle();
  EXPECT_TRUE(gameIds(home->games()).contains("c3"));
  // The painted rows are held by another widget than the games, so their count is compared to
  // catch a list that was updated without its rows.
  EXPECT_EQ(home->gameList()->rowCount(), static_cast<int>(home->games().size()));
  // "Later" is in the store by now, but the screen keeps the teams it had. New teams reach it
  // through setTeams, as in the test above.
  EXPECT_EQ(names(home->teams()), QStringList{"Stored"}) << "the teams are the shell's to read";
}

// The strip follows the window height; the compact layout starts below 680.
struct HeightCase {
  // A window height with the strip height and the layout expected for it.
  int height;
  int strip;
  bool compact;
};
class HomeLayout : public ::testing::TestWithParam<HeightCase> {};

TEST_P(HomeLayout, StripAndCompactRule) {
  // The window is made inside the test because its height comes from the parameter. The width
  // stays at 420, so height is the one thing that differs between the cases.
  HomeWindow w(QStringLiteral("en"), QSize(420, GetParam().height));
  HomeScreen* home = w.open();
  EXPECT_EQ(home->stripHeight(), GetParam().strip);
  EXPECT_EQ(home->isCompact(), GetParam().compact);
  // With no tournaments stored, the empty card stands in the strip, and it must take the strip's
  // full height.
  EXPECT_EQ(home->emptyTournamentsCard()->height(), GetParam().strip);
}

// 679 and 680 share a strip height of 115 and differ in the compact flag alone, which pins the
// limit to the pixel. The strip grows more slowly than the window: from 400 to 800 the height
// doubles, while the strip goes from 90 to 118. The height also serves as the test's name suffix,
// so two cases must not share one.
INSTANTIATE_TEST_SUITE_P(Heights, HomeLayout,
                         ::testing::Values(HeightCase{400, 90, true}, HeightCase{600, 102, true},
                                           HeightCase{679, 115, true}, HeightCase{680, 115, false},
                                           HeightCase{800, 118, false}),
                         [](const auto& info) { return std::to_string(info.param.height); });

// The empty cards speak the interface language.
struct EmptyCardsCase {
  // Becomes the suffix of the test's name, so it has to be unique and made of letters and digits.
  const char* name;
  const char* language;
  // The expected label texts in the order they are collected: both texts of the tournaments card,
  // then both of the games card.
  QStringList texts;
};
class HomeEmptyCards : public ::testing::TestWithParam<EmptyCardsCase> {};

TEST_P(HomeEmptyCards, SpeakTheInterfaceLanguage) {
  // The window holds the language setting for its own lifetime, so the language is in force before
  // the screen is built and its labels take their texts.
  HomeWindow w(QString::fromLatin1(GetParam().language));
  HomeScreen* home = w.open();
  // The stores are left empty, which is what brings both cards up. A hidden card could still hold
  // the right texts, so visibility is required first.
  ASSERT_TRUE(home->emptyTournamentsCard()->isVisible());
  ASSERT_TRUE(home->emptyGamesCard()->isVisible());
  QStringList shown;
  // The tournaments card goes first to match the order of the expected texts, since the comparison
  // below is sensitive to order.
  for (QWidget* card : {home->emptyTournamentsCard(), home->emptyGamesCard()}) {
    for (const QLabel* label : card->findChildren<QLabel*>()) {
      // A label without text would add a blank entry and make the lists differ.
      if (!label->text().isEmpty()) shown << label->text();
    }
  }
  EXPECT_EQ(shown, GetParam().texts);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, HomeEmptyCards,
    ::testing::Values(
        EmptyCardsCase{"english", "en",
                       {QStringLiteral("No tournaments yet"),
                        QStringLiteral("Press “New tournament” to start one"),
                        QStringLiteral("No saved games"),
                        QStringLiteral("Press “Get started” to record a game and its statistics")}},
        EmptyCardsCase{"russian", "ru",
                       {QStringLiteral("Ещё нет турниров"),
                        QStringLiteral("Нажмите «Новый турнир», чтобы начать"),
                        QStringLiteral("Нет сохранённых игр"),
                        QStringLiteral("Нажмите «Начать» для расчёта статистики")}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HomeScreenActions, TheDisciplinePillSwitchesAndTheListsFollow) {
  HomeWindow w;
  // Only the mixed doubles store gets a game, so the empty card has to show at first and disappear
  // after the switch.
  w.stores.dm->gameStore().addGame(game("d1", "P", "Q"));
  HomeScreen* home = w.open();
  EXPECT_TRUE(home->emptyGamesCard()->isVisible());
  QTest::mouseClick(home->disciplinePill(), Qt::LeftButton);
  settle();
  // The discipline service itself must have changed, not just the screen. The window passes the
  // service's change signal on to the screen, and that is how the lists come to follow.
  EXPECT_EQ(w.discipline.current(), GameDiscipline::doubleMixed);
  EXPECT_EQ(gameIds(home->games()), QStringList{"d1"});
  EXPECT_FALSE(home->emptyGamesCard()->isVisible());
}

TEST(HomeScreenActions, TheBannerIsComingSoonAndATournamentCardOpensItsPage) {
  HomeWindow w;
  w.stores.classic->tournaments().add(tournament("t1", "Cup"));
  std::vector<OpenTournamentRequest> opened;
  // Records the request and finishes at once, which for the screen is the same as a tournament
  // page that has been opened and closed again.
  w.openTournament = [&](OpenTournamentRequest r) -> QCoro::Task<> {
    opened.push_back(r);
    co_return;
  };
  HomeScreen* home = w.open();
  // Stops the test here if the card is missing, because the first element is used below.
  ASSERT_EQ(home->tournamentCards().size(), 1);
  QTest::mouseClick(home->newGameButton(), Qt::LeftButton);
  settle();
  // Reading the messages this way also dismisses them, so the check covers the whole queue: one
  // message, and no second one behind it.
  EXPECT_EQ(w.snackMessages(), (QStringList{"Coming soon"}));
  QTest::mouseClick(home->tournamentCards()[0], Qt::LeftButton, {}, QPoint(40, 60));
  settle();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].tournament.id, QStringLiteral("t1"));
}

TEST(HomeScreenActions, AnOngoingGameWithoutLauncherIsComingSoonAndACompletedOneOpensItsSummary) {
  // The openGame hook is left unset on purpose, and this is what makes an ongoing game answer
  // "Coming soon".
  HomeWindow w;
  w.stores.classic->gameStore().addGame(game("g1", "Fire", "Ice"));
  // Added second, so the finished game is row 1 and the ongoing one is row 0 in the clicks below.
  w.stores.classic->gameStore().addGame(completed(game("g2", "Fire", "Ice"), 3, 5, QStringLiteral("Ice")));
  HomeScreen* home = w.open();
  // The rows are painted and not widgets of their own, so the click goes to the list at a point
  // taken from the row's rectangle.
  QTest::mouseClick(home->gameList(), Qt::LeftButton, {}, QPoint(60, home->gameList()->rowRect(0).center().y()));
  settle();
  EXPECT_EQ(w.snackMessage(), QStringLiteral("Coming soon"));
  QTest::mouseClick(home->gameList(), Qt::LeftButton, {}, QPoint(60, home->gameList()->rowRect(1).center().y()));
  settle();
  // The finished game goes to its summary even though no launcher hook is set.
  EXPECT_EQ(w.currentRouteName(), QStringLiteral("matchSummary"));
}

TEST(HomeScreenActions, DeletingAGameAsksInTheDefaultColoursAndRemovesIt) {
  HomeWindow w;
  w.stores.classic->gameStore().addGame(game("g1", "Fire", "Ice"));
  w.stores.classic->gameStore().addGame(game("g2", "Wind", "Sun"));
  HomeScreen* home = w.open();
  PaintedRowList* list = home->gameList();
  // The delete button is painted as well, so its place has to be asked for: the tiles work out
  // their buttons for a given row rectangle, and the first one is the delete button.
  const QRect del = home->gameTiles().buttons(0, list->rowRect(0))[0].rect;
  QTest::mouseClick(list, Qt::LeftButton, {}, del.center());
  settle();
  EXPECT_EQ(w.currentRouteName(), QStringLiteral("deleteGameDialog"));
  // The dialog must be answered before the next step, as it is the current route while it is open.
  // Cancel has to leave both games in place.
  ASSERT_TRUE(w.answerDialog(QStringLiteral("Cancel")));
  EXPECT_EQ(home->games().size(), 2u);
  // The rectangle found earlier still fits, because cancelling left the first row where it was.
  QTest::mouseClick(list, Qt::LeftButton, {}, del.center());
  settle();
  ASSERT_TRUE(w.answerDialog(QStringLiteral("Delete")));
  EXPECT_EQ(gameIds(home->games()), QStringList{"g2"});
  // The store is read as well as the screen, since a game removed from the screen alone would come
  // back at the next load.
  EXPECT_EQ(gameIds(w.stores.classic->games().load()), QStringList{"g2"});
}

TEST(HomeScreenActions, AFailedDeleteIsShownAndTheListReadAgain) {
  HomeWindow w;
  w.stores.classic->gameStore().addGame(game("g1", "Fire", "Ice"));
  HomeScreen* home = w.open();
  // Done after the game has been stored and the screen opened. Earlier, it would make the seeding
  // itself fail.
  w.stores.breakGamesWrites();
  const QRect del = home->gameTiles().buttons(0, home->gameList()->rowRect(0))[0].rect;
  QTest::mouseClick(home->gameList(), Qt::LeftButton, {}, del.center());
  settle();
  ASSERT_TRUE(w.answerDialog(QStringLiteral("Delete")));
  // The text after the colon comes from the error, so only the fixed beginning is compared.
  EXPECT_TRUE(w.snackMessage().startsWith(QStringLiteral("Could not delete: "))) << w.snackMessage().toStdString();
  // Gives the screen another chance to finish reading its list after the failure before the games
  // are checked.
  settle();
  EXPECT_EQ(gameIds(home->games()), QStringList{"g1"}) << "the store still holds it";
}

TEST(HomeScreenActions, DeletingATournamentRemovesItsGamesAndSaysSo) {
  HomeWindow w;
  w.stores.classic->tournaments().add(tournament("t1", "Cup"));
  Game inCup = game("g1", "A", "B");
  inCup.tournamentId = QStringLiteral("t1");
  w.stores.classic->gameStore().addGame(inCup);
  HomeScreen* home = w.open();
  ASSERT_EQ(home->tournamentCards().size(), 1);
  auto* card = home->tournamentCards()[0];
  // Takes the first button found inside the card, which is the one that asks to delete the
  // tournament.
  QTest::mouseClick(card->findChild<QAbstractButton*>(), Qt::LeftButton);
  settle();
  ASSERT_TRUE(w.answerDialog(QStringLiteral("Delete")));
  EXPECT_TRUE(home->tournaments().empty());
  EXPECT_EQ(w.snackMessage(), QStringLiteral("Tournament deleted"));
  EXPECT_TRUE(w.stores.classic->tournaments().load().empty());
  // A game left behind would now belong to a deleted tournament and so show on the home list. The
  // store is checked directly to prove that it went with its tournament.
  EXPECT_TRUE(w.stores.classic->games().load().empty());
}

}  // namespace
}  // namespace brumora

namespace brumora {
namespace {

// Tabs on from the focused widget until `target` has the focus; false when a whole round of the
// chain goes by without it.
bool tabTo(QWidget* window, QWidget* target) {
  // The loop is bounded by a fixed 80 key presses, so it ends even if the target can't take the
  // focus. If the target already has the focus, no key is sent.
  for (int i = 0; i < 80 && QApplication::focusWidget() != target; ++i) {
    // The focus is looked up again before each press because the last press moved it. The window
    // gets the key when no widget has the focus yet.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Tab);
  }
  return QApplication::focusWidget() == target;
}

// One way of pressing a key that should open the focused item.
struct OpenKeyCase {
  const char* name;
  Qt::Key key;
  // Needed for the keypad's Enter, which Qt reports with a keypad modifier that the main Enter key
  // does not carry.
  Qt::KeyboardModifiers modifiers;
};

// The test framework finds this by its name in the type's namespace and prints the case's name in
// failures instead of the raw bytes of the struct.
void PrintTo(const OpenKeyCase& c, std::ostream* os) { *os << c.name; }

class HomeKeyboard : public ::testing::TestWithParam<OpenKeyCase> {};

TEST_P(HomeKeyboard, AGameTileAndATournamentCardOpenWithTabAndTheKey) {
  HomeWindow w;
  w.stores.classic->tournaments().add(tournament("t1", "Cup"));
  w.stores.classic->tournaments().add(tournament("t2", "League"));
  w.stores.classic->gameStore().addGame(game("g1", "Fire", "Ice"));
  w.stores.classic->gameStore().addGame(game("g2", "Wind", "Rock"));
  std::vector<QString> openedGames;
  // Keeps just the id, which is enough to tell below whether key and click opened the same game.
  w.openGame = [&](OpenGameRequest r) -> QCoro::Task<> {
    openedGames.push_back(r.game.id);
    co_return;
  };
  std::vector<QString> openedTournaments;
  w.openTournament = [&](OpenTournamentRequest r) -> QCoro::Task<> {
    openedTournaments.push_back(r.tournament.id);
    co_return;
  };
  HomeScreen* home = w.open();
  w.root().activateWindow();
  // Keyboard focus needs an active window. Without this wait the application may report no focus
  // widget, and the focus checks would fail for a reason unrelated to the screen.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w.root()));
  PaintedRowList* list = home->gameList();
  const QList<QWidget*> cards = home->tournamentCards();
  ASSERT_EQ(cards.size(), 2);
  ASSERT_EQ(list->rowCount(), 2);

  // Gives the Tab walk a known starting point, and uses the Tab reason so that the focus counts as
  // coming from the keyboard.
  home->newGameButton()->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(tabTo(&w.root(), cards[0])) << "the first tournament card is a Tab stop";
  EXPECT_TRUE(w.root().focusRing().ringRect()) << "with a visible ring";
  QTest::keyClick(cards[0], GetParam().key, GetParam().modifiers);
  settle();
  ASSERT_EQ(openedTournaments.size(), 1u);
  // Right moves along the strip to the other card, which opens its own tournament.
  const QList<QWidget*> strip = home->tournamentCards();
  ASSERT_EQ(strip.size(), 2);
  // The cards are fetched again and the focus is set anew, because opening the tournament may have
  // changed both.
  strip[0]->setFocus(Qt::TabFocusReason);
  QTest::keyClick(strip[0], Qt::Key_Right);
  ASSERT_EQ(QApplication::focusWidget(), strip[1]);
  QTest::keyClick(strip[1], GetParam().key, GetParam().modifiers);
  settle();
  ASSERT_EQ(openedTournaments.size(), 2u);
  // Compared as sets, so the test does not depend on which tournament comes first. Two different
  // ids still prove that each card opened its own.
  EXPECT_EQ(QSet<QString>(openedTournaments.begin(), openedTournaments.end()),
            (QSet<QString>{QStringLiteral("t1"), QStringLiteral("t2")}));

  home->newGameButton()->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(tabTo(&w.root(), list)) << "the game tiles are a Tab stop";
  EXPECT_EQ(list->currentRow(), 0);
  const std::optional<QRectF> ring = w.root().focusRing().ringRect();
  ASSERT_TRUE(ring);
  // The ring is measured in the root's coordinates and the row in the list's, so the row is moved
  // by the list's position in the root before the two are compared.
  EXPECT_TRUE(ring->contains(QRectF(list->rowRect(0).translated(list->mapTo(&w.root(), QPoint())))))
      << "the ring goes round the current tile";
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(list->currentRow(), 1);
  // With two rows, the first Down goes from 0 to 1 and the second has nowhere to go. It must
  // neither wrap round to 0 nor run past the end.
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(list->currentRow(), 1) << "the last tile stays current";
  QTest::keyClick(list, GetParam().key, GetParam().modifiers);
  settle();
  ASSERT_EQ(openedGames.size(), 1u);
  // The same game a click on the second tile opens.
  PaintedRowList* tiles = home->gameList();
  // The click gives the expected answer for the key: the id opened by row 1 is compared with the
  // id opened from the keyboard, so the order of the games need not be known.
  QTest::mouseClick(tiles, Qt::LeftButton, {}, QPoint(60, tiles->rowRect(1).center().y()));
  settle();
  ASSERT_EQ(openedGames.size(), 2u);
  EXPECT_EQ(openedGames[0], openedGames[1]);
}

// The main Enter, the keypad's Enter and Space arrive as different key codes, so each of them runs
// through the whole test.
INSTANTIATE_TEST_SUITE_P(Keys, HomeKeyboard,
                         ::testing::Values(OpenKeyCase{"enter", Qt::Key_Return, Qt::NoModifier},
                                           OpenKeyCase{"keypadEnter", Qt::Key_Enter, Qt::KeypadModifier},
                                           OpenKeyCase{"space", Qt::Key_Space, Qt::NoModifier}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora
