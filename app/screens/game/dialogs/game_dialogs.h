#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>

namespace brumora {

class AppNavigator;
class AppStrings;

// The yes/no questions of the live game screen. Each reads the interface language once when it
// is called and completes with true for the filled (right) button and false for the text (left)
// one. Exit, undo and finish also answer false on a tap outside or Esc; the tie dialog ignores
// both, since closing it would otherwise finish a tied game as a draw.

QCoro::Task<bool> showExitGameDialog(AppNavigator& navigator);

struct UndoShotDialogOptions {
  std::int64_t endNumber = 1;
  std::int64_t shotNumber = 1;
  // The shot is the last delivery of its end, whose stored score goes with it.
  bool withEndScore = false;
};
QCoro::Task<bool> showUndoShotDialog(AppNavigator& navigator, UndoShotDialogOptions options);

QCoro::Task<bool> showTiedAfterEndsDialog(AppNavigator& navigator);

// Its text is marked for lessons, which frame the whole dialog.
QCoro::Task<bool> showFinishGameDialog(AppNavigator& navigator);

// "Shot will be deleted 16 end 3, and the saved end score will also be removed."
[[nodiscard]] QString undoShotText(const AppStrings& strings, std::int64_t endNumber,
                                   std::int64_t shotNumber, bool withEndScore);

}  // namespace brumora
