// A user's page of the inspector: the teams and tournaments tabs, and the tournament statistics.

#include "admin_user_page_fixture.h"

namespace brumora::admin_page_test {
namespace {

// --- teams and tournaments ----------------------------------------------------------------------

TEST_F(AdminUserPage, TeamCardsLabelEachPlayersRole) {
  backend.adminTeams[kUser] = json::Array{
      obj(R"({"name":"Шестеро","players":["A","B","C","D","E","F"]})"),
      obj(R"({"name":"Пара","discipline":"double_mixed","players":["M","W"]})"),
      obj(R"({"name":"Пустая"})"),
  };
  AdminUserGamesSheet* page = openLoaded();
  page->showTab(AdminUserGamesSheet::teamsTab);
  AdminUserTeamsTab* tab = page->teamsTabWidget();
  EXPECT_EQ(chipTexts([tab](DisciplineFilter f) { return tab->chip(f); }),
            (QStringList{"Все (3)", "Классика (2)", "Дабл-микст (1)"}));
  const QList<QWidget*> cards = tab->cards()->content()->findChildren<QWidget*>(QStringLiteral("adminTeamCard"));
  ASSERT_EQ(cards.size(), 3);
  const auto chipsOf = [](QWidget* card) {
    QStringList labels;
    for (QWidget* chip : card->findChildren<QWidget*>(QStringLiteral("adminPlayerChip"))) labels << chip->accessibleName();
    return labels;
  };
  EXPECT_EQ(chipsOf(cards[0]), (QStringList{"A (Скип)", "B (Вице)", "C (Второй)", "D (Лид)", "E (Запасной)", "F (Игрок 6)"}));
  EXPECT_EQ(chipsOf(cards[1]), (QStringList{"M (Игрок 1)", "W (Игрок 2)"}));
  EXPECT_TRUE(chipsOf(cards[2]).isEmpty());
  bool noPlayersText = false;
  for (QLabel* label : cards[2]->findChildren<QLabel*>()) noPlayersText |= label->text() == QStringLiteral("Игроки не указаны");
  EXPECT_TRUE(noPlayersText);
  QTest::mouseClick(tab->chip(DisciplineFilter::dm), Qt::LeftButton);
  EXPECT_EQ(tab->cards()->content()->findChildren<QWidget*>(QStringLiteral("adminTeamCard")).size(), 1);
}

TEST_F(AdminUserPage, TournamentsListTheirGamesAndOpenTheWholeTournamentsStatistics) {
  backend.store(kUser, gameItem({.id = QStringLiteral("g1"), .red = QStringLiteral("A"), .yellow = QStringLiteral("B"),
                                 .finalScore = std::pair{6, 4}}));
  backend.store(kUser, gameItem({.id = QStringLiteral("g2"), .red = QStringLiteral("C"), .yellow = QStringLiteral("A"),
                                 .dm = true, .tournamentId = QStringLiteral("t1")}));
  backend.store(kUser, gameItem({.id = QStringLiteral("g3"), .deleted = true}));
  backend.store(kUser, gameItem({.id = QStringLiteral("g4")}));
  backend.adminTournaments[kUser] = json::Array{
      obj(R"({"id":"t1","name":"Кубок","date":"2026-02-01T10:00:00","teams":["Север"],"gameIds":["g1","g3"]})"),
      obj(R"({"id":"t2","name":"Пустой","gameIds":["g3"]})"),
  };
  AdminUserGamesSheet* page = openLoaded();
  page->showTab(AdminUserGamesSheet::tournamentsTab);
  AdminUserTournamentsTab* tab = page->tournamentsTabWidget();
  QWidget* t1 = tab->cards()->content()->findChild<QWidget*>(QStringLiteral("tournament:t1"));
  QWidget* t2 = tab->cards()->content()->findChild<QWidget*>(QStringLiteral("tournament:t2"));
  ASSERT_NE(t1, nullptr);
  ASSERT_NE(t2, nullptr);
  // Linked by its ids and by the game's tournament id; the deleted game is not.
  EXPECT_NE(t1->findChild<QWidget*>(QStringLiteral("adminTournamentGame:g1")), nullptr);
  EXPECT_NE(t1->findChild<QWidget*>(QStringLiteral("adminTournamentGame:g2")), nullptr);
  EXPECT_EQ(t1->findChild<QWidget*>(QStringLiteral("adminTournamentGame:g3")), nullptr);
  EXPECT_EQ(t1->findChild<QWidget*>(QStringLiteral("adminTournamentGame:g4")), nullptr);
  QStringList texts;
  for (QLabel* label : t1->findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains(QStringLiteral("Дата: 2026-02-01")));
  EXPECT_TRUE(texts.contains(QStringLiteral("Команды турнира (1):")));
  EXPECT_TRUE(texts.contains(QStringLiteral("Матчи в турнире (2):")));
  EXPECT_TRUE(texts.contains(QStringLiteral("Счет: 6 : 4")));
  EXPECT_NE(t2->findChild<QLabel*>(QStringLiteral("adminNoTournamentGames")), nullptr);

  // A tournament without a game left: the snack bar, nothing opens.
  t2->findChild<QPushButton*>(QStringLiteral("adminTournamentStats"))->click();
  ASSERT_TRUE(waitUntil([this] { return !snacks.messages.isEmpty(); }));
  EXPECT_EQ(snacks.messages, QStringList{"В турнире пока нет завершенных матчей с бросками"});
  EXPECT_EQ(top(), page);

  server.clearRequests();
  t1->findChild<QPushButton*>(QStringLiteral("adminTournamentStats"))->click();
  auto* menu = waitForTop<StatsMenuScreen>();
  ASSERT_NE(menu, nullptr);
  QStringList fetched;
  for (const FakeRequest& r : server.requests())
    if (isItemRequest(r)) fetched << QString::fromLatin1(r.query);
  EXPECT_EQ(fetched.size(), 2);
  EXPECT_TRUE(fetched[0].contains(QLatin1String("g1")));
  EXPECT_TRUE(fetched[1].contains(QLatin1String("g2")));
  const StatsMenuInputs& in = menu->inputs();
  ASSERT_EQ(in.games.size(), 2u);
  EXPECT_EQ(in.shots.size(), 4u);
  ASSERT_TRUE(in.endScores.has_value());
  EXPECT_EQ(in.endScores->size(), 4u);
  // One listed team: red is it, yellow the first loaded game's yellow side.
  EXPECT_EQ(in.redTeamName, QStringLiteral("Север"));
  EXPECT_EQ(in.yellowTeamName, QStringLiteral("B"));
  EXPECT_EQ(in.trackedTeamName, QStringLiteral("Север"));
  EXPECT_EQ(in.title, QStringLiteral("Кубок"));
  EXPECT_TRUE(in.blankTransfersHammer);
  QStringList names;
  for (const Team& team : in.teams) names << team.name;
  EXPECT_EQ(names, (QStringList{"A", "B", "C"}));
}

TEST_F(AdminUserPage, TournamentGameButtonsOpenThatGame) {
  backend.store(kUser, gameItem({.id = QStringLiteral("g1"), .tournamentId = QStringLiteral("t1")}));
  backend.adminTournaments[kUser] = json::Array{obj(R"({"id":"t1","name":"Кубок"})")};
  AdminUserGamesSheet* page = openLoaded();
  page->showTab(AdminUserGamesSheet::tournamentsTab);
  QWidget* t1 = page->tournamentsTabWidget()->cards()->content()->findChild<QWidget*>(QStringLiteral("tournament:t1"));
  ASSERT_NE(t1, nullptr);
  t1->findChild<QToolButton*>(QStringLiteral("adminGameReplay:g1"))->click();
  ASSERT_NE(waitForTop<GameReviewScreen>(), nullptr);
  root.navigator().pop();
  settle();
  t1 = page->tournamentsTabWidget()->cards()->content()->findChild<QWidget*>(QStringLiteral("tournament:t1"));
  t1->findChild<QToolButton*>(QStringLiteral("adminGameStats:g1"))->click();
  ASSERT_NE(waitForTop<StatsMenuScreen>(), nullptr);
}

TEST(AdminTournamentSides, TheListedTeamsElseTheFirstGamesSides) {
  Game first;
  first.redTeamName = QStringLiteral("R");
  first.yellowTeamName = QStringLiteral("Y");
  AdminTournament t;
  const auto sides = [&] {
    const TournamentSides s = tournamentSides(t, first);
    return QStringList{s.red, s.yellow};
  };
  EXPECT_EQ(sides(), (QStringList{"R", "Y"}));
  t.teams = {QStringLiteral("A")};
  EXPECT_EQ(sides(), (QStringList{"A", "Y"}));
  t.teams = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
  EXPECT_EQ(sides(), (QStringList{"A", "B"}));
}

}  // namespace
}  // namespace brumora::admin_page_test
