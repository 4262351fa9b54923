#pragma once

// The small elements every sign-in surface shows, and the frame of the sign-in pages.

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <exception>
#include <functional>

class QToolButton;
class QVBoxLayout;

namespace brumora {

class UrlLauncher;

// "By signing in, you give consent to the processing of personal data": the link part opens the
// web site's consent page in the browser.
class PdConsentNote : public QLabel {
  Q_OBJECT

 public:
  // `consentPage` is the web site's "/consent" address.
  PdConsentNote(UrlLauncher* launcher, QUrl consentPage, QWidget* parent = nullptr);
  void retranslate();
  [[nodiscard]] const QUrl& consentPage() const { return _consentPage; }

 private:
  void openLink();

  UrlLauncher* _launcher;
  QUrl _consentPage;
};

// The warning that signing in here ends the session on the other device.
class SessionEndNote : public QLabel {
  Q_OBJECT

 public:
  explicit SessionEndNote(QWidget* parent = nullptr);
  void retranslate();
};

// The pair of sign-in buttons (Telegram, VK ID) with the session-end note below.
class SignInButtons : public QWidget {
  Q_OBJECT

 public:
  SignInButtons(std::function<void()> onTelegram, std::function<void()> onVk, QWidget* parent = nullptr);
  void retranslate();
  [[nodiscard]] QPushButton* telegramButton() const { return _telegram; }
  [[nodiscard]] QPushButton* vkButton() const { return _vk; }

 private:
  QPushButton* _telegram;
  QPushButton* _vk;
  SessionEndNote* _note;
};

// A full-width box in the error container colour holding one message.
class AuthErrorBox : public QLabel {
  Q_OBJECT

 public:
  explicit AuthErrorBox(QWidget* parent = nullptr);
  // Hidden while the message is empty.
  void setMessage(const QString& message);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A page with a title bar (back arrow and title) over a scrolling, left-aligned column kept at a
// readable width.
class AuthPage : public QWidget {
  Q_OBJECT

 public:
  explicit AuthPage(QWidget* parent = nullptr);
  void setTitle(const QString& title);
  [[nodiscard]] QToolButton* backButton() const { return _back; }
  [[nodiscard]] QVBoxLayout* column() const { return _column; }

 Q_SIGNALS:
  void backClicked();

 private:
  QToolButton* _back;
  QLabel* _title;
  QVBoxLayout* _column;
};

// Shared looks of the sign-in pages.
[[nodiscard]] QLabel* makeAuthEmoji(const QString& emoji, QWidget* parent);
[[nodiscard]] QLabel* makeAuthHeadline(QWidget* parent);
// A wrapped line dimmed to `opacity` of the text colour.
[[nodiscard]] QLabel* makeDimmedLine(qreal opacity, QWidget* parent);
// Hands an error that the sign-in elements do not handle to the application's handling of
// uncaught errors: it is raised again from the event loop.
void passOnUncaught(std::exception_ptr error);
// The web site's address followed by `path`.
[[nodiscard]] QUrl webSitePage(const QString& webSiteBase, const QString& path);

}  // namespace brumora
