// The live screen's delivery: taps and board reports feeding the delivery record, "Next shot",
// undo and the end score.

#include "screens/game/game_screen.h"

#include "l10n/app_locale.h"
#include "platform/clock.h"
#include "screens/game/core/end_progression.h"
#include "storage/game_store.h"
#include "board/board_widget.h"
#include "screens/game/live_board.h"
#include "tutorial/tutorial_controller.h"
#include "ui/after_next_frame.h"

#include <QApplication>

#include <algorithm>
#include <utility>

namespace brumora {
namespace {

// "Shot 5, end 3"
QString deliveryName(const AppStrings& s, std::int64_t endNumber, std::int64_t shotNumber) {
  // The arguments run end first while the text runs shot first: endNumber 3 with shotNumber 5
  // gives the example above, in the labels of the current language.
  return s.shotLabel() + QLatin1Char(' ') + QString::number(shotNumber) + QStringLiteral(", ") +
         s.endLabel().toLower() + QLatin1Char(' ') + QString::number(endNumber);
}

// Text of nothing but spaces counts as no text, so "  " becomes nullopt and " guard " becomes
// "guard".
std::optional<QString> trimmedOrNone(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  const QString t = text->trimmed();
  if (t.isEmpty()) return std::nullopt;
  return t;
}

// Nothing is trimmed here: a note of spaces alone still reaches the shot dialog, and trimmedOrNone
// deals with whatever comes back from it.
std::optional<QString> noneWhenEmpty(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  return text;
}

}  // namespace

// ---- Taps on the sheet ----

void GameScreen::handleBoardTap(QPointF position) {
  // The tracker decides what the tap means; this method only turns its answer into tutorial events
  // and a view update.
  const auto result =
      _delivery.handleBoardTap(position, QSizeF(_boardWidth, _boardHeight), _env.clock->now());
  switch (result) {
    // An ignored tap changed nothing, so it returns before the update below.
    case DeliveryTracker::TapResult::ignored:
      return;
    case DeliveryTracker::TapResult::broomSet:
      TutorialEvents::emit(this, TutorialEvent::broomSet);
      break;
    case DeliveryTracker::TapResult::targetSet:
      TutorialEvents::emit(this, TutorialEvent::targetSet);
      break;
    // Moving a target that is already set redraws the board but is no tutorial step.
    case DeliveryTracker::TapResult::targetMoved:
      break;
  }
  _update(kDeliveryParts);
}

void GameScreen::handleBoardDoubleTap(QPointF position) {
  // The tracker may refuse the double tap, and then the active stone stays where it is.
  if (!_delivery.handleBoardDoubleTap(position, QSizeF(_boardWidth, _boardHeight),
                                      _env.clock->now())) {
    return;
  }
  _liveBoard->moveActiveStoneTo(position);
}

void GameScreen::_showPreview() {
  // A preview needs both the broom and the target; with either missing the press does nothing, not
  // even for the tutorial.
  if (!_delivery.broom() || !_delivery.target()) return;
  TutorialEvents::emit(this, TutorialEvent::previewPressed);
  (void)_delivery.showPreview();
  _update(kDeliveryParts);
}

void GameScreen::_resetShotCall() {
  TutorialEvents::emit(this, TutorialEvent::shotCallReset);
  _delivery.resetShotCall();
  _update(kDeliveryParts);
}

void GameScreen::_toggleRotation() {
  // Only the flag flips; the points held by the tracker are left as they are.
  _rotated = !_rotated;
  TutorialEvents::emit(this, TutorialEvent::boardRotated);
  _update(kDeliveryParts);
}

// ---- Board reports ----

bool GameScreen::_isActiveStoneMoved() const {
  // Asked of the stone the record will name, never of another one the board still shows.
  const std::optional<int> number = _session->activeStoneNumber();
  // With no active stone number the answer is false, and _onNextShot then shows its hint instead
  // of recording.
  return number && _liveBoard->hasActiveStoneMoved(_session->state().currentTeam, *number);
}

// Built anew for each board report, so the tracker judges a report by the team, the moved flag and
// the stone position of that moment. A context kept from an earlier report could name the previous
// team.
DeliveryContext GameScreen::_deliveryContext() const {
  const QSizeF box = _liveBoardSize();
  return {.currentTeam = _session->state().currentTeam,
          .activeStoneMoved = _isActiveStoneMoved(),
          .activeStone = _resolveImpactPoint(box.width(), box.height()),
          .boardSize = QSizeF(_boardWidth, _boardHeight)};
}

// The callbacks hold a QPointer rather than a bare pointer, so a report that arrives after the
// screen is destroyed does nothing. Each one feeds the tracker first and then queues whatever
// redraw is needed.
BoardReports GameScreen::_boardReports() {
  QPointer<GameScreen> self(this);
  return {
      .onStoneMoved =
          [self](QPointF position, const QString& team) {
            if (!self) return;
            // Two separate questions are answered here: whether the tutorial hears of the move,
            // and whether anything visible changed. A drag that changes neither the glow nor the
            // rest point queues no refresh.
            const auto r = self->_delivery.onStoneMoved(position, team, self->_deliveryContext());
            if (r.activeStoneMoved) TutorialEvents::emit(self, TutorialEvent::activeStoneMoved);
            if (r.glowChanged || r.restPointFollows) self->_update(kDeliveryParts);
          },
      .onStonePushed =
          [self](QPointF from, QPointF to, const QString& team, int number) {
            if (!self) return;
            if (self->_delivery.onStonePushed(from, to, team, number, self->_deliveryContext())) {
              self->_update(kDeliveryParts);
            }
          },
      .onActiveStoneAfterContact =
          [self](QPointF from, QPointF to, const QString& team, int number) {
            if (!self) return;
            self->_delivery.onActiveStoneAfterContact(from, to, team, number,
                                                      self->_deliveryContext());
            self->_update(kDeliveryParts);
          },
      .onStoneOut =
          [self](const QString& team, int number, QPointF from, QPointF to, bool isStatic) {
            // The returned task is not awaited. A QCoro task starts at once and runs on after its
            // handle is dropped, so the board gets control back while the question is still open.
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
              self->_update(kDeliveryParts);
            }
          },
  };
}

// The team is taken by value because the coroutine outlives the call: a reference to the board's
// string could dangle once the dialog is awaited.
QCoro::Task<> GameScreen::_onStoneOut(QString team, int number, QPointF from, QPointF to,
                                      bool isStatic) {
  QPointer<GameScreen> self(this);
  // The stone is entered as out before the user is asked. The event returned identifies that
  // entry, so the answer can amend it or take it back; without a dialog the stone simply stays
  // out.
  const StoneOutEvent event =
      _delivery.onStoneOut(team, number, from, to, isStatic, _deliveryContext());
  _update(kDeliveryParts);
  if (!_env.dialogs.stoneOut) co_return;
  // Any team other than "red" gets yellow's colour and name.
  const bool red = team == QStringLiteral("red");
  // Requests are built before the co_await: temporaries inside an awaited expression are not
  // safe with every compiler we build with.
  StoneOutRequest request{.stoneColor = red ? _redColor() : _yellowColor(),
                          .stoneNumber = number,
                          .teamName = red ? _game().redTeamName : _game().yellowTeamName,
                          .isStatic = isStatic};
  QCoro::Task<StoneOutChoice> asked = _env.dialogs.stoneOut(std::move(request));
  const StoneOutChoice answer = co_await asked;
  // The screen may have been destroyed while the dialog was open, so no member may be touched
  // before this check.
  if (!self) co_return;
  switch (answer) {
    // Keeping the stone in play puts it at the end point of the reported move, while undo puts it
    // back at the start point. For a move from (50, 80) to (50, 10) that is (50, 10) against (50,
    // 80).
    case StoneOutChoice::keepInPlay:
      _delivery.keepInPlay(event);
      _returnStoneFromOut(team, number, to, isStatic);
      break;
    case StoneOutChoice::undo:
      _returnStoneFromOut(team, number, from, isStatic);
      _delivery.undoStoneOut(event);
      break;
    // The entry made before the question already says so.
    case StoneOutChoice::out:
      break;
  }
  _update(kDeliveryParts);
}

void GameScreen::_returnStoneFromOut(const QString& team, int number, QPointF position,
                                     bool isStatic) {
  _liveBoard->returnStoneFromOut(team, number, position, isStatic);
}

// ---- Recording ----

void GameScreen::_resetForNextShot() {
  _delivery.resetForNextShot();
  _tacticNote.clear();
  _teamNote.clear();
  // Focus is dropped only from a widget inside this screen, such as a note field; isAncestorOf is
  // false for widgets in another window, which keep theirs.
  if (QWidget* focused = QApplication::focusWidget(); focused != nullptr && isAncestorOf(focused)) {
    focused->clearFocus();
  }
  _update(kDeliveryParts);
}

void GameScreen::_resetBoardAfterNextFrame(BoardReset reset) {
  // Resets collect in a list, and the first callback to run takes them all; callbacks scheduled
  // for the others then find it empty.
  _boardResets.push_back(reset);
  QPointer<GameScreen> self(this);
  afterNextFrame(this, [self] {
    if (self) self->_runBoardResets();
  });
}

void GameScreen::_runBoardResets() {
  // The list is emptied before the loop, so a reset requested while these run goes into a fresh
  // list instead of changing the one being walked.
  for (const BoardReset reset : std::exchange(_boardResets, {})) {
    if (reset == BoardReset::toStart) {
      _liveBoard->resetToStart();
    } else {
      // The positions are read now, not when the reset was queued, so a late reset still shows the
      // session's current stones.
      _liveBoard->resetToPositions(_session->positions().list);
    }
  }
}

void GameScreen::_showSessionOnBoard() {
  if (!_view) return;
  if (_dirty.testFlag(GameViewPart::board)) {
    // The board part leaves the waiting set because it is updated right here; left in, it would be
    // handed over a second time from the event loop. Other waiting parts stay queued.
    _dirty &= ~GameViewParts(GameViewPart::board);
    _updateBoard();
  }
  // Waiting resets run now instead of after the next frame, and before the pending stones are
  // placed, since a later reset could undo that placement.
  _runBoardResets();
  _liveBoard->placePendingStones();
}

// The tracker and the session's stones are cleared at once, but the board follows after the next
// frame, or earlier if _showSessionOnBoard runs the waiting resets.
void GameScreen::_resetBoardForNewEnd() {
  _delivery.resetForNextShot();
  _session->clearStones();
  _resetBoardAfterNextFrame(BoardReset::toStart);
}

std::vector<StonePosition> GameScreen::_exportSnapshot(std::int64_t end, std::int64_t shot) const {
  return _liveBoard->snapshot(_game().id, end, shot);
}

// Gathers what the record needs before the dialog opens, so what happens on the board during the
// dialog does not alter the snapshot or the stone's end point. The impact point is resolved first
// because stoneEnd is worked out from it.
GameScreen::PendingDelivery GameScreen::_pendingDelivery() {
  PendingDelivery pending{.at = _session->state()};
  const GameState& at = pending.at;
  // The board as it stands when "Next shot" is pressed.
  pending.snapshot = _exportSnapshot(at.currentEnd, at.currentShotNumber);
  const QSizeF box = _liveBoardSize();
  pending.activeStone = _resolveImpactPoint(box.width(), box.height());
  pending.stoneEnd = _delivery.stoneEnd(at.currentTeam, box, pending.activeStone);
  return pending;
}

// A plain function, not a coroutine: it fills the request and hands on the dialog's own task, so
// its locals need not survive the wait.
QCoro::Task<std::optional<ShotRecord>> GameScreen::_askShotDetails(const PendingDelivery& pending) {
  TutorialEvents::emit(this, TutorialEvent::shotDialogOpened);
  const GameState& at = pending.at;
  const std::optional<QPointF> target = _delivery.target();
  ShotDialogRequest request{.gameId = _game().id,
                            .endNumber = at.currentEnd,
                            .shotNumber = at.currentShotNumber,
                            .team = at.currentTeam,
                            .playerName = _currentPlayerName(),
                            .targetX = target ? std::optional(target->x()) : std::nullopt,
                            .targetY = target ? std::optional(target->y()) : std::nullopt,
                            .tacticNote = noneWhenEmpty(_tacticNote),
                            .teamNote = noneWhenEmpty(_teamNote)};
  return _env.dialogs.shotDetails(std::move(request));
}

// Turns the dialog's answer into the stored shot and returns true only once the session has
// recorded it. The tracker is reset only after that, so a failed attempt can be repeated.
bool GameScreen::_storeDelivery(PendingDelivery& pending, const ShotRecord& chosen) {
  const GameState& at = pending.at;
  _delivery.completeContactPath(at.currentTeam, pending.activeStone);
  ShotRecord chosenRecord = chosen;
  // Game, end, shot and team come from the pending delivery, whatever the dialog put there, so the
  // answer cannot be filed under another delivery.
  chosenRecord.gameId = _game().id;
  chosenRecord.endNumber = at.currentEnd;
  chosenRecord.shotNumber = at.currentShotNumber;
  chosenRecord.team = at.currentTeam;
  chosenRecord.note = trimmedOrNone(chosenRecord.note);
  chosenRecord.tacticNote = trimmedOrNone(chosenRecord.tacticNote);
  chosenRecord.teamNote = trimmedOrNone(chosenRecord.teamNote);
  const ShotRecord record =
      _delivery.record(chosenRecord, QSizeF(_boardWidth, _boardHeight), pending.stoneEnd);

  // This uses up the pending snapshot even if storing fails; a new press builds a new pending
  // delivery.
  std::vector<StonePosition> snapshot = std::move(pending.snapshot);
  if (snapshot.empty() && _liveBoard->retakesEmptySnapshot()) {
    snapshot = _exportSnapshot(at.currentEnd, at.currentShotNumber);
  }
  for (StonePosition& p : snapshot) {
    // Each position gets the same keys as the shot, so the snapshot and its record belong
    // together.
    p.gameId = record.gameId;
    p.endNumber = record.endNumber;
    p.shotNumber = record.shotNumber;
  }
  // Until the delivery is stored everything on screen stays, so "Next shot" records it again.
  if (const std::optional<QString> failed = _session->recordDelivery(record, std::move(snapshot))) {
    const AppStrings s = AppLocale::s();
    _showSnack(deliveryName(s, at.currentEnd, at.currentShotNumber) + QStringLiteral(": ") +
               s.saveFailed() + QStringLiteral(" (") + *failed + QLatin1Char(')'));
    return false;
  }
  // The reset comes first because it marks the board part as waiting, which makes
  // _showSessionOnBoard hand over the new state immediately.
  _resetForNextShot();
  // The board shows the next stone before any input queued meanwhile reaches it.
  _showSessionOnBoard();
  return true;
}

QCoro::Task<> GameScreen::_onNextShot() {
  // Presses while a delivery is being recorded are ignored, and nothing is recorded over a game
  // that could not be read (it would overwrite the stored deliveries).
  if (_recording || !_canRecord()) co_return;
  // Brings the board up to date before the check below, which would otherwise ask about stones the
  // session has already replaced.
  _showSessionOnBoard();
  if (!_isActiveStoneMoved()) {
    _showSnack(AppLocale::s().activeStoneNotMovedHint(), 2000);
    co_return;
  }
  QPointer<GameScreen> self(this);
  // Set before the dialog opens to shut out a second press and undo. Every path on which the
  // screen stays must clear it again, or both remain dead.
  _recording = true;
  PendingDelivery pending = _pendingDelivery();
  QCoro::Task<std::optional<ShotRecord>> asked = _askShotDetails(pending);
  const std::optional<ShotRecord> chosen = co_await asked;
  if (!self) co_return;
  if (!chosen) {
    // Cancelled: the shot call, the arrows, the stones out and the board stay.
    _recording = false;
    co_return;
  }
  // Storing is tried first, and a failure ends the flow here. With ten deliveries an end, shot 9
  // also stops here, while shot 10 goes on to the end score.
  if (!_storeDelivery(pending, *chosen) || pending.at.currentShotNumber < _params.discipline.rules().shotsPerEnd) {
    _recording = false;
    _update(kDeliveryParts);
    co_return;
  }
  // From here _completeEnd is responsible for clearing _recording.
  QCoro::Task<> ended = _completeEnd(pending.at.currentEnd);
  co_await ended;
}

QCoro::Task<> GameScreen::_completeEnd(std::int64_t endNumber) {
  // Without a stored score the screen stays on this delivery and nothing is checked: the check
  // would run on totals that lack this end.
  QPointer<GameScreen> self(this);
  QCoro::Task<bool> scored = _editScoreForEnd(endNumber);
  const bool saved = co_await scored;
  if (!self) co_return;
  _resetForNextShot();
  if (saved) {
    QCoro::Task<bool> checked = _checkAfterEndCompleted(endNumber);
    const bool left = co_await checked;
    // If the check has left the screen, _recording stays set, so further presses are ignored.
    if (!self || left) co_return;
  }
  // A new end starts only if the session has moved on: after end 3 is scored and the state says
  // end 4, the board is reset; if it still says 3, it is not.
  if (_session->state().currentEnd != endNumber) _startNewEnd();
  _recording = false;
  _update(kDeliveryParts);
}

void GameScreen::_startNewEnd() {
  _resetBoardForNewEnd();
  _applyPendingSubstitutionsIfAny();
}

// Serves both the delivery flow and the scoreboard. True means the score was stored and the game
// can still be recorded; a cancelled dialog, a failed save or a destroyed screen gives false.
QCoro::Task<bool> GameScreen::_editScoreForEnd(std::int64_t endNumber) {
  if (!_canRecord() || !_env.dialogs.endScore) co_return false;
  QPointer<GameScreen> self(this);
  // This reference is used only to fill the request, before the wait.
  const Game& game = _game();
  EndScoreRequest request{.endNumber = endNumber,
                          .storedScore = scoreForEnd(_session->endScores(), endNumber),
                          .gameId = game.id,
                          .redName = game.redTeamName,
                          .yellowName = game.yellowTeamName,
                          .redColor = _redColor(),
                          .yellowColor = _yellowColor()};
  QCoro::Task<std::optional<EndScore>> asked = _env.dialogs.endScore(std::move(request));
  const std::optional<EndScore> chosen = co_await asked;
  if (!self || !chosen) co_return false;
  EndScore score = *chosen;
  score.endNumber = endNumber;
  // Noted before scoring because scoring can move the game to the next end. Correcting end 2
  // during end 5 leaves 5 on both sides, so the board is untouched; entering the owed score of end
  // 3 turns 3 into 4 and starts the new end.
  const std::int64_t endBefore = _session->state().currentEnd;
  if (const std::optional<QString> failed = _session->scoreEnd(score)) {
    const AppStrings s = AppLocale::s();
    _showSnack(s.endScore() + QLatin1Char(' ') + QString::number(endNumber) +
               QStringLiteral(": ") + s.saveFailed() + QStringLiteral(" (") + *failed +
               QLatin1Char(')'));
    co_return false;
  }
  // Stored, but read back wrong: the game shows the opening error.
  if (!_canRecord()) co_return false;
  // The score owed after an end's last delivery, entered from the scoreboard: the next end
  // starts as it does after the end score dialog. (After that dialog the delivery flow runs the
  // new end's steps itself.) No finish check follows a scoreboard edit.
  const GameState& state = _session->state();
  if (!_recording && state.currentEnd != endBefore && state.currentShotNumber == 1) {
    _resetForNextShot();
    _startNewEnd();
  }
  co_return true;
}

QCoro::Task<> GameScreen::_undoLastShot() {
  if (_recording || !_canRecord() || _session->shots().empty()) co_return;
  QPointer<GameScreen> self(this);
  // A copy, because undoing removes the shot from the list and the failure message still needs its
  // numbers.
  const ShotRecord last = _session->shots().back();
  if (_env.dialogs.confirmUndo) {
    // Undoing the last delivery of an end, such as shot 10 of 10, tells the dialog that the end
    // score is involved too.
    UndoRequest request{.endNumber = last.endNumber,
                        .shotNumber = last.shotNumber,
                        .withEndScore = last.shotNumber == _params.discipline.rules().shotsPerEnd};
    QCoro::Task<bool> asked = _env.dialogs.confirmUndo(request);
    const bool confirmed = co_await asked;
    if (!self || !confirmed) co_return;
  }
  // Asked again because _recording is not set during the confirmation, so a delivery may have
  // started meanwhile.
  if (_recording) co_return;
  _recording = true;
  if (const std::optional<QString> failed = _session->undoLastDelivery()) {
    const AppStrings s = AppLocale::s();
    _showSnack(s.deleteFailed() + QStringLiteral(": ") +
               deliveryName(s, last.endNumber, last.shotNumber) + QStringLiteral(" (") + *failed +
               QLatin1Char(')'));
    _recording = false;
    co_return;
  }
  _resetForNextShot();
  _recording = false;
  _update(kDeliveryParts);
}

void GameScreen::deliveryAdded(const ShotRecord& shot) {
  TutorialEvents::emit(this, TutorialEvent::shotSaved);
  // A shot with a real note sends both events; one holding only spaces counts as uncommented.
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
  // The board takes the positions read next as new, even where they equal what it shows.
  _liveBoard->invalidatePositions();
}

}  // namespace brumora
