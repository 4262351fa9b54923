#pragma once

#include "sign_in/sign_in_env.h"
#include "services/auth/user_profile.h"

#include <qcoro/qcorotask.h>

#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace brumora {

class AuthErrorBox;
class AuthPage;
class BusyIndicator;
class ClockTimer;
class CodeInput;
class PdConsentNote;
class SessionEndNote;

// Sign-in through the Telegram bot, in two steps: the first asks the back end for the sign-in
// link and opens the bot, the second takes the six-digit code the bot sent. The page closes with
// the new UserProfile as its result; the back arrow of the first step closes it without one.
class AuthScreen : public QWidget {
  Q_OBJECT

 public:
  enum class Step { start, verify };
  static constexpr std::chrono::milliseconds kFocusAfterStart{300};
  static constexpr std::chrono::milliseconds kFocusAfterError{100};

  explicit AuthScreen(SignInEnv env, QWidget* parent = nullptr);
  ~AuthScreen() override;

  [[nodiscard]] Step step() const { return _step; }
  [[nodiscard]] bool isBusy() const { return _busy; }
  [[nodiscard]] std::optional<QString> errorText() const { return _errorText; }
  [[nodiscard]] CodeInput* codeInput() const { return _codeInput; }
  [[nodiscard]] QPushButton* botButton() const { return _botButton; }
  [[nodiscard]] QPushButton* cancelButton() const { return _cancelButton; }
  [[nodiscard]] QPushButton* resendButton() const { return _resendButton; }
  [[nodiscard]] QPushButton* confirmButton() const { return _confirmButton; }
  [[nodiscard]] QWidget* backButton() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QCoro::Task<> _onStart();
  QCoro::Task<> _onVerify();
  void _onOtpChanged(int box, const QString& text);
  void _onOtpBackspace(int box);
  void _onBack();
  void _clearOtp();
  [[nodiscard]] QString _code() const;

  void close(std::optional<UserProfile> profile);
  void focusFirstBoxAfter(std::chrono::milliseconds delay);
  void refresh();
  void retranslate();
  QWidget* buildStartStep();
  QWidget* buildVerifyStep();

  SignInEnv _env;
  Step _step = Step::start;
  bool _busy = false;
  std::optional<QString> _errorText;
  std::unique_ptr<ClockTimer> _focusTimer;
  bool _backHandlerSet = false;

  AuthPage* _page;
  QStackedWidget* _steps;
  QLabel* _startTitle;
  QLabel* _startSubtitle;
  PdConsentNote* _consent;
  SessionEndNote* _sessionNote;
  QList<QLabel*> _stepTexts;
  AuthErrorBox* _startError;
  QPushButton* _botButton;
  BusyIndicator* _botBusy;
  QPushButton* _cancelButton;
  QLabel* _verifyTitle;
  QLabel* _verifySubtitle;
  CodeInput* _codeInput;
  QPushButton* _resendButton;
  AuthErrorBox* _verifyError;
  QPushButton* _confirmButton;
  BusyIndicator* _confirmBusy;
};

}  // namespace brumora
