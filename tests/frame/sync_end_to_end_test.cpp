// A signed-in coach records a delivery on the live screen of the running program; the program
// sends it to the back end by itself, and a second device started afterwards has it.

#include "frame/frame_fixture.h"

#include "frame/startup.h"
#include "net/backend_settings.h"
#include "platform/memory_secret_store.h"
#include "board/shot_details_dialog.h"
#include "board/shot_details_parts.h"
#include "screens/game/game_screen.h"
#include "board/core/board_model.h"
#include "board/board_widget.h"
#include "screens/home/home_screen.h"
#include "screens/home/home_widgets.h"
#include "screens/teams/teams_screen.h"
#include "screens/tournament/tournament_screen.h"
#include "screens/shell/main_shell_tabs.h"
#include "services/sync/engine/sync_report.h"
#include "services/sync/service/cloud_sync_service.h"
#include "support/await_task.h"
#include "support/fake_backend.h"
#include "support/fake_http_server.h"
#include "screens/shell/main_shell.h"
#include "support/shell_window.h"
#include "ui/app_navigator.h"
#include "ui/popup_route.h"
#include "widgets/painted_row_list.h"
#include "support/event_loop.h"

#include <QAbstractButton>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

namespace brumora {
namespace {

const QString kAccount = QStringLiteral("1001");
const QString kGameKey = QStringLiteral("game:g1");

// One installation of the program: its data folder, preferences, stores and clock, a credential
// store holding the account's session, and the window once started.
struct Device {
  testing::FrameEnv env;
  MemorySecretStore secrets;
  std::unique_ptr<AppContext> context;
  std::unique_ptr<test::ShellWindow> window;
  QString token;

  Device(test::FakeHttpServer& server, test::FakeBackend& backend, const QString& name)
      : token(backend.signIn(kAccount, name)) {
    env.store->saveOnboardingDone();
    env.storeSession(token, &secrets);
    env.preferences.setString(QStringLiteral("cached_profile_json"),
                              QStringLiteral(R"({"tg_user_id":"1001","username":"coach"})"));
    const QString base = server.baseAddress();
    context = std::make_unique<AppContext>(
        env.preferences, *env.store, *env.dmStore, env.clock, AppContext::Hooks{},
        AppContext::Backend{.settings = [base] { return BackendSettings::forLoopback(base); },
                            .secrets = &secrets});
  }

  // Start-up as the program runs it: the synchronisation's steps, then the root in the window.
  void start() {
    StartupSequence sequence;
    setSyncSteps(sequence, *context);
    window = std::make_unique<test::ShellWindow>(*context, QSize(420, 800), std::move(sequence));
    EXPECT_TRUE(window->startupFailures.empty());
  }

  [[nodiscard]] HomeScreen* home() const { return window->tab<HomeScreen>(MainShellTabs::home); }
  [[nodiscard]] GameScreen* live() const { return qobject_cast<GameScreen*>(window->top()); }
};

Game storedGame(const QString& id, std::optional<QString> tournamentId = std::nullopt) {
  Game game;
  game.id = id;
  game.redTeamName = QStringLiteral("Comets");
  game.yellowTeamName = QStringLiteral("Falcons");
  game.tournamentId = std::move(tournamentId);
  return game;
}

QStringList gameIds(const std::vector<Game>& games) {
  QStringList ids;
  for (const Game& g : games) ids << g.id;
  return ids;
}

// The shots of the game package the back end holds; -1 while it holds none.
int shotsOnBackEnd(const test::FakeBackend& backend) {
  const json::Object* item = backend.stored(kAccount, kGameKey);
  if (item == nullptr || !item->contains("data")) return -1;
  return static_cast<int>(item->at("data").as_object().at("shots").as_array().size());
}

TEST(SyncEndToEnd, ADeliveryReachesTheBackEndAndASecondDevicePullsItAtStartUp) {
  motion::setAnimationsEnabled(false);
  test::FakeHttpServer server;
  test::FakeBackend backend{server};

  Device first(server, backend, QStringLiteral("pc-1"));
  first.env.store->teams().save({Team{.name = QStringLiteral("Comets")}, Team{.name = QStringLiteral("Falcons")}});
  Game game;
  game.id = QStringLiteral("g1");
  game.redTeamName = QStringLiteral("Comets");
  game.yellowTeamName = QStringLiteral("Falcons");
  game.ends = 8;
  game.hammerTeamColor = QStringLiteral("yellow");
  first.env.store->gameStore().addGame(game);
  first.start();

  // The first run at start-up sends what the device holds.
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return shotsOnBackEnd(backend) == 0; }, std::chrono::milliseconds(10000)));

  // The game opened from Home; one delivery dragged into the house and recorded.
  HomeScreen* home = first.home();
  ASSERT_NE(home, nullptr);
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return home->gameList()->rowCount() == 1; }));
  QTest::mouseClick(home->gameList(), Qt::LeftButton, {}, home->gameList()->rowRect(0).center());
  testing::settle();
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return first.live() != nullptr; }));
  GameScreen* screen = first.live();
  BoardWidget* board = screen->board();
  ASSERT_TRUE(::brumora::test::waitUntil([&] {
    return board->width() > 0 && board->model().activeStoneIndex().has_value();
  }));
  const BoardModel& model = board->model();
  const QPointF from = model.stones()[*model.activeStoneIndex()].position;
  const BoardLayout& layout = model.boardLayout();
  const QPointF to = layout.geometry.toPixels(0, 0) + QPointF(0, layout.diameter() * 0.5);
  QTest::mousePress(board, Qt::LeftButton, {}, board->toWidget(from).toPoint());
  for (int k = 1; k <= 12; ++k)
    QTest::mouseMove(board, board->toWidget(from + (to - from) * (k / 12.0)).toPoint());
  QTest::mouseRelease(board, Qt::LeftButton, {}, board->toWidget(to).toPoint());
  testing::settle();
  QTest::mouseClick(screen->nextShotButton(), Qt::LeftButton);
  testing::settle();
  // The shot's details, answered in the real dialog.
  ShotDetailsDialog* dialog = nullptr;
  ASSERT_TRUE(::brumora::test::waitUntil([&] {
    auto* popup = qobject_cast<PopupRoute*>(first.window->navigator().currentRoute());
    dialog = popup ? qobject_cast<ShotDetailsDialog*>(popup->content()) : nullptr;
    return dialog != nullptr;
  }));
  using Row = ShotDetailsDialog::Row;
  for (Row row : {Row::shotType, Row::difficulty, Row::percent, Row::turn}) {
    QWidget* segment = dialog->row(row)->segments().at(0);
    QTest::mouseClick(segment, Qt::LeftButton, {}, segment->rect().center());
  }
  QTest::mouseClick(dialog->doneButton(), Qt::LeftButton);
  testing::settle();
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return !screen->isRecording(); }));
  ASSERT_EQ(first.env.store->deliveries().loadShots().size(), 1U);

  // Nothing leaves before the run's delay; then the program sends it by itself.
  first.env.clock.advance(std::chrono::milliseconds(14999));
  testing::settle();
  EXPECT_EQ(shotsOnBackEnd(backend), 0);
  first.env.clock.advance(std::chrono::milliseconds(1));
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return shotsOnBackEnd(backend) == 1; }, std::chrono::milliseconds(10000)));
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return !first.context->cloudSync().syncing(); }, std::chrono::milliseconds(10000)));

  // A second device of the account has the delivery after its own start-up.
  Device second(server, backend, QStringLiteral("pc-2"));
  second.start();
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return second.env.store->deliveries().loadShots().size() == 1; }, std::chrono::milliseconds(10000)));
  EXPECT_EQ(second.env.store->deliveries().loadShots()[0].gameId, QStringLiteral("g1"));
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return second.context->cloudSync().lastSyncAt().has_value(); }));
  EXPECT_FALSE(second.context->cloudSync().syncing());
}

// A run that brings and deletes games while Home, a tournament's page and the Teams tab are open:
// each shows what the stores then hold, with no refocus and nothing tapped.
TEST(SyncEndToEnd, OpenListsShowWhatARunBroughtAndDeleted) {
  motion::setAnimationsEnabled(false);
  test::FakeHttpServer server;
  test::FakeBackend backend{server};

  Device first(server, backend, QStringLiteral("pc-1"));
  first.env.store->teams().save(std::vector<Team>{{.name = QStringLiteral("Comets")}, {.name = QStringLiteral("Falcons")}});
  Tournament cup;
  cup.id = QStringLiteral("t1");
  cup.name = QStringLiteral("Cup");
  first.env.store->tournaments().add(cup);
  first.env.store->gameStore().addGame(storedGame(QStringLiteral("g-old")));
  first.env.store->gameStore().addGame(storedGame(QStringLiteral("tg-old"), cup.id));
  first.start();
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return backend.stored(kAccount, QStringLiteral("game:tg-old")) != nullptr; }, std::chrono::milliseconds(10000)));
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return !first.context->cloudSync().syncing(); }, std::chrono::milliseconds(10000)));

  // The Teams tab in front, Home behind it (both made afresh by the switch), and the tournament's
  // page opened from Home's strip above them.
  first.window->shell()->tabs().setIndex(MainShellTabs::teams);
  testing::settle();
  auto* teams = first.window->tab<TeamsScreen>(MainShellTabs::teams);
  ASSERT_NE(teams, nullptr);
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return teams->teams().size() == 2; }));
  HomeScreen* home = first.home();
  ASSERT_NE(home, nullptr);
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return home->gameList()->rowCount() == 1 && home->tournamentCards().size() == 1; }));
  EXPECT_EQ(gameIds(home->games()), QStringList{QStringLiteral("g-old")});
  Q_EMIT static_cast<TournamentCard*>(home->tournamentCards().front())->activated();
  testing::settle();
  TournamentScreen* page = nullptr;
  ASSERT_TRUE(::brumora::test::waitUntil([&] {
    page = qobject_cast<TournamentScreen*>(first.window->top());
    return page != nullptr && page->games().size() == 1;
  }));
  const QPointer<QWidget> homeAlive(home);
  const QPointer<QWidget> teamsAlive(teams);

  // Another device of the account deletes both games, records two new ones and a team. (Both
  // devices stay signed in.)
  Device second(server, backend, QStringLiteral("pc-2"));
  backend.addSession(first.token, kAccount);
  backend.replacedSessions.remove(first.token);
  // Without a window of its own: the shells' tab index is shared by the process.
  (void)test::awaitTask(second.context->cloudSync().syncNow());
  ASSERT_EQ(second.env.store->games().load().size(), 2u);
  second.env.store->gameStore().deleteGame(QStringLiteral("g-old"));
  second.env.store->gameStore().deleteGame(QStringLiteral("tg-old"));
  second.env.store->gameStore().addGame(storedGame(QStringLiteral("g-new")));
  second.env.store->gameStore().addGame(storedGame(QStringLiteral("tg-new"), cup.id));
  std::vector<Team> roster = second.env.store->teams().loadClassic();
  roster.push_back({.name = QStringLiteral("Rockets")});
  second.env.store->teams().save(roster);
  (void)test::awaitTask(second.context->cloudSync().syncNow());
  ASSERT_NE(backend.stored(kAccount, QStringLiteral("game:tg-new")), nullptr);

  // The first device's next run; its window is never refocused, its pages stay.
  const SyncReport report = test::awaitTask(first.context->cloudSync().syncNow());
  EXPECT_GE(report.pulled + report.deleted, 1) << report.result.value_or(QString()).toStdString();
  const QStringList pulled{QStringLiteral("g-new"), QStringLiteral("tg-new")};
  ASSERT_TRUE(::brumora::test::waitUntil([&] {
    QStringList stored = gameIds(first.env.store->games().load());
    stored.sort();
    return stored == pulled && !first.context->cloudSync().syncing();
  }, std::chrono::milliseconds(10000)));
  ASSERT_TRUE(homeAlive && teamsAlive);
  EXPECT_TRUE(::brumora::test::waitUntil([&] { return gameIds(home->games()) == QStringList{QStringLiteral("g-new")}; }));
  EXPECT_EQ(home->gameList()->rowCount(), 1);
  EXPECT_TRUE(::brumora::test::waitUntil([&] { return page->games().size() == 1 && page->games()[0].id == QStringLiteral("tg-new"); }));
  EXPECT_EQ(page->gameRows().size(), 1u);
  EXPECT_TRUE(::brumora::test::waitUntil([&] { return teams->teams().size() == 3; }));
  EXPECT_EQ(teams->teams().back().name, QStringLiteral("Rockets"));
}

}  // namespace
}  // namespace brumora
