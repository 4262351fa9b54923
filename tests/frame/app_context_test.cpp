/*
 * Exercises the services an AppContext hands out: sharing, exports and the account layer. Each
 * test builds the context over a FrameEnv and compares what a service did with the stores,
 * preferences or clock of that env. The env is declared first, so it outlives the context that
 * uses it.
 */
#include "frame_fixture.h"

#include "frame/root_element.h"
#include "platform/share_service.h"
#include "services/auth/auth_service.h"
#include "services/export/export_service.h"
#include "widgets/share_sheet.h"

#include <QFileInfo>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <stdexcept>

namespace brumora {
namespace {

using testing::FrameEnv;
using testing::settle;

TEST(AppContextShare, TheDesktopSheetOnceTheFrameExistsUnlessOneWasSet) {
  FrameEnv env;
  auto context = env.context();
  // Nothing has supplied a service yet, so asking for one throws; building the root below fills it
  // in.
  EXPECT_THROW((void)context->shareService(), std::logic_error);
  {
    QWidget window;
    new TessivoLiteApp(*context, &window);
    settle();
    EXPECT_NE(dynamic_cast<DesktopShareService*>(&context->shareService()), nullptr);
  }
  auto tested = env.context();
  // Set before the root is built: the address check at the end shows that the root leaves a
  // service already there alone.
  FakeShareService fake;
  tested->setShareService(fake);
  QWidget window;
  new TessivoLiteApp(*tested, &window);
  settle();
  EXPECT_EQ(&tested->shareService(), &fake);
}

TEST(AppContextExports, WriteOverTheContextsStoresAndClock) {
  FrameEnv env;
  Game game;
  game.id = QStringLiteral("g1");
  game.redTeamName = QStringLiteral("A");
  game.yellowTeamName = QStringLiteral("B");
  env.store->gameStore().addGame(game);
  auto context = env.context();
  const std::optional<QString> file = context->exportService().exportSingleGame("g1", false);
  ASSERT_TRUE(file);
  EXPECT_EQ(QFileInfo(*file).fileName(),
            QStringLiteral("match_A_vs_B_%1.json").arg(env.clock.now().toMSecsSinceEpoch()));
  QFile::remove(*file);
}

TEST(AppContextExports, AnExportStillWritingWhenTheContextGoesIsFinishedFirst) {
  FrameEnv env;
  Game game;
  game.id = QStringLiteral("g1");
  env.store->gameStore().addGame(game);
  for (int i = 1; i <= 2000; ++i) {
    ShotRecord shot;
    shot.gameId = game.id;
    // Sixteen shots to an end: i = 17 gives end 2, shot 1, and i = 2000 gives end 125, shot 16.
    shot.endNumber = 1 + (i - 1) / 16;
    shot.shotNumber = 1 + (i - 1) % 16;
    env.store->deliveries().addShot(shot);
  }
  auto context = env.context();
  // Started, never awaited: the program is closed while the worker reads and writes.
  QCoro::Task<QString> exporting = context->exportService().exportAllDataAsync(false);
  // The thread count is read straight after the reset, with no event loop turn between, so the
  // destruction itself has to wait for the worker.
  context.reset();
  EXPECT_EQ(QThreadPool::globalInstance()->activeThreadCount(), 0) << "a worker outlived the services";
  settle();
}

TEST(AppContextAuth, TheAccountLayerKeepsItsIdsInTheContextsPreferences) {
  FrameEnv env;
  auto context = env.context();
  EXPECT_FALSE(context->auth().isLoggedIn());
  const QString deviceId = context->auth().getDeviceId();
  EXPECT_EQ(env.preferences.getString(QStringLiteral("device_id")), deviceId);
  EXPECT_EQ(context->auth().loadCachedProfile(), std::nullopt);
}

}  // namespace
}  // namespace brumora
