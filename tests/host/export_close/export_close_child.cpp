// The program's own start and end around a whole-data export started from the home screen's data
// menu with the mouse. It prints "exporting <window id>" once the export is at work behind the
// window, and "export ended" should it end before something closes the window.
#include "app_entry.h"
#include "host_platform.h"
#include "host_window.h"
#include "screens/home/home_screen.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <cstdio>
#include <memory>

namespace {

void say(const QByteArray& line) {
  std::printf("%s\n", line.constData());
  std::fflush(stdout);
}

void click(QWidget* widget, QPoint at) {
  QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, {}, widget->mapTo(widget->window(), at));
}

// Looked at on each tick: the home screen is built after the first frame, the menu opens on the
// button's click, and the export is at work once the window answers again after its choice.
void exportWhenShown(QWidget* window) {
  enum class Step { openMenu, choose, starting, exporting };
  auto* timer = new QTimer(window);
  auto step = std::make_shared<Step>(Step::openMenu);
  QObject::connect(timer, &QTimer::timeout, window, [window, timer, step] {
    auto* home = window->findChild<brumora::HomeScreen*>();
    if (home == nullptr || !home->isVisible()) return;
    switch (*step) {
      case Step::openMenu:
        click(home->dataMenuButton(), home->dataMenuButton()->rect().center());
        *step = Step::choose;
        return;
      case Step::choose: {
        QMenu* menu = home->dataMenu();
        if (!menu->isVisible()) return;
        for (QAction* action : menu->actions()) {
          if (action->data().toString() == QLatin1String("export")) {
            click(menu, menu->actionGeometry(action).center());
          }
        }
        *step = Step::starting;
        return;
      }
      case Step::starting:
        if (!home->isExporting()) return;
        say("exporting " + QByteArray::number(static_cast<qulonglong>(window->winId())));
        *step = Step::exporting;
        return;
      case Step::exporting:
        if (home->isExporting()) return;
        say("export ended");
        timer->stop();
        return;
    }
  });
  timer->start(20);
}

}  // namespace

int main(int argc, char** argv) {
  const brumora::HostProcess process;
  std::vector<std::string> arguments = brumora::CollectEntrypointArguments(argc, argv);
  const std::unique_ptr<QApplication> application = brumora::createApplication(argc, argv);
  if (const std::optional<int> exitCode = brumora::claimDataFolder()) return *exitCode;
  const int exitCode = brumora::runHost(
      {.setArguments = &brumora::setEntrypointArguments,
       .registerPlugin = &brumora::registerPlatformPlugin,
       .createRoot =
           [](QWidget* window) {
             if (!brumora::createApplicationRoot(window)) return false;
             exportWhenShown(window);
             return true;
           },
       .leavesWithoutTeardown = &brumora::leavesWithoutTeardown},
      std::move(arguments));
  brumora::leaveProcess(exitCode);
  return exitCode;
}
