#pragma once

#include <qcoro/qcorotask.h>

#include <cstdint>

namespace brumora {

class GameScreen;
struct DmTeam;

// The live screen's pairs (a discipline of pairs): the progress page while they are read, their
// exchanges, and the steps when an end begins (pending pairs take over, the hammer side's power
// play). Part of the screen, which owns it and whose pairs session it drives.
class GamePairsFlow {
 public:
  explicit GamePairsFlow(GameScreen& screen) : _screen(screen) {}
  GamePairsFlow(const GamePairsFlow&) = delete;
  GamePairsFlow& operator=(const GamePairsFlow&) = delete;

  // Shows the progress page and reads the pairs once it is shown; the game opens after them.
  void buildLoadingPage();
  // The board's pre-placed stones and the bars follow the pairs' state.
  void pairsChanged();
  // A delivery was undone: the pairs as they were before it.
  void deliveryUndone(std::int64_t end, std::int64_t shot);
  // An undo took the position back into an earlier end: the pairs as that end played them.
  void returnToEnd();
  // The pairs' lineup sheet.
  QCoro::Task<> openPairsSheet(bool midEnd);

 private:
  void restorePairs();
  // The live position changed: pending pairs and the power-play question when an end begins.
  void onPairsPosition(std::int64_t end, std::int64_t shot);
  void beginPairsEnd(std::int64_t end, std::int64_t shot);
  QCoro::Task<> askPowerPlay(std::int64_t end, std::int64_t shot);
  void exchangePairs(const DmTeam& newRed, const DmTeam& newYellow, bool immediate);
  void showPairsSnackbar();

  GameScreen& _screen;
};

}  // namespace brumora
