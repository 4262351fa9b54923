#pragma once

#include <QMargins>
#include <QString>

#include <chrono>

class QPushButton;
class QVBoxLayout;
class QWidget;

namespace brumora {

class AppStrings;

// The measures of the substitution sheet: its frame, a classic side's lineup card and the pairs'
// tiles.
struct SubstitutionStyle {
  QMargins bodyMargins{24, 0, 24, 0};
  int sectionGap = 16;
  // Below the body: the confirm button alone, or cancel and confirm side by side.
  QMargins buttonMargins{24, 12, 24, 24};
  QMargins buttonPairMargins{24, 16, 24, 24};
  int buttonSpacing = 12;
  int buttonIcon = 20;
  // The cards (a side's lineup, a pair's tile) and their rows.
  qreal cardRadius = 16;
  int rowGap = 12;
  int roleWidth = 72;
  // A classic side: the team switch, the lineup card with a position badge on each row, the
  // reserves' chip.
  int switchHeight = 40;
  qreal switchRadius = 20;
  int switchPadding = 12;
  QMargins cardMargins{16, 12, 16, 12};
  int cardHeaderGap = 8;
  int rowHeight = 52;
  int badgeSize = 28;
  QMargins chipPadding{10, 4, 10, 4};
  qreal chipRadius = 8;
  // A pair's tile: the side's dot, lead and second, the swap arrows.
  QMargins tileMargins{16, 12, 8, 12};
  int dotDiameter = 12;
  int dotTop = 6;
  int playerGap = 4;
  int toggleSize = 48;
  int toggleIcon = 28;
  std::chrono::milliseconds turnDuration{300};
  qreal halfTurn = 180.0;
};
inline constexpr SubstitutionStyle kSubstitutionStyle;

// What the sheet shows around its body, as the sides are made.
struct SubstitutionFrameLooks {
  // The sheet's route name.
  QString route;
  // The icon of the mid-end notice.
  QString noticeIcon;
  // The confirm button's object name.
  QString confirmName;
  // Mid-end, the confirm button shows the clock instead of the check.
  bool scheduleIconMidEnd = false;
  // A cancel button beside the confirm one.
  bool cancels = false;
};

// The frame of the substitution sheet: a scrolling body opened by the header and, mid-end, the
// notice; the buttons below it. The sheet fills `column`, then `finish` puts the body in its
// place and the buttons under it.
struct SubstitutionSheetFrame {
  QVBoxLayout* outer = nullptr;
  QVBoxLayout* column = nullptr;
  QWidget* body = nullptr;
  QWidget* midEndNotice = nullptr;  // none at an end's first delivery
  QPushButton* confirm = nullptr;
  QPushButton* cancel = nullptr;  // none unless the looks ask for it

  void finish();
};
[[nodiscard]] SubstitutionSheetFrame makeSubstitutionSheetFrame(QWidget* sheet,
                                                                const SubstitutionFrameLooks& looks,
                                                                const AppStrings& strings,
                                                                bool isMidEnd);

}  // namespace brumora
