/*
 * Works out the red and yellow figures of one game from its end scores and shots, and turns them
 * into a text for sharing. compute fills the whole record in one pass: scores first, since the
 * winner depends on them, then accuracies and hammer counts. The text methods only read that
 * record. A figure without data stays an empty optional until it is formatted, where it becomes a
 * dash, so it cannot be mistaken for 0%.
 */
#include "screens/match_summary/core/match_summary_data.h"

#include "l10n/app_strings.h"
#include "models/curling_stone_colors.h"
#include "models/end_score.h"
#include "models/shot_record.h"
#include "stats/hammer_analytics.h"
#include "stats/shot_categories.h"
#include "stats/stats_labels.h"
#include "stats/stats_primitives.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <vector>

namespace brumora {

namespace {

const QString kNone = QStringLiteral("—");

// Holds pointers into the caller's shots, so it must not outlive them; compute uses it only within
// its own call.
struct SideShots {
  std::vector<const ShotRecord*> all;
  std::vector<const ShotRecord*> draws;
  std::vector<const ShotRecord*> hits;
};

SideShots scoredShotsOf(std::span<const ShotRecord> shots, QStringView side) {
  SideShots out;
  for (const ShotRecord& s : shots) {
    // Unscored shots are left out altogether instead of counting as zero, which would pull the
    // averages down. Of four red shots with one unscored, `all` holds three.
    if (s.team != side || !s.scorePercent) continue;
    out.all.push_back(&s);
    // Draws and hits are subsets of `all`; a scored shot in neither category still counts towards
    // the overall accuracy.
    if (isDrawCategory(s.shotCategory)) out.draws.push_back(&s);
    if (isHitCategory(s.shotCategory)) out.hits.push_back(&s);
  }
  return out;
}

}  // namespace

MatchSummaryData MatchSummaryData::compute(bool blankTransfersHammer, std::span<const EndScore> endScores,
                                           const Game& game, std::span<const ShotRecord> shots) {
  MatchSummaryData d;
  d.game = game;
  d.redColor = CurlingStoneColors::getColor(game.team1Color, CurlingStoneColors::kRed);
  d.yellowColor = CurlingStoneColors::getColor(game.team2Color, CurlingStoneColors::kYellow);

  std::int64_t redSum = 0;
  std::int64_t yellowSum = 0;
  for (const EndScore* e : firstScoreOfEachEnd(endScores)) {
    redSum += e->redScore;
    yellowSum += e->yellowScore;
  }
  // Each side falls back to its sum separately: with a stored red 7, no stored yellow, and sums of
  // 6 and 4, the result is 7 : 4. A stored 0 is a score, not a missing value.
  d.redScore = game.finalRedScore.value_or(redSum);
  d.yellowScore = game.finalYellowScore.value_or(yellowSum);
  // Equal scores enter neither branch, so both winner fields stay empty, which stands for a draw.
  if (d.redScore > d.yellowScore) {
    d.winnerColor = QStringLiteral("red");
    d.winnerName = game.redTeamName;
  } else if (d.yellowScore > d.redScore) {
    d.winnerColor = QStringLiteral("yellow");
    d.winnerName = game.yellowTeamName;
  }

  const SideShots red = scoredShotsOf(shots, u"red");
  const SideShots yellow = scoredShotsOf(shots, u"yellow");
  d.redAccuracy = averageScore(red.all);
  d.yellowAccuracy = averageScore(yellow.all);
  d.redDrawAccuracy = averageScore(red.draws);
  d.yellowDrawAccuracy = averageScore(yellow.draws);
  d.redTakeoutAccuracy = averageScore(red.hits);
  d.yellowTakeoutAccuracy = averageScore(yellow.hits);

  // A view of the single game passed in, without a copy, because the hammer analytics take a list
  // of games.
  const std::span<const Game> games(&game, 1);
  const HammerAnalyticsResult redHammer =
      computeHammerAnalyticsForSide(blankTransfersHammer, endScores, games, HammerSide::red);
  const HammerAnalyticsResult yellowHammer =
      computeHammerAnalyticsForSide(blankTransfersHammer, endScores, games, HammerSide::yellow);
  // The converted count is the result's twoPlusEnds, so the conversion shown later is twoPlusEnds
  // over hammerEnds.
  d.redHammerConverted = redHammer.twoPlusEnds;
  d.redHammerEnds = redHammer.hammerEnds;
  d.redStolenEnds = redHammer.steals;
  d.yellowHammerConverted = yellowHammer.twoPlusEnds;
  d.yellowHammerEnds = yellowHammer.hammerEnds;
  d.yellowStolenEnds = yellowHammer.steals;
  return d;
}

QString MatchSummaryData::percentText(std::optional<double> percent) {
  // Infinity and NaN are shown like a missing value and do not reach formatPercent.
  if (!percent || !std::isfinite(*percent)) return kNone;
  return formatPercent(percent);
}

std::optional<double> MatchSummaryData::hammerPercent(std::int64_t converted, std::int64_t ends) {
  if (ends <= 0) return std::nullopt;
  // Converting before dividing avoids integer division, which would turn 2 of 3 into 0 instead of
  // about 66.7.
  return double(converted) / double(ends) * 100.0;
}

QString MatchSummaryData::hammerText(std::int64_t converted, std::int64_t ends) {
  if (ends == 0) return kNone;
  return percentText(hammerPercent(converted, ends)) +
         QStringLiteral(" (%1/%2)").arg(converted).arg(ends);
}

QString MatchSummaryData::buildShareText(std::span<const EndScore> endScores,
                                         const AppStrings& s) const {
  QString text;
  const auto line = [&text](const QString& l) { text += l + QLatin1Char('\n'); };
  // A template for plain numbers: arg() returns a new string and leaves `num` unchanged, so it can
  // be used again and again.
  const QString num = QStringLiteral("%1");

  line(QStringLiteral("🏆 ") + s.matchSummary());
  line(QStringLiteral("🥌 ") + game.redTeamName + QLatin1Char(' ') + num.arg(redScore) +
       QStringLiteral(" : ") + num.arg(yellowScore) + QLatin1Char(' ') + game.yellowTeamName);
  if (redScore == yellowScore) {
    line(QStringLiteral("🤝 ") + s.matchDraw());
  } else if (winnerName) {
    line(QStringLiteral("🥇 ") + s.matchWinner() + QStringLiteral(": ") + *winnerName);
  }
  line(QString());

  // Without end scores the whole scoreboard block is skipped, together with the blank line that
  // closes it.
  if (!endScores.empty()) {
    std::vector<EndScore> sorted(endScores.begin(), endScores.end());
    // Sorts a copy, as the caller's list is read-only. Entries with the same end number keep their
    // given order, so ends 2, 1, 2 become 1, 2, 2 with the two last in their old sequence.
    std::stable_sort(sorted.begin(), sorted.end(), [](const EndScore& a, const EndScore& b) {
      return a.endNumber < b.endNumber;
    });
    // The three lists grow together, one entry per end score, so the columns of the printed lines
    // correspond.
    QStringList ends;
    QStringList reds;
    QStringList yellows;
    for (const EndScore& e : sorted) {
      ends << num.arg(e.endNumber);
      reds << num.arg(e.redScore);
      yellows << num.arg(e.yellowScore);
    }
    const QString sep = QStringLiteral(" | ");
    line(QStringLiteral("📋 ") + s.scoreboard() + QLatin1Char(':'));
    // The label is this fixed text in every interface language.
    line(QStringLiteral("Энды: ") + ends.join(sep) + sep + s.totalScore());
    // Ends of 2, 0 and 1 with a total of 3 print as "2 | 0 | 1 | 3". The last number is redScore,
    // which may come from the stored final score and so can differ from the sum of the columns.
    line(QStringLiteral("🔴 ") + game.redTeamName + QStringLiteral(": ") + reds.join(sep) + sep +
         num.arg(redScore));
    line(QStringLiteral("🟡 ") + game.yellowTeamName + QStringLiteral(": ") + yellows.join(sep) +
         sep + num.arg(yellowScore));
    line(QString());
  }

  line(QStringLiteral("📊 ") + s.teamStats() + QLatin1Char(':'));
  const auto compare = [&line](const QString& label, const QString& red, const QString& yellow) {
    line(QStringLiteral("• ") + label + QStringLiteral(": 🔴 ") + red + QStringLiteral(" vs 🟡 ") +
         yellow);
  };
  compare(s.overallAccuracy(), percentText(redAccuracy), percentText(yellowAccuracy));
  compare(s.drawAccuracy(), percentText(redDrawAccuracy), percentText(yellowDrawAccuracy));
  compare(s.takeoutAccuracy(), percentText(redTakeoutAccuracy),
          percentText(yellowTakeoutAccuracy));
  compare(s.hammerConversion(), hammerText(redHammerConverted, redHammerEnds),
          hammerText(yellowHammerConverted, yellowHammerEnds));
  compare(s.stolenEnds(), num.arg(redStolenEnds), num.arg(yellowStolenEnds));
  return text;
}

}  // namespace brumora
