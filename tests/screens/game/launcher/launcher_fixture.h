#pragma once

// The live screen's window with both stores over a temporary data folder, and the launcher's
// services over them.

#include "screens/game/game_screen_fixture.h"
#include "screens/game/launcher/game_launcher.h"
#include "storage/data_paths.h"
#include "storage/local_storage.h"
#include "storage/local_storage_dm.h"
#include "storage/memory_preference_store.h"
#include "ui/route.h"

#include <QDir>
#include <QTemporaryDir>

#include <exception>
#include <memory>

namespace brumora::testing {

// Follows a launcher task to its end.
struct Launch {
  bool done = false;
  std::exception_ptr error;
};

inline QCoro::Task<> follow(QCoro::Task<> task, std::shared_ptr<Launch> launch) {
  try {
    co_await std::move(task);
  } catch (...) {
    launch->error = std::current_exception();
  }
  launch->done = true;
}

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
    classic = std::make_unique<LocalStorage>(paths, prefs);
    dm = std::make_unique<LocalStorageDm>(paths, prefs);
  }
  void TearDown() override {
    GameScreenFixture::TearDown();
    tasks.clear();
  }

  [[nodiscard]] GameLauncherEnv launcherEnv() {
    return {.navigator = &root->navigator(),
            .snackBars = &root->snackBars(),
            .share = [this]() -> ShareService* { return &share; },
            .exportService = nullptr,
            .classicStore = classic.get(),
            .dmStore = dm.get(),
            .clock = &clock,
            .dialogs = dialogs.dialogs()};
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
  [[nodiscard]] int routeCount() const { return static_cast<int>(root->navigator().routes().size()); }

  QTemporaryDir dir;
  MemoryPreferenceStore prefs;
  std::unique_ptr<LocalStorage> classic;
  std::unique_ptr<LocalStorageDm> dm;
  std::vector<QCoro::Task<>> tasks;
};

}  // namespace brumora::testing
