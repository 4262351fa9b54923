#include "screens/game/live_board.h"

#include "board/core/shot_call_geometry.h"
#include "screens/game/dm_board_container.h"
#include "board/board_widget.h"
#include "sheet/sheet_geometry.h"

#include <QPointer>

#include <algorithm>

namespace brumora {
namespace {

double buttonRadiusOf(const Game& game) { return sheet::buttonRadiusMeters(game.buttonRadiusFeet); }

class ClassicLiveBoard final : public LiveBoard {
 public:
  ClassicLiveBoard(const Game& game, Taps taps, QWidget* parent) : _game(game) {
    BoardWidgetOptions options;
    options.onTap = std::move(taps.onTap);
    options.onDoubleTap = std::move(taps.onDoubleTap);
    _board = new BoardWidget(std::move(options), parent);
  }

  QWidget* widget() const override { return _board; }
  BoardWidget* classicBoard() const override { return _board; }

  bool show(const BoardWidgetParams& params, bool showOutEdgeGlow) override {
    _shown = params;
    const BoardWidgetOptions& was = _board->options();
    const double buttonRadius = buttonRadiusOf(_game);
    const bool same = was.currentTeam == params.currentTeam &&
                      was.positions.revision == params.positions.revision &&
                      was.activeStoneNumber == params.activeStoneNumber &&
                      was.activeTeam == params.activeTeam &&
                      was.showOutEdgeGlow == showOutEdgeGlow && was.isRotated == params.isRotated &&
                      was.buttonRadiusMeters == buttonRadius &&
                      was.team1Color == _game.team1Color && was.team2Color == _game.team2Color;
    // The reports are handed over with the first inputs; the board keeps them.
    if (same && _reportsGiven) return false;
    BoardWidgetOptions options =
        liveBoardOptions(was, params, buttonRadius, _game.team1Color, _game.team2Color);
    options.showOutEdgeGlow = showOutEdgeGlow;
    _reportsGiven = true;
    _board->setOptions(std::move(options));
    return false;
  }

  void resetToPositions(const std::vector<StonePosition>& positions) override {
    if (positions.empty()) {
      _board->resetToStart();
    } else {
      _board->resetToPositions(positions);
    }
  }
  void resetToStart() override { _board->resetToStart(); }
  void invalidatePositions() override { _board->invalidatePositions(); }
  std::vector<StonePosition> snapshot(const QString& gameId, std::int64_t end,
                                      std::int64_t shot) const override {
    return _board->exportPositionsForShot(gameId, static_cast<int>(end), static_cast<int>(shot));
  }
  bool retakesEmptySnapshot() const override { return true; }
  std::optional<QPointF> activeStone(const QString& team, int index) const override {
    return _board->getStonePosition(team, index);
  }
  bool hasActiveStoneMoved() const override { return _board->hasActiveStoneMoved(); }
  void moveActiveStoneTo(QPointF point) override { _board->moveActiveStoneTo(point); }
  void returnStoneFromOut(const QString& team, int number, QPointF point, bool isStatic) override {
    (void)isStatic;
    _board->returnStoneFromOut(team, number, point);
  }
  QPointF deliveryPoint(QSizeF size) const override { return shotCallDeliveryPoint(size); }

 private:
  Game _game;
  BoardWidget* _board = nullptr;
  bool _reportsGiven = false;
};

// The stone diameter of the mixed-doubles sheet drawn on a board of that size.
double dmStoneDiameter(QSizeF size) { return SheetGeometry::fromSize(size).stoneDiameter; }

class DmLiveBoard final : public LiveBoard {
 public:
  DmLiveBoard(const Game& game, Taps taps) : _game(game), _taps(std::move(taps)) {}

  QWidget* widget() const override { return _container; }
  DmBoardContainer* dmContainer() const override { return _container; }

  bool show(const BoardWidgetParams& params, bool showOutEdgeGlow) override {
    (void)showOutEdgeGlow;
    _shown = params;
    if (_container != nullptr) {
      _container->setParams(containerParams());
      return false;
    }
    _container = new DmBoardContainer(containerParams());
    return true;
  }
  void setPowerPlaySide(std::optional<DmPowerPlaySide> side) override { _powerPlaySide = side; }

  // Stored stones reach the board with the next inputs; only an empty list starts it over.
  void resetToPositions(const std::vector<StonePosition>& positions) override {
    if (positions.empty()) resetToStart();
  }
  void resetToStart() override {
    if (BoardWidget* b = board()) b->resetToStart();
  }
  void invalidatePositions() override {
    if (BoardWidget* b = board()) b->invalidatePositions();
  }
  std::vector<StonePosition> snapshot(const QString& gameId, std::int64_t end,
                                      std::int64_t shot) const override {
    BoardWidget* b = board();
    if (b == nullptr) return {};
    return b->exportPositionsForShot(gameId, static_cast<int>(end), static_cast<int>(shot));
  }
  bool retakesEmptySnapshot() const override { return false; }
  std::optional<QPointF> activeStone(const QString& team, int index) const override {
    (void)team;
    (void)index;
    // The stone the board was last told is in play.
    BoardWidget* b = board();
    if (b == nullptr || !_shown.activeStoneNumber) return std::nullopt;
    return b->getStonePosition(_shown.activeTeam.value_or(QStringLiteral("red")),
                                     *_shown.activeStoneNumber - 1);
  }
  bool hasActiveStoneMoved() const override {
    BoardWidget* b = board();
    return b != nullptr && b->hasActiveStoneMoved();
  }
  void moveActiveStoneTo(QPointF point) override {
    if (BoardWidget* b = board()) b->moveActiveStoneTo(point);
  }
  void returnStoneFromOut(const QString& team, int number, QPointF point, bool isStatic) override {
    if (BoardWidget* b = board()) b->returnStoneFromOut(team, number, isStatic, point);
  }
  QPointF deliveryPoint(QSizeF size) const override {
    const double d = dmStoneDiameter(size);
    return {size.width() / 2, size.height() - 2.2 * d + 1.3 * d};
  }

 private:
  [[nodiscard]] BoardWidget* board() const {
    return _container != nullptr ? _container->board() : nullptr;
  }
  [[nodiscard]] DmBoardContainerParams containerParams() const {
    return {.params = _shown,
            .placement = _game.dmGuardPlacement(),
            .powerPlaySide = _powerPlaySide,
            .buttonRadiusMeters = buttonRadiusOf(_game),
            .team1Color = _game.team1Color,
            .team2Color = _game.team2Color,
            .onTap = _taps.onTap,
            .onDoubleTap = _taps.onDoubleTap};
  }

  Game _game;
  Taps _taps;
  std::optional<DmPowerPlaySide> _powerPlaySide;
  // Owned by the board area once placed there.
  QPointer<DmBoardContainer> _container;
};

}  // namespace

std::unique_ptr<LiveBoard> LiveBoard::create(bool prePlacedStones, const Game& game, Taps taps,
                                             QWidget* parent) {
  if (prePlacedStones) {
    return std::make_unique<DmLiveBoard>(game, std::move(taps));
  }
  return std::make_unique<ClassicLiveBoard>(game, std::move(taps), parent);
}

}  // namespace brumora
