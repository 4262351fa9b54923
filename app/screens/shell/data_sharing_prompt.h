#pragma once

#include "screens/consent/data_sharing_dialog.h"
#include "screens/shell/shell_wrappers.h"

#include <qcoro/qcorotask.h>

#include <QPointer>

namespace brumora {

class AppNavigator;
class AuthService;
class DataSharingService;
class ModalQuestionTurns;

struct DataSharingPromptDeps {
  // Without the service and the account layer the prompt only shows its child.
  DataSharingService* service = nullptr;
  AuthService* auth = nullptr;
  // The frame's other modal questions; the consent question waits for its turn among them.
  ModalQuestionTurns* turns = nullptr;
  DataSharingDialogOptions dialog{};
};

// Wraps the shell's content and asks for consent when it is due: once after the start of the
// process and once after each sign-in, only to a signed-in user, only when neither the device
// nor the back end holds an answer for the account, and never when the back end cannot be
// reached. It never stacks on another modal question of the frame: it waits for its turn.
class DataSharingPrompt : public WrapperWidget {
  Q_OBJECT

 public:
  DataSharingPrompt(DataSharingPromptDeps deps, AppNavigator* navigator, QWidget* parent = nullptr);

 private:
  void scheduleCheck();
  QCoro::Task<> maybeShow();

  DataSharingPromptDeps _deps;
  QPointer<AppNavigator> _navigator;
};

}  // namespace brumora
