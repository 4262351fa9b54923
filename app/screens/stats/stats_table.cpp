/*
 * Draws the statistics grid and the pieces that go into it. StatsTable keeps its cells in one
 * row-major list and places them itself, without a Qt layout: column widths and row heights are
 * worked out from the cells' size hints each time they are needed, and layoutCells() and
 * paintEvent() use the same numbers, so the rules fall on the cell edges. SidewaysScroller wraps
 * such a table and sets its own height from the table's hint. The label builders and PercentPill
 * share their measures through kTableStyle.
 */
#include "screens/stats/stats_table.h"

#include "stats/stats_labels.h"
#include "ui/theme.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace brumora {

namespace {

struct TableStyle {
  int cellPadH = 10;
  int cellPadV = 8;
  int alignedCellPad = 6;  // room around a cell that keeps its own size (a pill)
  int headerMinWidth = 78;
  int metricMinWidth = 92;
  int valueMinWidth = 58;
  qreal rule = 1;
  int pillHeight = 24;
  int pillPadH = 10;
  int pillMinWidth = 52;
};
constexpr TableStyle kTableStyle;

QFont smallFont(QFont::Weight weight) {
  QFont font = appFont(TextStyle::bodySmall);
  font.setWeight(weight);
  return font;
}

// The padding is set as contents margins, so it is part of the label's size hint and the table
// need not add it. A minWidth of 0 leaves the column to the text and to the other cells.
QLabel* makeCell(const QString& text, QFont::Weight weight, Qt::Alignment align, int minWidth,
                 bool variant) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);  // player names, as they stand
  label->setFont(smallFont(weight));
  label->setAlignment(align | Qt::AlignVCenter);
  label->setContentsMargins(kTableStyle.cellPadH, kTableStyle.cellPadV, kTableStyle.cellPadH,
                            kTableStyle.cellPadV);
  label->setMinimumWidth(minWidth);
  if (variant) label->setProperty("textRole", QStringLiteral("variant"));
  return label;
}

}  // namespace

QLabel* tableHeaderCell(const QString& text) {
  return makeCell(text, QFont::Bold, Qt::AlignHCenter, kTableStyle.headerMinWidth, false);
}

QLabel* tableMetricCell(const QString& text) {
  return makeCell(text, QFont::DemiBold, Qt::AlignLeft, kTableStyle.metricMinWidth, true);
}

QLabel* difficultyCell(const QString& text) {
  return makeCell(text, QFont::DemiBold, Qt::AlignHCenter, kTableStyle.valueMinWidth, false);
}

QLabel* tableValueCell(const QString& text) {
  return makeCell(text, QFont::Normal, Qt::AlignHCenter, 0, false);
}

// The cells start with null widgets, and the measuring, placing and reading code accepts such
// gaps. The index is row * columns + column: in a table of 3 columns, row 2, column 1 is cell 7.
StatsTable::StatsTable(int rows, int columns, bool equalColumns, QWidget* parent)
    : QWidget(parent), _rows(rows), _columns(columns), _equalColumns(equalColumns),
      _cells(rows * columns) {
  setSizePolicy(equalColumns ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The widget that was in the cell is deleted, so pointers to it end here, and `cell` must not be
// that same widget. Row and column are not checked and must lie within the table.
void StatsTable::setCell(int row, int column, QWidget* cell, std::optional<Qt::Alignment> align) {
  Cell& c = _cells[row * _columns + column];
  delete c.widget;
  c = {cell, align};
  cell->setParent(this);
  // Qt leaves a child hidden when it is added to a parent that is already visible, so it is shown
  // explicitly.
  cell->show();
  updateGeometry();
  layoutCells();
}

QWidget* StatsTable::cell(int row, int column) const { return _cells[row * _columns + column].widget; }

QList<int> StatsTable::naturalColumnWidths() const {
  QList<int> widths(_columns, 0);
  for (int r = 0; r < _rows; ++r) {
    for (int c = 0; c < _columns; ++c) {
      const Cell& cell = _cells[r * _columns + c];
      if (cell.widget == nullptr) continue;
      // A size hint does not reflect a minimum set with setMinimumWidth(), so both are compared: a
      // header with a hint of 50 and a minimum of 78 counts as 78.
      int w = std::max(cell.widget->sizeHint().width(), cell.widget->minimumWidth());
      // Room on both sides: a pill 52 wide asks for 52 + 2 * 6 = 64.
      if (cell.align) w += 2 * kTableStyle.alignedCellPad;
      widths[c] = std::max(widths[c], w);
    }
  }
  return widths;
}

// Each row is as high as its tallest cell; a pill 24 high asks for 24 + 2 * 6 = 36. A row without
// widgets gets height 0.
QList<int> StatsTable::rowHeights() const {
  QList<int> heights(_rows, 0);
  for (int r = 0; r < _rows; ++r) {
    for (int c = 0; c < _columns; ++c) {
      const Cell& cell = _cells[r * _columns + c];
      if (cell.widget == nullptr) continue;
      int h = cell.widget->sizeHint().height();
      if (cell.align) h += 2 * kTableStyle.alignedCellPad;
      heights[r] = std::max(heights[r], h);
    }
  }
  return heights;
}

// The widths in use now, as against the natural ones. With equal columns, a width of 101 in 3
// columns gives 33 each and a rest of 2, hence 34, 34, 33, so the columns add up to the full
// width. The test for no columns keeps the division from being by zero.
QList<int> StatsTable::columnWidths() const {
  if (!_equalColumns || _columns == 0) return naturalColumnWidths();
  QList<int> widths(_columns, width() / _columns);
  for (int c = 0; c < width() % _columns; ++c) ++widths[c];  // the rest, a pixel each
  return widths;
}

QSize StatsTable::sizeHint() const {
  const QList<int> widths = naturalColumnWidths();
  const QList<int> heights = rowHeights();
  int w = 0;
  for (int v : widths) w += v;
  // Equal columns must all fit the widest cell: natural widths of 40, 60 and 50 make 180, not 150.
  if (_equalColumns) w = _columns * (widths.isEmpty() ? 0 : *std::max_element(widths.begin(), widths.end()));
  int h = 0;
  for (int v : heights) h += v;
  return {w, h};
}

QSize StatsTable::minimumSizeHint() const {
  // With equal columns the width may shrink freely, as the columns follow it; otherwise the table
  // must not go below its natural size.
  return _equalColumns ? QSize(0, sizeHint().height()) : sizeHint();
}

void StatsTable::resizeEvent(QResizeEvent*) { layoutCells(); }

void StatsTable::layoutCells() {
  const QList<int> widths = columnWidths();
  const QList<int> heights = rowHeights();
  int y = 0;
  for (int r = 0; r < _rows; ++r) {
    int x = 0;
    for (int c = 0; c < _columns; ++c) {
      const Cell& cell = _cells[r * _columns + c];
      const QRect box(x, y, widths[c], heights[r]);
      if (cell.widget != nullptr) {
        if (cell.align) {
          // A cell larger than its box is cut to the box. A pill of 52 by 24 centred in a box of
          // 78 by 36 lands 13 from the left and 6 from the top.
          const QSize size = cell.widget->sizeHint().boundedTo(box.size());
          cell.widget->setGeometry(QStyle::alignedRect(layoutDirection(), *cell.align, size, box));
        } else {
          cell.widget->setGeometry(box);
        }
      }
      x += widths[c];
    }
    y += heights[r];
  }
}

// Qt paints a parent before its children, so the tint lies behind the cell widgets and shows
// wherever they do not paint a background.
void StatsTable::paintEvent(QPaintEvent*) {
  if (_rows == 0 || _columns == 0) return;
  const QList<int> widths = columnWidths();
  const QList<int> heights = rowHeights();
  QPainter p(this);
  const QColor tint = themeColor(this, &ColorRoles::surfaceContainerHighest);
  // The header row and the first column, where the labels are.
  p.fillRect(QRect(0, 0, width(), heights[0]), tint);
  // Starts below the header row, so the corner cell is filled just once.
  p.fillRect(QRect(0, heights[0], widths[0], height() - heights[0]), tint);
  p.setPen(QPen(themeColor(this, &ColorRoles::outlineVariant), kTableStyle.rule));
  int y = 0;
  // Stops before the last row, which leaves the outer edge without a rule. The half pixel centres
  // the line on the last pixel row above the boundary: after a row 30 high it runs at 29.5.
  for (int r = 0; r + 1 < _rows; ++r) {
    y += heights[r];
    p.drawLine(QPointF(0, y - 0.5), QPointF(width(), y - 0.5));
  }
  int x = 0;
  for (int c = 0; c + 1 < _columns; ++c) {
    x += widths[c];
    p.drawLine(QPointF(x - 0.5, 0), QPointF(x - 0.5, height()));
  }
}

SidewaysScroller::SidewaysScroller(QWidget* content, QWidget* parent)
    : QWidget(parent), _content(content) {
  _area = new QScrollArea(this);
  _area->setFrameShape(QFrame::NoFrame);
  _area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  _area->viewport()->setAutoFillBackground(false);
  _area->setWidget(content);
  // This must come after setWidget(), which switches the background filling of its widget on.
  content->setAutoFillBackground(false);  // the card shows through
  // The scroll area is not set to resize its widget, so the content keeps the size given here and
  // in fitHeight().
  content->resize(content->sizeHint());
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  fitHeight();
}

QSize SidewaysScroller::sizeHint() const {
  const QSize content = _content->sizeHint();
  // Before the widget is shown its width need not be the one the layout will give it, so no bar is
  // counted until then.
  const bool bar = content.width() > width() && isVisible();
  return {content.width(), content.height() + (bar ? _area->horizontalScrollBar()->sizeHint().height() : 0)};
}

QSize SidewaysScroller::minimumSizeHint() const { return {0, sizeHint().height()}; }

void SidewaysScroller::resizeEvent(QResizeEvent*) {
  _area->setGeometry(rect());
  fitHeight();
}

// Called from resizeEvent(), and setFixedHeight() can bring on another resize. Whether a bar is
// needed depends on the width alone, so the second pass finds the same height and the test below
// ends the cycle. The minimum is tested too, because the height may match by chance before it has
// been fixed.
void SidewaysScroller::fitHeight() {
  const QSize content = _content->sizeHint();
  const bool bar = content.width() > width();
  const int h = content.height() + (bar ? _area->horizontalScrollBar()->sizeHint().height() : 0);
  if (h != height() || minimumHeight() != h) setFixedHeight(h);
  _content->resize(content);
}

PercentPill::PercentPill(std::optional<double> percent, const QString& text, QWidget* parent)
    : QWidget(parent), _percent(percent), _text(text) {
  setFont(smallFont(QFont::Bold));
}

QSize PercentPill::sizeHint() const {
  // Short texts fall back to the minimum: an advance of 30 gives 30 + 20 = 50, raised to 52, while
  // 40 gives 60.
  const int w = QFontMetrics(font()).horizontalAdvance(_text) + 2 * kTableStyle.pillPadH;
  return {std::max(w, kTableStyle.pillMinWidth), kTableStyle.pillHeight};
}

// The pair holds the background first and the text colour second, the order in which paintEvent()
// unpacks it.
QPair<QColor, QColor> PercentPill::colors() const {
  const ColorRoles& roles = AppTheme::of(this).roles();
  const PercentBadgeScheme scheme{.dark = isDarkTheme(this),
                                  .surface = roles.surface,
                                  .onSurface = roles.onSurface,
                                  .surfaceContainerHighest = roles.surfaceContainerHighest,
                                  .onSurfaceVariant = roles.onSurfaceVariant};
  const BadgeColors colors = percentBadgeColors(_percent, scheme);
  return {QColor::fromRgba(colors.background), QColor::fromRgba(colors.text)};
}

void PercentPill::paintEvent(QPaintEvent*) {
  const auto [background, text] = colors();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(background);
  const QRectF box = rect();
  // A radius of half the height makes the ends full half circles: 12 for a pill 24 high.
  p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
  p.setPen(text);
  p.setFont(font());
  p.drawText(rect(), Qt::AlignCenter, _text);
}

}  // namespace brumora
