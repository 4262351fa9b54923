#pragma once

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

namespace brumora {

// Completes once `object` has been destroyed (at once when it is already gone), resumed from the
// event loop rather than inside the destruction.
QCoro::Task<> untilDestroyed(QPointer<QObject> object);

}  // namespace brumora
