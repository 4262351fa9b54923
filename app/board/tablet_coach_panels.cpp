/*
 * Turns a note kind into a ready panel and gives a panel its place on the board. Creation picks
 * the texts, colour and letter and marks the widget for the tutorial, but takes no board area. The
 * host therefore calls the placing function as a separate step, and again when the area changes,
 * since nothing here follows it.
 */
#include "board/tablet_coach_panels.h"

#include "l10n/app_strings.h"
#include "board/tablet_coach_note_panel.h"
#include "tutorial/tutorial_target.h"

namespace brumora {

TabletCoachNotePanel* createTabletCoachPanel(
    TabletNoteKind kind, const AppStrings& strings, const QString& text,
    std::function<void(const QString&)> onChanged, double width, QWidget* parent) {
  const TabletCoachPanelsStyle& st = kTabletCoachPanelsStyle;
  const bool tactic = kind == TabletNoteKind::tactic;
  auto* panel = new TabletCoachNotePanel(
      {.title = tactic ? strings.tactics() : strings.teamInteraction(),
       .hint = tactic ? strings.tacticNoteOptional() : strings.teamNoteOptional(),
       .color = tactic ? st.tacticColor : st.teamColor,
       .text = text,
       // Typed here, whether or not the host listens.
       .onChanged = onChanged ? std::move(onChanged) : [](const QString&) {},
       .letter = tactic ? strings.tacticPanelLetter() : strings.teamPanelLetter(),
       .width = width,
       .height = st.height},
      parent);
  TutorialTarget::mark(panel, tactic ? TutorialAnchor::tabletTacticPanel
                                     : TutorialAnchor::tabletTeamPanel);
  return panel;
}

void placeTabletCoachPanel(TabletSidePanelFrame* panel, TabletNoteKind kind,
                           QRectF boardArea) {
  const TabletCoachPanelsStyle& st = kTabletCoachPanelsStyle;
  // The anchored corner stays put while the panel grows, so each one opens towards the middle. In
  // an area 800 wide starting at (0, 0), the anchors are (8, 12) and (792, 12).
  if (kind == TabletNoteKind::tactic) {
    panel->setAnchor(boardArea.topLeft() + QPointF(st.inset, st.top), Qt::TopLeftCorner);
  } else {
    panel->setAnchor(boardArea.topRight() + QPointF(-st.inset, st.top), Qt::TopRightCorner);
  }
}

}  // namespace brumora
