/*
 * Turns the live screen's parameters into the board's options and keeps a cached list of
 * pre-placed stones for them. The constructor, setParams and resizeEvent each call refreshStatics
 * first, because options() reads the cached list, and the latter two decide from its result what
 * the board has to be told. The board fills the whole container.
 */
#include "screens/game/board_container.h"

#include "board/board_widget.h"
#include "board/core/board_model.h"

#include <QResizeEvent>

namespace brumora {

BoardContainer::BoardContainer(GameDiscipline discipline, BoardContainerParams params,
                               QWidget* parent)
    : QWidget(parent),
      _params(std::move(params)),
      _prePlacedStones(BoardRules::of(discipline).prePlacedStones) {
  setObjectName(QStringLiteral("boardContainer"));
  // The list must be worked out before options() is read for the new board. The size is the one
  // before layout; a later resize works the stones out again.
  refreshStatics(QSizeF(size()));
  _board = new BoardWidget(discipline, options(), this);
  _board->setObjectName(QStringLiteral("board"));
  _board->setGeometry(rect());
}

BoardWidgetOptions BoardContainer::options() const {
  const BoardWidgetParams& p = _params.params;
  return {.currentTeam = p.currentTeam,
          .positions = p.positions,
          .reports = p.reports,
          .isLive = true,
          .activeStoneNumber = p.activeStoneNumber,
          .activeTeam = p.activeTeam,
          .showOutEdgeGlow = _params.showOutEdgeGlow,
          .isRotated = p.isRotated,
          .buttonRadiusMeters = _params.buttonRadiusMeters,
          .team1Color = _params.team1Color,
          .team2Color = _params.team2Color,
          .staticStones = _statics,
          .onTap = _params.onTap,
          .onDoubleTap = _params.onDoubleTap};
}

bool BoardContainer::refreshStatics(QSizeF size) {
  // No pre-placed stones on this board, or no size yet to place them on.
  if (!_prePlacedStones || size.width() <= 0 || size.height() <= 0) return false;
  const QString& hammer = _params.params.hammerTeam;
  if (_haveStatics && hammer == _staticsHammer && _params.powerPlaySide == _staticsSide &&
      size == _staticsSize) {
    return false;
  }
  _statics = _params.powerPlaySide
                 ? buildPowerPlayStones(size, hammer, _params.placement, *_params.powerPlaySide)
                 : buildStaticStones(size, hammer, _params.placement);
  _haveStatics = true;
  _staticsHammer = hammer;
  _staticsSide = _params.powerPlaySide;
  _staticsSize = size;
  return true;
}

void BoardContainer::setParams(BoardContainerParams params) {
  const BoardWidgetParams& was = _params.params;
  const BoardWidgetParams& now = params.params;
  // The comparison has to come before the move below, since it reads the old and the new
  // parameters in place. Positions are compared by revision, not stone by stone. A field the board
  // should react to on its own has to be part of this comparison.
  const bool same = was.currentTeam == now.currentTeam &&
                    was.positions.revision == now.positions.revision &&
                    was.activeStoneNumber == now.activeStoneNumber &&
                    was.activeTeam == now.activeTeam && was.isRotated == now.isRotated &&
                    was.hammerTeam == now.hammerTeam &&
                    _params.showOutEdgeGlow == params.showOutEdgeGlow &&
                    _params.powerPlaySide == params.powerPlaySide &&
                    _params.placement == params.placement &&
                    _params.buttonRadiusMeters == params.buttonRadiusMeters &&
                    _params.team1Color == params.team1Color &&
                    _params.team2Color == params.team2Color;
  _params = std::move(params);
  // size() can already be newer than the cached size, as Qt holds back the resize event of a
  // hidden widget, so equal inputs can still bring a new list.
  const bool recomputed = refreshStatics(QSizeF(size()));
  if (same && !recomputed) return;
  _board->setOptions(options());
}

void BoardContainer::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The old key is copied because refreshStatics overwrites it, and the choice below needs to know
  // whether the hammer or the side changed too.
  const QString hammer = _staticsHammer;
  const std::optional<DmPowerPlaySide> side = _staticsSide;
  const bool had = _haveStatics;
  if (refreshStatics(QSizeF(event->size()))) {
    // Only the size changed: the board carries its stones over when it takes the new size.
    if (had && hammer == _staticsHammer && side == _staticsSide) {
      _board->setStaticStonesForResize(_statics);
    } else {
      _board->setOptions(options());
    }
  }
  // This comes last so that the board has the list for the new size before it takes that size.
  _board->setGeometry(rect());
}

}  // namespace brumora
