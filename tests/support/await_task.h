#pragma once

// QCoro::waitFor leaves its event loop running when the awaited task throws; these helpers catch
// inside the coroutine and rethrow outside it.

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace brumora::test {

namespace detail {

template <class T>
struct Settled {
  std::optional<T> value;
  std::exception_ptr error;
};

template <class T>
QCoro::Task<Settled<T>> settle(QCoro::Task<T> task) {
  Settled<T> result;
  try {
    result.value.emplace(co_await std::move(task));
  } catch (...) {
    result.error = std::current_exception();
  }
  co_return result;
}

struct VoidSettled {
  std::exception_ptr error;
};

QCoro::Task<VoidSettled> settleVoid(QCoro::Task<> task);

}  // namespace detail

// Runs the task to its end and returns its value or rethrows its exception.
template <class T>
T awaitTask(QCoro::Task<T> task) {
  auto settled = QCoro::waitFor(detail::settle(std::move(task)));
  if (settled.error) std::rethrow_exception(settled.error);
  return std::move(*settled.value);
}

void awaitTask(QCoro::Task<> task);

// What became of a task left running while the test goes on.
struct Followed {
  bool done = false;
  std::exception_ptr error;
};

// Runs `task` to its end and notes in `followed` that it ended, and what it threw.
QCoro::Task<> follow(QCoro::Task<> task, std::shared_ptr<Followed> followed);

// A wait that is over at once, for services that pause between tries.
QCoro::Task<> noWait(std::chrono::milliseconds);

}  // namespace brumora::test
