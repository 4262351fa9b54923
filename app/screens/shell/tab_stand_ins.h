#pragma once

// Minimal tab screens the shell shows until the real Settings screen
// exists. They take exactly what the shell hands the real screens, so swapping them changes only
// the shell's tab factory.

#include <QWidget>

class QLabel;
class QPushButton;

namespace brumora {

class AppLocaleProvider;
class ThemeService;
class TutorialSettingsTile;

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

// Language and theme choice, the two settings the frame itself reacts to.
class SettingsScreen : public StandInTab {
  Q_OBJECT

 public:
  SettingsScreen(AppLocaleProvider* locale, ThemeService* theme, QWidget* parent = nullptr);
  void retranslate();

 private:
  AppLocaleProvider* _locale;
  ThemeService* _theme;
  QLabel* _languageLabel;
  QLabel* _themeLabel;
  QList<QPushButton*> _themeButtons;
  TutorialSettingsTile* _tutorial;
};

}  // namespace brumora
