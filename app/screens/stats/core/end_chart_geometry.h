#pragma once

// Where the end chart puts things in its plot area (origin top left): percents on a fixed 0 to
// 100 scale, ends spaced evenly by index, not by end number.

#include "screens/stats/core/module_figures.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <array>
#include <vector>

namespace brumora {

// The grid and scale values.
inline constexpr std::array<int, 5> kEndChartGridValues = {0, 25, 50, 75, 100};

// H - H * clamp(v, 0, 100) / 100.
[[nodiscard]] double endChartY(double percent, double height);
// W / 2 for a single end, else W * i / (n - 1).
[[nodiscard]] double endChartX(int index, int count, double width);

// One side's points, in end order; ends without a value are skipped, so the line joins the
// neighbours directly.
[[nodiscard]] std::vector<QPointF> endChartPoints(const std::vector<EndChartValue>& values,
                                                  int endCount, QSizeF area);

// One value label to place: the point it belongs to and the size of its text.
struct EndChartLabelRequest {
  QPointF point;
  QSizeF size;
};

struct EndChartLabelSpace {
  QRectF area;         // the plot area
  double roomAbove;    // how far above the area a label may reach (the card's top inset)
  double gap;          // between a point's centre and its label
  double pointRadius;  // no label covers a point
};

// Where each value label goes, in the order asked, so that none covers another or a point:
// above its point where it can, else below it, else further above; always inside the area
// widened by `roomAbove` at the top, so the first and last ends' labels stay off the scale.
[[nodiscard]] std::vector<QRectF> placeEndChartLabels(const std::vector<EndChartLabelRequest>& labels,
                                                      const EndChartLabelSpace& space);

}  // namespace brumora
