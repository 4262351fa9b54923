/*
 * Hosts the double mixed board and keeps its options and its pre-placed stones in step with the
 * parameters and the widget's size. New parameters come through setParams and new sizes through
 * resizeEvent; both ask refreshStatics whether the stones had to be placed again, and the board is
 * told accordingly.
 */
#include "screens/game/dm_board_container.h"

#include "board/board_widget.h"

#include <QResizeEvent>

namespace brumora {

DmBoardContainer::DmBoardContainer(DmBoardContainerParams params, QWidget* parent)
    : QWidget(parent), _params(std::move(params)) {
  setObjectName(QStringLiteral("dmBoardContainer"));
  // Comes before the board is made, because options() hands the placed stones to its constructor.
  refreshStatics(QSizeF(size()));
  _board = new BoardWidget(GameDiscipline::doubleMixed, options(), this);
  _board->setObjectName(QStringLiteral("dmBoard"));
  _board->setGeometry(rect());
}

// Only the live fields are overwritten; whatever else `base` carries, such as tap callbacks or
// static stones, passes through unchanged.
BoardWidgetOptions liveBoardOptions(BoardWidgetOptions base, const BoardWidgetParams& params,
                                    double buttonRadiusMeters, const QString& team1Color,
                                    const QString& team2Color) {
  base.currentTeam = params.currentTeam;
  base.positions = params.positions;
  base.reports = params.reports;
  base.isLive = true;
  base.activeStoneNumber = params.activeStoneNumber;
  base.activeTeam = params.activeTeam;
  base.isRotated = params.isRotated;
  base.buttonRadiusMeters = buttonRadiusMeters;
  base.team1Color = team1Color;
  base.team2Color = team2Color;
  return base;
}

BoardWidgetOptions DmBoardContainer::options() const {
  BoardWidgetOptions o = liveBoardOptions({}, _params.params, _params.buttonRadiusMeters,
                                          _params.team1Color, _params.team2Color);
  o.onTap = _params.onTap;
  o.onDoubleTap = _params.onDoubleTap;
  o.staticStones = _statics;
  return o;
}

// Returns true only when the stones were placed anew. The cache is keyed by hammer, power play
// side and size, and an empty size leaves it untouched.
bool DmBoardContainer::refreshStatics(QSizeF size) {
  // No size yet: nothing to place the stones on.
  if (size.width() <= 0 || size.height() <= 0) return false;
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

void DmBoardContainer::setParams(DmBoardContainerParams params) {
  const BoardWidgetParams& was = _params.params;
  const BoardWidgetParams& now = params.params;
  // Unchanged inputs are not handed over again: each hand-over repaints the whole board.
  const bool same = was.currentTeam == now.currentTeam &&
                    was.positions.revision == now.positions.revision &&
                    was.activeStoneNumber == now.activeStoneNumber &&
                    was.activeTeam == now.activeTeam && was.isRotated == now.isRotated &&
                    was.hammerTeam == now.hammerTeam &&
                    _params.powerPlaySide == params.powerPlaySide &&
                    _params.placement == params.placement &&
                    _params.buttonRadiusMeters == params.buttonRadiusMeters &&
                    _params.team1Color == params.team1Color &&
                    _params.team2Color == params.team2Color;
  // `was` and `now` refer into the old and the new parameters, so the comparison has to be
  // finished before this move.
  _params = std::move(params);
  const bool recomputed = refreshStatics(QSizeF(size()));
  if (same && !recomputed) return;
  _board->setOptions(options());
}

void DmBoardContainer::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Copied first, as refreshStatics overwrites the members. Hammer or side can differ here too: a
  // setParams at zero width stores the new hammer in the parameters but leaves the cache alone, so
  // the next resize finds both changes and hands over full options.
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
  // The geometry comes last, so the board already holds the stones for the new size when it is
  // resized.
  _board->setGeometry(rect());
}

}  // namespace brumora
