/*
 * Draws the stone picture, optionally tinted, at the screen's pixel density. The widget's painting
 * goes through the same static render that other painters can call, so both look alike; the result
 * is rendered anew on each paint.
 */
#include "widgets/stone_icon.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

namespace brumora {
namespace {

const QImage& stonePicture() {
  static const QImage picture(QStringLiteral(":/assets/icon/stone_1.png"));
  return picture;
}

}  // namespace

StoneIcon::StoneIcon(qreal size, std::optional<QColor> color, QWidget* parent)
    : QWidget(parent), _size(size), _color(std::move(color)) {
  setFixedSize(sizeHint());
  setAttribute(Qt::WA_TranslucentBackground);
}

QSize StoneIcon::sizeHint() const { return QSizeF(_size, _size).toSize(); }

QPixmap StoneIcon::render(qreal size, std::optional<QColor> color, qreal devicePixelRatio) {
  // Size 24 at ratio 1.5 gives 36 device pixels; a zero size still gives a 1-pixel canvas.
  const int side = qMax(1, qRound(size * devicePixelRatio));
  QImage canvas(side, side, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::transparent);
  const QImage& picture = stonePicture();
  if (!picture.isNull()) {
    const QSize fitted = picture.size().scaled(side, side, Qt::KeepAspectRatio);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(QPoint((side - fitted.width()) / 2, (side - fitted.height()) / 2), fitted),
                picture);
    if (color) {
      // SourceIn keeps the drawn stone's alpha and replaces its colours, so the surroundings stay
      // transparent.
      p.setCompositionMode(QPainter::CompositionMode_SourceIn);
      p.fillRect(canvas.rect(), *color);
    }
  }
  QPixmap pixmap = QPixmap::fromImage(canvas);
  // Makes 36 pixels at ratio 1.5 count as 24 logical ones.
  pixmap.setDevicePixelRatio(devicePixelRatio);
  return pixmap;
}

void StoneIcon::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawPixmap(0, 0, render(_size, _color, devicePixelRatioF()));
}

}  // namespace brumora
