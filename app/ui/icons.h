#pragma once

#include "ui/theme.h"

#include <QIcon>

class QFont;

namespace brumora {

// Icons of the bundled Material icon font, by their Material name ("close", "delete", "share").
// An icon without a colour role is drawn in the painting widget's text colour for its mode.

// The code point of a name; 0 when the font has no such icon.
[[nodiscard]] char32_t materialGlyph(const QString& name);
[[nodiscard]] QFont materialIconFont(int pixelSize);
[[nodiscard]] QIcon materialIcon(const QString& name, ColorRole color = nullptr);

}  // namespace brumora
