/*
 * Passes what happens on the sheet to the screen's delivery tracker and, where something shown may
 * have changed, asks the screen to update its delivery parts. Board reports arrive through
 * callbacks that take a fresh delivery context each time, so the tracker judges them against the
 * current team and stone. A stone going out also opens a question whose answer may put the stone
 * back. Board resets are queued and run after the next frame, or earlier when the session's
 * position is shown at once. Session, tracker, live board and size all belong to the screen; the
 * reset queue is kept here.
 */
#include "screens/game/game_board_input.h"

#include "platform/clock.h"
#include "screens/game/game_screen.h"
#include "screens/game/game_screen_view.h"
#include "screens/game/live_board.h"
#include "tutorial/tutorial_controller.h"
#include "ui/after_next_frame.h"

#include <utility>

namespace brumora {

// ---- Taps on the sheet ----

void GameBoardInput::handleBoardTap(QPointF position) {
  GameScreen& screen = _screen;
  const auto result = screen._delivery.handleBoardTap(
      position, QSizeF(screen._boardWidth, screen._boardHeight), screen._env.clock->now());
  // The tracker decides what a tap means. An ignored tap leaves without an update, and moving an
  // existing target updates the view but emits no tutorial event, since that step was reported
  // when the target was first set.
  switch (result) {
    case DeliveryTracker::TapResult::ignored:
      return;
    case DeliveryTracker::TapResult::broomSet:
      TutorialEvents::emit(&screen, TutorialEvent::broomSet);
      break;
    case DeliveryTracker::TapResult::targetSet:
      TutorialEvents::emit(&screen, TutorialEvent::targetSet);
      break;
    case DeliveryTracker::TapResult::targetMoved:
      break;
  }
  screen._update(GameScreen::kDeliveryParts);
}

void GameBoardInput::handleBoardDoubleTap(QPointF position) {
  GameScreen& screen = _screen;
  // The stone is moved only when the tracker accepts the double tap, which it judges from the
  // position, the board size and the clock's time.
  if (!screen._delivery.handleBoardDoubleTap(
          position, QSizeF(screen._boardWidth, screen._boardHeight), screen._env.clock->now())) {
    return;
  }
  screen._liveBoard->moveActiveStoneTo(position);
}

void GameBoardInput::showPreview() {
  GameScreen& screen = _screen;
  // A preview needs both ends of the call, so with the broom or the target missing nothing happens
  // and the tutorial is not told of the press.
  if (!screen._delivery.broom() || !screen._delivery.target()) return;
  TutorialEvents::emit(&screen, TutorialEvent::previewPressed);
  (void)screen._delivery.showPreview();
  screen._update(GameScreen::kDeliveryParts);
}

void GameBoardInput::resetShotCall() {
  GameScreen& screen = _screen;
  TutorialEvents::emit(&screen, TutorialEvent::shotCallReset);
  screen._delivery.resetShotCall();
  screen._update(GameScreen::kDeliveryParts);
}

void GameBoardInput::toggleRotation() {
  GameScreen& screen = _screen;
  screen._rotated = !screen._rotated;
  TutorialEvents::emit(&screen, TutorialEvent::boardRotated);
  screen._update(GameScreen::kDeliveryParts);
}

// ---- Board reports ----

bool GameBoardInput::isActiveStoneMoved() const {
  const GameScreen& screen = _screen;
  // Asked of the stone the record will name, never of another one the board still shows.
  const std::optional<int> number = screen._session->activeStoneNumber();
  // With no active stone number the answer is false, so a delivery cannot count as moved when
  // there is no stone to name.
  return number &&
         screen._liveBoard->hasActiveStoneMoved(screen._session->state().currentTeam, *number);
}

DeliveryContext GameBoardInput::deliveryContext() const {
  const GameScreen& screen = _screen;
  // Two sizes are used: the impact point is resolved in the live board's own size, while the
  // tracker gets the screen's board width and height.
  const QSizeF box = screen._liveBoardSize();
  return {.currentTeam = screen._session->state().currentTeam,
          .activeStoneMoved = isActiveStoneMoved(),
          .activeStone = screen._resolveImpactPoint(box.width(), box.height()),
          .boardSize = QSizeF(screen._boardWidth, screen._boardHeight)};
}

BoardReports GameBoardInput::boardReports() {
  // The callbacks can be called after the screen is gone. The screen owns this object, so testing
  // the guarded pointer first also covers the captured this.
  QPointer<GameScreen> self(&_screen);
  return {
      .onStoneMoved =
          [self, this](QPointF position, const QString& team) {
            if (!self) return;
            // A move that changes neither the glow nor the rest point needs no update.
            const auto r = self->_delivery.onStoneMoved(position, team, deliveryContext());
            if (r.activeStoneMoved) TutorialEvents::emit(self, TutorialEvent::activeStoneMoved);
            if (r.glowChanged || r.restPointFollows) self->_update(GameScreen::kDeliveryParts);
          },
      .onStonePushed =
          [self, this](QPointF from, QPointF to, const QString& team, int number) {
            if (!self) return;
            if (self->_delivery.onStonePushed(from, to, team, number, deliveryContext())) {
              self->_update(GameScreen::kDeliveryParts);
            }
          },
      .onActiveStoneAfterContact =
          [self, this](QPointF from, QPointF to, const QString& team, int number) {
            if (!self) return;
            self->_delivery.onActiveStoneAfterContact(from, to, team, number, deliveryContext());
            self->_update(GameScreen::kDeliveryParts);
          },
      .onStoneOut =
          [self, this](const QString& team, int number, QPointF from, QPointF to, bool isStatic) {
            if (!self) return;
            (void)onStoneOut(team, number, from, to, isStatic);
          },
      .onNonActiveStonePanStarted =
          [self, this] {
            if (!self) return;
            self->_delivery.onNonActiveStonePanStarted(deliveryContext());
          },
      .onStoneShift =
          [self, this](QPointF from, QPointF to, const QString& team, int number, bool isStatic) {
            if (!self) return;
            if (self->_delivery.onStoneShift(from, to, team, number, isStatic, deliveryContext())) {
              self->_update(GameScreen::kDeliveryParts);
            }
          },
  };
}

// Team and points are taken by value because the coroutine outlives the board's callback, whose
// reference arguments may be gone once the dialog is awaited. The caller drops the task, and a
// QCoro task runs on without its handle.
QCoro::Task<> GameBoardInput::onStoneOut(QString team, int number, QPointF from, QPointF to,
                                         bool isStatic) {
  GameScreen& screen = _screen;
  QPointer<GameScreen> self(&screen);
  // The stone is recorded as out before anyone is asked. Without a dialog that record stands, and
  // with one the event identifies what a later answer has to take back.
  const StoneOutEvent event =
      screen._delivery.onStoneOut(team, number, from, to, isStatic, deliveryContext());
  screen._update(GameScreen::kDeliveryParts);
  if (!screen._env.dialogs.stoneOut) co_return;
  const bool red = team == QStringLiteral("red");
  // Requests are built before the co_await: temporaries inside an awaited expression are not
  // safe with every compiler we build with.
  StoneOutRequest request{.stoneColor = red ? screen._redColor() : screen._yellowColor(),
                          .stoneNumber = number,
                          .teamName = red ? screen._game().redTeamName : screen._game().yellowTeamName,
                          .isStatic = isStatic};
  QCoro::Task<StoneOutChoice> asked = screen._env.dialogs.stoneOut(std::move(request));
  const StoneOutChoice answer = co_await asked;
  if (!self) co_return;
  switch (answer) {
    // The two answers that return the stone differ in where it lands: a stone pushed from A to B
    // stays at B when kept in play and goes back to A on undo.
    case StoneOutChoice::keepInPlay:
      screen._delivery.keepInPlay(event);
      returnStoneFromOut(team, number, to, isStatic);
      break;
    case StoneOutChoice::undo:
      returnStoneFromOut(team, number, from, isStatic);
      screen._delivery.undoStoneOut(event);
      break;
    case StoneOutChoice::out:
      break;
  }
  screen._update(GameScreen::kDeliveryParts);
}

void GameBoardInput::returnStoneFromOut(const QString& team, int number, QPointF position,
                                        bool isStatic) {
  _screen._liveBoard->returnStoneFromOut(team, number, position, isStatic);
}

// ---- Resets ----

void GameBoardInput::resetBoardAfterNextFrame(BoardReset reset) {
  // Each request is queued and schedules its own run. The first run empties the queue, so a later
  // one finds nothing and does no harm.
  _boardResets.push_back(reset);
  QPointer<GameScreen> self(&_screen);
  afterNextFrame(&_screen, [self, this] {
    if (self) runBoardResets();
  });
}

void GameBoardInput::runBoardResets() {
  // The queue is emptied before the loop, so a reset requested while these run waits for its own
  // turn instead of changing the list being walked.
  for (const BoardReset reset : std::exchange(_boardResets, {})) {
    if (reset == BoardReset::toStart) {
      _screen._liveBoard->resetToStart();
    } else {
      _screen._liveBoard->resetToPositions(_screen._session->positions().list);
    }
  }
}

void GameBoardInput::showSessionOnBoard() {
  GameScreen& screen = _screen;
  if (!screen._view) return;
  // The flag is cleared before the board is updated, so the same change is not handed over a
  // second time. Resets follow the update, and pending stones are placed last because a reset
  // would otherwise act on them.
  if (screen._dirty.testFlag(GameViewPart::board)) {
    screen._dirty &= ~GameViewParts(GameViewPart::board);
    screen._view->updateBoard();
  }
  runBoardResets();
  screen._liveBoard->placePendingStones();
}

void GameBoardInput::resetBoardForNewEnd() {
  _screen._delivery.resetForNextShot();
  // The session's stones go at once while the board itself is reset after the next frame, unless
  // the session is shown on the board before that.
  _screen._session->clearStones();
  resetBoardAfterNextFrame(BoardReset::toStart);
}

}  // namespace brumora
