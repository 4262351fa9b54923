#include "storage/worker_thread.h"

#include "storage/thread_handover.h"

#include <QAbstractEventDispatcher>
#include <QThread>
#include <QThreadPool>

#include <coroutine>
#include <exception>

namespace brumora {

namespace {

// Suspends the caller until `work` has run on a thread of the pool, then resumes it through its
// own thread's event queue. Without an event loop to come back to, the work runs at once.
struct WorkerAwaiter {
  std::function<void()> work;
  std::exception_ptr error;
  QObject* home = QAbstractEventDispatcher::instance(QThread::currentThread());

  [[nodiscard]] bool await_ready() const noexcept { return home == nullptr; }
  void await_suspend(std::coroutine_handle<> caller) {
    handover::start(*QThreadPool::globalInstance(), [this, caller] {
      try {
        work();
      } catch (...) {
        error = std::current_exception();
      }
      handover::post(home, [caller] { caller.resume(); });
    });
  }
  void await_resume() {
    if (home == nullptr) work();
    if (error) std::rethrow_exception(error);
  }
};

}  // namespace

QCoro::Task<> onWorkerThread(std::function<void()> work) {
  WorkerAwaiter awaiter{std::move(work)};
  co_await awaiter;
}

}  // namespace brumora
