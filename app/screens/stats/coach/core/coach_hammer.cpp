/*
 * Narrows games and end scores to a scope, derives the scope's teams and stone colours, and turns
 * hammer counts into card texts. hammerCards takes the teams from hammerTeamNames and pairs each
 * one's computed result with its colour; hammerCardRows formats such a result. The functions share
 * no state, and ratios stay in integers until they become text.
 */
#include "screens/stats/coach/core/coach_hammer.h"

#include "l10n/app_strings.h"
#include "models/curling_stone_colors.h"
#include "models/end_score.h"
#include "models/game.h"
#include "stats/shot_categories.h"

#include <QSet>

#include <algorithm>

namespace brumora {

namespace {

const QString kNoValue = QStringLiteral("—");

// Floor of a / b for b > 0, also for a negative a.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  // Integer division truncates toward zero, so a negative inexact quotient is one too high: -3 / 2
  // gives -1, and the step down makes it -2.
  std::int64_t q = a / b;
  if ((a % b != 0) && (a < 0)) --q;
  return q;
}

// num / den * scale rounded half up, kept in integers so that 1/8 at two decimals is 13
// hundredths and not the 12 a binary 0.125 might print as.
std::int64_t roundedHalfUp(std::int64_t num, std::int64_t den, std::int64_t scale) {
  // This is floor(x + 1/2) over the common denominator 2 * den, which must be above 0. 1/8 at
  // scale 100 gives 208 / 16 = 13; -1/8 gives -192 / 16 = -12, as halves round upward.
  return floorDiv(2 * num * scale + den, 2 * den);
}

}  // namespace

std::vector<EndScore> endScoresOfGames(std::vector<EndScore> endScores, std::span<const Game> games) {
  QSet<QString> ids;
  for (const Game& g : games) ids.insert(g.id);
  std::erase_if(endScores, [&ids](const EndScore& s) { return !ids.contains(s.gameId); });
  return endScores;
}

std::vector<Game> scopedGames(std::span<const Game> games, const std::optional<QString>& selectedGameId) {
  if (!selectedGameId) return {games.begin(), games.end()};
  std::vector<Game> scope;
  for (const Game& g : games) {
    // A selected id that no game has leaves the scope empty instead of falling back to all games.
    if (g.id == *selectedGameId) scope.push_back(g);
  }
  return scope;
}

QStringList hammerTeamNames(std::span<const Game> scope, const QString& coachTeamName,
                            bool trackedTeamOnly) {
  // The coach team is returned even if no game of the scope names it. A blank name cannot pick a
  // team, so the full list follows even with trackedTeamOnly.
  if (trackedTeamOnly && !isBlankAfterTrim(coachTeamName)) return {coachTeamName};
  QStringList names;
  QSet<QString> seen;
  for (const Game& g : scope) {
    for (const QString* name : {&g.redTeamName, &g.yellowTeamName}) {
      if (!seen.contains(*name)) {
        seen.insert(*name);
        names.append(*name);
      }
    }
  }
  std::sort(names.begin(), names.end(), [&coachTeamName](const QString& a, const QString& b) {
    const bool ca = a == coachTeamName;
    const bool cb = b == coachTeamName;
    // Only when exactly one side is the coach team does it decide; otherwise the texts do, which
    // keeps the order strict as std::sort requires.
    if (ca != cb) return ca;
    return a < b;  // code units, case-sensitive
  });
  return names;
}

std::optional<std::uint32_t> teamStoneColor(std::span<const Game> scope, const QString& teamName) {
  for (const Game& g : scope) {
    // Red is tested first, so a game with the same name on both sides yields team1Color.
    if (g.redTeamName == teamName) return CurlingStoneColors::getColor(g.team1Color);
    if (g.yellowTeamName == teamName) return CurlingStoneColors::getColor(g.team2Color);
  }
  return std::nullopt;
}

QString ratioPercentText(std::int64_t num, std::int64_t den) {
  // Also keeps the divisor above 0, as floorDiv needs.
  if (den <= 0) return kNoValue;
  return QString::number(roundedHalfUp(num, den, 100)) + QLatin1Char('%');
}

QString ratioAverageText(std::int64_t num, std::int64_t den) {
  if (den <= 0) return kNoValue;
  const std::int64_t hundredths = roundedHalfUp(num, den, 100);
  // The sign is split off because -5 / 100 is 0 and would lose it: -5 hundredths become "-0.05",
  // the padding supplying the zero before the 5.
  const std::int64_t magnitude = hundredths < 0 ? -hundredths : hundredths;
  return (hundredths < 0 ? QStringLiteral("-") : QString()) + QString::number(magnitude / 100) +
         QLatin1Char('.') + QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

CoachHammerCardRows hammerCardRows(const HammerAnalyticsResult& r, const AppStrings& s) {
  const std::int64_t h = r.hammerEnds;
  // Forces and steals are rated over these ends, the other rates over h. With 8 ends, 5 of them
  // with the hammer, 2 steals give 2 / 3, shown as 67%. If either count is 0, its rates show the
  // dash.
  const std::int64_t n = r.totalEnds - r.hammerEnds;  // ends without the hammer
  return {
      .hammer = {{
          {s.hammerEndsLabel(), QString::number(r.hammerEnds)},
          {s.hammerPointsLabel(), QString::number(r.hammerPoints)},
          {s.avgPointsWithHammer(), ratioAverageText(r.hammerPoints, h)},
          {s.hammerRate(), ratioPercentText(r.twoPlusEnds, h)},
          {s.forceRateLabel(), ratioPercentText(r.forces, n)},
          {s.multiPointRateLabel(), ratioPercentText(r.threePlusEnds, h)},
          {s.blankRateHammerLabel(), ratioPercentText(r.hammerBlanks, h)},
      }},
      .steal = {{
          {s.stealsLabel(), QString::number(r.steals)},
          {s.stealPointsLabel(), QString::number(r.stolenPoints)},
          {s.stealRateLabel(), ratioPercentText(r.steals, n)},
      }},
  };
}

std::vector<CoachHammerCardData> hammerCards(std::span<const Game> scope,
                                             std::span<const EndScore> endScores,
                                             const QString& coachTeamName, bool blankTransfersHammer,
                                             bool trackedTeamOnly) {
  std::vector<CoachHammerCardData> cards;
  for (const QString& team : hammerTeamNames(scope, coachTeamName, trackedTeamOnly)) {
    cards.push_back({computeHammerAnalyticsForTeamColor(blankTransfersHammer, endScores, scope, team),
                     teamStoneColor(scope, team)});
  }
  return cards;
}

}  // namespace brumora
