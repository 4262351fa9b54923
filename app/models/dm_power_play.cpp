/*
 * Builds the marker record of a called power play, recognises it among the shots, and derives from
 * such markers who called where and whether a call is still open. The number and category set by
 * dmPowerPlayMarker must match the test in isDmPowerPlayMarker, or the other functions miss the
 * marker.
 */
#include "models/dm_power_play.h"

#include "models/shot_record.h"

namespace brumora {
namespace {

const QString kPowerPlayCategory = QStringLiteral("power_play");

}  // namespace

ShotRecord dmPowerPlayMarker(const QString& gameId, std::int64_t endNumber, const QString& team) {
  ShotRecord marker;
  marker.gameId = gameId;
  marker.endNumber = endNumber;
  marker.shotNumber = 0;
  marker.team = team;
  marker.shotCategory = kPowerPlayCategory;
  marker.difficulty = 0;
  marker.turn = QStringLiteral("in");
  marker.playerName = QString();
  return marker;
}

bool isDmPowerPlayMarker(const ShotRecord& shot) {
  return shot.shotNumber == 0 && shot.shotCategory == kPowerPlayCategory;
}

std::map<std::int64_t, QString> dmPowerPlayEnds(const std::vector<ShotRecord>& shots) {
  std::map<std::int64_t, QString> ends;
  for (const ShotRecord& shot : shots) {
    if (isDmPowerPlayMarker(shot)) ends[shot.endNumber] = shot.team;
  }
  return ends;
}

bool dmPowerPlayAvailable(std::int64_t end, const std::vector<ShotRecord>& shots,
                          const QString& hammerTeam, std::int64_t regularEnds) {
  if (end > regularEnds) return false;
  for (const ShotRecord& shot : shots) {
    // With a red marker in end 3, red is refused in end 5 but not in end 3.
    if (isDmPowerPlayMarker(shot) && shot.team == hammerTeam && shot.endNumber != end) {
      return false;
    }
  }
  return true;
}

}  // namespace brumora
