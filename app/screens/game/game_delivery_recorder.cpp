/*
 * Records one delivery at a time and carries the game over the end's last one. A press freezes the
 * board and state, asks for the shot's details and stores the record with its stone positions;
 * after the last delivery it asks for the end score, runs the finish check and starts the next
 * end. Scores can be corrected and the last delivery undone by separate entries. The screen's
 * recording flag spans the awaited dialogs so that these flows do not overlap, and the screen is
 * tested again after each await because it may have been closed.
 */
#include "screens/game/game_delivery_recorder.h"

#include "l10n/app_locale.h"
#include "screens/game/core/end_progression.h"
#include "screens/game/core/power_play_check.h"
#include "screens/game/game_pairs_flow.h"
#include "screens/game/game_board_input.h"
#include "screens/game/game_end_flow.h"
#include "screens/game/game_screen.h"
#include "screens/game/live_board.h"
#include "tutorial/tutorial_controller.h"

#include <QApplication>

#include <algorithm>
#include <utility>

namespace brumora {
namespace {

// "Shot 5, end 3"
QString deliveryName(const AppStrings& s, std::int64_t endNumber, std::int64_t shotNumber) {
  return s.shotLabel() + QLatin1Char(' ') + QString::number(shotNumber) + QStringLiteral(", ") +
         s.endLabel().toLower() + QLatin1Char(' ') + QString::number(endNumber);
}

// Surrounding spaces are dropped and a blank text becomes none: " hit " is stored as "hit", "   "
// as no note at all.
std::optional<QString> trimmedOrNone(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  const QString t = text->trimmed();
  if (t.isEmpty()) return std::nullopt;
  return t;
}

// Unlike the trimming above, this keeps spaces as typed, so the dialog opens with the text the
// user left.
std::optional<QString> noneWhenEmpty(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  return text;
}

}  // namespace

void GameDeliveryRecorder::resetForNextShot() {
  GameScreen& screen = _screen;
  screen._delivery.resetForNextShot();
  screen._tacticNote.clear();
  screen._teamNote.clear();
  // Focus is taken away only from a widget inside this screen, so a field in another window keeps
  // it.
  if (QWidget* focused = QApplication::focusWidget();
      focused != nullptr && screen.isAncestorOf(focused)) {
    focused->clearFocus();
  }
  screen._update(GameScreen::kDeliveryParts);
}

std::vector<StonePosition> GameDeliveryRecorder::exportSnapshot(std::int64_t end,
                                                                std::int64_t shot) const {
  return _screen._liveBoard->snapshot(_screen._game().id, end, shot);
}

// Everything that depends on the board is read here, before the details dialog opens, so the
// answer is stored with the position at the press. The impact point comes first because the
// stone's end is worked out from it.
GameDeliveryRecorder::PendingDelivery GameDeliveryRecorder::pendingDelivery() {
  const GameScreen& screen = _screen;
  PendingDelivery pending{.at = screen._session->state()};
  const GameState& at = pending.at;
  // The board as it stands when "Next shot" is pressed.
  pending.snapshot = exportSnapshot(at.currentEnd, at.currentShotNumber);
  const QSizeF box = screen._liveBoardSize();
  pending.activeStone = screen._resolveImpactPoint(box.width(), box.height());
  pending.stoneEnd = screen._delivery.stoneEnd(at.currentTeam, box, pending.activeStone);
  return pending;
}

QCoro::Task<std::optional<ShotRecord>> GameDeliveryRecorder::askShotDetails(
    const PendingDelivery& pending) {
  GameScreen& screen = _screen;
  TutorialEvents::emit(&screen, TutorialEvent::shotDialogOpened);
  const GameState& at = pending.at;
  // Without a target both coordinates are none, so the dialog never gets half a point.
  const std::optional<QPointF> target = screen._delivery.target();
  ShotDialogRequest request{.gameId = screen._game().id,
                            .endNumber = at.currentEnd,
                            .shotNumber = at.currentShotNumber,
                            .team = at.currentTeam,
                            .playerName = screen._currentPlayerName(),
                            .targetX = target ? std::optional(target->x()) : std::nullopt,
                            .targetY = target ? std::optional(target->y()) : std::nullopt,
                            .tacticNote = noneWhenEmpty(screen._tacticNote),
                            .teamNote = noneWhenEmpty(screen._teamNote)};
  // The dialog's own task is returned, not awaited here. The request is moved into the call, so it
  // does not depend on this function's locals.
  return screen._env.dialogs.shotDetails(std::move(request));
}

// Returns true once the delivery is in the session and the screen is ready for the next stone. On
// failure the message is shown and false returned; the snapshot has then been moved out of the
// pending delivery, which is no loss because another press builds a new one.
bool GameDeliveryRecorder::storeDelivery(PendingDelivery& pending, const ShotRecord& chosen) {
  GameScreen& screen = _screen;
  const GameState& at = pending.at;
  // The contact path has to be completed before the record is built, as the record is made from
  // the tracker's data.
  screen._delivery.completeContactPath(at.currentTeam, pending.activeStone);
  ShotRecord chosenRecord = chosen;
  // Game, end, shot and team come from the state at the press and override whatever the dialog
  // returned, so its answer cannot land on another delivery.
  chosenRecord.gameId = screen._game().id;
  chosenRecord.endNumber = at.currentEnd;
  chosenRecord.shotNumber = at.currentShotNumber;
  chosenRecord.team = at.currentTeam;
  chosenRecord.note = trimmedOrNone(chosenRecord.note);
  chosenRecord.tacticNote = trimmedOrNone(chosenRecord.tacticNote);
  chosenRecord.teamNote = trimmedOrNone(chosenRecord.teamNote);
  const ShotRecord record = screen._delivery.record(
      chosenRecord, QSizeF(screen._boardWidth, screen._boardHeight), pending.stoneEnd);

  std::vector<StonePosition> snapshot = std::move(pending.snapshot);
  // Some boards ask for an empty snapshot to be taken again; for the others an empty list is
  // stored as it is.
  if (snapshot.empty() && screen._liveBoard->retakesEmptySnapshot()) {
    snapshot = exportSnapshot(at.currentEnd, at.currentShotNumber);
  }
  // Positions carry the same keys as their record, whichever snapshot they came from.
  for (StonePosition& p : snapshot) {
    p.gameId = record.gameId;
    p.endNumber = record.endNumber;
    p.shotNumber = record.shotNumber;
  }
  // Until the delivery is stored everything on screen stays, so "Next shot" records it again.
  if (const std::optional<QString> failed =
          screen._session->recordDelivery(record, std::move(snapshot))) {
    const AppStrings s = AppLocale::s();
    screen._showSnack(deliveryName(s, at.currentEnd, at.currentShotNumber) + QStringLiteral(": ") +
                      s.saveFailed() + QStringLiteral(" (") + *failed + QLatin1Char(')'));
    return false;
  }
  resetForNextShot();
  // The board shows the next stone before any input queued meanwhile reaches it.
  screen._boardInput->showSessionOnBoard();
  return true;
}

QCoro::Task<> GameDeliveryRecorder::onNextShot() {
  GameScreen& screen = _screen;
  // Presses while a delivery is being recorded are ignored, and nothing is recorded over a game
  // that could not be read (it would overwrite the stored deliveries).
  if (screen._recording || !screen._canRecord()) co_return;
  // The board may still lag behind the session after the previous delivery. Bringing it up to date
  // first makes the check below ask about the stone now in play.
  screen._boardInput->showSessionOnBoard();
  if (!screen._boardInput->isActiveStoneMoved()) {
    screen._showSnack(AppLocale::s().activeStoneNotMovedHint(), 2000);
    co_return;
  }
  QPointer<GameScreen> self(&screen);
  // Set before the first await, so a second press while the dialog is open returns at the top.
  // Each path that stays on this screen has to clear it again.
  screen._recording = true;
  PendingDelivery pending = pendingDelivery();
  QCoro::Task<std::optional<ShotRecord>> asked = askShotDetails(pending);
  const std::optional<ShotRecord> chosen = co_await asked;
  if (!self) co_return;
  if (!chosen) {
    // Cancelled: the shot call, the arrows, the stones out and the board stay.
    screen._recording = false;
    co_return;
  }
  // Storing comes first in the condition, so a failed delivery never ends the end. With ten shots
  // an end, shot 9 stops here and releases the flag, while shot 10 goes on to the end score with
  // the flag still set.
  if (!storeDelivery(pending, *chosen) ||
      pending.at.currentShotNumber < screen._params.discipline.rules().shotsPerEnd) {
    screen._recording = false;
    screen._update(GameScreen::kDeliveryParts);
    co_return;
  }
  QCoro::Task<> ended = completeEnd(pending.at.currentEnd);
  co_await ended;
}

QCoro::Task<> GameDeliveryRecorder::completeEnd(std::int64_t endNumber) {
  GameScreen& screen = _screen;
  // Without a stored score the screen stays on this delivery and nothing is checked: the check
  // would run on totals that lack this end.
  QPointer<GameScreen> self(&screen);
  QCoro::Task<bool> scored = editScoreForEnd(endNumber);
  const bool saved = co_await scored;
  if (!self) co_return;
  // Clears the shot call and notes once more, as the score dialog was open since the delivery was
  // stored.
  resetForNextShot();
  if (saved) {
    QCoro::Task<bool> checked = screen._endFlow->checkAfterEndCompleted(endNumber);
    const bool left = co_await checked;
    // When the finish check has left the screen, the flag stays set and no new end is started.
    if (!self || left) co_return;
  }
  // The session decides whether there is a new end: if the score was cancelled and it still stands
  // on this end, the board is left alone.
  if (screen._session->state().currentEnd != endNumber) startNewEnd();
  screen._recording = false;
  screen._update(GameScreen::kDeliveryParts);
}

void GameDeliveryRecorder::startNewEnd() {
  _screen._boardInput->resetBoardForNewEnd();
  _screen._endFlow->applyPendingSubstitutionsIfAny();
}

// Serves both the end's last delivery and the scoreboard; the recording flag tells them apart
// further down. True means the score is stored. Cancelling the dialog, a failed save or an
// unsettled power play gives false.
QCoro::Task<bool> GameDeliveryRecorder::editScoreForEnd(std::int64_t endNumber) {
  GameScreen& screen = _screen;
  if (!screen._canRecord() || !screen._env.dialogs.endScore) co_return false;
  QPointer<GameScreen> self(&screen);
  const Game& game = screen._game();
  EndScoreRequest request{.endNumber = endNumber,
                          .storedScore = scoreForEnd(screen._session->endScores(), endNumber),
                          .gameId = game.id,
                          .redName = game.redTeamName,
                          .yellowName = game.yellowTeamName,
                          .redColor = screen._redColor(),
                          .yellowColor = screen._yellowColor()};
  QCoro::Task<std::optional<EndScore>> asked = screen._env.dialogs.endScore(std::move(request));
  const std::optional<EndScore> chosen = co_await asked;
  if (!self || !chosen) co_return false;
  EndScore score = *chosen;
  // The score is stored under the end that was asked for, whatever end the dialog's answer
  // carries.
  score.gameId = game.id;
  score.endNumber = endNumber;
  // Power plays are settled before the score is stored, so that backing out of that question also
  // leaves the old score in place.
  if (screen._pairs) {
    QCoro::Task<bool> settled = settlePowerPlays(score);
    const bool go = co_await settled;
    if (!self || !go) co_return false;
  }
  // Read just before scoring, so the comparison below shows whether this score moved the game on.
  const std::int64_t endBefore = screen._session->state().currentEnd;
  if (const std::optional<QString> failed = screen._session->scoreEnd(score)) {
    const AppStrings s = AppLocale::s();
    screen._showSnack(s.endScore() + QLatin1Char(' ') + QString::number(endNumber) +
                      QStringLiteral(": ") + s.saveFailed() + QStringLiteral(" (") + *failed +
                      QLatin1Char(')'));
    co_return false;
  }
  // Stored, but read back wrong: the game shows the opening error.
  if (!screen._canRecord()) co_return false;
  // The score owed after an end's last delivery, entered from the scoreboard: the next end
  // starts as it does after the end score dialog. (After that dialog the delivery flow runs the
  // new end's steps itself.) No finish check follows a scoreboard edit.
  const GameState& state = screen._session->state();
  // If the game waits for the score of end 3, storing it moves the session to end 4, shot 1, and
  // the new end is started here. Correcting end 2 during end 4 leaves the current end at 4, so the
  // board and shot call are kept.
  if (!screen._recording && state.currentEnd != endBefore && state.currentShotNumber == 1) {
    resetForNextShot();
    startNewEnd();
  }
  co_return true;
}

// Compares the power play conflicts under the stored scores with those under the corrected ones
// and asks about the new ones. True lets the caller store the score; a cancelled question or a
// failed change gives false. The score is by value because the coroutine suspends.
QCoro::Task<bool> GameDeliveryRecorder::settlePowerPlays(EndScore score) {
  GameScreen& screen = _screen;
  const GameSession& session = *screen._session;
  const Game game = session.game();
  const bool blankPasses = screen._params.discipline.rules().blankTransfersHammer;
  // Only what this correction changes: a call stored against its hammer already is not asked of.
  const std::vector<PowerPlayConflict> before =
      powerPlayConflicts(game, session.shots(), session.endScores(), blankPasses);
  std::vector<PowerPlayConflict> conflicts;
  for (const PowerPlayConflict& c :
       powerPlayConflicts(game, session.shots(), withCorrectedScore(session.endScores(), score),
                          blankPasses)) {
    // If end 5 conflicts both before and after the correction and end 6 only after it, the
    // question names end 6 alone.
    if (std::find(before.begin(), before.end(), c) == before.end()) conflicts.push_back(c);
  }
  if (conflicts.empty()) co_return true;
  if (!screen._env.dialogs.powerPlayConflict) co_return false;
  QPointer<GameScreen> self(&screen);
  const auto teamName = [&game](const QString& side) {
    return side == QLatin1String("red") ? game.redTeamName : game.yellowTeamName;
  };
  PowerPlayConflictDialogOptions options;
  for (const PowerPlayConflict& c : conflicts) options.calls.push_back({teamName(c.calledBy), c.end});
  // Moving the call is offered for a single conflict that can be moved, and goes to the team that
  // now has the hammer. With two or more conflicts there is no one team to name.
  if (conflicts.size() == 1 && powerPlayCallsCanMove(session.shots(), conflicts)) {
    options.moveTo = teamName(conflicts.front().hammerNow);
  }
  QCoro::Task<std::optional<PowerPlaySettlement>> asked =
      screen._env.dialogs.powerPlayConflict(std::move(options));
  const std::optional<PowerPlaySettlement> settlement = co_await asked;
  if (!self || !settlement) co_return false;
  const AppStrings s = AppLocale::s();
  const bool move = *settlement == PowerPlaySettlement::move;
  bool settled = true;
  if (!screen._session->checkStillStored()) co_return false;
  try {
    screen._pairs->settleCalls(conflicts, move);
  } catch (const std::exception& e) {
    screen._showSnack((move ? s.saveFailed() : s.deleteFailed()) + QStringLiteral(": ") +
                      QString::fromUtf8(e.what()));
    // A failure does not return at once: the stored shots are still read back and the pairs
    // refreshed, so the screen follows what is stored after the attempt.
    settled = false;
  }
  // The markers are among the game's stored records: the session's list holds them as stored.
  try {
    screen._session->readShots();
  } catch (const std::exception& e) {
    // A failed read is shown but does not change the result, which tells only whether the calls
    // were settled.
    screen._showSnack(s.summaryLoadFailed() + QStringLiteral(": ") + QString::fromUtf8(e.what()));
  }
  screen._pairsFlow->pairsChanged();
  co_return settled;
}

QCoro::Task<> GameDeliveryRecorder::undoLastShot() {
  GameScreen& screen = _screen;
  if (screen._recording || !screen._canRecord() || screen._session->shots().empty()) co_return;
  QPointer<GameScreen> self(&screen);
  // A copy, because the dialog and the failure message need it while the session's list may
  // change.
  const ShotRecord last = screen._session->shots().back();
  // Without a confirmation dialog the undo goes ahead at once.
  if (screen._env.dialogs.confirmUndo) {
    UndoRequest request{
        .endNumber = last.endNumber,
        .shotNumber = last.shotNumber,
        .withEndScore = last.shotNumber == screen._params.discipline.rules().shotsPerEnd};
    // The user is told that the end score goes too when the delivery was the last of its end, such
    // as shot 10 of 10.
    QCoro::Task<bool> asked = screen._env.dialogs.confirmUndo(request);
    const bool confirmed = co_await asked;
    if (!self || !confirmed) co_return;
  }
  // The flag is tested again because a delivery may have begun while the confirmation was open.
  if (screen._recording) co_return;
  screen._recording = true;
  if (const std::optional<QString> failed = screen._session->undoLastDelivery()) {
    const AppStrings s = AppLocale::s();
    screen._showSnack(s.deleteFailed() + QStringLiteral(": ") +
                      deliveryName(s, last.endNumber, last.shotNumber) + QStringLiteral(" (") +
                      *failed + QLatin1Char(')'));
    screen._recording = false;
    co_return;
  }
  // The shot call and notes are cleared only after the undo succeeded; on failure they stay as
  // they were.
  resetForNextShot();
  screen._recording = false;
  screen._update(GameScreen::kDeliveryParts);
}

}  // namespace brumora
