#pragma once

// The shots CSV of one discipline: one row of 31 columns per delivery, with the game, tournament,
// attributed player and the end's first stone, hammer and result beside the recorded shot.

#include "models/end_score.h"
#include "models/game.h"
#include "models/shot_record.h"
#include "models/team.h"
#include "models/tournament.h"

#include <string>
#include <string_view>
#include <vector>

namespace brumora {

class GameStore;

// Everything one discipline has stored that the CSV reads; mixed-doubles pairs as classic teams.
struct CsvExportInput {
  std::vector<ShotRecord> shots;
  std::vector<Game> games;
  std::vector<Team> teams;
  std::vector<EndScore> endScores;
  std::vector<Tournament> tournaments;
};

// The five lists read strictly, one after another: a damaged list raises instead of leaving its
// rows out.
[[nodiscard]] CsvExportInput loadCsvExportInput(GameStore& store);
// The same without the shots (the one big list), which the caller reads itself.
[[nodiscard]] CsvExportInput loadCsvExportLists(GameStore& store);

// The header line and one line per delivery (power-play markers left out), sorted by game id,
// end and shot; every line ends with "\n". UTF-8 without byte-order mark. Never fails.
[[nodiscard]] std::string buildShotsCsv(const CsvExportInput& input);

// One field: unchanged, or in double quotes with inner quotes doubled when it holds a comma, a
// double quote, a line feed or a carriage return. Nothing else is altered (no formula guard).
[[nodiscard]] std::string csvEscape(std::string_view field);
void csvEscape(std::string& out, std::string_view field);

}  // namespace brumora
