#pragma once

// Minimal tab screens the shell shows until the real Settings screen
// exists. They take exactly what the shell hands the real screens, so swapping them changes only
// the shell's tab factory.

#include "screens/auth/sign_in_env.h"

#include <qcoro/qcorotask.h>

#include <QWidget>

class QLabel;
class QPushButton;

namespace brumora {

class AppLocaleProvider;
class SignInButtons;
class SnackBars;
class ThemeService;
class VkLinkTile;

// A titled page with one line under the title.
class StandInTab : public QWidget {
  Q_OBJECT

 public:
  explicit StandInTab(QWidget* parent = nullptr);
  void setTexts(const QString& title, const QString& line);

 protected:
  QLabel* _title;
  QLabel* _line;
};

// Language and theme choice, the two settings the frame itself reacts to, and the account: the
// sign-in buttons while signed out, the account's name and the VK ID link row while signed in.
class SettingsScreen : public StandInTab {
  Q_OBJECT

 public:
  SettingsScreen(AppLocaleProvider* locale, ThemeService* theme, SignInEnv signIn = {},
                 SnackBars* snackBars = nullptr, QWidget* parent = nullptr);
  void retranslate();
  [[nodiscard]] SignInButtons* signInButtons() const { return _signInButtons; }
  [[nodiscard]] VkLinkTile* vkLinkTile() const { return _vkLinkTile; }

 private:
  // Opens a sign-in page and takes the profile it returns.
  QCoro::Task<> signInWith(QWidget* screen);
  void showAccount();
  QCoro::Task<> loadAccount();
  // Marks the stored language and theme.
  void showChoices();

  AppLocaleProvider* _locale;
  ThemeService* _theme;
  SignInEnv _signIn;
  SnackBars* _snackBars;
  QLabel* _languageLabel;
  QLabel* _themeLabel;
  QList<QPushButton*> _languageRows;
  QList<QPushButton*> _themeButtons;
  QLabel* _accountLabel = nullptr;
  QLabel* _accountLine = nullptr;
  SignInButtons* _signInButtons = nullptr;
  VkLinkTile* _vkLinkTile = nullptr;
};

}  // namespace brumora
