#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>

#include <memory>

namespace brumora {

// The frame's modal questions (the account notices, the consent question, the update dialog)
// take turns instead of stacking: each asks for a turn, waits until the questions before it are
// answered, and holds the turn while its dialog is open. Served in the order asked.
class ModalQuestionTurns : public QObject {
  Q_OBJECT

 public:
  // Held while a question is shown; destroying it lets the next one in.
  class Turn {
   public:
    explicit Turn(ModalQuestionTurns* owner) : _owner(owner) {}
    ~Turn();
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

   private:
    QPointer<ModalQuestionTurns> _owner;
  };

  explicit ModalQuestionTurns(QObject* parent = nullptr) : QObject(parent) {}

  // Whether a question holds the turn now.
  [[nodiscard]] bool isBusy() const { return _held; }

  // Completes once every question asked before has been answered. The returned turn is empty
  // only when this object went away meanwhile.
  [[nodiscard]] QCoro::Task<std::unique_ptr<Turn>> take();

 Q_SIGNALS:
  void released();

 private:
  void release();

  bool _held = false;
  quint64 _nextTicket = 0;
  quint64 _serving = 0;
};

}  // namespace brumora
