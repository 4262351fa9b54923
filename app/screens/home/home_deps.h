#pragma once

#include "discipline/discipline.h"
#include "models/discipline_teams.h"
#include "models/dm_team.h"
#include "models/game_discipline.h"
#include "models/game.h"
#include "models/team.h"
#include "models/tournament.h"

#include <QByteArray>
#include <QColor>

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
class GameStore;
class ShareService;
class SnackBars;
struct ImportResult;
struct ScreenOpeners;

// What opening a saved game asks of the game launcher: the game opens over the store of its
// discipline.
struct OpenGameRequest {
  Game game;
  Discipline discipline;
  std::vector<Team> teams;
};
// Completes when the opened page has closed.
using OpenGameHook = std::function<QCoro::Task<>(OpenGameRequest)>;

// What opening a tournament's page asks: the store's games (none when the store has not read
// them in this run), of which the page picks the tournament's own.
struct OpenTournamentRequest {
  Tournament tournament;
  // The tournament's discipline over the store it is kept in, chosen by the opener.
  Discipline discipline;
  DisciplineTeams roster;
  std::optional<std::vector<Game>> games;
};
// Completes when the tournament's page has closed.
using OpenTournamentHook = std::function<QCoro::Task<>(OpenTournamentRequest)>;

// What choosing the tracked team of a new tournament asks of the team picker.
struct TrackedTeamQuestion {
  std::vector<Team> classicTeams;
  std::vector<DmTeam> dmTeams;  // listed instead of the classic teams when not empty
  std::optional<QString> currentName;
  QColor accent;
  QString title;
};
// The chosen team's name; none when the picker was closed without a choice.
using PickTeamHook = std::function<QCoro::Task<std::optional<QString>>(TrackedTeamQuestion)>;

// The services of the home tab and the lists it opens. The hooks left empty take their
// defaults: opening a completed game shows its match summary, any other shows `comingSoon`, as
// does a new game; no cached profile.
struct HomeScreenDeps {
  // The disciplines Home shows, one per discipline, each over its store (Discipline::both);
  // none: a shell built without stores shows empty lists.
  std::vector<Discipline> disciplines{};
  DisciplineService* discipline = nullptr;
  ExportService* exports = nullptr;  // required for the whole-data export and the shots CSV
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
  // A tournament's page; empty: nothing opens.
  OpenTournamentHook openTournament{};
  // The team picker of the new-tournament sheet; empty: the tracked team cannot be chosen.
  PickTeamHook pickTeam{};
  // How a completed game's summary opens without openSummary; none: it does not. Must outlive
  // the screen.
  const ScreenOpeners* openers = nullptr;
  // After an import stored something: every list shown outside Home is read again (the team
  // lists of both disciplines); Home reads its own.
  std::function<void()> onDataImported{};
  // Reads a whole-data file into the stores of both disciplines (required for the import), with
  // the window answering meanwhile; throws as the stores' import does.
  std::function<QCoro::Task<ImportResult>(QByteArray utf8)> importAllData{};

  // The discipline of that kind among `disciplines`; null when it is not there.
  [[nodiscard]] const Discipline* disciplineOf(GameDiscipline kind) const;
};

}  // namespace brumora
