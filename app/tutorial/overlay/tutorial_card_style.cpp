/*
 * Gives the tutorial cards their common look: fill colour, rounded shape, shadow and font.
 * TutorialCardFill holds the colour a card paints at the moment; when the theme changes it blends
 * from that colour to the new one and asks the card to repaint at each step.
 */
#include "tutorial/overlay/tutorial_card_style.h"

#include "ui/theme.h"
#include "ui/theme_accents.h"

#include "ui/motion.h"

#include <QGraphicsDropShadowEffect>
#include <QVariantAnimation>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace brumora {

namespace {

// Blends each channel on its own: t = 0 gives a, t = 1 gives b, and a channel going from 1.0 to
// 0.5 at t = 0.12 comes out as 0.94. Alpha is not carried over, so the result is opaque.
QColor mix(const QColor& a, const QColor& b, qreal t) {
  return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                          float(a.greenF() + (b.greenF() - a.greenF()) * t),
                          float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

}  // namespace

QColor tutorialCardColor(const QWidget* card) {
  return mix(themeColor(card, &ColorRoles::surface), themeColor(card, &ColorRoles::surfaceTint),
             kTutorialCardStyle.elevationTint);
}

void paintTutorialCard(QPainter& painter, const QRectF& box, qreal radius, const QColor& fill) {
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(box, radius, radius);
  painter.fillPath(path, fill);
}

TutorialCardFill::TutorialCardFill(QWidget* card)
    : QObject(card), _card(card), _color(tutorialCardColor(card)), _fade(new QVariantAnimation(this)) {
  _fade->setDuration(kTutorialCardStyle.themeChangeMs);
  _fade->setStartValue(0.0);
  _fade->setEndValue(1.0);
  connect(_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& t) {
    _color = mix(_from, _to, t.toReal());
    _card->update();
  });
  connect(&AppTheme::of(_card), &AppTheme::changed, this, [this] { follow(); });
}

void TutorialCardFill::follow() {
  // Stopped before _color is read: a second switch in mid-fade then starts from the colour on
  // screen and does not jump.
  _fade->stop();
  _from = _color;
  _to = tutorialCardColor(_card);
  // A hidden card has nothing to fade and takes the new colour at once, ready for when it is
  // shown.
  if (!motion::animationsEnabled() || !_card->isVisible()) {
    _color = _to;
    _card->update();
    return;
  }
  _fade->start();
}

void addTutorialCardShadow(QWidget* card) {
  auto* shadow = new QGraphicsDropShadowEffect(card);
  shadow->setBlurRadius(kTutorialCardStyle.shadowBlur);
  shadow->setOffset(0, kTutorialCardStyle.shadowOffsetY);
  QColor color = accentColors().shadow;
  color.setAlpha(kTutorialCardStyle.shadowAlpha);
  shadow->setColor(color);
  // The card takes ownership of the effect and drops one set before.
  card->setGraphicsEffect(shadow);
}

QFont tutorialFont(int pixelSize, bool bold) {
  QFont font = appFont(TextStyle::bodyMedium);
  font.setPixelSize(pixelSize);
  if (bold) font.setWeight(QFont::Bold);
  return font;
}

}  // namespace brumora
