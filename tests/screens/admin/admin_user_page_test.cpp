// A user's page of the inspector over the fake back end: the four tabs, statistics and replay of
// another account's games, the tournament statistics, the tactics tab and the board viewer, and
// their look: build/tests/screens/admin/screens/admin_user_*.png
#include "screens/admin/admin_page_widgets.h"
#include "screens/admin/admin_tactic_viewer_screen.h"
#include "screens/admin/admin_user_games_sheet.h"
#include "screens/admin/admin_user_games_tab.h"
#include "screens/admin/admin_user_tactics_tab.h"
#include "screens/admin/admin_user_teams_tab.h"
#include "screens/admin/core/admin_game_loader.h"

#include "json/json.h"
#include "l10n/app_locale.h"
#include "l10n/app_locale_provider.h"
#include "net/http_client.h"
#include "platform/fake_clock.h"
#include "platform/memory_secret_store.h"
#include "screens/review/review_screen.h"
#include "screens/stats/coach/coach_analytics_screen.h"
#include "screens/stats/stats_menu_screen.h"
#include "board/core/drawing_controller.h"
#include "board/tactics_board_widget.h"
#include "services/admin/admin_service.h"
#include "storage/data_paths.h"
#include "storage/local_storage.h"
#include "storage/memory_preference_store.h"
#include "storage/read_only_game_store.h"
#include "support/await_task.h"
#include "support/event_loop.h"
#include "support/fake_backend.h"
#include "support/fake_http_server.h"
#include "ui/app_navigator.h"
#include "ui/app_root.h"
#include "ui/busy_indicator.h"
#include "ui/motion.h"
#include "ui/route.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace brumora {
namespace {

using test::awaitTask;
using test::FakeBackend;
using test::FakeHttpServer;
using test::FakeReply;
using test::FakeRequest;
using test::settle;
using test::waitUntil;

const QString kUser = QStringLiteral("vk_7");

json::Object obj(const std::string& text) { return json::asObject(json::parse(text)); }

class RecordingSnackBars : public SnackBars {
 public:
  QStringList messages;
  void showSnackBar(SnackBarOptions options) override { messages << options.message; }
  void hideCurrentSnackBar() override {}
};

struct GameSpec {
  QString id;
  QString red = QStringLiteral("Red");
  QString yellow = QStringLiteral("Yellow");
  bool dm = false;
  bool deleted = false;
  std::optional<QString> tournamentId{};
  std::optional<std::pair<int, int>> finalScore{};
  bool withDate = true;
  int shots = 2;
  // End scores: (red, yellow) per end from 1.
  QList<std::pair<int, int>> endScores{{1, 0}, {0, 2}};
};

json::Object gameItem(const GameSpec& spec) {
  json::Object data;
  data["id"] = json::str(spec.id);
  data["redTeamName"] = json::str(spec.red);
  data["yellowTeamName"] = json::str(spec.yellow);
  data["discipline"] = spec.dm ? "double_mixed" : "classic";
  data["ends"] = spec.dm ? 6 : 8;
  if (spec.withDate) data["createdAt"] = "2026-03-05T14:07:09";
  if (spec.tournamentId) data["tournamentId"] = json::str(*spec.tournamentId);
  if (spec.finalScore) {
    data["finalRedScore"] = spec.finalScore->first;
    data["finalYellowScore"] = spec.finalScore->second;
  }
  json::Array shots;
  json::Array stones;
  for (int i = 1; i <= spec.shots; ++i) {
    ShotRecord shot;
    shot.gameId = spec.id;
    shot.endNumber = 1;
    shot.shotNumber = i;
    shot.team = i % 2 == 1 ? QStringLiteral("red") : QStringLiteral("yellow");
    shot.playerName = QStringLiteral("Skip %1").arg(i);
    shot.scorePercent = 75;
    shots.push_back(shot.toJson());
    StonePosition stone;
    stone.gameId = spec.id;
    stone.endNumber = 1;
    stone.shotNumber = i;
    stone.team = shot.team;
    stone.x = 0.1 * i;
    stone.y = 0.2 * i;
    stone.stoneNumber = i;
    stones.push_back(stone.toJson());
  }
  json::Array scores;
  for (int end = 0; end < spec.endScores.size(); ++end) {
    scores.push_back(EndScore{.gameId = spec.id,
                              .endNumber = end + 1,
                              .redScore = spec.endScores[end].first,
                              .yellowScore = spec.endScores[end].second}
                         .toJson());
  }
  data["shots"] = std::move(shots);
  data["stones"] = std::move(stones);
  data["endScores"] = std::move(scores);
  json::Object item;
  item["key"] = json::str(QStringLiteral("game:") + spec.id);
  item["kind"] = "game";
  item["updated_at"] = 5;
  item["deleted"] = spec.deleted;
  item["data"] = std::move(data);
  return item;
}

json::Object teamItem(const QString& key, const std::string& data) {
  json::Object item;
  item["key"] = json::str(key);
  item["kind"] = "team";
  item["deleted"] = false;
  item["data"] = obj(data);
  return item;
}

// Every file of a folder with its bytes.
QMap<QString, QByteArray> folderBytes(const QString& dir) {
  QMap<QString, QByteArray> files;
  QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) files.insert(path, file.readAll());
  }
  return files;
}

bool isItemRequest(const FakeRequest& r) { return r.path.endsWith(QLatin1String("/item")); }

class AdminUserPage : public ::testing::Test {
 protected:
  AdminUserPage() : root(clock) {
    motion::setAnimationsEnabled(false);
    AppTheme::instance().apply(Brightness::light);
    locale.loadLocale();
    root.resize(420, 760);
    root.navigator().push(std::make_unique<PageRoute>(new QLabel(QStringLiteral("users")), QStringLiteral("/")));
    root.show();
    EXPECT_TRUE(awaitTask(admin.login(backend.adminPassword)));
    server.clearRequests();
  }
  ~AdminUserPage() override {
    motion::setAnimationsEnabled(true);
  }

  AdminUser user() const {
    AdminUser u;
    u.tgUserId = kUser;
    u.fullName = QStringLiteral("Анна Кёрлинг");
    u.teamNames = {QStringLiteral("Ледокол"), QStringLiteral("Пара")};
    u.provider = QStringLiteral("vk");
    return u;
  }

  AdminUserGamesSheet* open() {
    auto* page = new AdminUserGamesSheet({.admin = &admin, .snackBars = &snacks}, user());
    root.navigator().push(std::make_unique<PageRoute>(page, QStringLiteral("adminUser")));
    settle();
    return page;
  }

  AdminUserGamesSheet* openLoaded() {
    AdminUserGamesSheet* page = open();
    EXPECT_TRUE(waitUntil([page] {
      return !page->loadingGames() && !page->loadingTeams() && !page->loadingTournaments() && !page->loadingTactics();
    }));
    settle();
    return page;
  }

  [[nodiscard]] QWidget* top() const { return root.navigator().currentRoute()->view(); }

  template <class T>
  T* waitForTop() {
    EXPECT_TRUE(waitUntil([this] { return qobject_cast<T*>(top()) != nullptr; }));
    settle();
    return qobject_cast<T*>(top());
  }

  static QStringList tabTexts(AdminUserGamesSheet* page) {
    QStringList texts;
    for (int i = 0; i < page->tabBar()->count(); ++i) texts << page->tabBar()->tabText(i);
    return texts;
  }

  static QStringList chipTexts(const std::function<QPushButton*(DisciplineFilter)>& chip) {
    QStringList texts;
    for (DisciplineFilter filter : kDisciplineFilters) texts << chip(filter)->text();
    return texts;
  }

  static QPushButton* cardButton(QWidget* card, const char* name) {
    return card == nullptr ? nullptr : card->findChild<QPushButton*>(QLatin1String(name));
  }

  // Waits for every request sent so far to be answered: one more request with the same latency
  // is answered after them.
  void drainRequests() {
    (void)awaitTask(admin.fetchUserTactics(QStringLiteral("nobody")));
    settle();
  }

  FakeClock clock;
  AppRoot root;
  FakeHttpServer server;
  FakeBackend backend{server};
  HttpClient client{BackendSettings::forLoopback(server.baseAddress()), {.noProxy = true}};
  MemoryPreferenceStore prefs;
  MemorySecretStore secrets;
  AdminService admin{{.preferences = prefs, .secrets = secrets, .http = client}};
  RecordingSnackBars snacks;
  AppLocaleProvider locale{{.loadLocale = [] { return QStringLiteral("ru"); }, .saveLocale = [](const QString&) {}}};
};

// --- the page and its four lists ----------------------------------------------------------------

TEST_F(AdminUserPage, HeaderAndTabCountsWhileLoadingAndAfterWithTheFourFetchesInParallel) {
  backend.store(kUser, gameItem({.id = QStringLiteral("g1")}));
  backend.store(kUser, gameItem({.id = QStringLiteral("g2"), .deleted = true}));
  backend.adminTeams[kUser] = json::Array{obj(R"({"name":"Ледокол","players":["A"]})")};
  backend.adminTournaments[kUser] = json::Array{obj(R"({"id":"t1","name":"Кубок"})"), obj(R"({"id":"t2"})")};
  // Every answer comes well after all four requests can have been sent.
  backend.latencyMs = 400;
  AdminUserGamesSheet* page = open();
  EXPECT_EQ(page->subtitleLabel()->text(), QStringLiteral("Команды: Ледокол, Пара • ID: vk_7"));
  EXPECT_EQ(tabTexts(page), (QStringList{"Матчи (0)", "Составы (0)", "Турниры (0)", "Тактика (0)"}));
  ASSERT_TRUE(waitUntil([this] { return server.requests().size() == 4; }));
  EXPECT_TRUE(page->loadingGames() && page->loadingTeams() && page->loadingTournaments() && page->loadingTactics());
  EXPECT_NE(qobject_cast<QWidget*>(page->gamesTabWidget()->shownBody()->findChild<BusyIndicator*>()), nullptr);
  QStringList paths;
  for (const FakeRequest& r : server.requests()) paths << r.path;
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
  backend.alterReply = [](const FakeRequest& r, FakeReply& reply) {
    if (r.path.endsWith(QLatin1String("/teams"))) reply = FakeReply::json(R"({"error":"down"})", 500);
    if (r.path.endsWith(QLatin1String("/tournaments"))) reply = FakeReply::json(R"({"tournaments":"many"})");
    if (r.path.endsWith(QLatin1String("/items"))) reply = FakeReply::json(R"({"items":[{"key":"game:g1","ends":"six"}]})");
    if (r.path.endsWith(QLatin1String("/tactics"))) reply = FakeReply::json(R"({"tactics":[{"name":1}]})");
  };
  AdminUserGamesSheet* page = openLoaded();
  EXPECT_EQ(tabTexts(page), (QStringList{"Матчи (0)", "Составы (0)", "Турниры (0)", "Тактика (0)"}));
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
  EXPECT_TRUE(snacks.messages.isEmpty());
}

TEST_F(AdminUserPage, LeavingThePageDuringItsFetchesOpensAndShowsNothing) {
  backend.store(kUser, gameItem({.id = QStringLiteral("g1")}));
  AdminUserGamesSheet* page = openLoaded();
  // A game fetch under way when the page goes.
  backend.latencyMs = 150;
  cardButton(page->gamesTabWidget()->card(QStringLiteral("g1")), "adminGameStats")->click();
  ASSERT_TRUE(waitUntil([this] { return server.requests().constLast().path.endsWith(QLatin1String("/item")); }));
  root.navigator().pop();
  // And a whole page left while its four lists load.
  open();
  root.navigator().pop();
  drainRequests();
  ASSERT_TRUE(waitUntil([this] { return root.navigator().routes().size() == 1; }));
  settle();
  EXPECT_EQ(root.navigator().routes().size(), 1);
  EXPECT_TRUE(snacks.messages.isEmpty());
}

// --- games --------------------------------------------------------------------------------------

TEST_F(AdminUserPage, GamesChipsCountTheVisibleGamesAndShowDeletedAddsTheDeleted) {
  backend.store(kUser, gameItem({.id = QStringLiteral("c1"), .red = QStringLiteral("Ледокол"),
                                 .finalScore = std::pair{5, 3}}));
  backend.store(kUser, gameItem({.id = QStringLiteral("c2"), .deleted = true, .withDate = false}));
  backend.store(kUser, gameItem({.id = QStringLiteral("d1"), .dm = true}));
  AdminUserGamesSheet* page = openLoaded();
  AdminUserGamesTab* tab = page->gamesTabWidget();
  const auto chips = [tab] { return chipTexts([tab](DisciplineFilter f) { return tab->chip(f); }); };
  EXPECT_EQ(chips(), (QStringList{"Все (2)", "Классика (1)", "Дабл-микст (1)"}));
  EXPECT_EQ(tab->showDeletedChip()->text(), QStringLiteral("Показать удалённые"));
  QWidget* c1 = tab->card(QStringLiteral("c1"));
  ASSERT_NE(c1, nullptr);
  ASSERT_NE(c1->findChild<AdminPill*>(QStringLiteral("adminScoreBadge")), nullptr);
  EXPECT_EQ(c1->findChild<AdminPill*>(QStringLiteral("adminScoreBadge"))->text(), QStringLiteral("5 : 3"));
  EXPECT_EQ(c1->findChild<AdminElidedLabel*>(QStringLiteral("adminGameTeams"))->text(), QStringLiteral("Ледокол vs Yellow"));
  EXPECT_EQ(c1->findChild<QLabel*>(QStringLiteral("adminGameDate"))->text(), QStringLiteral("2026-03-05"));
  EXPECT_EQ(tab->card(QStringLiteral("c2")), nullptr);

  QTest::mouseClick(tab->showDeletedChip(), Qt::LeftButton);
  EXPECT_EQ(chips(), (QStringList{"Все (3)", "Классика (2)", "Дабл-микст (1)"}));
  QWidget* c2 = tab->card(QStringLiteral("c2"));
  ASSERT_NE(c2, nullptr);
  EXPECT_NE(c2->findChild<QLabel*>(QStringLiteral("adminDeletedMark")), nullptr);
  EXPECT_EQ(c2->findChild<QLabel*>(QStringLiteral("adminGameDate")), nullptr);
  EXPECT_EQ(c2->findChild<AdminPill*>(QStringLiteral("adminScoreBadge")), nullptr);
  QTest::mouseClick(tab->chip(DisciplineFilter::dm), Qt::LeftButton);
  ASSERT_EQ(tab->shownGames().size(), 1);
  EXPECT_EQ(tab->shownGames()[0].id, QStringLiteral("d1"));
  QTest::mouseClick(tab->chip(DisciplineFilter::classic), Qt::LeftButton);
  EXPECT_EQ(tab->shownGames().size(), 2);
}

TEST_F(AdminUserPage, AUserWhoseGamesAreAllDeletedFindsNoneUntilShowDeleted) {
  backend.store(kUser, gameItem({.id = QStringLiteral("c1"), .deleted = true}));
  backend.store(kUser, gameItem({.id = QStringLiteral("d1"), .dm = true, .deleted = true}));
  AdminUserGamesSheet* page = openLoaded();
  AdminUserGamesTab* tab = page->gamesTabWidget();
  EXPECT_EQ(tabTexts(page)[0], QStringLiteral("Матчи (2)"));
  EXPECT_EQ(chipTexts([tab](DisciplineFilter f) { return tab->chip(f); }),
            (QStringList{"Все (0)", "Классика (0)", "Дабл-микст (0)"}));
  EXPECT_EQ(tab->shownBody()->findChild<QLabel*>(QStringLiteral("adminEmptyText"))->text(), QStringLiteral("Матчи не найдены"));
  QTest::mouseClick(tab->showDeletedChip(), Qt::LeftButton);
  EXPECT_EQ(tab->shownGames().size(), 2);
}

TEST_F(AdminUserPage, StatisticsGetTheFetchedGameItsEndScoresAndTheUsersTeamsOfItsDiscipline) {
  // The device holds its own end scores for a game with the same id: they must not be used.
  LocalStorage& device = LocalStorage::instance(GameDiscipline::classic);
  Game deviceGame;
  deviceGame.id = QStringLiteral("c1");
  device.addGame(deviceGame);
  device.upsertEndScore({.gameId = QStringLiteral("c1"), .endNumber = 1, .redScore = 7, .yellowScore = 0});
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
  cardButton(tab->card(QStringLiteral("c1")), "adminGameStats")->click();
  settle();
  EXPECT_EQ(page->loadingGameId(), QStringLiteral("c1"));
  EXPECT_NE(tab->card(QStringLiteral("c1"))->findChild<BusyIndicator*>(QStringLiteral("adminGameSpinner")), nullptr);
  EXPECT_EQ(cardButton(tab->card(QStringLiteral("c1")), "adminGameStats"), nullptr);
  EXPECT_EQ(tab->card(QStringLiteral("c2"))->findChild<BusyIndicator*>(QStringLiteral("adminGameSpinner")), nullptr);
  EXPECT_NE(cardButton(tab->card(QStringLiteral("c2")), "adminGameStats"), nullptr);

  auto* menu = waitForTop<StatsMenuScreen>();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(page->loadingGameId(), std::nullopt);
  const StatsMenuInputs& in = menu->inputs();
  ASSERT_TRUE(in.endScores.has_value());
  ASSERT_EQ(in.endScores->size(), 3u);
  EXPECT_EQ((*in.endScores)[2].redScore, 3);
  EXPECT_EQ(in.shots.size(), 2u);
  ASSERT_EQ(in.games.size(), 1u);
  EXPECT_EQ(in.games[0].id, QStringLiteral("c1"));
  EXPECT_EQ(in.title, QStringLiteral("Ледокол vs Пара"));
  EXPECT_EQ(in.redTeamName, QStringLiteral("Ледокол"));
  EXPECT_FALSE(in.trackedTeamName.has_value());
  EXPECT_FALSE(in.blankTransfersHammer);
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
  EXPECT_EQ(coach->endScores()[0].redScore, 1);

  // Every screen of the inspection closed again: nothing of the device's data changed.
  root.navigator().popUntilRoot();
  settle();
  EXPECT_EQ(folderBytes(DataPaths::standard().dataDir()), before);
}

TEST_F(AdminUserPage, TheReplayOpensReadOnlyAtTheFirstShotWithTheFetchedPositions) {
  backend.store(kUser, gameItem({.id = QStringLiteral("c1"), .shots = 3}));
  backend.store(kUser, gameItem({.id = QStringLiteral("d1"), .dm = true}));
  const QMap<QString, QByteArray> before = folderBytes(DataPaths::standard().dataDir());
  AdminUserGamesSheet* page = openLoaded();
  cardButton(page->gamesTabWidget()->card(QStringLiteral("c1")), "adminGameReplay")->click();
  auto* review = waitForTop<GameReviewScreen>();
  ASSERT_NE(review, nullptr);
  EXPECT_TRUE(review->isReadOnly());
  EXPECT_EQ(review->selection().selectedEnd(), 1);
  EXPECT_EQ(review->selection().selectedShot(), 1);
  ASSERT_EQ(review->selection().gamePositions().size(), 3u);
  EXPECT_DOUBLE_EQ(review->selection().gamePositions()[2].x, 0.1 * 3);
  root.navigator().pop();
  settle();

  QTest::mouseClick(page->gamesTabWidget()->chip(DisciplineFilter::dm), Qt::LeftButton);
  cardButton(page->gamesTabWidget()->card(QStringLiteral("d1")), "adminGameReplay")->click();
  auto* dm = waitForTop<DmGameReviewScreen>();
  ASSERT_NE(dm, nullptr);
  EXPECT_TRUE(dm->isReadOnly());
  EXPECT_TRUE(dm->selection().mixedDoubles());
  EXPECT_EQ(dm->selection().selectedShot(), 1);
  root.navigator().popUntilRoot();
  settle();
  EXPECT_EQ(folderBytes(DataPaths::standard().dataDir()), before);
}

TEST(AdminInspectionStore, ReadsTheFetchedGameAndRefusesEveryWrite) {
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
  EXPECT_EQ(store->loadShots().size(), 1u);
  EXPECT_EQ(store->loadGames().size(), 1u);
  result.isDm = true;
  EXPECT_EQ(inspectionStore(result)->discipline(), GameDiscipline::doubleMixed);
}

TEST_F(AdminUserPage, AGameThatCannotBeFetchedOrReadShowsItsSnackBarAndOpensNothing) {
  backend.store(kUser, gameItem({.id = QStringLiteral("c1")}));
  AdminUserGamesSheet* page = openLoaded();
  struct Case {
    const char* button;
    FakeReply reply;
    QString message;
  };
  const Case cases[] = {
      {"adminGameStats", FakeReply::json(R"({"error":"down"})", 500), QStringLiteral("Не удалось загрузить данные статистики")},
      {"adminGameReplay", FakeReply::json(R"({"error":"down"})", 500), QStringLiteral("Не удалось загрузить данные матча")},
      {"adminGameStats", FakeReply::json(R"({"item":{"key":"game:c1","data":{"shots":"none"}}})"),
       QStringLiteral("Не удалось загрузить данные статистики")},
      {"adminGameReplay", FakeReply::json(R"({"item":{"key":"game:c1"}})"), QStringLiteral("Не удалось загрузить данные матча")},
  };
  for (const Case& c : cases) {
    snacks.messages.clear();
    const FakeReply reply = c.reply;
    backend.alterReply = [reply](const FakeRequest& r, FakeReply& answer) {
      if (isItemRequest(r)) answer = reply;
    };
    cardButton(page->gamesTabWidget()->card(QStringLiteral("c1")), c.button)->click();
    ASSERT_TRUE(waitUntil([this] { return !snacks.messages.isEmpty(); })) << c.button;
    settle();
    EXPECT_EQ(snacks.messages, QStringList{c.message});
    EXPECT_EQ(page->loadingGameId(), std::nullopt);
    EXPECT_NE(cardButton(page->gamesTabWidget()->card(QStringLiteral("c1")), c.button), nullptr);
    EXPECT_EQ(top(), page);
  }
}

TEST_F(AdminUserPage, AFailedTeamListingGivesNameOnlyTeamsOnceAndIsAskedAgain) {
  backend.store(kUser, gameItem({.id = QStringLiteral("c1"), .red = QStringLiteral("Ледокол")}));
  backend.store(kUser, teamItem(QStringLiteral("team:t1"),
                                R"({"id":"t1","name":"Ледокол","players":[{"firstName":"Иван","lastName":"Скип","positionNumber":1}]})"));
  AdminUserGamesSheet* page = openLoaded();
  int teamListings = 0;
  backend.alterReply = [&teamListings](const FakeRequest& r, FakeReply& reply) {
    if (r.path.endsWith(QLatin1String("/items")) && r.query.contains("kind=team") && ++teamListings == 1)
      reply = FakeReply::json(R"({"error":"down"})", 503);
  };
  const auto openStats = [&]() -> StatsMenuInputs {
    cardButton(page->gamesTabWidget()->card(QStringLiteral("c1")), "adminGameStats")->click();
    auto* menu = waitForTop<StatsMenuScreen>();
    EXPECT_NE(menu, nullptr);
    StatsMenuInputs inputs = menu ? menu->inputs() : StatsMenuInputs{};
    root.navigator().pop();
    settle();
    return inputs;
  };
  EXPECT_TRUE(openStats().teams.at(0).players.isEmpty());
  EXPECT_EQ(openStats().teams.at(0).players.size(), 1);
  EXPECT_EQ(openStats().teams.at(0).players.size(), 1);
  EXPECT_EQ(teamListings, 2);
  EXPECT_EQ(page->loader().teamFetchCount(), 2);
}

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

// --- tactics ------------------------------------------------------------------------------------

QString pngBase64(QColor color) {
  QImage image(20, 30, QImage::Format_ARGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return QString::fromLatin1(bytes.toBase64());
}

json::Object tacticJson(const char* name, int red, int yellow, int strokes, std::optional<QString> preview,
                        int other = 0) {
  json::Object board;
  board["id"] = name;
  board["name"] = name;
  board["createdAt"] = "2026-03-05T14:07:09";
  json::Array stones;
  for (int i = 0; i < red + yellow + other; ++i) {
    const char* color = i < red ? "red" : i < red + yellow ? "yellow" : "blue";
    stones.push_back(TacticStone{.x = 0.1 + 0.05 * i, .y = 0.2 + 0.03 * i, .color = QString::fromLatin1(color)}.toJson());
  }
  board["stones"] = std::move(stones);
  json::Array lines;
  for (int i = 0; i < strokes; ++i)
    lines.push_back(TacticStroke{.pts = {QPointF(0.1, 0.1), QPointF(0.5, 0.6)}, .color = "#ffffffff", .width = 3}.toJson());
  board["strokes"] = std::move(lines);
  if (preview) board["preview"] = json::str(*preview);
  return board;
}

TEST_F(AdminUserPage, TacticCardsShowCountsDatesAndFallBackToTheBrushForUnusablePreviews) {
  backend.adminTactics[kUser] = json::Array{
      tacticJson("Полная", 8, 8, 0, std::nullopt),
      tacticJson("С линиями", 2, 1, 3, QString(), 2),
      tacticJson("Мусор", 1, 0, 0, QStringLiteral("not base64 at all!")),
      tacticJson("Не картинка", 1, 0, 0, QString::fromLatin1(QByteArray("plain text").toBase64())),
      tacticJson("Картинка", 0, 1, 1, pngBase64(Qt::red)),
  };
  AdminUserGamesSheet* page = openLoaded();
  page->showTab(AdminUserGamesSheet::tacticsTab);
  EXPECT_EQ(tabTexts(page)[3], QStringLiteral("Тактика (5)"));
  const QList<QWidget*> cards = page->tacticsTabWidget()->cards();
  ASSERT_EQ(cards.size(), 5);
  const auto counts = [](QWidget* card) {
    QStringList labels;
    for (AdminPill* pill : card->findChildren<AdminPill*>(QStringLiteral("adminTacticCount"))) labels << pill->text();
    return labels;
  };
  EXPECT_EQ(counts(cards[0]), (QStringList{"Красных: 8", "Желтых: 8"}));
  EXPECT_EQ(counts(cards[1]), (QStringList{"Красных: 2", "Желтых: 1", "Линий: 3"}));
  EXPECT_EQ(cards[0]->findChild<QLabel*>(QStringLiteral("adminTacticDate"))->text(), QStringLiteral("Создано: 05.03.2026"));
  QList<bool> previews;
  for (QWidget* card : cards) previews << card->findChild<AdminTacticThumbnail*>()->showsPreview();
  EXPECT_EQ(previews, (QList<bool>{false, false, false, false, true}));
}

TEST_F(AdminUserPage, TheViewerShowsTheSavedBoardAndRestoresItAfterAResize) {
  backend.adminTactics[kUser] = json::Array{tacticJson("Схема", 2, 1, 2, std::nullopt)};
  const QMap<QString, QByteArray> before = folderBytes(DataPaths::standard().dataDir());
  AdminUserGamesSheet* page = openLoaded();
  page->showTab(AdminUserGamesSheet::tacticsTab);
  settle();
  QWidget* card = page->tacticsTabWidget()->cards().at(0);
  // A tap anywhere on the card opens the board.
  QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, 6));
  auto* viewer = waitForTop<AdminTacticViewerScreen>();
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->subtitle(), QStringLiteral("Сохранено: 05.03.2026 • Камней: 3 • Линий: 2"));
  settle();
  // The saved stones take the board's first places, in order.
  const auto sameAsSaved = [viewer] {
    const QList<TacticStone> shown = viewer->boardWidget()->exportStones();
    const QList<TacticStone>& saved = viewer->board().stones;
    if (shown.size() < saved.size()) return false;
    for (qsizetype i = 0; i < saved.size(); ++i)
      if (std::abs(shown[i].x - saved[i].x) > 1e-6 || std::abs(shown[i].y - saved[i].y) > 1e-6) return false;
    return true;
  };
  EXPECT_TRUE(sameAsSaved());
  EXPECT_EQ(viewer->controller()->paths().size(), 2);
  EXPECT_FALSE(viewer->controller()->drawingMode());
  // Stones moved by the administrator go back to the saved situation at the next size.
  QList<TacticStone> moved = viewer->board().stones;
  for (TacticStone& stone : moved) stone.x = 0.9;
  viewer->boardWidget()->loadStones(moved);
  EXPECT_FALSE(sameAsSaved());
  root.resize(900, 700);
  settle();
  EXPECT_EQ(viewer->lastSize(), QSize(900, 700));
  EXPECT_TRUE(sameAsSaved());
  ASSERT_EQ(viewer->controller()->paths().size(), 2);
  EXPECT_NEAR(viewer->controller()->paths()[0].points.last().x(), 0.5 * 900, 1e-6);
  QTest::mouseClick(viewer->backButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(top(), page);
  EXPECT_EQ(folderBytes(DataPaths::standard().dataDir()), before);
}

// --- the look -----------------------------------------------------------------------------------

TEST_F(AdminUserPage, RendersTheFourTabsAndTheViewer) {
  backend.store(kUser, gameItem({.id = QStringLiteral("c1"), .red = QStringLiteral("Сборная Москвы по кёрлингу"),
                                 .yellow = QStringLiteral("Очень длинное название соперника"), .finalScore = std::pair{7, 5}}));
  backend.store(kUser, gameItem({.id = QStringLiteral("c2"), .deleted = true, .withDate = false}));
  backend.store(kUser, gameItem({.id = QStringLiteral("d1"), .red = QStringLiteral("Пара"), .dm = true,
                                 .tournamentId = QStringLiteral("t1")}));
  backend.adminTeams[kUser] = json::Array{
      obj(R"({"name":"Ледокол","players":["Иван Петров","Пётр Сидоров","Анна Иванова","Мария Кузнецова","Олег Смирнов","Ирина Волкова"]})"),
      obj(R"({"name":"Пара","discipline":"double_mixed","players":["Максим","Виктория"]})"),
      obj(R"({"name":"Без игроков"})"),
  };
  backend.adminTournaments[kUser] = json::Array{
      obj(R"({"id":"t1","name":"Первенство России среди смешанных пар","discipline":"double_mixed","date":"2026-02-01T10:00:00","teams":["Пара","Соперники","Третья команда"],"gameIds":["c1"]})"),
      obj(R"({"id":"t2","name":"Кубок","gameIds":[]})"),
  };
  backend.adminTactics[kUser] = json::Array{
      tacticJson("Защита дома с длинным названием схемы", 8, 8, 0, std::nullopt),
      tacticJson("Розыгрыш", 2, 3, 3, pngBase64(QColor(0x30, 0x60, 0xA0))),
  };
  const QString out = QDir::current().filePath(QStringLiteral("screens"));
  QDir().mkpath(out);
  AdminUserGamesSheet* page = openLoaded();
  QTest::mouseClick(page->gamesTabWidget()->showDeletedChip(), Qt::LeftButton);
  const auto shoot = [&](const QString& what) {
    for (const char* language : {"ru", "en"}) {
      locale.changeLocale(QString::fromLatin1(language));
      // The two texts of the page that follow the language.
      QTest::mouseClick(page->gamesTabWidget()->showDeletedChip(), Qt::LeftButton);
      QTest::mouseClick(page->gamesTabWidget()->showDeletedChip(), Qt::LeftButton);
      for (Brightness brightness : {Brightness::light, Brightness::dark}) {
        AppTheme::instance().apply(brightness);
        for (const auto& [size, label] : {std::pair{QSize(420, 760), "narrow"}, std::pair{QSize(1600, 1000), "wide"}}) {
          root.resize(size);
          settle();
          settle();
          const QString name = QStringLiteral("admin_user_%1_%2_%3_%4.png")
                                   .arg(what, QLatin1String(language),
                                        brightness == Brightness::light ? QStringLiteral("light") : QStringLiteral("dark"),
                                        QLatin1String(label));
          root.grab().save(out + QLatin1Char('/') + name);
        }
      }
    }
    AppTheme::instance().apply(Brightness::light);
    locale.changeLocale(QStringLiteral("ru"));
  };
  shoot(QStringLiteral("games"));
  page->showTab(AdminUserGamesSheet::teamsTab);
  shoot(QStringLiteral("teams"));
  page->showTab(AdminUserGamesSheet::tournamentsTab);
  shoot(QStringLiteral("tournaments"));
  page->showTab(AdminUserGamesSheet::tacticsTab);
  shoot(QStringLiteral("tactics"));
  QTest::mouseClick(page->tacticsTabWidget()->cards().at(1)->findChild<QPushButton*>(QStringLiteral("adminTacticView")),
                    Qt::LeftButton);
  ASSERT_NE(waitForTop<AdminTacticViewerScreen>(), nullptr);
  shoot(QStringLiteral("viewer"));
}

}  // namespace
}  // namespace brumora
