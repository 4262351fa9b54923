#pragma once

#include "sign_in/sign_in_env.h"

#include <QWidget>

class QLabel;

namespace brumora {

class AuthPage;
class PdConsentNote;
class SessionEndNote;
class VkLoginSection;

// The page the settings tab opens for "Sign in with VK ID": it closes with the UserProfile as
// its result after a sign-in; the back arrow closes it without one.
class VkAuthScreen : public QWidget {
  Q_OBJECT

 public:
  explicit VkAuthScreen(SignInEnv env, QWidget* parent = nullptr);
  [[nodiscard]] VkLoginSection* section() const { return _section; }
  [[nodiscard]] QWidget* backButton() const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void retranslate();

  AuthPage* _page;
  QLabel* _title;
  QLabel* _subtitle;
  PdConsentNote* _consent;
  SessionEndNote* _sessionNote;
  VkLoginSection* _section;
};

}  // namespace brumora
