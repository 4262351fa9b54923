#pragma once

#include <QColor>
#include <QFont>

class QPainter;
class QRectF;
class QWidget;

namespace brumora {

// Sizes and looks shared by the bubble and the pill.
struct TutorialCardStyle {
  qreal radius = 16;
  qreal elevationTint = 0.12;  // the primary tint of an elevation-8 surface
  int shadowBlur = 24;
  int shadowOffsetY = 4;
  int shadowAlpha = 70;
};
inline constexpr TutorialCardStyle kTutorialCardStyle;

// The card's fill: the surface colour tinted for its elevation, read at paint time.
void paintTutorialCard(QPainter& painter, const QRectF& box, qreal radius);
// The soft shadow of an elevated card.
void addTutorialCardShadow(QWidget* card);
// The program's font at `pixelSize`.
[[nodiscard]] QFont tutorialFont(int pixelSize, bool bold = false);

}  // namespace brumora
