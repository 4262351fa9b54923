#pragma once

#include <QSize>
#include <QString>

namespace brumora {

// Width of the coach's note panels beside a sheet drawn at `pxPerMeter` in a board area
// `boardWidth` wide: the margin beside the sheet less 16, kept within 110 to 220.
[[nodiscard]] double tabletCoachPanelWidth(double boardWidth, double pxPerMeter);

// The letter of a closed panel: `letter`, else the first character of `title` in upper case,
// else "?".
[[nodiscard]] QString tabletPanelDisplayLetter(const QString& letter, const QString& title);

// The two notes the coach can jot down beside the sheet.
enum class TabletNoteKind { tactic, team };

// Whether a window shows the panels: its shortest side is 600 pixels or more.
[[nodiscard]] bool showsTabletCoachPanels(QSize window);
// "live_tactic_" or "live_team_", the end number, "_" and the delivery number: a new delivery
// gets fresh panels.
[[nodiscard]] QString tabletCoachPanelKey(TabletNoteKind kind, int endNumber, int deliveryNumber);

}  // namespace brumora
