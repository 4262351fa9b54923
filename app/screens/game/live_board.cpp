/*
 * Wraps the board widget of the live screen and hides where the disciplines' boards differ. show()
 * builds the container on its first call and afterwards only updates its parameters; until then
 * board() is null, and the calls that need it do nothing or return an empty or false result. The
 * differences sit in a table of LiveBoardRules whose row is chosen once in the constructor, and
 * the methods branch on its flags instead of on the discipline.
 */
#include "screens/game/live_board.h"

#include "board/board_widget.h"
#include "board/core/shot_call_geometry.h"
#include "screens/game/board_container.h"
#include "sheet/sheet_geometry.h"

#include <iterator>

namespace brumora {

namespace {

// Each discipline's live board, in the order of GameDiscipline: classic, mixed doubles.
constexpr LiveBoardRules kLiveBoardRules[] = {
    {},
    {.storedStonesWithNextInputs = true,
     .retakesEmptySnapshot = false,
     .activeStoneAsShown = true,
     .deliversFromHogSpot = true},
};
// of() indexes the table with the enum's value, so a new discipline needs its own row.
static_assert(std::size(kLiveBoardRules) == 2, "one live board per discipline");

}  // namespace

const LiveBoardRules& LiveBoardRules::of(GameDiscipline discipline) {
  return kLiveBoardRules[static_cast<int>(discipline)];
}

LiveBoard::LiveBoard(GameDiscipline discipline, const Game& game, Taps taps)
    : _discipline(discipline),
      _rules(LiveBoardRules::of(discipline)),
      _game(game),
      _taps(std::move(taps)) {}

LiveBoard::~LiveBoard() = default;

QWidget* LiveBoard::widget() const { return _container; }

BoardContainer* LiveBoard::container() const { return _container; }

BoardWidget* LiveBoard::board() const {
  return _container != nullptr ? _container->board() : nullptr;
}

bool LiveBoard::show(const BoardWidgetParams& params, bool showOutEdgeGlow) {
  // Kept because activeStone() may have to answer from what was last shown.
  _shown = params;
  BoardContainerParams p{.params = _shown,
                         .showOutEdgeGlow = showOutEdgeGlow,
                         .placement = _game.dmGuardPlacement(),
                         .powerPlaySide = _powerPlaySide,
                         .buttonRadiusMeters = sheet::buttonRadiusMeters(_game.buttonRadiusFeet),
                         .team1Color = _game.team1Color,
                         .team2Color = _game.team2Color,
                         .onTap = _taps.onTap,
                         .onDoubleTap = _taps.onDoubleTap};
  if (_container != nullptr) {
    _container->setParams(std::move(p));
    return false;
  }
  // Built without a parent here; the true result tells the caller that widget() is new and has to
  // be placed.
  _container = new BoardContainer(_discipline, std::move(p));
  return true;
}

void LiveBoard::resetToPositions(const std::vector<StonePosition>& positions) {
  // An empty list means the start position in both disciplines, so it is tested before the rule
  // under which stored positions are ignored.
  if (positions.empty()) return resetToStart();
  if (_rules.storedStonesWithNextInputs) return;
  if (BoardWidget* b = board()) b->resetToPositions(positions);
}

void LiveBoard::resetToStart() {
  if (BoardWidget* b = board()) b->resetToStart();
}

void LiveBoard::invalidatePositionsForUndo() {
  if (BoardWidget* b = board()) b->invalidatePositionsForUndo();
}

std::vector<StonePosition> LiveBoard::snapshot(const QString& gameId, std::int64_t end,
                                               std::int64_t shot) const {
  BoardWidget* b = board();
  if (b == nullptr) return {};
  return b->exportPositionsForShot(gameId, static_cast<int>(end), static_cast<int>(shot));
}

std::optional<QPointF> LiveBoard::activeStone(const QString& team, int index) const {
  BoardWidget* b = board();
  if (b == nullptr) return std::nullopt;
  if (!_rules.activeStoneAsShown) return b->getStonePosition(team, index);
  // From here the arguments are ignored and the last shown stone counts. Stone numbers start at 1
  // and board indexes at 0: stone 3 with no team set is looked up as red, index 2.
  if (!_shown.activeStoneNumber) return std::nullopt;
  return b->getStonePosition(_shown.activeTeam.value_or(QStringLiteral("red")),
                             *_shown.activeStoneNumber - 1);
}

bool LiveBoard::hasActiveStoneMoved() const {
  BoardWidget* b = board();
  return b != nullptr && b->hasActiveStoneMoved();
}

bool LiveBoard::hasActiveStoneMoved(const QString& team, int number) const {
  BoardWidget* b = board();
  if (b == nullptr) return false;
  // The answer is true only while the board shows exactly this stone; an unset active team falls
  // back to the current one, and case is ignored, so Red matches red.
  const BoardWidgetOptions& shown = b->options();
  return shown.activeStoneNumber == number &&
         shown.activeTeam.value_or(shown.currentTeam).compare(team, Qt::CaseInsensitive) == 0 &&
         b->hasActiveStoneMoved();
}

void LiveBoard::placePendingStones() {
  if (BoardWidget* b = board()) b->placePendingActiveStone();
}

void LiveBoard::moveActiveStoneTo(QPointF point) {
  if (BoardWidget* b = board()) b->moveActiveStoneTo(point);
}

void LiveBoard::returnStoneFromOut(const QString& team, int number, QPointF point,
                                   bool isStatic) {
  if (BoardWidget* b = board()) b->returnStoneFromOut(team, number, isStatic, point);
}

QPointF LiveBoard::deliveryPoint(QSizeF size) const {
  if (!_rules.deliversFromHogSpot) return shotCallDeliveryPoint(size);
  // The point lies on the center line, 0.9 stone diameters above the bottom edge: with a size of
  // 400 by 800 and a diameter of 20 it would be (200, 782).
  const double d = SheetGeometry::fromSize(size).stoneDiameter;
  return {size.width() / 2, size.height() - 2.2 * d + 1.3 * d};
}

}  // namespace brumora
