/*
 * Hands out one turn at a time, by ticket number, to waiting coroutines.
 */
#include "ui/modal_question_turns.h"

#include <qcoro/qcorosignal.h>

namespace brumora {

ModalQuestionTurns::Turn::~Turn() {
  if (_owner) _owner->release();
}

QCoro::Task<std::unique_ptr<ModalQuestionTurns::Turn>> ModalQuestionTurns::take() {
  const quint64 ticket = _nextTicket++;
  QPointer<ModalQuestionTurns> self(this);
  // A release wakes every waiter, so each checks again; only the one whose ticket is being served
  // goes on.
  while (_held || ticket != _serving) {
    co_await qCoro(this, &ModalQuestionTurns::released);
    if (!self) co_return std::unique_ptr<Turn>();
  }
  ++_serving;
  _held = true;
  co_return std::make_unique<Turn>(this);
}

void ModalQuestionTurns::release() {
  _held = false;
  Q_EMIT released();
}

}  // namespace brumora
