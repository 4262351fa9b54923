/*
 * Waits on a signal, so an `opened` emitted before the wait begins is missed.
 */
#include "teams_gate.h"

#include <qcoro/qcorosignal.h>

#include <stdexcept>

namespace brumora::teams_test {

QCoro::Task<void> waitAtGate(Gate* gate, bool fail) {
  co_await qCoro(gate, &Gate::opened);
  if (fail) throw std::runtime_error("disk full");
}

}  // namespace brumora::teams_test
