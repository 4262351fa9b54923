/*
 * Fills one set of live-screen parameters from the launcher's mixed-doubles inputs and hands it,
 * with the environment, to liveGameRoute().
 */
#include "screens/game/launcher/dm_game_screen_stand_in.h"

#include "screens/game/game_screen.h"
#include "screens/game/launcher/live_route.h"
#include "screens/game/storage_fns/dm_storage_fns.h"
#include "ui/route.h"

namespace brumora {

std::unique_ptr<PageRoute> dmGameScreenRoute(DmGameStandInParams args, GameScreenEnv env) {
  GameScreenParams params;
  params.game = args.game;
  params.teams = {args.redTeam.toClassic(), args.yellowTeam.toClassic()};
  params.shotsPerEnd = 10;
  params.blankTransfersHammer = true;
  params.fromSummary = args.fromSummary;
  params.isSandbox = args.isSandbox;
  params.storage = args.storage ? args.storage : std::make_shared<DmStorageFns>();
  params.playerName = [red = args.redTeam, yellow = args.yellowTeam](const QString& team,
                                                                     std::int64_t shotNumber) {
    const DmTeam& pair = team == u"yellow" ? yellow : red;
    // Whole-number division turns the end's shot into the side's stone: shots 1 and 2 give 1,
    // shots 3 and 4 give 2, shots 9 and 10 give 5. The lead is named for 1 and 5, the second for
    // the others.
    const std::int64_t stone = (shotNumber - 1) / 2 + 1;
    return (stone == 1 || stone == 5 ? pair.lead : pair.second).shortName();
  };
  return liveGameRoute(std::move(params), std::move(env));
}

}  // namespace brumora
