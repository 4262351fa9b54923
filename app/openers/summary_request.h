#pragma once

// What a screen hands over when it opens a game's match summary.

#include "discipline/discipline.h"
#include "openers/review_inputs.h"
#include "models/end_score.h"
#include "models/game.h"
#include "models/shot_record.h"
#include "models/team.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace brumora {

class AppNavigator;
class GameStore;
class ShareService;
class SnackBars;
struct ScreenOpeners;

// What a review builder gets from the summary. `shots` is the summary's own list, shared: the
// review sorts it and puts edited shots into it, and the summary's figures follow once the
// review closes.
struct SummaryReviewArgs {
  std::shared_ptr<std::vector<ShotRecord>> shots;
  std::vector<Team> teams;
  double targetBoardBottom = 0;
  std::shared_ptr<GameStore> storageFns;
};
using SummaryReviewBuilder = std::function<QWidget*(const SummaryReviewArgs&)>;

// What "Edit game" asks the game launcher for: the game live again, opened from this summary.
struct SummaryEditRequest {
  Game game;
  std::vector<Team> teams;
  bool fromSummary = true;
};

// The summary's inputs, as its openers pass them (the live screen, the game launcher, the
// tutorial's sandbox). The lists are copied; the caller's are never changed.
struct MatchSummaryInputs {
  // A practice game: nothing is read from the stores; edit and share are refused.
  bool isSandbox = false;
  Game game{};
  std::vector<ShotRecord> shots{};
  std::vector<Team> teams{};
  std::vector<EndScore> endScores{};
  // The game's discipline, chosen by the opener, over its store: the store is read again when
  // data is missing and after an edit, and handed to the review with the discipline. The store
  // is required unless the game is a practice game (a read without it fails with
  // std::logic_error).
  Discipline discipline{};
  // Builds the game's review; none: the discipline's own review (env.openers).
  SummaryReviewBuilder reviewBuilder{};
};

// What the summary works with besides its inputs.
struct MatchSummaryEnv {
  AppNavigator* navigator = nullptr;  // required
  SnackBars* snackBars = nullptr;     // required
  // The share sheet; none: sharing reports that it failed.
  ShareService* share = nullptr;
  // The game's JSON file in the private export folder (ExportService::exportSingleGame); none:
  // the summary is shared as text alone.
  std::function<std::optional<QString>(const QString& gameId, bool isMixedDoubles)>
      exportSingleGame{};
  // Opens the game live (GameLauncher::openLive) and completes when that page has closed; none:
  // the edit only reads the game again.
  std::function<QCoro::Task<>(SummaryEditRequest)> openLive{};
  // How the review and the statistics are opened; none: neither opens. Must outlive the summary.
  const ScreenOpeners* openers = nullptr;
};

}  // namespace brumora
