/*
 * Turns a set of colour roles into a palette, a style sheet, fonts and single colours for widgets
 * that paint themselves. There are two paths: AppTheme::apply pushes a look to the whole
 * application, while themeColor and isDarkTheme ask AppTheme::of which theme holds for a widget's
 * window at the moment of the call. A theme set on a window therefore steers the self-painted
 * parts there, and the palette and style sheet stay those of the theme last applied. appliedTheme
 * joins the two paths as the fallback for widgets outside a themed window.
 */
#include "ui/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QPalette>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>

namespace brumora {
namespace {


QString hex(QRgb rgb) { return QColor(rgb).name(QColor::HexRgb); }

// A role colour at an opacity, for state layers and disabled looks.
QString rgba(QRgb rgb, qreal opacity) {
  // The alpha is written on a scale of 0 to 255, so an opacity of 0.08 becomes 20 and 0.38 becomes
  // 97. These colours stay translucent and show whatever lies behind the widget.
  const QColor c(rgb);
  return QStringLiteral("rgba(%1,%2,%3,%4)")
      .arg(c.red())
      .arg(c.green())
      .arg(c.blue())
      .arg(qRound(opacity * 255));
}

// `top` laid over `base` at an opacity, as an opaque colour (Material state layers).
QString blend(QRgb base, QRgb top, qreal opacity) {
  const QColor b(base), t(top);
  // Moves each channel the given share of the way from base to top: 100 towards 200 at 0.08 gives
  // 108. The result is opaque, which suits filled buttons, where the hover background replaces the
  // normal one instead of lying over it.
  auto mix = [opacity](int x, int y) { return qRound(x + (y - x) * opacity); };
  return QColor(mix(b.red(), t.red()), mix(b.green(), t.green()), mix(b.blue(), t.blue()))
      .name(QColor::HexRgb);
}

// Fills `%name%` placeholders of the style template with role colours.
QString fill(QString text, const ColorRoles& r) {
  // The names must match the placeholders in the template exactly. A placeholder without an entry
  // here stays in the sheet as literal text, so a new role used there needs a new line here.
  const std::pair<const char*, QString> values[] = {
      {"primary", hex(r.primary)},
      {"onPrimary", hex(r.onPrimary)},
      {"primaryContainer", hex(r.primaryContainer)},
      {"onPrimaryContainer", hex(r.onPrimaryContainer)},
      {"secondaryContainer", hex(r.secondaryContainer)},
      {"onSecondaryContainer", hex(r.onSecondaryContainer)},
      {"error", hex(r.error)},
      {"onError", hex(r.onError)},
      {"surface", hex(r.surface)},
      {"onSurface", hex(r.onSurface)},
      {"onSurfaceVariant", hex(r.onSurfaceVariant)},
      {"surfaceContainer", hex(r.surfaceContainer)},
      {"surfaceContainerLow", hex(r.surfaceContainerLow)},
      {"surfaceContainerHigh", hex(r.surfaceContainerHigh)},
      {"surfaceContainerHighest", hex(r.surfaceContainerHighest)},
      {"outline", hex(r.outline)},
      {"outlineVariant", hex(r.outlineVariant)},
      {"inverseSurface", hex(r.inverseSurface)},
      {"inverseOnSurface", hex(r.inverseOnSurface)},
      {"primaryHover", rgba(r.primary, 0.08)},
      {"primaryPressed", rgba(r.primary, 0.12)},
      {"onSurfaceHover", rgba(r.onSurface, 0.08)},
      {"onSurfacePressed", rgba(r.onSurface, 0.12)},
      {"disabledContainer", rgba(r.onSurface, 0.12)},
      {"disabledContent", rgba(r.onSurface, 0.38)},
      {"selectionBg", rgba(r.primary, 0.24)},
      {"inversePrimary", hex(r.inversePrimary)},
      {"inverseHover", rgba(r.inversePrimary, 0.08)},
      {"filledHover", blend(r.primary, r.onPrimary, 0.08)},
      {"filledPressed", blend(r.primary, r.onPrimary, 0.12)},
      {"tonalHover", blend(r.secondaryContainer, r.onSecondaryContainer, 0.08)},
      {"tonalPressed", blend(r.secondaryContainer, r.onSecondaryContainer, 0.12)},
      {"dangerHover", blend(r.error, r.onError, 0.08)},
      {"dangerPressed", blend(r.error, r.onError, 0.12)},
  };
  // The percent sign on both sides keeps a short name from matching inside a longer one: %primary%
  // does not occur in %primaryHover%. Since no value contains a percent sign either, the order of
  // the entries does not matter.
  for (const auto& [name, value] : values)
    text.replace(QLatin1Char('%') + QLatin1String(name) + QLatin1Char('%'), value);
  return text;
}

// Sizes follow the Material 3 component specs: 40 px buttons with full radius, 4 px outlined
// text fields, 48 px tabs with a 3 px indicator.
constexpr const char* kStyleTemplate = R"(
QLabel[textRole="variant"] { color: %onSurfaceVariant%; }
QLabel[textRole="primary"] { color: %primary%; }
QLabel[textRole="error"] { color: %error%; }
QLabel[textRole="inverse"] { color: %inverseOnSurface%; }
QPushButton[variant="inverse"] { background: transparent; color: %inversePrimary%; border: none; padding: 0 12px; }
QPushButton[variant="inverse"]:hover { background: %inverseHover%; }
QToolTip { background: %inverseSurface%; color: %inverseOnSurface%; border: none; padding: 4px 8px; border-radius: 4px; }

QPushButton {
  background: %primary%; color: %onPrimary%; border: none; border-radius: 20px;
  min-height: 40px; padding: 0 24px; font-weight: 500;
}
QPushButton:hover { background: %filledHover%; }
QPushButton:pressed { background: %filledPressed%; }
QPushButton:disabled { background: %disabledContainer%; color: %disabledContent%; }
QPushButton:focus { outline: none; }
QPushButton[variant="tonal"] { background: %secondaryContainer%; color: %onSecondaryContainer%; border: none; }
QPushButton[variant="tonal"]:hover { background: %tonalHover%; }
QPushButton[variant="tonal"]:pressed { background: %tonalPressed%; }
QPushButton[variant="outlined"] { background: transparent; color: %primary%; border: 1px solid %outline%; }
QPushButton[variant="outlined"]:hover { background: %primaryHover%; }
QPushButton[variant="outlined"]:pressed { background: %primaryPressed%; }
QPushButton[variant="text"] { background: transparent; color: %primary%; border: none; padding: 0 12px; }
QPushButton[variant="text"]:hover { background: %primaryHover%; }
QPushButton[variant="text"]:pressed { background: %primaryPressed%; }
QPushButton[variant="danger"] { background: %error%; color: %onError%; border: none; }
QPushButton[variant="danger"]:hover { background: %dangerHover%; }
QPushButton[variant="danger"]:pressed { background: %dangerPressed%; }
QPushButton[variant="outlined"]:disabled, QPushButton[variant="text"]:disabled { background: transparent; color: %disabledContent%; }

QPushButton[variant="listRow"] {
  background: transparent; color: %onSurface%; border: none; border-radius: 0; text-align: left;
  min-height: 56px; padding: 0 24px; font-weight: 400; font-size: 16px;
}
QPushButton[variant="listRow"]:hover { background: %onSurfaceHover%; }
QPushButton[variant="listRow"]:pressed { background: %onSurfacePressed%; }
QPushButton[variant="radioRow"] {
  background: transparent; color: %onSurface%; border: none; border-radius: 8px; padding: 0;
  min-height: 48px; font-weight: 400; font-size: 16px;
}

QToolButton { background: transparent; border: none; border-radius: 20px; padding: 8px; color: %onSurfaceVariant%; }
QToolButton:hover { background: %onSurfaceHover%; }
QToolButton:pressed { background: %onSurfacePressed%; }

QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDoubleSpinBox, QComboBox {
  background: transparent; border: 1px solid %outline%; border-radius: 4px;
  padding: 8px 12px; selection-background-color: %selectionBg%; selection-color: %onSurface%;
}
QLineEdit, QSpinBox, QDoubleSpinBox, QComboBox { min-height: 22px; }
QLineEdit:hover, QPlainTextEdit:hover, QTextEdit:hover, QSpinBox:hover, QComboBox:hover { border-color: %onSurface%; }
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus, QComboBox:focus {
  border: 2px solid %primary%; padding: 7px 11px;
}
QLineEdit:disabled, QComboBox:disabled { color: %disabledContent%; border-color: %disabledContainer%; }
QLineEdit[error="true"] { border: 2px solid %error%; padding: 7px 11px; }
QLineEdit[variant="codeBox"] {
  background: %surfaceContainerHighest%; border: 1px solid %outlineVariant%; border-radius: 12px;
  padding: 0; min-height: 56px; font-size: 24px; font-weight: 700; color: %onSurface%;
}
QLineEdit[variant="codeBox"]:focus { border: 2px solid %primary%; padding: 0; }
QLineEdit[variant="codeBox"]:disabled { color: %disabledContent%; border-color: %disabledContainer%; }
QComboBox::drop-down { border: none; width: 28px; }
QComboBox QAbstractItemView { background: %surfaceContainer%; border: none; padding: 4px 0; outline: none; }

QAbstractScrollArea { background: transparent; border: none; }
QPlainTextEdit, QTextEdit { border: 1px solid %outline%; }
QListView, QTreeView, QTableView { background: transparent; border: none; outline: none; }
QListView::item, QTreeView::item { padding: 10px 16px; border: none; color: %onSurface%; }
QListView::item:hover, QTreeView::item:hover { background: %onSurfaceHover%; }
QListView::item:selected, QTreeView::item:selected { background: %secondaryContainer%; color: %onSecondaryContainer%; }
QHeaderView::section { background: transparent; color: %onSurfaceVariant%; border: none; border-bottom: 1px solid %outlineVariant%; padding: 8px; }

QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }
QScrollBar::handle { background: %outlineVariant%; border-radius: 3px; min-height: 24px; min-width: 24px; }
QScrollBar::handle:hover { background: %outline%; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }

QTabWidget::pane { border: none; }
QTabBar { qproperty-drawBase: 0; }
QTabBar::tab {
  background: transparent; color: %onSurfaceVariant%; min-height: 46px; padding: 0 16px;
  border: none; border-bottom: 1px solid %outlineVariant%; font-weight: 500;
}
QTabBar::tab:hover { background: %onSurfaceHover%; }
QTabBar::tab:selected { color: %primary%; border-bottom: 3px solid %primary%; }

QCheckBox, QRadioButton { spacing: 12px; }
QCheckBox::indicator { width: 18px; height: 18px; border: 2px solid %onSurfaceVariant%; border-radius: 2px; background: transparent; }
QCheckBox::indicator:checked { background: %primary%; border-color: %primary%; }
QRadioButton::indicator { width: 16px; height: 16px; border: 2px solid %onSurfaceVariant%; border-radius: 10px; background: transparent; }
QRadioButton::indicator:checked { border: 6px solid %primary%; width: 8px; height: 8px; }

QProgressBar { background: %secondaryContainer%; border: none; border-radius: 2px; max-height: 4px; text-align: center; color: transparent; }
QProgressBar::chunk { background: %primary%; border-radius: 2px; }
QSlider::groove:horizontal { height: 4px; background: %secondaryContainer%; border-radius: 2px; }
QSlider::sub-page:horizontal { background: %primary%; border-radius: 2px; }
QSlider::handle:horizontal { background: %primary%; width: 20px; height: 20px; margin: -8px 0; border-radius: 10px; }

QMenu { background: %surfaceContainer%; border: none; border-radius: 4px; padding: 8px 0; }
QMenu::item { padding: 10px 24px 10px 16px; color: %onSurface%; }
QMenu::icon { position: absolute; left: 12px; }
QMenu::item:selected { background: %onSurfaceHover%; }
QMenu::separator { height: 1px; background: %outlineVariant%; margin: 8px 0; }
QFrame[frameShape="4"], QFrame[frameShape="5"] { color: %outlineVariant%; }
)";

// Fusion without its own focus rectangles: the kit draws the Material focus ring instead.
class KitStyle : public QProxyStyle {
 public:
  // The proxy takes ownership of the Fusion style it wraps.
  KitStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    // Only the focus rectangle is swallowed; other primitives still go to Fusion. Without this the
    // dotted or tinted frame would show together with the ring.
    if (element == PE_FrameFocusRect) return;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
  }
};

}  // namespace

const ColorRoles& colorRolesFor(Brightness brightness) {
  // Returns a reference to one of two shared colour sets, so nothing is copied and callers must
  // not expect a set of their own.
  return brightness == Brightness::dark ? kDarkColorRoles : kLightColorRoles;
}

namespace {

constexpr const char* kThemeProperty = "brumoraTheme";
constexpr const char* kKitStyleProperty = "brumoraKitStyle";

// The theme last applied to the application: what Qt's palette and style sheet show.
AppTheme* appliedTheme = nullptr;

// Gives null both when the window has no theme of its own and when the theme it had has been
// destroyed, because the stored QPointer clears itself. The caller treats the two cases alike and
// looks further up.
const AppTheme* themeSetOn(const QWidget* window) {
  const QVariant value = window->property(kThemeProperty);
  return value.isValid() ? value.value<QPointer<AppTheme>>().data() : nullptr;
}

}  // namespace

AppTheme::AppTheme(QObject* parent) : QObject(parent) {}

AppTheme::~AppTheme() {
  // Only the theme that is currently applied clears the pointer; destroying another one leaves the
  // fallback as it is. Qt's palette and style sheet are not reset here.
  if (appliedTheme == this) appliedTheme = nullptr;
}

const AppTheme& AppTheme::of(const QWidget* widget) {
  // Goes from window to window, not from widget to widget, because themes are set on windows. A
  // dialog without a theme takes that of the window its parent widget lies in, and so on up the
  // chain. A null widget skips the loop and gets the fallback.
  for (const QWidget* w = widget != nullptr ? widget->window() : nullptr; w != nullptr;
       w = w->parentWidget() != nullptr ? w->parentWidget()->window() : nullptr) {
    if (const AppTheme* theme = themeSetOn(w)) return *theme;
  }
  // Not (yet) in a themed window: the theme Qt's application look shows, light before any.
  if (appliedTheme != nullptr) return *appliedTheme;
  // Created on first use and not deleted, so the returned reference stays valid for the rest of
  // the process.
  static const AppTheme* const light = new AppTheme();  // never applied: the light roles
  return *light;
}

void AppTheme::setOn(QWidget* window, AppTheme* theme) {
  // The window does not own the theme. Holding it in a QPointer lets the theme die first without
  // leaving a dangling pointer in the property. Passing null stores an invalid value, which
  // removes the property, and the lookup then moves on to the parent's window.
  window->setProperty(kThemeProperty, theme != nullptr ? QVariant::fromValue(QPointer<AppTheme>(theme)) : QVariant());
}

// Asking without a widget goes straight to the fallback, so the answer matches the application's
// palette even when some window has its own theme.
QColor AppTheme::appliedColor(ColorRole role) { return roleColor(of(nullptr).roles(), role); }

QColor roleColor(const ColorRoles& roles, ColorRole role, qreal opacity) {
  // A role is a pointer to a member of ColorRoles, which lets callers name a colour once and have
  // it read from whichever set applies. QColor ignores the alpha of a QRgb value, so the colour
  // starts out opaque.
  QColor c(roles.*role);
  if (opacity < 1.0) c.setAlphaF(static_cast<float>(opacity));
  return c;
}

// The theme is looked up on every call. Widgets should call this while painting and not keep the
// result, or they would go on showing the old colours after a change.
QColor themeColor(const QWidget* widget, ColorRole role, qreal opacity) {
  return roleColor(AppTheme::of(widget).roles(), role, opacity);
}

bool isDarkTheme(const QWidget* widget) { return AppTheme::of(widget).brightness() == Brightness::dark; }

void AppTheme::apply(Brightness brightness) {
  // The first call counts as a change even when the brightness equals the initial value, so
  // listeners hear of it once. A later call with the same brightness sets the look again but emits
  // nothing.
  const bool changedBrightness = brightness != _brightness || !_applied;
  _brightness = brightness;
  _applied = true;
  // Set before the calls into Qt, which send change events to widgets as they run: code that
  // reacts to those and falls back on appliedTheme already finds this theme.
  appliedTheme = this;
  // Without a QApplication, as in a process with only a core application, the cast gives null. The
  // theme's state is still updated and the signal still sent; only the visible look is skipped.
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
    // Once per application: the style sheet wraps the style from then on.
    if (!app->property(kKitStyleProperty).toBool()) {
      app->setStyle(new KitStyle());
      // The flag is kept on the application object and not in a static variable, so another
      // application object created later in the same process gets its own style.
      app->setProperty(kKitStyleProperty, true);
    }
    app->setFont(appFont(TextStyle::bodyMedium));
    app->setPalette(buildPalette(roles()));
    app->setStyleSheet(buildStyleSheet(roles()));
  }
  // Emitted last, when font, palette and style sheet are already in place, so a listener that
  // reads them sees the new look.
  if (changedBrightness) Q_EMIT changed(brightness);
}

// Covers what is drawn from the palette and not by a rule of the style sheet. Both are built from
// the same roles, so a role changed in one place should be checked in the other.
QPalette buildPalette(const ColorRoles& r) {
  QPalette p;
  const QColor onSurface(r.onSurface);
  QColor disabledText(onSurface);
  // The same 0.38 as the disabledContent entry of the style sheet, so disabled text looks alike on
  // both paths.
  disabledText.setAlphaF(0.38f);
  p.setColor(QPalette::Window, QColor(r.surface));
  p.setColor(QPalette::WindowText, onSurface);
  p.setColor(QPalette::Base, QColor(r.surface));
  p.setColor(QPalette::AlternateBase, QColor(r.surfaceContainerLow));
  p.setColor(QPalette::Text, onSurface);
  p.setColor(QPalette::PlaceholderText, QColor(r.onSurfaceVariant));
  p.setColor(QPalette::Button, QColor(r.surfaceContainerHigh));
  p.setColor(QPalette::ButtonText, onSurface);
  p.setColor(QPalette::BrightText, QColor(r.error));
  p.setColor(QPalette::Highlight, QColor(r.primary));
  p.setColor(QPalette::HighlightedText, QColor(r.onPrimary));
  p.setColor(QPalette::Link, QColor(r.primary));
  p.setColor(QPalette::LinkVisited, QColor(r.tertiary));
  p.setColor(QPalette::ToolTipBase, QColor(r.inverseSurface));
  p.setColor(QPalette::ToolTipText, QColor(r.inverseOnSurface));
  p.setColor(QPalette::Light, QColor(r.surfaceContainerHighest));
  p.setColor(QPalette::Midlight, QColor(r.surfaceContainerHigh));
  p.setColor(QPalette::Mid, QColor(r.outlineVariant));
  p.setColor(QPalette::Dark, QColor(r.outline));
  p.setColor(QPalette::Shadow, QColor(r.shadow));
  // Must come after the calls above: setColor without a group writes to all groups, and would
  // overwrite the disabled colours if it ran later.
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, disabledText);
  return p;
}

// The template is read as Latin-1, so characters outside that set cannot be put into it directly.
QString buildStyleSheet(const ColorRoles& roles) {
  return fill(QString::fromLatin1(kStyleTemplate), roles);
}

// Only reports whether the family is there. appFont names it regardless, and Qt substitutes
// another font when it is not installed.
bool appFontFamilyInstalled() {
  return QFontDatabase::hasFamily(QString::fromLatin1(kAppFontFamily));
}

QFont appFont(TextStyle style) {
  QFont font;
  font.setFamily(QString::fromLatin1(kAppFontFamily));
  font.setStyleStrategy(QFont::PreferAntialias);
  auto set = [&font](int px, QFont::Weight weight) {
    // Sizes are in pixels, like those in the style sheet, so the text does not scale with the
    // screen's logical DPI as point sizes would.
    font.setPixelSize(px);
    font.setWeight(weight);
  };
  // There is no default branch: a new TextStyle needs a case here, or its font keeps Qt's default
  // size and weight.
  switch (style) {
    case TextStyle::headlineSmall: set(24, QFont::Normal); break;
    case TextStyle::titleLarge: set(22, QFont::Normal); break;
    case TextStyle::titleMedium: set(16, QFont::Medium); break;
    case TextStyle::titleSmall: set(14, QFont::Medium); break;
    case TextStyle::bodyLarge: set(16, QFont::Normal); break;
    case TextStyle::bodyMedium: set(14, QFont::Normal); break;
    case TextStyle::bodySmall: set(12, QFont::Normal); break;
    case TextStyle::labelLarge: set(14, QFont::Medium); break;
    case TextStyle::labelMedium: set(12, QFont::Medium); break;
  }
  return font;
}

void setButtonVariant(QAbstractButton* button, ButtonVariant variant) {
  // Indexed by the enum's numeric value, so the order must follow ButtonVariant and a new variant
  // needs an entry here. The sheet has no rule for "filled"; such a button gets the plain
  // QPushButton rules.
  static constexpr const char* kNames[] = {"filled", "tonal", "outlined", "text", "danger"};
  button->setProperty("variant", QString::fromLatin1(kNames[static_cast<int>(variant)]));
  // Style sheet selectors on a property are not matched again when it changes. Removing and
  // reapplying the style makes the new variant show on a button that has already been polished.
  button->style()->unpolish(button);
  button->style()->polish(button);
}

}  // namespace brumora
