#include "screens/home/home_screen.h"

#include "home_test_support.h"
#include "screens/home/new_tournament_modal.h"
#include "screens/home/tournaments_list_screen.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace brumora {
namespace {

using home_test::game;
using home_test::HomeWindow;
using home_test::settle;
using home_test::tournament;

QStringList ids(const std::vector<Tournament>& list) {
  QStringList out;
  for (const Tournament& t : list) out << t.id;
  return out;
}

NewTournamentModal* sheetOf(HomeWindow& w) { return w.currentPage()->findChild<NewTournamentModal*>(); }

void fillAndCreate(HomeWindow& w, const QString& name, const QString& place = {}) {
  NewTournamentModal* sheet = sheetOf(w);
  ASSERT_NE(sheet, nullptr);
  QTest::keyClicks(sheet->nameField(), name);
  QTest::keyClicks(sheet->locationField(), place);
  QTest::mouseClick(sheet->createButton(), Qt::LeftButton);
  settle();
}

TEST(HomeTournaments, ANewTournamentIsStoredOpenedWithNoGamesAndInTheStripAfterClosing) {
  HomeWindow w;
  w.stores.classic->gameStore().addGame(game("g1", "A", "B"));
  std::vector<OpenTournamentRequest> opened;
  std::vector<size_t> cardsWhileOpen;
  HomeScreen* home = nullptr;
  w.openTournament = [&](OpenTournamentRequest r) -> QCoro::Task<> {
    opened.push_back(r);
    cardsWhileOpen.push_back(home->tournaments().size());
    co_return;
  };
  home = w.open({home_test::team("Ice")});
  QTest::mouseClick(home->newTournamentLink(), Qt::LeftButton);
  settle();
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
  ASSERT_TRUE(opened[0].games);
  EXPECT_TRUE(opened[0].games->empty());
  EXPECT_FALSE(opened[0].discipline.isMixedDoubles());
  EXPECT_EQ(cardsWhileOpen[0], 1u) << "the strip is read before the page opens";
  EXPECT_EQ(home->tournamentCards().size(), 1);
  EXPECT_TRUE(w.stores.dm->tournaments().load().empty());
}

TEST(HomeTournaments, ClosingTheSheetCreatesNothing) {
  HomeWindow w;
  HomeScreen* home = w.open();
  QTest::mouseClick(home->newTournamentLink(), Qt::LeftButton);
  settle();
  QTest::keyClicks(sheetOf(w)->nameField(), QStringLiteral("Cup"));
  w.root().navigator().maybePop();
  settle();
  EXPECT_TRUE(w.stores.classic->tournaments().load().empty());
  EXPECT_EQ(w.currentRouteName(), QStringLiteral("home"));
}

TEST(HomeTournaments, MixedDoublesReadsItsTeamsFirstAndStoresInItsOwnStore) {
  HomeWindow w(QStringLiteral("en"), {420, 800}, GameDiscipline::doubleMixed);
  DmTeam pair;
  pair.name = QStringLiteral("Ivanova / Petrov");
  w.stores.dm->teams().save({pair});
  std::vector<TrackedTeamQuestion> asked;
  w.pickTeam = [&](TrackedTeamQuestion p) -> QCoro::Task<std::optional<QString>> {
    asked.push_back(p);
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
  w.stores.preferences.setWriteFailure([](const QString& key) { return key.contains(QStringLiteral("tournaments")); });
  QTest::mouseClick(home->newTournamentLink(), Qt::LeftButton);
  settle();
  fillAndCreate(w, QStringLiteral("Cup"));
  EXPECT_EQ(opened, 0);
  EXPECT_TRUE(w.snackMessage().startsWith(QStringLiteral("Could not save: "))) << w.snackMessage().toStdString();
  EXPECT_EQ(ids(home->tournaments()), ids(w.stores.classic->tournaments().load()));
}

TEST(HomeTournaments, ACardHandsTheStoresGamesAndTheStripIsReadAgainOnClose) {
  HomeWindow w;
  Tournament t = tournament("t1", "Cup");
  w.stores.classic->tournaments().add(t);
  Game own = game("g1", "A", "B");
  own.tournamentId = QStringLiteral("t1");
  w.stores.classic->gameStore().addGame(own);
  w.stores.classic->gameStore().addGame(game("g2", "C", "D"));
  w.stores.classic->teams().save({home_test::team("Ice")});
  std::vector<OpenTournamentRequest> opened;
  w.openTournament = [&](OpenTournamentRequest r) -> QCoro::Task<> {
    opened.push_back(r);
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
    HomeWindow w(QStringLiteral("en"), {420, 800}, d);
    HomeScreen* home = w.open();
    QTest::mouseClick(home->tournamentsAllLink(), Qt::LeftButton);
    settle();
    const bool mixed = d == GameDiscipline::doubleMixed;
    EXPECT_EQ(w.currentRouteName(), QString::fromLatin1(mixed ? TournamentsListScreen::kDmRoute
                                                              : TournamentsListScreen::kRoute));
    if (mixed) {
      w.stores.dm->tournaments().add(tournament("d1", "Cup"));
    } else {
      w.stores.classic->tournaments().add(tournament("t1", "Cup"));
    }
    w.root().navigator().maybePop();
    settle();
    EXPECT_EQ(home->tournamentCards().size(), 1);
  }
}

}  // namespace
}  // namespace brumora
