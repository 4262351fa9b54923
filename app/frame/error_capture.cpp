/*
 * Routes errors to two replaceable process-wide handlers, one for toolkit reports and one for
 * errors escaping detached tasks. ErrorCapture::install wraps whichever handlers are set at that
 * moment, so a plain setHandler afterwards drops the recorder unless the new handler calls the old
 * one. runDetached feeds the platform side through a coroutine whose promise reports the
 * exception.
 */
#include "frame/error_capture.h"

#include <QCoroTask>
#include <QDebug>

#include <coroutine>

namespace brumora {

namespace {

// A function-local static is initialised on first use, so the handler is ready even for a call
// made during static initialisation.
ToolkitErrors::Handler& toolkitHandler() {
  static ToolkitErrors::Handler handler = &ToolkitErrors::presentDefault;
  return handler;
}

PlatformErrors::Handler& platformHandler() {
  static PlatformErrors::Handler handler;
  return handler;
}

// A coroutine nobody awaits: it starts at once, owns the task it awaits, frees itself at the end
// and hands an escaping error to the platform handler.
struct Detached {
  struct promise_type {
    Detached get_return_object() noexcept { return {}; }
    std::suspend_never initial_suspend() noexcept { return {}; }
    // The return object keeps no handle, so a frame suspended here could never be destroyed.
    std::suspend_never final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept {
      PlatformErrors::report(describeException(std::current_exception()), {});
    }
  };
};

// Taken by value so that the task lives in the coroutine frame; a reference would dangle once
// runDetached returns at the first suspension.
Detached guarded(QCoro::Task<void> task) { co_await std::move(task); }

}  // namespace

QString describeException(const std::exception_ptr& error) {
  try {
    // Rethrowing is how the stored exception's type is recovered; `error` must not be null.
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

namespace ToolkitErrors {
Handler handler() { return toolkitHandler(); }
void setHandler(Handler handler) { toolkitHandler() = std::move(handler); }
void report(const ErrorReport& report) {
  // Calls a copy, so a handler that itself calls setHandler does not destroy the function being
  // run.
  if (const Handler h = toolkitHandler()) h(report);
}
void presentDefault(const ErrorReport& report) {
  qWarning().noquote() << "[Error]" << report.error << (report.stack.isEmpty() ? QString() : report.stack);
}
}  // namespace ToolkitErrors

namespace PlatformErrors {
Handler handler() { return platformHandler(); }
void setHandler(Handler handler) { platformHandler() = std::move(handler); }
void report(const QString& error, const QString& stack) {
  const Handler h = platformHandler();
  const bool handled = h ? h(error, stack) : false;
  if (!handled) qWarning().noquote() << "[Error] uncaught:" << error;
}
}  // namespace PlatformErrors

void runDetached(QCoro::Task<void> task) {
  guarded(std::move(task));
}

void ErrorCapture::recordSafely(const Recorder& record, const QString& error, const QString& stack) {
  try {
    if (record) record(error, stack);
  } catch (...) {
    // Telemetry never breaks error handling.
  }
}

void ErrorCapture::install(Recorder record) {
  // Each call wraps the handlers then in place, so a second install would record every error
  // twice.
  const ToolkitErrors::Handler previousToolkit = ToolkitErrors::handler();
  ToolkitErrors::setHandler([record, previousToolkit](const ErrorReport& report) {
    recordSafely(record, report.error, report.stack);
    if (previousToolkit) {
      previousToolkit(report);
    } else {
      ToolkitErrors::presentDefault(report);
    }
  });
  const PlatformErrors::Handler previousPlatform = PlatformErrors::handler();
  PlatformErrors::setHandler([record, previousPlatform](const QString& error, const QString& stack) {
    recordSafely(record, error, stack);
    if (previousPlatform) (void)previousPlatform(error, stack);
    return false;  // the default report runs as well
  });
}

}  // namespace brumora
