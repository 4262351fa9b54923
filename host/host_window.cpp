#include "host_window.h"

#include <QApplication>
#include <QCloseEvent>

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
  HostWindow window(std::move(hooks), std::move(arguments));
  if (!window.OpenWindow(QStringLiteral("Brumora"), {0, 0}, kHostWindowSize)) return 1;
  window.SetExitOnClose(true);
  return QApplication::exec() == 0 ? 0 : 1;
}

}  // namespace brumora
