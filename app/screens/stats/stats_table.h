#pragma once

// The statistics tables: a grid of cell widgets with thin inner rules, a tinted header row and
// tinted first column, columns as wide as their widest cell (or all equal), and the three cell
// builders every statistics table uses.

#include <QLabel>
#include <QList>
#include <QWidget>

#include <optional>

class QScrollArea;

namespace brumora {

class StatsTable : public QWidget {
  Q_OBJECT

 public:
  // With `equalColumns` the table fills its width in columns of one width; otherwise each
  // column takes its widest cell and the table is as wide as their sum.
  StatsTable(int rows, int columns, bool equalColumns, QWidget* parent = nullptr);

  // Takes `cell` (reparented). With an alignment the cell keeps its size hint and sits aligned
  // in its box; without one it fills the box.
  void setCell(int row, int column, QWidget* cell, std::optional<Qt::Alignment> align = {});
  [[nodiscard]] QWidget* cell(int row, int column) const;
  [[nodiscard]] int rowCount() const { return _rows; }
  [[nodiscard]] int columnCount() const { return _columns; }

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;
  [[nodiscard]] bool hasHeightForWidth() const override { return false; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Cell {
    QWidget* widget = nullptr;
    std::optional<Qt::Alignment> align;
  };
  [[nodiscard]] QList<int> naturalColumnWidths() const;
  [[nodiscard]] QList<int> rowHeights() const;
  [[nodiscard]] QList<int> columnWidths() const;
  void layoutCells();

  int _rows;
  int _columns;
  bool _equalColumns;
  QList<Cell> _cells;
};

// A table that scrolls sideways when wider than the room it gets, as tall as the table (plus
// the scroll bar while one is needed).
class SidewaysScroller : public QWidget {
  Q_OBJECT

 public:
  explicit SidewaysScroller(QWidget* content, QWidget* parent = nullptr);
  [[nodiscard]] QScrollArea* area() const { return _area; }
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void fitHeight();
  QScrollArea* _area;
  QWidget* _content;
};

// Bold small text, centred, at least 78 wide.
[[nodiscard]] QLabel* tableHeaderCell(const QString& text);
// Semi-bold small text in the secondary colour, at least 92 wide (on the tinted first column).
[[nodiscard]] QLabel* tableMetricCell(const QString& text);
// Semi-bold small text, centred, at least 58 wide.
[[nodiscard]] QLabel* difficultyCell(const QString& text);
// Small text, centred (the turn table's value cells).
[[nodiscard]] QLabel* tableValueCell(const QString& text);

// A mean percent on a rounded pill coloured by its band (green, amber, red, neutral for none),
// in the dark variants in a dark theme; colours are read when painting.
class PercentPill : public QWidget {
  Q_OBJECT

 public:
  PercentPill(std::optional<double> percent, const QString& text, QWidget* parent = nullptr);
  [[nodiscard]] QString text() const { return _text; }
  [[nodiscard]] std::optional<double> percent() const { return _percent; }
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }
  // The badge colours in the current theme.
  [[nodiscard]] QPair<QColor, QColor> colors() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<double> _percent;
  QString _text;
};

}  // namespace brumora
