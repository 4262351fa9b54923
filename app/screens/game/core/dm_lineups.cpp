/*
 * Decides which player of a mixed-doubles pair throws which stone, and keeps the red and yellow
 * pairs through role exchanges. On opening, a stored lineup that still holds the card's players
 * wins; otherwise each side's roles are inferred from its recorded shots. Later exchanges either
 * replace the current pairs or wait in the pending fields until applyPendingDmPairs moves them
 * over. Players are told apart by short name, so two players with the same normalised name cannot
 * be told apart here.
 */
#include "screens/game/core/dm_lineups.h"

#include "models/shot_record.h"

#include <QSet>

#include <algorithm>
#include <utility>

namespace brumora {

bool dmIsFirstOrLastStone(std::int64_t shotNumber) {
  const std::int64_t pairIndex = (shotNumber - 1) / 2;  // truncates toward zero, so 0 gives 0
  // Deliveries pair up by integer division: 1 and 2 give 0, 3 gives 1, 8 gives 3, 9 and 10 give 4.
  return pairIndex == 0 || pairIndex == 4;
}

QString dmPlayerNameForShot(const DmTeam& team, std::int64_t shotNumber) {
  return dmIsFirstOrLastStone(shotNumber) ? team.lead.shortName() : team.second.shortName();
}

DmTeam swapDmRoles(const DmTeam& team) { return team.copyWith(team.second, team.lead); }

bool dmRolesSwapped(const DmTeam& a, const DmTeam& b) {
  return a.lead.shortName() != b.lead.shortName() || a.second.shortName() != b.second.shortName();
}

QString normDmName(const QString& name) { return name.trimmed().toLower(); }

bool sameDmPlayers(const DmTeam& a, const DmTeam& b) {
  if (normDmName(a.name) != normDmName(b.name)) return false;
  // Sets drop the order, so lead and second may have changed places and the pairs still match.
  const QSet<QString> playersA{normDmName(a.lead.shortName()), normDmName(a.second.shortName())};
  const QSet<QString> playersB{normDmName(b.lead.shortName()), normDmName(b.second.shortName())};
  return playersA == playersB;
}

DmTeam restoreDmLineupFromShots(const std::vector<ShotRecord>& shots, const DmTeam& team,
                                const QString& side) {
  const QString lead = normDmName(team.lead.shortName());
  const QString second = normDmName(team.second.shortName());
  // With equal names no shot could show who held which role, so the card pair stands.
  if (lead == second) return team;

  std::vector<const ShotRecord*> kept;
  for (const ShotRecord& s : shots) {
    // Delivery 0 is left out because dmIsFirstOrLastStone would take it for a lead stone.
    if (s.team == side && s.shotNumber > 0 && !s.playerName.trimmed().isEmpty()) kept.push_back(&s);
  }
  if (kept.empty()) return team;
  const std::int64_t lastEnd =
      (*std::max_element(kept.begin(), kept.end(), [](const ShotRecord* a, const ShotRecord* b) {
        return a->endNumber < b->endNumber;
      }))->endNumber;
  std::erase_if(kept, [lastEnd](const ShotRecord* s) { return s->endNumber != lastEnd; });

  // Lead stones are looked at first, and the first one with a known name decides: if the second
  // threw delivery 1, the roles are exchanged.
  bool anyLeadStone = false;
  for (const ShotRecord* s : kept) {
    if (!dmIsFirstOrLastStone(s->shotNumber)) continue;
    anyLeadStone = true;
    const QString name = normDmName(s->playerName);
    if (name == second) return swapDmRoles(team);
    if (name == lead) return team;
  }
  // A lead stone was thrown, but by nobody on the card: the other stones are not consulted and the
  // card pair is kept.
  if (anyLeadStone) return team;
  for (const ShotRecord* s : kept) {
    const QString name = normDmName(s->playerName);
    if (name == lead) return swapDmRoles(team);
    if (name == second) return team;
  }
  return team;
}

bool dmStoredLineupMatchesCard(const std::optional<DmActiveLineup>& stored,
                               const DmTeam& cardRed, const DmTeam& cardYellow) {
  return stored && sameDmPlayers(stored->red, cardRed) && sameDmPlayers(stored->yellow, cardYellow);
}

DmActiveLineup resolveInitialDmLineup(const std::vector<ShotRecord>& shots, const DmTeam& cardRed,
                                      const std::optional<DmActiveLineup>& stored,
                                      const DmTeam& cardYellow) {
  if (dmStoredLineupMatchesCard(stored, cardRed, cardYellow)) return *stored;
  return {.red = restoreDmLineupFromShots(shots, cardRed, QStringLiteral("red")),
          .yellow = restoreDmLineupFromShots(shots, cardYellow, QStringLiteral("yellow"))};
}

void applyDmExchange(DmActiveLineup& lineup, const DmTeam& newRed, const DmTeam& newYellow,
                     bool immediate) {
  if (immediate) {
    lineup.red = newRed;
    lineup.yellow = newYellow;
    lineup.pendingRed.reset();
    lineup.pendingYellow.reset();
  } else {
    // The current pairs stay untouched here, so names for the rest of this end still come from
    // them.
    lineup.pendingRed = newRed;
    lineup.pendingYellow = newYellow;
  }
}

bool applyPendingDmPairs(DmActiveLineup& lineup) {
  bool applied = false;
  if (lineup.pendingRed) {
    // The exchange empties the pending field as it hands the pair over, so a repeated call finds
    // nothing and returns false.
    lineup.red = *std::exchange(lineup.pendingRed, std::nullopt);
    applied = true;
  }
  if (lineup.pendingYellow) {
    lineup.yellow = *std::exchange(lineup.pendingYellow, std::nullopt);
    applied = true;
  }
  return applied;
}

QStringList dmSwappedTeamNames(const DmTeam& red, const DmTeam& cardRed, const DmTeam& yellow,
                               const DmTeam& cardYellow) {
  QStringList names;
  if (dmRolesSwapped(red, cardRed)) names << red.name;
  if (dmRolesSwapped(yellow, cardYellow)) names << yellow.name;
  return names;
}

}  // namespace brumora
