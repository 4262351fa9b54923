#pragma once

#include "models/game.h"
#include "models/team.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace brumora {

class AppNavigator;
class DisciplineService;
class ExportService;
class FileDialogs;
class LocalStorage;
class LocalStorageDm;
class ShareService;
class SnackBars;

// What opening a saved game asks of the game launcher.
struct OpenGameRequest {
  Game game;
  bool isMixedDoubles = false;
  std::vector<Team> teams;
};
// Completes when the opened page has closed.
using OpenGameHook = std::function<QCoro::Task<>(OpenGameRequest)>;

// The services of the home tab and the lists it opens. The hooks left empty take their
// defaults: opening a completed game shows its match summary, any other shows `comingSoon`, as
// does a new game; no cached profile.
struct HomeScreenDeps {
  LocalStorage* classicStore = nullptr;  // required
  LocalStorageDm* dmStore = nullptr;     // required
  DisciplineService* discipline = nullptr;
  ExportService* exports = nullptr;  // required for the shots CSV
  // Looked up when needed: the frame sets the share sheet and the file dialogs up after the shell.
  std::function<ShareService*()> share{};
  std::function<FileDialogs*()> fileDialogs{};
  SnackBars* snackBars = nullptr;
  AppNavigator* navigator = nullptr;
  // The user name of the cached account profile; none without one.
  std::function<QCoro::Task<std::optional<QString>>()> loadCachedUsername{};
  // The game launcher: a completed game on its summary, any other live.
  OpenGameHook openGame{};
  // A completed game straight on its summary.
  OpenGameHook openSummary{};
  // The new-game road of the New game banner.
  std::function<QCoro::Task<>()> startNewGame{};
};

}  // namespace brumora
