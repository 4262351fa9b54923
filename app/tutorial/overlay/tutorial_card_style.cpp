#include "tutorial/overlay/tutorial_card_style.h"

#include "ui/theme.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace brumora {

void paintTutorialCard(QPainter& painter, const QRectF& box, qreal radius) {
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(box, radius, radius);
  painter.fillPath(path, AppTheme::color(&ColorRoles::surface));
  painter.fillPath(path, AppTheme::color(&ColorRoles::surfaceTint, kTutorialCardStyle.elevationTint));
}

void addTutorialCardShadow(QWidget* card) {
  auto* shadow = new QGraphicsDropShadowEffect(card);
  shadow->setBlurRadius(kTutorialCardStyle.shadowBlur);
  shadow->setOffset(0, kTutorialCardStyle.shadowOffsetY);
  shadow->setColor(QColor(0, 0, 0, kTutorialCardStyle.shadowAlpha));
  card->setGraphicsEffect(shadow);
}

QFont tutorialFont(int pixelSize, bool bold) {
  QFont font = appFont(TextStyle::bodyMedium);
  font.setPixelSize(pixelSize);
  if (bold) font.setWeight(QFont::Bold);
  return font;
}

}  // namespace brumora
