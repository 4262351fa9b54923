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

}  // namespace brumora::test
