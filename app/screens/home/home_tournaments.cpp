// The home screen's tournament roads: a new tournament, opening one, and the list of all.

#include "screens/home/home_screen.h"

#include "l10n/app_locale.h"
#include "screens/home/new_tournament_modal.h"
#include "screens/home/open_tournament.h"
#include "screens/home/tournaments_list_screen.h"
#include "storage/local_storage.h"
#include "ui/app_navigator.h"

#include <QUuid>

namespace brumora {

namespace {
constexpr int kErrorSnackMs = 6000;
}  // namespace

QCoro::Task<> HomeScreen::_createTournament() {
  QPointer<HomeScreen> self(this);
  if (!_deps.navigator || !hasStores()) co_return;
  const GameDiscipline discipline = _discipline;
  const bool mixed = discipline == GameDiscipline::doubleMixed;
  std::vector<DmTeam> dmTeams;
  if (mixed) dmTeams = _deps.dmStore->loadDmTeams();
  NewTournamentModalArgs args{.availableTeams = mixed ? std::vector<Team>{} : teams(),
                              .dmTeams = mixed ? std::optional(dmTeams) : std::nullopt,
                              .pickTeam = _deps.pickTeam};
  auto asking = NewTournamentModal::show(*_deps.navigator, std::move(args));
  const std::optional<NewTournamentResult> result = co_await std::move(asking);
  if (!self || !result) co_return;
  const Tournament tournament =
      tournamentFromResult(*result, QUuid::createUuid().toString(QUuid::WithoutBraces), DateTime::now());
  try {
    storeOf(discipline).addTournament(tournament);
  } catch (const std::exception& e) {
    showSnack(AppLocale::s().saveFailed() + QStringLiteral(": ") + QString::fromUtf8(e.what()), kErrorSnackMs);
    _loadTournaments();
    co_return;
  }
  // In the strip before its page opens.
  auto reload = _loadTournaments();
  co_await std::move(reload);
  if (!self) co_return;
  OpenTournamentRequest request{.tournament = tournament,
                                .isMixedDoubles = mixed,
                                .teams = mixed ? std::vector<Team>{} : teams(),
                                .dmTeams = std::move(dmTeams),
                                .games = std::vector<Game>{},
                                .store = &storeOf(discipline)};
  auto opening = openTournamentWith(_deps, std::move(request));
  co_await std::move(opening);
}

QCoro::Task<> HomeScreen::_openTournament(Tournament tournament) {
  if (!hasStores()) co_return;
  const bool mixed = isMixed();
  GameStore& store = storeOf(_discipline);
  std::vector<DmTeam> dmTeams;
  if (mixed) dmTeams = _deps.dmStore->loadDmTeams();
  std::optional<std::vector<Game>> games = store.getCachedGames();
  if (!games) games = store.loadGames();
  OpenTournamentRequest request{.tournament = std::move(tournament),
                                .isMixedDoubles = mixed,
                                .teams = mixed ? std::vector<Team>{} : teams(),
                                .dmTeams = std::move(dmTeams),
                                .games = std::move(games),
                                .store = &store};
  auto opening = openTournamentWith(_deps, std::move(request));
  co_await std::move(opening);
}

QCoro::Task<> HomeScreen::_openAllTournaments() {
  if (!_deps.navigator || !hasStores()) co_return;
  DisciplineTeams roster = isMixed() ? DisciplineTeams(_deps.dmStore->loadDmTeams()) : DisciplineTeams(teams());
  auto closed = TournamentsListScreen::open(storeOf(_discipline), std::move(roster), _deps);
  co_await std::move(closed);
}

}  // namespace brumora
