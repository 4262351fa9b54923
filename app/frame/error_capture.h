#pragma once

#include <QString>

#include <exception>
#include <functional>

namespace QCoro {
template <typename T>
class Task;
}

namespace brumora {

// An error raised while handling an event (building, layout, painting, input).
struct ErrorReport {
  QString error;
  QString stack;
};

// The toolkit's error handler: BrumoraApplication calls it for every exception that escapes an
// event handler. By default it prints the report to the debug console.
namespace ToolkitErrors {
using Handler = std::function<void(const ErrorReport&)>;
[[nodiscard]] Handler handler();
void setHandler(Handler handler);
void report(const ErrorReport& report);
void presentDefault(const ErrorReport& report);
}  // namespace ToolkitErrors

// The handler of uncaught asynchronous errors (a detached coroutine task that threw). Its answer
// says whether the error was handled; when not, the default report is printed too.
namespace PlatformErrors {
using Handler = std::function<bool(const QString& error, const QString& stack)>;
[[nodiscard]] Handler handler();
void setHandler(Handler handler);
void report(const QString& error, const QString& stack);
}  // namespace PlatformErrors

// Runs a task to its end without anyone awaiting it; an error it raises goes to PlatformErrors.
void runDetached(QCoro::Task<void> task);

// Installs the process-wide capture once: both handlers record the error through `record` and
// then hand it on to the handler they replaced. A failure of `record` is swallowed.
class ErrorCapture {
 public:
  using Recorder = std::function<void(const QString& error, const QString& stack)>;
  static void install(Recorder record);
  // Calls `record`; never raises.
  static void recordSafely(const Recorder& record, const QString& error, const QString& stack);
};

[[nodiscard]] QString describeException(const std::exception_ptr& error);

}  // namespace brumora
