#include "ui/until_destroyed.h"

#include <QCoreApplication>

#include <coroutine>

namespace brumora {

namespace {

// Awaiting a signal of the object itself would not do: a queued call to an object that has been
// destroyed is dropped, so the awaiting coroutine would never resume. The call goes to the
// application instead.
struct Destroyed {
  QPointer<QObject> object;
  bool await_ready() const noexcept { return object.isNull(); }
  void await_suspend(std::coroutine_handle<> waiting) {
    QObject::connect(
        object.data(), &QObject::destroyed, QCoreApplication::instance(), [waiting] { waiting.resume(); },
        Qt::QueuedConnection);
  }
  void await_resume() const noexcept {}
};

}  // namespace

QCoro::Task<> untilDestroyed(QPointer<QObject> object) {
  if (object.isNull()) co_return;
  Destroyed gone{object};
  co_await gone;
}

}  // namespace brumora
