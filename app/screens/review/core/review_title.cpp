/*
 * Resolves who threw a delivery and titles it by scanning its end for an earlier delivery of that
 * side by the same name.
 */
#include "screens/review/core/review_title.h"

#include "models/game.h"
#include "models/shot_record.h"
#include "models/team.h"
#include "stats/player_attribution.h"

namespace brumora {

QString reviewThrowerName(const Game& game, const std::vector<ShotRecord>& shots,
                          const std::vector<Team>& teams, const ShotRecord& shot) {
  return resolvePlayerName(shots, game.redTeamName, shot, teams, game.yellowTeamName);
}

QString reviewShotTitle(const Game& game, const std::vector<ShotRecord>& shots,
                        const std::vector<Team>& teams, const ShotRecord* selected,
                        const ReviewTitleTexts& texts) {
  // Checked first because the code below dereferences the selection.
  if (!selected || selected->shotNumber <= 0) {
    return texts.review + QStringLiteral(": ") + game.redTeamName + QStringLiteral(" vs ") +
           game.yellowTeamName;
  }
  const QString name = reviewThrowerName(game, shots, teams, *selected);
  // Whether an earlier delivery of this end went to the same thrower of the same side.
  bool earlier = false;
  // The numbers are compared, so the list needs no order: if shots 1 and 3 of one side resolve to
  // the same name, shot 3 finds shot 1 and gets the second text, while shot 1 finds nothing.
  for (const ShotRecord& s : shots) {
    if (s.endNumber != selected->endNumber || s.team != selected->team || s.shotNumber <= 0 ||
        s.shotNumber >= selected->shotNumber) {
      continue;
    }
    if (reviewThrowerName(game, shots, teams, s) == name) {
      earlier = true;
      break;
    }
  }
  return name + QStringLiteral(" — ") + (earlier ? texts.secondThrow : texts.firstThrow);
}

}  // namespace brumora
