#pragma once

#include <chrono>

namespace brumora::motion {

// Durations of the kit's transitions.
inline constexpr std::chrono::milliseconds kDialogEnter{150};
inline constexpr std::chrono::milliseconds kDialogExit{100};
inline constexpr std::chrono::milliseconds kSheetEnter{250};
inline constexpr std::chrono::milliseconds kSheetExit{200};
inline constexpr std::chrono::milliseconds kSnackBarEnter{250};
inline constexpr std::chrono::milliseconds kSnackBarExit{150};

// When off, every transition jumps to its end at once (tests, restores, the look gallery).
[[nodiscard]] bool animationsEnabled();
void setAnimationsEnabled(bool enabled);

}  // namespace brumora::motion
