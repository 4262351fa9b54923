#pragma once

#include <QLineF>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <utility>
#include <vector>

namespace brumora {

// What the shot-call overlay draws, in board pixels, apart from the target's colour.
struct ShotCallPoints {
  QPointF deliveryPoint;  // below the board; never clamped, only clipped
  double pxPerMeter = 0;
  std::optional<QPointF> broom;
  std::optional<QPointF> target;
  std::optional<QPointF> contactPoint;  // first choice for the end of the path
  std::optional<QPointF> restPoint;     // second choice
  bool showDeliveryLine = false;
  bool showTrajectory = false;
  bool showTarget = false;

  bool operator==(const ShotCallPoints&) const = default;
};

// Sizes of the drawing at 70 pixels a metre; the painter scales those marked "k" by the factor.
struct ShotCallStyle {
  double referencePxPerMeter = 70;
  double minFactor = 0.5;
  double maxFactor = 4;
  double dash = 6;  // plain pixels
  double dashGap = 5;
  double minLineLength = 1;
  double deliveryLineWidth = 1.5;  // k
  double pathWidth = 3;            // k
  double arrowWidth = 2;           // k
  double arrowLength = 8;          // k
  double arrowHalfWidth = 4;       // k
  double stickLength = 28;         // k
  double stickWidth = 3;           // k
  double headBelow = 8;            // k, centre of the broom head under the broom point
  double headWidth = 7;            // k
  double headHeight = 18;          // k
  double headRadius = 4;           // k
  double haloWidth = 8;            // k
  double haloHeight = 20;          // k
  double haloRadius = 6;           // k
  double targetRingRadius = 10;    // k
  double targetRingWidth = 2;      // k
  double targetDotRadius = 3;      // k
};

inline const ShotCallStyle kShotCallStyle{};

struct BroomShape {
  QLineF stick;
  double stickWidth = 0;
  QRectF head;
  double headRadius = 0;
  QRectF halo;
  double haloRadius = 0;
};

struct TargetShape {
  QPointF center;
  double ringRadius = 0;
  double ringWidth = 0;
  double dotRadius = 0;
};

// Everything the overlay's painter strokes and fills, worked out without a painter.
struct ShotCallGeometry {
  double k = 1;
  QRectF clip;
  double deliveryLineWidth = 0;
  std::vector<QLineF> deliveryDashes;  // empty when the line is not drawn
  double pathWidth = 0;
  QList<QPointF> path;  // empty when the path is not drawn
  double arrowWidth = 0;
  std::optional<std::pair<QLineF, QLineF>> arrowHead;  // each stroke ends at the path's last point
  std::optional<BroomShape> broom;
  std::optional<TargetShape> target;

  [[nodiscard]] static ShotCallGeometry of(const ShotCallPoints& points, QSizeF size);
};

// pxPerMeter / 70, kept within 0.5 to 4.
[[nodiscard]] double shotCallSizeFactor(double pxPerMeter);
// Dashes of 6 pixels with gaps of 5 from `from`, the last one cut at `to`; none under 1 pixel.
[[nodiscard]] std::vector<QLineF> deliveryDashes(QPointF from, QPointF to);
// Two strokes ending at `tip`, pointing from `from`; none when the two are under 1 pixel apart.
[[nodiscard]] std::optional<std::pair<QLineF, QLineF>> shotCallArrowHead(QPointF from, QPointF tip,
                                                                         double k);

// The live screen's and the reviews' scale: min(0.92 W / 4.75, H / 9).
[[nodiscard]] double shotCallPxPerMeter(QSizeF size);
// (W / 2, y) with y the given delivery y, or far below the board: H − 2.2 d + 25 d, d the stone
// diameter of the width-limited scale.
[[nodiscard]] QPointF shotCallDeliveryPoint(QSizeF size, std::optional<double> deliveryY = {});

}  // namespace brumora
