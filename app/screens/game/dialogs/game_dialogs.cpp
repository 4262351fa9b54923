/*
 * Asks the yes/no questions of a running game and reduces each answer to a bool. Each coroutine
 * reads the strings, builds an alert route, pushes it and suspends until the route closes. A route
 * closed without an answer counts as false, so a caller cannot tell that from the negative button.
 * undoShotText composes the one message that depends on a shot and an end.
 */
#include "screens/game/dialogs/game_dialogs.h"

#include "l10n/app_locale.h"
#include "tutorial/tutorial_target.h"
#include "ui/app_navigator.h"
#include "ui/dialog.h"
#include "ui/popup_route.h"

#include <QLabel>

namespace brumora {

QString undoShotText(const AppStrings& strings, std::int64_t endNumber, std::int64_t shotNumber,
                     bool withEndScore) {
  QString text = strings.undoShotContent() + QLatin1Char(' ') + QString::number(shotNumber) +
                 QLatin1Char(' ') + strings.endLabel().toLower() + QLatin1Char(' ') +
                 QString::number(endNumber);
  // The addition is joined without a space, so the translated string has to bring its own
  // separator. The full stop follows in both cases, so the strings should not end with one: shot 5
  // of end 2 closes with "5 end 2." when no score is involved.
  if (withEndScore) text += strings.undoShotWithEnd();
  return text + QLatin1Char('.');
}

QCoro::Task<bool> showExitGameDialog(AppNavigator& navigator) {
  const AppStrings s = AppLocale::s();
  // The route is built before the co_await: temporaries inside an awaited expression are not
  // safe with every compiler we build with.
  auto route = makeAlertDialog({.title = s.exitGame(),
                                .message = s.exitGameContent(),
                                .negativeLabel = s.stay(),
                                .positiveLabel = s.exit(),
                                .name = QStringLiteral("exitGameDialog")});
  const std::optional<bool> answer = co_await navigator.push<bool>(std::move(route));
  co_return answer.value_or(false);
}

QCoro::Task<bool> showUndoShotDialog(AppNavigator& navigator, UndoShotDialogOptions options) {
  const AppStrings s = AppLocale::s();
  auto route = makeAlertDialog(
      {.title = s.undoShot(),
       .message = undoShotText(s, options.endNumber, options.shotNumber, options.withEndScore),
       .negativeLabel = s.cancel(),
       .positiveLabel = s.cancelUndoShot(),
       .positiveRemovesData = true,
       .name = QStringLiteral("undoShotDialog")});
  const std::optional<bool> answer = co_await navigator.push<bool>(std::move(route));
  co_return answer.value_or(false);
}

QCoro::Task<bool> showTiedAfterEndsDialog(AppNavigator& navigator) {
  const AppStrings s = AppLocale::s();
  auto route = makeAlertDialog({.title = s.tiedAfterEnds(),
                                .message = s.tiedAfterEndsContent(),
                                .negativeLabel = s.finishAsDraw(),
                                .positiveLabel = s.playExtraEnd(),
                                .barrierDismissible = false,
                                .name = QStringLiteral("tiedAfterEndsDialog")});
  // Turning off barrierDismissible covers taps outside; reporting the back action as handled,
  // without closing, covers Esc. Both are needed to leave the two buttons as the way out.
  route->setBackHandler([] { return true; });
  const std::optional<bool> answer = co_await navigator.push<bool>(std::move(route));
  // False is a decision here, not a refusal: it stands for finishing the game as a draw.
  co_return answer.value_or(false);
}

QCoro::Task<bool> showFinishGameDialog(AppNavigator& navigator) {
  const AppStrings s = AppLocale::s();
  auto route = makeAlertDialog({.title = s.finishGame(),
                                .message = s.finishGameContent(),
                                .negativeLabel = s.cancel(),
                                .positiveLabel = s.finish(),
                                .name = QStringLiteral("finishGameDialog")});
  // The message label is looked up by its object name while this function still holds the route,
  // since the push below moves it away. If no such label is found, the dialog opens unmarked.
  if (auto* text = route->content()->findChild<QLabel*>(QStringLiteral("dialogMessage")))
    TutorialTarget::mark(text, TutorialAnchor::finishGameConfirm, {.highlightCard = true});
  const std::optional<bool> answer = co_await navigator.push<bool>(std::move(route));
  co_return answer.value_or(false);
}

}  // namespace brumora
