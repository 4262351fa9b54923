#pragma once

#include "ui/color_roles_generated.h"

#include <QColor>
#include <QObject>

class QAbstractButton;
class QFont;
class QPalette;

namespace brumora {

enum class Brightness { light, dark };

// A colour role, named as a member of ColorRoles: `ColorRole role = &ColorRoles::primary`.
using ColorRole = QRgb ColorRoles::*;

[[nodiscard]] const ColorRoles& colorRolesFor(Brightness brightness);

// The application's theme: the colour roles of the current brightness, the palette and the
// style sheet that make standard widgets follow them. Painting code reads roles at paint time
// through `AppTheme::color`, so a switch repaints in the new colours without rebuilding.
class AppTheme : public QObject {
  Q_OBJECT

 public:
  [[nodiscard]] static AppTheme& instance();

  [[nodiscard]] Brightness brightness() const { return _brightness; }
  [[nodiscard]] const ColorRoles& roles() const { return colorRolesFor(_brightness); }
  // Applies palette, fonts and style sheet of `brightness` to the application.
  void apply(Brightness brightness);

  [[nodiscard]] static QColor color(ColorRole role, qreal opacity = 1.0);

 Q_SIGNALS:
  void changed(brumora::Brightness brightness);

 private:
  AppTheme() = default;
  Brightness _brightness = Brightness::light;
  bool _applied = false;
  bool _styled = false;
};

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
