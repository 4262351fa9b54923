#include "tournament_test_support.h"

#include "models/curling_stone_colors.h"
#include "screens/review/review_screen.h"
#include "screens/stats/stats_menu_screen.h"
#include "screens/tournament/tournament_elements.h"
#include "screens/tournament/tournament_game_list.h"
#include "widgets/painted_row_list.h"
#include "screens/tournament/tournament_teams_stats_screen.h"
#include "screens/tournament/tracked_team_change.h"
#include "storage/game_store.h"
#include "storage/long_store_work.h"
#include "ui/busy_indicator.h"
#include "ui/dialog.h"
#include "ui/popup_route.h"
#include "ui/theme_accents.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>

namespace brumora::test {
namespace {

// The parameter is true for mixed doubles and false for classic. The helpers below choose the
// store by it, so one test body covers both disciplines.
class TournamentTwins : public ::testing::TestWithParam<bool> {
 protected:
  [[nodiscard]] bool isDm() const { return GetParam(); }
  void addGame(const Game& game) { isDm() ? h.dm->gameStore().addGame(game) : h.classic->gameStore().addGame(game); }
  std::vector<Game> storedGames() { return isDm() ? h.dm->games().load() : h.classic->games().load(); }
  std::vector<Tournament> storedTournaments() {
    return isDm() ? h.dm->tournaments().load() : h.classic->tournaments().load();
  }
  void addShot(const ShotRecord& shot) { isDm() ? h.dm->deliveries().addShot(shot) : h.classic->deliveries().addShot(shot); }

  // Three games of the tournament (oldest first) and one elsewhere.
  void storeThreeGames() {
    // The final score of g1 is the one result in the set; g2 and g3 are ongoing and show a dash.
    // Game x is the newest of all but belongs to t2, so it would stand on top if the page did not
    // filter by tournament.
    Game one = tgame("g1", "Alpha", "Beta", 2);
    one.finalRedScore = 6;
    one.finalYellowScore = 4;
    addGame(one);
    addGame(tgame("g2", "Beta", "Alpha", 3, GameStatus::ongoing));
    addGame(tgame("g3", "Alpha", "Gamma", 4, GameStatus::ongoing));
    Game other = tgame("x", "Alpha", "Beta", 5);
    other.tournamentId = QStringLiteral("t2");
    addGame(other);
  }

  QStringList numbers(TournamentScreen* screen) {
    QStringList list;
    for (std::size_t i = 0; i < screen->gameRows().size(); ++i) list << screen->gameRows().rowAt(i).number;
    return list;
  }

  // The list's rows as the painter draws them.
  static int lastIndex(TournamentScreen* screen) { return static_cast<int>(screen->gameRows().size()) - 1; }
  static const TournamentGameRow& lastRow(TournamentScreen* screen) {
    return screen->gameRows().rowAt(static_cast<std::size_t>(lastIndex(screen)));
  }
  // The cards are painted and have no button widgets, so the painter is asked which buttons it
  // places inside the row's rectangle.
  static int buttonCount(TournamentScreen* screen, int row) {
    return static_cast<int>(screen->gamePainter().buttons(row, screen->gameList()->rowRect(row)).size());
  }
  // A click at `at` of the card (its top-left corner at 0, 0).
  static void clickCard(TournamentScreen* screen, int row, QPoint at) {
    QTest::mouseClick(screen->gameList(), Qt::LeftButton, {}, screen->gameList()->rowRect(row).topLeft() + at);
  }
  // Finds the button by its action, as its place differs between cards. The painter's actions and
  // its buttons are taken to be in the same order, so an index into one is used for the other. A
  // failed ASSERT here leaves the helper alone, and the calling test runs on without a click.
  static void clickButton(TournamentScreen* screen, int row, TournamentGameAction action) {
    PaintedRowList* list = screen->gameList();
    const QList<RowButton> buttons = screen->gamePainter().buttons(row, list->rowRect(row));
    const qsizetype at = screen->gamePainter().actions(row).indexOf(action);
    ASSERT_GE(at, 0);
    ASSERT_LT(at, buttons.size());
    QTest::mouseClick(list, Qt::LeftButton, {}, buttons[at].rect.center());
  }

  TournamentHarness h;
};

TEST_P(TournamentTwins, WithoutGamesAtHandShowsTheProgressThenTheList) {
  storeThreeGames();
  const Tournament t = h.storeTournament(isDm());
  h.reopenStores();
  auto* screen = h.open(isDm(), t);
  // Checked before the event loop runs: the page is already there, with its progress showing and
  // no rows, and the new-game button can be seen before the games have arrived.
  EXPECT_TRUE(screen->isLoading());
  EXPECT_FALSE(screen->progress()->isHidden());
  EXPECT_TRUE(screen->gameRows().empty());
  EXPECT_TRUE(screen->newGameButton()->isVisible());
  settle();
  EXPECT_FALSE(screen->isLoading());
  EXPECT_TRUE(screen->progress()->isHidden());
  // The newest game is on top, while the numbers count from the oldest, which is #1.
  EXPECT_EQ(numbers(screen), (QStringList{"#3", "#2", "#1"}));
  EXPECT_EQ(lastRow(screen).red.score, "6");
  EXPECT_EQ(screen->gameRows().rowAt(0).red.score, "—");
  EXPECT_EQ(screen->title(), "Spring Cup");
}

TEST_P(TournamentTwins, DeletingTheNewestKeepsTheOtherNumbers) {
  storeThreeGames();
  const Tournament t = h.storeTournament(isDm());
  // The games are handed over with the call, game x of the other tournament included, so the page
  // has its rows at once and never shows the loading state.
  auto* screen = h.open(isDm(), t, storedGames());
  EXPECT_FALSE(screen->isLoading());
  settle();
  clickButton(screen, 0, TournamentGameAction::remove);
  settle();
  auto* dialog = qobject_cast<PopupRoute*>(h.current());
  ASSERT_NE(dialog, nullptr);
  QPushButton* confirm = nullptr;
  // The dialog is searched by the button's text, which is why these tests depend on the current
  // language's strings and not on the order of the buttons.
  for (auto* b : dialog->view()->findChildren<QPushButton*>()) {
    if (b->text() == AppLocale::s().delete_()) confirm = b;
  }
  ASSERT_NE(confirm, nullptr);
  QTest::mouseClick(confirm, Qt::LeftButton);
  settle();
  // The numbers follow from a game's place in the list: with g3 gone, g2 and g1 are still #2 and
  // #1.
  EXPECT_EQ(numbers(screen), (QStringList{"#2", "#1"}));
  EXPECT_EQ(screen->header()->metrics().first()->value(), "2");
  for (const Game& g : storedGames()) EXPECT_NE(g.id, "g3");
}

// While another deletion or import runs, the page's delete asks nothing and says why; once it
// has ended, the same button asks again.
TEST_P(TournamentTwins, ADeleteWhileAnotherLongChangeRunsIsRefused) {
  storeThreeGames();
  const Tournament t = h.storeTournament(isDm());
  auto* screen = h.open(isDm(), t, storedGames());
  settle();
  {
    const HeldLongChange holding;
    // The claim is held for as long as this block lasts. It is released at the closing brace, and
    // that is what lets the second click below open the dialog.
    std::optional<LongStoreWork::Claim> elsewhere = LongStoreWork::claim();
    ASSERT_TRUE(elsewhere.has_value());
    clickButton(screen, 0, TournamentGameAction::remove);
    settle();
    EXPECT_EQ(qobject_cast<PopupRoute*>(h.current()), nullptr);
    EXPECT_EQ(h.snack(), QStringLiteral("Wait until the deletion or import under way has finished"));
    EXPECT_EQ(numbers(screen), (QStringList{"#3", "#2", "#1"}));
    // Three games of the tournament and the one elsewhere: nothing has been deleted.
    EXPECT_EQ(storedGames().size(), 4u);
  }
  clickButton(screen, 0, TournamentGameAction::remove);
  settle();
  EXPECT_NE(qobject_cast<PopupRoute*>(h.current()), nullptr);
}

// A long tournament: the page is scrolled down to its middle.
class TournamentLongList : public TournamentTwins {
 protected:
  static constexpr int kGames = 30;
  TournamentScreen* openScrolled() {
    for (int i = 1; i <= kGames; ++i) {
      // The day is 1 + i % 28, which stays between 1 and 28 and so is a valid date. The dates wrap
      // round, for example g28 falls on day 1 and g29 on day 2 like g1, so the tests take the id
      // from a row and do not work it out from its number.
      addGame(tgame(QStringLiteral("g%1").arg(i), "Alpha", "Beta", 1 + i % 28, GameStatus::ongoing));
    }
    const Tournament t = h.storeTournament(isDm());
    TournamentScreen* screen = h.open(isDm(), t, storedGames());
    settle();
    area = nullptr;
    // Climbs from the list to the nearest scroll area around it. If there is none, area stays
    // null; the callers check that before they use scrolled().
    for (QWidget* w = screen->gameList(); w != nullptr && area == nullptr; w = w->parentWidget()) {
      area = qobject_cast<QScrollArea*>(w);
    }
    // Half way down, so that a jump to the top or to the end would both show as a changed value.
    if (area != nullptr) area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum() / 2);
    settle();
    return screen;
  }
  [[nodiscard]] int scrolled() const { return area->verticalScrollBar()->value(); }
  QScrollArea* area = nullptr;
};

TEST_P(TournamentLongList, WritesElsewhereChangeOnlyTheirRowsAndKeepThePlace) {
  TournamentScreen* screen = openScrolled();
  ASSERT_NE(area, nullptr);
  const int place = scrolled();
  ASSERT_GT(place, 0);
  // A reset would make the whole list again and could lose the scroll place, so the test counts
  // resets as well as changed rows.
  QSignalSpy resets(&screen->gameRows(), &QAbstractItemModel::modelReset);
  QSignalSpy changed(&screen->gameRows(), &QAbstractItemModel::dataChanged);
  // An end scored in one game: that row shows its points, nothing else is made again.
  const QString scoredId = screen->gameRows().record(10).game.id;
  GameStore& store = isDm() ? h.dm->gameStore() : h.classic->gameStore();
  // Written straight to the store, as another part of the program would do it; the page learns of
  // it through the store's notice.
  store.upsertEndScore({scoredId, 1, 2, 1});
  settle();
  EXPECT_EQ(screen->gameRows().rowAt(10).red.score, "2");
  EXPECT_EQ(screen->gameRows().rowAt(10).yellow.score, "1");
  // One signal for the one game that got an end.
  EXPECT_EQ(changed.size(), 1);
  EXPECT_EQ(resets.size(), 0);
  EXPECT_EQ(scrolled(), place);
  // The oldest game deleted elsewhere: one row fewer, the others renumbered, the place kept.
  store.deleteGame(screen->gameRows().record(kGames - 1).game.id);
  settle();
  ASSERT_EQ(screen->gameRows().size(), static_cast<std::size_t>(kGames - 1));
  EXPECT_EQ(screen->gameRows().rowAt(0).number, QStringLiteral("#%1").arg(kGames - 1));
  EXPECT_EQ(resets.size(), 0);
  EXPECT_EQ(scrolled(), place);
}

TEST_P(TournamentLongList, DeletingFromTheListKeepsThePlace) {
  TournamentScreen* screen = openScrolled();
  ASSERT_NE(area, nullptr);
  const int place = scrolled();
  // The card in the middle of the view.
  const int row = screen->gameList()->rowAt(
      screen->gameList()->mapFrom(area->viewport(), area->viewport()->rect().center()) + QPoint(0, 20));
  ASSERT_GE(row, 0);
  // The id is kept because row numbers shift once the card is gone: the same row then holds
  // another game.
  const QString id = screen->gameRows().record(row).game.id;
  clickButton(screen, row, TournamentGameAction::remove);
  settle();
  auto* dialog = qobject_cast<PopupRoute*>(h.current());
  ASSERT_NE(dialog, nullptr);
  for (auto* b : dialog->view()->findChildren<QPushButton*>()) {
    if (b->text() == AppLocale::s().delete_()) QTest::mouseClick(b, Qt::LeftButton);
  }
  settle();
  ASSERT_EQ(screen->gameRows().size(), static_cast<std::size_t>(kGames - 1));
  for (std::size_t i = 0; i < screen->gameRows().size(); ++i) EXPECT_NE(screen->gameRows().record(i).game.id, id);
  for (const Game& g : storedGames()) EXPECT_NE(g.id, id);
  // The card was taken out of the visible part itself, and the page must still not move.
  EXPECT_EQ(scrolled(), place);
}

TEST_P(TournamentLongList, APageAboveLeavesWritesForWhenItCloses) {
  TournamentScreen* screen = openScrolled();
  ASSERT_NE(area, nullptr);
  const int place = scrolled();
  const QString id = screen->gameRows().record(3).game.id;
  h.navigator().push(std::make_unique<PageRoute>(new QLabel(QStringLiteral("live")), QStringLiteral("live")));
  settle();
  GameStore& store = isDm() ? h.dm->gameStore() : h.classic->gameStore();
  // Three ends of 1:0 are written while another page covers the list. After that page closes the
  // card must show their sum, 3, with the scroll place unchanged.
  for (int end = 1; end <= 3; ++end) store.upsertEndScore({id, end, 1, 0});
  addShot(tshot(id, 1, 1, "red", 75));
  settle();
  h.navigator().pop();
  settle();
  EXPECT_EQ(screen->gameRows().rowAt(3).red.score, "3");
  EXPECT_EQ(scrolled(), place);
}

TEST_P(TournamentLongList, TheKeyboardReachesACardsButtons) {
  TournamentScreen* screen = openScrolled();
  PaintedRowList* list = screen->gameList();
  list->setFocus(Qt::TabFocusReason);
  const int row = list->currentRow();
  ASSERT_GE(row, 0);
  // The row first in view: the page stays where it is.
  EXPECT_GE(list->mapTo(area->viewport(), list->rowRect(row).topLeft()).y(), 0);
  // These games are ongoing, and such a card has three buttons, so five presses are more than are
  // needed to walk along them. The check after it makes sure that the delete button is the one
  // reached before Enter is pressed.
  for (int i = 0; i < 5; ++i) QTest::keyClick(list, Qt::Key_Right);
  ASSERT_EQ(screen->gamePainter().actions(row).value(list->currentButton()), TournamentGameAction::remove);
  QTest::keyClick(list, Qt::Key_Return);
  settle();
  auto* dialog = qobject_cast<PopupRoute*>(h.current());
  ASSERT_NE(dialog, nullptr);
  h.navigator().pop();
  settle();
  // Left goes back through the buttons to the card itself, which Enter opens.
  for (int i = 0; i < 5; ++i) QTest::keyClick(list, Qt::Key_Left);
  // The value -1 means that no button is chosen and the card itself has the focus.
  EXPECT_EQ(list->currentButton(), -1);
  QTest::keyClick(list, Qt::Key_Return);
  settle();
  ASSERT_EQ(h.log.opened.size(), 1);
  EXPECT_EQ(h.log.opened[0].id, screen->gameRows().record(static_cast<std::size_t>(row)).game.id);
}

// A derived fixture is a suite of its own and needs its own list of parameters. The tests written
// for TournamentTwins are not repeated with the long list.
INSTANTIATE_TEST_SUITE_P(Twins, TournamentLongList, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "mixedDoubles" : "classic"; });

// The replay is opened from the last row, which is g1. Of the three stored shots two are in that
// game, so the count of 2 shows that the shot of g2 was left out.
TEST_P(TournamentTwins, ReplayPushesTheReviewWithTheGamesShotsAndPositions) {
  storeThreeGames();
  addShot(tshot("g1", 1, 1, "red", 80));
  addShot(tshot("g1", 1, 2, "yellow", 50));
  addShot(tshot("g2", 1, 1, "red", 10));
  StonePosition stone;
  stone.gameId = QStringLiteral("g1");
  stone.endNumber = 1;
  stone.shotNumber = 1;
  isDm() ? h.dm->deliveries().addStonePositions({stone}) : h.classic->deliveries().addStonePositions({stone});
  const Tournament t = h.storeTournament(isDm());
  auto* screen = h.open(isDm(), t);
  settle();
  clickButton(screen, lastIndex(screen), TournamentGameAction::replay);
  settle();
  auto* review = qobject_cast<GameReviewScreen*>(h.current()->view());
  ASSERT_NE(review, nullptr);
  EXPECT_EQ(review->selection().game().id, "g1");
  EXPECT_EQ(review->selection().shots().size(), 2u);
  EXPECT_FALSE(review->isReadOnly());
  EXPECT_EQ(isDm(), review->discipline() == GameDiscipline::doubleMixed);
}

// The menu for a single game gets that game and its one shot, and no tracked team. Whether a blank
// end passes the hammer on is set by the discipline: yes for mixed doubles, no for classic.
TEST_P(TournamentTwins, StatsPushesTheMenuOfTheGame) {
  storeThreeGames();
  addShot(tshot("g1", 1, 1, "red", 80));
  addShot(tshot("g2", 1, 1, "red", 10));
  const Tournament t = h.storeTournament(isDm());
  auto* screen = h.open(isDm(), t);
  settle();
  clickButton(screen, lastIndex(screen), TournamentGameAction::stats);
  settle();
  auto* menu = qobject_cast<StatsMenuScreen*>(h.current()->view());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->inputs().title, "Alpha vs Beta");
  EXPECT_EQ(menu->inputs().shots.size(), 1u);
  ASSERT_EQ(menu->inputs().games.size(), 1u);
  EXPECT_EQ(menu->inputs().blankTransfersHammer, isDm());
  EXPECT_FALSE(menu->inputs().trackedTeamName.has_value());
}

// With no games there is nothing to compare, so a notice appears and the tournament page stays the
// current one.
TEST_P(TournamentTwins, TeamStatisticsWithoutGamesShowsTheNotice) {
  const Tournament t = h.storeTournament(isDm());
  auto* screen = h.open(isDm(), t);
  settle();
  ASSERT_NE(screen->emptyView(), nullptr);
  QTest::mouseClick(screen->header()->statsButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(h.snack(), AppLocale::s().noTournamentGames());
  EXPECT_EQ(h.current()->view(), screen);
}

TEST_P(TournamentTwins, TeamStatisticsListTheTeamsTrackedFirstAndOpenTheMenu) {
  storeThreeGames();
  addShot(tshot("g1", 1, 1, "red", 80));     // Alpha
  addShot(tshot("g1", 1, 2, "yellow", 90));  // Beta
  const Tournament t = h.storeTournament(isDm(), QStringLiteral("Gamma"));
  auto* screen = h.open(isDm(), t);
  settle();
  QTest::mouseClick(screen->header()->statsButton(), Qt::LeftButton);
  settle();
  auto* teams = qobject_cast<TournamentTeamsStatsScreen*>(h.current()->view());
  ASSERT_NE(teams, nullptr);
  QStringList order;
  for (auto* card : teams->cards()) order << card->summary().teamName;
  // Gamma is first because it is tracked, even though none of its shots are stored. Beta with 90
  // then comes before Alpha with 80.
  EXPECT_EQ(order, (QStringList{"Gamma", "Beta", "Alpha"}));
  // Gamma has a game but no shots, and its card cannot be opened.
  EXPECT_FALSE(teams->cards()[0]->isTappable());
  QTest::mouseClick(teams->cards()[2], Qt::LeftButton);
  settle();
  auto* menu = qobject_cast<StatsMenuScreen*>(h.current()->view());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->inputs().trackedTeamName, "Alpha");
  EXPECT_TRUE(menu->inputs().trackedTeamOnly);
  EXPECT_EQ(menu->inputs().title, "Spring Cup");
  // The menu gets two sets of shots: the chosen team's own, here Alpha's single one, and those of
  // the whole tournament, here both.
  EXPECT_EQ(menu->inputs().shots.size(), 1u);
  ASSERT_TRUE(menu->inputs().tournamentShots.has_value());
  EXPECT_EQ(menu->inputs().tournamentShots->size(), 2u);
  EXPECT_EQ(menu->inputs().gameScoresById.at("g1"), (GameScoreTotals{6, 4}));
}

// Opens the tracked-team dialog and gives its options.
QList<TrackedTeamOption*> openTrackedDialog(TournamentHarness& h, TournamentScreen* screen) {
  QTest::mouseClick(screen->header()->trackedChip(), Qt::LeftButton);
  settle();
  auto* dialog = qobject_cast<PopupRoute*>(h.current());
  // An empty list when no dialog opened; the callers check the number of options before they index
  // into it.
  if (!dialog) return {};
  return dialog->view()->findChildren<TrackedTeamOption*>();
}

TEST_P(TournamentTwins, TrackedTeamDialogDismissedClearedAndSamePick) {
  storeThreeGames();
  const Tournament t = h.storeTournament(isDm(), QStringLiteral("Alpha"));
  auto* screen = h.open(isDm(), t);
  settle();
  // Alpha won g1 6:4 and its other two games are ongoing, so the record is 1-0.
  EXPECT_EQ(screen->trackedWins(), 1);
  EXPECT_EQ(screen->trackedLosses(), 0);

  // A change made behind the screen's back shows whether the screen writes.
  const auto storeBehind = [&](const QString& name) {
    isDm() ? h.dm->tournaments().update(t.withTrackedTeam(name))
           : h.classic->tournaments().update(t.withTrackedTeam(name));
  };
  storeBehind(QStringLiteral("Beta"));
  QList<TrackedTeamOption*> options = openTrackedDialog(h, screen);
  ASSERT_EQ(options.size(), 4);  // none, Alpha, Beta, Gamma
  EXPECT_EQ(options[1]->label(), "Alpha");
  // The event loop has not run between the write of Beta and the click, and the dialog still marks
  // Alpha, the team the page was opened with.
  EXPECT_TRUE(options[1]->isSelected());
  EXPECT_FALSE(options[0]->isSelected());
  // Dismissed: nothing is written.
  h.root().handleBack();
  settle();
  EXPECT_EQ(storedTournaments().at(0).trackedTeamName, "Beta");
  EXPECT_EQ(screen->tournament().trackedTeamName, "Beta") << "the page follows the store";

  // The same pick is saved again.
  options = openTrackedDialog(h, screen);
  ASSERT_EQ(options.size(), 4);
  // The store holds Beta at this point, so finding Alpha there afterwards proves that the pick was
  // written.
  options[1]->activate();
  settle();
  EXPECT_EQ(storedTournaments().at(0).trackedTeamName, "Alpha");

  // The first option clears it; the record goes with it at the reload.
  options = openTrackedDialog(h, screen);
  ASSERT_EQ(options.size(), 4);
  // The first option stands for no tracked team. Picking it has to empty the stored name, the
  // page's copy, the record and the text in the header.
  options[0]->activate();
  settle();
  EXPECT_FALSE(storedTournaments().at(0).trackedTeamName.has_value());
  EXPECT_FALSE(screen->tournament().trackedTeamName.has_value());
  EXPECT_FALSE(screen->trackedWins().has_value());
  EXPECT_EQ(screen->header()->trackedText(), AppLocale::s().trackedTeamNotSet());
}

// The dialog stays open while a run applies another device's change of the tournament: the pick
// changes the tracked team of the tournament as stored then, and stores nothing for one deleted.
TEST_P(TournamentTwins, APickChangesOnlyTheTrackedTeamOfTheTournamentAsStoredThen) {
  storeThreeGames();
  const Tournament t = h.storeTournament(isDm());
  auto* screen = h.open(isDm(), t);
  settle();
  QList<TrackedTeamOption*> options = openTrackedDialog(h, screen);
  ASSERT_EQ(options.size(), 4);  // none, Alpha, Beta, Gamma
  // The page was opened with the old name and no knowledge of this change. Writing its own copy
  // back with the picked team would undo the new name and place, and the checks below would find
  // the old ones.
  Tournament renamed = t;
  renamed.name = QStringLiteral("Autumn Cup");
  renamed.location = QStringLiteral("Kazan");
  isDm() ? h.dm->tournaments().update(renamed) : h.classic->tournaments().update(renamed);
  options[2]->activate();
  settle();
  ASSERT_EQ(storedTournaments().size(), 1U);
  EXPECT_EQ(storedTournaments().at(0).name, QStringLiteral("Autumn Cup"));
  EXPECT_EQ(storedTournaments().at(0).location, QStringLiteral("Kazan"));
  EXPECT_EQ(storedTournaments().at(0).trackedTeamName, "Beta");
  EXPECT_EQ(screen->tournament().name, QStringLiteral("Autumn Cup"));
  EXPECT_EQ(screen->tournament().trackedTeamName, "Beta");
}

TEST_P(TournamentTwins, APickForATournamentDeletedMeanwhileStoresNothingAndThePageCloses) {
  storeThreeGames();
  const Tournament t = h.storeTournament(isDm());
  // The page is closed in the course of this test. A QPointer turns null when its object is
  // destroyed, where a plain pointer would be left dangling.
  QPointer<TournamentScreen> screen = h.open(isDm(), t);
  settle();
  QList<TrackedTeamOption*> options = openTrackedDialog(h, screen);
  ASSERT_EQ(options.size(), 4);
  // A run applies the deletion; its notice reaches the page behind the dialog.
  isDm() ? h.dm->tournaments().save({}) : h.classic->tournaments().save({});
  options[1]->activate();
  settle();
  EXPECT_TRUE(storedTournaments().empty()) << "nothing stored again";
  EXPECT_EQ(h.snack(), AppLocale::s().tournamentRemovedElsewhere());
  ASSERT_NE(h.current(), nullptr);
  EXPECT_EQ(h.current()->name(), QStringLiteral("home")) << "the page closed";
}

TEST_P(TournamentTwins, AFailedTrackedTeamSaveKeepsTheTournament) {
  const Tournament t = h.storeTournament(isDm());
  auto* screen = h.open(isDm(), t);
  settle();
  // Makes each write to the preferences fail from here on. It is set after the tournament has been
  // stored and the page has loaded, so the pick is the first thing to run into it.
  h.prefs.setWriteFailure([](const QString&) { return true; });
  QList<TrackedTeamOption*> options = openTrackedDialog(h, screen);
  // No games are stored, so the two names come from the rosters the page was opened with.
  ASSERT_EQ(options.size(), 3);  // none, Alpha, Beta
  options[2]->activate();
  settle();
  EXPECT_TRUE(h.snack().startsWith(AppLocale::s().saveFailed()));
  // A failed save must not leave the pick on the page, or it would show a team that the store does
  // not have.
  EXPECT_FALSE(screen->tournament().trackedTeamName.has_value());
}

TEST_P(TournamentTwins, ExportSharesAFileOfTheExportFolder) {
  storeThreeGames();
  const Tournament t = h.storeTournament(isDm());
  auto* screen = h.open(isDm(), t);
  settle();
  QTest::mouseClick(screen->exportButton(), Qt::LeftButton);
  settle();
  ASSERT_EQ(h.share.files.size(), 1);
  const ShareFileRequest& request = h.share.files[0];
  EXPECT_EQ(request.subject, "Brumora — Spring Cup");
  EXPECT_EQ(request.mimeType, "application/json");
  // The path is compared with the classic store's export folder in both runs, so mixed doubles
  // exports have to land in the same folder.
  EXPECT_EQ(QFileInfo(request.path).absolutePath(),
            QFileInfo(h.classic->paths().ensureExportDir()).absoluteFilePath());
  // The space in "Spring Cup" is an underscore in the file name, whereas the subject keeps the
  // name as it is.
  EXPECT_TRUE(QFileInfo(request.path).fileName().startsWith("tournament_Spring_Cup_"));
}

TEST_P(TournamentTwins, ExportSharesNothingOnceTheScreenClosed) {
  const Tournament t = h.storeTournament(isDm());
  TournamentScreenDeps deps = h.deps(isDm());
  // Stands in for the real export and closes the page before the file is made. The real export
  // still runs and gives its result, so an empty share list means that the page's closing stopped
  // the sharing, not a failed export.
  deps.exportTournament = [this](QString id, bool dm) -> QCoro::Task<std::optional<QString>> {
    h.navigator().pop();  // the user leaves while the file is written
    settle();
    co_return h.exports->exportTournament(id, dm);
  };
  TournamentScreen* screen = TournamentScreen::push(t, h.roster(isDm(), {}), std::nullopt, deps);
  settle();
  QTest::mouseClick(screen->exportButton(), Qt::LeftButton);
  settle();
  EXPECT_TRUE(h.share.files.isEmpty());
}

TEST_P(TournamentTwins, ExportOfATournamentNoLongerStoredSaysSo) {
  Tournament t = h.storeTournament(isDm());
  // The page is opened with an id that is not in the store, while the tournament as stored keeps
  // its own. The export must answer with a message that names the reason, and share no file.
  t.id = QStringLiteral("gone");
  auto* screen = h.open(isDm(), t);
  settle();
  QTest::mouseClick(screen->exportButton(), Qt::LeftButton);
  settle();
  EXPECT_TRUE(h.share.files.isEmpty());
  EXPECT_EQ(h.snack(), AppLocale::s().exportError() + ": " + AppLocale::s().tournamentNotFound());
}

TEST_P(TournamentTwins, DamagedEndScoresShowTheGamesWithoutScoresAndSaySo) {
  storeThreeGames();
  const Tournament t = h.storeTournament(isDm(), QStringLiteral("Alpha"));
  // Puts broken text under the key of the current discipline before the page loads. The games
  // themselves are stored intact, so they must be listed: g1 with its finals, the others with a
  // dash, and a notice about the failed load.
  h.prefs.setString(isDm() ? "dm_end_scores" : "end_scores", "{not json");
  auto* screen = h.open(isDm(), t);
  settle();
  EXPECT_FALSE(screen->isLoading());
  ASSERT_EQ(static_cast<int>(screen->gameRows().size()), 3);
  EXPECT_EQ(lastRow(screen).red.score, "6");  // finals still count
  EXPECT_EQ(screen->gameRows().rowAt(1).red.score, "—");
  EXPECT_TRUE(h.snack().startsWith(AppLocale::s().loadFailed())) << h.snack().toStdString();
}

TEST_P(TournamentTwins, FewerThanTwoRostersIsADialogWithOk) {
  const Tournament t = h.storeTournament(isDm());
  // One roster is not enough for a game of two teams. The page must explain this in a dialog with
  // a single button and must neither open the new-game sheet nor store anything.
  TournamentScreen* screen = TournamentScreen::push(t, h.roster(isDm(), {"Solo"}), std::nullopt, h.deps(isDm()));
  settle();
  QTest::mouseClick(screen->newGameButton(), Qt::LeftButton);
  settle();
  auto* dialog = qobject_cast<PopupRoute*>(h.current());
  ASSERT_NE(dialog, nullptr);
  const auto* content = qobject_cast<DialogContent*>(dialog->content());
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(content->titleLabel()->text(), AppLocale::s().newTournamentGame());
  const auto buttons = dialog->view()->findChildren<QPushButton*>();
  ASSERT_EQ(buttons.size(), 1);
  EXPECT_EQ(buttons[0]->text(), AppLocale::s().ok());
  QList<QLabel*> labels = dialog->view()->findChildren<QLabel*>();
  // Both disciplines have the same dialog, but the sentence in it differs.
  const QString expected = isDm() ? AppLocale::s().needTwoDmTeams() : AppLocale::s().needTwoTeams();
  EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                          [&](QLabel* l) { return l->text() == expected; }));
  QTest::mouseClick(buttons[0], Qt::LeftButton);
  settle();
  EXPECT_EQ(h.current()->view(), screen);
  EXPECT_TRUE(h.log.sheets.isEmpty());
  EXPECT_TRUE(storedGames().empty());
}

// The screen is pushed under its discipline's route; a roster of the other discipline than the
// store's is refused before anything shows.
TEST_P(TournamentTwins, OpensUnderItsDisciplinesRouteAndRefusesARosterOfTheOtherOne) {
  const Tournament t = h.storeTournament(isDm());
  TournamentScreen* screen = h.open(isDm(), t);
  settle();
  EXPECT_EQ(h.current()->view(), screen);
  EXPECT_EQ(h.current()->name(), QString::fromLatin1(isDm() ? TournamentScreen::kDmRouteName
                                                              : TournamentScreen::kRouteName));
  // The constructor itself refuses the mismatch with an exception. The roster is of the other
  // discipline, while the stores in the dependencies are of the current one.
  EXPECT_THROW(TournamentScreen(t, h.roster(!isDm(), {"Alpha", "Beta"}), std::nullopt, h.deps(isDm())),
               std::logic_error);
}

TEST_P(TournamentTwins, NewGameIsStoredInTheTournamentThenOpenedLive) {
  const Tournament t = h.storeTournament(isDm());
  auto* screen = h.open(isDm(), t);
  settle();
  // The answer the harness gives in place of the new-game sheet. The hammer colour names the side,
  // "red" for the first team, even though that team plays with blue stones. The 6 ends are kept in
  // classic and give way to 8 in mixed doubles.
  h.sheetAnswer = TournamentNewGameChoice{.team1Name = "Alpha",
                                          .team2Name = "Beta",
                                          .team1Color = "blue",
                                          .team2Color = "yellow",
                                          .ends = 6,
                                          .hammerColor = "red",
                                          .buttonRadiusFeet = 2.0};
  QTest::mouseClick(screen->newGameButton(), Qt::LeftButton);
  settle();
  ASSERT_EQ(h.log.sheets.size(), 1);
  EXPECT_EQ(h.log.sheets[0].discipline.isMixedDoubles(), isDm());
  // The sheet is offered red for the first team, and the blue in the answer then replaces it in
  // the stored game.
  EXPECT_EQ(h.log.sheets[0].defaultTeam1Color, "red");
  const std::vector<Game> stored = storedGames();
  ASSERT_EQ(stored.size(), 1u);
  const Game& g = stored[0];
  EXPECT_EQ(g.tournamentId, "t1");
  EXPECT_EQ(g.redTeamName, "Alpha");
  EXPECT_EQ(g.team1Color, "blue");
  EXPECT_EQ(g.hammerTeamColor, "red");
  EXPECT_EQ(g.status, GameStatus::ongoing);
  EXPECT_DOUBLE_EQ(g.buttonRadiusFeet, 2.0);
  if (isDm()) {
    // Mixed doubles: always 8 ends, and the guard placement asked with the hammer colour.
    EXPECT_EQ(g.ends, 8);
    EXPECT_EQ(h.log.guards, (QStringList{"red"}));
    // The placement is stored as the number of its enum value, so a change in the order of that
    // enum would change what stored games mean.
    EXPECT_EQ(g.dmGuardPlacementIndex, static_cast<std::int64_t>(DmGuardPlacement::point3Above));
  } else {
    EXPECT_EQ(g.ends, 6);
    EXPECT_FALSE(g.dmGuardPlacementIndex.has_value());
  }
  ASSERT_EQ(h.log.live.size(), 1);
  EXPECT_EQ(h.log.live[0].id, g.id);
  EXPECT_EQ(static_cast<int>(screen->gameRows().size()), 1);
}

TEST_P(TournamentTwins, AClosedSheetOrCancelledGuardStoresNothing) {
  const Tournament t = h.storeTournament(isDm());
  auto* screen = h.open(isDm(), t);
  settle();
  h.sheetAnswer.reset();
  QTest::mouseClick(screen->newGameButton(), Qt::LeftButton);
  settle();
  EXPECT_TRUE(storedGames().empty());
  h.sheetAnswer = TournamentNewGameChoice{.team1Name = "Alpha", .team2Name = "Beta"};
  h.guardAnswer.reset();
  QTest::mouseClick(screen->newGameButton(), Qt::LeftButton);
  settle();
  // The second try has a full answer from the sheet, but the guard question is cancelled. That
  // question belongs to mixed doubles alone, so nothing is stored there, while classic goes on and
  // stores its game.
  EXPECT_EQ(storedGames().empty(), isDm());
}

TEST_P(TournamentTwins, OpeningACardAndItsSummaryReloadsAfterwards) {
  storeThreeGames();
  const Tournament t = h.storeTournament(isDm());
  auto* screen = h.open(isDm(), t);
  settle();
  EXPECT_FALSE(screen->gameRows().rowAt(0).hasSummary);  // ongoing
  EXPECT_EQ(buttonCount(screen, 0), 3);
  // The point has to lie on the card but beside its buttons, because a click on a button would
  // start that button's action and not open the game.
  clickCard(screen, lastIndex(screen), QPoint(60, 60));
  settle();
  ASSERT_EQ(h.log.opened.size(), 1);
  EXPECT_EQ(h.log.opened[0].id, "g1");
  ASSERT_TRUE(lastRow(screen).hasSummary);
  // The summary button exists for the finished game g1 and not for the ongoing one in the first
  // row, so the action is looked up on the last row.
  clickButton(screen, lastIndex(screen), TournamentGameAction::summary);
  settle();
  ASSERT_EQ(h.log.summaries.size(), 1);
  EXPECT_EQ(h.log.summaries[0].id, "g1");
}

TEST_P(TournamentTwins, AFailedDeleteSaysSoAndShowsTheGameAgain) {
  storeThreeGames();
  const Tournament t = h.storeTournament(isDm());
  auto* screen = h.open(isDm(), t);
  settle();
  // Set after the page has loaded, so that the deletion is what fails.
  h.prefs.setWriteFailure([](const QString&) { return true; });
  clickButton(screen, 0, TournamentGameAction::remove);
  settle();
  auto* dialog = qobject_cast<PopupRoute*>(h.current());
  ASSERT_NE(dialog, nullptr);
  for (auto* b : dialog->view()->findChildren<QPushButton*>()) {
    if (b->text() == AppLocale::s().delete_()) QTest::mouseClick(b, Qt::LeftButton);
  }
  settle();
  EXPECT_TRUE(h.snack().startsWith(AppLocale::s().deleteFailed())) << h.snack().toStdString();
  // The full list with its old numbers is back: a game that is still stored must not stay hidden
  // after a failed delete.
  EXPECT_EQ(numbers(screen), (QStringList{"#3", "#2", "#1"}));
}

TEST_P(TournamentTwins, AFailedNewGameWriteOpensNoLiveScreen) {
  const Tournament t = h.storeTournament(isDm());
  auto* screen = h.open(isDm(), t);
  settle();
  // The data folder is gone and a plain file stands in its place: nothing can be written there.
  const QString folder = h.classic->paths().dataDir();
  // The folder is made unusable after the page has loaded. Without its game on disk the page must
  // show the save error, open no live screen and list no game.
  ASSERT_TRUE(QDir(folder).removeRecursively());
  QFile blocker(folder);
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  h.sheetAnswer = TournamentNewGameChoice{.team1Name = "Alpha", .team2Name = "Beta"};
  QTest::mouseClick(screen->newGameButton(), Qt::LeftButton);
  settle();
  EXPECT_TRUE(h.log.live.isEmpty());
  EXPECT_TRUE(h.snack().startsWith(AppLocale::s().saveFailed())) << h.snack().toStdString();
  EXPECT_TRUE(screen->gameRows().empty());
  // Puts a real folder back in place of the file before the harness is torn down.
  QFile::remove(folder);
  QDir().mkpath(folder);
}

INSTANTIATE_TEST_SUITE_P(Twins, TournamentTwins, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "mixedDoubles" : "classic"; });

// ---- game card outcomes

struct CardCase {
  // Empty red and yellow values mean a game without points. The two winner flags mark the side
  // that won and do not depend on which team is tracked.
  const char* name;
  GameStatus status;
  std::optional<std::int64_t> red;
  std::optional<std::int64_t> yellow;
  std::optional<QString> tracked;
  const char* chipKey;  // "win", "loss", "completed", "ongoing"
  bool redWinner;
  bool yellowWinner;
};

class TournamentCardTest : public ::testing::TestWithParam<CardCase> {
 protected:
  // The expected texts are in English, so the language is fixed for the length of each test.
  testing::ScopedLanguage language{QStringLiteral("en")};
};

TEST_P(TournamentCardTest, ShowsTheResultForTheTrackedTeam) {
  const CardCase& c = GetParam();
  Game game = tgame("g", "Reds", "Yellows", 5, c.status);
  const AppStrings& s = AppLocale::s();
  const TournamentGameRow row = tournamentGameRow(
      {.game = game, .number = 2, .redScore = c.red, .yellowScore = c.yellow, .trackedTeamName = c.tracked}, s);
  const QString chip = QString::fromLatin1(c.chipKey);
  // The key picks the text of the status chip; a key other than the first three falls through to
  // "ongoing". The trophy goes with a win of the tracked team alone.
  const QString expected = chip == u"win"    ? QStringLiteral("🏆 ") + s.win()
                           : chip == u"loss" ? s.loss()
                           : chip == u"completed" ? s.completed()
                                                  : s.ongoing();
  EXPECT_EQ(row.status, expected);
  EXPECT_EQ(row.red.isWinner, c.redWinner);
  EXPECT_EQ(row.yellow.isWinner, c.yellowWinner);
  EXPECT_EQ(row.number, "#2");
  // The date is day 5 of March 2026, given to tgame above, in the order day, month, year.
  EXPECT_EQ(row.info, "8 ends • 05.03.2026");
}

// The same 6:4 gives three different chips: a loss when yellow is tracked, a win when red is, and
// plain "completed" with no tracked team, while red is marked as the winner in all three. A tie or
// a game without points has no winner and no win or loss, and an ongoing 3:1 marks no winner yet.
INSTANTIATE_TEST_SUITE_P(
    Cases, TournamentCardTest,
    ::testing::Values(
        CardCase{"trackedYellowLoses", GameStatus::completed, 6, 4, QStringLiteral("Yellows"), "loss", true, false},
        CardCase{"trackedRedWins", GameStatus::completed, 6, 4, QStringLiteral("Reds"), "win", true, false},
        CardCase{"untracked", GameStatus::completed, 6, 4, std::nullopt, "completed", true, false},
        CardCase{"tieTracked", GameStatus::completed, 5, 5, QStringLiteral("Reds"), "completed", false, false},
        CardCase{"ongoing", GameStatus::ongoing, 3, 1, QStringLiteral("Reds"), "ongoing", false, false},
        CardCase{"noPoints", GameStatus::completed, std::nullopt, std::nullopt, QStringLiteral("Reds"), "completed", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The colour of the first team is stored apart from its side. With "blue" set, the red side is
// drawn in blue, and the yellow side, which has no colour set here, keeps yellow.
TEST(TournamentCard, NoPointsShowADashAndBlueColoursTheRedSide) {
  testing::ScopedLanguage language(QStringLiteral("en"));
  Game game = tgame("g", "Reds", "Yellows", 5);
  game.team1Color = QStringLiteral("blue");
  const TournamentGameRow row = tournamentGameRow({.game = game}, AppLocale::s());
  EXPECT_EQ(row.red.score, "—");
  EXPECT_EQ(row.yellow.score, "—");
  EXPECT_FALSE(row.red.hasScore);
  EXPECT_EQ(row.red.color, CurlingStoneColors::getColor(QStringLiteral("blue")));
  EXPECT_NE(row.red.color, CurlingStoneColors::kRed);
  EXPECT_EQ(row.yellow.color, CurlingStoneColors::kYellow);
}

TEST(TournamentHeader, RecordZeroZeroIsGreenAndNoTrackedTeamShowsOnlyGames) {
  testing::ScopedLanguage language(QStringLiteral("en"));
  Tournament t;
  t.name = QStringLiteral("Cup");
  t.location = QStringLiteral("   ");
  t.createdAt = DateTime::local(2026, 3, 5, 10);
  TournamentHeroHeader tracked({.tournament = t.withTrackedTeam(QStringLiteral("A")),
                                .gamesCount = 3, .wins = 0, .losses = 0, .avgPercent = 71});
  ASSERT_EQ(tracked.metrics().size(), 3);
  // Wins and losses of 0 are still a record and are shown, in the win colour. With 1-2 below the
  // losses outweigh the wins and the colour is that of a loss.
  EXPECT_EQ(tracked.metrics()[1]->value(), "0-0");
  EXPECT_EQ(tracked.metrics()[1]->color(), accentColors().win);
  EXPECT_EQ(tracked.metrics()[2]->value(), "71%");
  EXPECT_EQ(tracked.factsText(), "05.03.2026");  // a blank location is not shown
  // This tournament has no tracked team, yet the record appears: the header goes by the wins and
  // losses it is given. Without them, as in the next header, the number of games is all that
  // remains.
  TournamentHeroHeader losing({.tournament = t, .gamesCount = 3, .wins = 1, .losses = 2});
  EXPECT_EQ(losing.metrics()[1]->color(), accentColors().loss);
  TournamentHeroHeader plain({.tournament = t, .gamesCount = 3});
  ASSERT_EQ(plain.metrics().size(), 1);
  EXPECT_EQ(plain.metrics()[0]->value(), "3");
  EXPECT_EQ(plain.trackedText(), AppLocale::s().trackedTeamNotSet());
}

// The tracked team's name stays whole in the header: beside "Tracked team: " where both fit,
// under it where they do not.
struct TrackedNameCase {
  const char* name;
  const char* language;
  int width;
  bool oneLine;
};
class TrackedNameTest : public ::testing::TestWithParam<TrackedNameCase> {};

// Opens the page at the given window width and checks two things: the name is shown uncut, and the
// text takes the expected number of lines.
TEST_P(TrackedNameTest, HeaderShowsTheWholeTrackedName) {
  const TrackedNameCase& c = GetParam();
  TournamentHarness h(QString::fromLatin1(c.language), {c.width, 860});
  const QString team = QStringLiteral("Northern Lights Curling Club");
  const Tournament t = h.storeTournament(false, team);
  auto* screen = h.open(false, t);
  settle();
  TournamentHeroHeader* header = screen->header();
  EXPECT_EQ(header->trackedShownText(), team);
  QWidget* text = header->trackedChip()->findChild<QWidget*>(QStringLiteral("trackedTeamText"));
  ASSERT_NE(text, nullptr);
  const int line = text->fontMetrics().height();
  // The line count is judged by height: less than two line heights means one line. With a line of
  // 16 pixels, a text of 20 counts as one line and one of 32 as two.
  EXPECT_EQ(text->height() < 2 * line, c.oneLine) << text->height();
}

// The same long name has to wrap at 360 and to fit beside its caption at 900, in both languages,
// since the caption's length differs between them.
INSTANTIATE_TEST_SUITE_P(Widths, TrackedNameTest,
                         ::testing::Values(TrackedNameCase{"ru360", "ru", 360, false},
                                           TrackedNameCase{"en360", "en", 360, false},
                                           TrackedNameCase{"ru900", "ru", 900, true},
                                           TrackedNameCase{"en900", "en", 900, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora::test
