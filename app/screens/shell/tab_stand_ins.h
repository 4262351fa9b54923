#pragma once

// Minimal tab screens the shell shows until the real Home and Settings screens
// exist. They take exactly what the shell hands the real screens, so swapping them changes only
// the shell's tab factory.

#include "models/team.h"
#include "screens/game/launcher/game_launcher.h"
#include "services/game_discipline.h"

#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QPushButton;

namespace brumora {

class AppLocaleProvider;
class ThemeService;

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

class StoredGamesStandIn;

// The stored games of the active discipline and "New game", when a navigator is given.
class HomeScreen : public StandInTab {
  Q_OBJECT

 public:
  HomeScreen(std::vector<Team> teams, GameDiscipline discipline,
             std::function<void(std::vector<Team>)> onTeamsLoaded, GameLauncherEnv launcher = {},
             QWidget* parent = nullptr);
  void setTeams(std::vector<Team> teams);
  void setDiscipline(GameDiscipline discipline);
  void retranslate();
  [[nodiscard]] GameDiscipline discipline() const { return _discipline; }
  [[nodiscard]] const std::vector<Team>& teams() const { return _teams; }
  // None without a navigator.
  [[nodiscard]] StoredGamesStandIn* games() const { return _games; }

 private:
  std::vector<Team> _teams;
  GameDiscipline _discipline;
  std::function<void(std::vector<Team>)> _onTeamsLoaded;
  StoredGamesStandIn* _games = nullptr;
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
};

}  // namespace brumora
