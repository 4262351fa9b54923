/*
 * Merges shots that have the same game, end and shot number, and finds a team's shot from another
 * end that names its player. In a merge the later record wins, except that optional fields it
 * lacks come from the earlier one.
 */
#include "storage/shot_dedupe.h"

#include "models/shot_record.h"

#include <QHash>

namespace brumora {

namespace {

// The fields a later duplicate may lack and then takes from the earlier record.
void carryOver(ShotRecord& newer, const ShotRecord& earlier) {
  auto keep = [](auto& field, const auto& old) {
    if (!field) field = old;
  };
  keep(newer.throwingStoneNumber, earlier.throwingStoneNumber);
  keep(newer.stoneOutsJson, earlier.stoneOutsJson);
  keep(newer.targetXm, earlier.targetXm);
  keep(newer.targetYm, earlier.targetYm);
  keep(newer.broomXm, earlier.broomXm);
  keep(newer.broomYm, earlier.broomYm);
  keep(newer.firstContactXm, earlier.firstContactXm);
  keep(newer.firstContactYm, earlier.firstContactYm);
  keep(newer.stoneEndXm, earlier.stoneEndXm);
  keep(newer.stoneEndYm, earlier.stoneEndYm);
}

}  // namespace

// The two numbers come last, so an underscore inside the game id cannot make two keys equal: game
// "a_1", end 2, shot 3 gives "a_1_2_3".
QString shotStorageKey(const ShotRecord& shot) {
  return shot.gameId + QLatin1Char('_') + QString::number(shot.endNumber) + QLatin1Char('_') +
         QString::number(shot.shotNumber);
}

bool dedupeShotsInPlace(std::vector<ShotRecord>& shots) {
  QHash<QString, size_t> firstAt;
  firstAt.reserve(static_cast<qsizetype>(shots.size()));
  size_t kept = 0;
  bool merged = false;
  for (size_t i = 0; i < shots.size(); ++i) {
    const QString key = shotStorageKey(shots[i]);
    const auto it = firstAt.constFind(key);
    if (it == firstAt.constEnd()) {
      // The index is the place after compaction, not i: for keys A, A, B, B is stored at 1.
      firstAt.insert(key, kept);
      if (kept != i) shots[kept] = std::move(shots[i]);
      ++kept;
      continue;
    }
    merged = true;
    ShotRecord& slot = shots[it.value()];
    // Must come before the move below, which overwrites the earlier record's values. The merged
    // shot keeps the place of the first one.
    carryOver(shots[i], slot);
    slot = std::move(shots[i]);
  }
  shots.resize(kept);
  return merged;
}

std::vector<ShotRecord> dedupeShots(const std::vector<ShotRecord>& shots) {
  std::vector<ShotRecord> out = shots;
  dedupeShotsInPlace(out);
  return out;
}

// An earlier end is preferred however far away: for end 5 with matches in ends 1 and 6, the shot
// from end 1 is returned. Within one end the first match in the list stays, as the comparisons are
// strict.
std::optional<ShotRecord> nearestDmFirstStoneShot(std::int64_t endNumber,
                                                  const std::vector<ShotRecord>& shots,
                                                  const QString& team) {
  const ShotRecord* before = nullptr;
  const ShotRecord* after = nullptr;
  for (const ShotRecord& s : shots) {
    if (s.team != team || s.endNumber == endNumber) continue;
    if (s.shotNumber != 1 && s.shotNumber != 2) continue;
    if (s.playerName.trimmed().isEmpty()) continue;
    if (s.endNumber < endNumber) {
      if (before == nullptr || s.endNumber > before->endNumber) before = &s;
    } else if (after == nullptr || s.endNumber < after->endNumber) {
      after = &s;
    }
  }
  if (before != nullptr) return *before;
  if (after != nullptr) return *after;
  return std::nullopt;
}

}  // namespace brumora
