#pragma once

#include "models/player.h"
#include "models/team.h"
#include "storage/lineup_codec.h"

#include <QList>
#include <QString>

#include <optional>

namespace brumora {

class AppStrings;

struct SubstitutionDialogOptions {
  QList<Player> activeRedLineup{};
  QList<Player> activeYellowLineup{};
  QString sideToThrow = QStringLiteral("red");  // "red" or "yellow": the side shown first
  // A delivery of this end is recorded: a change takes effect from the next end.
  bool isMidEnd = false;
  // Lineups already scheduled for the next end; the sheet starts from them.
  std::optional<QList<Player>> pendingRedLineup{};
  std::optional<QList<Player>> pendingYellowLineup{};
  bool redAlreadySubstituted = false;
  Team redTeam{};
  bool yellowAlreadySubstituted = false;
  Team yellowTeam{};
};

// The state of the classic substitution sheet: working copies of both lineups (position 1 lead
// to 4 skip) and the side shown. The caller's lists are never changed.
class SubstitutionModel {
 public:
  // What a position's drop-down lists and shows.
  struct PositionChoice {
    QList<Player> entries;  // the roster, then the lineup's player when he is not in it
    int current = -1;       // -1: no player at this position
  };

  explicit SubstitutionModel(const SubstitutionDialogOptions& options);

  [[nodiscard]] QString selectedTeamColor() const { return _selectedTeamColor; }
  // Both rosters have 5 or more players; otherwise only the side to throw is shown.
  [[nodiscard]] bool showsTeamSwitch() const;
  // Shows `side` when the switch is offered; the working copies are kept.
  void selectTeam(const QString& side);

  [[nodiscard]] const Team& currentTeam() const;
  [[nodiscard]] const QList<Player>& currentLineup() const;
  [[nodiscard]] bool isCurrentTeamAlreadySubstituted() const;
  // Roster players whose name matches no player of the working lineup, in roster order.
  [[nodiscard]] QList<Player> reservePlayers() const;
  [[nodiscard]] PositionChoice positionChoice(int positionIndex) const;

  // Puts `newPlayer` at `positionIndex` (0 = lead) of the side shown: a player of the lineup
  // changes places with the one there; a reserve takes the place and the player leaves the
  // lineup. At a position the lineup does not fill, a new player is added at its end. Nothing
  // happens once the side has used its substitution.
  void swapPlayer(int positionIndex, const Player& newPlayer);

  // {"red": red working lineup, "yellow": yellow working lineup}.
  [[nodiscard]] ClassicLineups result() const;

 private:
  [[nodiscard]] bool isRed() const { return _selectedTeamColor == QLatin1String("red"); }
  [[nodiscard]] QList<Player>& lineup() { return isRed() ? _redLineup : _yellowLineup; }

  QString _selectedTeamColor;
  QList<Player> _redLineup;
  QList<Player> _yellowLineup;
  Team _redTeam;
  Team _yellowTeam;
  bool _redUsed;
  bool _yellowUsed;
};

inline constexpr int kLineupPositions = 4;

// First and last name joined by a blank: how the sheet lists and matches players.
[[nodiscard]] QString substitutionPlayerName(const Player& player);
// "Alternate: Petrov, Ivan": each reserve by last name, or by full name without one.
[[nodiscard]] QString reserveChipText(const AppStrings& strings, const QList<Player>& reserves);

}  // namespace brumora
