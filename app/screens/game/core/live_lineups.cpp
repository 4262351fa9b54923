/*
 * Works out who throws each stone of a classic game and carries both sides' lineups through
 * substitutions and undo. A changed lineup either replaces the active one at once or waits as
 * pending until applyPendingSubstitutionsIfAny moves it over. Going back to an earlier end,
 * returnToEnd compares the names stored with that end's shots with those the throwing order would
 * give, and makes the matching lineup active again. Nothing here writes to storage: the changing
 * operations return whether the caller has to save storedForm.
 */
#include "screens/game/core/live_lineups.h"

#include "models/dm_team.h"
#include "models/game_state.h"
#include "models/shot_record.h"
#include "models/team.h"

#include <algorithm>
#include <utility>

namespace brumora {

namespace {

// Used only for comparing, so the split between the names is lost: "A B" with "C" equals "A" with
// "B C".
QString joinedName(const Player& p) { return p.firstName + u' ' + p.lastName; }

// Points into the map passed in, so it must not outlive that map; null when the side has no entry.
const QList<Player>* listOf(const ClassicLineups& lineups, const char* side) {
  const auto it = lineups.find(QString::fromLatin1(side));
  return it == lineups.end() ? nullptr : &it->second;
}

}  // namespace

bool lineupsEqual(const QList<Player>& a, const QList<Player>& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    if (joinedName(a[i]) != joinedName(b[i])) return false;
  }
  return true;
}

QString currentPlayerNameForLive(const QList<Player>& lineup, std::int64_t shotNumber,
                                 bool deliversFirst) {
  if (lineup.isEmpty()) return QStringLiteral("Player");
  // The side delivering first has the odd shots, the other the even ones: shot 5 and shot 6 are
  // both their side's stone 3, which gives index 1 below.
  const std::int64_t stone = deliversFirst ? (shotNumber + 1) / 2 : shotNumber / 2;
  // Stone 7 gives index 3, which a lineup of three lowers to 2. The empty lineup has returned
  // above, so the upper bound is never below 0.
  const std::int64_t index =
      std::clamp<std::int64_t>((stone - 1) / 2, 0, static_cast<std::int64_t>(lineup.size()) - 1);
  const Player& p = lineup[static_cast<qsizetype>(index)];
  // The same "Last F." form as a mixed-doubles player.
  return DmPlayer{p.firstName, p.lastName}.shortName();
}

std::optional<QList<Player>> lineupNamedBy(const std::vector<ShotRecord>& endShots,
                                           const QString& side, const QString& startingTeam,
                                           const std::vector<QList<Player>>& candidates) {
  std::vector<const ShotRecord*> own;
  for (const ShotRecord& shot : endShots) {
    if (shot.team == side && shot.shotNumber >= 1) own.push_back(&shot);
  }
  // Without this, a side with no deliveries would match the first candidate, as there would be no
  // name to contradict it.
  if (own.empty()) return std::nullopt;
  // The second pass counts deliveries by their place in this list, so they must stand in throwing
  // order.
  std::sort(own.begin(), own.end(),
            [](const ShotRecord* a, const ShotRecord* b) { return a->shotNumber < b->shotNumber; });
  const auto named = [&own](const QList<Player>& candidate, const auto& expectedName) {
    for (std::size_t k = 0; k < own.size(); ++k) {
      if (own[k]->playerName != expectedName(candidate, k)) return false;
    }
    return true;
  };
  // By the order the end's first delivery gives now.
  const bool deliversFirst = side == startingTeam;
  for (const QList<Player>& candidate : candidates) {
    if (named(candidate, [&own, deliversFirst](const QList<Player>& lineup, std::size_t k) {
          return currentPlayerNameForLive(lineup, own[k]->shotNumber, deliversFirst);
        })) {
      return candidate;
    }
  }
  // A correction of an earlier end since may have passed the hammer: the side's own deliveries,
  // in their order, still name the players who threw them.
  for (const QList<Player>& candidate : candidates) {
    // Delivery k is treated as the odd shot 2k + 1 of a side delivering first: the third one (k =
    // 2) becomes shot 5, stone 3, index 1.
    if (named(candidate, [](const QList<Player>& lineup, std::size_t k) {
          return currentPlayerNameForLive(lineup, static_cast<std::int64_t>(2 * k + 1), true);
        })) {
      return candidate;
    }
  }
  return std::nullopt;
}

LiveLineups LiveLineups::opening(const Team& red, const Team& yellow) {
  return {.activeRed = red.startingPlayers(), .activeYellow = yellow.startingPlayers()};
}

const QList<Player>& LiveLineups::lineupOf(const QString& team) const {
  return team == u"red" ? activeRed : activeYellow;
}

QString LiveLineups::currentPlayerNameForLive(const GameState& state) const {
  return brumora::currentPlayerNameForLive(lineupOf(state.currentTeam), state.currentShotNumber,
                                           state.currentTeam == state.startingTeamForEnd);
}

// Sides missing from the stored map keep the lineup they have, so the active lineups should be set
// beforehand. The substituted flags are only raised here, not cleared.
void LiveLineups::restore(const ClassicLineups& stored, const Team& red, const Team& yellow) {
  if (const QList<Player>* r = listOf(stored, "red"); r && !r->isEmpty()) activeRed = *r;
  if (const QList<Player>* y = listOf(stored, "yellow"); y && !y->isEmpty()) activeYellow = *y;
  // Position by position, so an exchange of two positions counts as the side's substitution.
  if (!lineupsEqual(activeRed, red.startingPlayers())) redSubstituted = true;
  if (!lineupsEqual(activeYellow, yellow.startingPlayers())) yellowSubstituted = true;
}

// A pending lineup keeps the action available even for sides that have used their substitution;
// otherwise a side needs a fifth player and an unused substitution.
bool LiveLineups::canSubstitute(const Team& red, const Team& yellow) const {
  if (hasPending()) return true;
  return (red.players.size() >= 5 && !redSubstituted) ||
         (yellow.players.size() >= 5 && !yellowSubstituted);
}

bool LiveLineups::applySubstitution(const ClassicLineups& chosen, bool midEnd) {
  struct Side {
    const char* key;
    QList<Player>& active;
    std::optional<QList<Player>>& pending;
    bool& substituted;
  };
  Side sides[] = {{"red", activeRed, pendingRed, redSubstituted},
                  {"yellow", activeYellow, pendingYellow, yellowSubstituted}};
  for (Side& side : sides) {
    const QList<Player>* lineup = listOf(chosen, side.key);
    if (!lineup || lineup->isEmpty()) continue;
    if (midEnd) {
      if (!lineupsEqual(*lineup, side.active)) side.pending = *lineup;
    } else {
      // Compared before the assignment below, after which the two would always be equal.
      if (!lineupsEqual(*lineup, side.active)) side.substituted = true;
      side.active = *lineup;
      side.pending.reset();
    }
  }
  return !midEnd;
}

bool LiveLineups::applyPendingSubstitutionsIfAny() {
  if (!hasPending()) return false;
  if (pendingRed) {
    // The exchange empties the pending slot as it hands the lineup over, so a second call finds
    // nothing to apply.
    activeRed = *std::exchange(pendingRed, std::nullopt);
    redSubstituted = true;
  }
  if (pendingYellow) {
    activeYellow = *std::exchange(pendingYellow, std::nullopt);
    yellowSubstituted = true;
  }
  return true;
}

bool LiveLineups::returnToEnd(const std::vector<ShotRecord>& endShots, const QString& startingTeam,
                              const Team& red, const Team& yellow) {
  struct Side {
    QString name;
    const Team& roster;
    QList<Player>& active;
    std::optional<QList<Player>>& pending;
    bool& substituted;
  };
  Side sides[] = {{QStringLiteral("red"), red, activeRed, pendingRed, redSubstituted},
                  {QStringLiteral("yellow"), yellow, activeYellow, pendingYellow, yellowSubstituted}};
  // A lineup scheduled now was scheduled during the later end, after the undone delivery: it goes
  // with it.
  bool changed = hasPending();
  pendingRed.reset();
  pendingYellow.reset();
  for (Side& side : sides) {
    const QList<Player> firstFour = side.roster.startingPlayers();
    // The active lineup is tried first: when the end's few deliveries fit both candidates, the
    // side keeps what it has.
    const std::optional<QList<Player>> inForce =
        lineupNamedBy(endShots, side.name, startingTeam, {side.active, firstFour});
    if (!inForce || lineupsEqual(*inForce, side.active)) continue;
    // The later lineup has to be saved as pending before the active one is overwritten.
    side.pending = side.active;
    side.active = *inForce;
    // Worked out afresh, so a side back on its first four is no longer marked; applying the
    // pending lineup marks it again.
    side.substituted = !lineupsEqual(side.active, firstFour);
    changed = true;
  }
  return changed;
}

// Pending lineups are left out, so a scheduled substitution is held in memory only until it
// applies.
ClassicLineups LiveLineups::storedForm() const {
  return {{QStringLiteral("red"), activeRed}, {QStringLiteral("yellow"), activeYellow}};
}

}  // namespace brumora
