#pragma once

#include "models/game.h"
#include "models/game_discipline.h"
#include "models/stone_position.h"
#include "board/core/board_reports.h"
#include "board/core/dm_static_stone.h"

#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace brumora {

class BoardContainer;
class BoardWidget;

// How the live screen works its discipline's board.
struct LiveBoardRules {
  // Stored stones read back reach the board with its next inputs; else the board starts over
  // from them at once.
  bool storedStonesWithNextInputs = false;
  // An empty snapshot is taken again once the shot's details are in.
  bool retakesEmptySnapshot = true;
  // The stone in play is the one the board was last told of; else the one the screen names.
  bool activeStoneAsShown = false;
  // The shot call's delivery line starts at the hog spot; else far below the board.
  bool deliversFromHogSpot = false;

  [[nodiscard]] static const LiveBoardRules& of(GameDiscipline discipline);
};

// The board of the live screen as its discipline draws it: the one place where the live screen
// builds and drives a board widget. Points are board pixels.
class LiveBoard {
 public:
  struct Taps {
    std::function<void(QPointF)> onTap;
    std::function<void(QPointF)> onDoubleTap;
  };

  // The board of `discipline` (with the end's pre-placed stones where it has them); `game` gives
  // the stone colours, the button and the guard placement.
  LiveBoard(GameDiscipline discipline, const Game& game, Taps taps);
  LiveBoard(const LiveBoard&) = delete;
  LiveBoard& operator=(const LiveBoard&) = delete;
  ~LiveBoard();

  // None until the board is first shown: it is built with the first values.
  [[nodiscard]] QWidget* widget() const;
  [[nodiscard]] BoardContainer* container() const;
  [[nodiscard]] BoardWidget* board() const;
  // What was shown last.
  [[nodiscard]] const BoardWidgetParams& shown() const { return _shown; }

  // The live values; inputs equal to those shown are not handed over again (each hand-over
  // repaints the whole board). True when that built the board widget: the caller places it.
  bool show(const BoardWidgetParams& params, bool showOutEdgeGlow);
  // The end's power play: where the pre-placed stones stand.
  void setPowerPlaySide(std::optional<DmPowerPlaySide> side) { _powerPlaySide = side; }

  // After the stones were read: the board starts over from them, or from its banks.
  void resetToPositions(const std::vector<StonePosition>& positions);
  void resetToStart();
  // After an undo: the positions shown next are the stored ones the board goes back to, applied
  // even where they equal those shown, every stone where they say (pre-placed stones the user
  // dragged too).
  void invalidatePositionsForUndo();
  // The stones as a delivery's snapshot.
  [[nodiscard]] std::vector<StonePosition> snapshot(const QString& gameId, std::int64_t end,
                                                    std::int64_t shot) const;
  // Whether an empty snapshot is taken again once the shot's details are in.
  [[nodiscard]] bool retakesEmptySnapshot() const { return _rules.retakesEmptySnapshot; }
  // The stone in play (the side's stone of that index, as the live position names it).
  [[nodiscard]] std::optional<QPointF> activeStone(const QString& team, int index) const;
  [[nodiscard]] bool hasActiveStoneMoved() const;
  // Whether the board's stone in play is that side's stone `number` and has left its hog spot.
  [[nodiscard]] bool hasActiveStoneMoved(const QString& team, int number) const;
  // Runs now what the board left for the next frame (the stone in play to its hog spot).
  void placePendingStones();
  void moveActiveStoneTo(QPointF point);
  void returnStoneFromOut(const QString& team, int number, QPointF point, bool isStatic);
  // Where the shot call's delivery line starts on a board of that size.
  [[nodiscard]] QPointF deliveryPoint(QSizeF size) const;

 private:
  GameDiscipline _discipline;
  LiveBoardRules _rules;
  Game _game;
  Taps _taps;
  BoardWidgetParams _shown;
  bool _showOutEdgeGlow = false;
  std::optional<DmPowerPlaySide> _powerPlaySide;
  // Owned by the board area once placed there.
  QPointer<BoardContainer> _container;
};

}  // namespace brumora
