#pragma once

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;

namespace brumora {

struct ScreenOpeners;

class AdminService;
class AdminUsersList;
class BusyIndicator;
class ShareService;
class SnackBars;

// What the administrator's screens work with.
struct AdminInspectorDeps {
  AdminService* admin = nullptr;
  SnackBars* snackBars = nullptr;
  // The share sheet the dataset is handed to (none: the export fails with a message).
  std::function<ShareService*()> share;
  // The private folder exports are written to; throws when it cannot be made.
  std::function<QString()> exportDir;
  // How a fetched game's replay and statistics open; none: they do not. Must outlive the pages.
  const ScreenOpeners* openers = nullptr;
};

// The Settings tab's factory of the inspector's page (`close` is not needed: the page's back
// action closes its route).
[[nodiscard]] std::function<QWidget*(std::function<void()> close)> adminInspectorPage(AdminInspectorDeps deps);

// The master-password card: the password field, its error and the sign-in button.
class AdminLoginCard : public QWidget {
  Q_OBJECT

 public:
  AdminLoginCard(AdminService* admin, std::function<void()> onLoginSuccess, QWidget* parent = nullptr);

  [[nodiscard]] QLineEdit* passwordField() const { return _password; }
  [[nodiscard]] QPushButton* loginButton() const { return _button; }
  [[nodiscard]] QLabel* errorLabel() const { return _errorLabel; }
  [[nodiscard]] bool busy() const { return _busy; }

 private:
  QCoro::Task<> _handleLogin();
  void _showState();

  AdminService* _admin;
  std::function<void()> _onLoginSuccess;
  QLineEdit* _password;
  QLabel* _errorLabel;
  QPushButton* _button;
  BusyIndicator* _buttonSpinner;
  bool _busy = false;
  std::optional<QString> _error;
};

// The administrator's inspector, pushed as a page: a spinner while the stored token is read,
// then the users list while an administrator is signed in, else the login card. A sign-out from
// anywhere closes the pages opened above it and brings the card back.
class AdminInspectorScreen : public QWidget {
  Q_OBJECT

 public:
  explicit AdminInspectorScreen(AdminInspectorDeps deps, QWidget* parent = nullptr);
  ~AdminInspectorScreen() override;

  [[nodiscard]] bool checking() const { return _checking; }
  [[nodiscard]] AdminLoginCard* loginCard() const { return _loginCard; }
  // The users list while an administrator is signed in, else none.
  [[nodiscard]] AdminUsersList* usersList() const;
  [[nodiscard]] QWidget* currentPage() const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QCoro::Task<> _checkInitialAuth();
  void _onLoginChanged(bool loggedIn);
  void _rebuild();

  AdminInspectorDeps _deps;
  bool _checking = true;
  QStackedLayout* _stack;
  QWidget* _checkingPage;
  QWidget* _loginPage;
  AdminLoginCard* _loginCard;
  QPointer<QWidget> _usersList;
};

}  // namespace brumora
