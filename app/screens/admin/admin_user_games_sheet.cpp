/*
 * Builds one user's page and fills its four tabs from four fetches that run side by side. Each
 * loader waits for its list, keeps it here, hands it to its tab and renews the counts in the tab
 * labels. The tabs answer clicks through callbacks into the _open methods, which get the details
 * from _loader and pass them to an opener, or push the board viewer directly. The page can be
 * destroyed or leave the screen during a wait, so the coroutines hold a QPointer to it and test
 * that before they touch a member again.
 */
#include "screens/admin/admin_user_games_sheet.h"

#include "discipline/discipline.h"
#include "screens/admin/admin_page_bar.h"
#include "screens/admin/admin_page_widgets.h"
#include "screens/admin/admin_tactic_viewer_screen.h"
#include "screens/admin/admin_user_games_tab.h"
#include "screens/admin/admin_user_tactics_tab.h"
#include "screens/admin/admin_user_teams_tab.h"
#include "screens/admin/core/admin_game_loader.h"
#include "screens/admin/core/admin_user_page_rules.h"
#include "openers/screen_openers.h"
#include "services/admin/admin_service.h"
#include "ui/app_navigator.h"
#include "ui/icons.h"
#include "ui/route.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"
#include "ui/typography.h"
#include "ui/one_line.h"

#include <QDebug>
#include <QFrame>
#include <QScrollArea>
#include <QScrollBar>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <chrono>

namespace brumora {

namespace {

struct SheetStyle {
  int readableWidth = 1040;
  int sidePadding = 16;
  int tabIcon = 20;
  std::chrono::milliseconds snackDuration{4000};
};
constexpr SheetStyle kSheet;

// The openers' inputs hold std::vector while the service answers with QList; the elements are
// copied, and an empty list gives an empty vector.
template <class T>
std::vector<T> toVector(const QList<T>& list) {
  return {list.cbegin(), list.cend()};
}

}  // namespace

// _loader is built from _deps and _user, so both must stay declared before it in the class.
// deps.admin must not be null, as it is dereferenced here and in the loaders; snackBars and
// openers may be null and are tested before use.
AdminUserGamesSheet::AdminUserGamesSheet(AdminInspectorDeps deps, AdminUser user, QWidget* parent)
    : QWidget(parent),
      _deps(std::move(deps)),
      _user(std::move(user)),
      _loader(std::make_unique<AdminGameLoader>(*_deps.admin, _user.tgUserId)) {
  setAutoFillBackground(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  keepReadableWidth(this, column, kSheet.readableWidth, 0);
  column->addWidget(new AdminPageBar(_user.displayName(), this));
  // The user's team names, of any length: one line, cut with an ellipsis.
  _subtitle = new OneLineLabel(userPageSubtitle(_user), this);
  _subtitle->setProperty("textRole", QStringLiteral("variant"));
  _subtitle->setObjectName(QStringLiteral("adminUserSubtitle"));
  _subtitle->setFont(appFont(TextStyle::bodySmall));
  _subtitle->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* subtitleRow = new QHBoxLayout;
  subtitleRow->setContentsMargins(kSheet.sidePadding + 48, 0, kSheet.sidePadding, 8);
  subtitleRow->addWidget(_subtitle);
  column->addLayout(subtitleRow);

  _tabBar = new QTabBar(this);
  _tabBar->setObjectName(QStringLiteral("adminUserTabs"));
  _tabBar->setExpanding(false);
  _tabBar->setUsesScrollButtons(true);
  _tabBar->setDrawBase(false);
  _tabBar->setElideMode(Qt::ElideNone);
  _tabBar->setIconSize({kSheet.tabIcon, kSheet.tabIcon});
  // The order here, the order in which the pages are added below and the Tab enum must agree,
  // because one index serves for all three. The texts stay empty until _updateTabLabels sets them.
  for (const char* icon : {"sports_baseball", "groups", "emoji_events", "brush"})
    _tabBar->addTab(materialIcon(QString::fromLatin1(icon), &ColorRoles::onSurfaceVariant), QString());
  // This later call wins over the one above: the scroll area around the bar does the scrolling,
  // without the bar's own arrows.
  _tabBar->setUsesScrollButtons(false);
  // The whole row of tabs scrolls sideways when the window is narrower than it.
  auto* tabScroll = new QScrollArea(this);
  tabScroll->setFrameShape(QFrame::NoFrame);
  tabScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  tabScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The host is stretched to the viewport but not squeezed below its minimum width, which
  // _updateTabLabels sets through the tab bar. A narrower window therefore scrolls instead of
  // cutting the labels.
  tabScroll->setWidgetResizable(true);
  tabScroll->viewport()->setAutoFillBackground(false);
  auto* tabHost = new QWidget;
  tabHost->setAutoFillBackground(false);
  auto* tabRow = new QHBoxLayout(tabHost);
  tabRow->setContentsMargins(kSheet.sidePadding / 2, 0, kSheet.sidePadding / 2, 0);
  tabRow->addWidget(_tabBar);
  tabRow->addStretch(1);
  tabScroll->setWidget(tabHost);
  _tabScroll = tabScroll;
  column->addWidget(tabScroll);
  _pages = new QStackedWidget(this);
  _gamesTab = new AdminUserGamesTab({.onStats = [this](const AdminGame& g) { _openGameStats(g); },
                                     .onReplay = [this](const AdminGame& g) { _openGameReplay(g); }},
                                    _pages);
  _teamsTab = new AdminUserTeamsTab(_pages);
  _tournamentsTab = new AdminUserTournamentsTab(
      {.onTournamentStats = [this](const AdminTournament& t) { _openTournamentStats(t); },
       .onStats = [this](const AdminGame& g) { _openGameStats(g); },
       .onReplay = [this](const AdminGame& g) { _openGameReplay(g); }},
      _pages);
  _tacticsTab = new AdminUserTacticsTab([this](const TacticBoard& board) { _openTacticBoard(board); }, _pages);
  // The casts give the list one element type; the four tabs are of different classes.
  for (QWidget* page : {static_cast<QWidget*>(_gamesTab), static_cast<QWidget*>(_teamsTab),
                        static_cast<QWidget*>(_tournamentsTab), static_cast<QWidget*>(_tacticsTab)})
    _pages->addWidget(page);
  column->addWidget(_pages, 1);
  // Connected after the tabs and pages exist. No signal is missed: the first tab and the first
  // page added became current by themselves, so both start at index 0.
  connect(_tabBar, &QTabBar::currentChanged, this, [this](int index) {
    _pages->setCurrentIndex(index);
    // tabRect answers in the tab bar's coordinates, while ensureVisible wants those of the
    // scrolled host, hence the shift by the bar's position.
    const QRect tab = _tabBar->tabRect(index).translated(_tabBar->pos());
    // The margin counts from the tab's centre: for a tab 120 wide it is 60 + 16 = 76, which brings
    // the whole tab into view with 16 pixels beside it.
    _tabScroll->ensureVisible(tab.center().x(), tab.center().y(), tab.width() / 2 + kSheet.sidePadding, 0);
  });

  // The spinners go on before the loads start. A QCoro task runs at once up to its first real
  // wait, and each loader turns off its tab's spinner when it ends; setting the flag afterwards
  // could leave a finished tab spinning.
  _gamesTab->setLoading(true);
  _teamsTab->setLoading(true);
  _tournamentsTab->setLoading(true);
  _tacticsTab->setLoading(true);
  _updateTabLabels();
  // All four at once; each applies its list only while the page is shown.
  _loadGames();
  _loadTeams();
  _loadTournaments();
  _loadTactics();
}

AdminUserGamesSheet::~AdminUserGamesSheet() = default;

// Goes through the tab bar, whose currentChanged handler then switches the page, so the two cannot
// drift apart.
void AdminUserGamesSheet::showTab(Tab tab) { _tabBar->setCurrentIndex(tab); }

// False when the page sits in no route or its route is not active. Code that goes on after a true
// answer, with no wait in between, can use Route::of(this) without a null test.
bool AdminUserGamesSheet::_shown() const {
  const Route* route = Route::of(this);
  return route != nullptr && route->isActive();
}

// The counts come from the lists held here, so a list that has not arrived yet shows as 0.
void AdminUserGamesSheet::_updateTabLabels() {
  _tabBar->setTabText(gamesTab, QStringLiteral("Матчи (") + QString::number(_games.size()) + u')');
  _tabBar->setTabText(teamsTab, QStringLiteral("Составы (") + QString::number(_teams.size()) + u')');
  _tabBar->setTabText(tournamentsTab, QStringLiteral("Турниры (") + QString::number(_tournaments.size()) + u')');
  _tabBar->setTabText(tacticsTab, QStringLiteral("Тактика (") + QString::number(_tactics.size()) + u')');
  // The labels grow with their numbers, so the minimum width is taken anew each time; it is what
  // makes the scroll area scroll.
  _tabBar->setMinimumWidth(_tabBar->sizeHint().width());
  // Room for the horizontal scroll bar is kept even while it is hidden, so the page below does not
  // jump when it appears: a bar of 32 and a scroll bar of 14 give 46.
  _tabScroll->setFixedHeight(_tabBar->sizeHint().height() + _tabScroll->horizontalScrollBar()->sizeHint().height());
}

void AdminUserGamesSheet::_showSnack(const QString& message) {
  if (_deps.snackBars != nullptr) _deps.snackBars->showSnackBar({.message = message, .duration = kSheet.snackDuration});
}

// A list that cannot be read is an empty one here: the tab ends its spinner with its empty text.
template <class T>
QCoro::Task<QList<T>> listOrEmpty(QCoro::Task<QList<T>> fetching, const char* what) {
  // The await has to lie inside the try, because a failed fetch throws when it is awaited. Only
  // exceptions derived from std::exception are turned into an empty list.
  try {
    co_return co_await fetching;
  } catch (const std::exception& e) {
    qWarning().noquote() << "[AdminUserGamesSheet]" << what << "not read:" << e.what();
  }
  co_return QList<T>();
}

QCoro::Task<> AdminUserGamesSheet::_loadGames() {
  QPointer self(this);
  QCoro::Task<QList<AdminGame>> fetching = listOrEmpty(_deps.admin->fetchUserGames(_user.tgUserId), "games");
  QList<AdminGame> list = co_await fetching;
  // The pointer is tested first, since _shown() reads the page itself. The same order holds after
  // the other waits.
  if (!self || !_shown()) co_return;
  _games = std::move(list);
  _loadingGames = false;
  _gamesTab->setGames(_games);
  _gamesTab->setLoading(false);
  // The tournaments tab works with the games too, as its callbacks hand single games back. The two
  // lists may arrive in either order.
  _tournamentsTab->setGames(_games);
  _updateTabLabels();
}

QCoro::Task<> AdminUserGamesSheet::_loadTeams() {
  QPointer self(this);
  QCoro::Task<QList<AdminTeam>> fetching = listOrEmpty(_deps.admin->fetchUserTeams(_user.tgUserId), "teams");
  QList<AdminTeam> list = co_await fetching;
  if (!self || !_shown()) co_return;
  _teams = std::move(list);
  _loadingTeams = false;
  _teamsTab->setTeams(_teams);
  _teamsTab->setLoading(false);
  _updateTabLabels();
}

QCoro::Task<> AdminUserGamesSheet::_loadTournaments() {
  QPointer self(this);
  QCoro::Task<QList<AdminTournament>> fetching =
      listOrEmpty(_deps.admin->fetchUserTournaments(_user.tgUserId), "tournaments");
  QList<AdminTournament> list = co_await fetching;
  if (!self || !_shown()) co_return;
  _tournaments = std::move(list);
  _loadingTournaments = false;
  _tournamentsTab->setTournaments(_tournaments);
  // This spinner depends on the tournaments alone and may stop before the games are here.
  _tournamentsTab->setLoading(false);
  _updateTabLabels();
}

QCoro::Task<> AdminUserGamesSheet::_loadTactics() {
  QPointer self(this);
  QCoro::Task<QList<AdminTacticBoard>> fetching = listOrEmpty(_deps.admin->fetchUserTactics(_user.tgUserId), "tactics");
  QList<AdminTacticBoard> list = co_await fetching;
  if (!self || !_shown()) co_return;
  _tactics = std::move(list);
  _loadingTactics = false;
  _tacticsTab->setTactics(_tactics);
  _tacticsTab->setLoading(false);
  _updateTabLabels();
}

// Both tabs get the same id, because either can show the game that is being fetched; nullopt takes
// the mark away.
void AdminUserGamesSheet::_setLoadingGameId(std::optional<QString> id) {
  _loadingGameId = std::move(id);
  _gamesTab->setLoadingGameId(_loadingGameId);
  _tournamentsTab->setLoadingGameId(_loadingGameId);
}

// Marks the game as loading, fetches it and clears the mark. An empty result means either a failed
// fetch, already reported with failureText, or a page that is gone or not shown, which stays
// silent; callers simply stop in both cases. The arguments are taken by value because they must
// last through the wait.
QCoro::Task<std::optional<FullGameInspectionResult>> AdminUserGamesSheet::_loadGame(AdminGame game,
                                                                                     QString failureText) {
  QPointer self(this);
  _setLoadingGameId(game.id);
  QCoro::Task<std::optional<FullGameInspectionResult>> fetching = _loader->game(game.id);
  std::optional<FullGameInspectionResult> result = co_await fetching;
  if (!self || !_shown()) co_return std::nullopt;
  _setLoadingGameId(std::nullopt);
  if (!result) _showSnack(failureText);
  co_return result;
}

// Two waits in a row: the game itself, then its teams, which depend on the fetched game and on
// whether it is mixed doubles. The opener gets the statistics inputs only when both are here.
QCoro::Task<> AdminUserGamesSheet::_openGameStats(AdminGame game) {
  QPointer self(this);
  QCoro::Task<std::optional<FullGameInspectionResult>> loading =
      _loadGame(game, QStringLiteral("Не удалось загрузить данные статистики"));
  std::optional<FullGameInspectionResult> result = co_await loading;
  if (!self || !result) co_return;
  // The fetched game's discipline, over its read-only copy.
  const Discipline discipline = Discipline::over(inspectionStore(*result));
  QCoro::Task<std::vector<Team>> sides = _loader->teamsFor(result->game, discipline.isMixedDoubles());
  std::vector<Team> teams = co_await sides;
  // The teams were a second wait, so the page is tested again; the test after the first one no
  // longer counts.
  if (!self || !_shown() || _deps.snackBars == nullptr) co_return;
  if (_deps.openers == nullptr || !_deps.openers->stats) co_return;
  AppNavigator* navigator = Route::of(this)->navigator();
  // Refers into result, which lives in the coroutine's frame until the end. That is why the game
  // is copied into the inputs and not moved.
  const Game& g = result->game;
  StatsMenuInputs inputs{
      // The fetched game's own end scores, an empty list included: never the device's.
      .endScores = toVector(result->endScores),
      .shots = toVector(result->shots),
      .teams = std::move(teams),
      .games = {g},
      .redTeamName = g.redTeamName,
      .yellowTeamName = g.yellowTeamName,
      .title = g.redTeamName + QStringLiteral(" vs ") + g.yellowTeamName,
      .trackedTeamName = std::nullopt,
      .blankTransfersHammer = discipline.rules().blankTransfersHammer,
      .trackedTeamOnly = false,
      .tournamentShots = std::nullopt,
      .gameScoresById = {},
  };
  (void)_deps.openers->stats(*navigator, {.inputs = std::move(inputs), .snackBars = _deps.snackBars});
}

// Follows the same path as _openGameStats, but hands over the store and the stone positions as
// well, and marks the replay read-only.
QCoro::Task<> AdminUserGamesSheet::_openGameReplay(AdminGame game) {
  QPointer self(this);
  QCoro::Task<std::optional<FullGameInspectionResult>> loading =
      _loadGame(game, QStringLiteral("Не удалось загрузить данные матча"));
  std::optional<FullGameInspectionResult> result = co_await loading;
  if (!self || !result) co_return;
  // The fetched game's discipline, over its read-only copy: every write through it throws.
  const Discipline discipline = Discipline::over(inspectionStore(*result));
  QCoro::Task<std::vector<Team>> sides = _loader->teamsFor(result->game, discipline.isMixedDoubles());
  std::vector<Team> teams = co_await sides;
  if (!self || !_shown() || _deps.snackBars == nullptr) co_return;
  if (_deps.openers == nullptr || !_deps.openers->review) co_return;
  AppNavigator* navigator = Route::of(this)->navigator();
  // The opened replay can outlive this coroutine, so it gets shared ownership of the store and the
  // shots instead of references to locals.
  std::shared_ptr<GameStore> store = discipline.store();
  auto shots = std::make_shared<std::vector<ShotRecord>>(toVector(result->shots));
  (void)_deps.openers->review(*navigator, {.inputs = {.storage = std::move(store),
                                                       .discipline = discipline.kind(),
                                                       .game = result->game,
                                                       .shots = std::move(shots),
                                                       .teams = std::move(teams),
                                                       .positions = toVector(result->stones),
                                                       .readOnly = true,
                                                       .openAtLastShot = false},
                                            .snackBars = _deps.snackBars});
}

QCoro::Task<> AdminUserGamesSheet::_openTournamentStats(AdminTournament tournament) {
  QPointer self(this);
  QCoro::Task<AdminTournamentData> loading = _loader->tournament(tournament, _games);
  AdminTournamentData data = co_await loading;
  if (!self || !_shown()) co_return;
  // Has to come before the call of front() below, which is undefined on an empty vector.
  if (data.games.empty()) {
    _showSnack(QStringLiteral("В турнире пока нет завершенных матчей с бросками"));
    co_return;
  }
  if (_deps.snackBars == nullptr || _deps.openers == nullptr || !_deps.openers->stats) co_return;
  // Read while data.games still holds its games; the inputs below take the vectors over by move.
  // The red side also becomes the tracked team, with trackedTeamOnly left off.
  const TournamentSides sides = tournamentSides(tournament, data.games.front());
  StatsMenuInputs inputs{
      .endScores = std::move(data.endScores),
      .shots = std::move(data.shots),
      .teams = std::move(data.teams),
      .games = std::move(data.games),
      .redTeamName = sides.red,
      .yellowTeamName = sides.yellow,
      .title = tournament.name,
      .trackedTeamName = sides.red,
      .blankTransfersHammer = data.hasDm,
      .trackedTeamOnly = false,
      .tournamentShots = std::nullopt,
      .gameScoresById = {},
  };
  (void)_deps.openers->stats(*Route::of(this)->navigator(),
                             {.inputs = std::move(inputs), .snackBars = _deps.snackBars});
}

// Needs no fetch, as the tab already holds the whole board. The viewer takes its own copy, so a
// later change of the list does not reach it.
void AdminUserGamesSheet::_openTacticBoard(const TacticBoard& board) {
  Route* route = Route::of(this);
  if (route == nullptr || route->navigator() == nullptr) return;
  route->navigator()->push(std::make_unique<PageRoute>(new AdminTacticViewerScreen(board),
                                                       QString::fromLatin1(AdminTacticViewerScreen::kRouteName)));
}

}  // namespace brumora
