/*
 * Paints an icon button by hand and holds two helpers that bars use for their texts and updates.
 * Setters store a value and request a repaint only if it changed; paintEvent then derives the
 * whole look from the stored style, the badge and the button's current state. Theme changes also
 * just repaint, because colours are looked up while painting.
 */
#include "screens/game/widgets/game_bar_button.h"

#include "l10n/app_locale.h"
#include "l10n/app_locale_provider.h"
#include "ui/icons.h"

#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>

namespace brumora {

namespace {

// Radii and sides are in pixels, opacities run from 0 to 1.
struct ButtonLook {
  qreal shadedRadius = 10;
  qreal hoverRadius = 18;
  qreal hoverOpacity = 0.08;
  qreal pressedOpacity = 0.12;
  qreal disabledOpacity = 0.38;
  int badgeSide = 7;
  int badgeInset = 6;
};
constexpr ButtonLook kLook;

}  // namespace

GameBarButton::GameBarButton(const QString& iconName, GameBarButtonStyle style, QWidget* parent)
    : QAbstractButton(parent), _iconName(iconName), _style(style) {
  setFixedSize(_style.side, _style.side);
  setCursor(Qt::PointingHandCursor);
  // Focus comes by Tab and not by mouse click, so clicking a button leaves the focus where it was.
  setFocusPolicy(Qt::TabFocus);
  setAccessibleName(iconName);
  // QWidget::update has several overloads; qOverload<>() picks the one without arguments.
  connect(&AppTheme::of(this), &AppTheme::changed, this, qOverload<>(&QWidget::update));
}

void GameBarButton::setIconName(const QString& name) {
  if (name == _iconName) return;
  _iconName = name;
  update();
}

void GameBarButton::setIconRole(ColorRole role) {
  if (role == _style.iconRole) return;
  _style.iconRole = role;
  update();
}

// Sits in the top right corner, measured from the right edge: on a 36-pixel button it starts at x
// = 36 - 6 - 7 = 23 and y = 6, and is 7 wide.
QRect GameBarButton::badgeRect() const {
  return {width() - kLook.badgeInset - kLook.badgeSide, kLook.badgeInset, kLook.badgeSide,
          kLook.badgeSide};
}

void GameBarButton::setBadge(std::optional<ColorRole> role) {
  if (role == _badge) return;
  _badge = role;
  update();
}

QSize GameBarButton::sizeHint() const { return {_style.side, _style.side}; }

// Repaints because the hover tint in paintEvent depends on underMouse(); leaveEvent does the same
// to remove it.
void GameBarButton::enterEvent(QEnterEvent* event) {
  QAbstractButton::enterEvent(event);
  update();
}

void GameBarButton::focusInEvent(QFocusEvent* event) {
  // Remembers whether focus arrived by Tab or Shift+Tab. Focus that comes any other way, such as
  // from code, clears the flag and shows no ring.
  _keyboardFocus =
      event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
  QAbstractButton::focusInEvent(event);
}

void GameBarButton::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  update();
}

void GameBarButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset lets the 1-pixel outline cover whole pixels instead of blurring across
  // two.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const qreal radius = _style.shaded ? kLook.shadedRadius : kLook.hoverRadius;
  if (_style.shaded) {
    p.setPen(QPen(themeColor(this, &ColorRoles::outlineVariant), 1));
    p.setBrush(themeColor(this, &ColorRoles::surfaceContainerHigh));
    p.drawRoundedRect(box, radius, radius);
  }
  // Pressed wins over hovered, and a disabled button shows neither tint.
  if (isEnabled() && (isDown() || underMouse())) {
    p.setPen(Qt::NoPen);
    p.setBrush(themeColor(this, &ColorRoles::onSurface,
                               isDown() ? kLook.pressedOpacity : kLook.hoverOpacity));
    p.drawRoundedRect(box, radius, radius);
  }
  if (hasFocus() && _keyboardFocus) {
    p.setPen(QPen(themeColor(this, &ColorRoles::primary), 2));
    p.setBrush(Qt::NoBrush);
    // Inset by one more pixel, so the outer half of the 2-pixel pen stays inside the widget.
    p.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius, radius);
  }
  const QColor iconColor = isEnabled()
                               ? themeColor(this, _style.iconRole)
                               : themeColor(this, &ColorRoles::onSurface, kLook.disabledOpacity);
  const char32_t glyph = materialGlyph(_iconName);
  p.setFont(materialIconFont(_style.iconSize));
  p.setPen(iconColor);
  // The glyph is one UTF-32 code point; fromUcs4 with length 1 turns it into a string, and no
  // terminator is needed.
  p.drawText(rect(), Qt::AlignCenter, QString::fromUcs4(&glyph, 1));
  // Drawn last so that it lies over the icon.
  if (_badge) {
    p.setPen(Qt::NoPen);
    p.setBrush(themeColor(this, *_badge));
    p.drawEllipse(badgeRect());
  }
}

// Returns a reference into `pinned` when it holds texts, so the optional must outlive the use of
// the result; a temporary would leave it dangling.
const AppStrings& barStrings(const std::optional<AppStrings>& pinned) {
  return pinned ? *pinned : AppLocale::s();
}

// Does not call `refresh` itself, so the owner does its first fill. With `owner` as context, the
// connections end when it is destroyed.
void followLanguageAndTheme(QWidget* owner, const std::function<void()>& refresh) {
  // With no provider present, only theme changes trigger `refresh`.
  if (AppLocaleProvider* provider = AppLocaleProvider::current()) {
    QObject::connect(provider, &AppLocaleProvider::localeChanged, owner, refresh);
  }
  QObject::connect(&AppTheme::of(owner), &AppTheme::changed, owner, refresh);
}

}  // namespace brumora
