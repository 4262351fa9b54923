/*
 * Asks the signed-in user for the data-sharing answer while none is known. The constructor and
 * each sign-in change schedule a check for after the next frame. That check runs as a coroutine
 * which waits in order for the session, the account sync, the server read and its turn among the
 * modal questions. After each wait it tests again whether to go on, because the account, the
 * answer or the widget may have changed meanwhile.
 */
#include "screens/shell/data_sharing_prompt.h"

#include "services/auth/auth_service.h"
#include "services/privacy/data_sharing_service.h"
#include "ui/after_next_frame.h"
#include "ui/app_navigator.h"
#include "ui/modal_question_turns.h"

#include <QDebug>

namespace brumora {

DataSharingPrompt::DataSharingPrompt(DataSharingPromptDeps deps, AppNavigator* navigator, QWidget* parent)
    : WrapperWidget(parent), _deps(std::move(deps)), _navigator(navigator) {
  if (_deps.service == nullptr || _deps.auth == nullptr) return;
  connect(_deps.auth, &AuthService::signInCountChanged, this, [this] {
    // Cleared before the check is scheduled, or the flag from the previous sign-in would end the
    // new check at once.
    _deps.service->setShownThisSignIn(false);
    scheduleCheck();
  });
  scheduleCheck();
}

void DataSharingPrompt::scheduleCheck() {
  afterNextFrame(this, [this] {
    QCoro::Task<> checking = maybeShow();
    (void)checking;  // runs on; it never throws
  });
}

QCoro::Task<> DataSharingPrompt::maybeShow() {
  QPointer<DataSharingService> sharing(_deps.service);
  DataSharingService* service = _deps.service;
  QPointer<AuthService> auth(_deps.auth);
  QPointer<DataSharingPrompt> self(this);
  int signIn = 0;
  // Still the same signed-in account, with no answer and no question asked since.
  const auto stillDue = [&] {
    // `self` is tested first: `_navigator` is a member and must not be read once the prompt is
    // gone.
    return self && sharing && auth && _navigator && auth->isLoggedIn() && auth->signInCount() == signIn &&
           sharing->choice() == DataSharingChoice::unknown && !sharing->shownThisSignIn();
  };
  try {
    // At start-up the session may still be on its way from the credential store.
    co_await auth->load();
    if (!self || !auth || !sharing) co_return;
    if (service->shownThisSignIn() || !auth->isLoggedIn() || !_navigator) co_return;
    signIn = auth->signInCount();
    co_await service->syncAccount();
    if (!stillDue()) co_return;
    const bool read = co_await service->refreshFromServer();
    if (!read || !stillDue()) co_return;
    std::unique_ptr<ModalQuestionTurns::Turn> turn;
    if (_deps.turns != nullptr) {
      turn = co_await _deps.turns->take();
      if (!turn || !stillDue()) co_return;
    }
    // Set before the dialog opens, so another check that is still waiting finds the question asked
    // and stops.
    service->setShownThisSignIn(true);
    const std::optional<bool> answer = co_await DataSharingDialog::ask(*_navigator, _deps.dialog);
    turn.reset();
    if (answer && sharing) co_await sharing->set(*answer);
  } catch (const std::exception& e) {
    qWarning().noquote() << "[DataSharingPrompt] error:" << e.what();
  }
}

}  // namespace brumora
