/*
 * Turns the options into an alert route, pushes it on the navigator and suspends until the route
 * yields its answer.
 */
#include "widgets/confirm_dialog.h"

#include "l10n/app_locale.h"
#include "ui/app_navigator.h"
#include "ui/dialog.h"
#include "ui/popup_route.h"

namespace brumora {

QCoro::Task<bool> showConfirmDialog(AppNavigator& navigator, ConfirmDialogOptions options) {
  auto route = makeAlertDialog({.title = options.title,
                                .message = options.message,
                                .negativeLabel = AppLocale::s().cancel(),
                                .positiveLabel = options.confirmLabel,
                                .positiveIsDestructive = true,
                                .barrierDismissible = true,
                                .name = QStringLiteral("confirmDialog")});
  const std::optional<bool> answer = co_await navigator.push<bool>(std::move(route));
  // The answer is empty when the dialog closes without one, and that counts as no.
  co_return answer.value_or(false);
}

}  // namespace brumora
