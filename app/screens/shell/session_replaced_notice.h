#pragma once

#include "screens/shell/shell_wrappers.h"

#include <qcoro/qcorotask.h>

#include <QPointer>

namespace brumora {

class AppNavigator;
class AppStrings;
class AuthService;
class DialogRoute;
class ModalQuestionTurns;

// The outermost wrapper of the shell's content: when a session check found that the account was
// signed in on another device, it tells the user so once, naming that device, and then forgets
// the report. A report arriving while the notice is open opens nothing more.
class SessionReplacedNotice : public WrapperWidget {
  Q_OBJECT

 public:
  // Without the account layer it only shows its child. `turns`, when given, are the frame's
  // other modal questions: the notice waits for its turn among them.
  SessionReplacedNotice(AuthService* auth, ModalQuestionTurns* turns, AppNavigator* navigator,
                        QWidget* parent = nullptr);

  // The shown name of the platform word of the device that took the session over.
  [[nodiscard]] static QString deviceName(const AppStrings& strings, const QString& platform);

  [[nodiscard]] bool showing() const { return _showing; }
  [[nodiscard]] DialogRoute* dialog() const;

 private:
  void _schedule();
  QCoro::Task<> _maybeShow();

  QPointer<AuthService> _auth;
  QPointer<ModalQuestionTurns> _turns;
  QPointer<AppNavigator> _navigator;
  bool _showing = false;
  QPointer<DialogRoute> _dialog;
};

}  // namespace brumora
