#pragma once

#include "screens/game/storage_fns/game_storage_fns.h"

namespace brumora {

struct DmActiveLineup;

// The adapter of mixed-doubles screens: lineups live in one DmActiveLineup per game, and power
// plays leave a marker shot in the end they were called.
class DmGameStore : public GameStorageFns {
 public:
  [[nodiscard]] virtual std::optional<DmActiveLineup> loadDmActiveLineup(const QString& gameId) = 0;
  virtual void saveDmActiveLineup(const QString& gameId, const DmActiveLineup& lineup) = 0;
  virtual void deletePowerPlayMarker(const QString& gameId, std::int64_t endNumber) = 0;
};

}  // namespace brumora
