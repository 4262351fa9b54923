#pragma once

#include <QString>

namespace brumora {

// Records of each kind an import met, counted.
struct ImportCounts {
  int teams = 0;
  int games = 0;
  int shots = 0;
  int stones = 0;
  int endScores = 0;
  int tournaments = 0;
  int lineups = 0;

  [[nodiscard]] bool none() const {
    return teams == 0 && games == 0 && shots == 0 && stones == 0 && endScores == 0 &&
           tournaments == 0 && lineups == 0;
  }
  friend bool operator==(const ImportCounts&, const ImportCounts&) = default;
};

// How many records of each kind an import added, and what of the file it did not add although
// the device does not hold it, and why.
struct ImportResult {
  int teams = 0;
  int games = 0;
  int shots = 0;
  int stones = 0;
  int endScores = 0;
  int tournaments = 0;

  // Later records of a key that the file named before: the first of each key wins.
  ImportCounts repeated{};
  // Stone positions of deliveries this device holds stones of (a delivery undone and recorded
  // again since the file was made): the device keeps its own.
  int stonesOfRecordedDeliveries = 0;
  // Lineups of games that are neither in the file nor on the device.
  int lineupsWithoutGame = 0;
  // Lineups that do not read as lineups.
  int unreadableLineups = 0;
  // Teams of the other discipline ("teams" in a mixed-doubles document, "dmTeams" in another).
  int otherDisciplineTeams = 0;

  [[nodiscard]] bool addedNothing() const {
    return teams == 0 && games == 0 && shots == 0 && stones == 0 && endScores == 0 &&
           tournaments == 0;
  }
  [[nodiscard]] bool skippedNothing() const {
    return repeated.none() && stonesOfRecordedDeliveries == 0 && lineupsWithoutGame == 0 &&
           unreadableLineups == 0 && otherDisciplineTeams == 0;
  }
  // "команд: 1, игр: 2, бросков: 3, турниров: 4"
  [[nodiscard]] QString text() const {
    return QStringLiteral("команд: %1, игр: %2, бросков: %3, турниров: %4")
        .arg(teams)
        .arg(games)
        .arg(shots)
        .arg(tournaments);
  }
  friend bool operator==(const ImportResult&, const ImportResult&) = default;
};

}  // namespace brumora
