#pragma once

#include "models/dm_team.h"
#include "models/game.h"
#include "models/team.h"
#include "screens/game/game_screen_env.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace brumora {

class AppNavigator;
class Clock;
class ExportService;
class LocalStorage;
class LocalStorageDm;
class ShareService;
class SnackBars;

// What the launcher opens its pages with.
struct GameLauncherEnv {
  AppNavigator* navigator = nullptr;  // required: the pages are pushed here
  SnackBars* snackBars = nullptr;     // required by the summary
  // Looked up when a page opens: the frame sets the share sheet up after the shell.
  std::function<ShareService*()> share{};
  ExportService* exportService = nullptr;
  // The stores the pages read and write, one per discipline; required (a launch without the
  // game's store fails with std::logic_error).
  LocalStorage* classicStore = nullptr;
  LocalStorageDm* dmStore = nullptr;
  Clock* clock = nullptr;
  // The live screens' questions; empty: the game's own dialogs.
  GameScreenDialogs dialogs{};
  // Loads every mixed-doubles pair; none: `dmStore`'s loadTeams.
  std::function<QCoro::Task<std::vector<DmTeam>>()> loadDmTeams{};
};

// Who opens a game: the calling page (nothing is opened once it has gone) and the services.
struct GameLaunchContext {
  // None: the navigator's top page at the time of the call.
  QPointer<QWidget> page{};
  GameLauncherEnv env{};
};

struct GameLaunchOptions {
  // Classic teams of the game (mixed doubles finds its pairs itself).
  std::vector<Team> teams{};
  // The live screen was opened from the game's summary (openLive only).
  bool fromSummary = false;
};

// The one way to open a stored game: a completed game on its match summary, any other on the
// live screen of its discipline. Every call pushes one page and completes when it has closed,
// so the caller can read again what may have changed. A failure loading the mixed-doubles
// pairs fails the task and pushes nothing.
class GameLauncher {
 public:
  static QCoro::Task<> open(GameLaunchContext context, Game game, bool isDm,
                            GameLaunchOptions options = {});
  static QCoro::Task<> openLive(GameLaunchContext context, Game game, bool isDm,
                                GameLaunchOptions options = {});
  static QCoro::Task<> openSummary(GameLaunchContext context, Game game, bool isDm,
                                   GameLaunchOptions options = {});

  // The game's pairs, red then yellow, found by exact name; a name no pair has gives a
  // placeholder that is never stored.
  [[nodiscard]] static std::pair<DmTeam, DmTeam> pairsOf(const Game& game,
                                                        const std::vector<DmTeam>& teams);
  [[nodiscard]] static DmTeam placeholderPair(const QString& name);

 private:
  // The game's pairs (pairsOf over every stored pair; none needed for classic) once the calling
  // page is known; none when it or the navigator has gone meanwhile.
  static QCoro::Task<std::optional<std::pair<DmTeam, DmTeam>>> _pairsWhileMounted(
      GameLaunchContext context, Game game, bool isDm);
};

}  // namespace brumora
