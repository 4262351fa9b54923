#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

namespace brumora::teams_test {

// A gate a pending save waits at.
class Gate : public QObject {
  Q_OBJECT

 public:
  void open() { Q_EMIT opened(); }

 Q_SIGNALS:
  void opened();
};

// Completes once `gate` opens; throws "disk full" then when `fail`.
QCoro::Task<void> waitAtGate(Gate* gate, bool fail);

}  // namespace brumora::teams_test
