#pragma once

#include "board/core/tablet_panel_metrics.h"

#include <QColor>
#include <QRectF>
#include <QString>

#include <functional>

class QWidget;

namespace brumora {

class AppStrings;
class TabletCoachNotePanel;
class TabletSidePanelFrame;

// The live screen's look of the two note panels.
struct TabletCoachPanelsStyle {
  QColor tacticColor{0x05, 0x96, 0x69};
  QColor teamColor{0x25, 0x63, 0xEB};
  double height = 125;
  double inset = 8;  // from the left or right edge of the board area
  double top = 12;
};

inline const TabletCoachPanelsStyle kTabletCoachPanelsStyle{};

// A closed note panel of `kind` with the live texts, colour and letter (the interface language's
// initial of its title), registered as the tutorial's panel target. `onChanged` gets every edit; the
// host stores the note (and reports the tutorial's typed-note event for the tactics note).
TabletCoachNotePanel* createTabletCoachPanel(
    TabletNoteKind kind, const AppStrings& strings, const QString& text,
    std::function<void(const QString&)> onChanged, double width, QWidget* parent);

// Places the panel (live or review) at its upper corner of the board area (in the parent's
// pixels), upright whatever way the board is turned.
void placeTabletCoachPanel(TabletSidePanelFrame* panel, TabletNoteKind kind,
                           QRectF boardArea);

}  // namespace brumora
