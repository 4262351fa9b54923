/*
 * Paints a two-state switch from the button's checked, pressed, hovered and enabled states,
 * reading the colours on each paint. The base class does the toggling; this code adds only the
 * look, the hover flag and the shape of the focus ring. Painting and ring both centre the same
 * fixed-size track in the widget.
 */
#include "ui/switch_button.h"

#include "ui/theme.h"

#include <QPainter>

namespace brumora {
namespace {

struct SwitchStyle {
  QSize track{52, 32};
  qreal outline = 2;
  qreal thumbOn = 24;
  qreal thumbOff = 16;
  qreal hoverHalo = 20;  // radius of the hover state layer around the thumb
};
constexpr SwitchStyle kSwitchStyle;

}  // namespace

SwitchButton::SwitchButton(QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The margin makes room for the hover halo. In a 60 x 40 widget the track starts at x = 4, so the
// thumb's centre when off is at 20 and a halo of radius 20 just fits.
QSize SwitchButton::sizeHint() const { return kSwitchStyle.track + QSize(8, 8); }

QRectF SwitchButton::focusRingRect() const {
  QRectF track(QPointF(), QSizeF(kSwitchStyle.track));
  track.moveCenter(QRectF(rect()).center());
  return track;
}

qreal SwitchButton::focusRingRadius() const { return kSwitchStyle.track.height() / 2.0; }

void SwitchButton::enterEvent(QEnterEvent* event) {
  _hovered = true;
  update();
  QAbstractButton::enterEvent(event);
}

void SwitchButton::leaveEvent(QEvent* event) {
  _hovered = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void SwitchButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool on = isChecked();
  const qreal opacity = isEnabled() ? 1.0 : 0.38;
  QRectF track(QPointF(), QSizeF(kSwitchStyle.track));
  track.moveCenter(QRectF(rect()).center());
  const qreal radius = track.height() / 2;

  if (on) {
    p.setPen(Qt::NoPen);
    p.setBrush(themeColor(this, &ColorRoles::primary, opacity));
  } else {
    p.setPen(QPen(themeColor(this, &ColorRoles::outline, opacity), kSwitchStyle.outline));
    p.setBrush(themeColor(this, &ColorRoles::surfaceContainerHighest, opacity));
  }
  // A pen stroke straddles its path, so the outlined track is drawn 1 px further in and its outer
  // edge matches the filled one.
  const qreal inset = on ? 0.0 : kSwitchStyle.outline / 2;
  p.drawRoundedRect(track.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);

  // An unchecked thumb grows from 16 to 24 px while pressed.
  const qreal thumb = (on || isDown()) ? kSwitchStyle.thumbOn : kSwitchStyle.thumbOff;
  const QPointF centre(on ? track.right() - radius : track.left() + radius, track.center().y());
  // Drawn before the thumb so that it lies beneath it.
  if (_hovered && isEnabled()) {
    p.setPen(Qt::NoPen);
    p.setBrush(themeColor(this, on ? &ColorRoles::primary : &ColorRoles::onSurface, 0.08));
    p.drawEllipse(centre, kSwitchStyle.hoverHalo, kSwitchStyle.hoverHalo);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(on ? themeColor(this, &ColorRoles::onPrimary, opacity)
                : themeColor(this, &ColorRoles::outline, opacity));
  p.drawEllipse(centre, thumb / 2, thumb / 2);
}

}  // namespace brumora
