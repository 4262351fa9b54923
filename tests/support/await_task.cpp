/*
 * Runs coroutines to their end for tests: settleVoid turns an exception into a value, which
 * awaitTask rethrows once waitFor has returned, while follow stores the outcome in a shared
 * Followed that the test can look at meanwhile.
 */
#include "support/await_task.h"

namespace brumora::test {

namespace detail {

QCoro::Task<VoidSettled> settleVoid(QCoro::Task<> task) {
  VoidSettled result;
  try {
    co_await std::move(task);
  } catch (...) {
    result.error = std::current_exception();
  }
  co_return result;
}

}  // namespace detail

void awaitTask(QCoro::Task<> task) {
  auto settled = QCoro::waitFor(detail::settleVoid(std::move(task)));
  if (settled.error) std::rethrow_exception(settled.error);
}

QCoro::Task<> follow(QCoro::Task<> task, std::shared_ptr<Followed> followed) {
  try {
    co_await std::move(task);
  } catch (...) {
    followed->error = std::current_exception();
  }
  followed->done = true;
}

QCoro::Task<> noWait(std::chrono::milliseconds) { co_return; }

}  // namespace brumora::test
