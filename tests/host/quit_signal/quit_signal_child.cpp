// The program's own start and end around a stone dragged on the tactics board, so that the
// board's autosave (written 2 s after the last change, or as the program closes) is pending. It
// prints "ready" once the stone is moved and then runs until something ends it: a signal, the
// loss of its display, or the line "end session" on its input, taken as the desktop session's end
// (on Windows the host window is told so by WM_ENDSESSION).
#include "app_entry.h"
#include "board/tactics_board_widget.h"
#include "host_platform.h"
#include "host_window.h"
#include "screens/shell/main_shell.h"
#include "screens/shell/main_shell_tabs.h"
#include "screens/tactics/tactics_screen.h"

#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

void drag(QWidget* widget, QPoint from, QPoint to) {
  QWindow* window = widget->window()->windowHandle();
  const auto inWindow = [widget](QPoint p) { return widget->mapTo(widget->window(), p); };
  QTest::mousePress(window, Qt::LeftButton, {}, inWindow(from));
  constexpr int kSteps = 8;
  for (int k = 1; k <= kSteps; ++k) QTest::mouseMove(window, inWindow(from + (to - from) * k / kSteps));
  QTest::mouseRelease(window, Qt::LeftButton, {}, inWindow(to));
}

// Looked for on each tick until the stone is moved: the shell is built after the first frame, the
// tab when it is chosen, and the board reads the autosave once it has a size.
void moveAStoneWhenShown(QWidget* window) {
  auto* timer = new QTimer(window);
  QObject::connect(timer, &QTimer::timeout, window, [window, timer] {
    auto* shell = window->findChild<brumora::MainShell*>();
    if (shell == nullptr || !shell->isVisible()) return;
    auto* tactics = window->findChild<brumora::TacticsScreen*>();
    if (tactics == nullptr || !tactics->isVisible()) {
      shell->tabs().setIndex(brumora::MainShellTabs::tactics);
      return;
    }
    if (!tactics->autosaveRead()) return;
    timer->stop();
    brumora::TacticsBoardWidget* board = tactics->board();
    const QPoint stone = board->model().stones().at(0).position.toPoint();
    drag(board, stone, QPoint(board->width() / 2, board->height() / 3));
    std::printf("ready\n");
    std::fflush(stdout);
  });
  timer->start(20);
}

constexpr int kEndedBySystem = 3;

void endSessionOnInput(QWidget* window) {
  auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, window);
  QObject::connect(input, &QSocketNotifier::activated, window, [window, input] {
    char line[64] = {};
    const ssize_t read = ::read(STDIN_FILENO, line, sizeof line - 1);
    if (read <= 0) {
      input->setEnabled(false);
      return;
    }
    if (std::strstr(line, "end session") == nullptr) return;
    static_cast<brumora::HostWindow*>(window)->EndSession();
    // Windows ends the process as soon as the session's end is answered: whatever was left for
    // later is lost.
    std::_Exit(kEndedBySystem);
  });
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
             moveAStoneWhenShown(window);
             endSessionOnInput(window);
             return true;
           },
       .leavesWithoutTeardown = &brumora::leavesWithoutTeardown,
       .leaveNow = &brumora::leaveProcessNow},
      std::move(arguments));
  brumora::leaveProcess(exitCode);
  return exitCode;
}
