#pragma once

#include "discipline/discipline.h"
#include "models/dm_team.h"
#include "models/game.h"
#include "models/team.h"
#include "models/tournament.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace brumora {

class AppNavigator;
class NewGameRunNotifier;
class SnackBars;

// Opens a stored game on the live screen of its discipline (over that discipline's store);
// completes when that page has closed. The teams are the classic rosters (mixed doubles: the two
// pairs as classic teams, red first).
using OpenLiveGame = std::function<QCoro::Task<>(Game game, Discipline discipline, std::vector<Team> teams)>;

struct NewGameRoadEnv {
  AppNavigator* navigator = nullptr;    // required
  // The discipline of the new game, over the store it is kept in (required).
  Discipline discipline{};
  SnackBars* snackBars = nullptr;        // the too-few-teams and save failure notices
  OpenLiveGame openLive{};               // required
  // Reads the caller's games again; run once the game is stored (or failed to be) and again
  // when the live page has closed.
  std::function<QCoro::Task<>()> reloadGames{};
  // The calling page; once it has gone, the road stops after the step it was waiting for.
  QPointer<QWidget> page{};
  // Called instead of the snack bar when there are too few teams (a dialog on some screens).
  std::function<void(const QString& message)> tooFewTeams{};
};

struct NewGameRoadRequest {
  // Classic rosters; none: read from the store.
  std::optional<std::vector<Team>> classicTeams{};
  // A game of this tournament: its defaults open the sheet and the game belongs to it.
  std::optional<Tournament> tournament{};
};

// The road of a new game: team check, the new game sheet, the guard placement in mixed doubles,
// storing the game, then its live page. Gives the stored game, or none when the road stopped
// (too few teams, the sheet or the guard dialog left, the store failed, the page gone).
QCoro::Task<std::optional<Game>> startNewGame(NewGameRoadEnv env, NewGameRoadRequest request);

}  // namespace brumora
