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
#include "screens/shell/main_shell_tabs.h"
#include "services/sync/service/cloud_sync_service.h"
#include "support/await_task.h"
#include "support/fake_backend.h"
#include "support/fake_http_server.h"
#include "support/shell_window.h"
#include "ui/app_navigator.h"
#include "ui/popup_route.h"
#include "widgets/painted_row_list.h"

#include <QAbstractButton>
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

  Device(test::FakeHttpServer& server, test::FakeBackend& backend, const QString& name) {
    env.store->saveOnboardingDone();
    env.storeSession(backend.signIn(kAccount, name), &secrets);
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
  first.env.store->saveTeams({Team{.name = QStringLiteral("Comets")}, Team{.name = QStringLiteral("Falcons")}});
  Game game;
  game.id = QStringLiteral("g1");
  game.redTeamName = QStringLiteral("Comets");
  game.yellowTeamName = QStringLiteral("Falcons");
  game.ends = 8;
  game.hammerTeamColor = QStringLiteral("yellow");
  first.env.store->addGame(game);
  first.start();

  // The first run at start-up sends what the device holds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return shotsOnBackEnd(backend) == 0; }, 10000));

  // The game opened from Home; one delivery dragged into the house and recorded.
  HomeScreen* home = first.home();
  ASSERT_NE(home, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return home->gameList()->rowCount() == 1; }));
  QTest::mouseClick(home->gameList(), Qt::LeftButton, {}, home->gameList()->rowRect(0).center());
  testing::settle();
  ASSERT_TRUE(QTest::qWaitFor([&] { return first.live() != nullptr; }));
  GameScreen* screen = first.live();
  BoardWidget* board = screen->board();
  ASSERT_TRUE(QTest::qWaitFor([&] {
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
  ASSERT_TRUE(QTest::qWaitFor([&] {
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
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isRecording(); }));
  ASSERT_EQ(first.env.store->loadShots().size(), 1U);

  // Nothing leaves before the run's delay; then the program sends it by itself.
  first.env.clock.advance(std::chrono::milliseconds(14999));
  testing::settle();
  EXPECT_EQ(shotsOnBackEnd(backend), 0);
  first.env.clock.advance(std::chrono::milliseconds(1));
  ASSERT_TRUE(QTest::qWaitFor([&] { return shotsOnBackEnd(backend) == 1; }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !first.context->cloudSync().syncing(); }, 10000));

  // A second device of the account has the delivery after its own start-up.
  Device second(server, backend, QStringLiteral("pc-2"));
  second.start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return second.env.store->loadShots().size() == 1; }, 10000));
  EXPECT_EQ(second.env.store->loadShots()[0].gameId, QStringLiteral("g1"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return second.context->cloudSync().lastSyncAt().has_value(); }));
  EXPECT_FALSE(second.context->cloudSync().syncing());
}

}  // namespace
}  // namespace brumora
