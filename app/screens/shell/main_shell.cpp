#include "screens/shell/main_shell.h"

#include "l10n/app_locale.h"
#include "l10n/app_locale_provider.h"
#include "platform/clock.h"
#include "screens/home/home_screen.h"
#include "screens/game/launcher/home_launch.h"
#include "screens/game/launcher/quick_new_game_page.h"
#include "screens/shell/animated_tab_body.h"
#include "screens/shell/main_shell_tabs.h"
#include "screens/shell/navigation_bar.h"
#include "screens/shell/shell_wrappers.h"
#include "screens/shell/tab_stand_ins.h"
#include "screens/tactics/tactics_screen.h"
#include "screens/teams/teams_screen.h"
#include "services/discipline_service.h"
#include "tutorial/tutorial_target.h"
#include "ui/after_next_frame.h"
#include "ui/snack_bar.h"

#include <QAbstractButton>
#include <QDebug>
#include <QPointer>
#include <QVBoxLayout>

namespace brumora {

namespace {
constexpr std::chrono::milliseconds kExitNoticeDuration{2000};
}  // namespace

MainShell::MainShell(MainShellDeps deps, QWidget* parent) : QWidget(parent), _deps(std::move(deps)) {
  if (_deps.discipline) _discipline = _deps.discipline->current();

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // From the outside in: the account notices, then the data refresh around the tab body.
  auto* sessionNotice = new SessionReplacedNotice(this);
  auto* accountPrompt = new AccountSwitchPrompt(sessionNotice);
  auto* sharingPrompt = new DataSharingPrompt(accountPrompt);
  sessionNotice->setChild(accountPrompt);
  accountPrompt->setChild(sharingPrompt);
  _refresh = new LocalDataRefresh([this] { reloadTeams(); },
                                  [this] { _tabBody->recreateAll(); }, sharingPrompt);
  sharingPrompt->setChild(_refresh);

  MainShellTabs::setIndex(MainShellTabs::home);
  _tabBody = new AnimatedTabBody(
      MainShellTabs::kCount, [this](int index) { return createTab(index); }, MainShellTabs::index(),
      _refresh);
  _refresh->setChild(_tabBody);

  _navigationBar = new NavigationBar(this);
  markAsSnackBarAnchor(_navigationBar);
  column->addWidget(sessionNotice, 1);
  column->addWidget(_navigationBar);
  retranslate();
  TutorialTarget::mark(_navigationBar->destinationButton(MainShellTabs::tactics), TutorialAnchor::navTactics);
  TutorialTarget::mark(_navigationBar->destinationButton(MainShellTabs::teams), TutorialAnchor::navTeams);
  TutorialTarget::mark(_navigationBar->destinationButton(MainShellTabs::settings),
                       TutorialAnchor::navSettings);
  connect(_navigationBar, &NavigationBar::destinationSelected, this,
          [](int index) { MainShellTabs::setIndex(index); });
  connect(&MainShellTabs::instance(), &MainShellTabs::indexChanged, this, &MainShell::onTab);
  onTab(MainShellTabs::index());

  if (_deps.locale) {
    connect(_deps.locale, &AppLocaleProvider::localeChanged, this, &MainShell::retranslate);
  }
  if (_deps.discipline) {
    connect(_deps.discipline, &DisciplineService::currentChanged, this, &MainShell::setDiscipline);
    // Read the stored discipline without holding up the first frame; the tabs follow it.
    QPointer<DisciplineService> discipline = _deps.discipline;
    afterNextFrame(this, [discipline] {
      if (!discipline) return;
      try {
        discipline->init();
      } catch (const std::exception& e) {
        qWarning().noquote() << "[MainShell] discipline not read:" << e.what();
      }
    });
  }
  loadShellData();
  afterNextFrame(this, [this] {
    if (_deps.offerTutorial) _deps.offerTutorial(this);
  });
}

MainShell::~MainShell() = default;

QWidget* MainShell::createTab(int index) {
  switch (index) {
    case MainShellTabs::home: {
      HomeScreenDeps home = _deps.home;
      if (home.navigator == nullptr) home.navigator = _deps.navigator;
      if (home.snackBars == nullptr) home.snackBars = _deps.snackBars;
      if (home.discipline == nullptr) home.discipline = _deps.discipline;
      useGameLauncher(home);
      return new HomeScreen(
          _teams, _discipline,
          [this](std::vector<Team> teams) {
            _teams = std::move(teams);
            ++_teamsRevision;
            pushListsToTabs();
          },
          std::move(home));
    }
    case MainShellTabs::tactics:
      return new TacticsScreen([] { MainShellTabs::setIndex(MainShellTabs::home); },
                               {.navigator = _deps.navigator,
                                .snackBars = _deps.snackBars,
                                .clock = _deps.clock,
                                .storage = _deps.tacticsStorage});
    case MainShellTabs::teams:
      return new TeamsScreen(
          teamsLists(), _discipline,
          [this](std::vector<Team> teams) {
            _teams = std::move(teams);
            ++_teamsRevision;
            pushListsToTabs();
          },
          [this](std::vector<DmTeam> teams) {
            _dmTeams = std::move(teams);
            ++_dmTeamsRevision;
            pushListsToTabs();
          },
          {.navigator = _deps.navigator, .snackBars = _deps.snackBars, .storage = _deps.teamsStorage});
    default:
      return new SettingsScreen(_deps.locale, _deps.theme);
  }
}

void MainShell::useGameLauncher(HomeScreenDeps& home) const {
  const GameLauncherEnv env = launcherEnv();
  if (env.navigator == nullptr) return;
  if (!home.openGame) {
    home.openGame = [env](OpenGameRequest request) {
      return launchFromHome(env, HomeLaunch::open, std::move(request.game), request.isMixedDoubles,
                            std::move(request.teams));
    };
  }
  if (!home.openSummary) {
    home.openSummary = [env](OpenGameRequest request) {
      return launchFromHome(env, HomeLaunch::summary, std::move(request.game),
                            request.isMixedDoubles, std::move(request.teams));
    };
  }
  if (!home.startNewGame) {
    QPointer<const MainShell> self(this);
    home.startNewGame = [env, self]() {
      const bool isDm = self && self->_discipline == GameDiscipline::doubleMixed;
      return startQuickNewGame(env, isDm);
    };
  }
}

GameLauncherEnv MainShell::launcherEnv() const {
  GameLauncherEnv env = _deps.launcher;
  if (env.navigator == nullptr) env.navigator = _deps.navigator;
  if (env.snackBars == nullptr) env.snackBars = _deps.snackBars;
  if (env.clock == nullptr) env.clock = _deps.clock;
  return env;
}

void MainShell::onTab(int index) {
  // The Tactics tab fills the page and returns through its own back control. The bar goes before
  // the tabs are made when entering Tactics and after when leaving it, so the Tactics tab is laid
  // out, read and written at its own full size, never at the size the bar leaves.
  const bool withBar = index != MainShellTabs::tactics;
  if (!withBar && _navigationBar->isVisibleTo(this)) {
    _navigationBar->setVisible(false);
    if (layout() != nullptr) layout()->activate();
  }
  _tabBody->setCurrentIndex(index);
  _navigationBar->setSelectedIndex(index);
  _navigationBar->setVisible(withBar);
}

void MainShell::loadShellData() {
  loadClassic([this] {
    if (_deps.loadPredefinedTeams) {
      QPointer<MainShell> self(this);
      _deps.loadPredefinedTeams([self](std::optional<QList<PredefinedTeam>> teams) {
        if (!self) return;
        // A failure of the built-in lists leaves the suggestions empty, never the user's lists.
        if (teams) {
          self->_predefinedTeams = std::move(*teams);
          self->pushListsToTabs();
        }
        self->loadDm({});
      });
    } else {
      loadDm({});
    }
  });
}

void MainShell::reloadTeams() {
  loadClassic([this] { loadDm({}); });
}

void MainShell::loadClassic(std::function<void()> then) {
  if (!_deps.loadClassicTeams) {
    if (then) then();
    return;
  }
  const int generation = ++_classicGeneration;
  QPointer<MainShell> self(this);
  _deps.loadClassicTeams([self, generation, then](std::optional<std::vector<Team>> teams) {
    if (!self) return;
    if (teams && generation == self->_classicGeneration) {
      self->_teams = std::move(*teams);
      ++self->_teamsRevision;
      self->_classicLoaded = true;
      self->pushListsToTabs();
    }
    if (then) then();
  });
}

void MainShell::loadDm(std::function<void()> then) {
  if (!_deps.loadDmTeams) {
    if (then) then();
    return;
  }
  const int generation = ++_dmGeneration;
  QPointer<MainShell> self(this);
  _deps.loadDmTeams([self, generation, then](std::optional<std::vector<DmTeam>> teams) {
    if (!self) return;
    if (teams && generation == self->_dmGeneration) {
      self->_dmTeams = std::move(*teams);
      ++self->_dmTeamsRevision;
      self->_dmLoaded = true;
      self->pushListsToTabs();
    }
    if (then) then();
  });
}

void MainShell::pushListsToTabs() {
  if (auto* home = qobject_cast<HomeScreen*>(_tabBody->tab(MainShellTabs::home))) home->setTeams(_teams);
  if (auto* teams = qobject_cast<TeamsScreen*>(_tabBody->tab(MainShellTabs::teams))) {
    teams->setLists(teamsLists());
  }
}

TeamsScreenLists MainShell::teamsLists() const {
  return {.teams = _teams,
          .predefined = _predefinedTeams,
          .dmTeams = _dmTeams,
          .listsLoaded = teamListsLoaded(),
          .teamsRevision = _teamsRevision,
          .dmTeamsRevision = _dmTeamsRevision};
}

void MainShell::setDiscipline(GameDiscipline discipline) {
  _discipline = discipline;
  if (auto* home = qobject_cast<HomeScreen*>(_tabBody->tab(MainShellTabs::home))) {
    home->setDiscipline(discipline);
  }
  if (auto* teams = qobject_cast<TeamsScreen*>(_tabBody->tab(MainShellTabs::teams))) {
    teams->setDiscipline(discipline);
  }
}

void MainShell::retranslate() {
  const AppStrings& s = AppLocale::s();
  _navigationBar->setDestinations({
      {QStringLiteral("home"), QStringLiteral("home"), s.home()},
      {QStringLiteral("edit"), QStringLiteral("edit"), s.tactics()},
      {QStringLiteral("people"), QStringLiteral("people"), s.tooltipTeams()},
      {QStringLiteral("settings"), QStringLiteral("settings"), s.settings()},
  });
  if (auto* t = qobject_cast<HomeScreen*>(_tabBody->tab(0))) t->retranslate();
  if (auto* t = qobject_cast<TacticsScreen*>(_tabBody->tab(1))) t->retranslate();
  if (auto* t = qobject_cast<TeamsScreen*>(_tabBody->tab(2))) t->retranslate();
  if (auto* t = qobject_cast<SettingsScreen*>(_tabBody->tab(3))) t->retranslate();
}

bool MainShell::onWillPop() {
  if (MainShellTabs::index() != MainShellTabs::home) {
    MainShellTabs::setIndex(MainShellTabs::home);
    return false;
  }
  const QDateTime now = _deps.clock ? _deps.clock->now() : QDateTime::currentDateTime();
  if (_lastBackAction && _lastBackAction->msecsTo(now) <= kBackExitWindowMs) {
    if (_deps.closeApplication) _deps.closeApplication();
    return true;
  }
  _lastBackAction = now;
  if (_deps.snackBars) {
    _deps.snackBars->showSnackBar(
        {.message = AppLocale::s().pressAgainToExit(), .duration = kExitNoticeDuration});
  }
  return false;
}

}  // namespace brumora
