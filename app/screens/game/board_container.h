#pragma once

#include "models/dm_guard_placement.h"
#include "models/game_discipline.h"
#include "board/core/board_reports.h"
#include "board/core/dm_static_stone.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace brumora {

class BoardWidget;
struct BoardWidgetOptions;

// What the live screen hands to the host of its board on every rebuild.
struct BoardContainerParams {
  BoardWidgetParams params;
  bool showOutEdgeGlow = false;
  // Where the end's pre-placed stones stand, on a board that has them.
  DmGuardPlacement placement = DmGuardPlacement::point2Below;
  std::optional<DmPowerPlaySide> powerPlaySide;
  double buttonRadiusMeters = 0.2438;
  QString team1Color = QStringLiteral("red");
  QString team2Color = QStringLiteral("yellow");
  std::function<void(QPointF)> onTap;
  std::function<void(QPointF)> onDoubleTap;
};

// Hosts the live board of a discipline and, where the discipline places stones before an end,
// works out the end's two pre-placed stones for it. They are worked out again only when the
// hammer side, the power-play side or the board size changes, so the board otherwise sees an
// equal list and keeps its stones; a list that only follows a new size is carried over by the
// board like every other stone.
class BoardContainer : public QWidget {
  Q_OBJECT

 public:
  BoardContainer(GameDiscipline discipline, BoardContainerParams params, QWidget* parent = nullptr);

  // Unchanged inputs are not handed over again: each hand-over repaints the whole board.
  void setParams(BoardContainerParams params);
  [[nodiscard]] BoardWidget* board() const { return _board; }
  [[nodiscard]] const std::vector<DmStaticStone>& statics() const { return _statics; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // True when the cached stones were worked out again.
  bool refreshStatics(QSizeF size);
  [[nodiscard]] BoardWidgetOptions options() const;

  BoardContainerParams _params;
  bool _prePlacedStones = false;
  BoardWidget* _board = nullptr;
  std::vector<DmStaticStone> _statics;
  bool _haveStatics = false;
  QString _staticsHammer;
  std::optional<DmPowerPlaySide> _staticsSide;
  QSizeF _staticsSize;
};

}  // namespace brumora
