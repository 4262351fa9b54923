#pragma once

#include "board/core/board_reports.h"
#include "board/core/dm_static_stone.h"
#include "models/game_discipline.h"
#include "sheet/sheet_geometry.h"
#include "board/sheet_painter.h"
#include "board/stone_painter.h"

#include <QPixmap>
#include <QPointF>
#include <QString>
#include <QTimer>
#include <QTransform>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace brumora {

class BoardModel;
class OutEdgeGlow;
struct BoardStone;

// Everything a screen hands to a recording board. Reports and points are board pixels: the
// board's own rectangle, whatever way it is shown.
struct BoardWidgetOptions {
  QString currentTeam = QStringLiteral("red");
  BoardPositions positions;
  BoardReports reports;
  bool isLive = true;
  std::optional<int> activeStoneNumber;
  std::optional<QString> activeTeam;
  bool showOutEdgeGlow = false;
  bool isRotated = false;
  double buttonRadiusMeters = sheet::buttonRadiusMeters(1.6);
  std::optional<QString> team1Color;  // the "red" side's stone colour name
  std::optional<QString> team2Color;  // the "yellow" side's
  // The end's pre-placed stones on a board that has them. Another list rebuilds every stone at
  // the same size.
  std::vector<DmStaticStone> staticStones;
  // Taps on the board, for the screen's shot call. An unset double tap moves the active stone.
  std::function<void(QPointF)> onTap;
  std::function<void(QPointF)> onDoubleTap;

  [[nodiscard]] BoardInputs inputs() const;
};

// How a discipline's recording board looks.
struct BoardLook {
  SheetLook sheet;
  // Whether the board glows at its out edges when asked to.
  bool outEdgeGlow = true;

  [[nodiscard]] static const BoardLook& of(GameDiscipline discipline);
};

// The recording board of a discipline: its stones (and the end's pre-placed stones where the
// discipline has them) dragged over the painted sheet. The stones live in a BoardModel; this
// widget maps the pointer onto it (through the half turn when the board is shown rotated) and
// paints. The static sheet is cached, so a drag repaints only what moves.
class BoardWidget : public QWidget {
  Q_OBJECT

 public:
  // A classic board.
  explicit BoardWidget(BoardWidgetOptions options, QWidget* parent = nullptr);
  BoardWidget(GameDiscipline discipline, BoardWidgetOptions options, QWidget* parent = nullptr);
  ~BoardWidget() override;

  // The screen's new inputs, as a rebuild would hand them over.
  void setOptions(BoardWidgetOptions options);
  [[nodiscard]] const BoardWidgetOptions& options() const { return _options; }
  [[nodiscard]] const BoardModel& model() const { return *_model; }

  [[nodiscard]] QPointF toBoard(QPointF widgetPoint) const;
  [[nodiscard]] QPointF toWidget(QPointF boardPoint) const;
  [[nodiscard]] bool isGlowShown() const;
  [[nodiscard]] double glowOpacity() const;

  [[nodiscard]] bool hasActiveStoneMoved() const;
  [[nodiscard]] std::optional<QPointF> getStonePosition(const QString& team, int index) const;
  void moveActiveStoneTo(QPointF point);
  // Puts the stone in play on its hog spot now where that waits for the next frame (a press on
  // the board does so before it is handled).
  void placePendingActiveStone();
  [[nodiscard]] std::vector<StonePosition> exportPositionsForShot(const QString& gameId,
                                                                  int endNumber,
                                                                  int shotNumber) const;
  void resetToPositions(const std::vector<StonePosition>& positions);
  void resetToStart();
  void invalidatePositions();
  void invalidatePositionsForUndo();
  void setStonePosition(const QString& team, int number, QPointF point, bool revive = true);
  void markStoneOut(const QString& team, int number);
  void returnStoneFromOut(const QString& team, int number, QPointF point);
  void placeActiveStoneAtHog(double x, double hogY, double r);
  // The same pre-placed stones worked out for the size the board is about to take: the resize
  // that follows carries every stone over instead of starting the end afresh.
  void setStaticStonesForResize(std::vector<DmStaticStone> staticStones);
  // The k-th (from 0) pre-placed stone of that side, in list order.
  void setStaticStonePosition(const QString& team, int k, QPointF point);
  void markStaticStoneOut(const QString& team, int k);
  // With `isStatic`, the side's first pre-placed stone (the number is not looked at).
  void returnStoneFromOut(const QString& team, int number, bool isStatic, QPointF point);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  [[nodiscard]] StoneLook lookOf(const BoardStone& stone) const;
  // Repaints after the model changed; with `deferHog`, places the active stone on its hog spot
  // after the next frame.
  void modelChanged(bool deferHog);
  void ensureLayout();
  [[nodiscard]] QTransform boardTransform() const;
  [[nodiscard]] bool isDark() const;
  void refreshSheetCache();
  void repaintBoardRects(const std::vector<QRectF>& rects);
  void repaintMovedStones(const std::vector<BoardStone>& before);

  BoardLook _look;
  std::unique_ptr<BoardModel> _model;
  BoardWidgetOptions _options;
  OutEdgeGlow* _glow = nullptr;

  QPixmap _sheetCache;
  std::optional<SheetPaintSpec> _cachedSpec;

  std::optional<int> _pressedStone;
  QPointF _pressPoint;  // board pixels
  QPointF _lastPoint;
  bool _dragging = false;
  bool _releaseEndsDoubleClick = false;
  // A placement of the stone in play waits for the next frame.
  bool _placementPending = false;
  QTimer _tapTimer;
  QPointF _tapPoint;
};

}  // namespace brumora
