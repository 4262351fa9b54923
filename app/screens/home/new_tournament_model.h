#pragma once

// What the new-tournament sheet collects, and the rules of its controls, apart from widgets.

#include "models/tournament.h"

#include <QString>

#include <optional>

namespace brumora {

struct NewTournamentResult {
  QString name;                            // trimmed, never empty
  std::optional<QString> location;         // trimmed; none when blank
  std::optional<QString> trackedTeamName;  // none without a chosen team
  double buttonRadiusFeet = 1.6;
  QString team1Color = QStringLiteral("red");
  QString team2Color = QStringLiteral("yellow");
};

// The sheet's state and its rules.
class NewTournamentForm {
 public:
  enum class Side { team1, team2 };

  QString nameText;
  QString locationText;
  std::optional<QString> trackedTeam;
  double buttonRadiusFeet = 1.6;
  QString team1Color = QStringLiteral("red");
  QString team2Color = QStringLiteral("yellow");
  bool iceSettingsOpen = false;
  std::optional<QString> nameError;

  // Any change of the name's text clears a shown error.
  void setName(const QString& text);
  // Picking the other side's colour swaps the two; a side's own colour changes nothing.
  void tapColor(Side side, const QString& color);
  // The result, or none with `nameError` set when the trimmed name is blank.
  std::optional<NewTournamentResult> submit(const QString& enterNameText);
};

// The stored tournament made from the sheet's result.
[[nodiscard]] Tournament tournamentFromResult(const NewTournamentResult& result, QString id,
                                              DateTime createdAt);

// The avatar letter of a tournament: its first user-perceived character upper-cased (an emoji
// stays whole), "T" for an empty name.
[[nodiscard]] QString tournamentInitial(const QString& name);

}  // namespace brumora
