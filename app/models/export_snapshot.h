#pragma once

#include "json/json.h"
#include "models/dm_team.h"
#include "models/end_score.h"
#include "models/game.h"
#include "models/shot_record.h"
#include "models/stone_position.h"
#include "models/team.h"
#include "models/tournament.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace brumora {

// The exchange document of whole-data, game and tournament exports: every record kind of one
// discipline, the discipline word and the games' lineups. Written as "version" 2.
struct ExportSnapshot {
  // One game's lineup object: a classic map of "red"/"yellow" to player lists, or a
  // mixed-doubles lineup object.
  struct Lineup {
    QString gameId;
    json::Object value;
  };

  QList<Team> teams;
  QList<Game> games;
  QList<ShotRecord> shots;
  QList<StonePosition> stones;
  QList<EndScore> endScores;
  QList<Tournament> tournaments;
  QString discipline = QStringLiteral("classic");  // "classic" or "double_mixed"
  QList<DmTeam> dmTeams;
  QList<Lineup> lineups;  // in document order

  static constexpr std::int64_t kVersion = 2;

  // Missing or null lists are empty; any record its reader rejects throws (TypeError,
  // FormatError). A lineup entry that is not an object is dropped; "version" is ignored.
  [[nodiscard]] static ExportSnapshot fromJson(const json::Object& map);
  // The same checks, keeping only what an import can store: games with an id, and shots, stone
  // positions and end scores with a game id. Memory then follows the content, not the count of
  // empty records.
  // `compactShots`, when given, may merge shots of one key as they are read (the import merges
  // them anyway), so that a flood of one delivery does not grow the memory either.
  using ShotCompactor = void (*)(QList<ShotRecord>&);
  [[nodiscard]] static ExportSnapshot forImport(const json::Object& map,
                                                ShotCompactor compactShots = nullptr);
  // "version", "teams", "games", "shots", "stones", "endScores", "tournaments", "discipline",
  // "dmTeams", "lineups".
  [[nodiscard]] json::Object toJson() const;
  // The text json::write(toJson()) gives, made record by record and handed to `put` in pieces of
  // about `pieceBytes`, so that a long document is never whole in memory. `between` runs before
  // each piece and every few hundred records: it may stop the work by throwing.
  void writeJson(const std::function<void(std::string_view)>& put, const std::function<void()>& between,
                 std::size_t pieceBytes = std::size_t{1} << 20) const;

 private:
  // Tournaments, discipline, mixed-doubles teams and lineups.
  static void readRest(const json::Object& map, ExportSnapshot& s);
};

// The JSON object held by an export file's text: white space and byte-order marks at both ends
// are trimmed away. Blank text, broken JSON or a value that is not an object give nothing; a
// number no double holds throws json::RangeError (such a document is damaged, not foreign).
[[nodiscard]] std::optional<json::Object> decodeExportJson(const QString& text);

}  // namespace brumora
