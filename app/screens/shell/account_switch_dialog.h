#pragma once

#include "services/sync/service/account_switch_guard.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace brumora {

class AppNavigator;
class DialogRoute;

// Asks what happens to another account's data on this device: transfer it into the signed-in
// account, keep the accounts apart (left out while the device holds changes the earlier account
// never received), or sign out. Neither a tap outside nor the back action closes it, and Enter
// chooses nothing.
class AccountSwitchDialog : public QWidget {
  Q_OBJECT

 public:
  AccountSwitchDialog(const QString& accountName, const AccountSwitchInfo& info,
                      std::function<void(AccountSwitchChoice)> answer, QWidget* parent = nullptr);

  [[nodiscard]] static std::unique_ptr<DialogRoute> route(const QString& accountName, const AccountSwitchInfo& info);
  // The chosen answer, or none when the dialog was closed from outside. `opened`, when given, is
  // pointed at the dialog's route while it is on screen.
  [[nodiscard]] static QCoro::Task<std::optional<AccountSwitchChoice>> show(
      AppNavigator& navigator, QString accountName, AccountSwitchInfo info,
      QPointer<DialogRoute>* opened = nullptr);

  [[nodiscard]] QLabel* body() const { return _body; }
  // None when the device holds no unsent changes.
  [[nodiscard]] QLabel* unsentWarning() const { return _unsent; }
  // Left to right: sign out, keep apart (when offered), transfer.
  [[nodiscard]] QList<QPushButton*> actions() const { return _actions; }

 private:
  QLabel* _body = nullptr;
  QLabel* _unsent = nullptr;
  QList<QPushButton*> _actions;
};

}  // namespace brumora
