// A user's page of the inspector over the fake back end: the four tabs, and the statistics and
// replay of another account's games.

#include "admin_user_page_fixture.h"

namespace brumora::admin_page_test {
namespace {

// --- the page and its four lists ----------------------------------------------------------------

TEST_F(AdminUserPage, HeaderAndTabCountsWhileLoadingAndAfterWithTheFourFetchesInParallel) {
  // Two games, one of them deleted, one team and two tournaments give each tab label a known
  // count; tactics stay empty to show the empty text later.
  backend.store(kUser, gameItem({.id = QStringLiteral("g1")}));
  backend.store(kUser, gameItem({.id = QStringLiteral("g2"), .deleted = true}));
  backend.adminTeams[kUser] = json::Array{obj(R"({"name":"Ледокол","players":["A"]})")};
  backend.adminTournaments[kUser] = json::Array{obj(R"({"id":"t1","name":"Кубок"})"), obj(R"({"id":"t2"})")};
  // Every answer comes well after all four requests can have been sent.
  backend.latencyMs = 400;
  // open is used here, not openLoaded, because the zero counts and the spinner exist just while
  // the answers are outstanding.
  AdminUserGamesSheet* page = open();
  EXPECT_EQ(page->subtitleLabel()->text(), QStringLiteral("Команды: Ледокол, Пара • ID: vk_7"));
  EXPECT_EQ(tabTexts(page), (QStringList{"Матчи (0)", "Составы (0)", "Турниры (0)", "Тактика (0)"}));
  // Four requests with the loading flags still set shows that none waited for another. Sent one
  // after the other, the fourth would leave after the first three answers, and the next check
  // would fail.
  ASSERT_TRUE(waitUntil([this] { return server.requests().size() == 4; }));
  EXPECT_TRUE(page->loadingGames() && page->loadingTeams() && page->loadingTournaments() && page->loadingTactics());
  EXPECT_NE(qobject_cast<QWidget*>(page->gamesTabWidget()->shownBody()->findChild<BusyIndicator*>()), nullptr);
  QStringList paths;
  for (const FakeRequest& r : server.requests()) paths << r.path;
  // Parallel requests may arrive in any order, so the paths are sorted before they are compared.
  paths.sort();
  EXPECT_EQ(paths, (QStringList{"/admin/user/vk_7/tactics", "/admin/user/vk_7/teams", "/admin/user/vk_7/tournaments",
                                "/admin/v3/user/vk_7/items"}));
  ASSERT_TRUE(waitUntil([page] { return !page->loadingGames() && !page->loadingTactics() && !page->loadingTeams() &&
                                        !page->loadingTournaments(); }));
  // Deleted games count in the label.
  EXPECT_EQ(tabTexts(page), (QStringList{"Матчи (2)", "Составы (1)", "Турниры (2)", "Тактика (0)"}));
  page->showTab(AdminUserGamesSheet::tacticsTab);
  settle();
  EXPECT_EQ(page->tacticsTabWidget()->shownBody()->findChild<QLabel*>(QStringLiteral("adminEmptyText"))->text(),
            QStringLiteral("У пользователя пока нет сохраненных тактических досок в облаке"));

  // An Apple user without teams.
  AdminUser apple;
  // The subtitle depends on provider and teams: Apple without teams reads "Apple ID", Apple with
  // teams puts "Apple" after the names, and a user with no provider set gets the Telegram form
  // with the id.
  apple.tgUserId = QStringLiteral("apple_1");
  apple.provider = QStringLiteral("apple");
  EXPECT_EQ(userPageSubtitle(apple), QStringLiteral("Apple ID"));
  apple.teamNames = {QStringLiteral("A")};
  EXPECT_EQ(userPageSubtitle(apple), QStringLiteral("Команды: A • Apple"));
  AdminUser telegram;
  telegram.tgUserId = QStringLiteral("55");
  EXPECT_EQ(userPageSubtitle(telegram), QStringLiteral("TG ID: 55"));
}

TEST_F(AdminUserPage, FailedAndUnreadableListsEndTheirSpinnersWithTheEmptyTexts) {
  // Each list breaks in its own way: an error status, a string where an array belongs, an item
  // without its data, and a tactic whose name is a number. All four must end the spinner.
  backend.alterReply = [](const FakeRequest& r, FakeReply& reply) {
    if (r.path.endsWith(QLatin1String("/teams"))) reply = FakeReply::json(R"({"error":"down"})", 500);
    if (r.path.endsWith(QLatin1String("/tournaments"))) reply = FakeReply::json(R"({"tournaments":"many"})");
    if (r.path.endsWith(QLatin1String("/items"))) reply = FakeReply::json(R"({"items":[{"key":"game:g1","ends":"six"}]})");
    if (r.path.endsWith(QLatin1String("/tactics"))) reply = FakeReply::json(R"({"tactics":[{"name":1}]})");
  };
  AdminUserGamesSheet* page = openLoaded();
  EXPECT_EQ(tabTexts(page), (QStringList{"Матчи (0)", "Составы (0)", "Турниры (0)", "Тактика (0)"}));
  // Gives an empty string when the label is absent, so a missing label fails the comparison
  // instead of crashing the test.
  const auto emptyText = [](QWidget* body) {
    auto* label = body->findChild<QLabel*>(QStringLiteral("adminEmptyText"));
    return label ? label->text() : QString();
  };
  EXPECT_EQ(emptyText(page->gamesTabWidget()->shownBody()), QStringLiteral("У пользователя пока нет сохраненных игр в облаке"));
  EXPECT_EQ(emptyText(page->teamsTabWidget()->shownBody()),
            QStringLiteral("У пользователя пока нет сохраненных составов в облаке"));
  EXPECT_EQ(emptyText(page->tournamentsTabWidget()->shownBody()),
            QStringLiteral("У пользователя пока нет сохраненных турниров в облаке"));
  EXPECT_EQ(emptyText(page->tacticsTabWidget()->shownBody()),
            QStringLiteral("У пользователя пока нет сохраненных тактических досок в облаке"));
  // A list that fails to load is reported by its empty text alone, without a snack bar.
  EXPECT_TRUE(snacks.messages.isEmpty());
}

TEST_F(AdminUserPage, LeavingThePageDuringItsFetchesOpensAndShowsNothing) {
  // Covers leaving at two moments: with a single game's fetch running, and with the four list
  // fetches running. In both cases a late answer must not push a screen or show a message.
  backend.store(kUser, gameItem({.id = QStringLiteral("g1")}));
  AdminUserGamesSheet* page = openLoaded();
  // A game fetch under way when the page goes.
  backend.latencyMs = 150;
  ASSERT_TRUE(clickGameButton(page->gamesTabWidget(), QStringLiteral("g1"), AdminUserGamesTab::statsAction));
  // Waits until the server has the item request; popping earlier might leave before anything was
  // sent and prove nothing.
  ASSERT_TRUE(waitUntil([this] { return server.requests().constLast().path.endsWith(QLatin1String("/item")); }));
  root.navigator().pop();
  // And a whole page left while its four lists load.
  open();
  root.navigator().pop();
  // The late answers have to arrive before the checks below, or the test would pass simply because
  // nothing had come back yet.
  drainRequests();
  ASSERT_TRUE(waitUntil([this] { return root.navigator().routes().size() == 1; }));
  settle();
  EXPECT_EQ(root.navigator().routes().size(), 1);
  EXPECT_TRUE(snacks.messages.isEmpty());
}

// --- games --------------------------------------------------------------------------------------

TEST_F(AdminUserPage, GamesChipsCountTheVisibleGamesAndShowDeletedAddsTheDeleted) {
  // One classic game with a score, one deleted classic game without date or score, and one
  // mixed-doubles game: enough to tell the chip counts apart in both states of the deleted switch.
  backend.store(kUser, gameItem({.id = QStringLiteral("c1"), .red = QStringLiteral("Ледокол"),
                                 .finalScore = std::pair{5, 3}}));
  backend.store(kUser, gameItem({.id = QStringLiteral("c2"), .deleted = true, .withDate = false}));
  backend.store(kUser, gameItem({.id = QStringLiteral("d1"), .dm = true}));
  AdminUserGamesSheet* page = openLoaded();
  AdminUserGamesTab* tab = page->gamesTabWidget();
  const auto chips = [tab] { return chipTexts([tab](DisciplineFilter f) { return tab->chip(f); }); };
  // Three games are stored, but c2 is deleted and hidden, so the chips count c1 and d1: two in
  // total, one of each discipline.
  EXPECT_EQ(chips(), (QStringList{"Все (2)", "Классика (1)", "Дабл-микст (1)"}));
  EXPECT_EQ(tab->showDeletedChip()->text(), QStringLiteral("Показать удалённые"));
  const AdminGameRowLook c1 = tab->rowLook(tab->rowOf(QStringLiteral("c1")));
  EXPECT_EQ(c1.discipline, QStringLiteral("Классика"));
  EXPECT_EQ(c1.score, QStringLiteral("5 : 3"));
  EXPECT_EQ(c1.teams, QStringLiteral("Ледокол vs Yellow"));
  EXPECT_EQ(c1.date, QStringLiteral("2026-03-05"));
  EXPECT_EQ(c1.ends, QStringLiteral("Эндов: 8"));
  EXPECT_FALSE(c1.deleted);
  // A game that is not shown has row -1.
  EXPECT_EQ(tab->rowOf(QStringLiteral("c2")), -1);

  QTest::mouseClick(tab->showDeletedChip(), Qt::LeftButton);
  // With deleted games shown, c2 joins both the total and the classic count; the mixed-doubles
  // count stays at 1.
  EXPECT_EQ(chips(), (QStringList{"Все (3)", "Классика (2)", "Дабл-микст (1)"}));
  ASSERT_NE(tab->rowOf(QStringLiteral("c2")), -1);
  const AdminGameRowLook c2 = tab->rowLook(tab->rowOf(QStringLiteral("c2")));
  EXPECT_TRUE(c2.deleted);
  EXPECT_TRUE(c2.date.isEmpty());
  EXPECT_TRUE(c2.score.isEmpty());
  EXPECT_EQ(tab->rowLook(tab->rowOf(QStringLiteral("d1"))).discipline, QStringLiteral("Дабл-микст"));
  QTest::mouseClick(tab->chip(DisciplineFilter::dm), Qt::LeftButton);
  ASSERT_EQ(tab->shownGames().size(), 1);
  EXPECT_EQ(tab->shownGames()[0].id, QStringLiteral("d1"));
  QTest::mouseClick(tab->chip(DisciplineFilter::classic), Qt::LeftButton);
  // The deleted switch is still on, so the classic filter yields c1 and c2. The two filters work
  // together.
  EXPECT_EQ(tab->shownGames().size(), 2);
}

// Every tab holds the same widgets whatever the length of its list, and marking a game as
// loading repaints that game's card alone, on both tabs that show it.
TEST_F(AdminUserPage, TabsKeepTheirWidgetsWhateverTheirLengthAndAMarkRepaintsOneCard) {
  const auto widgetCounts = [](AdminUserGamesSheet* page) {
    return QList<qsizetype>{page->gamesTabWidget()->findChildren<QWidget*>().size(),
                            page->teamsTabWidget()->findChildren<QWidget*>().size(),
                            page->tournamentsTabWidget()->findChildren<QWidget*>().size(),
                            page->tacticsTabWidget()->findChildren<QWidget*>().size()};
  };
  // Covers ids from up to but not including to. Games add up in the store over several calls,
  // while teams, tournaments and tactics are replaced. After fill(0, 3) and fill(3, 120) there are
  // 120 games but 117 teams.
  const auto fill = [this](int from, int to) {
    json::Array teams;
    json::Array tournaments;
    json::Array tactics;
    for (int i = from; i < to; ++i) {
      const QString id = QStringLiteral("g%1").arg(i);
      backend.store(kUser, gameItem({.id = id, .tournamentId = QStringLiteral("t1")}));
      teams.push_back(obj(R"({"name":"Ледокол","players":["A","B"]})"));
      tactics.push_back(tacticJson("Схема", 1, 1, 0, std::nullopt));
    }
    tournaments.push_back(obj(R"({"id":"t1","name":"Кубок","teams":["A","B"]})"));
    tournaments.push_back(obj(R"({"id":"t2","name":"Второй"})"));
    backend.adminTeams[kUser] = teams;
    backend.adminTournaments[kUser] = tournaments;
    backend.adminTactics[kUser] = tactics;
  };
  fill(0, 3);
  AdminUserGamesSheet* few = openLoaded();
  // Taken with three games and compared with the page of 120: equal counts mean the cards are
  // painted and not built as widgets.
  const QList<qsizetype> fewCounts = widgetCounts(few);
  root.navigator().pop();
  settle();
  fill(3, 120);
  AdminUserGamesSheet* page = openLoaded();
  EXPECT_EQ(tabTexts(page)[0], QStringLiteral("Матчи (120)"));
  EXPECT_EQ(widgetCounts(page), fewCounts);
  // Cards measured as they come into view: End reaches the last team whole.
  page->showTab(AdminUserGamesSheet::teamsTab);
  settle();
  PaintedRowList* teamRows = page->teamsTabWidget()->rows();
  teamRows->setFocus();
  QTest::keyClick(teamRows, Qt::Key_End);
  settle();
  const int last = 116;  // the teams of the second listing
  ASSERT_EQ(teamRows->rowCount(), last + 1);
  EXPECT_EQ(teamRows->currentRow(), last);
  // The whole row must be inside the viewport. Heights are measured on the way, so a wrong
  // estimate would leave the last card partly cut off.
  EXPECT_TRUE(teamRows->viewport()->rect().contains(teamRows->rowRect(last)));
  EXPECT_EQ(teamRows->rowAt(teamRows->rowRect(last).center()), last);
  QTest::keyClick(teamRows, Qt::Key_Home);
  settle();
  // Back at the top, the first card starts 12 pixels below the edge of the viewport.
  EXPECT_EQ(teamRows->rowRect(0).top(), 12);
  page->showTab(AdminUserGamesSheet::gamesTab);
  settle();

  // One click on Statistics: the widgets stay, and only the clicked game's card is repainted.
  AdminUserGamesTab* tab = page->gamesTabWidget();
  // The keyboard on that card first, so the click itself repaints nothing else.
  const QRect card = tab->rows()->rowRect(tab->rowOf(QStringLiteral("g1")));
  QTest::mouseClick(tab->rows()->viewport(), Qt::LeftButton, {}, card.topLeft() + QPoint(4, 4));
  settle();
  // The list holds the pointers themselves, so a widget that was replaced by another is noticed
  // even if the count stays the same.
  const QList<QWidget*> before = page->findChildren<QWidget*>();
  // The delay keeps the fetch open long enough to look at the card in its loading state.
  backend.latencyMs = 200;
  ASSERT_TRUE(clickGameButton(tab, QStringLiteral("g1"), AdminUserGamesTab::statsAction));
  ASSERT_EQ(page->loadingGameId(), QStringLiteral("g1"));
  settle();
  EXPECT_EQ(tab->rows()->lastPaintedRowCount(), 1);
  EXPECT_TRUE(tab->rowLook(tab->rowOf(QStringLiteral("g1"))).loading);
  EXPECT_FALSE(tab->rowLook(tab->rowOf(QStringLiteral("g2"))).loading);
  EXPECT_EQ(page->findChildren<QWidget*>(), before);
  // The tournament showing the game marks it too, and its other games keep their buttons.
  AdminUserTournamentsTab* tournaments = page->tournamentsTabWidget();
  // The tournament card names the loading game. Below, action index 1 belongs to g1 and is gone,
  // while index 0 belongs to g0 and is still there.
  EXPECT_EQ(tournaments->rowLook(tournaments->rowOf(QStringLiteral("t1"))).loadingGames, QStringList{"g1"});
  EXPECT_FALSE(hasRowAction(tournaments->rows(), 0, AdminUserTournamentsTab::gameStatsAction(1)));
  EXPECT_TRUE(hasRowAction(tournaments->rows(), 0, AdminUserTournamentsTab::gameStatsAction(0)));
  // The statistics screen opens above the page, and the page's widgets must be unchanged after the
  // loading mark is taken off too.
  ASSERT_NE(waitForTop<StatsMenuScreen>(), nullptr);
  EXPECT_EQ(page->findChildren<QWidget*>(), before);
}

TEST_F(AdminUserPage, AUserWhoseGamesAreAllDeletedFindsNoneUntilShowDeleted) {
  // One deleted game of each discipline: the tab label still counts both, while the chips show
  // zero until the switch is clicked.
  backend.store(kUser, gameItem({.id = QStringLiteral("c1"), .deleted = true}));
  backend.store(kUser, gameItem({.id = QStringLiteral("d1"), .dm = true, .deleted = true}));
  AdminUserGamesSheet* page = openLoaded();
  AdminUserGamesTab* tab = page->gamesTabWidget();
  EXPECT_EQ(tabTexts(page)[0], QStringLiteral("Матчи (2)"));
  EXPECT_EQ(chipTexts([tab](DisciplineFilter f) { return tab->chip(f); }),
            (QStringList{"Все (0)", "Классика (0)", "Дабл-микст (0)"}));
  // The text differs from the one for a user without games, since games exist here and are merely
  // filtered out.
  EXPECT_EQ(tab->shownBody()->findChild<QLabel*>(QStringLiteral("adminEmptyText"))->text(), QStringLiteral("Матчи не найдены"));
  QTest::mouseClick(tab->showDeletedChip(), Qt::LeftButton);
  EXPECT_EQ(tab->shownGames().size(), 2);
}

TEST_F(AdminUserPage, StatisticsGetTheFetchedGameItsEndScoresAndTheUsersTeamsOfItsDiscipline) {
  // The device holds its own end scores for a game with the same id: they must not be used.
  LocalStorage& device = LocalStorage::instance(GameDiscipline::classic);
  Game deviceGame;
  deviceGame.id = QStringLiteral("c1");
  device.gameStore().addGame(deviceGame);
  device.endScores().upsert({.gameId = QStringLiteral("c1"), .endNumber = 1, .redScore = 7, .yellowScore = 0});
  // Taken after the device data is written. The check for emptiness matters, because two empty
  // snapshots would be equal and the comparison at the end would mean nothing.
  const QMap<QString, QByteArray> before = folderBytes(DataPaths::standard().dataDir());
  ASSERT_FALSE(before.isEmpty());

  backend.store(kUser, gameItem({.id = QStringLiteral("c1"), .red = QStringLiteral("Ледокол"), .yellow = QStringLiteral("Пара"),
                                 .endScores = {{1, 0}, {0, 2}, {3, 0}}}));
  backend.store(kUser, gameItem({.id = QStringLiteral("c2")}));
  // A mixed-doubles team called like the red side must not be taken for it.
  backend.store(kUser, teamItem(QStringLiteral("team:dm:p1"),
                                R"({"id":"p1","name":"Ледокол","lead":{"firstName":"D","lastName":"M"},"second":{"firstName":"X","lastName":"Y"}})"));
  backend.store(kUser, teamItem(QStringLiteral("team:t1"),
                                R"({"id":"t1","name":"Ледокол","players":[{"firstName":"Иван","lastName":"Скип","positionNumber":1}]})"));
  AdminUserGamesSheet* page = openLoaded();
  AdminUserGamesTab* tab = page->gamesTabWidget();
  // While one game is fetched only its card shows the spinner.
  backend.latencyMs = 100;
  // The item request is delayed, so the loading state can be checked between the click and the
  // opening of the menu.
  ASSERT_TRUE(clickGameButton(tab, QStringLiteral("c1"), AdminUserGamesTab::statsAction));
  settle();
  EXPECT_EQ(page->loadingGameId(), QStringLiteral("c1"));
  EXPECT_TRUE(tab->rowLook(tab->rowOf(QStringLiteral("c1"))).loading);
  EXPECT_FALSE(hasRowAction(tab->rows(), tab->rowOf(QStringLiteral("c1")), AdminUserGamesTab::statsAction));
  EXPECT_FALSE(tab->rowLook(tab->rowOf(QStringLiteral("c2"))).loading);
  EXPECT_TRUE(hasRowAction(tab->rows(), tab->rowOf(QStringLiteral("c2")), AdminUserGamesTab::statsAction));

  auto* menu = waitForTop<StatsMenuScreen>();
  ASSERT_NE(menu, nullptr);
  // The mark is cleared by the time the menu is on top, so the card has its buttons again when the
  // user comes back.
  EXPECT_EQ(page->loadingGameId(), std::nullopt);
  const StatsMenuInputs& in = menu->inputs();
  ASSERT_TRUE(in.endScores.has_value());
  ASSERT_EQ(in.endScores->size(), 3u);
  // Index 2 is end 3, stored as {3, 0}.
  EXPECT_EQ((*in.endScores)[2].redScore, 3);
  EXPECT_EQ(in.shots.size(), 2u);
  ASSERT_EQ(in.games.size(), 1u);
  EXPECT_EQ(in.games[0].id, QStringLiteral("c1"));
  EXPECT_EQ(in.title, QStringLiteral("Ледокол vs Пара"));
  EXPECT_EQ(in.redTeamName, QStringLiteral("Ледокол"));
  EXPECT_FALSE(in.trackedTeamName.has_value());
  EXPECT_FALSE(in.blankTransfersHammer);
  // Red and yellow each get an entry. Red is matched by name to the stored classic team and brings
  // its player; yellow has no stored team and is made from the name alone.
  ASSERT_EQ(in.teams.size(), 2u);
  ASSERT_EQ(in.teams[0].players.size(), 1);
  EXPECT_EQ(in.teams[0].players[0].firstName, QStringLiteral("Иван"));
  EXPECT_EQ(in.teams[1].name, QStringLiteral("Пара"));
  EXPECT_TRUE(in.teams[1].players.isEmpty());

  // Coach analytics shows this game's end scores, not the device's.
  menu->items()[3]->activate();
  auto* coach = waitForTop<CoachAnalyticsScreen>();
  ASSERT_NE(coach, nullptr);
  ASSERT_EQ(coach->endScores().size(), 3u);
  // End 1 shows 1 from the fetched game; a 7 here would mean the device's score was read.
  EXPECT_EQ(coach->endScores()[0].redScore, 1);

  // Every screen of the inspection closed again: nothing of the device's data changed.
  root.navigator().popUntilRoot();
  settle();
  EXPECT_EQ(folderBytes(DataPaths::standard().dataDir()), before);
}

TEST_F(AdminUserPage, TheReplayOpensReadOnlyAtTheFirstShotWithTheFetchedPositions) {
  // Three shots give three stone positions, so the last one can be told by its x value.
  backend.store(kUser, gameItem({.id = QStringLiteral("c1"), .shots = 3}));
  backend.store(kUser, gameItem({.id = QStringLiteral("d1"), .dm = true}));
  const QMap<QString, QByteArray> before = folderBytes(DataPaths::standard().dataDir());
  AdminUserGamesSheet* page = openLoaded();
  ASSERT_TRUE(clickGameButton(page->gamesTabWidget(), QStringLiteral("c1"), AdminUserGamesTab::replayAction));
  auto* review = waitForTop<GameReviewScreen>();
  ASSERT_NE(review, nullptr);
  EXPECT_TRUE(review->isReadOnly());
  EXPECT_EQ(review->selection().selectedEnd(), 1);
  // The replay starts at the first shot although the game has three.
  EXPECT_EQ(review->selection().selectedShot(), 1);
  ASSERT_EQ(review->selection().gamePositions().size(), 3u);
  // Index 2 is the stone of shot 3, which gameItem placed at 0.1 * 3; the same expression is used
  // so that rounding agrees.
  EXPECT_DOUBLE_EQ(review->selection().gamePositions()[2].x, 0.1 * 3);
  root.navigator().pop();
  settle();

  // The filter leaves d1 alone in the list, so the replay is also opened from a filtered view.
  QTest::mouseClick(page->gamesTabWidget()->chip(DisciplineFilter::dm), Qt::LeftButton);
  ASSERT_TRUE(clickGameButton(page->gamesTabWidget(), QStringLiteral("d1"), AdminUserGamesTab::replayAction));
  auto* dm = waitForTop<GameReviewScreen>();
  ASSERT_NE(dm, nullptr);
  EXPECT_TRUE(dm->isReadOnly());
  EXPECT_EQ(dm->discipline(), GameDiscipline::doubleMixed);
  EXPECT_TRUE(dm->selection().rules().pairs);
  EXPECT_EQ(dm->selection().selectedShot(), 1);
  root.navigator().popUntilRoot();
  settle();
  // Two replays, one per discipline, must leave the data folder byte for byte as it was.
  EXPECT_EQ(folderBytes(DataPaths::standard().dataDir()), before);
}

TEST(AdminInspectionStore, ReadsTheFetchedGameAndRefusesEveryWrite) {
  // Needs no page or server: the store is built straight from a fetch result with one game, one
  // shot, one stone and one end score.
  FullGameInspectionResult result;
  result.game.id = QStringLiteral("g1");
  result.shots = {ShotRecord{.gameId = QStringLiteral("g1")}};
  result.stones = {StonePosition{.gameId = QStringLiteral("g1"), .x = 0.5}};
  result.endScores = {EndScore{.gameId = QStringLiteral("g1"), .redScore = 2}};
  const std::shared_ptr<GameStore> store = inspectionStore(result);
  ASSERT_EQ(store->loadGames().size(), 1u);
  EXPECT_EQ(store->loadShots().size(), 1u);
  EXPECT_EQ(store->loadStonePositionsOfGame(QStringLiteral("g1")).size(), 1u);
  EXPECT_EQ(store->loadEndScores().size(), 1u);
  EXPECT_EQ(store->discipline(), GameDiscipline::classic);
  // The writes are wrapped as functions so that one loop can check each for the same error. A new
  // write method of the store should be added here.
  const std::vector<std::function<void()>> writes{
      [&] { store->addShot(result.shots[0]); },
      [&] { store->deleteShot(QStringLiteral("g1"), 1, 1); },
      [&] { store->replaceStonePositions(QStringLiteral("g1"), 1, 1, {}); },
      [&] { store->upsertEndScore(result.endScores[0]); },
      [&] { store->updateGame(result.game); },
      [&] { store->deleteGame(QStringLiteral("g1")); },
      [&] { store->addStonePositions({}); },
  };
  for (const auto& write : writes) EXPECT_THROW(write(), ReadOnlyStoreError);
  // A refused write must also leave the contents alone, so the counts are read once more.
  EXPECT_EQ(store->loadShots().size(), 1u);
  EXPECT_EQ(store->loadGames().size(), 1u);
  // The discipline follows the isDm flag of the result, so a second store built from the changed
  // result reports mixed doubles.
  result.isDm = true;
  EXPECT_EQ(inspectionStore(result)->discipline(), GameDiscipline::doubleMixed);
}

TEST_F(AdminUserPage, AGameThatCannotBeFetchedOrReadShowsItsSnackBarAndOpensNothing) {
  backend.store(kUser, gameItem({.id = QStringLiteral("c1")}));
  AdminUserGamesSheet* page = openLoaded();
  // Each button meets a failed request and an answer that arrives but cannot be read: shots given
  // as a string for statistics, an item without data for the replay. The message depends on the
  // button and not on the kind of failure.
  struct Case {
    AdminUserGamesTab::Action button;
    FakeReply reply;
    QString message;
  };
  const Case cases[] = {
      {AdminUserGamesTab::statsAction, FakeReply::json(R"({"error":"down"})", 500), QStringLiteral("Не удалось загрузить данные статистики")},
      {AdminUserGamesTab::replayAction, FakeReply::json(R"({"error":"down"})", 500), QStringLiteral("Не удалось загрузить данные матча")},
      {AdminUserGamesTab::statsAction, FakeReply::json(R"({"item":{"key":"game:c1","data":{"shots":"none"}}})"),
       QStringLiteral("Не удалось загрузить данные статистики")},
      {AdminUserGamesTab::replayAction, FakeReply::json(R"({"item":{"key":"game:c1"}})"), QStringLiteral("Не удалось загрузить данные матча")},
  };
  for (const Case& c : cases) {
    snacks.messages.clear();
    // The handler captures its own copy, because it stays installed in the back end after this
    // loop and its cases are gone.
    const FakeReply reply = c.reply;
    backend.alterReply = [reply](const FakeRequest& r, FakeReply& answer) {
      if (isItemRequest(r)) answer = reply;
    };
    ASSERT_TRUE(clickGameButton(page->gamesTabWidget(), QStringLiteral("c1"), c.button));
    ASSERT_TRUE(waitUntil([this] { return !snacks.messages.isEmpty(); })) << c.button;
    settle();
    EXPECT_EQ(snacks.messages, QStringList{c.message});
    EXPECT_EQ(page->loadingGameId(), std::nullopt);
    // The button must be back after the failure so the user can try again; the next case in the
    // loop relies on it when it clicks the same card.
    EXPECT_TRUE(hasRowAction(page->gamesTabWidget()->rows(), 0, c.button));
    EXPECT_EQ(top(), page);
  }
}

TEST_F(AdminUserPage, AFailedTeamListingGivesNameOnlyTeamsOnceAndIsAskedAgain) {
  backend.store(kUser, gameItem({.id = QStringLiteral("c1"), .red = QStringLiteral("Ледокол")}));
  backend.store(kUser, teamItem(QStringLiteral("team:t1"),
                                R"({"id":"t1","name":"Ледокол","players":[{"firstName":"Иван","lastName":"Скип","positionNumber":1}]})"));
  AdminUserGamesSheet* page = openLoaded();
  // Installed after the page has loaded, so just the team listings asked for by statistics are
  // counted. The increment comes last in the condition and therefore runs for matching requests
  // alone; the first of them fails with 503.
  int teamListings = 0;
  backend.alterReply = [&teamListings](const FakeRequest& r, FakeReply& reply) {
    if (r.path.endsWith(QLatin1String("/items")) && r.query.contains("kind=team") && ++teamListings == 1)
      reply = FakeReply::json(R"({"error":"down"})", 503);
  };
  const auto openStats = [&]() -> StatsMenuInputs {
    EXPECT_TRUE(clickGameButton(page->gamesTabWidget(), QStringLiteral("c1"), AdminUserGamesTab::statsAction));
    auto* menu = waitForTop<StatsMenuScreen>();
    EXPECT_NE(menu, nullptr);
    // The inputs are copied before the route is popped, since the menu goes away with it.
    StatsMenuInputs inputs = menu ? menu->inputs() : StatsMenuInputs{};
    root.navigator().pop();
    settle();
    return inputs;
  };
  // The first opening meets the failed listing and has a team without players. The second asks
  // again and gets the player. The third reuses that answer, so the count stays at 2.
  EXPECT_TRUE(openStats().teams.at(0).players.isEmpty());
  EXPECT_EQ(openStats().teams.at(0).players.size(), 1);
  EXPECT_EQ(openStats().teams.at(0).players.size(), 1);
  EXPECT_EQ(teamListings, 2);
  // The loader's own count agrees with the server's: the failed attempt is counted, the reuse is
  // not.
  EXPECT_EQ(page->loader().teamFetchCount(), 2);
}

}  // namespace
}  // namespace brumora::admin_page_test
