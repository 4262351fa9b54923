#pragma once

#include "screens/shell/shell_wrappers.h"
#include "services/sync/service/account_switch_guard.h"

#include <qcoro/qcorotask.h>

#include <QPointer>

#include <functional>

namespace brumora {

class AppNavigator;
class AuthService;
class CloudSyncService;
class DialogRoute;
class ModalQuestionTurns;

struct AccountSwitchPromptDeps {
  // Without both the prompt only shows its child.
  CloudSyncService* sync = nullptr;
  AuthService* auth = nullptr;
  // The frame's other modal questions; the dialog waits for its turn among them.
  ModalQuestionTurns* turns = nullptr;
  // What the three answers ask of the services; empty: the services' own. Signing out is the
  // account's sign-out only: the prompt then drops the decision and raises `reset` itself.
  std::function<QCoro::Task<>()> acceptTransfer{};
  std::function<QCoro::Task<>()> declineTransfer{};
  std::function<QCoro::Task<>()> signOut{};
  // An error of carrying out an answer other than a refused decision; empty: printed.
  std::function<void(const QString& error)> reportError{};
};

// Wraps the shell's content and turns a pending account-switch decision of the synchronisation
// into a question over whatever is on screen, then carries out the answer. One question at a
// time: a decision published again while one is asked starts nothing; when the question ends
// with the decision still pending, it is asked again after the next frame. A decision dropped
// while the dialog is open closes that dialog, and nothing is carried out.
class AccountSwitchPrompt : public WrapperWidget {
  Q_OBJECT

 public:
  AccountSwitchPrompt(AccountSwitchPromptDeps deps, AppNavigator* navigator, QWidget* parent = nullptr);

  // A show sequence is under way, from reading the account name to carrying out the answer.
  [[nodiscard]] bool showing() const { return _showing; }
  // The dialog is on screen.
  [[nodiscard]] bool dialogOpen() const { return _dialogOpen; }
  [[nodiscard]] DialogRoute* dialog() const;

 private:
  void _schedule();
  QCoro::Task<> _maybeShow();
  static QCoro::Task<> _apply(AccountSwitchPromptDeps deps, AccountSwitchChoice choice);
  [[nodiscard]] AccountSwitchPromptDeps _withServiceActions() const;

  AccountSwitchPromptDeps _deps;
  QPointer<AppNavigator> _navigator;
  bool _showing = false;
  bool _dialogOpen = false;
  // This prompt's own dialog: only it is closed when the decision goes away.
  QPointer<DialogRoute> _dialog;
};

}  // namespace brumora
