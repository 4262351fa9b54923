#pragma once

#include <QColor>
#include <QFont>
#include <QObject>

class QPainter;
class QVariantAnimation;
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
  int themeChangeMs = 200;  // a theme switch fades the card's colour over this time
};
inline constexpr TutorialCardStyle kTutorialCardStyle;

// The card's fill: the surface colour tinted for its elevation.
[[nodiscard]] QColor tutorialCardColor(const QWidget* card);
void paintTutorialCard(QPainter& painter, const QRectF& box, qreal radius, const QColor& fill);

// The colour a card paints now: follows the theme, fading to the new colour when it switches
// (at once while animations are off). Owned by the card, which it repaints.
class TutorialCardFill : public QObject {
  Q_OBJECT

 public:
  explicit TutorialCardFill(QWidget* card);
  [[nodiscard]] QColor color() const { return _color; }

 private:
  void follow();

  QWidget* _card;
  QColor _color;
  QColor _from;
  QColor _to;
  QVariantAnimation* _fade;
};
// The soft shadow of an elevated card.
void addTutorialCardShadow(QWidget* card);
// The program's font at `pixelSize`.
[[nodiscard]] QFont tutorialFont(int pixelSize, bool bold = false);

}  // namespace brumora
