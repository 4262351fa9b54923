#pragma once

#include "models/game.h"
#include "models/game_discipline.h"
#include "models/shot_record.h"
#include "models/stone_position.h"
#include "models/team.h"

#include <memory>
#include <optional>
#include <vector>

namespace brumora {

class GameStore;

// The route name of a game's review page, whoever pushes it.
inline constexpr const char* kGameReviewRoute = "gameReview";

// Inputs of a game's review, of either discipline. `shots` is the opener's own list, shared: the review
// sorts it by end and shot when it opens and puts an edited shot in place of the old record, so
// the opener sees both. Positions given (and not empty), or any read-only review, are shown as given;
// otherwise they are loaded from the store.
struct GameReviewInputs {
  std::shared_ptr<GameStore> storage{};  // required (std::logic_error without it)
  // The game's discipline: mixed doubles shows the pairs' board with its pre-placed stones.
  GameDiscipline discipline = GameDiscipline::classic;
  Game game{};
  std::shared_ptr<std::vector<ShotRecord>> shots{};
  std::vector<Team> teams{};
  double targetBoardBottom = 0;  // window y of the live board's bottom edge; 0 without one
  std::optional<std::vector<StonePosition>> positions{};
  bool readOnly = false;
  bool openAtLastShot = false;
};

}  // namespace brumora
