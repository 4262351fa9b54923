#pragma once

#include "models/shot_record.h"

namespace brumora {

// The record an edit of a stored shot returned, with the stone geometry the edit cannot see put
// back from the stored shot: broom, first contact, stone end (fractions and metres), the metric
// target, the stone shifts, the stones out and the thrown stone's number, each wherever the
// stored shot holds a value. Everything else is the edit's.
[[nodiscard]] ShotRecord mergeEditedShot(const ShotRecord& edited, const ShotRecord& stored);

}  // namespace brumora
