#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace brumora {

class AppNavigator;

struct PowerPlayDialogOptions {
  QString teamName{};  // the side with the hammer
};

inline constexpr auto kPowerPlayLeft = "left";
inline constexpr auto kPowerPlayRight = "right";

// Asks whether the side with the hammer calls its power play and to which side the stones
// shift: completes with "left", "right", or nothing on Skip. Only its three buttons close it;
// a tap outside and Esc are ignored, so a power play already called is never dropped by
// accident.
QCoro::Task<std::optional<QString>> showPowerPlayDialog(AppNavigator& navigator,
                                                        PowerPlayDialogOptions options);

// How the coach settles the power plays an end score correction would leave with the side that
// no longer holds their end's hammer: the calls pass to that side, or they are withdrawn.
enum class PowerPlaySettlement { move, remove };

struct PowerPlayConflictDialogOptions {
  struct Call {
    QString teamName;  // the side that called it
    std::int64_t end = 0;
  };
  std::vector<Call> calls{};
  // The side a single call would pass to; none when the calls cannot move (a side would then
  // call twice), so only removing them is offered.
  std::optional<QString> moveTo{};
};

// Tells the coach, before the correction is stored, which calls lose their hammer and asks what
// becomes of them: completes with the settlement, or nothing on Cancel, a tap outside or Esc
// (the correction is then dropped).
QCoro::Task<std::optional<PowerPlaySettlement>> showPowerPlayConflictDialog(
    AppNavigator& navigator, PowerPlayConflictDialogOptions options);

}  // namespace brumora
