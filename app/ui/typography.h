#pragma once

#include <QString>

class QBoxLayout;
class QWidget;

namespace brumora {

// The text with a no-break space before each dash that follows a space, so a wrapped line never
// begins with a dash ("четыре модуля — для" keeps "модуля —" together).
[[nodiscard]] QString keepDashesAttached(const QString& text);

// A tooltip that shows `text` exactly as it stands. Qt draws a tip that looks like markup as
// markup ("Sweden <B>" would lose its "<B>"); such a text is escaped, any other is kept as it is.
[[nodiscard]] QString plainToolTip(const QString& text);

// Keeps the content of `layout` (the layout of `widget`) in a centred column at most `maxWidth`
// wide, with at least `padding` on either side, however wide the widget grows.
void keepReadableWidth(QWidget* widget, QBoxLayout* layout, int maxWidth, int padding);

}  // namespace brumora
