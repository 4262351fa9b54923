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
constexpr int kTournamentErrorSnackMs = 6000;

// The pairs the new-tournament sheet lists instead of the classic teams; none for teams of four.
std::optional<std::vector<DmTeam>> pairsOf(const Discipline& discipline, const DisciplineTeams& roster) {
  // Teams of four give nullopt rather than an empty vector, which would instead mean a pairs
  // discipline whose store holds no pairs yet.
  if (!discipline.rules().pairs) return std::nullopt;
  return roster.pairs();
}
}  // namespace

// The screen can be destroyed while the sheet is open or the list reloads, so `self` is tested
// after those waits before a member is touched. A sheet closed without a result stores nothing.
QCoro::Task<> HomeScreen::_createTournament() {
  QPointer<HomeScreen> self(this);
  if (!_deps.navigator || !hasStores()) co_return;
  // A copy, because `_shown` may change while the sheet is open: the tournament must go to the
  // store whose teams were offered in it.
  const Discipline discipline = _shown;
  DisciplineTeams roster = rosterOf(discipline);
  NewTournamentModalArgs args{.availableTeams = roster.classicTeams(),
                              .dmTeams = pairsOf(discipline, roster),
                              .pickTeam = _deps.pickTeam};
  auto asking = NewTournamentModal::show(*_deps.navigator, std::move(args));
  const std::optional<NewTournamentResult> result = co_await std::move(asking);
  if (!self || !result) co_return;
  const Tournament tournament =
      tournamentFromResult(*result, QUuid::createUuid().toString(QUuid::WithoutBraces), DateTime::now());
  try {
    discipline.store()->addTournament(tournament);
  } catch (const std::exception& e) {
    showSnack(AppLocale::s().saveFailed() + QStringLiteral(": ") + QString::fromUtf8(e.what()),
              kTournamentErrorSnackMs);
    // Not awaited: a QCoro task starts at once, so the strip's reload goes on after this coroutine
    // has ended.
    _loadTournaments();
    co_return;
  }
  // In the strip before its page opens.
  auto reload = _loadTournaments();
  co_await std::move(reload);
  if (!self) co_return;
  // A tournament made just now has no games, so the list is given empty instead of being read from
  // the store. The roster is moved only here, after its last use above.
  OpenTournamentRequest request{.tournament = tournament,
                                .discipline = discipline,
                                .roster = std::move(roster),
                                .games = std::vector<Game>{}};
  auto opening = openTournamentWith(_deps, std::move(request));
  co_await std::move(opening);
}

// The tournament is taken by value so that it lives in the coroutine's own frame, whatever happens
// to the strip's list meanwhile. Nothing touches the screen after the wait, so no QPointer is
// needed.
QCoro::Task<> HomeScreen::_openTournament(Tournament tournament) {
  if (!hasStores()) co_return;
  GameStore& store = *_shown.store();
  DisciplineTeams roster = rosterOf(_shown);
  // An empty cached list still counts as cached; the store is read only when there is no cached
  // list at all.
  std::optional<std::vector<Game>> games = store.getCachedGames();
  if (!games) games = store.loadGames();
  OpenTournamentRequest request{.tournament = std::move(tournament),
                                .discipline = _shown,
                                .roster = std::move(roster),
                                .games = std::move(games)};
  auto opening = openTournamentWith(_deps, std::move(request));
  co_await std::move(opening);
}

QCoro::Task<> HomeScreen::_openAllTournaments() {
  if (!_deps.navigator || !hasStores()) co_return;
  auto closed = TournamentsListScreen::open(*_shown.store(), rosterOf(_shown), _deps);
  co_await std::move(closed);
}

// With pairs the store is dereferenced, so callers check hasStores() first; the classic branch
// needs no store.
DisciplineTeams HomeScreen::rosterOf(const Discipline& discipline) const {
  // The classic teams are the shell's (or the last loaded); pairs are read from their store.
  if (discipline.rules().pairs) return discipline.store()->loadDisciplineTeams();
  return DisciplineTeams(teams());
}

}  // namespace brumora
