#pragma once

#include "models/end_score.h"
#include "models/game.h"
#include "models/shot_record.h"
#include "models/team.h"
#include "openers/summary_request.h"
#include "screens/game/dialogs/power_play_dialog.h"
#include "screens/game/dialogs/substitution_model.h"

#include <QColor>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace brumora {

struct ScreenOpeners;

class AppNavigator;
class Clock;
class ExportService;
class ShareService;
class SnackBars;

// What the live screen asks the shot details dialog.
struct ShotDialogRequest {
  QString gameId;
  std::int64_t endNumber = 1;
  std::int64_t shotNumber = 1;
  QString team = QStringLiteral("red");
  QString playerName;
  std::optional<double> targetX;
  std::optional<double> targetY;
  std::optional<QString> tacticNote;
  std::optional<QString> teamNote;
};

struct EndScoreRequest {
  std::int64_t endNumber = 1;
  std::optional<EndScore> storedScore;
  QString gameId;
  QString redName;
  QString yellowName;
  QColor redColor;
  QColor yellowColor;
};

struct UndoRequest {
  std::int64_t endNumber = 1;
  std::int64_t shotNumber = 1;
  bool withEndScore = false;
};

struct StoneOutRequest {
  QColor stoneColor;
  std::int64_t stoneNumber = 1;
  QString teamName;
  bool isStatic = false;
};

enum class StoneOutChoice { keepInPlay, undo, out };

// The questions the live screen asks. Each only asks and answers; the screen stores. Tests hand
// in their own answers; `standard` opens the game's dialogs over the navigator, and the screen
// takes from it every question left empty.
struct GameScreenDialogs {
  std::function<QCoro::Task<std::optional<ShotRecord>>(ShotDialogRequest)> shotDetails;
  std::function<QCoro::Task<std::optional<EndScore>>(EndScoreRequest)> endScore;
  std::function<QCoro::Task<bool>(UndoRequest)> confirmUndo;
  std::function<QCoro::Task<bool>()> confirmExit;
  std::function<QCoro::Task<StoneOutChoice>(StoneOutRequest)> stoneOut;
  // Level after the regular ends: true for an extra end, false to finish as a draw.
  std::function<QCoro::Task<bool>()> playExtraEnd;
  std::function<QCoro::Task<bool>()> confirmFinish;
  std::function<QCoro::Task<std::optional<ClassicLineups>>(SubstitutionDialogOptions)> substitution;
  // An end score correction would leave power plays with the side no longer holding the hammer.
  std::function<QCoro::Task<std::optional<PowerPlaySettlement>>(PowerPlayConflictDialogOptions)>
      powerPlayConflict;

  [[nodiscard]] static GameScreenDialogs standard(AppNavigator& navigator);
};

// Exports one game to a file of the private export folder: its path, or none when the game is
// not on this device. Failures throw.
using ExportSingleGame =
    std::function<QCoro::Task<std::optional<QString>>(QString gameId, bool isMixedDoubles)>;

// What the live screen works with besides its parameters. The navigator is required; every
// other member has a default (the system clock, the standard dialogs, an export service over the
// application's stores, no snack bars or share sheet).
struct GameScreenEnv {
  AppNavigator* navigator = nullptr;
  SnackBars* snackBars = nullptr;
  Clock* clock = nullptr;
  ShareService* share = nullptr;
  // The application's export service (AppContext::exportService).
  ExportService* exportService = nullptr;
  // Replaces the export service's exportSingleGame (tests).
  ExportSingleGame exportSingleGame;
  GameScreenDialogs dialogs;
  // The environment of the summary this screen hands its place to when the game is finished:
  // whoever opened the screen gives the one every summary of its games gets (the game launcher's,
  // with the edit that reopens the game live). None (a practice game): a summary with this
  // screen's navigator, snack bars, share sheet, export service and openers, without that edit.
  std::function<MatchSummaryEnv()> summaryEnv;
  // How the review, the statistics and the summary are opened (handed on to the summary); none:
  // none of them opens. Must outlive the screen.
  const ScreenOpeners* openers = nullptr;
};

}  // namespace brumora
