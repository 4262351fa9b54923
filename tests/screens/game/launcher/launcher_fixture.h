#pragma once

// The live screen's window with both stores over a temporary data folder, and the launcher's
// services over them.

#include "l10n/app_locale.h"
#include "screens/game/live_board.h"
#include "screens/game/board_container.h"
#include "support/await_task.h"
#include "support/game_screen_fixture.h"
#include "board/core/board_model.h"
#include "board/board_widget.h"
#include "ui/popup_route.h"

#include <QPushButton>
#include "screens/game/launcher/game_launcher.h"
#include "storage/data_paths.h"
#include "storage/local_storage.h"
#include "storage/memory_preference_store.h"
#include "ui/route.h"
#include "screens/shell/app_screen_openers.h"
#include "support/event_loop.h"

#include <QDir>
#include <QTemporaryDir>

#include <exception>
#include <memory>

namespace brumora::testing {

// A launcher task followed to its end.
using Launch = test::Followed;
using test::follow;

inline DmTeam pair(const QString& name, const QString& lead, const QString& second) {
  const QStringList l = lead.split(QLatin1Char(' '));
  const QStringList s = second.split(QLatin1Char(' '));
  return {.storedId = QStringLiteral("p-") + name,
          .name = name,
          .lead = {.firstName = l.value(0), .lastName = l.value(1)},
          .second = {.firstName = s.value(0), .lastName = s.value(1)}};
}

inline Game dmGame(const QString& id, const QString& red, const QString& yellow) {
  Game g;
  g.id = id;
  g.redTeamName = red;
  g.yellowTeamName = yellow;
  g.ends = 8;
  g.hammerTeamColor = QStringLiteral("yellow");
  g.dmGuardPlacementIndex = 3;
  return g;
}

class LauncherFixture : public GameScreenFixture {
 protected:
  void SetUp() override {
    GameScreenFixture::SetUp();
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkdir(QStringLiteral("tmp"));
    const DataPaths paths = DataPaths(dir.path(), dir.filePath(QStringLiteral("prefs.json")))
                                .withTempRoot(dir.filePath(QStringLiteral("tmp")));
    classic = std::make_unique<LocalStorage>(GameDiscipline::classic, paths, prefs);
    dm = std::make_unique<LocalStorage>(GameDiscipline::doubleMixed, paths, prefs);
  }
  void TearDown() override {
    GameScreenFixture::TearDown();
    tasks.clear();
  }

  // The launcher's services, without a store.
  [[nodiscard]] GameLauncherEnv launcherServices() {
    return {.navigator = &root->navigator(),
            .snackBars = &root->snackBars(),
            .share = [this]() -> ShareService* { return &share; },
            .exportService = nullptr,
            .clock = &clock,
            .dialogs = dialogs.dialogs(),
            .openers = &appScreenOpeners()};
  }
  // The launcher over the store of one discipline.
  [[nodiscard]] GameLauncherEnv launcherEnv(bool isDm) {
    return isDm ? launcherOver(launcherServices(), dm->gameStore()) : launcherOver(launcherServices(), classic->gameStore());
  }

  // Starts a launcher call and keeps it running.
  std::shared_ptr<Launch> start(QCoro::Task<> task) {
    auto launch = std::make_shared<Launch>();
    tasks.push_back(follow(std::move(task), launch));
    settle();
    return launch;
  }

  [[nodiscard]] Route* top() const { return root->navigator().currentRoute(); }
  [[nodiscard]] QWidget* topPage() const { return top()->view(); }
  template <class T>
  [[nodiscard]] T* topAs() const {
    return qobject_cast<T*>(topPage());
  }
  // The live screen on top, once it can record: a classic one as it is, a mixed-doubles one once
  // its pairs are in place (the power-play question skipped).
  GameScreen* openedLive() {
    GameScreen* live = topAs<GameScreen>();
    dmScreen = live != nullptr && live->pairs() != nullptr ? live : nullptr;
    if (dmScreen == nullptr) {
      screen = live;
      if (screen != nullptr) waitForBoard();
      return screen;
    }
    if (!::brumora::test::waitUntil([&] { return dmScreen->isBuilt(); })) return nullptr;
    screen = dmScreen;
    skipPowerPlay();
    if (!::brumora::test::waitUntil([&] {
          BoardContainer* c = dmScreen->liveBoard().container();
          return c != nullptr && c->board() != nullptr && c->board()->width() > 0;
        })) {
      return nullptr;
    }
    return screen;
  }

  void skipPowerPlay() {
    QTest::qWait(60);
    settle();
    auto* popup = qobject_cast<PopupRoute*>(top());
    if (popup == nullptr || popup->name() != u"powerPlayDialog") return;
    for (auto* b : popup->view()->findChildren<QPushButton*>()) {
      if (b->text() == AppLocale::s().skip() && b->isVisible()) {
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
        settle();
        return;
      }
    }
  }

  // Drags the stone to deliver into the house and presses "Next shot", on either board.
  void recordAnyDelivery() {
    if (dmScreen == nullptr) {
      recordDelivery();
      return;
    }
    BoardWidget* b = dmScreen->liveBoard().container()->board();
    const BoardModel& model = b->model();
    ASSERT_TRUE(model.activeStoneIndex().has_value());
    const QPointF from = model.stones()[*model.activeStoneIndex()].position;
    const QPointF to = model.boardLayout().geometry.toPixels(0, 0.5);
    QTest::mousePress(b, Qt::LeftButton, {}, b->toWidget(from).toPoint());
    for (int k = 1; k <= 12; ++k) QTest::mouseMove(b, b->toWidget(from + (to - from) * (k / 12.0)).toPoint());
    QTest::mouseRelease(b, Qt::LeftButton, {}, b->toWidget(to).toPoint());
    settle();
    click(screen->nextShotButton());
  }

  // Leaves the live screen by its back control (the mixed-doubles bar's: the back action).
  void leaveLive() {
    if (screen->backButton() != nullptr) {
      click(screen->backButton());
    } else {
      ASSERT_TRUE(root->navigator().maybePop());
      settle();
    }
  }

  [[nodiscard]] int routeCount() const { return static_cast<int>(root->navigator().routes().size()); }

  QTemporaryDir dir;
  MemoryPreferenceStore prefs;
  std::unique_ptr<LocalStorage> classic;
  std::unique_ptr<LocalStorage> dm;
  std::vector<QCoro::Task<>> tasks;
  // The mixed-doubles live screen on top (none for classic).
  GameScreen* dmScreen = nullptr;
};

}  // namespace brumora::testing
