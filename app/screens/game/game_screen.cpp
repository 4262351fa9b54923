#include "screens/game/game_screen.h"

#include "l10n/app_locale.h"
#include "models/curling_stone_colors.h"
#include "platform/clock.h"
#include "platform/share_service.h"
#include "models/dm_power_play.h"
#include "screens/game/core/end_progression.h"
#include "screens/game/core/final_score.h"
#include "storage/game_store.h"
#include "board/board_widget.h"
#include "screens/review/review_screen.h"
#include "screens/stats/stats_menu_screen.h"
#include "services/export/export_service.h"
#include "tutorial/rect_anchors.h"
#include "ui/after_next_frame.h"
#include "ui/app_navigator.h"
#include "ui/route.h"
#include "ui/snack_bar.h"

#include <QApplication>
#include <QMouseEvent>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <stdexcept>

namespace brumora {
namespace {

Team teamNamed(const std::vector<Team>& teams, const QString& name) {
  for (const Team& t : teams) {
    if (t.name == name) return t;
  }
  return Team{.name = name};
}

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

}  // namespace

GameScreen::GameScreen(GameScreenParams params, GameScreenEnv env, QWidget* parent)
    : QWidget(parent),
      _params(std::move(params)),
      _env(std::move(env)),
      _red(teamNamed(_params.teams, _params.game.redTeamName)),
      _yellow(teamNamed(_params.teams, _params.game.yellowTeamName)),
      _state(_params.game),
      _delivery(static_cast<bool>(_params.boardBuilder)) {
  if (!_params.storage) throw std::logic_error("GameScreen: no game store");
  setObjectName(QStringLiteral("gameScreen"));
  if (_env.clock == nullptr) _env.clock = &Clock::system();
  if (_env.navigator != nullptr) {
    GameScreenDialogs standard = GameScreenDialogs::standard(*_env.navigator);
    if (!_env.dialogs.shotDetails) _env.dialogs = standard;
    if (!_env.dialogs.playExtraEnd) _env.dialogs.playExtraEnd = standard.playExtraEnd;
    if (!_env.dialogs.confirmFinish) _env.dialogs.confirmFinish = standard.confirmFinish;
    if (!_env.dialogs.substitution) _env.dialogs.substitution = standard.substitution;
  }
  setFocusPolicy(Qt::ClickFocus);

  _buildView();
  // 1. the tutorial's board and active-stone targets
  _tutorialAnchors = std::make_unique<LiveGameAnchors>(
      boardArea(), QMarginsF(6, 0, 6, 2), [this]() -> std::optional<QPointF> {
        const QSizeF size = _liveBoardSize();
        return _resolveImpactPoint(size.width(), size.height());
      });
  _tutorialAnchors->attach();
  // 2. the storage
  _storage = _params.storage;
  // 3. end 1, shot 1 (GameState's defaults), 4. each side's first four players
  _lineups = LiveLineups::opening(_red, _yellow);
  _applyView();
  // 5. the stored game, not awaited
  (void)_restoreGameData();
}

GameScreen::~GameScreen() {
  if (_tutorialAnchors) _tutorialAnchors->detach();
}

GameScreen* GameScreen::push(AppNavigator& navigator, GameScreenParams params, GameScreenEnv env) {
  env.navigator = &navigator;
  std::unique_ptr<PageRoute> page = route(std::move(params), std::move(env));
  auto* screen = qobject_cast<GameScreen*>(page->view());
  (void)navigator.push(std::move(page));
  return screen;
}

std::unique_ptr<PageRoute> GameScreen::route(GameScreenParams params, GameScreenEnv env) {
  auto* screen = new GameScreen(std::move(params), std::move(env));
  auto route = std::make_unique<PageRoute>(screen, QStringLiteral("game"));
  QPointer<GameScreen> guard(screen);
  // The back action never pops the page directly: the exit flow decides.
  route->setBackHandler([guard] {
    if (guard) (void)guard->goBack();
    return true;
  });
  return route;
}

// ---- Opening ----

QCoro::Task<> GameScreen::_restoreGameData() {
  QPointer<GameScreen> self(this);
  try {
    _loadEndScoresForGame();
    _loadShotsForGame();
    _loadStonePositionsForCurrentState();
    const std::optional<ClassicLineups> stored = _storage->loadActiveLineups(_params.game.id);
    if (stored) _lineups.restore(*stored, _red, _yellow);
  } catch (const std::exception& e) {
    _showOpenError(errorText(e));
    co_return;
  }
  if (!self) co_return;
  _opened = true;
  _openError.reset();
  _rebuild();
}

QCoro::Task<> GameScreen::_retryOpening() {
  _openError.reset();
  _opened = false;
  _rebuild();
  QCoro::Task<> restored = _restoreGameData();
  co_await restored;
}

void GameScreen::_showOpenError(const QString& message) {
  _opened = false;
  _openError = message;
  qWarning().noquote() << "[GameScreen] the game could not be read:" << message;
  _rebuild();
}

void GameScreen::_loadEndScoresForGame() {
  std::vector<EndScore> scores;
  for (EndScore& e : _storage->loadEndScores()) {
    if (e.gameId == _params.game.id) scores.push_back(std::move(e));
  }
  std::stable_sort(scores.begin(), scores.end(),
                   [](const EndScore& a, const EndScore& b) { return a.endNumber < b.endNumber; });
  _endScores = std::move(scores);
  _rebuild();
}

void GameScreen::_loadShotsForGame() {
  std::vector<ShotRecord> shots = _storage->loadShotsOfGames({_params.game.id});
  std::stable_sort(shots.begin(), shots.end(), [](const ShotRecord& a, const ShotRecord& b) {
    return a.endNumber != b.endNumber ? a.endNumber < b.endNumber : a.shotNumber < b.shotNumber;
  });
  _shots = std::move(shots);
  if (_params.onShotsLoaded) _params.onShotsLoaded(_shots);
  _restoreStateFromShots();
}

void GameScreen::_restoreStateFromShots() {
  _state = restoreStateFromShots(_params.game, _shots, _endScores, _params.shotsPerEnd,
                                 _params.blankTransfersHammer);
  _rebuild();
}

void GameScreen::_loadStonePositionsForCurrentState() {
  std::vector<StonePosition> stored = _storage->loadStonePositionsOfGame(_params.game.id);
  const std::int64_t previous = _state.currentShotNumber - 1;
  std::vector<StonePosition> snapshot;
  if (!stored.empty() && !_shots.empty() && previous >= 1) {
    for (StonePosition& p : stored) {
      if (p.endNumber == _state.currentEnd && p.shotNumber == previous) {
        snapshot.push_back(std::move(p));
      }
    }
    std::stable_sort(snapshot.begin(), snapshot.end(),
                     [](const StonePosition& a, const StonePosition& b) { return a.team < b.team; });
  }
  _delivery.clearForPositionsReload();
  _setPositions(std::move(snapshot));
  QPointer<GameScreen> self(this);
  afterNextFrame(this, [self] {
    if (!self) return;
    if (!self->_positions.list.empty()) {
      if (BoardWidget* b = self->board()) b->resetToPositions(self->_positions.list);
    } else if (self->_params.resetBoard) {
      self->_params.resetBoard();
    } else if (BoardWidget* b = self->board()) {
      b->resetToStart();
    }
  });
}

void GameScreen::_setPositions(std::vector<StonePosition> positions) {
  _positions = BoardPositions{std::move(positions), ++_positionsRevision};
  _rebuild();
}

void GameScreen::_rebuild() {
  if (_rebuildPending) return;
  _rebuildPending = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        _rebuildPending = false;
        _applyView();
      },
      Qt::QueuedConnection);
}

// ---- Derived values ----

std::int64_t GameScreen::_redTotal() const { return ScoreTotals::of(_endScores).red; }

std::int64_t GameScreen::_yellowTotal() const { return ScoreTotals::of(_endScores).yellow; }

QString GameScreen::_hammerTeam() const {
  return _state.startingTeamForEnd == QStringLiteral("red") ? QStringLiteral("yellow")
                                                            : QStringLiteral("red");
}

int GameScreen::_currentStoneIndex() const {
  return static_cast<int>((_state.currentShotNumber - 1) / 2);
}

std::optional<int> GameScreen::_activeStoneNumber() const {
  // Between an end's score and the next end's start (the tie question) the position has moved on
  // while the board keeps the finished end: its first stone stays where it came to rest.
  if (!_positions.list.empty() && _positions.list.front().endNumber != _state.currentEnd)
    return std::nullopt;
  return _currentStoneIndex() + 1;
}

QSizeF GameScreen::_liveBoardSize() const {
  if (_boardWidth > 0 && _boardHeight > 0) return {_boardWidth, _boardHeight};
  if (QWidget* area = boardArea(); area != nullptr && !area->size().isEmpty()) {
    return QSizeF(area->size());
  }
  return {300, 200};
}

std::optional<QPointF> GameScreen::_resolveImpactPoint(double width, double height) const {
  if (_params.impactPoint) return _params.impactPoint(width, height);
  BoardWidget* b = board();
  if (b == nullptr) return std::nullopt;
  const std::optional<QPointF> p = b->getStonePosition(_state.currentTeam, _currentStoneIndex());
  if (!p) return std::nullopt;
  return QPointF(std::clamp(p->x(), 0.0, width), std::clamp(p->y(), 0.0, height));
}

QColor GameScreen::_redColor() const {
  return QColor::fromRgba(
      CurlingStoneColors::getColor(_params.game.team1Color, CurlingStoneColors::kRed));
}

QColor GameScreen::_yellowColor() const {
  return QColor::fromRgba(
      CurlingStoneColors::getColor(_params.game.team2Color, CurlingStoneColors::kYellow));
}

QString GameScreen::_currentPlayerName() const {
  if (_params.playerName) return _params.playerName(_state.currentTeam, _state.currentShotNumber);
  return _lineups.currentPlayerNameForLive(_state);
}

std::int64_t GameScreen::_extraEndCount() const {
  return extraEndCount(_params.game, _endScores, _state.currentEnd);
}

std::map<std::int64_t, QString> GameScreen::_powerPlayEnds() const {
  if (_params.powerPlayEnds) return *_params.powerPlayEnds;
  return dmPowerPlayEnds(_shots);
}

// ---- Navigation ----

QCoro::Task<bool> GameScreen::_confirmExit() {
  if (_params.isSandbox || _params.game.status == GameStatus::completed ||
      (_shots.empty() && _endScores.empty())) {
    co_return true;
  }
  if (!_env.dialogs.confirmExit) co_return true;
  QCoro::Task<bool> asked = _env.dialogs.confirmExit();
  const bool answer = co_await asked;
  co_return answer;
}

QCoro::Task<> GameScreen::goBack() {
  QPointer<GameScreen> self(this);
  QCoro::Task<bool> asked = _confirmExit();
  const bool leave = co_await asked;
  if (!self || !leave) co_return;
  _refreshCompletedScore();
  if (!self) co_return;
  if (Route* route = Route::of(this)) route->close();
}

void GameScreen::_openStats() {
  if (_env.navigator == nullptr || _env.snackBars == nullptr) return;
  StatsMenuInputs inputs{
      .endScores = _params.isSandbox ? std::optional(_endScores) : std::nullopt,
      .shots = _shots,
      .teams = _params.teams,
      .games = {_params.game},
      .redTeamName = _params.game.redTeamName,
      .yellowTeamName = _params.game.yellowTeamName,
      .title = _params.game.redTeamName + QStringLiteral(" vs ") + _params.game.yellowTeamName,
      .blankTransfersHammer = _params.blankTransfersHammer,
  };
  (void)StatsMenuScreen::open(*_env.navigator, std::move(inputs), *_env.snackBars);
}

QCoro::Task<> GameScreen::_openReview() {
  if (_env.navigator == nullptr) co_return;
  QPointer<GameScreen> self(this);
  // After the current frame, so the board area's place is measured as shown.
  co_await QCoro::sleepFor(std::chrono::milliseconds(0));
  if (!self) co_return;
  const double bottom = _boardBottomGlobalY();
  try {
    _loadShotsForGame();
  } catch (const std::exception& e) {
    _showSnack(AppLocale::s().summaryLoadFailed() + QStringLiteral(": ") + errorText(e));
  }
  const bool openAtLastShot = _params.game.status != GameStatus::completed;
  if (_params.reviewBuilder) {
    QWidget* review = _params.reviewBuilder({.shots = _shots,
                                             .teams = _params.teams,
                                             .targetBoardBottom = bottom,
                                             .storageFns = _storage,
                                             .openAtLastShot = openAtLastShot});
    RouteFuture<std::any> closed = _env.navigator->push(
        std::make_unique<PageRoute>(review, QString::fromLatin1(ReviewScreen::kRouteName)));
    co_await std::move(closed);
  } else {
    if (_env.snackBars == nullptr) co_return;
    GameReviewInputs inputs{.storage = _storage,
                            .game = _params.game,
                            .shots = std::make_shared<std::vector<ShotRecord>>(_shots),
                            .teams = _params.teams,
                            .targetBoardBottom = bottom,
                            .positions = std::nullopt,
                            .readOnly = false,
                            .openAtLastShot = openAtLastShot};
    RouteFuture<std::any> closed =
        GameReviewScreen::open(*_env.navigator, std::move(inputs), {.snackBars = _env.snackBars});
    co_await std::move(closed);
  }
  if (!self) co_return;
  // Shots edited in the review are picked up, and the live position follows them.
  try {
    _loadShotsForGame();
    _loadStonePositionsForCurrentState();
  } catch (const std::exception& e) {
    _showOpenError(errorText(e));
  }
}

QCoro::Task<> GameScreen::_exportGame() {
  const AppStrings s = AppLocale::s();
  if (_params.isSandbox) {
    _showSnack(s.sandboxUnavailable());
    co_return;
  }
  QPointer<GameScreen> self(this);
  _showSnack(s.preparingExport(), 1000);
  const Game game = _params.game;
  ShareService* share = _env.share;
  SnackBars* snacks = _env.snackBars;
  try {
    std::optional<QString> file;
    if (_env.exportSingleGame) {
      QCoro::Task<std::optional<QString>> exported =
          _env.exportSingleGame(game.id, _params.shotsPerEnd == 10);
      file = co_await exported;
    } else if (_env.exportService != nullptr) {
      file = _env.exportService->exportSingleGame(game.id, _params.shotsPerEnd == 10);
    } else {
      throw std::logic_error("GameScreen: no export service");
    }
    if (!file) {
      if (snacks != nullptr) snacks->showSnackBar({.message = s.exportGameNotFound()});
      co_return;
    }
    if (share != nullptr) {
      ShareFileRequest request{.path = *file,
                               .mimeType = QStringLiteral("application/json"),
                               .subject = QStringLiteral("Brumora — ") + game.redTeamName +
                                          QStringLiteral(" vs ") + game.yellowTeamName};
      QCoro::Task<> shared = share->shareFile(std::move(request));
      co_await shared;
    }
  } catch (const std::exception& e) {
    // The snack bar layer outlives the screen; the message is still worth showing.
    if (snacks != nullptr) {
      snacks->showSnackBar({.message = s.exportError() + QStringLiteral(": ") + errorText(e)});
    }
  }
  (void)self;
}

void GameScreen::_showSnack(const QString& message, int milliseconds) {
  if (_env.snackBars == nullptr) return;
  _env.snackBars->showSnackBar(
      {.message = message, .duration = std::chrono::milliseconds(milliseconds)});
}

void GameScreen::mousePressEvent(QMouseEvent* event) {
  // A tap on empty space takes the keyboard focus away (from the note panels).
  if (QWidget* focused = QApplication::focusWidget(); focused != nullptr && isAncestorOf(focused)) {
    focused->clearFocus();
  }
  QWidget::mousePressEvent(event);
}

}  // namespace brumora
