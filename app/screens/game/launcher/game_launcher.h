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
class GameStore;
class ShareService;
class SnackBars;
struct ScreenOpeners;

// What the launcher opens its pages with: the services, and the store of one discipline with its
// teams. Whoever opens a game chooses the store once (launcherOver); every page opened from here
// reads and writes that store.
struct GameLauncherEnv {
  AppNavigator* navigator = nullptr;  // required: the pages are pushed here
  SnackBars* snackBars = nullptr;     // required by the summary
  // Looked up when a page opens: the frame sets the share sheet up after the shell.
  std::function<ShareService*()> share{};
  ExportService* exportService = nullptr;
  // The store the pages read and write; its discipline is the games'. Required (a launch
  // without it fails with std::logic_error).
  GameStore* store = nullptr;
  Clock* clock = nullptr;
  // The live screens' questions; empty: the game's own dialogs.
  GameScreenDialogs dialogs{};
  // Loads every mixed-doubles pair; required for a mixed-doubles store (std::logic_error).
  // launcherOver reads them from the store unless one is given.
  std::function<QCoro::Task<std::vector<DmTeam>>()> loadDmTeams{};
  // How the summary, the review and the statistics are opened; required to open a summary
  // (std::logic_error). Must outlive the pages.
  const ScreenOpeners* openers = nullptr;
};

// `services` over `store`: the store, and its pairs read through it (a pair loader already given
// stays).
[[nodiscard]] GameLauncherEnv launcherOver(GameLauncherEnv services, GameStore& store);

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

// The one way to open a stored game of the env's store: a completed game on its match summary,
// any other on the live screen of the store's discipline. Every call pushes one page and
// completes when it has closed, so the caller can read again what may have changed. A failure
// loading the mixed-doubles pairs fails the task and pushes nothing.
class GameLauncher {
 public:
  static QCoro::Task<> open(GameLaunchContext context, Game game, GameLaunchOptions options = {});
  static QCoro::Task<> openLive(GameLaunchContext context, Game game, GameLaunchOptions options = {});
  static QCoro::Task<> openSummary(GameLaunchContext context, Game game, GameLaunchOptions options = {});

  // The game's pairs, red then yellow, found by exact name; a name no pair has gives a
  // placeholder that is never stored.
  [[nodiscard]] static std::pair<DmTeam, DmTeam> pairsOf(const Game& game,
                                                        const std::vector<DmTeam>& teams);
  [[nodiscard]] static DmTeam placeholderPair(const QString& name);

 private:
  // The game's pairs (pairsOf over every stored pair; none needed for classic) once the calling
  // page is known; none when it or the navigator has gone meanwhile.
  static QCoro::Task<std::optional<std::pair<DmTeam, DmTeam>>> _pairsWhileMounted(GameLaunchContext context,
                                                                                  Game game);
};

}  // namespace brumora
