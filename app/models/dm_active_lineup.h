#pragma once

#include "json/json_fwd.h"
#include "models/dm_team.h"

#include <optional>

namespace brumora {

// The current order of both mixed-doubles pairs of one game, and the order asked for from the
// start of the next end.
struct DmActiveLineup {
  DmTeam red;
  DmTeam yellow;
  std::optional<DmTeam> pendingRed;
  std::optional<DmTeam> pendingYellow;

  // "red" and "yellow" must be objects (TypeError otherwise); a pending value that is not an
  // object reads as none.
  [[nodiscard]] static DmActiveLineup fromJson(const json::Object& map);
  // "red", "yellow", then "pendingRed" and "pendingYellow" only when present.
  [[nodiscard]] json::Object toJson() const;
};

}  // namespace brumora
