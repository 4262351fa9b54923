#pragma once

#include "openers/screen_openers.h"

namespace brumora {

// The application's screen openers: each opens the screen of its area. They hold no state; the
// reference stays valid for the whole run.
[[nodiscard]] const ScreenOpeners& appScreenOpeners();

}  // namespace brumora
