#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <span>
#include <vector>

namespace brumora {

struct ShotRecord;

// "<gameId>_<endNumber>_<shotNumber>": no store holds two shots with one key.
[[nodiscard]] QString shotStorageKey(const ShotRecord& shot);

// One shot per key, where the key first appeared. A later record wins but takes the thrown
// stone's number, the stones out and the metric points it lacks from the earlier one.
[[nodiscard]] std::vector<ShotRecord> dedupeShots(const std::vector<ShotRecord>& shots);
// The same, in place; returns whether anything was merged.
bool dedupeShotsInPlace(std::vector<ShotRecord>& shots);
void dedupeShotList(QList<ShotRecord>& shots);

// A named first stone (shot 1 or 2) of `team` in another end: the nearest earlier end, else the
// nearest later one; the first in list order within an end.
[[nodiscard]] std::optional<ShotRecord> nearestDmFirstStoneShot(std::int64_t endNumber,
                                                                const std::vector<ShotRecord>& shots,
                                                                const QString& team);
// The same over records held elsewhere, without copying them: the found record, or null.
[[nodiscard]] const ShotRecord* nearestDmFirstStoneShot(std::int64_t endNumber,
                                                        std::span<const ShotRecord* const> shots,
                                                        const QString& team);

}  // namespace brumora
