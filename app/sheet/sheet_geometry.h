#pragma once

#include <QDate>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <map>
#include <optional>
#include <utility>

namespace brumora {

struct StonePosition;

// Sheet dimensions in metres. The metric frame has its origin on the tee, x toward the right
// edge of the board and y toward the hog line (down the board).
namespace sheet {
inline constexpr double kWidth = 4.75;
inline constexpr double kWidthShare = 0.92;
inline constexpr double kIceLengthShown = 9.0;
inline constexpr double kStoneDiameter = 0.2909352359719847;
inline constexpr double kStoneRadius = 0.14546761798599234;
inline constexpr double kHogToBottomInDiameters = 2.2;
inline constexpr double kHogToTee = 6.405;
inline constexpr double kTeeToBackLine = 1.83;
inline constexpr double kTwelveFootRadius = 1.83;
inline constexpr double kEightFootRadius = 1.22;
inline constexpr double kFourFootRadius = 0.61;
// The smaller button the tactics board and the guard placement draw, whatever a game's size.
inline constexpr double kFixedButtonRadius = 0.15;
inline constexpr double kMetresPerFoot = 0.3048;
inline constexpr double kDragFloorInDiameters = 0.4;

// Radius of the button in metres for a button size given in feet (1.6 ft gives 0.24384).
[[nodiscard]] constexpr double buttonRadiusMeters(double buttonSizeFeet) {
  return buttonSizeFeet * kMetresPerFoot / 2.0;
}
}  // namespace sheet

// Where the unthrown stones wait below the hog line.
enum class BankLayout { classic, doubleMixed };

[[nodiscard]] int firstRowCount(BankLayout layout);
[[nodiscard]] int stonesPerTeam(BankLayout layout);
// First calendar day on which games of the discipline were recorded with today's geometry.
[[nodiscard]] QDate currentGeometrySince(BankLayout layout);
// "BankLayout.classic", "BankLayout.doubleMixed".
[[nodiscard]] QString toString(BankLayout layout);

// The sheet as drawn on one board of W x H logical pixels: house at the top, hog line near the
// bottom edge. All fields are board pixels.
struct SheetGeometry {
  double pxPerMeter = 0;
  double centerX = 0;
  double hogY = 0;
  double teeY = 0;
  double stoneDiameter = 0;

  [[nodiscard]] static SheetGeometry fromSize(QSizeF size);

  [[nodiscard]] bool isValid() const;
  // No validity test: an invalid geometry gives non-finite metres.
  [[nodiscard]] QPointF toMeters(QPointF point) const;
  [[nodiscard]] std::optional<QPointF> tryToMeters(QPointF point) const;
  [[nodiscard]] QPointF toPixels(double xm, double ym) const;
  [[nodiscard]] QPointF toPixels(QPointF meters) const { return toPixels(meters.x(), meters.y()); }

  [[nodiscard]] double stoneRadius() const { return stoneDiameter / 2.0; }
  [[nodiscard]] double sheetWidth() const { return sheet::kWidth * pxPerMeter; }
  [[nodiscard]] double leftSideLine() const { return centerX - sheetWidth() / 2.0; }
  [[nodiscard]] double rightSideLine() const { return leftSideLine() + sheetWidth(); }
  [[nodiscard]] double backLineY() const { return teeY - sheet::kTeeToBackLine * pxPerMeter; }
  [[nodiscard]] double twelveFootRadius() const { return sheet::kTwelveFootRadius * pxPerMeter; }
  [[nodiscard]] double eightFootRadius() const { return sheet::kEightFootRadius * pxPerMeter; }
  [[nodiscard]] double fourFootRadius() const { return sheet::kFourFootRadius * pxPerMeter; }
  [[nodiscard]] double buttonRadius(double buttonSizeFeet) const {
    return sheet::buttonRadiusMeters(buttonSizeFeet) * pxPerMeter;
  }
  // Dragged and pushed stones keep their centres at least one radius above this line.
  [[nodiscard]] double dragFloor(double boardHeight) const {
    return boardHeight - sheet::kDragFloorInDiameters * stoneDiameter;
  }

  // Bank spot of stone `number` (1-based) of side "red" or "yellow"; none for another side or a
  // number outside 1..stonesPerTeam.
  [[nodiscard]] std::optional<QPointF> bankSpot(BankLayout layout, const QString& team,
                                                int number) const;
  // Every bank spot of both sides, keyed by (side, number).
  [[nodiscard]] std::map<std::pair<QString, int>, QPointF> bankSpots(BankLayout layout) const;
};

// Pixels of a sheet point on a board of `size`: from the metres when both are present and
// finite and the board's geometry is valid, else from the fractions. Legacy pixel values are not
// recognised here.
[[nodiscard]] QPointF sheetPointOn(QSizeF size, std::optional<double> xm, std::optional<double> ym,
                                   double x, double y);

// Stored stone positions placed on a board.
[[nodiscard]] bool hasMeters(const StonePosition& position);
[[nodiscard]] std::optional<QPointF> metersOn(const StonePosition& position, QSizeF size);
[[nodiscard]] QPointF pixelsOn(const StonePosition& position, QSizeF size);

}  // namespace brumora
