/*
 * Paints a settings row by hand (icon, two text lines, chevron) and opens the lesson hub when
 * clicked. The click goes through the controller's entry points, and the controller is looked up
 * when it is needed. Theme changes repaint the row by themselves, but nothing here listens for a
 * language change: the owner has to call retranslate after one.
 */
#include "tutorial/tutorial_settings_tile.h"

#include "l10n/app_locale.h"
#include "tutorial/tutorial_controller.h"
#include "tutorial/tutorial_scope.h"
#include "ui/icons.h"
#include "ui/theme.h"

#include <QFontMetrics>
#include <QPainter>

namespace brumora {

namespace {

struct TileStyle {
  int height = 64;
  int iconSize = 24;
  int iconGap = 16;
  int chevronSize = 24;
  int lineGap = 2;
  int radius = 12;
  int sidePadding = 0;
};
constexpr TileStyle kStyle;

// Converting from UCS-4 also handles code points above U+FFFF, which take two UTF-16 units.
QString glyph(const QString& name) {
  const char32_t code = materialGlyph(name);
  return QString::fromUcs4(&code, 1);
}

}  // namespace

TutorialSettingsTile::TutorialSettingsTile(QWidget* parent, TutorialController* controller)
    : QAbstractButton(parent),
      _sidePadding(kStyle.sidePadding),
      _controller(controller) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(this, &QAbstractButton::clicked, this, [this] {
    // Looked up at each click because the tile may join its window after construction. The
    // `this->` is needed: the constructor's parameter of the same name hides the method.
    TutorialController* opener = this->controller();
    if (opener == nullptr) return;
    // With no function installed the click does nothing.
    if (const auto& openHub = opener->entryPoints().openHub) openHub();
  });
  // Colours are read while painting, so a repaint is enough to pick up the new theme.
  connect(&AppTheme::of(this), &AppTheme::changed, this, [this] { update(); });
  retranslate();
}

// The controller given at construction comes before the window's own. It is held as a plain
// pointer, so it has to outlive the tile.
TutorialController* TutorialSettingsTile::controller() const {
  return _controller != nullptr ? _controller : TutorialScope::controllerOf(this);
}

bool TutorialSettingsTile::opensHub() const {
  TutorialController* opener = controller();
  return opener != nullptr && static_cast<bool>(opener->entryPoints().openHub);
}

void TutorialSettingsTile::retranslate() {
  const AppStrings& s = AppLocale::s();
  _title = s.tutorialTitle();
  _subtitle = s.tutorialTileSubtitle();
  setAccessibleName(_title);
  setVisible(tutorialAvailable());
  updateGeometry();
  update();
}

// The Fixed vertical policy holds the height at 64, while the width may grow beyond 240.
QSize TutorialSettingsTile::sizeHint() const { return {240, kStyle.height}; }

void TutorialSettingsTile::setSidePadding(int padding) {
  _sidePadding = padding;
  update();
}

void TutorialSettingsTile::enterEvent(QEnterEvent* event) {
  _hovered = true;
  update();
  QAbstractButton::enterEvent(event);
}

void TutorialSettingsTile::leaveEvent(QEvent* event) {
  _hovered = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void TutorialSettingsTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRect box = rect();
  // Hover, press and keyboard focus share one background; a press wins with the stronger 0.12
  // opacity.
  if (_hovered || isDown() || hasFocus()) {
    p.setPen(Qt::NoPen);
    p.setBrush(themeColor(this, &ColorRoles::onSurface, isDown() ? 0.12 : 0.08));
    p.drawRoundedRect(box, kStyle.radius, kStyle.radius);
  }
  const int left = _sidePadding;
  // Centred vertically: at a height of 64 the 24-pixel icon starts at (64 - 24) / 2 = 20.
  const QRect icon(left, (height() - kStyle.iconSize) / 2, kStyle.iconSize, kStyle.iconSize);
  p.setFont(materialIconFont(kStyle.iconSize));
  p.setPen(themeColor(this, &ColorRoles::primary));
  p.drawText(icon, Qt::AlignCenter, glyph(QStringLiteral("school")));
  const QRect chevron(width() - _sidePadding - kStyle.chevronSize,
                      (height() - kStyle.chevronSize) / 2, kStyle.chevronSize, kStyle.chevronSize);
  p.setFont(materialIconFont(kStyle.chevronSize));
  p.setPen(themeColor(this, &ColorRoles::onSurfaceVariant));
  p.drawText(chevron, Qt::AlignCenter, glyph(QStringLiteral("chevron_right")));

  // QRect::right() is the last pixel inside the icon, hence the + 1. Without side padding the text
  // starts at 23 + 1 + 16 = 40.
  const int textLeft = icon.right() + 1 + kStyle.iconGap;
  // The text gets what is left between the gaps: in a tile 240 wide without padding the chevron
  // starts at 216, which leaves 216 - 16 - 40 = 160.
  const int textWidth = chevron.left() - kStyle.iconGap - textLeft;
  const QFont titleFont = appFont(TextStyle::bodyLarge);
  const QFont subtitleFont = appFont(TextStyle::bodyMedium);
  const QFontMetrics tm(titleFont);
  const QFontMetrics sm(subtitleFont);
  // Both lines and their gap are centred as one block: font heights of 20 and 18 make 40, so the
  // block starts at 12 in a 64-pixel row.
  const int block = tm.height() + kStyle.lineGap + sm.height();
  const int top = (height() - block) / 2;
  p.setFont(titleFont);
  p.setPen(themeColor(this, &ColorRoles::onSurface));
  // Elided to the width of its rectangle, so a long title ends in an ellipsis before the chevron.
  p.drawText(QRect(textLeft, top, textWidth, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
             tm.elidedText(_title, Qt::ElideRight, textWidth));
  p.setFont(subtitleFont);
  p.setPen(themeColor(this, &ColorRoles::onSurfaceVariant));
  p.drawText(QRect(textLeft, top + tm.height() + kStyle.lineGap, textWidth, sm.height()),
             Qt::AlignLeft | Qt::AlignVCenter, sm.elidedText(_subtitle, Qt::ElideRight, textWidth));
}

}  // namespace brumora
