/*
 * Asks the user about a pending account-switch decision and carries out the answer. A change of
 * the decision either closes the open dialog or, after the next frame, starts a coroutine that
 * waits for its turn, shows the dialog and applies the choice. One flag keeps a second run from
 * starting, another tells whether the dialog is up. The coroutine works on its own copy of the
 * dependencies, since the prompt may be destroyed while it waits.
 */
#include "screens/shell/account_switch_prompt.h"

#include "screens/shell/account_switch_dialog.h"
#include "services/auth/auth_service.h"
#include "services/sync/service/cloud_sync_service.h"
#include "ui/after_next_frame.h"
#include "ui/app_navigator.h"
#include "ui/modal_question_turns.h"
#include "ui/popup_route.h"

#include <QDebug>

#include <exception>

namespace brumora {
namespace {

// Each helper takes its service as a parameter, which the coroutine frame copies, so the task does
// not depend on the function object that started it.
QCoro::Task<> accept(CloudSyncService* sync) { (void)co_await sync->acceptAccountTransfer(); }
QCoro::Task<> decline(CloudSyncService* sync) { (void)co_await sync->declineAccountTransfer(); }
QCoro::Task<> logout(AuthService* auth) { co_await auth->logout(); }

QString describe(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

}  // namespace

AccountSwitchPrompt::AccountSwitchPrompt(AccountSwitchPromptDeps deps, AppNavigator* navigator, QWidget* parent)
    : WrapperWidget(parent), _deps(std::move(deps)), _navigator(navigator) {
  if (_deps.sync == nullptr || _deps.auth == nullptr) return;
  _deps = _withServiceActions();
  connect(&_deps.sync->decision, &ObservableSignal::changed, this, &AccountSwitchPrompt::_schedule);
  // A decision may already be pending before the connection is made, and no change would announce
  // it.
  _schedule();
}

AccountSwitchPromptDeps AccountSwitchPrompt::_withServiceActions() const {
  AccountSwitchPromptDeps deps = _deps;
  CloudSyncService* sync = deps.sync;
  AuthService* auth = deps.auth;
  if (!deps.acceptTransfer) deps.acceptTransfer = [sync] { return accept(sync); };
  if (!deps.declineTransfer) deps.declineTransfer = [sync] { return decline(sync); };
  if (!deps.signOut) deps.signOut = [auth] { return logout(auth); };
  return deps;
}

void AccountSwitchPrompt::_schedule() {
  if (!_deps.sync->decision() && _dialogOpen) {
    // Only this prompt's dialog goes; whatever another screen opened above it stays.
    _dialogOpen = false;
    // Closing without a value resumes the waiting coroutine with no choice, so it applies nothing.
    if (_dialog) _dialog->close();
    return;
  }
  afterNextFrame(this, [this] {
    QCoro::Task<> showing = _maybeShow();
    (void)showing;  // runs on; it reports its own errors
  });
}

QCoro::Task<> AccountSwitchPrompt::_maybeShow() {
  const AccountSwitchPromptDeps deps = _deps;
  if (!deps.sync->decision() || _showing) co_return;
  QPointer<AccountSwitchPrompt> self(this);
  _showing = true;
  std::exception_ptr failure;
  bool asked = false;
  {
    // Held until the answer is carried out and destroyed at the end of this block, before the
    // question can be scheduled again.
    std::unique_ptr<ModalQuestionTurns::Turn> turn;
    try {
      const std::optional<UserProfile> profile = deps.auth->loadCachedProfile();
      const QString name = profile ? profile->username : QString();
      if (deps.turns != nullptr) turn = co_await deps.turns->take();
      if (!self) co_return;
      // Read again because the decision may have changed or been dropped during the wait for the
      // turn.
      const std::optional<AccountSwitchInfo> info = deps.sync->decision();
      if (info && _navigator && (deps.turns == nullptr || turn)) {
        _dialogOpen = true;
        asked = true;
        const std::optional<AccountSwitchChoice> choice =
            co_await AccountSwitchDialog::show(*_navigator, name, *info, &_dialog);
        if (!self) co_return;
        _dialogOpen = false;
        if (choice) co_await _apply(deps, *choice);
      }
    } catch (...) {
      failure = std::current_exception();
    }
  }
  // Reported before the check on the prompt, so an error still gets out when the prompt was
  // destroyed meanwhile.
  if (failure) {
    const QString error = describe(failure);
    if (deps.reportError) {
      deps.reportError(error);
    } else {
      qWarning().noquote() << "[AccountSwitchPrompt] error:" << error;
    }
  }
  if (!self) co_return;
  // While this was set, a newly published decision started nothing; the test below picks it up.
  // After a failure the question waits for the next change instead of repeating at once.
  _showing = false;
  // Asked and still pending (closed from outside, or the answer could not settle it): ask again.
  if (asked && !failure && deps.sync->decision()) _schedule();
}

// Static and given its own copy of the dependencies, so it does not touch the prompt, which may be
// gone before the answer is carried out. Errors other than a refusal pass on to the caller.
QCoro::Task<> AccountSwitchPrompt::_apply(AccountSwitchPromptDeps deps, AccountSwitchChoice choice) {
  try {
    switch (choice) {
      case AccountSwitchChoice::transfer:
        co_await deps.acceptTransfer();
        break;
      case AccountSwitchChoice::keepApart:
        co_await deps.declineTransfer();
        break;
      case AccountSwitchChoice::signOut:
        co_await deps.signOut();
        // Reached only when the sign-out did not throw. The counter goes up by one, say from 3 to
        // 4, so its value differs after each sign-out.
        deps.sync->decision.set(std::nullopt);
        deps.sync->reset.set(deps.sync->reset() + 1);
        break;
    }
  } catch (const AccountSwitchRefused& e) {
    // The decision cannot be carried out as it stands; the synchronisation publishes it again
    // when it still applies.
    qInfo().noquote() << "[AccountSwitchPrompt]" << e.what();
  }
}

DialogRoute* AccountSwitchPrompt::dialog() const { return _dialog.data(); }

}  // namespace brumora
