#pragma once

#include "board/core/board_reports.h"
#include "screens/game/core/delivery_tracker.h"

#include <QPointF>
#include <QString>

#include <qcoro/qcorotask.h>

#include <vector>

namespace brumora {

class GameScreen;

// What reaches the live screen from its board: taps and double taps setting the shot call, the
// board's reports of moved, pushed and shifted stones and of stones out, the shot call's own
// buttons, and the board's resets after the next frame. All of it feeds the screen's delivery
// record; storing is the delivery recorder's. Part of the screen, which owns it.
class GameBoardInput {
 public:
  explicit GameBoardInput(GameScreen& screen) : _screen(screen) {}
  GameBoardInput(const GameBoardInput&) = delete;
  GameBoardInput& operator=(const GameBoardInput&) = delete;

  // A tap and a double tap on the board, as the board reports them.
  void handleBoardTap(QPointF position);
  void handleBoardDoubleTap(QPointF position);
  // The bottom bar's shot-call buttons.
  void showPreview();
  void resetShotCall();
  void toggleRotation();

  // What the board reports, handed to it with its values.
  [[nodiscard]] BoardReports boardReports();
  // The stone the record will name has moved.
  [[nodiscard]] bool isActiveStoneMoved() const;

  // The board starts over after the next frame: from the session's stones, or from its banks.
  enum class BoardReset { toPositions, toStart };
  void resetBoardAfterNextFrame(BoardReset reset);
  // An empty board for a new end.
  void resetBoardForNewEnd();
  // Whatever the board has not been handed yet of the session's position (the stone in play,
  // the stones, a reset) is handed over now: before input reaches the board or "Next shot".
  void showSessionOnBoard();

 private:
  [[nodiscard]] DeliveryContext deliveryContext() const;
  QCoro::Task<> onStoneOut(QString team, int number, QPointF from, QPointF to, bool isStatic);
  void returnStoneFromOut(const QString& team, int number, QPointF position, bool isStatic);
  void runBoardResets();

  GameScreen& _screen;
  // The board's resets waiting for the next frame, in order.
  std::vector<BoardReset> _boardResets;
};

}  // namespace brumora
