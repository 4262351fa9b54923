#pragma once

#include "models/discipline_teams.h"
#include "models/team.h"
#include "storage/game_store.h"

#include <functional>
#include <vector>

namespace brumora {

// Every stored team of one discipline as classic teams (mixed-doubles pairs converted).
using SummaryTeamsLoader = std::function<std::vector<Team>()>;
[[nodiscard]] inline SummaryTeamsLoader storedTeamsOf(GameStore& store) {
  return [&store] { return store.loadDisciplineTeams().asClassicTeams(); };
}

}  // namespace brumora
