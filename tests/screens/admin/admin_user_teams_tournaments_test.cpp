// A user's page of the inspector: the teams and tournaments tabs, and the tournament statistics.

#include "admin_user_page_fixture.h"
#include "ui/typography.h"

#include <QHelpEvent>
#include <QToolTip>

namespace brumora::admin_page_test {
namespace {

// --- teams and tournaments ----------------------------------------------------------------------

TEST_F(AdminUserPage, TeamCardsLabelEachPlayersRole) {
  // Six players are one more than there are named roles, the pair has its own discipline, and the
  // last team has neither players nor a discipline.
  backend.adminTeams[kUser] = json::Array{
      obj(R"({"name":"Шестеро","players":["A","B","C","D","E","F"]})"),
      obj(R"({"name":"Пара","discipline":"double_mixed","players":["M","W"]})"),
      obj(R"({"name":"Пустая"})"),
  };
  AdminUserGamesSheet* page = openLoaded();
  page->showTab(AdminUserGamesSheet::teamsTab);
  AdminUserTeamsTab* tab = page->teamsTabWidget();
  // A team without a discipline counts as classic: the first and the last make 2, the pair makes
  // 1, and the first chip shows all 3.
  EXPECT_EQ(chipTexts([tab](DisciplineFilter f) { return tab->chip(f); }),
            (QStringList{"Все (3)", "Классика (2)", "Дабл-микст (1)"}));
  ASSERT_EQ(tab->rows()->rowCount(), 3);
  EXPECT_EQ(tab->rowLook(0).name, QStringLiteral("Шестеро"));
  // The first five places carry a role and the sixth falls back to its number. In a mixed pair
  // both players are numbered, so the first one is not called skip there.
  EXPECT_EQ(tab->rowLook(0).players,
            (QStringList{"A (Скип)", "B (Вице)", "C (Второй)", "D (Лид)", "E (Запасной)", "F (Игрок 6)"}));
  EXPECT_EQ(tab->rowLook(1).players, (QStringList{"M (Игрок 1)", "W (Игрок 2)"}));
  EXPECT_EQ(tab->rowLook(1).discipline, QStringLiteral("Дабл-микст"));
  // No players: "Игроки не указаны" instead of chips, and the card is no taller than that line.
  EXPECT_TRUE(tab->rowLook(2).players.isEmpty());
  EXPECT_LT(tab->rows()->rowRect(2).height(), tab->rows()->rowRect(0).height());
  QTest::mouseClick(tab->chip(DisciplineFilter::dm), Qt::LeftButton);
  // The filter renumbers the rows: the pair was row 1 and is row 0 once the classic teams are
  // hidden.
  EXPECT_EQ(tab->rows()->rowCount(), 1);
  EXPECT_EQ(tab->rowLook(0).name, QStringLiteral("Пара"));
}

// A name from the back end is text, never markup: cut on its card, and whole, as written, in
// its tooltip.
TEST_F(AdminUserPage, ACutNameShowsWholeAndAsWrittenInItsTooltip) {
  // The name mixes tags with an entity that is already escaped, and is long enough to be cut on
  // the card. The entity tells escaping apart from passing through: its ampersand has to be
  // escaped once more.
  const QString name = QStringLiteral("<b>Сборная</b> &amp; <img src=x> очень длинное название команды для проверки");
  json::Object team;
  team["name"] = json::str(name);
  team["players"] = json::Array{"<i>A</i>"};
  backend.adminTeams[kUser] = json::Array{team, obj(R"({"name":"Пара"})")};
  AdminUserGamesSheet* page = openLoaded();
  page->showTab(AdminUserGamesSheet::teamsTab);
  settle();
  PaintedRowList* rows = page->teamsTabWidget()->rows();
  // The tooltip shown, or none when the list turned the request down.
  const auto tipAt = [rows](QPoint point) {
    // The event goes straight to the viewport, so the test does not wait for the hover delay. It
    // carries the point twice, in the viewport's coordinates to find the row and in global ones to
    // place the tooltip.
    QHelpEvent help(QEvent::ToolTip, point, rows->viewport()->mapToGlobal(point));
    QCoreApplication::sendEvent(rows->viewport(), &help);
    // A refused request counts as no tooltip, even if the one from an earlier request is still on
    // screen with its text.
    return help.isAccepted() && QToolTip::isVisible() ? QToolTip::text() : QString();
  };
  const QRect card = rows->rowRect(0);
  EXPECT_EQ(tipAt(card.topLeft() + QPoint(20, 20)), plainToolTip(name));
  // Checks the helper's own output, because the line above compares the tooltip with that same
  // helper and would also pass if neither escaped anything.
  EXPECT_TRUE(plainToolTip(name).contains(QStringLiteral("&lt;b&gt;Сборная&lt;/b&gt; &amp;amp; &lt;img src=x&gt;")));
  // A name that fits has none.
  EXPECT_EQ(tipAt(rows->rowRect(1).topLeft() + QPoint(20, 20)), QString());
  // The player's name keeps its tags as plain characters too, with the role added after them.
  EXPECT_EQ(page->teamsTabWidget()->rowLook(0).players, QStringList{"<i>A</i> (Скип)"});
}

// Follows two tournaments from their cards to the statistics. One has only a deleted game and must
// stop at a message. The other has to load its games in full and hand them to a single menu.
TEST_F(AdminUserPage, TournamentsListTheirGamesAndOpenTheWholeTournamentsStatistics) {
  // The four games cover the ways of linking: g1 is only in the tournament's list, g2 only names
  // the tournament itself, g3 is listed but deleted, and g4 has no link at all.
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
  const int t1 = tab->rowOf(QStringLiteral("t1"));
  const int t2 = tab->rowOf(QStringLiteral("t2"));
  // rowOf() gives -1 for an id without a row, so both are checked before they are used as row
  // numbers.
  ASSERT_NE(t1, -1);
  ASSERT_NE(t2, -1);
  // Linked by its ids and by the game's tournament id; the deleted game is not.
  const AdminTournamentRowLook look = tab->rowLook(t1);
  EXPECT_EQ(look.games, (QStringList{"A vs B", "C vs A"}));
  // The scores run parallel to the games, one entry for each, so a game without a final score
  // still keeps its place.
  EXPECT_EQ(look.scores, (QStringList{"Счет: 6 : 4", ""}));
  // Only the day of the stored date and time is shown.
  EXPECT_EQ(look.date, QStringLiteral("Дата: 2026-02-01"));
  EXPECT_EQ(look.teams, QStringList{"Север"});
  // Its single listed game is the deleted g3, which leaves the tournament's card without games.
  EXPECT_TRUE(tab->rowLook(t2).games.isEmpty());
  EXPECT_TRUE(tab->rowLook(t2).date.isEmpty());

  // A tournament without a game left: the snack bar, nothing opens.
  ASSERT_TRUE(clickRowAction(tab->rows(), t2, AdminUserTournamentsTab::kTournamentStats));
  ASSERT_TRUE(waitUntil([this] { return !snacks.messages.isEmpty(); }));
  EXPECT_EQ(snacks.messages, QStringList{"В турнире пока нет завершенных матчей с бросками"});
  EXPECT_EQ(top(), page);

  // Forgets the requests made while the page loaded, so that the list below holds just those of
  // the statistics.
  server.clearRequests();
  ASSERT_TRUE(clickRowAction(tab->rows(), t1, AdminUserTournamentsTab::kTournamentStats));
  auto* menu = waitForTop<StatsMenuScreen>();
  ASSERT_NE(menu, nullptr);
  QStringList fetched;
  for (const FakeRequest& r : server.requests())
    if (isItemRequest(r)) fetched << QString::fromLatin1(r.query);
  // One full game is fetched for each linked game, in the order of the card. The deleted g3 is not
  // asked for, although the tournament lists it.
  EXPECT_EQ(fetched.size(), 2);
  EXPECT_TRUE(fetched[0].contains(QLatin1String("g1")));
  EXPECT_TRUE(fetched[1].contains(QLatin1String("g2")));
  const StatsMenuInputs& in = menu->inputs();
  ASSERT_EQ(in.games.size(), 2u);
  // The menu gets the shots of both games in one list, and their end scores in another.
  EXPECT_EQ(in.shots.size(), 4u);
  ASSERT_TRUE(in.endScores.has_value());
  EXPECT_EQ(in.endScores->size(), 4u);
  // One listed team: red is it, yellow the first loaded game's yellow side.
  EXPECT_EQ(in.redTeamName, QStringLiteral("Север"));
  // B is the yellow side of g1, the first game loaded; in g2 yellow is A.
  EXPECT_EQ(in.yellowTeamName, QStringLiteral("B"));
  EXPECT_EQ(in.trackedTeamName, QStringLiteral("Север"));
  EXPECT_EQ(in.title, QStringLiteral("Кубок"));
  EXPECT_TRUE(in.blankTransfersHammer);
  QStringList names;
  for (const Team& team : in.teams) names << team.name;
  // A plays in both games and is listed once. The tournament's own team, Север, is not among them,
  // because these names come from the games.
  EXPECT_EQ(names, (QStringList{"A", "B", "C"}));
}

// The tournament has no list of games here, so its button exists only through the tournament id
// stored in g1.
TEST_F(AdminUserPage, TournamentGameButtonsOpenThatGame) {
  backend.store(kUser, gameItem({.id = QStringLiteral("g1"), .tournamentId = QStringLiteral("t1")}));
  backend.adminTournaments[kUser] = json::Array{obj(R"({"id":"t1","name":"Кубок"})")};
  AdminUserGamesSheet* page = openLoaded();
  page->showTab(AdminUserGamesSheet::tournamentsTab);
  AdminUserTournamentsTab* tab = page->tournamentsTabWidget();
  const int t1 = tab->rowOf(QStringLiteral("t1"));
  ASSERT_NE(t1, -1);
  // The number in the action is the game's place within its tournament, not a row of the list.
  ASSERT_TRUE(clickRowAction(tab->rows(), t1, AdminUserTournamentsTab::gameReplayAction(0)));
  ASSERT_NE(waitForTop<GameReviewScreen>(), nullptr);
  // The replay has to be closed and the events settled before the list underneath can take the
  // keyboard.
  root.navigator().pop();
  settle();
  // The keyboard reaches the game's statistics too: Left from the replay button just clicked.
  tab->rows()->setFocus();
  EXPECT_EQ(tab->rows()->currentAction(), AdminUserTournamentsTab::gameReplayAction(0));
  QTest::keyClick(tab->rows(), Qt::Key_Left);
  // The statistics button stands just before the replay button of the same game, one step to the
  // left, and Return then does what a click would.
  EXPECT_EQ(tab->rows()->currentAction(), AdminUserTournamentsTab::gameStatsAction(0));
  QTest::keyClick(tab->rows(), Qt::Key_Return);
  ASSERT_NE(waitForTop<StatsMenuScreen>(), nullptr);
}

// Tries no listed team, one and three. Each side is filled on its own, so a missing team is
// replaced by that side of the first game.
TEST(AdminTournamentSides, TheListedTeamsElseTheFirstGamesSides) {
  Game first;
  first.redTeamName = QStringLiteral("R");
  first.yellowTeamName = QStringLiteral("Y");
  AdminTournament t;
  // The lambda holds the tournament by reference, so each call sees the teams set just before it.
  const auto sides = [&] {
    const TournamentSides s = tournamentSides(t, first);
    return QStringList{s.red, s.yellow};
  };
  EXPECT_EQ(sides(), (QStringList{"R", "Y"}));
  t.teams = {QStringLiteral("A")};
  EXPECT_EQ(sides(), (QStringList{"A", "Y"}));
  // Teams past the second have no side to take, so C is left out.
  t.teams = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
  EXPECT_EQ(sides(), (QStringList{"A", "B"}));
}

}  // namespace
}  // namespace brumora::admin_page_test
