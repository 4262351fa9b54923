/*
 * Builds the dependencies of a tournament screen under test, with coroutine hooks that stand in
 * for the pages it would open. A hook appends its argument to a list in the harness's log and ends
 * without waiting; the sheet and guard hooks also return the answer set on the harness. The hooks
 * hold a pointer to the harness, so it must outlive the screens that use them.
 */
#include "tournament_test_support.h"
#include "screens/shell/app_screen_openers.h"

namespace brumora::test {

namespace {

// QCoro::Task starts at once, so the game is already in the list when this call returns.
QCoro::Task<> noteGame(QList<Game>* into, Game game) {
  into->append(std::move(game));
  co_return;
}

QCoro::Task<std::optional<TournamentNewGameChoice>> noteSheet(HookLog* log, TournamentNewGameRequest request,
                                                              std::optional<TournamentNewGameChoice> answer) {
  log->sheets << std::move(request);
  co_return answer;
}

QCoro::Task<std::optional<DmGuardPlacement>> noteGuard(HookLog* log, QString hammer,
                                                       std::optional<DmGuardPlacement> answer) {
  log->guards << std::move(hammer);
  co_return answer;
}

}  // namespace

TournamentScreenDeps TournamentHarness::deps(bool isDm) {
  // These pointers own nothing: after reopenStores() the storages and export service behind them
  // are gone, so take new dependencies then.
  TournamentScreenDeps d{.navigator = &_root.navigator(),
                         .snackBars = &_root.snackBars(),
                         .store = isDm ? static_cast<GameStore*>(&dm->gameStore()) : &classic->gameStore(),
                         .exportService = exports.get(),
                         .share = [this] { return static_cast<ShareService*>(&share); },
                         .openers = &appScreenOpeners()};
  d.hooks.openGame = [this](Game game, std::vector<Team>) { return noteGame(&log.opened, std::move(game)); };
  d.hooks.openSummary = [this](Game game, std::vector<Team>) {
    return noteGame(&log.summaries, std::move(game));
  };
  d.hooks.openLive = [this](Game game, std::vector<Team>) { return noteGame(&log.live, std::move(game)); };
  // The answer is read when the hook runs, so a test may change it after opening the screen.
  d.hooks.newGameSheet = [this](TournamentNewGameRequest request) {
    return noteSheet(&log, std::move(request), sheetAnswer);
  };
  d.hooks.chooseDmGuard = [this](QString hammer) { return noteGuard(&log, std::move(hammer), guardAnswer); };
  return d;
}

}  // namespace brumora::test
