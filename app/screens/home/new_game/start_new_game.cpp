/*
 * Runs the creation of a game as one coroutine that keeps the team lists and the choices made so
 * far as local state between its waits. The lists are checked before the sheet opens and, for
 * pairs, searched again by name after it closes, to build the rosters for the live page. Nothing
 * reaches the store until the choices are complete, and each early exit gives an empty result.
 */
#include "screens/home/new_game/start_new_game.h"

#include "l10n/app_locale.h"
#include "screens/home/new_game/dm_guard_dialog.h"
#include "screens/home/new_game/new_game_modal.h"
#include "models/discipline_teams.h"
#include "storage/game_store.h"
#include "ui/snack_bar.h"

#include <QDebug>

#include <algorithm>
#include <exception>

namespace brumora {
namespace {

// The callback takes precedence over the snack bar; with neither set, no message is shown.
void tellTooFew(const NewGameRoadEnv& env, const QString& message) {
  if (env.tooFewTeams) {
    env.tooFewTeams(message);
  } else if (env.snackBars) {
    env.snackBars->showSnackBar({.message = message});
  }
}

// The pointer refers into the vector, so it holds only while that vector is unchanged; among equal
// names the first wins.
const DmTeam* firstNamed(const std::vector<DmTeam>& teams, const QString& name) {
  const auto it = std::find_if(teams.begin(), teams.end(), [&name](const DmTeam& t) { return t.name == name; });
  return it == teams.end() ? nullptr : &*it;
}

}  // namespace

QCoro::Task<std::optional<Game>> startNewGame(NewGameRoadEnv env, NewGameRoadRequest request) {
  const AppStrings& s = AppLocale::s();
  // Noted at the start because an empty QPointer can mean either that no page was given or that it
  // was destroyed; without a page, gone() stays false throughout.
  const bool watched = !env.page.isNull();
  auto gone = [&env, watched] { return watched && env.page.isNull(); };
  const Discipline& discipline = env.discipline;
  const bool dm = discipline.rules().pairs;

  NewGameModalArgs args;
  args.discipline = discipline;
  std::vector<DmTeam> dmTeams;
  std::vector<Team> classicTeams;
  if (dm) {
    dmTeams = discipline.store()->loadDisciplineTeams().pairs();
    if (dmTeams.size() < 2) {
      tellTooFew(env, discipline.text(&DisciplineLabels::tooFewTeams, s));
      co_return std::nullopt;
    }
    args.dmTeams = dmTeams;
  } else {
    classicTeams = request.classicTeams ? *request.classicTeams
                                        : discipline.store()->loadDisciplineTeams().classicTeams();
    // Teams without players don't count towards the two but stay in the list: of three teams with
    // one empty, the sheet still gets all three.
    const auto withPlayers = std::count_if(classicTeams.begin(), classicTeams.end(),
                                           [](const Team& t) { return !t.players.isEmpty(); });
    if (withPlayers < 2) {
      tellTooFew(env, discipline.text(&DisciplineLabels::tooFewTeams, s));
      co_return std::nullopt;
    }
    args.classicTeams = classicTeams;
  }
  if (request.tournament) {
    args.defaultButtonRadiusFeet = request.tournament->defaultButtonRadiusFeet;
    args.defaultTeam1Color = request.tournament->defaultTeam1Color;
    args.defaultTeam2Color = request.tournament->defaultTeam2Color;
  }

  auto sheet = NewGameModal::show(*env.navigator, std::move(args));
  const std::optional<NewGameResult> result = co_await std::move(sheet);
  if (!result || gone()) co_return std::nullopt;

  std::optional<DmGuardPlacement> guard;
  if (dm) {
    auto dialog = showDmGuardSelectionDialog(*env.navigator, result->hammerColor);
    guard = co_await std::move(dialog);
    if (!guard || gone()) co_return std::nullopt;
  }

  Game game = buildNewGame(*result, dm, guard);
  // Set before addGame, so the stored record carries it too.
  if (request.tournament) game.tournamentId = request.tournament->id;
  std::vector<Team> liveTeams = classicTeams;
  if (dm) {
    const DmTeam* red = firstNamed(dmTeams, game.redTeamName);
    const DmTeam* yellow = firstNamed(dmTeams, game.yellowTeamName);
    liveTeams.clear();
    if (red) liveTeams.push_back(red->toClassic());
    if (yellow) liveTeams.push_back(yellow->toClassic());
  }

  // A catch handler can't contain co_await, so the message is carried out of it, and the reload
  // below runs after a failed save as well.
  std::optional<QString> failure;
  try {
    discipline.store()->addGame(game);
  } catch (const std::exception& error) {
    failure = QString::fromUtf8(error.what());
  }
  if (failure) {
    qWarning().noquote() << "[NewGame] storing the new game failed:" << *failure;
    if (env.snackBars) env.snackBars->showSnackBar({.message = s.saveFailed() + QStringLiteral(": ") + *failure});
  }
  if (env.reloadGames) {
    auto reload = env.reloadGames();
    co_await std::move(reload);
  }
  if (failure || gone()) co_return std::nullopt;

  auto live = env.openLive(game, discipline, std::move(liveTeams));
  co_await std::move(live);
  if (env.reloadGames && !gone()) {
    auto reload = env.reloadGames();
    co_await std::move(reload);
  }
  // This is the game as it was stored: the live page received its own copy, so changes made there
  // don't show here.
  co_return game;
}

}  // namespace brumora
