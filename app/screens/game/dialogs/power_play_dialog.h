#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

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

}  // namespace brumora
