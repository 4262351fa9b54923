#pragma once

#include "models/dm_team.h"
#include "models/game.h"
#include "models/stone_position.h"
#include "models/team.h"
#include "tutorial/scenario/tutorial_storage_fns.h"
#include "tutorial/tutorial_lesson.h"

#include <memory>
#include <optional>
#include <vector>

namespace brumora {

// What a practice scenario builds: the demo game, its two classic teams (red side first), for
// mixed doubles also the two pairs (their presence selects the mixed-doubles live screen), and
// the in-memory store holding the game's shots, end scores and stone positions.
struct TutorialScenarioData {
  Game game;
  std::vector<Team> teams;
  std::optional<DmTeam> dmRed;
  std::optional<DmTeam> dmYellow;
  std::shared_ptr<TutorialStorageFns> storage;

  [[nodiscard]] bool isMixedDoubles() const { return dmRed.has_value() && dmYellow.has_value(); }
};

// A new practice game for `scenario`, with a new id ("tutorial-" and a random UUID) every call.
[[nodiscard]] TutorialScenarioData buildTutorialScenario(TutorialScenario scenario);

// "Север" with five players (the fifth the alternate) and "Юг" with four; no ids.
[[nodiscard]] std::vector<Team> tutorialDemoTeams();
// "Север DM" and "Юг DM", each a lead and a second; red side first; no ids.
[[nodiscard]] std::vector<DmTeam> tutorialDemoDmTeams();

// The 16 stones of end `endNumber` after `deliveriesMade` deliveries, `firstColour` ("red" or
// "yellow") throwing first: stones delivered lie on fixed practice spots, the others wait below
// the hog line. Positions are on a 1000 x 1800 board, with metres beside them.
[[nodiscard]] std::vector<StonePosition> tutorialStoneLayout(std::int64_t endNumber, const QString& firstColour,
                                                             const QString& gameId, std::int64_t deliveriesMade);

}  // namespace brumora
