#pragma once

#include "ui/focus_ring.h"

#include <QColor>
#include <QScrollArea>
#include <QString>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace brumora {

// How long a press is held before it counts as a long press, and how often a held step button
// repeats.
struct ReviewPressTiming {
  std::chrono::milliseconds longPress{500};
  std::chrono::milliseconds repeat{180};
};

// One row of numbered cells (ends or shots). It knows nothing of games: it draws what its
// callbacks answer and reports taps and long presses back.
struct ReviewSelectorRowOptions {
  QString label;
  int count = 0;
  std::optional<int> selected;
  std::function<bool(int)> isEnabled;
  std::function<void(int)> onSelect;
  std::function<std::optional<QString>(int)> labelFor;  // none: the number
  std::function<std::optional<QString>(int)> badgeFor;
  std::function<std::optional<QColor>(int)> badgeColorFor;
  std::function<bool(int)> hasNote;
  std::function<bool(int)> hasMaxDifficulty;
  std::function<void(int)> onLongPress;  // none: a long press does nothing
  ReviewPressTiming timing{};
};

// What one cell shows.
struct ReviewSelectorCellSpec {
  QString label;
  std::optional<QString> badge;
  std::optional<QColor> badgeColor;
  bool enabled = false;
  bool selected = false;
  bool hasNote = false;
  bool isMaxDifficulty = false;

  friend bool operator==(const ReviewSelectorCellSpec&, const ReviewSelectorCellSpec&) = default;
};

struct ReviewSelectorStyle {
  int rowHeight = 34;
  int captionWidth = 56;
  int captionInset = 10;
  int captionPx = 11;
  int listTop = 4;
  int listRight = 8;
  int listLeft = 3;  // room for the star that overhangs the first cell
  int cellGap = 4;
  int cellHeight = 30;
  int cellMinWidth = 28;
  int cellPadding = 3;
  int cellRadius = 8;
  int labelPx = 11;
  int badgeGap = 2;
  int badgePx = 9;
  int markPx = 10;
  int markRise = 5;
  int markOverhang = 3;
  double disabledBorderOpacity = 0.4;
  double disabledTextOpacity = 0.32;
  QColor starColor{0xF2, 0xB0, 0x1E};
  int animationMs = 140;
  double longPressSlop = 8;
};
inline const ReviewSelectorStyle kReviewSelectorStyle{};

// The painted strip of cells inside the row's scrolling list. One stop of the Tab order, its ring
// on the selected cell: Left and Right choose the enabled cell before or after it, Enter or Space
// runs the long-press action on it.
class ReviewSelectorStrip : public QWidget, public FocusRingShape {
  Q_OBJECT

 public:
  explicit ReviewSelectorStrip(QWidget* parent = nullptr);

  void setCells(std::vector<ReviewSelectorCellSpec> cells);
  void setCallbacks(std::function<void(int)> onTap, std::function<void(int)> onLongPress,
                    ReviewPressTiming timing);
  [[nodiscard]] const std::vector<ReviewSelectorCellSpec>& cells() const { return _cells; }
  // The box of cell `number` (from 1), in strip coordinates.
  [[nodiscard]] QRect cellRect(int number) const;
  [[nodiscard]] QSize sizeHint() const override;
  // A press is held and not yet long.
  [[nodiscard]] bool longPressPending() const { return _longPressTimer.isActive(); }
  [[nodiscard]] QRectF focusRingRect() const override;
  [[nodiscard]] qreal focusRingRadius() const override;
  [[nodiscard]] bool focusRingInside() const override { return true; }

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void layoutCells();
  [[nodiscard]] int cellAt(QPoint p) const;
  void paintCell(QPainter& p, int index, double selectedness) const;
  void onLongPressTimeout();
  // The selected cell's number, else the first enabled one's; 0 when none is enabled.
  [[nodiscard]] int keyboardCell() const;

  std::vector<ReviewSelectorCellSpec> _cells;
  std::vector<QRect> _rects;
  std::vector<double> _selectedness;  // 0..1 per cell, animated
  std::vector<double> _from;
  QVariantAnimation _animation;
  std::function<void(int)> _onTap;
  std::function<void(int)> _onLongPress;
  QTimer _longPressTimer;
  std::optional<int> _pressed;  // cell number
  QPoint _pressPoint;
  bool _longPressed = false;
};

class ReviewSelectorRow : public QWidget {
  Q_OBJECT

 public:
  explicit ReviewSelectorRow(ReviewSelectorRowOptions options, QWidget* parent = nullptr);

  // The screen's fresh callbacks and values; the cells change in place.
  void setOptions(ReviewSelectorRowOptions options);
  [[nodiscard]] const ReviewSelectorRowOptions& options() const { return _options; }
  [[nodiscard]] ReviewSelectorStrip* strip() const { return _strip; }
  [[nodiscard]] QScrollArea* scrollArea() const { return _scroll; }
  [[nodiscard]] const ReviewSelectorCellSpec& cell(int number) const;
  // The centre of cell `number` in this row's coordinates (for taps).
  [[nodiscard]] QPoint cellCenter(int number) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  [[nodiscard]] std::vector<ReviewSelectorCellSpec> buildCells() const;
  void revealSelected();

  ReviewSelectorRowOptions _options;
  QScrollArea* _scroll;
  ReviewSelectorStrip* _strip;
};

}  // namespace brumora
