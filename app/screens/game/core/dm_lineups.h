#pragma once

#include "models/dm_active_lineup.h"
#include "models/dm_team.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace brumora {

struct ShotRecord;

// Mixed doubles: the lead throws a side's first and last stone of an end (deliveries 1, 2, 9 and
// 10), the second the others. Delivery 0, a power-play marker, counts as a lead stone.
[[nodiscard]] bool dmIsFirstOrLastStone(std::int64_t shotNumber);
// The short name of the pair's player who throws that delivery.
[[nodiscard]] QString dmPlayerNameForShot(const DmTeam& team, std::int64_t shotNumber);
// The same pair (same id and name) with lead and second exchanged.
[[nodiscard]] DmTeam swapDmRoles(const DmTeam& team);
// The leads' or the seconds' short names differ (exact comparison).
[[nodiscard]] bool dmRolesSwapped(const DmTeam& a, const DmTeam& b);

// A name as pairs compare it: trimmed and lower-cased (Unicode, so Cyrillic names compare too).
[[nodiscard]] QString normDmName(const QString& name);
// Same team name and the same two players, in either role.
[[nodiscard]] bool sameDmPlayers(const DmTeam& a, const DmTeam& b);

// The card pair, or the card pair with its roles exchanged when the side's shots of its last
// recorded end show the second throwing a lead stone (or the lead a second's stone).
[[nodiscard]] DmTeam restoreDmLineupFromShots(const std::vector<ShotRecord>& shots,
                                              const DmTeam& team, const QString& side);

// The stored lineup holds the card's players on both sides (roles may be exchanged).
[[nodiscard]] bool dmStoredLineupMatchesCard(const std::optional<DmActiveLineup>& stored,
                                             const DmTeam& cardRed, const DmTeam& cardYellow);

// The stored lineup as stored (pending pairs included) when it holds the card's players on both
// sides; otherwise the pairs inferred from the shots, without pending pairs.
[[nodiscard]] DmActiveLineup resolveInitialDmLineup(const std::vector<ShotRecord>& shots,
                                                    const DmTeam& cardRed,
                                                    const std::optional<DmActiveLineup>& stored,
                                                    const DmTeam& cardYellow);

// The substitution sheet's answer: applied at once while no delivery of the end is recorded
// (nothing stays pending), else both pairs are scheduled for the next end, replacing any earlier
// schedule.
void applyDmExchange(DmActiveLineup& lineup, const DmTeam& newRed, const DmTeam& newYellow,
                     bool immediate);
// When an end begins: every pending pair becomes current. True when one was applied (the lineup
// is then stored and the notice shown).
[[nodiscard]] bool applyPendingDmPairs(DmActiveLineup& lineup);

// The names of the sides whose roles now differ from the card, red first: what the substitution
// notice names (nothing to show when empty).
[[nodiscard]] QStringList dmSwappedTeamNames(const DmTeam& red, const DmTeam& cardRed,
                                             const DmTeam& yellow, const DmTeam& cardYellow);

}  // namespace brumora
