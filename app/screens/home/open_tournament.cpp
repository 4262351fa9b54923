/*
 * Passes the request to the injected hook and awaits its task, or finishes at once without one.
 */
#include "screens/home/open_tournament.h"

namespace brumora {

QCoro::Task<> openTournamentWith(const HomeScreenDeps& deps, OpenTournamentRequest request) {
  if (!deps.openTournament) co_return;
  auto task = deps.openTournament(std::move(request));
  co_await std::move(task);
}

}  // namespace brumora
