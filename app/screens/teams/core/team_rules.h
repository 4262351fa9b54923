#pragma once

// The rules of the Teams tab and the team builder that need no window: how stored players
// become editable rows and rows become players again, which id a built team carries, which
// built-in teams a name suggests, and the texts of the team cards.

#include "models/dm_team.h"
#include "models/player.h"
#include "models/predefined_team.h"
#include "models/team.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace brumora::team_rules {

inline constexpr int kRegularPlayers = 4;
inline constexpr int kMaxRows = 5;  // four players and the alternate
inline constexpr int kFirstAlternatePosition = 5;

// One editable player row as the builder opens it. `original` is the stored player the row was
// made from; while the row's text is still `text`, saving gives that player's names back.
struct PlayerRowSeed {
  QString text;
  std::optional<Player> original;
};

// Last name, a blank and first name, trimmed at both ends.
[[nodiscard]] QString playerRowText(const Player& player);

// The rows of the builder: the team's players by position number (stored order among equal
// numbers), then empty rows up to four. No team gives four empty rows.
[[nodiscard]] std::vector<PlayerRowSeed> initialPlayerRows(const std::optional<Team>& team);

// A typed row: trimmed, split at every single blank; the first piece is the last name, the
// others joined by single blanks the first name (so two blanks leave an empty piece).
[[nodiscard]] Player splitPlayerRow(const QString& text, int positionNumber);

// The player a row becomes at `positionNumber` (its place from 1): a row whose trimmed text is
// still the text it opened with keeps its stored names; any other row is split.
[[nodiscard]] Player playerFromRow(const QString& text, const PlayerRowSeed& seed, int positionNumber);

// The id of a built team: an edited team keeps its stored id, or takes the legacy id of its
// name before editing; a new team gets `newId()` (a fresh UUID).
[[nodiscard]] QString builtTeamId(const std::optional<Team>& edited,
                                  const std::function<QString()>& newId);
// A fresh random UUID (version 4) without braces.
[[nodiscard]] QString newTeamUuid();

// Whether another team of the discipline holds `name`: names compare as roster look-ups compare
// them (trimmed, case ignored), since a game takes the first roster of its team's name. A team
// keeps its own name: `ownName` (the edited team's name before editing) is never taken, even where
// another team was stored under it too.
[[nodiscard]] bool teamNameTaken(const QString& name, const std::optional<QString>& ownName,
                                 const QStringList& otherNames);

// The built-in teams whose lower-cased name contains the trimmed, lower-cased query, in list
// order; a blank query suggests nothing.
[[nodiscard]] QList<PredefinedTeam> suggestTeams(const QList<PredefinedTeam>& teams, const QString& query);
// A suggestion's second line: the players' full names joined by ", ".
[[nodiscard]] QString suggestionPlayersLine(const PredefinedTeam& team);
// The rows a chosen built-in team fills: its first five players' full names, unchanged, then
// empty rows up to four.
[[nodiscard]] QStringList rowsFromPredefined(const PredefinedTeam& team);

// The add button's tooltip: "Add player (Alternate)" at exactly four rows, else "Add player".
[[nodiscard]] QString addPlayerTooltip(int rowCount, const QString& addPlayer, const QString& alternate);
// A player row's label: the alternate's (fifth) row names its role.
[[nodiscard]] QString playerRowLabel(int index, const QString& playerFullName, const QString& alternate);

// The place a row dragged from `from` lands on, given the drop slot `to` counted among the rows
// before the move (0 = above the first, rowCount = below the last).
[[nodiscard]] int reorderTarget(int from, int to);

// "3. John Smith", with " (Alternate)" from position 5.
[[nodiscard]] QString playerLine(const Player& player, const QString& alternate);
// "Lead: Anna Rossi".
[[nodiscard]] QString dmPlayerLine(const QString& role, const DmPlayer& player);
// "Delete «Name»?"
[[nodiscard]] QString deleteTeamTitle(const QString& deleteWord, const QString& name);
// The id a classic team's deletion is recorded under: its stored id, else its legacy id.
[[nodiscard]] QString classicTeamId(const Team& team);

// What an editor changed of the team it opened (`opened`) when it saved `saved`, as a change to
// make on the team as stored at saving time: the name when it differs, the players (in their
// order of position) when any differs; whatever the editor left as it was stays as stored.
[[nodiscard]] std::function<void(Team&)> teamEdit(const Team& opened, const Team& saved);
// The same for a pair: its name, its lead and its second, each on its own.
[[nodiscard]] std::function<void(DmTeam&)> dmTeamEdit(const DmTeam& opened, const DmTeam& saved);

}  // namespace brumora::team_rules
