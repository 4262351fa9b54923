/*
 * Defines the harness's two coroutines: one hands back a given token, the other waits ten
 * milliseconds.
 */
#include "support/two_device_harness.h"

#include <qcoro/qcorotimer.h>

namespace brumora::test {

QCoro::Task<std::optional<QString>> SyncDevice::tokenTask(std::optional<QString> t) { co_return t; }

QCoro::Task<> SyncDevice::pauseTask() { co_await QCoro::sleepFor(std::chrono::milliseconds(10)); }

}  // namespace brumora::test
