#pragma once

#include "models/curling_stone_colors.h"
#include "models/end_score.h"
#include "board/core/scoreboard_cells.h"

#include <QColor>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace brumora {

// What a host hands to the scoreboard. `scoreForEnd` is read for every end on each new set of
// values: hand over a lookup, not a scan of a list.
struct CurlingScoreboardValues {
  int totalEnds = 10;
  int currentEnd = 1;
  int extraEnds = 0;
  std::map<int, QString> powerPlayEnds;  // end -> "red" / "yellow"; empty for classic games
  QString redName;
  QString yellowName;
  QColor redColor = QColor::fromRgba(CurlingStoneColors::kRed);
  QColor yellowColor = QColor::fromRgba(CurlingStoneColors::kYellow);
  QString hammerTeamColor = QStringLiteral("yellow");  // the hammer in end 1
  QString currentHammer = QStringLiteral("yellow");    // the hammer in `currentEnd`
  int redTotal = 0;
  int yellowTotal = 0;
  std::function<std::optional<EndScore>(int end)> scoreForEnd;
  // A tap on an end; the scoreboard does not wait for what it starts.
  std::function<void(int end)> onEndTap;
};

// The end-by-end score of one game: a table of all ends from 520 pixels, else a fixed column of
// names and totals beside a horizontally scrolling strip of ends. It changes nothing itself.
class CurlingScoreboard : public QWidget {
  Q_OBJECT

 public:
  explicit CurlingScoreboard(CurlingScoreboardValues values, QWidget* parent = nullptr);

  void setValues(CurlingScoreboardValues values);
  [[nodiscard]] const CurlingScoreboardValues& values() const { return _values; }
  // Set by a host whose parent does not bound the width (a dialog's content): the scoreboard is
  // then the window's width less 48, or 320 in a window of 48 pixels or less.
  void setUnboundedParent(bool unbounded);
  [[nodiscard]] bool isUnboundedParent() const { return _unbounded; }

  // The table from 520 pixels while each end keeps a column its label fits in; else the strip,
  // which scrolls through any number of ends.
  [[nodiscard]] ScoreboardForm form() const;
  [[nodiscard]] int endCount() const { return int(_cells.size()); }
  [[nodiscard]] QString endLabel(int end) const;
  [[nodiscard]] ScoreCellContent cellContent(int end, GameSide side) const;

  // The strip's scroll (narrow form) and how far it can go.
  [[nodiscard]] int scrollOffset() const { return _scroll; }
  [[nodiscard]] int maxScrollOffset() const;

  // Areas in the scoreboard's coordinates (narrow form: as scrolled now).
  [[nodiscard]] QRect endLabelRect(int end) const;
  [[nodiscard]] QRect cellRect(int end, GameSide side) const;
  [[nodiscard]] QRect nameRect(GameSide side) const;
  [[nodiscard]] QRect totalRect(GameSide side) const;
  // A side's name as written: whole, or cut with an ellipsis where its column is too narrow.
  [[nodiscard]] QString shownName(GameSide side) const;

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  struct EndCells {
    ScoreCellContent red;
    ScoreCellContent yellow;
  };
  struct WideColumns {
    int first = 0;
    double end = 0;
    int total = 0;
  };

  void rebuild();
  void followWindow();
  void formMaybeChanged();
  void scheduleFirstScroll();
  void setScroll(int offset);
  [[nodiscard]] WideColumns wideColumns() const;
  [[nodiscard]] QRect endColumnRect(int end) const;
  [[nodiscard]] QRect stripRect() const;
  [[nodiscard]] std::optional<int> endAt(QPoint point) const;
  [[nodiscard]] const ScoreCellContent& cell(int end, GameSide side) const;
  [[nodiscard]] QString fittedName(GameSide side, int room) const;
  [[nodiscard]] int nameRoom(GameSide side) const;

  void paintNarrow(QPainter& p) const;
  void paintWide(QPainter& p) const;
  void paintTeamMarks(QPainter& p, const QRect& row, GameSide side, int dot, bool narrow) const;
  void paintCell(QPainter& p, const QRect& area, const ScoreCellContent& cell, GameSide side) const;

  CurlingScoreboardValues _values;
  std::vector<EndCells> _cells;
  bool _unbounded = false;
  QPointer<QWidget> _watchedWindow;
  std::optional<ScoreboardForm> _shownForm;
  bool _firstScrollDone = false;
  int _scroll = 0;
  QVariantAnimation _scrollAnimation;
  std::optional<QPoint> _pressPoint;
  int _pressScroll = 0;
  bool _dragging = false;
};

// The scoreboard as the live screen's dialog shows it: the same values, 4 pixels of space below.
class ScoreboardCard : public QWidget {
  Q_OBJECT

 public:
  explicit ScoreboardCard(CurlingScoreboardValues values, QWidget* parent = nullptr);

  void setValues(CurlingScoreboardValues values);
  [[nodiscard]] CurlingScoreboard* scoreboard() const { return _scoreboard; }

 private:
  CurlingScoreboard* _scoreboard;
};

}  // namespace brumora
