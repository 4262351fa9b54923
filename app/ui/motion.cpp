/*
 * Holds the process-wide animation switch, on by default.
 */
#include "ui/motion.h"

namespace brumora::motion {
namespace {
bool gEnabled = true;
}

bool animationsEnabled() { return gEnabled; }
void setAnimationsEnabled(bool enabled) { gEnabled = enabled; }

}  // namespace brumora::motion
