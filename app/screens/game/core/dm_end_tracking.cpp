/*
 * Compares each live position with the tracked end and reports the steps due; apart from a
 * takeover, only beginEnd moves the tracked end.
 */
#include "screens/game/core/dm_end_tracking.h"

namespace brumora {

DmEndSteps DmEndTracking::onPosition(std::int64_t end, std::int64_t shot) {
  DmEndSteps steps;
  // Runs first, so the comparison below already sees this end as tracked and asks for no end
  // change.
  if (end != _trackedEnd && shot > 1) {
    _trackedEnd = end;
    steps.tookOver = true;
  }
  if (end != _trackedEnd) {
    steps.endChange = true;
  } else if (shot > 1 && !_endStarted) {
    steps.markStarted = true;
  }
  return steps;
}

bool DmEndTracking::beginEnd(std::int64_t end) {
  if (end == _trackedEnd) return false;
  _trackedEnd = end;
  _endStarted = false;
  return true;
}

}  // namespace brumora
