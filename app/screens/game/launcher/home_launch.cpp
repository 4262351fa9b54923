/*
 * Opens a game for the home screen through GameLauncher and turns a std::exception from the launch
 * into a snack bar message.
 */
#include "screens/game/launcher/home_launch.h"

#include "l10n/app_locale.h"
#include "ui/snack_bar.h"

namespace brumora {

QCoro::Task<> launchFromHome(GameLauncherEnv env, HomeLaunch how, Game game, std::vector<Team> teams) {
  // Copied out first, because env is moved into the context and the snack bars are still needed
  // after the launch.
  SnackBars* snackBars = env.snackBars;
  std::optional<QString> failure;
  try {
    GameLaunchContext context{.page = {}, .env = std::move(env)};
    GameLaunchOptions options{.teams = std::move(teams), .fromSummary = false};
    QCoro::Task<> opened =
        how == HomeLaunch::summary
            ? GameLauncher::openSummary(std::move(context), std::move(game), std::move(options))
            : GameLauncher::open(std::move(context), std::move(game), std::move(options));
    co_await std::move(opened);
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  if (failure && snackBars != nullptr) {
    snackBars->showSnackBar({.message = AppLocale::s().summaryLoadFailed() + QStringLiteral(": ") + *failure});
  }
}

}  // namespace brumora
