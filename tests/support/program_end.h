#pragma once

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>

namespace brumora::test {

// Runs what the last test left queued on the event loop (routes closed by its teardown resume the
// coroutines awaiting them; a screen's queued loads see it gone and end), so no coroutine is
// left suspended when the program ends. Stops at the first turn with nothing to do; timers not
// yet due are not waited for.
inline void finishQueuedWork() {
  for (int round = 0; round < 200; ++round) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    const bool worked = dispatcher != nullptr && dispatcher->processEvents(QEventLoop::AllEvents);
    if (!worked) break;
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace brumora::test
