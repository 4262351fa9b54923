#pragma once

#include "screens/home/home_deps.h"

namespace brumora {

// Opens a saved game through `hook`; without one a completed game opens on its match summary
// and any other shows `comingSoon`. Completes when the opened page has closed.
QCoro::Task<> openGameWith(HomeScreenDeps deps, OpenGameHook hook, OpenGameRequest request);
// Opens a completed game's match summary (`deps.openSummary`, else the summary page itself).
QCoro::Task<> openSummaryWith(HomeScreenDeps deps, OpenGameRequest request);

}  // namespace brumora
