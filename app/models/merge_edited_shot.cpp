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

}  // namespace brumora
