// The live screen's delivery: taps and board reports feeding the delivery record, "Next shot",
// undo and the end score.

#include "screens/game/game_screen.h"

#include "l10n/app_locale.h"
#include "platform/clock.h"
#include "screens/game/core/end_progression.h"
#include "storage/game_store.h"
#include "board/board_widget.h"
#include "tutorial/tutorial_controller.h"
#include "ui/after_next_frame.h"

#include <QApplication>

#include <algorithm>

namespace brumora {
namespace {

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

// "Shot 5, end 3"
QString deliveryName(const AppStrings& s, std::int64_t endNumber, std::int64_t shotNumber) {
  return s.shotLabel() + QLatin1Char(' ') + QString::number(shotNumber) + QStringLiteral(", ") +
         s.endLabel().toLower() + QLatin1Char(' ') + QString::number(endNumber);
}

std::optional<QString> trimmedOrNone(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  const QString t = text->trimmed();
  if (t.isEmpty()) return std::nullopt;
  return t;
}

std::optional<QString> noneWhenEmpty(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  return text;
}

// Keeps `shots` sorted by end, then shot, with one record per delivery.
void putShot(std::vector<ShotRecord>& shots, const ShotRecord& record) {
  const auto same = std::find_if(shots.begin(), shots.end(), [&](const ShotRecord& s) {
    return s.endNumber == record.endNumber && s.shotNumber == record.shotNumber;
  });
  if (same != shots.end()) {
    *same = record;
    return;
  }
  const auto at = std::upper_bound(shots.begin(), shots.end(), record,
                                   [](const ShotRecord& a, const ShotRecord& b) {
                                     return a.endNumber != b.endNumber
                                                ? a.endNumber < b.endNumber
                                                : a.shotNumber < b.shotNumber;
                                   });
  shots.insert(at, record);
}

}  // namespace

// ---- Taps on the sheet ----

void GameScreen::handleBoardTap(QPointF position) {
  const auto result =
      _delivery.handleBoardTap(position, QSizeF(_boardWidth, _boardHeight), _env.clock->now());
  switch (result) {
    case DeliveryTracker::TapResult::ignored:
      return;
    case DeliveryTracker::TapResult::broomSet:
      TutorialEvents::emit(TutorialEvent::broomSet);
      break;
    case DeliveryTracker::TapResult::targetSet:
      TutorialEvents::emit(TutorialEvent::targetSet);
      break;
    case DeliveryTracker::TapResult::targetMoved:
      break;
  }
  _rebuild();
}

void GameScreen::handleBoardDoubleTap(QPointF position) {
  if (!_delivery.handleBoardDoubleTap(position, QSizeF(_boardWidth, _boardHeight),
                                      _env.clock->now())) {
    return;
  }
  if (_params.onBoardDoubleTap) {
    _params.onBoardDoubleTap(position);
  } else if (BoardWidget* b = board()) {
    b->moveActiveStoneTo(position);
  }
}

void GameScreen::_showPreview() {
  if (!_delivery.broom() || !_delivery.target()) return;
  TutorialEvents::emit(TutorialEvent::previewPressed);
  (void)_delivery.showPreview();
  _rebuild();
}

void GameScreen::_resetShotCall() {
  TutorialEvents::emit(TutorialEvent::shotCallReset);
  _delivery.resetShotCall();
  _rebuild();
}

void GameScreen::_toggleRotation() {
  _rotated = !_rotated;
  TutorialEvents::emit(TutorialEvent::boardRotated);
  _rebuild();
}

// ---- Board reports ----

bool GameScreen::_isActiveStoneMoved() const {
  if (_params.isActiveStoneMoved) return _params.isActiveStoneMoved();
  BoardWidget* b = board();
  return b == nullptr || b->hasActiveStoneMoved();
}

DeliveryContext GameScreen::_deliveryContext() const {
  const QSizeF box = _liveBoardSize();
  return {.currentTeam = _state.currentTeam,
          .activeStoneMoved = _isActiveStoneMoved(),
          .activeStone = _resolveImpactPoint(box.width(), box.height()),
          .boardSize = QSizeF(_boardWidth, _boardHeight)};
}

BoardReports GameScreen::_boardReports() {
  QPointer<GameScreen> self(this);
  return {
      .onStoneMoved =
          [self](QPointF position, const QString& team) {
            if (!self) return;
            const auto r = self->_delivery.onStoneMoved(position, team, self->_deliveryContext());
            if (r.activeStoneMoved) TutorialEvents::emit(TutorialEvent::activeStoneMoved);
            if (r.glowChanged || r.restPointFollows) self->_rebuild();
          },
      .onStonePushed =
          [self](QPointF from, QPointF to, const QString& team, int number) {
            if (!self) return;
            if (self->_delivery.onStonePushed(from, to, team, number, self->_deliveryContext())) {
              self->_rebuild();
            }
          },
      .onActiveStoneAfterContact =
          [self](QPointF from, QPointF to, const QString& team, int number) {
            if (!self) return;
            self->_delivery.onActiveStoneAfterContact(from, to, team, number,
                                                      self->_deliveryContext());
            self->_rebuild();
          },
      .onStoneOut =
          [self](const QString& team, int number, QPointF from, QPointF to, bool isStatic) {
            if (!self) return;
            (void)self->_onStoneOut(team, number, from, to, isStatic);
          },
      .onNonActiveStonePanStarted =
          [self] {
            if (!self) return;
            self->_delivery.onNonActiveStonePanStarted(self->_deliveryContext());
          },
      .onStoneShift =
          [self](QPointF from, QPointF to, const QString& team, int number, bool isStatic) {
            if (!self) return;
            if (self->_delivery.onStoneShift(from, to, team, number, isStatic,
                                             self->_deliveryContext())) {
              self->_rebuild();
            }
          },
  };
}

QCoro::Task<> GameScreen::_onStoneOut(QString team, int number, QPointF from, QPointF to,
                                      bool isStatic) {
  QPointer<GameScreen> self(this);
  const StoneOutEvent event =
      _delivery.onStoneOut(team, number, from, to, isStatic, _deliveryContext());
  _rebuild();
  if (!_env.dialogs.stoneOut) co_return;
  const bool red = team == QStringLiteral("red");
  // Requests are built before the co_await: temporaries inside an awaited expression are not
  // safe with every compiler we build with.
  StoneOutRequest request{.stoneColor = red ? _redColor() : _yellowColor(),
                          .stoneNumber = number,
                          .teamName = red ? _params.game.redTeamName : _params.game.yellowTeamName,
                          .isStatic = isStatic};
  QCoro::Task<StoneOutChoice> asked = _env.dialogs.stoneOut(std::move(request));
  const StoneOutChoice answer = co_await asked;
  if (!self) co_return;
  switch (answer) {
    case StoneOutChoice::keepInPlay:
      _delivery.keepInPlay(event);
      _returnStoneFromOut(team, number, to, isStatic);
      break;
    case StoneOutChoice::undo:
      _returnStoneFromOut(team, number, from, isStatic);
      _delivery.undoStoneOut(event);
      break;
    case StoneOutChoice::out:
      break;
  }
  _rebuild();
}

void GameScreen::_returnStoneFromOut(const QString& team, int number, QPointF position,
                                     bool isStatic) {
  if (_params.returnStoneFromOut) {
    _params.returnStoneFromOut(team, number, position, isStatic);
  } else if (BoardWidget* b = board()) {
    b->returnStoneFromOut(team, number, position);
  }
}

// ---- Recording ----

void GameScreen::_resetForNextShot() {
  _delivery.resetForNextShot();
  _tacticNote.clear();
  _teamNote.clear();
  if (QWidget* focused = QApplication::focusWidget(); focused != nullptr && isAncestorOf(focused)) {
    focused->clearFocus();
  }
  _rebuild();
}

void GameScreen::_resetBoardAfterNextFrame() {
  QPointer<GameScreen> self(this);
  afterNextFrame(this, [self] {
    if (!self) return;
    if (self->_params.resetBoard) {
      self->_params.resetBoard();
    } else if (BoardWidget* b = self->board()) {
      b->resetToStart();
    }
  });
}

void GameScreen::_resetBoardForNewEnd() {
  _delivery.resetForNextShot();
  _setPositions({});
  _resetBoardAfterNextFrame();
}

void GameScreen::_reloadAfterFailure() {
  try {
    _loadEndScoresForGame();
    _loadShotsForGame();
    _loadStonePositionsForCurrentState();
  } catch (const std::exception& e) {
    _showOpenError(errorText(e));
  }
}

QCoro::Task<> GameScreen::_onNextShot() {
  // Presses while a delivery is being recorded are ignored, and nothing is recorded over a game
  // that could not be read (it would overwrite the stored deliveries).
  if (_recording || !_canRecord()) co_return;
  const AppStrings s = AppLocale::s();
  if (!_isActiveStoneMoved()) {
    _showSnack(s.activeStoneNotMovedHint(), 2000);
    co_return;
  }
  QPointer<GameScreen> self(this);
  _recording = true;
  const GameState at = _state;
  const Game& game = _params.game;

  // The board as it stands when "Next shot" is pressed.
  std::vector<StonePosition> snapshot;
  if (_params.exportPositions) {
    snapshot = _params.exportPositions(game.id, at.currentEnd, at.currentShotNumber);
  } else if (BoardWidget* b = board()) {
    snapshot = b->exportPositionsForShot(game.id, static_cast<int>(at.currentEnd),
                                         static_cast<int>(at.currentShotNumber));
  }
  const QSizeF box = _liveBoardSize();
  const std::optional<QPointF> activeStone = _resolveImpactPoint(box.width(), box.height());
  const std::optional<QPointF> stoneEnd = _delivery.stoneEnd(at.currentTeam, box, activeStone);

  TutorialEvents::emit(TutorialEvent::shotDialogOpened);
  ShotDialogRequest request{
      .gameId = game.id,
      .endNumber = at.currentEnd,
      .shotNumber = at.currentShotNumber,
      .team = at.currentTeam,
      .playerName = _currentPlayerName(),
      .targetX = _delivery.target() ? std::optional(_delivery.target()->x()) : std::nullopt,
      .targetY = _delivery.target() ? std::optional(_delivery.target()->y()) : std::nullopt,
      .tacticNote = noneWhenEmpty(_tacticNote),
      .teamNote = noneWhenEmpty(_teamNote)};
  QCoro::Task<std::optional<ShotRecord>> asked = _env.dialogs.shotDetails(std::move(request));
  const std::optional<ShotRecord> chosen = co_await asked;
  if (!self) co_return;
  if (!chosen) {
    // Cancelled: the shot call, the arrows, the stones out and the board stay.
    _recording = false;
    co_return;
  }

  _delivery.completeContactPath(at.currentTeam, activeStone);
  ShotRecord chosenRecord = *chosen;
  chosenRecord.gameId = game.id;
  chosenRecord.endNumber = at.currentEnd;
  chosenRecord.shotNumber = at.currentShotNumber;
  chosenRecord.team = at.currentTeam;
  chosenRecord.note = trimmedOrNone(chosenRecord.note);
  chosenRecord.tacticNote = trimmedOrNone(chosenRecord.tacticNote);
  chosenRecord.teamNote = trimmedOrNone(chosenRecord.teamNote);
  const ShotRecord record =
      _delivery.record(chosenRecord, QSizeF(_boardWidth, _boardHeight), stoneEnd);

  if (snapshot.empty() && !_params.exportPositions) {
    if (BoardWidget* b = board()) {
      snapshot = b->exportPositionsForShot(game.id, static_cast<int>(at.currentEnd),
                                           static_cast<int>(at.currentShotNumber));
    }
  }
  for (StonePosition& p : snapshot) {
    p.gameId = record.gameId;
    p.endNumber = record.endNumber;
    p.shotNumber = record.shotNumber;
  }

  // A delivery counts as recorded once its shot and its snapshot are stored, together; until
  // then everything on screen stays, so "Next shot" records it again.
  try {
    _storage->recordDelivery(record, snapshot);
  } catch (const std::exception& e) {
    _showSnack(deliveryName(s, at.currentEnd, at.currentShotNumber) + QStringLiteral(": ") +
               s.saveFailed() + QStringLiteral(" (") + errorText(e) + QLatin1Char(')'));
    // A store that writes the shot and its snapshot one after the other may hold the shot:
    // the list shows what is stored.
    _showStoredShot(record);
    _recording = false;
    _rebuild();
    co_return;
  }
  putShot(_shots, record);
  TutorialEvents::emit(TutorialEvent::shotSaved);
  if (record.note && !record.note->trimmed().isEmpty()) {
    TutorialEvents::emit(TutorialEvent::shotSavedWithComment);
  }

  _resetForNextShot();
  if (!snapshot.empty()) _setPositions(std::move(snapshot));
  if (at.currentShotNumber < _params.shotsPerEnd) {
    _state = advanceState(_state);
    _recording = false;
    _rebuild();
    co_return;
  }

  // The end's last delivery: its score, the finish once the regular ends are played, then the
  // next end. Without a stored score the screen stays on this delivery and nothing is checked:
  // the check would run on totals that lack this end.
  const std::int64_t endNumber = at.currentEnd;
  QCoro::Task<bool> scored = _editScoreForEnd(endNumber);
  const bool saved = co_await scored;
  if (!self) co_return;
  _resetForNextShot();
  if (saved) {
    QCoro::Task<bool> checked = _checkAfterEndCompleted(endNumber);
    const bool left = co_await checked;
    if (!self || left) co_return;
  }
  if (_state.currentEnd != endNumber) _startNewEnd();
  _recording = false;
  _rebuild();
}

void GameScreen::_showStoredShot(const ShotRecord& record) {
  try {
    for (const ShotRecord& stored : _storage->loadShotsOfGames({record.gameId})) {
      if (stored.endNumber == record.endNumber && stored.shotNumber == record.shotNumber) {
        putShot(_shots, stored);
      }
    }
  } catch (const std::exception& e) {
    qWarning("Stored shots not read after a failed delivery: %s", e.what());
  }
}

void GameScreen::_startNewEnd() {
  _resetBoardForNewEnd();
  (void)_applyPendingSubstitutionsIfAny();
}

QCoro::Task<bool> GameScreen::_editScoreForEnd(std::int64_t endNumber) {
  if (!_canRecord() || !_env.dialogs.endScore) co_return false;
  QPointer<GameScreen> self(this);
  const AppStrings s = AppLocale::s();
  EndScoreRequest request{.endNumber = endNumber,
                          .storedScore = scoreForEnd(_endScores, endNumber),
                          .gameId = _params.game.id,
                          .redName = _params.game.redTeamName,
                          .yellowName = _params.game.yellowTeamName,
                          .redColor = _redColor(),
                          .yellowColor = _yellowColor()};
  QCoro::Task<std::optional<EndScore>> asked = _env.dialogs.endScore(std::move(request));
  const std::optional<EndScore> chosen = co_await asked;
  if (!self || !chosen) co_return false;
  EndScore score = *chosen;
  score.gameId = _params.game.id;
  score.endNumber = endNumber;
  try {
    _storage->upsertEndScore(score);
  } catch (const std::exception& e) {
    _showSnack(s.endScore() + QLatin1Char(' ') + QString::number(endNumber) +
               QStringLiteral(": ") + s.saveFailed() + QStringLiteral(" (") + errorText(e) +
               QLatin1Char(')'));
    _reloadAfterFailure();
    co_return false;
  }
  TutorialEvents::emit(TutorialEvent::endScoreSaved);
  const std::int64_t endBefore = _state.currentEnd;
  try {
    _loadEndScoresForGame();
  } catch (const std::exception& e) {
    _showOpenError(errorText(e));
    co_return false;
  }
  _restoreStateFromShots();
  // The score owed after an end's last delivery, entered from the scoreboard: the next end
  // starts as it does after the end score dialog. (After that dialog the delivery flow runs the
  // new end's steps itself.) No finish check follows a scoreboard edit.
  if (!_recording && _state.currentEnd != endBefore && _state.currentShotNumber == 1) {
    _resetForNextShot();
    _startNewEnd();
  }
  co_return true;
}

QCoro::Task<> GameScreen::_undoLastShot() {
  if (_recording || !_canRecord() || _shots.empty()) co_return;
  QPointer<GameScreen> self(this);
  const AppStrings s = AppLocale::s();
  const ShotRecord last = _shots.back();
  const bool withEndScore = last.shotNumber == _params.shotsPerEnd;
  if (_env.dialogs.confirmUndo) {
    UndoRequest request{
        .endNumber = last.endNumber, .shotNumber = last.shotNumber, .withEndScore = withEndScore};
    QCoro::Task<bool> asked = _env.dialogs.confirmUndo(request);
    const bool confirmed = co_await asked;
    if (!self || !confirmed) co_return;
  }
  if (_recording) co_return;
  _recording = true;
  try {
    _storage->deleteShot(_params.game.id, last.endNumber, last.shotNumber);
    TutorialEvents::emit(TutorialEvent::shotUndone);
    if (withEndScore) _storage->deleteEndScore(_params.game.id, last.endNumber);
  } catch (const std::exception& e) {
    _showSnack(s.deleteFailed() + QStringLiteral(": ") +
               deliveryName(s, last.endNumber, last.shotNumber) + QStringLiteral(" (") +
               errorText(e) + QLatin1Char(')'));
    _reloadAfterFailure();
    _recording = false;
    co_return;
  }
  try {
    _loadEndScoresForGame();
    _loadShotsForGame();
    if (_params.invalidatePositions) {
      _params.invalidatePositions();
    } else if (BoardWidget* b = board()) {
      b->invalidatePositions();
    }
    _loadStonePositionsForCurrentState();
  } catch (const std::exception& e) {
    _showOpenError(errorText(e));
  }
  _resetForNextShot();
  _recording = false;
  _rebuild();
}

}  // namespace brumora
