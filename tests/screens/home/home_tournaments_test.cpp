/*
 * Tests the home screen's tournament strip, the sheet that creates a tournament and the way to the
 * full list. Changes are made through the screen or straight in a store, and the cards are then
 * compared with what the store holds. Several tests replace the tournament page with a hook that
 * records its request and returns at once, so opening and closing happen within one settle. Others
 * hold on to card widgets across a change, to show which were kept, removed or made late.
 */
#include "screens/home/home_screen.h"

#include "home_test_support.h"
#include "screens/home/new_tournament_modal.h"
#include "screens/home/tournaments_list_screen.h"
#include "screens/home/home_widgets.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace brumora {
namespace {

using home_test::game;
using home_test::HomeWindow;
using home_test::settle;
using home_test::tournament;

// Keeps the order, so comparing the result also checks the order of the strip.
QStringList ids(const std::vector<Tournament>& list) {
  QStringList out;
  for (const Tournament& t : list) out << t.id;
  return out;
}

// Searches the top route alone, so it gives null when the sheet is not the page in front.
NewTournamentModal* sheetOf(HomeWindow& w) { return w.currentPage()->findChild<NewTournamentModal*>(); }

void fillAndCreate(HomeWindow& w, const QString& name, const QString& place = {}) {
  NewTournamentModal* sheet = sheetOf(w);
  // A failed assertion leaves this helper but not the calling test, which then goes on to its own
  // checks.
  ASSERT_NE(sheet, nullptr);
  QTest::keyClicks(sheet->nameField(), name);
  // An empty place types nothing and leaves the field as it was.
  QTest::keyClicks(sheet->locationField(), place);
  QTest::mouseClick(sheet->createButton(), Qt::LeftButton);
  settle();
}

// The strip follows the store card by card: a tournament changed elsewhere is shown again on its
// own card, the others stay as they are, and Tab still goes through the cards in their order.
TEST(HomeTournaments, ChangesElsewhereTouchOnlyTheirCardsAndKeepTheTabOrder) {
  HomeWindow w;
  GameStore& store = w.stores.classic->gameStore();
  for (int i = 1; i <= 4; ++i) store.addTournament(tournament(QStringLiteral("t%1").arg(i), QStringLiteral("Cup %1").arg(i)));
  HomeScreen* home = w.open();
  ASSERT_EQ(home->tournamentCards().size(), 4);
  // Guarded pointers become null when a card is destroyed. A card that was made again is therefore
  // noticed, even if the new one happened to get the old address.
  QList<QPointer<QWidget>> before;
  for (QWidget* card : home->tournamentCards()) before << card;
  // The second entry, "t2". It is copied and changed, so the screen's own list stays as it was
  // until the store reports the update.
  Tournament renamed = home->tournaments()[1];
  renamed.name = QStringLiteral("Spring Open");
  store.updateTournament(renamed);
  settle();
  const QList<QWidget*> after = home->tournamentCards();
  ASSERT_EQ(after.size(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(after[i], before[i].data()) << "card " << i << " was made again";
  QStringList texts;
  // The card was kept, so its labels have to be looked at to see that it took on the new name.
  for (QLabel* label : after[1]->findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains(QStringLiteral("Spring Open"))) << texts.join(u'|').toStdString();

  // One card has to go and one to come in the same settle: t1 to t4 become t1, t2, t4, t5.
  store.deleteTournament(QStringLiteral("t3"));
  store.addTournament(tournament(QStringLiteral("t5"), QStringLiteral("Cup 5")));
  settle();
  EXPECT_EQ(ids(home->tournaments()), (QStringList{"t1", "t2", "t4", "t5"}));
  const QList<QWidget*> cards = home->tournamentCards();
  ASSERT_EQ(cards.size(), 4);
  EXPECT_EQ(cards[0], before[0].data());
  // "t4" has moved from the fourth place to the third but must still be the same widget.
  EXPECT_EQ(cards[2], before[3].data());
  // The removed card may be destroyed already or just hidden while it waits for deletion. Either
  // will do.
  EXPECT_TRUE(before[2].isNull() || !before[2]->isVisible());
  // Tab from the section's last link: each card, then its close button, in the strip's order.
  home->newTournamentLink()->setFocus(Qt::TabFocusReason);
  // Two presses for each of the four cards. The new "t5" must come last, although its widget was
  // made after the others.
  for (QWidget* card : cards) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), card);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<TournamentCard*>(card)->closeButton());
  }
}

// A strip of many tournaments makes the cards in view and a few more, and the rest as they are
// reached: by Tab, by the arrows and by scrolling; it still scrolls as far as all of them reach,
// and a card made late opens and follows a change of its own tournament.
TEST(HomeTournaments, ALongStripMakesItsCardsAsTheyAreReached) {
  HomeWindow w;
  GameStore& store = w.stores.classic->gameStore();
  // Far more than fit into a window 420 wide, so most of the cards start out of view.
  constexpr int kCount = 60;
  for (int i = 0; i < kCount; ++i) store.addTournament(tournament(QStringLiteral("t%1").arg(i), QStringLiteral("Cup %1").arg(i)));
  std::vector<QString> opened;
  w.openTournament = [&](OpenTournamentRequest r) -> QCoro::Task<> {
    opened.push_back(r.tournament.id);
    co_return;
  };
  HomeScreen* home = w.open();
  ASSERT_EQ(home->tournaments().size(), static_cast<size_t>(kCount));
  // Counts afresh at each call, because cards are added while the test runs.
  const auto made = [&] { return static_cast<int>(home->tournamentCards().size()); };
  // At least two cards are needed to measure the distance between neighbours below.
  ASSERT_GT(made(), 1);
  EXPECT_LT(made(), 20) << "cards far out of view are not made";
  // A scroll area holds its content inside a viewport, so the way up from a card is the content,
  // the viewport and then the area itself. The cast gives null if the cards are nested in another
  // way.
  auto* strip = qobject_cast<QScrollArea*>(home->tournamentCards().first()->parentWidget()->parentWidget()->parentWidget());
  ASSERT_NE(strip, nullptr);
  // The distance from one card's left edge to the next, which is one card and one gap.
  const int pitch = home->tournamentCards()[1]->x() - home->tournamentCards()[0]->x();
  // From the first left edge to the last there are 59 such steps for 60 cards, so the content has
  // to be at least that wide although few cards exist yet.
  EXPECT_GE(strip->widget()->width(), kCount * pitch - pitch) << "the strip reaches its last tournament";
  // The scroll bar the overflow brings lies below the cards, not over their lower edge.
  for (QWidget* card : home->tournamentCards()) {
    // The lower edge is measured in the viewport's coordinates. The scroll bar lies outside the
    // viewport, so a card that fits inside it is not covered.
    EXPECT_LE(card->mapTo(strip->viewport(), QPoint(0, card->height())).y(), strip->viewport()->height());
  }

  // Tab: each card, then its close button, well beyond those made at first.
  home->newTournamentLink()->setFocus(Qt::TabFocusReason);
  // Goes through 25 cards, while fewer than 20 were made at first, so some have to be made during
  // the walk.
  for (int i = 0; i < 25; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Fetched again at each step, since moving the focus may have added cards.
    const QList<QWidget*> cards = home->tournamentCards();
    ASSERT_GT(cards.size(), i);
    ASSERT_EQ(QApplication::focusWidget(), cards[i]) << "card " << i;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), static_cast<TournamentCard*>(cards[i])->closeButton()) << "card " << i;
  }
  // The arrows go on from there, and Enter opens the card reached.
  home->tournamentCards()[24]->setFocus(Qt::TabFocusReason);
  for (int i = 25; i < 35; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    // Asking by value gives null for a card that does not exist, so a missing one fails the check
    // instead of reading past the end of the list.
    ASSERT_EQ(QApplication::focusWidget(), home->tournamentCards().value(i)) << "card " << i;
  }
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  settle();
  ASSERT_EQ(opened.size(), 1u);
  // Ten steps to the right from card 24 end on card 34, and the ids count from 0.
  EXPECT_EQ(opened[0], QStringLiteral("t34"));

  // Scrolling to the end makes the last card; it shows a rename of its tournament.
  strip->horizontalScrollBar()->setValue(strip->horizontalScrollBar()->maximum());
  settle();
  // The jump to the end skips over cards that were never in view, and they must have been made
  // too.
  ASSERT_EQ(made(), kCount);
  Tournament last = home->tournaments().back();
  last.name = QStringLiteral("Final Cup");
  store.updateTournament(last);
  settle();
  // The rename must change the last card in place, neither adding a card nor dropping one.
  ASSERT_EQ(made(), kCount);
  QStringList texts;
  for (QLabel* label : home->tournamentCards().back()->findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains(QStringLiteral("Final Cup"))) << texts.join(u'|').toStdString();
  // Cards were made at different times and in different ways, so every one is checked against the
  // tournament at its own position.
  for (int i = 0; i < kCount; ++i) {
    QStringList names;
    for (QLabel* label : home->tournamentCards()[i]->findChildren<QLabel*>()) names << label->text();
    EXPECT_TRUE(names.contains(home->tournaments()[static_cast<size_t>(i)].name)) << "card " << i;
  }
}

TEST(HomeTournaments, ANewTournamentIsStoredOpenedWithNoGamesAndInTheStripAfterClosing) {
  HomeWindow w;
  // A game that has nothing to do with the new tournament. It shows that the empty games list in
  // the request is not just a copy of an empty store.
  w.stores.classic->gameStore().addGame(game("g1", "A", "B"));
  std::vector<OpenTournamentRequest> opened;
  std::vector<size_t> cardsWhileOpen;
  // Declared ahead of the hook, which refers to it, and filled in once the window has opened. The
  // hook does not run before the link is clicked.
  HomeScreen* home = nullptr;
  w.openTournament = [&](OpenTournamentRequest r) -> QCoro::Task<> {
    opened.push_back(r);
    // Taken while the tournament page would be open, to show that the strip already holds the new
    // tournament by then.
    cardsWhileOpen.push_back(home->tournaments().size());
    co_return;
  };
  home = w.open({home_test::team("Ice")});
  QTest::mouseClick(home->newTournamentLink(), Qt::LeftButton);
  settle();
  // The spaces round the name are typed on purpose and must be gone from the stored one.
  fillAndCreate(w, QStringLiteral(" Winter Cup "), QStringLiteral("Sochi"));
  const std::vector<Tournament> stored = w.stores.classic->tournaments().load();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].name, QStringLiteral("Winter Cup"));
  EXPECT_EQ(stored[0].location, QStringLiteral("Sochi"));
  EXPECT_FALSE(stored[0].trackedTeamName);
  EXPECT_DOUBLE_EQ(stored[0].defaultButtonRadiusFeet, 1.6);
  EXPECT_EQ(stored[0].id.size(), 36);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].tournament.id, stored[0].id);
  // An empty list and no list are different answers here: the request must say that there are no
  // games, not leave the question open.
  ASSERT_TRUE(opened[0].games);
  EXPECT_TRUE(opened[0].games->empty());
  EXPECT_FALSE(opened[0].discipline.isMixedDoubles());
  EXPECT_EQ(cardsWhileOpen[0], 1u) << "the strip is read before the page opens";
  EXPECT_EQ(home->tournamentCards().size(), 1);
  // The tournament must not have reached the other discipline's store.
  EXPECT_TRUE(w.stores.dm->tournaments().load().empty());
}

TEST(HomeTournaments, ClosingTheSheetCreatesNothing) {
  HomeWindow w;
  HomeScreen* home = w.open();
  QTest::mouseClick(home->newTournamentLink(), Qt::LeftButton);
  settle();
  // A name is typed first, so that there is something the sheet could have saved on closing.
  QTest::keyClicks(sheetOf(w)->nameField(), QStringLiteral("Cup"));
  // Leaves the sheet through the navigator, without its create button.
  w.root().navigator().maybePop();
  settle();
  EXPECT_TRUE(w.stores.classic->tournaments().load().empty());
  EXPECT_EQ(w.currentRouteName(), QStringLiteral("home"));
}

TEST(HomeTournaments, MixedDoublesReadsItsTeamsFirstAndStoresInItsOwnStore) {
  HomeWindow w(QStringLiteral("en"), {420, 800}, GameDiscipline::doubleMixed);
  DmTeam pair;
  pair.name = QStringLiteral("Ivanova / Petrov");
  // The pair is in the store, while the shell passes a classic team to the screen below. The
  // picker has to be offered the pair and not that team.
  w.stores.dm->teams().save({pair});
  std::vector<TrackedTeamQuestion> asked;
  w.pickTeam = [&](TrackedTeamQuestion p) -> QCoro::Task<std::optional<QString>> {
    asked.push_back(p);
    // Chooses the first pair, or nothing if none was offered, so a missing pair shows up as a
    // missing tracked team.
    co_return p.dmTeams.empty() ? std::nullopt : std::optional(p.dmTeams[0].name);
  };
  std::vector<OpenTournamentRequest> opened;
  w.openTournament = [&](OpenTournamentRequest r) -> QCoro::Task<> {
    opened.push_back(r);
    co_return;
  };
  HomeScreen* home = w.open({home_test::team("Classic")});
  QTest::mouseClick(home->newTournamentLink(), Qt::LeftButton);
  settle();
  QTest::mouseClick(sheetOf(w)->teamBox(), Qt::LeftButton, {}, QPoint(30, 20));
  settle();
  ASSERT_EQ(asked.size(), 1u);
  // The shell's "Classic" team must not be offered in mixed doubles.
  EXPECT_TRUE(asked[0].classicTeams.empty());
  fillAndCreate(w, QStringLiteral("DM Cup"));
  ASSERT_EQ(w.stores.dm->tournaments().load().size(), 1u);
  EXPECT_EQ(w.stores.dm->tournaments().load()[0].trackedTeamName, QStringLiteral("Ivanova / Petrov"));
  EXPECT_TRUE(w.stores.classic->tournaments().load().empty());
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(opened[0].discipline.isMixedDoubles());
  ASSERT_EQ(opened[0].roster.pairs().size(), 1u);
  EXPECT_EQ(home->tournamentCards().size(), 1);
}

TEST(HomeTournaments, AFailingAddTellsOpensNothingAndReadsTheStripAgain) {
  HomeWindow w;
  w.stores.classic->tournaments().add(tournament("t1", "Old"));
  int opened = 0;
  w.openTournament = [&](OpenTournamentRequest) -> QCoro::Task<> {
    ++opened;
    co_return;
  };
  HomeScreen* home = w.open();
  // Set after the old tournament is stored and the screen is open, so that these go through. The
  // filter looks at the key, and writes under other keys still succeed.
  w.stores.preferences.setWriteFailure([](const QString& key) { return key.contains(QStringLiteral("tournaments")); });
  QTest::mouseClick(home->newTournamentLink(), Qt::LeftButton);
  settle();
  fillAndCreate(w, QStringLiteral("Cup"));
  EXPECT_EQ(opened, 0);
  EXPECT_TRUE(w.snackMessage().startsWith(QStringLiteral("Could not save: "))) << w.snackMessage().toStdString();
  // Compared with what the store holds now, so the strip can't keep showing a tournament that was
  // not saved.
  EXPECT_EQ(ids(home->tournaments()), ids(w.stores.classic->tournaments().load()));
}

TEST(HomeTournaments, ACardHandsTheStoresGamesAndTheStripIsReadAgainOnClose) {
  HomeWindow w;
  Tournament t = tournament("t1", "Cup");
  w.stores.classic->tournaments().add(t);
  Game own = game("g1", "A", "B");
  own.tournamentId = QStringLiteral("t1");
  w.stores.classic->gameStore().addGame(own);
  // Belongs to no tournament, yet it must be part of the request as well.
  w.stores.classic->gameStore().addGame(game("g2", "C", "D"));
  w.stores.classic->teams().save({home_test::team("Ice")});
  std::vector<OpenTournamentRequest> opened;
  w.openTournament = [&](OpenTournamentRequest r) -> QCoro::Task<> {
    opened.push_back(r);
    // Stands for a change made on the tournament page. The hook then returns, which is the page
    // closing, and the strip must show two cards.
    w.stores.classic->tournaments().add(tournament("t2", "Added there"));
    co_return;
  };
  HomeScreen* home = w.open({home_test::team("Ice")});
  QTest::mouseClick(home->tournamentCards()[0], Qt::LeftButton, {}, QPoint(40, 60));
  settle();
  ASSERT_EQ(opened.size(), 1u);
  ASSERT_TRUE(opened[0].games);
  EXPECT_EQ(opened[0].games->size(), 2u) << "every game of the store; the page picks its own";
  EXPECT_EQ(opened[0].roster.classicTeams().size(), 1u);
  EXPECT_EQ(home->tournamentCards().size(), 2);
}

TEST(HomeTournaments, AllOpensTheDisciplinesListAndReadsTheStripAgainOnClose) {
  for (const GameDiscipline d : {GameDiscipline::classic, GameDiscipline::doubleMixed}) {
    // A fresh window for each discipline, so the stores of the first pass do not carry over into
    // the second.
    HomeWindow w(QStringLiteral("en"), {420, 800}, d);
    HomeScreen* home = w.open();
    QTest::mouseClick(home->tournamentsAllLink(), Qt::LeftButton);
    settle();
    const bool mixed = d == GameDiscipline::doubleMixed;
    // The two disciplines use different route names, which tells the lists apart without looking
    // into them.
    EXPECT_EQ(w.currentRouteName(), QString::fromLatin1(mixed ? TournamentsListScreen::kDmRoute
                                                              : TournamentsListScreen::kRoute));
    if (mixed) {
      // Written while the list covers the home screen, and to the store of the discipline in use,
      // as the other one would not show in this strip.
      w.stores.dm->tournaments().add(tournament("d1", "Cup"));
    } else {
      w.stores.classic->tournaments().add(tournament("t1", "Cup"));
    }
    // Closes the list, after which the tournament added meanwhile must have its card.
    w.root().navigator().maybePop();
    settle();
    EXPECT_EQ(home->tournamentCards().size(), 1);
  }
}

}  // namespace
}  // namespace brumora
