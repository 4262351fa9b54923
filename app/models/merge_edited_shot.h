#pragma once

#include "models/shot_record.h"

namespace brumora {

// The record an edit of a stored shot returned, with the stone geometry the edit cannot see put
// back from the stored shot: broom, first contact, stone end (fractions and metres), the metric
// target, the stone shifts, the stones out and the thrown stone's number, each wherever the
// stored shot holds a value. Everything else is the edit's.
[[nodiscard]] ShotRecord mergeEditedShot(const ShotRecord& edited, const ShotRecord& stored);

// An edit of a shot made on the shot as stored now (`current`): each field the edit can change
// (team, category, difficulty, score, turn, player, the three notes, the target) takes the
// edit's value where the edit changed it from the shot it opened with (`opened`); everything
// else, and whatever the edit left alone, stays as stored.
void applyShotEdit(ShotRecord& current, const ShotRecord& opened, const ShotRecord& edited);

}  // namespace brumora
