/*
 * Turns Qt's event loop by hand for tests. settle() runs rounds of events and deferred deletes,
 * then waits for a busy LongStoreWork unless the shared count of living HeldLongChange objects is
 * above zero; finishQueuedWork() drains what is left between tests.
 */
#include "support/event_loop.h"

#include "storage/long_store_work.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTest>

namespace brumora::test {

namespace {
int gHeldLongChanges = 0;

void runRounds(int rounds) {
  for (int i = 0; i < rounds; ++i) {
    QCoreApplication::processEvents();
    // processEvents alone leaves deferred deletes waiting when no event loop is running around it,
    // so they are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}
}  // namespace

HeldLongChange::HeldLongChange() { ++gHeldLongChanges; }
HeldLongChange::~HeldLongChange() { --gHeldLongChanges; }

void settle(int rounds) {
  runRounds(rounds);
  if (gHeldLongChanges > 0 || !LongStoreWork::busy()) return;
  // Its worker's end comes back through the event loop; a change that never ends shows as the
  // test's own failure (refused starts, stores not changed).
  (void)waitUntil([] { return !LongStoreWork::busy(); }, std::chrono::seconds(30));
  runRounds(rounds);
}

void runQueuedEvents(int rounds) {
  for (int i = 0; i < rounds; ++i) QCoreApplication::processEvents();
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  return QTest::qWaitFor(done, static_cast<int>(limit.count()));
}

void finishQueuedWork() {
  // The cap ends the loop even when every turn queues more work.
  for (int round = 0; round < 200; ++round) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (dispatcher == nullptr || !dispatcher->processEvents(QEventLoop::AllEvents)) break;
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace brumora::test
