/*
 * Opens a saved game through a hook when there is one, and otherwise through the summary opener or
 * a short message. Each coroutine completes when the one it awaits does, so a caller can wait for
 * the page to close. Requests and dependencies are taken by value and so live in the coroutine
 * across its waits.
 */
#include "screens/home/home_open_game.h"

#include "l10n/app_locale.h"
#include "openers/screen_openers.h"
#include "services/export/export_service.h"
#include "storage/local_storage.h"
#include "ui/snack_bar.h"

namespace brumora {

namespace {
QCoro::Task<> showSummaryPage(HomeScreenDeps deps, OpenGameRequest request) {
  // Without a navigator, snack bars, a summary opener or a store the task completes at once and
  // nothing is shown.
  if (deps.navigator == nullptr || deps.snackBars == nullptr) co_return;
  if (deps.openers == nullptr || !deps.openers->summary) co_return;
  ExportService* exports = deps.exports;
  const Discipline& discipline = request.discipline;
  if (!discipline.store()) co_return;
  MatchSummaryInputs inputs{.game = request.game, .teams = request.teams};
  inputs.discipline = discipline;
  MatchSummaryEnv env{.navigator = deps.navigator,
                      .snackBars = deps.snackBars,
                      .share = deps.share ? deps.share() : nullptr,
                      .openers = deps.openers};
  if (exports != nullptr) {
    env.exportSingleGame = [exports](const QString& id, bool mixed) { return exports->exportSingleGame(id, mixed); };
  }
  auto closed = deps.openers->summary(std::move(inputs), std::move(env));
  co_await std::move(closed);
}
}  // namespace

QCoro::Task<> openGameWith(HomeScreenDeps deps, OpenGameHook hook, OpenGameRequest request) {
  if (hook) {
    auto task = hook(std::move(request));
    co_await std::move(task);
    co_return;
  }
  if (request.game.status == GameStatus::completed) {
    auto task = showSummaryPage(std::move(deps), std::move(request));
    co_await std::move(task);
    co_return;
  }
  if (deps.snackBars) {
    deps.snackBars->showSnackBar({.message = AppLocale::s().comingSoon(), .duration = std::chrono::milliseconds(2000)});
  }
}

QCoro::Task<> openSummaryWith(HomeScreenDeps deps, OpenGameRequest request) {
  if (deps.openSummary) {
    auto task = deps.openSummary(std::move(request));
    co_await std::move(task);
    co_return;
  }
  auto task = showSummaryPage(std::move(deps), std::move(request));
  co_await std::move(task);
}

}  // namespace brumora
