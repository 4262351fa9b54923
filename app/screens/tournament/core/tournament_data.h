#pragma once
// What the tournament screens work out from the stored lists: each game's points, the tracked
// team's record and accuracy, the names offered as tracked team and the per-team summaries.
#include "models/discipline_teams.h"
#include "models/dm_team.h"
#include "models/end_score.h"
#include "models/game.h"
#include "models/shot_record.h"
#include "models/team.h"
#include "stats/stats_menu_inputs.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace brumora {

// Game id to (red points, yellow points); a game without an entry has no score.
using TournamentScoreMap = std::map<QString, GameScoreTotals>;

// The games of one tournament, newest first (games created at the same time keep their order).
[[nodiscard]] std::vector<Game> selectTournamentGames(const std::vector<Game>& games,
                                                      const QString& tournamentId);

// The final points when both are set, else the sums of the game's end scores, else none.
[[nodiscard]] TournamentScoreMap tournamentScores(const std::vector<Game>& games,
                                                  const std::vector<EndScore>& endScores);

// A name that is set and not blank after trimming.
[[nodiscard]] bool isTrackedName(const std::optional<QString>& name);

struct TrackedRecord {
  std::optional<std::int64_t> wins;
  std::optional<std::int64_t> losses;
};

// Decided completed games of the tracked team (names compared exactly, red side first); none
// for both without a tracked team.
[[nodiscard]] TrackedRecord trackedRecord(const std::vector<Game>& games,
                                          const TournamentScoreMap& scores,
                                          const std::optional<QString>& trackedName);

// Rounded (halves away from zero) mean percent of the tracked team's own scored shots in these
// games, any status; none without a tracked team or such a shot.
[[nodiscard]] std::optional<std::int64_t> trackedAccuracy(const std::vector<Game>& games,
                                                          const std::vector<ShotRecord>& shots,
                                                          const std::optional<QString>& trackedName);

// The tracked team's scored shots in one game: the sum of their percents and their number.
struct AccuracyParts {
  std::int64_t sum = 0;
  std::int64_t count = 0;
  friend bool operator==(const AccuracyParts&, const AccuracyParts&) = default;
};
// By game id, for the games where the tracked team threw a scored shot.
using TrackedAccuracyParts = std::map<QString, AccuracyParts>;

// The tracked team's scored shots of each of these games (its side or sides in that game, any
// status); empty without a tracked team.
[[nodiscard]] TrackedAccuracyParts trackedAccuracyParts(const std::vector<Game>& games,
                                                        const std::vector<ShotRecord>& shots,
                                                        const std::optional<QString>& trackedName);

// Rounded (halves away from zero) mean percent of all the parts; none without a scored shot.
[[nodiscard]] std::optional<std::int64_t> accuracyOf(const TrackedAccuracyParts& parts);

// The names offered as tracked team: the games' teams, then the rosters, once each, without
// blank names, sorted by their lower-case forms (stable).
[[nodiscard]] QStringList trackedTeamCandidates(const QStringList& rosterNames,
                                                const std::vector<Game>& games);

struct TournamentTeamSummary {
  QString teamName;
  std::int64_t games = 0;
  std::int64_t wins = 0;
  std::int64_t losses = 0;
  std::optional<double> avgPercent;
  bool isTracked = false;
};

struct TournamentTeamData {
  std::vector<Game> games;
  std::vector<ShotRecord> shots;
};

// The team's games (either side, exact name) and the shots its side threw in them.
[[nodiscard]] TournamentTeamData filterTournamentDataForTeam(const std::vector<Game>& games,
                                                             const std::vector<ShotRecord>& shots,
                                                             const QString& teamName);

[[nodiscard]] TournamentTeamSummary tournamentTeamSummaryFor(const QString& teamName,
                                                             const std::vector<Game>& games,
                                                             const std::vector<ShotRecord>& shots,
                                                             const TournamentScoreMap& scores,
                                                             bool isTracked);

// Negative when `a` comes first: tracked team, teams with a percent, higher percent, lower-case
// name.
[[nodiscard]] int compareTournamentTeamSummaries(const TournamentTeamSummary& a,
                                                 const TournamentTeamSummary& b);

// One summary per non-blank team name of the games, sorted; one pass over the games and one over
// the shots.
[[nodiscard]] std::vector<TournamentTeamSummary> buildTournamentTeamSummaries(
    const std::vector<Game>& games, const TournamentScoreMap& scores,
    const std::vector<ShotRecord>& shots, const std::optional<QString>& trackedTeamName);

// Halves away from zero.
[[nodiscard]] std::int64_t roundHalfAwayFromZero(double value);

}  // namespace brumora
