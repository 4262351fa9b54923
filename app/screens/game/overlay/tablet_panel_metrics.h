#pragma once

#include <QString>

namespace brumora {

// Width of the coach's note panels beside a sheet drawn at `pxPerMeter` in a board area
// `boardWidth` wide: the margin beside the sheet less 16, kept within 110 to 220.
[[nodiscard]] double tabletCoachPanelWidth(double boardWidth, double pxPerMeter);

// The letter of a closed panel: `letter`, else the first character of `title` in upper case,
// else "?".
[[nodiscard]] QString tabletPanelDisplayLetter(const QString& letter, const QString& title);

}  // namespace brumora
