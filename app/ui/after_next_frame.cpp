/*
 * Posts the callback through a zero-millisecond timer bound to `context`, whose destruction
 * cancels it.
 */
#include "ui/after_next_frame.h"

#include <QTimer>

namespace brumora {

void afterNextFrame(QObject* context, std::function<void()> callback) {
  QTimer::singleShot(0, context, std::move(callback));
}

}  // namespace brumora
