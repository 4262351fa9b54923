#pragma once

#include "screens/home/home_deps.h"

#include <qcoro/qcorotask.h>

namespace brumora {

// Opens the tournament through `deps.openTournament` (nothing opens without one); completes when
// its page has closed.
QCoro::Task<> openTournamentWith(const HomeScreenDeps& deps, OpenTournamentRequest request);

}  // namespace brumora
