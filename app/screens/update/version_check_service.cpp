/*
 * Fetches an update offer and, when there is one, shows the dialog over the asking page's
 * navigator. The widget overload only finds that navigator; the other waits for the answer, then
 * for a turn among the modal questions, then for the dialog to close. Each of the first two waits
 * is followed by a fresh look at whether the window is still open.
 */
#include "screens/update/version_check_service.h"

#include "screens/update/update_dialog.h"
#include "ui/app_navigator.h"
#include "ui/modal_question_turns.h"
#include "ui/popup_route.h"
#include "ui/route.h"

#include <QDebug>
#include <QPointer>

namespace brumora {

VersionCheckService::VersionCheckService(VersionCheckDeps deps, QObject* parent)
    : QObject(parent), _deps(deps), _check(deps.http, deps.timeout) {}

QCoro::Task<> VersionCheckService::checkAndPrompt(QWidget* context, QString runningVersion) {
  Route* route = context != nullptr ? Route::of(context) : nullptr;
  co_await checkAndPrompt(route != nullptr ? route->navigator() : nullptr, std::move(runningVersion));
}

QCoro::Task<> VersionCheckService::checkAndPrompt(AppNavigator* navigator, QString runningVersion) {
  // Either object may be destroyed while the coroutine is suspended; these pointers then read as
  // null.
  QPointer<AppNavigator> shownOver(navigator);
  QPointer<VersionCheckService> self(this);
  if (!shownOver) co_return;
  const std::optional<UpdateOffer> offer = co_await _check.fetchOffer(runningVersion);
  const auto windowOpen = [&] {
    return self && shownOver && shownOver->window() != nullptr && !shownOver->window()->isHidden();
  };
  if (!offer || !windowOpen()) co_return;
  try {
    std::unique_ptr<ModalQuestionTurns::Turn> turn;
    if (_deps.turns != nullptr) {
      turn = co_await _deps.turns->take();
      if (!turn || !windowOpen()) co_return;
    }
    auto closed = shownOver->push(UpdateDialog::route(*offer, &_deps.launcher));
    // The turn is held while the dialog is open: a forced one keeps it for good.
    co_await std::move(closed);
  } catch (const std::exception& e) {
    qWarning().noquote() << "[VersionCheck] error:" << e.what();
  }
}

}  // namespace brumora
