#pragma once

#include "models/game.h"
#include "models/game_discipline.h"
#include "models/stone_position.h"
#include "board/core/board_reports.h"
#include "board/core/dm_static_stone.h"

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace brumora {

class BoardWidget;
class DmBoardContainer;

// The board of the live screen as its discipline draws it: the one place where the live screen
// builds and drives a board widget. Points are board pixels.
class LiveBoard {
 public:
  struct Taps {
    std::function<void(QPointF)> onTap;
    std::function<void(QPointF)> onDoubleTap;
  };

  // The classic board, or the mixed-doubles board with the end's pre-placed stones; `game` gives
  // the stone colours, the button and the guard placement.
  [[nodiscard]] static std::unique_ptr<LiveBoard> create(bool prePlacedStones,
                                                         const Game& game, Taps taps,
                                                         QWidget* parent);
  virtual ~LiveBoard() = default;

  // None until the board is first shown (mixed doubles builds its board with the first values).
  [[nodiscard]] virtual QWidget* widget() const = 0;
  // The classic board widget (none for mixed doubles), and the mixed-doubles host (none for
  // classic).
  [[nodiscard]] virtual BoardWidget* classicBoard() const { return nullptr; }
  [[nodiscard]] virtual DmBoardContainer* dmContainer() const { return nullptr; }
  // What was shown last.
  [[nodiscard]] const BoardWidgetParams& shown() const { return _shown; }

  // The live values; inputs equal to those shown are not handed over again (each hand-over
  // repaints the whole board). True when that built the board widget: the caller places it.
  virtual bool show(const BoardWidgetParams& params, bool showOutEdgeGlow) = 0;
  // The end's power play (mixed doubles): where the pre-placed stones stand.
  virtual void setPowerPlaySide(std::optional<DmPowerPlaySide> side) { (void)side; }

  // After the stones were read: the board starts over from them, or from its banks.
  virtual void resetToPositions(const std::vector<StonePosition>& positions) = 0;
  virtual void resetToStart() = 0;
  // The positions shown next are applied even where they equal those shown.
  virtual void invalidatePositions() = 0;
  // The stones as a delivery's snapshot.
  [[nodiscard]] virtual std::vector<StonePosition> snapshot(const QString& gameId,
                                                           std::int64_t end,
                                                           std::int64_t shot) const = 0;
  // Whether an empty snapshot is taken again once the shot's details are in.
  [[nodiscard]] virtual bool retakesEmptySnapshot() const = 0;
  // The stone in play (the side's stone of that index, as the live position names it).
  [[nodiscard]] virtual std::optional<QPointF> activeStone(const QString& team,
                                                           int index) const = 0;
  [[nodiscard]] virtual bool hasActiveStoneMoved() const = 0;
  virtual void moveActiveStoneTo(QPointF point) = 0;
  virtual void returnStoneFromOut(const QString& team, int number, QPointF point,
                                  bool isStatic) = 0;
  // Where the shot call's delivery line starts on a board of that size.
  [[nodiscard]] virtual QPointF deliveryPoint(QSizeF size) const = 0;

 protected:
  BoardWidgetParams _shown;
};

}  // namespace brumora
