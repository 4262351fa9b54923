/*
 * Replays one shot on a board it does not own. play() puts the stones back to their places before
 * the shot, plans the movements and starts a ShotAnimationController, whose callbacks move stones
 * or mark them out through the board interface. When the animation ends, or stop() cuts it short,
 * the positions after the shot are put back and the owner is told. Boards with pre-placed stones
 * take a path of their own, with another order of steps.
 */
#include "screens/review/board/review_replay.h"

#include "board/core/shot_animation_controller.h"
#include "models/game_bounds.h"
#include "sheet/sheet_geometry.h"
#include "screens/review/core/review_replay_plan.h"
#include "screens/review/core/review_stone_shifts.h"

#include <QStringList>

#include <map>

namespace brumora {

Q_LOGGING_CATEGORY(lcReviewReplay, "brumora.review.replay")

namespace {

// Anything but "red" counts as yellow, so the static counters in play() have two keys at most.
QString sideOf(const QString& team) {
  return team == QLatin1String("red") ? QStringLiteral("red") : QStringLiteral("yellow");
}

// The classic review's two lines on every press of play.
void logPlay(const std::vector<StonePosition>& previous, const std::vector<StonePosition>& shown) {
  qCDebug(lcReviewReplay).noquote().nospace()
      << "=== PLAY: beforeShot=" << previous.size() << " final=" << shown.size();
  QStringList items;
  for (const StonePosition& p : previous) {
    items << QStringLiteral("%1#%2 x=%3 y=%4")
                 .arg(p.team,
                      p.stoneNumber ? QString::number(*p.stoneNumber) : QStringLiteral("null"),
                      QString::number(p.x, 'f', 2), QString::number(p.y, 'f', 2));
  }
  qCDebug(lcReviewReplay).noquote().nospace() << "=== beforeShot: " << items.join(", ");
}

}  // namespace

ReviewReplay::ReviewReplay(ReviewReplayBoard& board, FrameClock& clock, Callbacks callbacks)
    : _board(board), _clock(clock), _callbacks(std::move(callbacks)) {}

ReviewReplay::~ReviewReplay() { dispose(); }

bool ReviewReplay::play(const ReviewReplayInput& input) {
  const bool prePlaced = input.discipline.looks().prePlacedStones;
  if (!prePlaced) logPlay(input.previous, input.shown);
  // Both checks come before anything is changed, so a press that returns false leaves a running
  // replay alone.
  if (!input.record || !input.boardSize) return false;
  const QSizeF size = *input.boardSize;
  const ShotRecord& record = *input.record;

  if (_controller) _controller->dispose();
  _disposed = false;
  _prePlaced = prePlaced;
  // Kept as a copy, because finish() and stop() need it after play() has returned.
  _shown = input.shown;

  // The pre-placed stones as they lay before the shot, each side counted from 0.
  std::vector<DmStaticStone> statics;
  std::vector<std::pair<QString, QPointF>> staticSpots;
  if (_prePlaced) {
    for (const StonePosition& p : input.previous) {
      if (p.stoneNumber) continue;
      statics.push_back(DmStaticStone::fromPosition(p));
      staticSpots.emplace_back(sideOf(p.team), pixelsOn(p, size));
    }
  }
  // The owner shows the positions before the shot (and their pre-placed stones) first, so the
  // board operations below land on the board as it will be drawn.
  setReplaying(true);
  if (!statics.empty() && _callbacks.onStaticStones) _callbacks.onStaticStones(statics);
  // Each side starts at 0 and its count rises after use: red, yellow, red get the indexes 0, 0 and
  // 1, in the order of input.previous.
  std::map<QString, int> staticIndex;
  for (const auto& [side, point] : staticSpots) _board.setStaticStonePosition(side, staticIndex[side]++, point);

  if (_prePlaced) {
    _board.resetToPositions(input.previous);
    for (const StonePosition& p : input.previous) {
      // A number beyond a side's stones is kept in the record and never drawn.
      const std::optional<int> number = p.stoneNumber ? drawnStoneNumber(*p.stoneNumber) : std::nullopt;
      if (number) _board.setStonePosition(p.team, *number, pixelsOn(p, size), true);
    }
  } else {
    // With no earlier positions the replay starts from the final ones.
    _board.resetToPositions(input.previous.empty() ? input.shown : input.previous);
  }

  const ReviewStoneShifts stones =
      ReviewStoneShifts::on(size, input.shown, input.previous, input.discipline.rules().pairs);
  const ReviewReplayPlan plan = planReviewReplay(record, stones);
  // A thrown stone numbered beyond a side's stones flies as none of the board's (0).
  const int thrower = drawnStoneNumber(plan.throwerNumber).value_or(0);
  if (thrower > 0) _board.setStonePosition(plan.team, thrower, plan.start, true);

  _controller = std::make_unique<ShotAnimationController>(
      ShotAnimationController::Options{
          .points = plan.points,
          .team = record.team,
          .throwerNumber = thrower,
          .shifts = plan.shifts,
          .shotCategory = record.shotCategory,
          .onState =
              [this](const ShotAnimationState& state) {
                // finish() runs inside the controller's own callback, so it must not replace or
                // delete _controller.
                if (!state.isPlaying) finish();
              },
          .onMove =
              [this](const QString& team, int number, QPointF point, std::optional<bool> revive) {
                onMove(team, number, point, revive.value_or(true));
              },
          .onOut = [this](const QString& team, int number) { onOut(team, number); }},
      _clock);
  _controller->play();
  return true;
}

void ReviewReplay::onMove(const QString& team, int number, QPointF point, bool revive) {
  // With pre-placed stones, numbers from kStaticStoneBase up stand for them: base + 2 is the
  // side's index 2. On other boards the number goes through unchanged.
  if (_prePlaced && number >= kStaticStoneBase) {
    _board.setStaticStonePosition(team, number - static_cast<int>(kStaticStoneBase), point);
  } else {
    _board.setStonePosition(team, number, point, revive);
  }
}

void ReviewReplay::onOut(const QString& team, int number) {
  if (_prePlaced && number >= kStaticStoneBase) {
    _board.markStaticStoneOut(team, number - static_cast<int>(kStaticStoneBase));
  } else {
    _board.markStoneOut(team, number);
  }
}

// With pre-placed stones the board gets the final positions before the owner is told, and the
// static stones are released last. Otherwise the owner is told first, as it may redraw, and the
// final positions are put in afterwards.
void ReviewReplay::finish() {
  if (_prePlaced) {
    _board.resetToPositions(_shown);
    setReplaying(false);
    if (_callbacks.onStaticStones) _callbacks.onStaticStones(std::nullopt);
  } else {
    setReplaying(false);
    _board.invalidatePositions();
    _board.resetToPositions(_shown);
  }
}

void ReviewReplay::stop() {
  // There is nothing to stop before the first play(), and after dispose() the board must not be
  // touched.
  if (!_controller || _disposed) return;
  _controller->stop();
  if (_prePlaced) {
    _board.resetToPositions(_shown);
    setReplaying(false);
    if (_callbacks.onStaticStones) _callbacks.onStaticStones(std::nullopt);
  } else {
    _board.invalidatePositions();
    setReplaying(false);
    _board.resetToPositions(_shown);
  }
}

// Puts no stones back and calls none of the owner's callbacks itself; an owner who wants the final
// stones shown calls stop() first.
void ReviewReplay::dispose() {
  _disposed = true;
  if (_controller) _controller->dispose();
}

void ReviewReplay::setReplaying(bool replaying) {
  // Only a change is reported, so starting again while _replaying is still set does not announce a
  // second start.
  if (replaying == _replaying) return;
  _replaying = replaying;
  if (_callbacks.onReplayingChanged) _callbacks.onReplayingChanged(replaying);
}

}  // namespace brumora
