#include "stats/hammer_analytics.h"

#include "models/end_score.h"
#include "models/game.h"

#include <QHash>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace brumora {

namespace {

// The side a game is counted for; none skips the game.
using SideOfGame = std::function<std::optional<HammerSide>(const Game&)>;

HammerAnalyticsResult countHammerEnds(bool blankTransfersHammer,
                                      std::span<const EndScore> endScores,
                                      std::span<const Game> games, const SideOfGame& sideOf) {
  HammerAnalyticsResult r;

  // The games counted and their sides first: a team plays in few of the games, so only their
  // scores are gathered.
  std::vector<std::pair<const Game*, HammerSide>> counted;
  QHash<QString, std::vector<const EndScore*>> scoresByGame;
  for (const Game& game : games) {
    const std::optional<HammerSide> side = sideOf(game);
    if (!side) continue;
    counted.emplace_back(&game, *side);
    scoresByGame.insert(game.id, {});
  }
  // Stored scores come game by game: the previous score's game nearly always answers.
  std::vector<const EndScore*>* last = nullptr;
  const QString* lastId = nullptr;
  for (const EndScore& s : endScores) {
    if (!lastId || *lastId != s.gameId) {
      const auto it = scoresByGame.find(s.gameId);
      last = it == scoresByGame.end() ? nullptr : &*it;
      lastId = &s.gameId;
    }
    if (last) last->push_back(&s);
  }

  for (const auto& [gamePointer, side] : counted) {
    const Game& game = *gamePointer;
    const bool isYellow = side == HammerSide::yellow;

    const auto found = scoresByGame.constFind(game.id);
    if (found == scoresByGame.cend() || found->empty()) continue;
    std::vector<const EndScore*> scores = *found;
    std::stable_sort(scores.begin(), scores.end(), [](const EndScore* a, const EndScore* b) {
      return a->endNumber < b->endNumber;
    });

    // The side without the hammer throws first; any colour but "red" holding it means red does.
    bool redThrowsFirst = game.hammerTeamColor != u"red";
    // Ends are visited in ascending order; a missing end (and any end below 1) counts nothing and
    // leaves the side to throw first as it was, so only scored ends need visiting.
    for (std::size_t k = 0; k < scores.size(); ++k) {
      // Of two scores for one end, the first stored wins (the sort keeps their order).
      if (k > 0 && scores[k - 1]->endNumber == scores[k]->endNumber) continue;
      const EndScore& end = *scores[k];
      if (end.endNumber < 1) continue;

      const bool hammer = redThrowsFirst == isYellow;
      const bool blank = end.redScore == 0 && end.yellowScore == 0;
      const std::int64_t own = isYellow ? end.yellowScore : end.redScore;
      const std::int64_t theirs = isYellow ? end.redScore : end.yellowScore;
      if (hammer) {
        ++r.hammerEnds;
        r.hammerPoints += own;
        if (blank) {
          ++r.hammerBlanks;
        } else {
          if (own >= 2) ++r.twoPlusEnds;
          if (own >= 3) ++r.threePlusEnds;
        }
      } else if (!blank) {
        if (theirs == 1) ++r.forces;
        if (own >= 1) {
          ++r.steals;
          r.stolenPoints += own;
        }
      }
      ++r.totalEnds;

      // The scorer gives up the hammer; equal non-zero points count yellow as the scorer.
      if (!blank) {
        redThrowsFirst = end.redScore > end.yellowScore;
      } else if (blankTransfersHammer) {
        redThrowsFirst = !redThrowsFirst;
      }
    }
  }
  return r;
}

}  // namespace

HammerAnalyticsResult computeHammerAnalyticsForTeamColor(bool blankTransfersHammer,
                                                         std::span<const EndScore> endScores,
                                                         std::span<const Game> games,
                                                         const QString& teamName) {
  HammerAnalyticsResult r = countHammerEnds(
      blankTransfersHammer, endScores, games,
      [&teamName](const Game& game) -> std::optional<HammerSide> {
        // Yellow wins when both sides bear the name.
        if (game.yellowTeamName == teamName) return HammerSide::yellow;
        if (game.redTeamName == teamName) return HammerSide::red;
        return std::nullopt;
      });
  r.teamName = teamName;
  return r;
}

HammerAnalyticsResult computeHammerAnalyticsForSide(bool blankTransfersHammer,
                                                    std::span<const EndScore> endScores,
                                                    std::span<const Game> games, HammerSide side) {
  return countHammerEnds(blankTransfersHammer, endScores, games,
                         [side](const Game&) -> std::optional<HammerSide> { return side; });
}

}  // namespace brumora
