/*
 * Reduces shot lists to one record per storage key and finds a team's nearest named first stone in
 * another end. dedupeShots works on a copy and dedupeShotList through a temporary vector; both
 * leave the merging to dedupeShotsInPlace. The two nearestDmFirstStoneShot overloads share one
 * search and differ in how they reach a record and in returning a copy or a pointer.
 */
#include "models/shot_dedupe.h"

#include "models/shot_record.h"

#include <QHash>

namespace brumora {

namespace {

// The fields a later duplicate may lack and then takes from the earlier record.
void carryOver(ShotRecord& newer, const ShotRecord& earlier) {
  // Tests presence, not value: a newer 0.0 or empty text stays. Fields not listed below, such as
  // the notes, come from the newer record even when it has none.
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

QString shotStorageKey(const ShotRecord& shot) {
  return shot.gameId + QLatin1Char('_') + QString::number(shot.endNumber) + QLatin1Char('_') +
         QString::number(shot.shotNumber);
}

bool dedupeShotsInPlace(std::vector<ShotRecord>& shots) {
  // Holds positions in the kept part, not in the input. For keys A, B, A, C the third record
  // merges into slot 0, C moves from 3 to 2, and the list shrinks to three.
  QHash<QString, size_t> firstAt;
  firstAt.reserve(static_cast<qsizetype>(shots.size()));
  size_t kept = 0;
  bool merged = false;
  for (size_t i = 0; i < shots.size(); ++i) {
    const QString key = shotStorageKey(shots[i]);
    const auto it = firstAt.constFind(key);
    if (it == firstAt.constEnd()) {
      firstAt.insert(key, kept);
      if (kept != i) shots[kept] = std::move(shots[i]);
      ++kept;
      continue;
    }
    merged = true;
    ShotRecord& slot = shots[it.value()];
    // Must come before the move, which overwrites the earlier record. The merged record is then
    // the earlier one for a third duplicate.
    carryOver(shots[i], slot);
    slot = std::move(shots[i]);
  }
  shots.resize(kept);
  return merged;
}

void dedupeShotList(QList<ShotRecord>& shots) {
  // Non-const begin() detaches a shared QList, so other copies keep their records when these are
  // moved out.
  std::vector<ShotRecord> records(std::make_move_iterator(shots.begin()),
                                  std::make_move_iterator(shots.end()));
  shots.clear();
  dedupeShotsInPlace(records);
  shots.reserve(static_cast<qsizetype>(records.size()));
  for (ShotRecord& s : records) shots.append(std::move(s));
}

std::vector<ShotRecord> dedupeShots(const std::vector<ShotRecord>& shots) {
  std::vector<ShotRecord> out = shots;
  dedupeShotsInPlace(out);
  return out;
}

namespace {

// The result points into the caller's records and lives no longer than they do. Strict comparisons
// keep the first match within an end. For end 5 with matches in ends 2, 4 and 7, the one from 4 is
// returned.
template <typename Shots, typename RecordOf>
const ShotRecord* nearestFirstStone(std::int64_t endNumber, const Shots& shots, const QString& team,
                                    RecordOf recordOf) {
  const ShotRecord* before = nullptr;
  const ShotRecord* after = nullptr;
  for (const auto& item : shots) {
    const ShotRecord& s = recordOf(item);
    if (s.team != team || s.endNumber == endNumber) continue;
    if (s.shotNumber != 1 && s.shotNumber != 2) continue;
    if (s.playerName.trimmed().isEmpty()) continue;
    if (s.endNumber < endNumber) {
      if (before == nullptr || s.endNumber > before->endNumber) before = &s;
    } else if (after == nullptr || s.endNumber < after->endNumber) {
      after = &s;
    }
  }
  return before != nullptr ? before : after;
}

}  // namespace

std::optional<ShotRecord> nearestDmFirstStoneShot(std::int64_t endNumber,
                                                  const std::vector<ShotRecord>& shots,
                                                  const QString& team) {
  // The lambda must return a reference: by value, the search would keep the address of a
  // temporary.
  const ShotRecord* found =
      nearestFirstStone(endNumber, shots, team, [](const ShotRecord& s) -> const ShotRecord& { return s; });
  if (found != nullptr) return *found;
  return std::nullopt;
}

const ShotRecord* nearestDmFirstStoneShot(std::int64_t endNumber,
                                          std::span<const ShotRecord* const> shots,
                                          const QString& team) {
  // Needs non-null pointers in the span, since the search reads through each of them.
  return nearestFirstStone(endNumber, shots, team,
                           [](const ShotRecord* s) -> const ShotRecord& { return *s; });
}

}  // namespace brumora
