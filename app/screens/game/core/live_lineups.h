#pragma once

#include "models/player.h"
#include "storage/lineup_codec.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace brumora {

struct GameState;
struct ShotRecord;
struct Team;

// Same length and, position by position, the same first and last names.
[[nodiscard]] bool lineupsEqual(const QList<Player>& a, const QList<Player>& b);

// The classic thrower of a delivery: stones 1-2 of a side are its lead's, 3-4 the second's, 5-6
// the vice's, 7-8 the skip's; with fewer players the last one throws the rest. An empty lineup
// gives the literal "Player", which shots store as it stands.
[[nodiscard]] QString currentPlayerNameForLive(const QList<Player>& lineup,
                                               std::int64_t shotNumber, bool deliversFirst);

// The first of `candidates` that names every delivery of `side` among one end's `endShots` with
// the thrower stored with it (`startingTeam` delivered first in that end); none when the side
// has no delivery there or no candidate names them all.
[[nodiscard]] std::optional<QList<Player>> lineupNamedBy(
    const std::vector<ShotRecord>& endShots, const QString& side, const QString& startingTeam,
    const std::vector<QList<Player>>& candidates);

// The two classic lineups of a live game and the one substitution each side may make.
struct LiveLineups {
  QList<Player> activeRed;
  QList<Player> activeYellow;
  std::optional<QList<Player>> pendingRed;
  std::optional<QList<Player>> pendingYellow;
  bool redSubstituted = false;
  bool yellowSubstituted = false;

  // Each side's first four players.
  [[nodiscard]] static LiveLineups opening(const Team& red, const Team& yellow);

  // The lineup of "red", else yellow's.
  [[nodiscard]] const QList<Player>& lineupOf(const QString& team) const;
  // `currentPlayerNameForLive` for the delivery the state stands on.
  [[nodiscard]] QString currentPlayerNameForLive(const GameState& state) const;

  // Applies a stored lineup map (non-empty lists only) and marks a side substituted when its
  // lineup differs from its roster's first four, position by position.
  void restore(const ClassicLineups& stored, const Team& red, const Team& yellow);

  // Whether the substitution action is offered.
  [[nodiscard]] bool canSubstitute(const Team& red, const Team& yellow) const;
  [[nodiscard]] bool hasPending() const { return pendingRed.has_value() || pendingYellow.has_value(); }

  // The substitution dialog's answer. Mid-end a changed lineup is scheduled for the next end;
  // at an end's first delivery it applies at once, marks a changed side and clears its pending
  // lineup. Returns whether the lineups must be stored (at once only).
  [[nodiscard]] bool applySubstitution(const ClassicLineups& chosen, bool midEnd);

  // At the start of an end: every pending lineup becomes active and marks its side. Returns
  // whether anything was applied (the lineups must then be stored).
  [[nodiscard]] bool applyPendingSubstitutionsIfAny();

  // An undo took the live position back to the last delivery of an earlier end, whose other
  // deliveries are `endShots`: each side's lineup in force there is the one those deliveries
  // name, the active one or its roster's first four (a side substitutes once). A lineup that
  // came in force after that end is scheduled again for the next end; one scheduled now was
  // scheduled after the undone delivery and goes with it. A side counts as substituted while its
  // lineup differs from its first four. Returns whether anything changed (the lineups must then
  // be stored).
  [[nodiscard]] bool returnToEnd(const std::vector<ShotRecord>& endShots,
                                 const QString& startingTeam, const Team& red,
                                 const Team& yellow);

  // The stored form {"red": active red, "yellow": active yellow}.
  [[nodiscard]] ClassicLineups storedForm() const;
};

}  // namespace brumora
