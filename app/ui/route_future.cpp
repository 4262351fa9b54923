/*
 * Stores a route's result once and wakes the waiting coroutine through a queued call.
 */
#include "ui/route_future.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace brumora::detail {

void RouteCompletion::complete(std::any value) {
  // The first result wins, so the route destructor's empty completion cannot overwrite it.
  if (_completed) return;
  _completed = true;
  _value = std::move(value);
  resumeLater();
}

void RouteCompletion::resumeLater() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return;
  QMetaObject::invokeMethod(
      app,
      [self = shared_from_this()] {
        // Cleared before resuming, so no handle is resumed twice.
        if (auto handle = std::exchange(self->_continuation, {})) handle.resume();
      },
      Qt::QueuedConnection);
}

}  // namespace brumora::detail
