#pragma once

#include <qcoro/qcorotask.h>

#include <cstdint>

namespace brumora {

class GameScreen;

// The live screen's way to the end of a game (the check after the regular ends, the tie, the
// finish flag, the summary) and its classic lineups (substitutions now or at the next end). Part
// of the screen, which owns it.
class GameEndFlow {
 public:
  explicit GameEndFlow(GameScreen& screen) : _screen(screen) {}
  GameEndFlow(const GameEndFlow&) = delete;
  GameEndFlow& operator=(const GameEndFlow&) = delete;

  // After an end's last delivery and its stored score: the tie question and the finish once the
  // regular ends are played. True when the screen has left for the summary.
  QCoro::Task<bool> checkAfterEndCompleted(std::int64_t endNumber);
  // The scoreboard's finish flag.
  QCoro::Task<> onEndGamePressed();
  // A completed game leaves with its final score worked out again from its stored end scores.
  void refreshCompletedScore();

  [[nodiscard]] bool canSubstitute() const;
  QCoro::Task<> openSubstitution();
  void applyPendingSubstitutionsIfAny();

 private:
  // Stores the game as completed and leaves for the summary (or back to the one that opened
  // the screen). False when the store refused it: the screen stays.
  QCoro::Task<bool> navigateToMatchSummary();

  GameScreen& _screen;
};

}  // namespace brumora
