#pragma once

#include "models/end_score.h"
#include "models/game_state.h"
#include "models/shot_record.h"
#include "models/stone_position.h"

#include <QPointF>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace brumora {

class GameScreen;

// How the live screen stores what is played: "Next shot" asks the shot details and stores the
// delivery with the board's snapshot through the game session, an end's last delivery asks its
// score, and undo takes the last delivery back. Part of the screen, which owns it.
class GameDeliveryRecorder {
 public:
  explicit GameDeliveryRecorder(GameScreen& screen) : _screen(screen) {}
  GameDeliveryRecorder(const GameDeliveryRecorder&) = delete;
  GameDeliveryRecorder& operator=(const GameDeliveryRecorder&) = delete;

  QCoro::Task<> onNextShot();
  QCoro::Task<> undoLastShot();
  // A tap on an end of the scoreboard, or an end's last delivery. Whether a score was stored (a
  // dismissed dialog or a failed write stores none).
  QCoro::Task<bool> editScoreForEnd(std::int64_t endNumber);

 private:
  // Before a score is stored in a discipline of pairs: power plays it would leave with the side
  // no longer holding their end's hammer are settled as the coach chooses. False when the coach
  // cancelled, or the calls could not be changed: the score is then not stored.
  QCoro::Task<bool> settlePowerPlays(EndScore score);

  // What "Next shot" holds while the shot details dialog is open.
  struct PendingDelivery {
    GameState at;
    std::vector<StonePosition> snapshot;
    std::optional<QPointF> activeStone;
    std::optional<QPointF> stoneEnd;
  };
  [[nodiscard]] PendingDelivery pendingDelivery();
  QCoro::Task<std::optional<ShotRecord>> askShotDetails(const PendingDelivery& pending);
  // Stores the chosen details as the pending delivery; a failure is shown and answers false.
  bool storeDelivery(PendingDelivery& pending, const ShotRecord& chosen);
  // After an end's last delivery: its score, the finish once the regular ends are played, then
  // the next end; recording stops at the end of it.
  QCoro::Task<> completeEnd(std::int64_t endNumber);
  // The steps when the live position has entered a new end: an empty board, pending lineups.
  void startNewEnd();
  void resetForNextShot();
  // The board's stones as a delivery's snapshot.
  [[nodiscard]] std::vector<StonePosition> exportSnapshot(std::int64_t end, std::int64_t shot) const;

  GameScreen& _screen;
};

}  // namespace brumora
