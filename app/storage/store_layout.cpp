/*
 * Builds the two constant sets of names and switches that let the same table code serve either
 * store. Each set is made on the first call that asks for it and returned by reference, so a
 * TableContext can hold that reference without owning anything. Stored data is found by these file
 * names and keys, so changing one makes the store look elsewhere for what it already saved.
 */
#include "storage/store_layout.h"

#include "json/json.h"
#include "models/dm_active_lineup.h"
#include "models/legacy_team_id.h"
#include "storage/lineup_codec.h"
#include "storage/preference_keys.h"

namespace brumora {

const StoreLayout& StoreLayout::classic() {
  // Designated initializers must follow the field order of the struct, and a field left out is
  // silently empty, false or null.
  static const StoreLayout layout{
      .discipline = GameDiscipline::classic,
      .teamsFile = QStringLiteral("teams.json"),
      .gamesFile = QStringLiteral("games.json"),
      .shotsFile = QStringLiteral("shots.json"),
      .stonesFile = QStringLiteral("stones.json"),
      .tacticBoardsFile = QStringLiteral("tactic_boards.json"),
      .tournamentsKey = QString::fromLatin1(prefkey::kTournaments),
      .endScoresKey = QString::fromLatin1(prefkey::kEndScores),
      .lineupKeyPrefix = QString::fromLatin1(prefkey::kGameActiveLineupsPrefix),
      .teamDisciplineWord = kClassicDisciplineWord,
      .documentDiscipline = QStringLiteral("classic"),
      .exportFilePrefix = QStringLiteral("tessivo_export_"),
      .importChangeName = QStringLiteral("import"),
      .deletionChangeName = QStringLiteral("deletion"),
      .powerPlayMarkers = false,
      .exportsLineups = false,
      .rereadLineup = [](const json::Object& o) {
        // The lambda must stay without captures, since `rereadLineup` is a plain function pointer.
        return classicLineupsToJson(classicLineupsFromJson(o));
      },
  };
  return layout;
}

// Anything but `doubleMixed` gets the classic layout, so a further discipline needs its own case
// here.
const StoreLayout& StoreLayout::of(GameDiscipline discipline) {
  return discipline == GameDiscipline::doubleMixed ? doubleMixed() : classic();
}

// The empty boards file name makes TacticBoardsTable::kept() false.
const StoreLayout& StoreLayout::doubleMixed() {
  static const StoreLayout layout{
      .discipline = GameDiscipline::doubleMixed,
      .teamsFile = QStringLiteral("dm_teams.json"),
      .gamesFile = QStringLiteral("dm_games.json"),
      .shotsFile = QStringLiteral("dm_shots.json"),
      .stonesFile = QStringLiteral("dm_stones.json"),
      .tacticBoardsFile = {},
      .tournamentsKey = QString::fromLatin1(prefkey::kDmTournaments),
      .endScoresKey = QString::fromLatin1(prefkey::kDmEndScores),
      .lineupKeyPrefix = QString::fromLatin1(prefkey::kDmGameActiveLineupPrefix),
      .teamDisciplineWord = kDmDisciplineWord,
      .documentDiscipline = QStringLiteral("double_mixed"),
      .exportFilePrefix = QStringLiteral("tessivo_dm_export_"),
      .importChangeName = QStringLiteral("dm_import"),
      .deletionChangeName = QStringLiteral("dm_deletion"),
      .powerPlayMarkers = true,
      .exportsLineups = true,
      .rereadLineup = [](const json::Object& o) { return DmActiveLineup::fromJson(o).toJson(); },
  };
  return layout;
}

}  // namespace brumora
