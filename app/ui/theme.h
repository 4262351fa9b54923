#pragma once

#include "ui/color_roles_generated.h"

#include <QColor>
#include <QObject>

class QAbstractButton;
class QFont;
class QPalette;
class QWidget;

namespace brumora {

enum class Brightness { light, dark };

// A colour role, named as a member of ColorRoles: `ColorRole role = &ColorRoles::primary`.
using ColorRole = QRgb ColorRoles::*;

[[nodiscard]] const ColorRoles& colorRolesFor(Brightness brightness);

// A theme: the colour roles of one brightness, the palette and the style sheet that make
// standard widgets follow them. The root element owns the theme of its window and sets it there
// (`setOn`); a widget reaches it through its window (`AppTheme::of(this)`), a free painting
// function takes the roles it needs. Painting code reads roles at paint time, so a switch
// repaints in the new colours without rebuilding.
class AppTheme : public QObject {
  Q_OBJECT

 public:
  explicit AppTheme(QObject* parent = nullptr);
  ~AppTheme() override;

  // The theme of the window `widget` lies in, or of the window that window belongs to (a
  // dialog's owner). A widget in no themed window yet (a screen built before it is put in its
  // window, a widget a test builds alone) gets the theme applied to the application, which
  // Qt's palette and style sheet show; the light theme before any is applied.
  [[nodiscard]] static const AppTheme& of(const QWidget* widget);
  // Makes `theme` the theme of `window` and of every widget and owned window in it; null takes
  // it away, and so does the theme's end.
  static void setOn(QWidget* window, AppTheme* theme);

  [[nodiscard]] Brightness brightness() const { return _brightness; }
  [[nodiscard]] const ColorRoles& roles() const { return colorRolesFor(_brightness); }
  // Switches to `brightness` and applies its palette, fonts and style sheet to the application
  // (Qt's look is application-wide).
  void apply(Brightness brightness);

  // The colour of `role` in the theme applied to the application, which Qt's palette shows:
  // for the glyph icons, which Qt draws into pixmaps with no widget to ask.
  [[nodiscard]] static QColor appliedColor(ColorRole role);

 Q_SIGNALS:
  void changed(brumora::Brightness brightness);

 private:
  Brightness _brightness = Brightness::light;
  bool _applied = false;
};

// `role` of `roles` at an opacity.
[[nodiscard]] QColor roleColor(const ColorRoles& roles, ColorRole role, qreal opacity = 1.0);
// `role` in the theme `widget` is painted in.
[[nodiscard]] QColor themeColor(const QWidget* widget, ColorRole role, qreal opacity = 1.0);
// Whether `widget` is painted in the dark theme.
[[nodiscard]] bool isDarkTheme(const QWidget* widget);

[[nodiscard]] QPalette buildPalette(const ColorRoles& roles);
[[nodiscard]] QString buildStyleSheet(const ColorRoles& roles);

// The one font family of the program (Roboto, the Material typeface, weights 100 to 900; installed
// from the Debian package fonts-roboto-unhinted). Glyphs it lacks come from the system's fallback.
inline constexpr const char* kAppFontFamily = "Roboto";
[[nodiscard]] bool appFontFamilyInstalled();

// The Material type scale, in logical pixels.
enum class TextStyle {
  headlineSmall,   // 24
  titleLarge,      // 22
  titleMedium,     // 16 medium
  titleSmall,      // 14 medium
  bodyLarge,       // 16
  bodyMedium,      // 14
  bodySmall,       // 12
  labelLarge,      // 14 medium
  labelMedium,     // 12 medium
};
[[nodiscard]] QFont appFont(TextStyle style);

// Button looks of the style sheet (Material buttons). Plain QPushButtons look filled.
enum class ButtonVariant { filled, tonal, outlined, text, danger };
void setButtonVariant(QAbstractButton* button, ButtonVariant variant);

}  // namespace brumora
