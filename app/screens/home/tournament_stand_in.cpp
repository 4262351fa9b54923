/*
 * Opens a tournament through the injected hook or, failing that, on a simple page showing its name
 * and game count. Games come from the request if it carries them, otherwise from the store of its
 * discipline; with neither, the count is zero.
 */
#include "screens/home/tournament_stand_in.h"

#include "l10n/app_locale.h"
#include "storage/local_storage.h"
#include "storage/local_storage_dm.h"
#include "ui/app_navigator.h"
#include "ui/route.h"

#include <algorithm>

namespace brumora {

TournamentStandInPage::TournamentStandInPage(const Tournament& tournament, int ownGames, QWidget* parent)
    : StatsPage(tournament.name, parent), _ownGames(ownGames) {
  setMessageBody(AppLocale::s().gamesCountLabel(ownGames));
}

QCoro::Task<> openTournamentWith(const HomeScreenDeps& deps, OpenTournamentRequest request) {
  if (deps.openTournament) {
    auto task = deps.openTournament(std::move(request));
    co_await std::move(task);
    co_return;
  }
  // Without a hook or a navigator there is nowhere to show a page, so the task simply completes.
  if (deps.navigator == nullptr) co_return;
  std::vector<Game> games;
  if (request.games) {
    games = std::move(*request.games);
  } else if (request.isMixedDoubles && deps.dmStore) {
    games = deps.dmStore->loadGames();
  } else if (!request.isMixedDoubles && deps.classicStore) {
    games = deps.classicStore->loadGames();
  }
  const QString id = request.tournament.id;
  // Games without a tournament id are skipped: ids a, b, none, a count as 2 for tournament a.
  const auto own = std::count_if(games.begin(), games.end(),
                                 [&](const Game& g) { return g.tournamentId && *g.tournamentId == id; });
  auto* page = new TournamentStandInPage(request.tournament, static_cast<int>(own));
  auto closed = deps.navigator->push(std::make_unique<PageRoute>(page, QString::fromLatin1(TournamentStandInPage::kRoute)));
  co_await std::move(closed);
}

}  // namespace brumora
