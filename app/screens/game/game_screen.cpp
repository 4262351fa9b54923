/*
 * Ties a live game together: the screen owns the game session, the view and the helpers for board
 * input, recording, pairs and the way out. _start() builds the session and view, registers as the
 * session's observer and then opens the stored game; with pairs it waits until they are read. The
 * session reports changes back through the observer methods, which turn them into view parts, and
 * _update gathers those parts into one queued redraw. Coroutines that wait on dialogs or pages
 * test a QPointer before using the screen again. Once the game is reported removed, the screen
 * gives one message and closes itself.
 */
#include "screens/game/game_screen.h"

#include "l10n/app_locale.h"
#include "models/curling_stone_colors.h"
#include "platform/clock.h"
#include "platform/share_service.h"
#include "models/dm_power_play.h"
#include "screens/game/core/end_progression.h"
#include "screens/game/core/final_score.h"
#include "screens/game/game_board_input.h"
#include "screens/game/game_delivery_recorder.h"
#include "screens/game/game_end_flow.h"
#include "screens/game/game_pairs_flow.h"
#include "screens/game/game_screen_view.h"
#include "storage/game_store.h"
#include "board/board_widget.h"
#include "screens/game/live_board.h"
#include "openers/screen_openers.h"
#include "services/export/export_service.h"
#include "tutorial/rect_anchors.h"
#include "tutorial/tutorial_controller.h"
#include "ui/app_navigator.h"
#include "storage/store_watcher.h"
#include "ui/route.h"
#include "ui/snack_bar.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <stdexcept>

namespace brumora {
namespace {

QString exceptionText(const std::exception& e) { return QString::fromUtf8(e.what()); }

}  // namespace

GameScreen::GameScreen(GameScreenParams params, GameScreenEnv env, QWidget* parent)
    : QWidget(parent),
      _params(std::move(params)),
      _env(std::move(env)),
      _delivery(_params.discipline.looks().prePlacedStones),
      _boardInput(std::make_unique<GameBoardInput>(*this)),
      _recorder(std::make_unique<GameDeliveryRecorder>(*this)),
      _endFlow(std::make_unique<GameEndFlow>(*this)),
      _pairsFlow(std::make_unique<GamePairsFlow>(*this)) {
  // The store is used without a further check from here on, so a discipline without one is refused
  // at once.
  if (!_params.discipline.store()) throw std::logic_error("GameScreen: no game store");
  setObjectName(QStringLiteral("gameScreen"));
  if (_env.clock == nullptr) _env.clock = &Clock::system();
  if (_env.navigator != nullptr) {
    GameScreenDialogs standard = GameScreenDialogs::standard(*_env.navigator);
    // Without a shotDetails dialog the whole set becomes the standard one. With it, the four below
    // are filled in singly and confirmExit stays as given; when that is empty, leaving asks
    // nothing.
    if (!_env.dialogs.shotDetails) _env.dialogs = standard;
    if (!_env.dialogs.playExtraEnd) _env.dialogs.playExtraEnd = standard.playExtraEnd;
    if (!_env.dialogs.confirmFinish) _env.dialogs.confirmFinish = standard.confirmFinish;
    if (!_env.dialogs.substitution) _env.dialogs.substitution = standard.substitution;
    if (!_env.dialogs.powerPlayConflict) _env.dialogs.powerPlayConflict = standard.powerPlayConflict;
  }
  setFocusPolicy(Qt::ClickFocus);
  // With pairs, _start() is left to GamePairsFlow::restorePairs. Until it runs, _session, _view
  // and _liveBoard are empty, and code that can be reached while the pairs load has to allow for
  // that.
  if (_params.discipline.rules().pairs) {
    _pairs = std::make_unique<PairsSession>(_params.discipline.store(), _params.game.id,
                                            _params.redPair, _params.yellowPair,
                                            _params.game.dmGuardPlacement());
    _pairsFlow->buildLoadingPage();
    return;
  }
  _start();
}

void GameScreen::_start() {
  // End 1, shot 1 (GameState's defaults), each side's first four players.
  _session = std::make_unique<GameSession>(
      _params.discipline.store(), _params.game, _params.teams,
      SessionRules{.shotsPerEnd = _params.discipline.rules().shotsPerEnd,
                   .blankTransfersHammer = _params.discipline.rules().blankTransfersHammer});
  _view = std::make_unique<GameScreenView>(*this);
  _view->build();
  // The tutorial's board and active-stone targets.
  _tutorialAnchors = std::make_unique<LiveGameAnchors>(
      boardArea(), QMarginsF(6, 0, 6, 2), [this]() -> std::optional<QPointF> {
        // Worked out at each call, so the target follows the active stone and the board's current
        // size.
        const QSizeF size = _liveBoardSize();
        return _resolveImpactPoint(size.width(), size.height());
      });
  _tutorialAnchors->attach();
  // Registered before the game is opened at the end of this method, so that the notices from
  // opening reach the screen.
  _session->addObserver(this);
  // A run that deletes the game (on another device) ends the recording here.
  auto* games = new StoreWatcher(_params.discipline.store()->changes(), {StoreList::games}, this);
  connect(games, &StoreWatcher::changed, this, [this] {
    // The result is not needed here: a game found missing is reported through gameRemoved().
    if (_session) (void)_session->checkStillStored();
  });
  // Applied directly and not through the queue, so that every part has been filled once before the
  // stored game is opened.
  _applyView(~GameViewParts());
  // The stored game.
  _restoreGameData();
}

GameScreen::~GameScreen() {
  // The session must not keep an observer that is being destroyed. Both pointers are still empty
  // when the screen closes while its pairs are being read.
  if (_session) _session->removeObserver(this);
  if (_tutorialAnchors) _tutorialAnchors->detach();
}

GameScreen* GameScreen::push(AppNavigator& navigator, GameScreenParams params, GameScreenEnv env) {
  env.navigator = &navigator;
  std::unique_ptr<PageRoute> page = route(std::move(params), std::move(env));
  // Taken before the page is moved into the navigator, after which the local pointer is empty.
  auto* screen = qobject_cast<GameScreen*>(page->view());
  (void)navigator.push(std::move(page));
  return screen;
}

std::unique_ptr<PageRoute> GameScreen::route(GameScreenParams params, GameScreenEnv env) {
  auto* screen = new GameScreen(std::move(params), std::move(env));
  // The label is read through the screen because params has been moved into it.
  auto route = std::make_unique<PageRoute>(screen, screen->_params.discipline.labels().liveRoute);
  QPointer<GameScreen> guard(screen);
  // A plain pointer is enough for the route, since the handler is kept by that same route. The
  // screen is guarded separately because it can go first.
  Route* r = route.get();
  // The back action never pops the page directly: the exit flow decides (while the pairs are
  // read there is nothing to decide).
  route->setBackHandler([guard, r] {
    if (guard && guard->isBuilt()) {
      (void)guard->goBack();
    } else {
      r->close();
    }
    return true;
  });
  return route;
}

// ---- Input from the board ----

void GameScreen::handleBoardTap(QPointF position) { _boardInput->handleBoardTap(position); }

void GameScreen::handleBoardDoubleTap(QPointF position) {
  _boardInput->handleBoardDoubleTap(position);
}

// ---- Opening ----

void GameScreen::_restoreGameData() { _session->open(); }

void GameScreen::_retryOpening() {
  // The session has to be made ready for another opening before open() is called again.
  _session->prepareReopen();
  _restoreGameData();
}

// ---- The session's notices ----

void GameScreen::sessionChanged(SessionChanges what) {
  // The flags add up: stones and lineups together redraw the board, the shot call, the top bar and
  // the info bar, and nothing else. Opening marks every part, whatever else is set.
  GameViewParts parts;
  if (what.testFlag(SessionChange::opening)) parts = ~GameViewParts();
  if (what.testFlag(SessionChange::shots)) {
    // Undo follows the list; the power-play ends are read from it.
    parts |= GameViewPart::bottomBar | GameViewPart::scoreboard;
  }
  if (what.testFlag(SessionChange::endScores)) {
    parts |= GameViewPart::topBar | GameViewPart::scoreboard;
  }
  if (what.testFlag(SessionChange::position)) {
    parts |= GameViewPart::topBar | GameViewPart::infoBar | GameViewPart::board |
             GameViewPart::shotCall | GameViewPart::notePanels | GameViewPart::scoreboard;
  }
  if (what.testFlag(SessionChange::stones)) parts |= GameViewPart::board | GameViewPart::shotCall;
  if (what.testFlag(SessionChange::lineups)) parts |= GameViewPart::topBar | GameViewPart::infoBar;
  _update(parts);
}

void GameScreen::shotsRead(const std::vector<ShotRecord>& shots) {
  if (!_pairs) return;
  // The pairs session takes the shots first, because pairsChanged() then reads the power-play side
  // from it.
  _pairs->shotsLoaded(shots);
  _pairsFlow->pairsChanged();
}

void GameScreen::stonesRead(const std::vector<StonePosition>& positions) {
  (void)positions;
  // The delivery in progress is cleared at once, while the board itself is reset after the next
  // frame.
  _delivery.clearForPositionsReload();
  _boardInput->resetBoardAfterNextFrame(GameBoardInput::BoardReset::toPositions);
}

void GameScreen::deliveryAdded(const ShotRecord& shot) {
  // The pairs learn of the delivery before the tutorial events go out.
  if (_pairs) _pairs->deliveryRecorded(shot.endNumber, shot.shotNumber);
  TutorialEvents::emit(this, TutorialEvent::shotSaved);
  // A note of spaces only is empty once trimmed and does not count as a comment.
  if (shot.note && !shot.note->trimmed().isEmpty()) {
    TutorialEvents::emit(this, TutorialEvent::shotSavedWithComment);
  }
}

void GameScreen::endScored(const EndScore& score) {
  (void)score;
  TutorialEvents::emit(this, TutorialEvent::endScoreSaved);
}

void GameScreen::deliveryUndone(const ShotRecord& shot) {
  (void)shot;
  TutorialEvents::emit(this, TutorialEvent::shotUndone);
  // The board takes the positions read next as new, even where they equal what it shows, and
  // puts every stone where they say: what the coach dragged since goes back too.
  _liveBoard->invalidatePositionsForUndo();
  // Comes after the board was told to take the next positions as new, so the redraw that the pairs
  // ask for finds it prepared.
  if (_pairs) _pairsFlow->deliveryUndone(shot.endNumber, shot.shotNumber);
}

void GameScreen::returnedToEnd(std::int64_t end) {
  (void)end;
  if (_pairs) _pairsFlow->returnToEnd();
}

void GameScreen::lineupsNotStored(const QString& error) {
  _showSnack(AppLocale::s().playerSubstitution() + QStringLiteral(": ") + AppLocale::s().saveFailed() +
             QStringLiteral(" (") + error + QLatin1Char(')'));
}

void GameScreen::_rebuild() { _update(~GameViewParts()); }

// Gathers requests until the event loop turns. A call for the top bar followed by one for the
// board queues a single redraw with both: the first finds _dirty empty and queues it, the second
// only adds its part.
void GameScreen::_update(GameViewParts parts) {
  if (!parts) return;
  // Read before the new parts are added. Afterwards _dirty is never empty, and no redraw would be
  // queued.
  const bool scheduled = static_cast<bool>(_dirty);
  _dirty |= parts;
  if (scheduled) return;
  // The exchange empties _dirty before the parts are applied, so an update asked for during the
  // redraw queues a new one and is not lost.
  QMetaObject::invokeMethod(
      this, [this] { _applyView(std::exchange(_dirty, GameViewParts())); }, Qt::QueuedConnection);
}

void GameScreen::_applyView(GameViewParts parts) {
  if (!_view) return;
  _view->apply(parts);
}

// ---- Derived values ----

QSizeF GameScreen::_liveBoardSize() const {
  // A recorded size counts only when both sides are above zero; after that comes the board area's
  // own size. The fixed 300 by 200 keeps callers from working with an empty board before the first
  // layout.
  if (_boardWidth > 0 && _boardHeight > 0) return {_boardWidth, _boardHeight};
  if (QWidget* area = boardArea(); area != nullptr && !area->size().isEmpty()) {
    return QSizeF(area->size());
  }
  return {300, 200};
}

// Gives nothing without an active stone and otherwise pulls its centre onto the board: on a 300 by
// 200 board a stone at (310, -5) becomes (300, 0).
std::optional<QPointF> GameScreen::_resolveImpactPoint(double width, double height) const {
  const std::optional<QPointF> p =
      _liveBoard->activeStone(_session->state().currentTeam, _session->currentStoneIndex());
  if (!p) return std::nullopt;
  return QPointF(std::clamp(p->x(), 0.0, width), std::clamp(p->y(), 0.0, height));
}

QColor GameScreen::_redColor() const {
  return QColor::fromRgba(
      CurlingStoneColors::getColor(_game().team1Color, CurlingStoneColors::kRed));
}

QColor GameScreen::_yellowColor() const {
  return QColor::fromRgba(
      CurlingStoneColors::getColor(_game().team2Color, CurlingStoneColors::kYellow));
}

QString GameScreen::_currentPlayerName() const {
  const GameState& state = _session->state();
  // With pairs the thrower depends on the shot number too, so the pairs session answers in place
  // of the classic lineups.
  if (_pairs) return _pairs->playerName(state.currentTeam, state.currentShotNumber);
  return _session->lineups().currentPlayerNameForLive(state);
}

std::map<std::int64_t, QString> GameScreen::_powerPlayEnds() const {
  // The pairs session keeps its own record of the calls; without it they are worked out from the
  // stored shots.
  if (_pairs) return _pairs->powerPlayByEnd();
  return dmPowerPlayEnds(_session->shots());
}

// ---- Navigation ----

QCoro::Task<bool> GameScreen::_confirmExit() {
  // Leaving needs no question in a practice game, in a completed one, or when neither a shot nor
  // an end score is stored. A single stored shot in an unfinished game is enough to ask.
  if (_params.isSandbox || _game().status == GameStatus::completed ||
      (_session->shots().empty() && _session->endScores().empty())) {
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
  // The pointer is tested before the answer is acted on, as the screen may have closed while the
  // question was open.
  if (!self || !leave) co_return;
  // Done before the route closes, so that the summary or list underneath can read the refreshed
  // score.
  _endFlow->refreshCompletedScore();
  if (!self) co_return;
  if (Route* route = Route::of(this)) route->close();
}

void GameScreen::_openStats() {
  if (_env.navigator == nullptr || _env.snackBars == nullptr) return;
  if (_env.openers == nullptr || !_env.openers->stats) return;
  const Game& game = _game();
  StatsMenuInputs inputs{
      .endScores = _params.isSandbox ? std::optional(_session->endScores()) : std::nullopt,
      .shots = _session->shots(),
      .teams = _params.teams,
      .games = {game},
      .redTeamName = game.redTeamName,
      .yellowTeamName = game.yellowTeamName,
      .title = game.redTeamName + QStringLiteral(" vs ") + game.yellowTeamName,
      .blankTransfersHammer = _params.discipline.rules().blankTransfersHammer,
  };
  // Coach analytics reads this game's end scores from its store, as from the match summary.
  // Outside a practice game the menu follows the store, so a sync or an edit elsewhere shows.
  CoachAnalyticsDeps coach;
  StatsMenuSource source;
  if (!_params.isSandbox) {
    coach = coachDepsOver(_session->store());
    source.store = _session->store();
  }
  (void)_env.openers->stats(*_env.navigator, {.inputs = std::move(inputs),
                                              .snackBars = _env.snackBars,
                                              .coach = std::move(coach),
                                              .source = std::move(source)});
}

QCoro::Task<> GameScreen::_openReview() {
  if (_env.navigator == nullptr) co_return;
  QPointer<GameScreen> self(this);
  // After the current frame, so the board area's place is measured as shown.
  co_await QCoro::sleepFor(std::chrono::milliseconds(0));
  if (!self) co_return;
  // Measured only after the wait above and handed to the review as the height its own board should
  // end at.
  const double bottom = _view ? _view->boardBottomGlobalY() : 0;
  try {
    // A failed read is reported, but the review still opens with the shots the session already
    // holds.
    _session->readShots();
  } catch (const std::exception& e) {
    _showSnack(AppLocale::s().summaryLoadFailed() + QStringLiteral(": ") + exceptionText(e));
  }
  // A game in progress opens at the delivery just played, a completed one does not.
  const bool openAtLastShot = _game().status != GameStatus::completed;
  if (!_params.reviewBuilder) {
    if (_env.snackBars == nullptr || _env.openers == nullptr || !_env.openers->review) co_return;
    GameReviewInputs inputs{.storage = _session->store(),
                            .discipline = _params.discipline.kind(),
                            .game = _game(),
                            .shots = std::make_shared<std::vector<ShotRecord>>(_session->shots()),
                            .teams = _params.teams,
                            .targetBoardBottom = bottom,
                            .positions = std::nullopt,
                            .readOnly = false,
                            .openAtLastShot = openAtLastShot};
    RouteFuture<std::any> closed =
        _env.openers->review(*_env.navigator, {.inputs = std::move(inputs),
                                               .snackBars = _env.snackBars});
    // The coroutine stays here until the review closes, and only then reads the edits back.
    co_await std::move(closed);
  } else {
    // A builder given in the parameters takes precedence over the openers. Its widget is wrapped
    // in a route here, so both ways end in a future to wait for.
    QWidget* review = _params.reviewBuilder({.shots = _session->shots(),
                                             .teams = _params.teams,
                                             .targetBoardBottom = bottom,
                                             .storageFns = _session->store(),
                                             .openAtLastShot = openAtLastShot});
    RouteFuture<std::any> closed = _env.navigator->push(
        std::make_unique<PageRoute>(review, QString::fromLatin1(kGameReviewRoute)));
    co_await std::move(closed);
  }
  if (!self) co_return;
  // Shots edited in the review are picked up, and the live position follows them.
  _session->rereadAfterEdit();
}

QCoro::Task<> GameScreen::_exportGame() {
  const AppStrings s = AppLocale::s();
  if (_params.isSandbox) {
    _showSnack(s.sandboxUnavailable());
    co_return;
  }
  QPointer<GameScreen> self(this);
  _showSnack(s.preparingExport(), 1000);
  // The game, the share service and the snack bars are copied to locals because the screen may
  // close during the export. After the first wait the code uses only these locals, so the file is
  // still shared and a failure still shown; both services have to outlive the screen.
  const Game game = _game();
  ShareService* share = _env.share;
  SnackBars* snacks = _env.snackBars;
  try {
    std::optional<QString> file;
    // An export function in the environment goes before the service. With neither, the exception
    // is caught below and shown like any other export failure.
    if (_env.exportSingleGame) {
      QCoro::Task<std::optional<QString>> exported =
          _env.exportSingleGame(game.id, _params.discipline.isMixedDoubles());
      file = co_await exported;
    } else if (_env.exportService != nullptr) {
      file = _env.exportService->exportSingleGame(game.id, _params.discipline.isMixedDoubles());
    } else {
      throw std::logic_error("GameScreen: no export service");
    }
    if (!file) {
      // No file means the game was not found, which gets its own message and is not treated as an
      // error.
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
      snacks->showSnackBar({.message = s.exportError() + QStringLiteral(": ") + exceptionText(e)});
    }
  }
  (void)self;
}

void GameScreen::gameRemoved() {
  // The notice can come more than once, and only the first one speaks and closes.
  if (_removedTold) return;
  // Has to come before _removedTold is set, because _showSnack stays silent from then on. That
  // silence keeps later failures of the removed game from following this message.
  _showSnack(AppLocale::s().gameRemovedElsewhere());
  _removedTold = true;
  // Set at once although the route closes later, so that a finish or substitution cannot start in
  // between.
  _leaving = true;
  // Closed from the event loop: the notice may come from inside a write of this screen.
  QPointer<GameScreen> self(this);
  QTimer::singleShot(0, this, [self] {
    // The event loop has turned since the notice, so the screen, its route and its navigator are
    // looked up afresh.
    if (!self) return;
    Route* own = Route::of(self);
    AppNavigator* navigator = own != nullptr ? own->navigator() : nullptr;
    if (navigator == nullptr) return;
    // What it opened above (the scoreboard, a review of the game) goes with it.
    while (navigator->routes().contains(own) && navigator->currentRoute() != own) {
      // Takes away the topmost route until the screen's own is on top: with the screen, a review
      // and a dialog open, the dialog goes first and then the review. The loop also ends if the
      // screen's route has left the navigator.
      navigator->removeRoute(navigator->currentRoute());
    }
    own->close();
  });
}

void GameScreen::_showSnack(const QString& message, int milliseconds) {
  if (_env.snackBars == nullptr || _removedTold) return;
  _env.snackBars->showSnackBar(
      {.message = message, .duration = std::chrono::milliseconds(milliseconds)});
}

bool GameScreen::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) && _liveBoard &&
      watched == _liveBoard->board()) {
    // Runs before the board handles the press, so that a tap or drag starts from what the session
    // holds. The event is not consumed here and still reaches the board.
    _boardInput->showSessionOnBoard();
  }
  return QWidget::eventFilter(watched, event);
}

void GameScreen::mousePressEvent(QMouseEvent* event) {
  // A tap on empty space takes the keyboard focus away (from the note panels).
  if (QWidget* focused = QApplication::focusWidget(); focused != nullptr && isAncestorOf(focused)) {
    focused->clearFocus();
  }
  QWidget::mousePressEvent(event);
}

void GameScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The loading page fills the screen while the pairs are read and is in no layout, so each resize
  // has to reach it by hand.
  if (_loading != nullptr) _loading->setGeometry(rect());
  // The note panels come and go with the screen's shortest side.
  _update(GameViewPart::notePanels);
}

// ---- The view's elements ----

BoardWidget* GameScreen::board() const { return _liveBoard ? _liveBoard->board() : nullptr; }
// Like board(), this can be asked before the screen is built and then gives null.
QWidget* GameScreen::boardArea() const { return _view ? _view->boardArea() : nullptr; }
// From here on the getters use the view without a test, so they may be called only once _start()
// has built it; with pairs that is after the loading page.
QAbstractButton* GameScreen::nextShotButton() const { return _view->nextShotButton(); }
QAbstractButton* GameScreen::undoButton() const { return _view->undoButton(); }
QAbstractButton* GameScreen::previewButton() const { return _view->previewButton(); }
QAbstractButton* GameScreen::rotateButton() const { return _view->rotateButton(); }
QAbstractButton* GameScreen::resetShotCallButton() const { return _view->resetShotCallButton(); }
QAbstractButton* GameScreen::retryButton() const { return _view->retryButton(); }
QAbstractButton* GameScreen::backButton() const { return _view->backButton(); }
QAbstractButton* GameScreen::statsButton() const { return _view->statsButton(); }
QAbstractButton* GameScreen::reviewButton() const { return _view->reviewButton(); }
QAbstractButton* GameScreen::substitutionButton() const { return _view->substitutionButton(); }
QAbstractButton* GameScreen::scoreboardButton() const { return _view->scoreboardButton(); }
QWidget* GameScreen::tacticPanel() const { return _view->tacticPanel(); }
QWidget* GameScreen::teamPanel() const { return _view->teamPanel(); }
QWidget* GameScreen::topBar() const { return _view->topBar(); }
QWidget* GameScreen::infoBar() const { return _view->infoBar(); }
QWidget* GameScreen::bottomBar() const { return _view->bottomBar(); }
QWidget* GameScreen::shotCallOverlay() const { return _view->shotCallOverlay(); }

}  // namespace brumora
