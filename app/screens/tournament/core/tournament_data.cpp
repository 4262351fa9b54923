/*
 * Derives tournament figures from plain lists of games, end scores and shots, without keeping any
 * state between calls. The score map is worked out first and passed to the functions that count
 * wins and losses, while accuracy comes from the shots, joined to games by id and to teams by the
 * side they played. Team names are matched exactly, case and surrounding spaces included. Sums
 * stay whole numbers until the final division, and a missing result is an empty optional, not a
 * zero.
 */
#include "screens/tournament/core/tournament_data.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace brumora {

namespace {

// Writes `score` only when it returns true, and then points into the map, which must outlive the
// pointer. A completed game without an entry or with equal points, such as 5:5, counts as
// undecided.
bool isDecidedCompleted(const Game& game, const TournamentScoreMap& scores,
                        const GameScoreTotals** score) {
  if (game.status != GameStatus::completed) return false;
  const auto it = scores.find(game.id);
  if (it == scores.end() || it->second.red == it->second.yellow) return false;
  *score = &it->second;
  return true;
}

}  // namespace

std::vector<Game> selectTournamentGames(const std::vector<Game>& games,
                                        const QString& tournamentId) {
  std::vector<Game> selected;
  for (const Game& game : games) {
    // Games that belong to no tournament have no id to compare and are left out.
    if (game.tournamentId && *game.tournamentId == tournamentId) selected.push_back(game);
  }
  std::stable_sort(selected.begin(), selected.end(),
                   [](const Game& a, const Game& b) { return a.createdAt > b.createdAt; });
  return selected;
}

TournamentScoreMap tournamentScores(const std::vector<Game>& games,
                                    const std::vector<EndScore>& endScores) {
  return gameScoreTotals(games, endScores);
}

// Trimming serves this check only: a name with outer spaces passes, but later matches only games
// that spell it with the same spaces.
bool isTrackedName(const std::optional<QString>& name) {
  return name && !name->trimmed().isEmpty();
}

TrackedRecord trackedRecord(const std::vector<Game>& games, const TournamentScoreMap& scores,
                            const std::optional<QString>& trackedName) {
  // Leaves both counts unset, which differs from a tracked team with 0 wins and 0 losses.
  if (!isTrackedName(trackedName)) return {};
  const QString& tracked = *trackedName;
  std::int64_t wins = 0;
  std::int64_t losses = 0;
  for (const Game& game : games) {
    const GameScoreTotals* score = nullptr;
    // Draws are dropped here, so below a team that does not have more points has lost: 4:7 seen
    // from red is a loss.
    if (!isDecidedCompleted(game, scores, &score)) continue;
    std::int64_t own = 0;
    std::int64_t other = 0;
    // Red is tested first and the branches exclude each other, so a game with the name on both
    // sides is counted once, from red's view.
    if (game.redTeamName == tracked) {
      own = score->red;
      other = score->yellow;
    } else if (game.yellowTeamName == tracked) {
      own = score->yellow;
      other = score->red;
    } else {
      continue;
    }
    (own > other ? wins : losses) += 1;
  }
  return {wins, losses};
}

std::int64_t roundHalfAwayFromZero(double value) {
  // std::round moves halves away from zero: 62.5 gives 63 and -62.5 gives -63.
  return static_cast<std::int64_t>(std::round(value));
}

TrackedAccuracyParts trackedAccuracyParts(const std::vector<Game>& games,
                                          const std::vector<ShotRecord>& shots,
                                          const std::optional<QString>& trackedName) {
  TrackedAccuracyParts parts;
  if (!isTrackedName(trackedName)) return parts;
  const QString& tracked = *trackedName;
  // The tracked team's side in each game it played; a game with the name on both sides is
  // counted for both.
  QHash<QString, std::pair<bool, bool>> sides;
  sides.reserve(static_cast<qsizetype>(games.size()));
  for (const Game& game : games) {
    // Games without the team are stored too, as false on both sides, and a repeated id keeps the
    // sides of its last game.
    sides[game.id] = {game.redTeamName == tracked, game.yellowTeamName == tracked};
  }
  for (const ShotRecord& shot : shots) {
    // A shot without a percent is skipped entirely; counting it as 0 would lower the mean.
    if (!shot.scorePercent) continue;
    const auto it = sides.constFind(shot.gameId);
    if (it == sides.constEnd()) continue;
    const bool own = (shot.team == u"red" && it->first) || (shot.team == u"yellow" && it->second);
    if (!own) continue;
    // The entry is created by this access, after all the checks, so a game without a matching
    // scored shot gets none and no part has a count of 0.
    AccuracyParts& part = parts[shot.gameId];
    part.sum += *shot.scorePercent;
    ++part.count;
  }
  return parts;
}

// Pools the shots instead of averaging the games' means, so each shot weighs the same: parts of
// 100 over 1 shot and 150 over 3 give 250 / 4 = 62.5, rounded to 63, where the mean of the two
// means would be 75.
std::optional<std::int64_t> accuracyOf(const TrackedAccuracyParts& parts) {
  std::int64_t sum = 0;
  std::int64_t count = 0;
  for (const auto& [id, part] : parts) {
    sum += part.sum;
    count += part.count;
  }
  if (count == 0) return std::nullopt;
  return roundHalfAwayFromZero(static_cast<double>(sum) / static_cast<double>(count));
}

std::optional<std::int64_t> trackedAccuracy(const std::vector<Game>& games,
                                            const std::vector<ShotRecord>& shots,
                                            const std::optional<QString>& trackedName) {
  if (!isTrackedName(trackedName)) return std::nullopt;
  return accuracyOf(trackedAccuracyParts(games, shots, trackedName));
}

QStringList trackedTeamCandidates(const QStringList& rosterNames, const std::vector<Game>& games) {
  QStringList names;
  QSet<QString> seen;
  const auto add = [&](const QString& name) {
    // Duplicates are found by exact spelling, so names that differ only in case are both offered.
    if (name.trimmed().isEmpty() || seen.contains(name)) return;
    seen.insert(name);
    names << name;
  };
  // Games go before rosters because the stable sort keeps this order among names with equal
  // lower-case forms.
  for (const Game& game : games) {
    add(game.redTeamName);
    add(game.yellowTeamName);
  }
  for (const QString& name : rosterNames) add(name);
  std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    return a.toLower() < b.toLower();
  });
  return names;
}

TournamentTeamData filterTournamentDataForTeam(const std::vector<Game>& games,
                                               const std::vector<ShotRecord>& shots,
                                               const QString& teamName) {
  TournamentTeamData data;
  std::map<QString, QString> sideOf;
  for (const Game& game : games) {
    if (game.redTeamName != teamName && game.yellowTeamName != teamName) continue;
    data.games.push_back(game);
    // A team named on both sides is taken as red, so only its red shots are collected, unlike in
    // trackedAccuracyParts, which takes both sides.
    sideOf[game.id] = game.redTeamName == teamName ? QStringLiteral("red")
                                                   : QStringLiteral("yellow");
  }
  for (const ShotRecord& shot : shots) {
    const auto it = sideOf.find(shot.gameId);
    if (it != sideOf.end() && shot.team == it->second) data.shots.push_back(shot);
  }
  return data;
}

TournamentTeamSummary tournamentTeamSummaryFor(const QString& teamName,
                                               const std::vector<Game>& games,
                                               const std::vector<ShotRecord>& shots,
                                               const TournamentScoreMap& scores, bool isTracked) {
  const TournamentTeamData data = filterTournamentDataForTeam(games, shots, teamName);
  TournamentTeamSummary summary{.teamName = teamName,
                                .games = static_cast<std::int64_t>(data.games.size()),
                                .isTracked = isTracked};
  for (const Game& game : data.games) {
    const GameScoreTotals* score = nullptr;
    // Undecided games are already in summary.games, so wins and losses together can be fewer than
    // the games.
    if (!isDecidedCompleted(game, scores, &score)) continue;
    const bool red = game.redTeamName == teamName;
    const std::int64_t own = red ? score->red : score->yellow;
    const std::int64_t other = red ? score->yellow : score->red;
    (own > other ? summary.wins : summary.losses) += 1;
  }
  std::int64_t sum = 0;
  std::int64_t count = 0;
  for (const ShotRecord& shot : data.shots) {
    if (!shot.scorePercent) continue;
    sum += *shot.scorePercent;
    ++count;
  }
  // Without a scored shot the mean stays unset, which avoids dividing by zero and sorts the team
  // behind those that have one.
  if (count > 0) summary.avgPercent = static_cast<double>(sum) / static_cast<double>(count);
  return summary;
}

int compareTournamentTeamSummaries(const TournamentTeamSummary& a, const TournamentTeamSummary& b) {
  if (a.isTracked != b.isTracked) return a.isTracked ? -1 : 1;
  // After this line either both teams have a percent or neither has, so the next one can read both
  // once it has checked `a`.
  if (a.avgPercent.has_value() != b.avgPercent.has_value()) return a.avgPercent ? -1 : 1;
  if (a.avgPercent && *a.avgPercent != *b.avgPercent) return *a.avgPercent > *b.avgPercent ? -1 : 1;
  // Returns 0 for names that differ only in case; the stable sort then leaves them in the order
  // they were met.
  return QString::compare(a.teamName.toLower(), b.teamName.toLower());
}

std::vector<TournamentTeamSummary> buildTournamentTeamSummaries(
    const std::vector<Game>& games, const TournamentScoreMap& scores,
    const std::vector<ShotRecord>& shots, const std::optional<QString>& trackedTeamName) {
  // One pass over the games and one over the shots, whatever the number of teams: each name gets
  // its summary's index when first met, each game id the sides its teams played.
  std::vector<TournamentTeamSummary> summaries;
  QHash<QString, int> indexOf;
  const auto slot = [&](const QString& name) {
    // -1 stands for a side without a usable name; callers must test for it before indexing.
    if (name.trimmed().isEmpty()) return -1;
    const auto it = indexOf.constFind(name);
    if (it != indexOf.constEnd()) return *it;
    const int index = static_cast<int>(summaries.size());
    indexOf.insert(name, index);
    // This may move the vector's storage, so callers keep indexes and take a reference only after
    // both names of a game have their slot.
    summaries.push_back({.teamName = name, .isTracked = trackedTeamName && *trackedTeamName == name});
    return index;
  };
  struct Side {
    int team;
    bool red;
  };
  // Per game id, the side each of its teams played (a team named on both sides plays red; a
  // later game of the same id decides, as when each team's games are filtered apart).
  QHash<QString, std::vector<Side>> sidesOf;
  sidesOf.reserve(static_cast<qsizetype>(games.size()));
  for (const Game& game : games) {
    const int red = slot(game.redTeamName);
    // The same name on both sides gives yellow no slot, so the game and its result count once for
    // that team, as red.
    const int yellow = red >= 0 && game.yellowTeamName == game.redTeamName ? -1 : slot(game.yellowTeamName);
    std::vector<Side>& sides = sidesOf[game.id];
    // Keeps one side per team and game id; a second entry for the team would let its shots be
    // added twice.
    const auto put = [&sides](int team, bool isRed) {
      for (Side& side : sides) {
        if (side.team == team) {
          side.red = isRed;
          return;
        }
      }
      sides.push_back({team, isRed});
    };
    const GameScoreTotals* score = nullptr;
    const bool decided = isDecidedCompleted(game, scores, &score);
    if (red >= 0) {
      put(red, true);
      TournamentTeamSummary& s = summaries[static_cast<std::size_t>(red)];
      ++s.games;
      if (decided) (score->red > score->yellow ? s.wins : s.losses) += 1;
    }
    if (yellow >= 0) {
      put(yellow, false);
      TournamentTeamSummary& s = summaries[static_cast<std::size_t>(yellow)];
      ++s.games;
      if (decided) (score->yellow > score->red ? s.wins : s.losses) += 1;
    }
  }
  // Sized after the games pass, when no more summaries are added, so the three vectors share their
  // indexes.
  std::vector<std::int64_t> sums(summaries.size(), 0);
  std::vector<std::int64_t> counts(summaries.size(), 0);
  const QString redSide = QStringLiteral("red");
  const QString yellowSide = QStringLiteral("yellow");
  for (const ShotRecord& shot : shots) {
    if (!shot.scorePercent) continue;
    const auto it = sidesOf.constFind(shot.gameId);
    if (it == sidesOf.constEnd()) continue;
    // Does not stop at the first match: when games share an id, several teams can be listed on the
    // same side, and each is credited with the shot.
    for (const Side& side : *it) {
      if (shot.team != (side.red ? redSide : yellowSide)) continue;
      sums[static_cast<std::size_t>(side.team)] += *shot.scorePercent;
      counts[static_cast<std::size_t>(side.team)] += 1;
    }
  }
  // The means must be filled in before sorting: sorting needs them, and it breaks the match
  // between summaries and the sums and counts.
  for (std::size_t i = 0; i < summaries.size(); ++i) {
    if (counts[i] > 0) summaries[i].avgPercent = static_cast<double>(sums[i]) / static_cast<double>(counts[i]);
  }
  std::stable_sort(summaries.begin(), summaries.end(),
                   [](const TournamentTeamSummary& a, const TournamentTeamSummary& b) {
                     return compareTournamentTeamSummaries(a, b) < 0;
                   });
  return summaries;
}

}  // namespace brumora
