#pragma once

#include <qcoro/qcorotask.h>

#include <functional>

namespace brumora {

// Runs `work` on a thread of the process's pool; the caller's coroutine resumes on its own thread
// when it has finished, with what it threw.
[[nodiscard]] QCoro::Task<> onWorkerThread(std::function<void()> work);

}  // namespace brumora
