/*
 * Answers a report that the account's session was taken over with one dialog. Construction and
 * each change signal lead to a deferred check, which runs as a coroutine: it takes a turn among
 * the modal questions, looks at the report again, pushes the dialog, waits for it to close and
 * clears the report. `_showing` covers that whole stretch, so another check in the meantime
 * returns at once.
 */
#include "screens/shell/session_replaced_notice.h"

#include "l10n/app_locale.h"
#include "services/auth/auth_service.h"
#include "ui/after_next_frame.h"
#include "ui/app_navigator.h"
#include "ui/dialog.h"
#include "ui/modal_question_turns.h"
#include "ui/popup_route.h"

#include <QPushButton>

namespace brumora {

SessionReplacedNotice::SessionReplacedNotice(AuthService* auth, ModalQuestionTurns* turns, AppNavigator* navigator,
                                             QWidget* parent)
    : WrapperWidget(parent), _auth(auth), _turns(turns), _navigator(navigator) {
  if (auth == nullptr) return;
  connect(auth, &AuthService::sessionReplacedChanged, this, &SessionReplacedNotice::_schedule);
  // A report may already stand before the signal is connected, so the first check is scheduled by
  // hand.
  _schedule();
}

QString SessionReplacedNotice::deviceName(const AppStrings& strings, const QString& platform) {
  if (platform == QLatin1String("ios")) return strings.deviceIos();
  if (platform.startsWith(QLatin1String("android"))) return strings.deviceAndroid();
  if (platform == QLatin1String("windows")) return strings.deviceWindows();
  return strings.deviceUnknown();
}

void SessionReplacedNotice::_schedule() {
  afterNextFrame(this, [this] {
    QCoro::Task<> showing = _maybeShow();
    (void)showing;  // runs on; it never throws
  });
}

QCoro::Task<> SessionReplacedNotice::_maybeShow() {
  if (!_auth || !_auth->sessionReplaced() || _showing || !_navigator) co_return;
  // Guarded copies live in the coroutine's frame: this widget or the service may be destroyed
  // during a wait, and members must not be read after that.
  QPointer<SessionReplacedNotice> self(this);
  QPointer<AuthService> auth = _auth;
  _showing = true;
  std::unique_ptr<ModalQuestionTurns::Turn> turn;
  if (_turns) {
    turn = co_await _turns->take();
    if (!self) co_return;
  }
  // The report may have been taken back while the notice waited for its turn.
  if (!auth || !auth->sessionReplaced() || !_navigator || (_turns && !turn)) {
    _showing = false;
    co_return;
  }
  const AppStrings& s = AppLocale::s();
  auto* content = new DialogContent(s.sessionReplacedTitle());
  content->setMessage(s.sessionReplacedBody(deviceName(s, *auth->sessionReplaced())));
  auto route = std::make_unique<DialogRoute>(content, PopupOptions{.name = QStringLiteral("sessionReplaced")});
  // Ownership moves to the navigator below, so the button and `_dialog` keep only guarded
  // pointers.
  QPointer<DialogRoute> dialog = route.get();
  QPushButton* ok = content->addAction(s.ok(), ButtonVariant::filled, [dialog] {
    if (dialog) dialog->close();
  });
  ok->setObjectName(QStringLiteral("okButton"));
  ok->setDefault(true);
  _dialog = dialog;
  auto closed = _navigator->push(std::move(route));
  (void)co_await std::move(closed);
  // The turn is held until the dialog has closed.
  turn.reset();
  // However it was closed, the report has been seen.
  if (auth) auth->setSessionReplaced(std::nullopt);
  if (self) _showing = false;
}

DialogRoute* SessionReplacedNotice::dialog() const { return _dialog.data(); }

}  // namespace brumora
