/*
 * Paints the controls over the tactics board: icon buttons that shade while active, and a gradient
 * band behind them. Both take their colours from tacticsInks() at each paint, so nothing here
 * caches a colour.
 */
#include "screens/tactics/tactics_top_bar.h"

#include "ui/icons.h"
#include "ui/theme_accents.h"

#include <QLinearGradient>
#include <QPainter>

namespace brumora {

namespace {
constexpr int kIconSize = 24;
constexpr qreal kPressedRadius = 22;
}  // namespace

TacticsBarButton::TacticsBarButton(QString glyph, QWidget* parent)
    : QAbstractButton(parent), _glyph(std::move(glyph)) {
  setFixedSize(kSide, kSide);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);  // repaint on enter and leave for the hover shade
  setFocusPolicy(Qt::TabFocus);
}

void TacticsBarButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Press, hover and keyboard focus share one shade. With the Tab focus policy a click does not
  // take focus, so the shade does not stick after a mouse press.
  if (isDown() || underMouse() || hasFocus()) {
    p.setPen(Qt::NoPen);
    p.setBrush(tacticsInks().barHover);
    p.drawEllipse(QRectF(rect()).center(), kPressedRadius, kPressedRadius);
  }
  // The code point is passed as UTF-32, so an icon beyond 16 bits would still draw whole.
  const char32_t glyph = materialGlyph(_glyph);
  p.setFont(materialIconFont(kIconSize));
  p.setPen(tacticsInks().barIcon);
  p.drawText(rect(), Qt::AlignCenter, QString::fromUcs4(&glyph, 1));
}

TacticsTopBand::TacticsTopBand(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TacticsTopBand::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QLinearGradient fade(0, 0, 0, height());
  fade.setColorAt(0.0, tacticsInks().bandShade);
  fade.setColorAt(1.0, Qt::transparent);
  p.fillRect(rect(), fade);
}

}  // namespace brumora
