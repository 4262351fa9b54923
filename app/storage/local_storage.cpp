#include "storage/local_storage.h"

#include "models/dm_active_lineup.h"
#include "models/export_snapshot.h"
#include "storage/import_document.h"
#include "storage/import_result.h"
#include "models/shot_dedupe.h"
#include "storage/storage_error.h"
#include "storage/json_file_preference_store.h"
#include "storage/local_storage_dm.h"
#include "storage/preference_store.h"
#include "storage/store_layout.h"
#include "storage/team_list.h"

#include <QSet>

namespace brumora {

namespace {

const QString kDefaultLocale = QStringLiteral("ru");

}  // namespace

LocalStorage::LocalStorage(DataPaths paths, PreferenceStore& preferences)
    : _core(StoreLayout::classic(), std::move(paths), preferences),
      _boardsFile(StoreLayout::classic().tacticBoardsFile) {
  _core.files().validateWith<Team>(StoreLayout::classic().teamsFile);
  _core.files().validateWith<TacticBoard>(StoreLayout::classic().tacticBoardsFile);
}

LocalStorage& LocalStorage::instance() {
  static LocalStorage storage(DataPaths::standard(), appPreferences());
  return storage;
}

std::vector<Team> LocalStorage::loadTeams(bool strict) { return team_list::load<Team>(_core, strict); }

DisciplineTeams LocalStorage::loadDisciplineTeams(bool strict) { return DisciplineTeams(loadTeams(strict)); }

void LocalStorage::saveTeams(const std::vector<Team>& teams) { team_list::save(_core, teams); }

void LocalStorage::saveTeam(const Team& team) { team_list::put(_core, team); }

void LocalStorage::removeTeam(const QString& id) { team_list::remove<Team>(_core, id); }

std::vector<Game> LocalStorage::loadStandaloneGames() {
  std::vector<Game> games = loadGames();
  QSet<QString> tournamentIds;
  for (const Tournament& t : loadTournaments()) tournamentIds.insert(t.id);
  std::erase_if(games, [&](const Game& g) {
    return g.tournamentId && tournamentIds.contains(*g.tournamentId);
  });
  return games;
}

std::vector<TacticBoard> LocalStorage::loadTacticBoards(bool strict) {
  return _boardsFile.view(_core.files(), strict);
}

std::optional<DmActiveLineup> LocalStorage::loadDmActiveLineup(const QString&) {
  return std::nullopt;
}

void LocalStorage::saveTacticBoards(std::vector<TacticBoard> boards) {
  _boardsFile.save(_core.files(), std::move(boards));
}

void LocalStorage::addTacticBoard(const TacticBoard& board) {
  unmarkTacticDeleted(board.id);
  const StoreCore::Touching touching(_core, {board.id});
  _boardsFile.append(_core.files(), std::span(&board, 1));
}

void LocalStorage::deleteTacticBoard(const QString& boardId) {
  markTacticDeleted(boardId);
  const StoreCore::Touching touching(_core, {boardId});
  _boardsFile.removeIf(_core.files(), [&](const TacticBoard& b) { return b.id == boardId; });
}

std::optional<ClassicLineups> LocalStorage::loadGameActiveLineups(const QString& gameId) {
  const std::optional<json::Object> object = _core.loadLineupObject(gameId);
  if (!object) return std::nullopt;
  try {
    return classicLineupsFromJson(*object);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void LocalStorage::saveGameActiveLineups(const QString& gameId, const ClassicLineups& lineups) {
  _core.saveLineupObject(gameId, classicLineupsToJson(lineups));
}

void LocalStorage::clearSyncableData() {
  _core.clearSyncableData([this] { saveTacticBoards({}); });
}

QString LocalStorage::exportAllDataToFile() { return finishExport(exportDocumentWithoutRecords()); }

ExportSnapshot LocalStorage::exportDocumentWithoutRecords() {
  ExportSnapshot document;
  for (Team& t : loadTeams(true)) document.teams.append(std::move(t));
  for (Game& g : loadGames(true)) document.games.append(std::move(g));
  for (EndScore& e : loadEndScores()) document.endScores.append(std::move(e));
  for (Tournament& t : loadTournaments(true)) document.tournaments.append(std::move(t));
  document.discipline = StoreLayout::classic().documentDiscipline;
  return document;
}

QString LocalStorage::finishExport(ExportSnapshot document) {
  for (ShotRecord& s : loadShots(true)) document.shots.append(std::move(s));
  for (StonePosition& p : loadStonePositions(true)) document.stones.append(std::move(p));
  return _core.writeExport(document);
}

ImportResult LocalStorage::importAllDataFromJsonString(const QString& text,
                                                       LocalStorageDm& doubleMixed) {
  try {
    std::optional<json::Object> object = decodeImportText(text);
    if (!object) return {};
    if (const json::Value* word = object->if_contains("discipline");
        word != nullptr && word->is_string() &&
        json::toQString(word->get_string()) == StoreLayout::doubleMixed().documentDiscipline) {
      object.reset();
      return doubleMixed.importAllDataFromJsonString(text);
    }
    ExportSnapshot read = ExportSnapshot::forImport(*object, &dedupeShotList);
    object.reset();
    (void)loadTeams();  // a stored team list that does not read stops the import here
    return _core.importDocument(std::move(read), [this](const ExportSnapshot& document) {
      return team_list::merge(_core, document.teams);
    });
  } catch (const std::bad_alloc&) {
    throw StorageError("Not enough memory to import this document");
  }
}

void LocalStorage::saveLocale(const QString& code) { preferences().setString(kLocaleKey, code); }

QString LocalStorage::loadLocale() const {
  return preferences().getString(kLocaleKey).value_or(kDefaultLocale);
}

void LocalStorage::saveOnboardingDone() { preferences().setBool(kOnboardingDoneKey, true); }

bool LocalStorage::loadOnboardingDone() const {
  return preferences().getBool(kOnboardingDoneKey).value_or(false);
}

}  // namespace brumora
