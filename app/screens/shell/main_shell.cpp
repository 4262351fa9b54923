/*
 * Builds the page with the four tabs and keeps the team lists and the discipline they work with.
 * Loads, store changes and edits made in a tab all end in the shell's own copies, which are then
 * pushed to the Home and Teams tabs that exist at that moment. Tab choice goes through one index
 * object: the bar and the back action set it, and its change signal updates the body and the bar.
 * When a Home tab is made, its empty hooks are filled with ones that open games and tournaments
 * over the store of their discipline.
 */
#include "screens/shell/main_shell.h"

#include "screens/shell/app_screen_openers.h"

#include "l10n/app_locale.h"
#include "l10n/app_locale_provider.h"
#include "models/same_records.h"
#include "platform/clock.h"
#include "screens/home/home_screen.h"
#include "screens/game/launcher/home_launch.h"
#include "screens/home/new_game/dm_guard_dialog.h"
#include "screens/home/new_game/new_game_modal.h"
#include "screens/home/new_game/start_new_game.h"
#include "screens/home/new_game/team_picker_sheet.h"
#include "screens/tournament/tournament_screen.h"
#include "screens/shell/animated_tab_body.h"
#include "screens/shell/main_shell_tabs.h"
#include "screens/shell/navigation_bar.h"
#include "screens/shell/session_replaced_notice.h"
#include "screens/shell/shell_wrappers.h"
#include "screens/settings/settings_screen.h"
#include "screens/tactics/tactics_screen.h"
#include "screens/teams/teams_screen.h"
#include "services/discipline_service.h"
#include "storage/local_storage.h"
#include "storage/store_watcher.h"
#include "tutorial/tutorial_target.h"
#include "ui/after_next_frame.h"
#include "ui/app_navigator.h"
#include "ui/snack_bar.h"
#include "ui/until_destroyed.h"

#include <QAbstractButton>
#include <QDebug>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>


namespace brumora {

namespace {
// As long as kBackExitWindowMs, so the notice stays up for about the time in which a second back
// press counts.
constexpr std::chrono::milliseconds kExitNoticeDuration{2000};

using OpenWith = QCoro::Task<> (*)(GameLaunchContext, Game, GameLaunchOptions);

// The launcher's services over the store of `discipline`; without a store the launch fails.
GameLauncherEnv envOver(const GameLauncherEnv& services, const Discipline& discipline) {
  if (discipline.store()) return launcherOver(services, *discipline.store());
  return services;
}

// Opens a game over the store of its discipline.
OpenLiveGame launcherHook(GameLauncherEnv services, OpenWith open) {
  // The hook owns a copy of the services and builds a new context on each call, so it can outlive
  // its maker and run repeatedly. The store is chosen at the call, from the discipline handed in.
  return [services, open](Game game, const Discipline& discipline, std::vector<Team> teams) {
    GameLaunchContext context{.env = envOver(services, discipline)};
    GameLaunchOptions options{.teams = std::move(teams)};
    return open(std::move(context), std::move(game), std::move(options));
  };
}

// Opens a game over the one store of `env`.
std::function<QCoro::Task<>(Game, std::vector<Team>)> storeLauncherHook(GameLauncherEnv env, OpenWith open) {
  return [env = std::move(env), open](Game game, std::vector<Team> teams) {
    GameLaunchOptions options{.teams = std::move(teams)};
    return open(GameLaunchContext{.env = env}, std::move(game), std::move(options));
  };
}

QCoro::Task<std::optional<TournamentNewGameChoice>> tournamentNewGameSheet(AppNavigator* navigator,
                                                                           TournamentNewGameRequest request) {
  NewGameModalArgs args{.classicTeams = std::move(request.classicTeams),
                        .dmTeams = std::move(request.dmTeams),
                        .discipline = request.discipline,
                        .defaultButtonRadiusFeet = request.defaultButtonRadiusFeet};
  // An empty colour in the request leaves the default that NewGameModalArgs starts with.
  if (!request.defaultTeam1Color.isEmpty()) args.defaultTeam1Color = request.defaultTeam1Color;
  if (!request.defaultTeam2Color.isEmpty()) args.defaultTeam2Color = request.defaultTeam2Color;
  auto sheet = NewGameModal::show(*navigator, std::move(args));
  const std::optional<NewGameResult> result = co_await std::move(sheet);
  // No result from the sheet is passed on as no choice, which the caller must tell apart from a
  // game with default values.
  if (!result) co_return std::nullopt;
  co_return TournamentNewGameChoice{.team1Name = result->team1Name,
                                    .team2Name = result->team2Name,
                                    .team1Color = result->team1Color,
                                    .team2Color = result->team2Color,
                                    .ends = result->ends,
                                    .hammerColor = result->hammerColor,
                                    .buttonRadiusFeet = result->buttonRadiusFeet};
}

// The tournament's page over the store its opener chose; its games open over the same store.
QCoro::Task<> openTournamentPage(TournamentScreenDeps deps, GameLauncherEnv services, OpenTournamentRequest request) {
  // `deps` is this call's own copy, so the store and hooks set here belong to one page and do not
  // leak into the next tournament that is opened.
  deps.store = request.discipline.store().get();
  const GameLauncherEnv env = envOver(services, request.discipline);
  deps.hooks.openGame = storeLauncherHook(env, &GameLauncher::open);
  deps.hooks.openSummary = storeLauncherHook(env, &GameLauncher::openSummary);
  deps.hooks.openLive = storeLauncherHook(env, &GameLauncher::openLive);
  QPointer<QWidget> page = TournamentScreen::push(std::move(request.tournament), std::move(request.roster),
                                                  std::move(request.games), std::move(deps));
  // The task ends only after the page is gone, so a caller that awaits it can act once the
  // tournament is closed. The page itself is held by a guarded pointer and is not owned here.
  auto closed = untilDestroyed(page.data());
  co_await std::move(closed);
}

// A task that finishes at once, for a hook that must return one although its tab no longer exists.
QCoro::Task<> nothingToDo() { co_return; }

// A named coroutine with by-value parameters keeps `env` in its own frame across the await.
// Captures of a lambda coroutine would die with the lambda while the road is still running.
QCoro::Task<> newGameFromHome(NewGameRoadEnv env) {
  NewGameRoadRequest request{};
  auto road = startNewGame(std::move(env), std::move(request));
  co_await std::move(road);
}

QCoro::Task<std::optional<QString>> pickTeamWith(AppNavigator* navigator, TrackedTeamQuestion pick) {
  TeamPickerOptions options{.classicTeams = std::move(pick.classicTeams),
                            .dmTeams = std::move(pick.dmTeams),
                            .currentName = std::move(pick.currentName),
                            .accent = pick.accent,
                            .title = std::move(pick.title)};
  auto picking = TeamPickerSheet::show(*navigator, std::move(options));
  co_return co_await std::move(picking);
}
}  // namespace

MainShell::MainShell(MainShellDeps deps, QWidget* parent) : QWidget(parent), _deps(std::move(deps)) {
  // Read before any tab is made, because createTab() hands `_discipline` to the Home and Teams
  // tabs. Without the service it stays classic.
  if (_deps.discipline) _discipline = _deps.discipline->current();

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // From the outside in: the account notices, then the data refresh around the tab body.
  auto* sessionNotice = new SessionReplacedNotice(_deps.accounts.auth, _deps.accounts.turns, _deps.navigator, this);
  auto* accountPrompt = new AccountSwitchPrompt(_deps.accounts, _deps.navigator, sessionNotice);
  auto* sharingPrompt = new DataSharingPrompt(_deps.dataSharing, _deps.navigator, accountPrompt);
  sessionNotice->setChild(accountPrompt);
  accountPrompt->setChild(sharingPrompt);
  // The lambda reads the member `_tabBody` when it is called, not now, so it can be written before
  // the tab body exists. It must not be run before the assignment below.
  _refresh = new LocalDataRefresh(_deps.accounts.sync, [this] { _tabBody->recreateAll(); }, sharingPrompt);
  sharingPrompt->setChild(_refresh);

  // Made before the tab body, which takes its starting index from it; the Tactics tab's back
  // callback uses it as well.
  _tabs = new MainShellTabs(this);
  _tabBody = new AnimatedTabBody(
      MainShellTabs::kCount, [this](int index) { return createTab(index); }, _tabs->index(),
      _refresh);
  _refresh->setChild(_tabBody);

  _navigationBar = new NavigationBar(this);
  markAsSnackBarAnchor(_navigationBar);
  column->addWidget(sessionNotice, 1);
  column->addWidget(_navigationBar);
  // Needs both the bar and the tab body. It creates the destination buttons that are marked just
  // below and then looks through the tabs, so it can move neither above the tab body nor below the
  // marks.
  retranslate();
  TutorialTarget::mark(_navigationBar->destinationButton(MainShellTabs::tactics), TutorialAnchor::navTactics);
  TutorialTarget::mark(_navigationBar->destinationButton(MainShellTabs::teams), TutorialAnchor::navTeams);
  TutorialTarget::mark(_navigationBar->destinationButton(MainShellTabs::settings),
                       TutorialAnchor::navSettings);
  connect(_navigationBar, &NavigationBar::destinationSelected, this,
          [this](int index) { _tabs->setIndex(index); });
  connect(_tabs, &MainShellTabs::indexChanged, this, &MainShell::onTab);
  // The index object signals only changes, so its starting value 0 would reach neither the body
  // nor the bar without this direct call.
  onTab(_tabs->index());

  if (_deps.locale) {
    connect(_deps.locale, &AppLocaleProvider::localeChanged, this, &MainShell::retranslate);
  }
  if (_deps.discipline) {
    connect(_deps.discipline, &DisciplineService::currentChanged, this, &MainShell::setDiscipline);
    // Read the stored discipline without holding up the first frame; the tabs follow it.
    QPointer<DisciplineService> discipline = _deps.discipline;
    afterNextFrame(this, [discipline] {
      if (!discipline) return;
      // A failure to read is logged and goes no further; the shell carries on with the discipline
      // it already has.
      try {
        discipline->init();
      } catch (const std::exception& e) {
        qWarning().noquote() << "[MainShell] discipline not read:" << e.what();
      }
    });
  }
  // Comes after the tab body is made: a loader may report before it returns, and the push that
  // follows reads `_tabBody`.
  loadShellData();
  watchTeams();
  afterNextFrame(this, [this] {
    if (_deps.offerTutorial) _deps.offerTutorial(this);
  });
}

MainShell::~MainShell() = default;

// Makes a new tab from the shell's present lists and services, so a tab made late needs no extra
// push. A service given for the tab itself wins, and the shell's own fills in only where that one
// is null. Any index other than the first three gives Settings.
QWidget* MainShell::createTab(int index) {
  switch (index) {
    case MainShellTabs::home: {
      HomeScreenDeps home = _deps.home;
      if (home.navigator == nullptr) home.navigator = _deps.navigator;
      if (home.snackBars == nullptr) home.snackBars = _deps.snackBars;
      if (home.discipline == nullptr) home.discipline = _deps.discipline;
      if (home.openers == nullptr) home.openers = &appScreenOpeners();
      // The hooks must be ready before the tab is constructed, yet one of them has to reach that
      // tab. They share this holder, which is empty at first and filled just after construction.
      // It turns null by itself when the tab is deleted.
      auto homeTab = std::make_shared<QPointer<HomeScreen>>();
      useGameLauncher(home, homeTab);
      auto* tab = new HomeScreen(
          _teams, _discipline,
          [this](std::vector<Team> teams) {
            // The shell's copy is replaced first, because the push reads it. The push also returns
            // the list to the Home tab that sent it.
            _teams = std::move(teams);
            ++_teamsRevision;
            pushListsToTabs();
          },
          std::move(home));
      *homeTab = tab;
      return tab;
    }
    case MainShellTabs::tactics:
      return new TacticsScreen([this] { _tabs->setIndex(MainShellTabs::home); },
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
    default: {
      SignInEnv signIn = _deps.signIn;
      if (signIn.navigator == nullptr) signIn.navigator = _deps.navigator;
      if (signIn.clock == nullptr) signIn.clock = _deps.clock;
      SettingsEnv settings = _deps.settings;
      // The sign-in services are taken whole from one side or the other: an incomplete set is
      // replaced entirely by the shell's, not topped up field by field.
      if (!settings.signIn.isComplete()) settings.signIn = signIn;
      if (settings.locale == nullptr) settings.locale = _deps.locale;
      if (settings.theme == nullptr) settings.theme = _deps.theme;
      if (settings.snackBars == nullptr) settings.snackBars = _deps.snackBars;
      if (settings.dataSharing == nullptr) settings.dataSharing = _deps.dataSharing.service;
      // Every Settings tab of this shell that comes without its own check shares this one object,
      // so its state survives when the tab is made again.
      if (settings.openingCheck == nullptr) settings.openingCheck = _settingsOpeningCheck;
      if (settings.openers == nullptr) settings.openers = &appScreenOpeners();
      return new SettingsScreen(std::move(settings));
    }
  }
}

// Fills only the hooks that are still empty, and none at all without a navigator. The hooks work
// on copies of `env` and reach the shell or the tab only through guarded pointers, so they stay
// valid after either is destroyed.
void MainShell::useGameLauncher(HomeScreenDeps& home, std::shared_ptr<QPointer<HomeScreen>> homeTab) const {
  const GameLauncherEnv env = launcherEnv();
  if (env.navigator == nullptr) return;
  if (!home.openGame) {
    home.openGame = [env](OpenGameRequest request) {
      return launchFromHome(envOver(env, request.discipline), HomeLaunch::open, std::move(request.game),
                            std::move(request.teams));
    };
  }
  if (!home.openSummary) {
    home.openSummary = [env](OpenGameRequest request) {
      return launchFromHome(envOver(env, request.discipline), HomeLaunch::summary, std::move(request.game),
                            std::move(request.teams));
    };
  }
  if (!home.openTournament) {
    AppNavigator* navigator = env.navigator;
    TournamentScreenDeps deps{
        .navigator = navigator,
        .snackBars = env.snackBars,
        .exportService = home.exports,
        .share = env.share,
        .hooks = {.newGameSheet =
                      [navigator](TournamentNewGameRequest request) {
                        return tournamentNewGameSheet(navigator, std::move(request));
                      },
                  .chooseDmGuard =
                      [navigator](QString hammerColor) {
                        return showDmGuardSelectionDialog(*navigator, std::move(hammerColor));
                      }},
        .openers = env.openers};
    home.openTournament = [deps, env](OpenTournamentRequest request) {
      return openTournamentPage(deps, env, std::move(request));
    };
  }
  if (!home.pickTeam) {
    AppNavigator* navigator = env.navigator;
    home.pickTeam = [navigator](TrackedTeamQuestion pick) { return pickTeamWith(navigator, std::move(pick)); };
  }
  if (!home.startNewGame) {
    QPointer<const MainShell> self(this);
    // The hook falls back on the first discipline, so with an empty list it is left unset rather
    // than made to read front() of nothing.
    if (home.disciplines.empty()) return;
    const std::vector<Discipline> disciplines = home.disciplines;
    home.startNewGame = [env, self, disciplines, homeTab]() {
      // The discipline the shell shows now, over its store.
      const GameDiscipline kind = self ? self->_discipline : disciplines.front().kind();
      const auto chosen = std::find_if(disciplines.begin(), disciplines.end(),
                                       [kind](const Discipline& d) { return d.kind() == kind; });
      const QPointer<HomeScreen> tab = *homeTab;
      return newGameFromHome(NewGameRoadEnv{.navigator = env.navigator,
                                            .discipline = chosen != disciplines.end() ? *chosen : disciplines.front(),
                                            .snackBars = env.snackBars,
                                            .openLive = launcherHook(env, &GameLauncher::openLive),
                                            .reloadGames = [tab]() -> QCoro::Task<> {
                                              // The tab is tested again here, since it may be
                                              // deleted between the start of the new game and the
                                              // reload.
                                              if (tab) return tab->reloadGames();
                                              return nothingToDo();
                                            },
                                            .page = tab.data()});
    };
  }
}

GameLauncherEnv MainShell::launcherEnv() const {
  GameLauncherEnv env = _deps.launcher;
  if (env.navigator == nullptr) env.navigator = _deps.navigator;
  if (env.snackBars == nullptr) env.snackBars = _deps.snackBars;
  if (env.clock == nullptr) env.clock = _deps.clock;
  if (env.openers == nullptr) env.openers = &appScreenOpeners();
  return env;
}

void MainShell::onTab(int index) {
  // The Tactics tab fills the page and returns through its own back control. The bar goes before
  // the tabs are made when entering Tactics and after when leaving it, so the Tactics tab is laid
  // out, read and written at its own full size, never at the size the bar leaves.
  const bool withBar = index != MainShellTabs::tactics;
  // isVisibleTo() also answers before the shell is on screen, when isVisible() would be false for
  // the bar. Hiding alone only posts a layout request, so activate() applies it now. In a shell
  // 800 pixels high the body would otherwise still be 728 high, short of the bar's 72, when the
  // Tactics tab is made.
  if (!withBar && _navigationBar->isVisibleTo(this)) {
    _navigationBar->setVisible(false);
    if (layout() != nullptr) layout()->activate();
  }
  _tabBody->setCurrentIndex(index);
  _navigationBar->setSelectedIndex(index);
  _navigationBar->setVisible(withBar);
}

// Runs the loads one after another: the user's classic teams, the built-in teams, then `_dmTeams`.
// Each step starts the next whether it brought a list or failed, so one failure does not hold back
// the rest. teamListsLoaded() becomes true only after both user lists have been read successfully.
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

void MainShell::watchTeams() {
  // Every write of a team list (the Teams tab's, an import, a sync run) is read again here;
  // a list read as it was already held goes nowhere.
  for (const Discipline& discipline : _deps.home.disciplines) {
    if (!discipline.store()) continue;
    auto* watcher = new StoreWatcher(discipline.store()->changes(), {StoreList::teams}, this);
    // The pairs rule, captured per store, decides which list to read again, so a write in one
    // store does not reload the other list.
    connect(watcher, &StoreWatcher::changed, this, [this, mixed = discipline.rules().pairs] {
      if (mixed) {
        loadDm({});
      } else {
        loadClassic({});
      }
    });
  }
}

// `then` runs once the load has reported, even if the result failed, was outdated or changed
// nothing, and at once when there is no loader. It is skipped when the shell is gone, which is why
// callers may capture a plain `this`.
void MainShell::loadClassic(std::function<void()> then) {
  if (!_deps.loadClassicTeams) {
    if (then) then();
    return;
  }
  // If a second load starts while the first is under way, they hold 1 and 2 and the counter stands
  // at 2. The result of load 1 is then dropped whichever of them reports first.
  const int generation = ++_classicGeneration;
  QPointer<MainShell> self(this);
  _deps.loadClassicTeams([self, generation, then](std::optional<std::vector<Team>> teams) {
    if (!self) return;
    // Equal lists are skipped only after the first success. A new user's first result is empty,
    // just like the initial `_teams`, and must still get through to set `_classicLoaded`.
    if (teams && generation == self->_classicGeneration &&
        !(self->_classicLoaded && sameRecords(*teams, self->_teams))) {
      self->_teams = std::move(*teams);
      ++self->_teamsRevision;
      self->_classicLoaded = true;
      self->pushListsToTabs();
    }
    if (then) then();
  });
}

// Follows the same rules as loadClassic() but has its own counter, so loading one list never makes
// a running load of the other outdated.
void MainShell::loadDm(std::function<void()> then) {
  if (!_deps.loadDmTeams) {
    if (then) then();
    return;
  }
  const int generation = ++_dmGeneration;
  QPointer<MainShell> self(this);
  _deps.loadDmTeams([self, generation, then](std::optional<std::vector<DmTeam>> teams) {
    if (!self) return;
    if (teams && generation == self->_dmGeneration &&
        !(self->_dmLoaded && sameRecords(*teams, self->_dmTeams))) {
      self->_dmTeams = std::move(*teams);
      ++self->_dmTeamsRevision;
      self->_dmLoaded = true;
      self->pushListsToTabs();
    }
    if (then) then();
  });
}

// A tab that does not exist yields null in the cast and is passed over; createTab() gives it the
// current lists when it is made.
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
  // Stored even when neither tab exists, because createTab() and the new-game hook read it later.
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
  // The order must match the MainShellTabs values, since a button reports its position as the tab
  // index: 0 for Home up to 3 for Settings. The bar keeps plain text, so a change of language has
  // to hand over all labels again.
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
  if (_tabs->index() != MainShellTabs::home) {
    _tabs->setIndex(MainShellTabs::home);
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
