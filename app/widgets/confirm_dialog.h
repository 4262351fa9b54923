#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace brumora {

class AppNavigator;

struct ConfirmDialogOptions {
  QString title{};
  QString message{};
  QString confirmLabel{};
};

// Asks before a destructive action: a dialog over the current route with a Cancel text button
// (in the interface language active when it opens) and a filled confirm button in the error
// colour. True only when confirmed; Cancel, a tap outside and Esc all give false.
// The navigator is used only before the first suspension.
QCoro::Task<bool> showConfirmDialog(AppNavigator& navigator, ConfirmDialogOptions options);

}  // namespace brumora
