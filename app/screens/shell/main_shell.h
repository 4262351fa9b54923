#pragma once

#include "models/dm_team.h"
#include "models/predefined_team.h"
#include "models/team.h"
#include "screens/game/launcher/game_launcher.h"
#include "sign_in/sign_in_env.h"
#include "screens/home/home_deps.h"
#include "screens/settings/settings_screen.h"
#include "screens/shell/account_switch_prompt.h"
#include "screens/shell/data_sharing_prompt.h"
#include "screens/tactics/tactics_storage.h"
#include "screens/teams/teams_storage.h"
#include "models/game_discipline.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace brumora {

class AnimatedTabBody;
class AppLocaleProvider;
class AppNavigator;
class HomeScreen;
class Clock;
class DisciplineService;
class LocalDataRefresh;
class MainShellTabs;
class NavigationBar;
class SnackBars;
class ThemeService;
struct TeamsScreenLists;

// A load that reports its list once through `done`, or nothing when it failed.
template <class T>
using ShellLoader = std::function<void(std::function<void(std::optional<T>)> done)>;

struct MainShellDeps {
  ShellLoader<std::vector<Team>> loadClassicTeams;
  ShellLoader<QList<PredefinedTeam>> loadPredefinedTeams;
  ShellLoader<std::vector<DmTeam>> loadDmTeams;
  DisciplineService* discipline = nullptr;
  Clock* clock = nullptr;
  SnackBars* snackBars = nullptr;
  AppLocaleProvider* locale = nullptr;
  ThemeService* theme = nullptr;
  // Where the Teams tab stores its changes and opens the team builder and dialogs.
  TeamsStorage teamsStorage{};
  // Where the Tactics tab keeps its autosave and saved situations.
  TacticsStorage tacticsStorage{};
  AppNavigator* navigator = nullptr;
  // The Home tab's services; its navigator and snack bars default to the shell's.
  HomeScreenDeps home{};
  // How the Home tab opens stored games and starts new ones; its navigator, snack bars and clock
  // default to the shell's. Each game opens over the Home tab's store of its discipline.
  GameLauncherEnv launcher{};
  // The account services the Settings tab signs in with; its navigator defaults to the shell's.
  SignInEnv signIn{};
  // The rest of what the Settings tab works with; its sign-in services, language, theme, snack
  // bars and data-sharing service default to the shell's.
  SettingsEnv settings{};
  // Ends the application (the double back action on Home).
  std::function<void()> closeApplication;
  // Offers the first lesson, after the shell's first frame.
  std::function<void(QWidget* shell)> offerTutorial;
  // The account-switch question, the session-replaced notice and the tabs' refresh after a
  // synchronisation run; without the services they do nothing.
  AccountSwitchPromptDeps accounts{};
  // The consent question over the tabs; without a service it asks nothing.
  DataSharingPromptDeps dataSharing{};
};

// The main shell: four tabs (Home, Tactics, Teams, Settings) under the navigation bar, with the
// team lists of both disciplines that the Home and Teams tabs share.
class MainShell : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kBackExitWindowMs = 2000;

  explicit MainShell(MainShellDeps deps, QWidget* parent = nullptr);
  ~MainShell() override;

  // The back action reached the shell (it is never popped by it). True when the application
  // is leaving.
  bool onWillPop();
  // Reloads both user team lists. A write of either list is followed without asking.
  void reloadTeams();

  [[nodiscard]] const std::vector<Team>& teams() const { return _teams; }
  [[nodiscard]] const std::vector<DmTeam>& dmTeams() const { return _dmTeams; }
  [[nodiscard]] const QList<PredefinedTeam>& predefinedTeams() const { return _predefinedTeams; }
  [[nodiscard]] bool teamListsLoaded() const { return _classicLoaded && _dmLoaded; }
  [[nodiscard]] AnimatedTabBody* tabBody() const { return _tabBody; }
  // Which tab is shown; the tutorial switches tabs through it.
  [[nodiscard]] MainShellTabs& tabs() const { return *_tabs; }
  [[nodiscard]] NavigationBar* navigationBar() const { return _navigationBar; }

 private:
  void loadShellData();
  void loadClassic(std::function<void()> then);
  void loadDm(std::function<void()> then);
  // Follows the team lists of both stores.
  void watchTeams();
  QWidget* createTab(int index);
  [[nodiscard]] GameLauncherEnv launcherEnv() const;
  // Opens the Home tab's games and new games through the launcher, where no hook is given.
  // `homeTab` is the Home tab the hooks are for, set once it has been made.
  void useGameLauncher(HomeScreenDeps& home, std::shared_ptr<QPointer<HomeScreen>> homeTab) const;
  void onTab(int index);
  void pushListsToTabs();
  void retranslate();
  void setDiscipline(GameDiscipline discipline);
  [[nodiscard]] TeamsScreenLists teamsLists() const;

  MainShellDeps _deps;
  std::vector<Team> _teams;
  std::vector<DmTeam> _dmTeams;
  QList<PredefinedTeam> _predefinedTeams;
  bool _classicLoaded = false;
  bool _dmLoaded = false;
  // A load's result is taken only when no newer load of that list started since.
  int _classicGeneration = 0;
  int _dmGeneration = 0;
  // Raised whenever the list is replaced, so the Teams tab copies only a new list.
  quint64 _teamsRevision = 0;
  quint64 _dmTeamsRevision = 0;
  std::optional<QDateTime> _lastBackAction;
  GameDiscipline _discipline = GameDiscipline::classic;
  // The Settings tab is made afresh on tab switches; the session is checked as it first opens.
  std::shared_ptr<SettingsSessionCheck> _settingsOpeningCheck = std::make_shared<SettingsSessionCheck>();

  LocalDataRefresh* _refresh = nullptr;
  MainShellTabs* _tabs = nullptr;
  AnimatedTabBody* _tabBody = nullptr;
  NavigationBar* _navigationBar = nullptr;
};

}  // namespace brumora
