/*
 * Runs the mixed-doubles store on a StoreCore set up with the double-mixed layout. Pairs go
 * through the team_list templates, which work on that same core, while lineups are converted
 * between DmActiveLineup and JSON here. Export gathers the small lists first and the shots and
 * stones in a second step; import decodes the text, checks that the stored pairs can be read, and
 * then lets the core do the merge.
 */
#include "storage/local_storage_dm.h"

#include "models/export_snapshot.h"
#include "storage/export_snapshot_builder.h"
#include "storage/import_document.h"
#include "storage/import_result.h"
#include "models/shot_dedupe.h"
#include "storage/storage_error.h"
#include "storage/json_file_preference_store.h"
#include "storage/store_layout.h"
#include "storage/team_list.h"

namespace brumora {

namespace {

const QString kPowerPlayCategory = QStringLiteral("power_play");

}  // namespace

LocalStorageDm::LocalStorageDm(DataPaths paths, PreferenceStore& preferences)
    : _core(StoreLayout::doubleMixed(), std::move(paths), preferences) {
  // Ties the pairs file to the DmTeam type, which the core cannot know from the layout alone.
  _core.files().validateWith<DmTeam>(StoreLayout::doubleMixed().teamsFile);
}

LocalStorageDm& LocalStorageDm::instance() {
  // Built on the first call and shared by all later ones; C++ makes this initialisation safe when
  // threads race for it.
  static LocalStorageDm storage(DataPaths::standard(), appPreferences());
  return storage;
}

std::vector<DmTeam> LocalStorageDm::loadTeams(bool strict) {
  return team_list::load<DmTeam>(_core, strict);
}

DisciplineTeams LocalStorageDm::loadDisciplineTeams(bool strict) { return DisciplineTeams(loadTeams(strict)); }

void LocalStorageDm::saveTeams(const std::vector<DmTeam>& teams) { team_list::save(_core, teams); }

void LocalStorageDm::saveTeam(const DmTeam& team) { team_list::put(_core, team); }

void LocalStorageDm::removeTeam(const QString& id) { team_list::remove<DmTeam>(_core, id); }

void LocalStorageDm::deletePowerPlayMarker(const QString& gameId, std::int64_t endNumber) {
  // All four conditions must hold. For end 3, a power-play record numbered 0 in end 4 stays, and
  // so does a shot numbered 0 in end 3 with another category.
  _core.removeShotsIf([&](const ShotRecord& s) {
    return s.shotNumber == 0 && s.endNumber == endNumber && s.gameId == gameId &&
           s.shotCategory == kPowerPlayCategory;
  });
}

std::optional<DmActiveLineup> LocalStorageDm::loadDmActiveLineup(const QString& gameId) {
  // Read outside the try block, so an exception from the core itself still reaches the caller;
  // only a failed conversion becomes nullopt.
  const std::optional<json::Object> object = _core.loadLineupObject(gameId);
  if (!object) return std::nullopt;
  try {
    return DmActiveLineup::fromJson(*object);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void LocalStorageDm::saveDmActiveLineup(const QString& gameId, const DmActiveLineup& lineup) {
  _core.saveLineupObject(gameId, lineup.toJson());
}

QString LocalStorageDm::exportAllDataToFile() { return finishExport(exportDocumentWithoutRecords()); }

ExportSnapshot LocalStorageDm::exportDocumentWithoutRecords() {
  ExportSnapshot document;
  QStringList gameIds;
  for (Game& g : loadGames(true)) {
    // The id is copied before the game is moved into the document, since a moved-from game no
    // longer has a dependable id.
    gameIds.append(g.id);
    document.games.append(std::move(g));
  }
  for (DmTeam& t : loadTeams(true)) document.dmTeams.append(std::move(t));
  for (EndScore& e : loadEndScores()) document.endScores.append(std::move(e));
  for (Tournament& t : loadTournaments(true)) document.tournaments.append(std::move(t));
  document.discipline = StoreLayout::doubleMixed().documentDiscipline;
  document.lineups = ExportSnapshotBuilder::lineupsFor(gameIds, *this);
  return document;
}

QString LocalStorageDm::finishExport(ExportSnapshot document) {
  for (ShotRecord& s : loadShots(true)) document.shots.append(std::move(s));
  for (StonePosition& p : loadStonePositions(true)) document.stones.append(std::move(p));
  return _core.writeExport(document);
}

ImportResult LocalStorageDm::importAllDataFromJsonString(const QString& text) {
  try {
    std::optional<json::Object> object = decodeImportText(text);
    if (!object) return {};
    ExportSnapshot read = ExportSnapshot::forImport(*object, &dedupeShotList);
    // Frees the parsed JSON tree before the merge, so that it does not take up memory beside the
    // snapshot.
    object.reset();
    (void)loadTeams();  // a stored team list that does not read stops the import here
    return _core.importDocument(std::move(read), [this](const ExportSnapshot& document) {
      return team_list::merge(_core, document.dmTeams);
    });
  } catch (const std::bad_alloc&) {
    // Only running out of memory is translated; other exceptions pass through unchanged.
    throw StorageError("Not enough memory to import this document");
  }
}

}  // namespace brumora
