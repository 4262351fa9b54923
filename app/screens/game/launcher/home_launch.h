#pragma once

#include "screens/game/launcher/game_launcher.h"

namespace brumora {

// How the home screen's lists open a game: `open` (a completed game on its summary, any other
// live) or straight on its summary. A failure (the pairs could not be read) is shown in a snack
// bar and opens nothing; the list stays usable. Completes when the opened page has closed.
enum class HomeLaunch { open, summary };
QCoro::Task<> launchFromHome(GameLauncherEnv env, HomeLaunch how, Game game, std::vector<Team> teams);

}  // namespace brumora
