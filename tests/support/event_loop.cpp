#include "support/event_loop.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTest>

namespace brumora::test {

void settle(int rounds) {
  for (int i = 0; i < rounds; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

void runQueuedEvents(int rounds) {
  for (int i = 0; i < rounds; ++i) QCoreApplication::processEvents();
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  return QTest::qWaitFor(done, static_cast<int>(limit.count()));
}

}  // namespace brumora::test
