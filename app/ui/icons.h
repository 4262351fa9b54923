#pragma once

#include "ui/theme.h"

#include <QIcon>

class QFont;

namespace brumora {

// Icons of the bundled Material icon fonts, by their Material name ("close", "delete", "share"), in
// the filled or the outlined style. An icon without a colour role is drawn in the painting
// widget's text colour for its mode.
enum class IconStyle { filled, outlined };

// The code point of a name (the same in both styles); 0 when the fonts have no such icon.
[[nodiscard]] char32_t materialGlyph(const QString& name);
[[nodiscard]] QFont materialIconFont(int pixelSize, IconStyle style = IconStyle::filled);
[[nodiscard]] QIcon materialIcon(const QString& name, ColorRole color = nullptr,
                                 IconStyle style = IconStyle::filled);
// In a colour that does not follow the theme (a brand's colour).
[[nodiscard]] QIcon materialIcon(const QString& name, const QColor& color,
                                 IconStyle style = IconStyle::filled);

}  // namespace brumora
