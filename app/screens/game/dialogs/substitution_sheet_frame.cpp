/*
 * Builds what surrounds the body of the substitution sheet, in two steps. The first puts the outer
 * layout on the sheet, opens the body's column with the header and any notice, and makes the
 * buttons without placing them. The caller then adds its own content to the column, and finish
 * moves body and buttons into the outer layout. It closes the column with a stretch, so it is
 * called once, after the content.
 */
#include "screens/game/dialogs/substitution_sheet_frame.h"

#include "l10n/app_strings.h"
#include "screens/game/dialogs/game_dialog_parts.h"
#include "screens/game/dialogs/sheet_scroll_area.h"
#include "ui/icons.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace brumora {
namespace {

// The label follows isMidEnd alone, but the clock needs looks.scheduleIconMidEnd as well: mid-end
// without that flag gives the scheduling label with a check.
QPushButton* makeConfirm(const SubstitutionFrameLooks& looks, const AppStrings& strings,
                         bool isMidEnd) {
  auto* confirm =
      new QPushButton(isMidEnd ? strings.scheduleSubstitution() : strings.applySubstitution());
  confirm->setObjectName(looks.confirmName);
  const bool clock = isMidEnd && looks.scheduleIconMidEnd;
  confirm->setIcon(materialIcon(clock ? QStringLiteral("schedule") : QStringLiteral("check"),
                                &ColorRoles::onPrimary));
  confirm->setIconSize({kSubstitutionStyle.buttonIcon, kSubstitutionStyle.buttonIcon});
  confirm->setCursor(Qt::PointingHandCursor);
  return confirm;
}

QPushButton* makeCancel(const AppStrings& strings) {
  auto* cancel = new QPushButton(strings.cancel());
  setButtonVariant(cancel, ButtonVariant::outlined);
  cancel->setCursor(Qt::PointingHandCursor);
  return cancel;
}

}  // namespace

SubstitutionSheetFrame makeSubstitutionSheetFrame(QWidget* sheet,
                                                  const SubstitutionFrameLooks& looks,
                                                  const AppStrings& strings, bool isMidEnd) {
  SubstitutionSheetFrame frame;
  frame.outer = new QVBoxLayout(sheet);
  frame.outer->setContentsMargins(0, 0, 0, 0);
  frame.outer->setSpacing(0);
  // The body and the buttons start without a parent; the buttons get the sheet as theirs when
  // finish adds their layout to the outer one.
  frame.body = new QWidget();
  frame.column = new QVBoxLayout(frame.body);
  frame.column->setContentsMargins(kSubstitutionStyle.bodyMargins);
  frame.column->setSpacing(kSubstitutionStyle.sectionGap);
  frame.column->addWidget(
      makeSheetHeader(QStringLiteral("swap_horiz"), strings.playerSubstitution()));
  if (isMidEnd) {
    frame.midEndNotice = makeSheetNotice(looks.noticeIcon, strings.substitutionMidEndHint(),
                                         QStringLiteral("midEndNotice"));
    frame.column->addWidget(frame.midEndNotice);
  }
  if (looks.cancels) frame.cancel = makeCancel(strings);
  frame.confirm = makeConfirm(looks, strings, isMidEnd);
  return frame;
}

void SubstitutionSheetFrame::finish() {
  column->addStretch(1);
  outer->addWidget(new SheetScrollArea(body), 1);
  if (cancel == nullptr) {
    auto* buttons = new QVBoxLayout();
    buttons->setContentsMargins(kSubstitutionStyle.buttonMargins);
    buttons->addWidget(confirm);
    outer->addLayout(buttons);
    return;
  }
  // Cancel takes a third of the width, confirm two thirds.
  auto* buttons = new QHBoxLayout();
  buttons->setContentsMargins(kSubstitutionStyle.buttonPairMargins);
  buttons->setSpacing(kSubstitutionStyle.buttonSpacing);
  // With Ignored widths the length of the labels does not count, only the stretch factors: 300
  // pixels left after the spacing become 100 and 200.
  cancel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  confirm->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  buttons->addWidget(cancel, 1);
  buttons->addWidget(confirm, 2);
  outer->addLayout(buttons);
}

}  // namespace brumora
