// Binds the toolkit's main window to the plain Win32 layer in host/win32.
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "host_platform.h"
#include "host_window.h"
#include "win32/win32_host.h"

namespace brumora {

namespace {

// Windows gives a closing console's programs 5 s before it ends them.
constexpr auto kConsoleClosePatience = std::chrono::seconds(5);

// Sees the main window's messages before the toolkit does. Owned by the window, so it stops
// filtering when the window goes.
class HostMessageFilter final : public QObject, public QAbstractNativeEventFilter {
 public:
  HostMessageFilter(HostWindow& window, HWND handle) : QObject(&window), _window(window), _handle(handle) {
    QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~HostMessageFilter() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override {
    if (eventType != "windows_generic_MSG") return false;
    const auto* msg = static_cast<const MSG*>(message);
    // The session ends: the system ends the process as soon as this message is answered, so the
    // close is made in full before the answer. It comes to every top-level window of the program
    // (a menu's too), and the first one to get it decides.
    if (msg->message == WM_ENDSESSION && msg->wParam != 0) {
      _window.EndSession();
      *result = 0;
      return true;
    }
    if (msg->hwnd != _handle) return false;
    LRESULT answer = 0;
    if (!HandleHostWindowMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam, &answer)) {
      return false;
    }
    *result = answer;
    return true;
  }

 private:
  HostWindow& _window;
  HWND _handle;
};

// The window a console's end closes: the last one prepared.
QPointer<HostWindow> gConsoleWindow;

// On a thread of the system's. Ctrl+C closes the window as the close button does, and the event
// loop's end makes the close's writes. The console's closing ends the process once this returns:
// the window's thread is asked to close and leave the process (which ends this thread with it),
// and this waits for it.
void onConsoleEnd(ConsoleEnd end) {
  auto left = std::make_shared<std::atomic<bool>>(false);
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [end, left] {
        if (gConsoleWindow != nullptr) {
          if (end == ConsoleEnd::interrupt) {
            gConsoleWindow->close();
          } else {
            gConsoleWindow->EndSession();
          }
        }
        *left = true;
      },
      Qt::QueuedConnection);
  if (end == ConsoleEnd::interrupt) return;
  const auto deadline = std::chrono::steady_clock::now() + kConsoleClosePatience;
  while (!*left && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

HWND handleOf(QWidget& window) { return reinterpret_cast<HWND>(window.winId()); }

// The toolkit's screen for a monitor: the one of its device name, else the one at its corner.
QScreen* screenOf(const HostWindowPlan& plan) {
  const QString name = QString::fromStdString(plan.monitorName);
  for (QScreen* screen : QGuiApplication::screens()) {
    if (screen->name() == name) return screen;
  }
  if (QScreen* screen = QGuiApplication::screenAt(QPoint(plan.monitor.left, plan.monitor.top))) {
    return screen;
  }
  return QGuiApplication::primaryScreen();
}

}  // namespace

HostProcess::HostProcess() {
  PrepareConsole();
  _comReady = EnterComApartment();
}

HostProcess::~HostProcess() {
  if (_comReady) LeaveComApartment();
}

std::vector<std::string> CollectEntrypointArguments(int, char**) {
  return CollectEntrypointArguments();
}

// The place is given to the toolkit, not to the native window alone: a window the toolkit has not
// been told the geometry of is sized to its content's size hint when it is first shown.
void placeHostWindow(QWidget& window, WindowPoint origin, WindowSize size) {
  const std::optional<HostWindowPlan> plan = PlanHostWindow(origin, size);
  if (!plan) return;
  QScreen* screen = screenOf(*plan);
  if (screen == nullptr) return;
  const QPoint corner = screen->geometry().topLeft();
  const ScreenRect client = toolkitRect(plan->window.client, {plan->monitor.left, plan->monitor.top},
                                        {corner.x(), corner.y()}, screen->devicePixelRatio());
  window.setGeometry(client.left, client.top, client.width, client.height);
}

void prepareHostWindow(HostWindow& window) {
  const HWND handle = handleOf(window);
  ApplyTitleBarTheme(handle);
  SuppressPenFeedback(handle);
  new HostMessageFilter(window, handle);
  gConsoleWindow = &window;
  WatchConsoleEnd(&onConsoleEnd);
}

}  // namespace brumora
