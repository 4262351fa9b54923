#pragma once

// Work handed to another thread through Qt: a task started on a thread pool, a call queued to an
// object's thread. Every such hand-over goes through here.
//
// Qt hands the work over under its own locks. The distribution's Qt is not built with
// ThreadSanitizer, which therefore does not see them: without a word from us it takes everything
// the receiving thread reads of what the sending one made (the task, the call's functor, what
// they point to) for a race. Under ThreadSanitizer the sending side releases once everything the
// receiving side reads is built, just before Qt takes it, and the receiving side acquires first
// thing; elsewhere this is plain Qt.

#include <QMetaObject>
#include <QObject>
#include <QRunnable>
#include <QThreadPool>

#include <optional>
#include <type_traits>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#define BRUMORA_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define BRUMORA_THREAD_SANITIZER 1
#endif
#endif

#ifdef BRUMORA_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

namespace brumora::handover {

// What this thread did so far happens before whatever follows an acquire of `at` on another
// thread (ThreadSanitizer builds; nothing elsewhere).
inline void release([[maybe_unused]] const void* at) {
#ifdef BRUMORA_THREAD_SANITIZER
  __tsan_release(const_cast<void*>(at));
#endif
}

// What other threads did before their release of `at` happens before what this thread does next.
inline void acquire([[maybe_unused]] const void* at) {
#ifdef BRUMORA_THREAD_SANITIZER
  __tsan_acquire(const_cast<void*>(at));
#endif
}

namespace detail {

// A pool's task: built whole on the starting thread, then released; the pool's thread acquires
// before it runs the work. The work and what it holds go on the pool's thread, before the
// release that waitForDone() acquires.
template <class Work>
class Task final : public QRunnable {
 public:
  Task(QThreadPool& pool, Work work) : _pool(pool), _work(std::in_place, std::move(work)) {
    release(this);
  }
  ~Task() override { acquire(this); }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;

  void run() override {
    acquire(this);
    (*_work)();
    _work.reset();
    release(&_pool);
  }

 private:
  QThreadPool& _pool;
  std::optional<Work> _work;
};

// A queued call's functor. Qt moves it into the call it posts, so the last move is the last thing
// built before the post: each move releases where it lands, and the call acquires where it is run
// or dropped (a receiver destroyed first drops its calls).
template <class Call>
class Posted {
 public:
  explicit Posted(Call call) : _call(std::move(call)) {}
  Posted(Posted&& other) noexcept(std::is_nothrow_move_constructible_v<Call>)
      : _call(std::move(other._call)) {
    release(this);
  }
  Posted(const Posted&) = delete;
  Posted& operator=(const Posted&) = delete;
  Posted& operator=(Posted&&) = delete;
  ~Posted() { acquire(this); }

  void operator()() {
    acquire(this);
    _call();
  }

 private:
  Call _call;
};

}  // namespace detail

// Runs `work` on a thread of `pool` (as QThreadPool::start does).
template <class Work>
void start(QThreadPool& pool, Work work, int priority = 0) {
  pool.start(new detail::Task<std::decay_t<Work>>(pool, std::move(work)), priority);
}

// Waits until every task of `pool` has ended; what they did happens before what follows.
inline void waitForDone(QThreadPool& pool) {
  pool.waitForDone();
  acquire(&pool);
}

// Calls `call` on `context`'s thread from its event loop, never at once (as a queued
// QMetaObject::invokeMethod does: dropped when `context` is destroyed first).
template <class Call>
void post(QObject* context, Call call) {
  QMetaObject::invokeMethod(context, detail::Posted<std::decay_t<Call>>(std::move(call)),
                            Qt::QueuedConnection);
}

}  // namespace brumora::handover
