// The program's own start and end around a run that leaves writes for the close: a delivery
// appended after the long lists were read (so the index of games saved at start no longer fits),
// a preference, and a file written by a worker of the process's pool that is still busy when the
// window closes. "quick" ends as the program does; "full" tears everything down instead.
#include "app_entry.h"
#include "host_window.h"
#include "models/shot_record.h"
#include "models/stone_position.h"
#include "storage/json_file_preference_store.h"
#include "storage/local_storage.h"

#include <QApplication>
#include <QFile>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <cstring>
#include <memory>

namespace {

void writeThenClose(QWidget* window) {
  brumora::LocalStorage& store = brumora::LocalStorage::instance(brumora::GameDiscipline::classic);
  // Waits for the read ahead, or reads the list here.
  (void)store.deliveries().loadShots();
  brumora::ShotRecord shot;
  shot.gameId = QStringLiteral("game-0");
  shot.endNumber = 11;
  shot.shotNumber = 1;
  shot.scorePercent = 50;
  brumora::StonePosition stone;
  stone.gameId = shot.gameId;
  stone.endNumber = shot.endNumber;
  stone.shotNumber = shot.shotNumber;
  stone.x = 0.5;
  stone.y = 0.5;
  stone.xm = 0.0;
  stone.ym = 30.0;
  store.deliveries().recordDelivery(shot, {stone});
  brumora::appPreferences().setString(QStringLiteral("quickExit.mark"), QStringLiteral("written"));
  const QString workerFile = brumora::DataPaths::standard().filePath(QStringLiteral("worker.txt"));
  QThreadPool::globalInstance()->start([workerFile] {
    QThread::msleep(300);
    QFile file(workerFile);
    if (file.open(QIODevice::WriteOnly)) file.write("written by a worker");
  });
  window->close();
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = argc > 1 && std::strcmp(argv[1], "quick") == 0;
  const std::unique_ptr<QApplication> application = brumora::createApplication(argc, argv);
  if (const std::optional<int> exitCode = brumora::claimDataFolder()) return *exitCode;
  const int exitCode = brumora::runHost(
      {.setArguments = &brumora::setEntrypointArguments,
       .registerPlugin = &brumora::registerPlatformPlugin,
       .createRoot =
           [](QWidget* window) {
             if (!brumora::createApplicationRoot(window)) return false;
             QTimer::singleShot(0, window, [window] { writeThenClose(window); });
             return true;
           },
       .leavesWithoutTeardown = quick ? std::function<bool()>(&brumora::leavesWithoutTeardown)
                                      : std::function<bool()>()},
      {});
  if (quick) brumora::leaveProcess(exitCode);
  return exitCode;
}
