#pragma once

#include <QString>

namespace brumora {

// How many records of each kind an import added.
struct ImportResult {
  int teams = 0;
  int games = 0;
  int shots = 0;
  int stones = 0;
  int endScores = 0;
  int tournaments = 0;

  [[nodiscard]] bool addedNothing() const {
    return teams == 0 && games == 0 && shots == 0 && stones == 0 && endScores == 0 &&
           tournaments == 0;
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
