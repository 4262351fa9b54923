/*
 * Combines an edited shot with the stored one in two directions. mergeEditedShot starts from the
 * edit and lays the stored geometry over it; applyShotEdit starts from the current record and lays
 * over it only what the edit changed.
 */
#include "models/merge_edited_shot.h"

namespace brumora {

ShotRecord mergeEditedShot(const ShotRecord& edited, const ShotRecord& stored) {
  return edited.copyWith({.broomX = stored.broomX,
                          .broomY = stored.broomY,
                          .firstContactX = stored.firstContactX,
                          .firstContactY = stored.firstContactY,
                          .contactShiftsJson = stored.contactShiftsJson,
                          .stoneEndX = stored.stoneEndX,
                          .stoneEndY = stored.stoneEndY,
                          .stoneOutsJson = stored.stoneOutsJson,
                          .throwingStoneNumber = stored.throwingStoneNumber,
                          .targetXm = stored.targetXm,
                          .targetYm = stored.targetYm,
                          .broomXm = stored.broomXm,
                          .broomYm = stored.broomYm,
                          .firstContactXm = stored.firstContactXm,
                          .firstContactYm = stored.firstContactYm,
                          .stoneEndXm = stored.stoneEndXm,
                          .stoneEndYm = stored.stoneEndYm});
}

void applyShotEdit(ShotRecord& current, const ShotRecord& opened, const ShotRecord& edited) {
  // Compares one field, given as a pointer to member, across the three records. With a score
  // opened at 50 and stored as 25 by now, an edit to 75 gives 75, while an edit that left 50 keeps
  // 25. A field missing from the calls below is never carried over.
  const auto take = [&](auto field) {
    if (!(edited.*field == opened.*field)) current.*field = edited.*field;
  };
  take(&ShotRecord::team);
  take(&ShotRecord::shotCategory);
  take(&ShotRecord::difficulty);
  take(&ShotRecord::scorePercent);
  take(&ShotRecord::turn);
  take(&ShotRecord::playerName);
  take(&ShotRecord::note);
  take(&ShotRecord::tacticNote);
  take(&ShotRecord::teamNote);
  take(&ShotRecord::targetX);
  take(&ShotRecord::targetY);
}

}  // namespace brumora
