#pragma once

#include "discipline/discipline.h"
#include "models/shot_record.h"
#include "models/stone_position.h"
#include "board/core/dm_static_stone.h"

#include <QLoggingCategory>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace brumora {

class FrameClock;
class ShotAnimationController;

Q_DECLARE_LOGGING_CATEGORY(lcReviewReplay)

// The board operations a replay uses. Numbers of 100 and above never reach the delivered-stone
// operations: they are the side's pre-placed stone k = number − 100.
class ReviewReplayBoard {
 public:
  virtual ~ReviewReplayBoard() = default;
  virtual void resetToPositions(const std::vector<StonePosition>& positions) = 0;
  virtual void setStonePosition(const QString& team, int number, QPointF point, bool revive) = 0;
  virtual void setStaticStonePosition(const QString& team, int k, QPointF point) = 0;
  virtual void markStoneOut(const QString& team, int number) = 0;
  virtual void markStaticStoneOut(const QString& team, int k) = 0;
  virtual void invalidatePositions() = 0;
};

// What the replay of the selected shot starts from.
struct ReviewReplayInput {
  std::optional<ShotRecord> record;
  std::vector<StonePosition> shown;     // red before yellow
  std::vector<StonePosition> previous;  // red before yellow
  std::optional<QSizeF> boardSize;      // none before the first layout
  // Its looks tell whether the board draws the end's pre-placed stones, its rules how the
  // stones are numbered.
  Discipline discipline;
};

// Replays the selected shot on a board: puts the stones where they lay before the shot, flies the
// thrown stone along its curl path, moves the struck stones wave by wave, and shows the shot's
// stored positions again when the replay ends or is stopped. Each play disposes the previous
// engine; once disposed nothing more reaches the board or the owner.
class ReviewReplay {
 public:
  struct Callbacks {
    // The replay started (true) or ended (false).
    std::function<void(bool replaying)> onReplayingChanged;
    // The pre-placed stones to draw while replaying (the ones before the shot),
    // and none when the replay ends and the shown stones' own are drawn again.
    std::function<void(std::optional<std::vector<DmStaticStone>> stones)> onStaticStones;
  };

  // `board` and `clock` must outlive the replay.
  ReviewReplay(ReviewReplayBoard& board, FrameClock& clock, Callbacks callbacks);
  ~ReviewReplay();
  ReviewReplay(const ReviewReplay&) = delete;
  ReviewReplay& operator=(const ReviewReplay&) = delete;

  // Starts a replay; false when there is no record or no board size yet.
  bool play(const ReviewReplayInput& input);
  // Ends a replay and shows the shown positions; harmless when none runs.
  void stop();
  // Disposes the engine: it reports nothing more, and stop does nothing until the next play.
  void dispose();

  [[nodiscard]] bool isReplaying() const { return _replaying; }
  [[nodiscard]] const ShotAnimationController* controller() const { return _controller.get(); }

 private:
  void onMove(const QString& team, int number, QPointF point, bool revive);
  void onOut(const QString& team, int number);
  void finish();
  void setReplaying(bool replaying);

  ReviewReplayBoard& _board;
  FrameClock& _clock;
  Callbacks _callbacks;
  std::unique_ptr<ShotAnimationController> _controller;
  std::vector<StonePosition> _shown;
  bool _prePlaced = false;  // the board draws the end's pre-placed stones
  bool _replaying = false;
  bool _disposed = false;
};

}  // namespace brumora
