#pragma once

#include "models/curling_stone_colors.h"

#include <QColor>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>

namespace brumora {

class AppNavigator;
class AppStrings;

struct StoneOutSheetOptions {
  std::function<void()> onKeepInPlay{};
  std::function<void()> onUndo{};
  QColor stoneColor = QColor::fromRgba(CurlingStoneColors::kRed);
  std::int64_t stoneNumber = 1;
  QString teamName{};
  // One of the two pre-placed stones of mixed doubles, which carry no number.
  bool isStatic = false;
};

// Asks what a stone dragged off the sheet meant: Keep in play, Undo or Out. Each button closes
// the sheet first and then runs its action (Out has none); a tap outside, dragging the sheet
// away or Esc are the same as Out. Completes once the sheet has closed and the action has run.
class StoneOutSheet {
 public:
  static QCoro::Task<> show(AppNavigator& navigator, StoneOutSheetOptions options);

  // "Team · #3 out of play", or "Team · Stationary stone out of play" for a pre-placed stone.
  [[nodiscard]] static QString headerText(const AppStrings& strings, const QString& teamName,
                                          std::int64_t stoneNumber, bool isStatic);
};

}  // namespace brumora
