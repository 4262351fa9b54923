#pragma once

#include "sign_in/sign_in_env.h"
#include "services/auth/user_profile.h"
#include "services/auth/vk_auth_service.h"

#include <qcoro/qcorotask.h>

#include <QPushButton>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace brumora {

class AuthPage;
class BusyIndicator;
class PdConsentNote;
class SessionEndNote;

// A full-width button in VK blue with white, semi-bold text.
class VkIdButton : public QPushButton {
  Q_OBJECT

 public:
  VkIdButton(const QString& label, std::function<void()> action, QWidget* parent = nullptr);
};

// The VK ID sign-in control: the button, and while a sign-in runs the wait panel with the
// confirmation code and Cancel. Each section runs one sign-in at a time with a service of its own;
// a section that goes away ends its sign-in (nothing is signed in afterwards).
class VkLoginSection : public QWidget {
  Q_OBJECT

 public:
  VkLoginSection(SignInEnv env, std::function<void(UserProfile)> onSignedIn, QWidget* parent = nullptr);
  ~VkLoginSection() override;

  [[nodiscard]] bool isWaiting() const { return _waiting; }
  [[nodiscard]] bool isCancelled() const { return _cancelled; }
  [[nodiscard]] std::optional<VkAuthError> lastError() const { return _lastError; }
  [[nodiscard]] const QString& confirmCode() const { return _code; }
  [[nodiscard]] QPushButton* vkButton() const { return _button; }
  [[nodiscard]] QPushButton* cancelButton() const { return _cancel; }
  [[nodiscard]] QLabel* messageLabel() const { return _message; }
  [[nodiscard]] QLabel* codeLabel() const { return _codeLabel; }
  [[nodiscard]] QWidget* waitPanel() const { return _waitPanel; }
  void retranslate();

 private:
  QCoro::Task<> _start();
  void refresh();

  SignInEnv _env;
  std::function<void(UserProfile)> _onSignedIn;
  std::shared_ptr<VkAuthService> _service;
  bool _waiting = false;
  bool _cancelled = false;
  std::optional<VkAuthError> _lastError;
  QString _code;

  QWidget* _idle;
  QWidget* _waitPanel;
  QLabel* _message;
  VkIdButton* _button;
  BusyIndicator* _progress;
  QLabel* _waitText;
  QLabel* _codeLabel;
  QLabel* _hint;
  QPushButton* _cancel;
};

}  // namespace brumora
