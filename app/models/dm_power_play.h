#pragma once

#include <QString>

#include <cstdint>
#include <map>
#include <vector>

namespace brumora {

struct ShotRecord;

// A called power play is stored with the game's shots as a record that is no delivery: shot
// number 0, category "power_play", the calling side as its team. The chosen side of the sheet
// is not stored.
[[nodiscard]] ShotRecord dmPowerPlayMarker(const QString& gameId, std::int64_t endNumber,
                                           const QString& team);
[[nodiscard]] bool isDmPowerPlayMarker(const ShotRecord& shot);

// End number to the side that called its power play there; a later marker of an end wins.
[[nodiscard]] std::map<std::int64_t, QString> dmPowerPlayEnds(const std::vector<ShotRecord>& shots);

// Whether the hammer side may still call its power play in `end`: never in an extra end, and
// not once it has a marker in another end (one of this end may be answered again).
[[nodiscard]] bool dmPowerPlayAvailable(std::int64_t end, const std::vector<ShotRecord>& shots,
                                        const QString& hammerTeam, std::int64_t regularEnds);

}  // namespace brumora
