#include "host_window.h"

#include <QApplication>
#include <QCloseEvent>

#include <memory>

#include "host_platform.h"

namespace brumora {

HostWindow::HostWindow(ApplicationHooks hooks, std::vector<std::string> arguments)
    : _hooks(std::move(hooks)), _arguments(std::move(arguments)) {}

bool HostWindow::OpenWindow(const QString& title, WindowPoint origin, WindowSize size) {
  setWindowTitle(title);
  placeHostWindow(*this, origin, size);
  prepareHostWindow(*this);

  _hooks.setArguments(_arguments);
  AttachPlatformPlugins();
  if (!_hooks.createRoot(this)) return false;
  Reveal();
  return true;
}

void HostWindow::SetExitOnClose(bool exitOnClose) { _exitOnClose = exitOnClose; }

void HostWindow::EndSession() {
  close();
  // The loop was told to end, but it will not get to return: what follows its end is done here.
  if (_hooks.leaveNow) _hooks.leaveNow(0);
}

void HostWindow::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  if (event->isAccepted() && _exitOnClose) QCoreApplication::exit(0);
}

void HostWindow::AttachPlatformPlugins() {
  _hooks.registerPlugin(PlatformPlugin::share);
  _hooks.registerPlugin(PlatformPlugin::urlLauncher);
}

void HostWindow::Reveal() { showNormal(); }

int runHost(ApplicationHooks hooks, std::vector<std::string> arguments) {
  const std::function<bool()> leavesWithoutTeardown = hooks.leavesWithoutTeardown;
  auto window = std::make_unique<HostWindow>(std::move(hooks), std::move(arguments));
  if (!window->OpenWindow(QStringLiteral("Brumora"), {0, 0}, kHostWindowSize)) return 1;
  window->SetExitOnClose(true);
  const int exitCode = QApplication::exec() == 0 ? 0 : 1;
  if (leavesWithoutTeardown && leavesWithoutTeardown()) {
    // Every write of the close was made as the event loop ended; taking the screens down one by
    // one only frees memory, which the process's end does at once.
    window->hide();
    (void)window.release();
  }
  return exitCode;
}

}  // namespace brumora
