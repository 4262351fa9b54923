#pragma once

// What the statistics menu hands to coach analytics.

#include "models/end_score.h"
#include "models/game.h"
#include "models/shot_record.h"
#include "models/team.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace brumora {

class ShotTable;

struct CoachAnalyticsInputs {
  // None: the stored end scores are read (CoachAnalyticsDeps).
  std::optional<std::vector<EndScore>> endScores{};
  std::vector<ShotRecord> shots{};
  // The compact table of `shots` when the opener has one; none lets the screen build its own.
  std::shared_ptr<const ShotTable> shotTable{};
  std::vector<Game> games{};
  std::vector<Team> teams{};  // classic rosters (mixed-doubles pairs already converted)
  QString title{};
  // The menu's tracked team when it has one (even a blank one), else its red team.
  QString coachTeamName{};
  bool blankTransfersHammer = false;
  // With a coach team name that is not blank, the hammer tab shows that team alone.
  bool trackedTeamOnly = false;
};

// Where coach analytics reads the stored end scores when it was handed none.
struct CoachAnalyticsDeps {
  // The stored end scores (only those of the screen's games are kept); raises when the store
  // cannot read them. Empty: none are read.
  std::function<std::vector<EndScore>()> loadEndScores;
  // Where a failed read is handed on (the application's capture of uncaught errors).
  std::function<void(const QString& error, const QString& stack)> reportError;
};

}  // namespace brumora
