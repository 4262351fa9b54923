#include "storage/local_storage.h"

#include "storage/cached_list_impl.h"

#include "models/dm_active_lineup.h"
#include "models/export_snapshot.h"
#include "storage/export_snapshot_builder.h"
#include "storage/import_document.h"
#include "storage/import_result.h"
#include "models/shot_dedupe.h"
#include "storage/json_file_preference_store.h"
#include "storage/preference_store.h"
#include "storage/storage_error.h"
#include "storage/store_layout.h"
#include "storage/team_list.h"

#include <QSet>

#include <stdexcept>
#include <string>

namespace brumora {

namespace {

const QString kDefaultLocale = QStringLiteral("ru");
const QString kPowerPlayCategory = QStringLiteral("power_play");

}  // namespace

LocalStorage& LocalStorage::instance(GameDiscipline discipline) {
  if (discipline == GameDiscipline::doubleMixed) {
    static LocalStorage doubleMixed(GameDiscipline::doubleMixed, DataPaths::standard(),
                                    appPreferences());
    return doubleMixed;
  }
  static LocalStorage classic(GameDiscipline::classic, DataPaths::standard(), appPreferences());
  return classic;
}

GameDiscipline LocalStorage::discipline() const { return _layout.discipline; }

void LocalStorage::requireDiscipline(GameDiscipline discipline, const char* what) const {
  if (_layout.discipline != discipline) {
    throw std::logic_error(std::string(what) + " are not kept by the " +
                           _layout.documentDiscipline.toStdString() + " store");
  }
}

// ---- Teams ----

std::vector<Team> LocalStorage::loadTeams(bool strict) {
  requireDiscipline(GameDiscipline::classic, "Classic teams");
  return team_list::load<Team>(*this, strict);
}

std::vector<DmTeam> LocalStorage::loadDmTeams(bool strict) {
  requireDiscipline(GameDiscipline::doubleMixed, "Mixed-doubles pairs");
  return team_list::load<DmTeam>(*this, strict);
}

DisciplineTeams LocalStorage::loadDisciplineTeams(bool strict) {
  if (_layout.discipline == GameDiscipline::doubleMixed) return DisciplineTeams(loadDmTeams(strict));
  return DisciplineTeams(loadTeams(strict));
}

void LocalStorage::saveTeams(const std::vector<Team>& teams) {
  requireDiscipline(GameDiscipline::classic, "Classic teams");
  team_list::save(*this, teams);
}

void LocalStorage::saveTeams(const std::vector<DmTeam>& teams) {
  requireDiscipline(GameDiscipline::doubleMixed, "Mixed-doubles pairs");
  team_list::save(*this, teams);
}

void LocalStorage::saveTeam(const Team& team) {
  requireDiscipline(GameDiscipline::classic, "Classic teams");
  team_list::put(*this, team);
}

void LocalStorage::saveTeam(const DmTeam& team) {
  requireDiscipline(GameDiscipline::doubleMixed, "Mixed-doubles pairs");
  team_list::put(*this, team);
}

void LocalStorage::writeTeamList(const std::vector<Team>& teams) {
  requireDiscipline(GameDiscipline::classic, "Classic teams");
  team_list::write(*this, teams);
}

void LocalStorage::writeTeamList(const std::vector<DmTeam>& teams) {
  requireDiscipline(GameDiscipline::doubleMixed, "Mixed-doubles pairs");
  team_list::write(*this, teams);
}

std::unique_ptr<AtomicFile::Prepared> LocalStorage::prepareTeamList(
    const std::vector<Team>& teams) const {
  requireDiscipline(GameDiscipline::classic, "Classic teams");
  return _files.prepare(_layout.teamsFile, encodeRecordList(teams));
}

std::unique_ptr<AtomicFile::Prepared> LocalStorage::prepareTeamList(
    const std::vector<DmTeam>& teams) const {
  requireDiscipline(GameDiscipline::doubleMixed, "Mixed-doubles pairs");
  return _files.prepare(_layout.teamsFile, encodeRecordList(teams));
}

void LocalStorage::removeTeam(const QString& id) {
  if (_layout.discipline == GameDiscipline::doubleMixed) {
    team_list::remove<DmTeam>(*this, id);
  } else {
    team_list::remove<Team>(*this, id);
  }
}

int LocalStorage::mergeTeams(const ExportSnapshot& document) {
  if (_layout.discipline == GameDiscipline::doubleMixed) {
    return team_list::merge(*this, document.dmTeams);
  }
  return team_list::merge(*this, document.teams);
}

// ---- Games ----

std::vector<Game> LocalStorage::loadStandaloneGames() {
  std::vector<Game> games = loadGames();
  QSet<QString> tournamentIds;
  for (const Tournament& t : loadTournaments()) tournamentIds.insert(t.id);
  std::erase_if(games, [&](const Game& g) {
    return g.tournamentId && tournamentIds.contains(*g.tournamentId);
  });
  return games;
}

void LocalStorage::deletePowerPlayMarker(const QString& gameId, std::int64_t endNumber) {
  if (!_layout.powerPlayMarkers) return;
  removeShotsIf([&](const ShotRecord& s) {
    return s.shotNumber == 0 && s.endNumber == endNumber && s.gameId == gameId &&
           s.shotCategory == kPowerPlayCategory;
  });
}

// ---- Tactics boards ----

bool LocalStorage::keepsTacticBoards() const { return !_layout.tacticBoardsFile.isEmpty(); }

void LocalStorage::requireTacticBoards() const {
  if (!keepsTacticBoards()) {
    throw std::logic_error("Tactics boards are not kept by the " +
                           _layout.documentDiscipline.toStdString() + " store");
  }
}

std::vector<TacticBoard> LocalStorage::loadTacticBoards(bool strict) {
  if (!keepsTacticBoards()) return {};
  return _boardsFile.view(_files, strict);
}

void LocalStorage::saveTacticBoards(std::vector<TacticBoard> boards) {
  requireTacticBoards();
  _boardsFile.save(_files, std::move(boards));
}

void LocalStorage::addTacticBoard(const TacticBoard& board) {
  requireTacticBoards();
  _deletions.unmarkTacticDeleted(board.id);
  const Touching touching(*this, {board.id});
  _boardsFile.append(_files, std::span(&board, 1));
}

void LocalStorage::deleteTacticBoard(const QString& boardId) {
  requireTacticBoards();
  _deletions.markTacticDeleted(boardId);
  const Touching touching(*this, {boardId});
  _boardsFile.removeIf(_files, [&](const TacticBoard& b) { return b.id == boardId; });
}

// ---- Lineups ----

std::optional<ClassicLineups> LocalStorage::loadActiveLineups(const QString& gameId) {
  if (_layout.discipline != GameDiscipline::classic) return std::nullopt;
  const std::optional<json::Object> object = loadLineupObject(gameId);
  if (!object) return std::nullopt;
  try {
    return classicLineupsFromJson(*object);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void LocalStorage::saveActiveLineups(const QString& gameId, const ClassicLineups& lineups) {
  if (_layout.discipline != GameDiscipline::classic) return;
  saveLineupObject(gameId, classicLineupsToJson(lineups));
}

std::optional<DmActiveLineup> LocalStorage::loadDmActiveLineup(const QString& gameId) {
  if (_layout.discipline != GameDiscipline::doubleMixed) return std::nullopt;
  const std::optional<json::Object> object = loadLineupObject(gameId);
  if (!object) return std::nullopt;
  try {
    return DmActiveLineup::fromJson(*object);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void LocalStorage::saveDmActiveLineup(const QString& gameId, const DmActiveLineup& lineup) {
  if (_layout.discipline != GameDiscipline::doubleMixed) return;
  saveLineupObject(gameId, lineup.toJson());
}

// ---- Settings ----

void LocalStorage::saveLocale(const QString& code) { _prefs.setString(kLocaleKey, code); }

QString LocalStorage::loadLocale() const {
  return _prefs.getString(kLocaleKey).value_or(kDefaultLocale);
}

void LocalStorage::saveOnboardingDone() { _prefs.setBool(kOnboardingDoneKey, true); }

bool LocalStorage::loadOnboardingDone() const {
  return _prefs.getBool(kOnboardingDoneKey).value_or(false);
}

// ---- Whole-data export and import ----

QString LocalStorage::exportAllDataToFile() { return finishExport(exportDocumentWithoutRecords()); }

ExportSnapshot LocalStorage::exportDocumentWithoutRecords() {
  ExportSnapshot document;
  if (_layout.discipline == GameDiscipline::doubleMixed) {
    for (DmTeam& t : loadDmTeams(true)) document.dmTeams.append(std::move(t));
  } else {
    for (Team& t : loadTeams(true)) document.teams.append(std::move(t));
  }
  QStringList gameIds;
  for (Game& g : loadGames(true)) {
    gameIds.append(g.id);
    document.games.append(std::move(g));
  }
  for (EndScore& e : loadEndScores()) document.endScores.append(std::move(e));
  for (Tournament& t : loadTournaments(true)) document.tournaments.append(std::move(t));
  document.discipline = _layout.documentDiscipline;
  if (_layout.exportsLineups) document.lineups = ExportSnapshotBuilder::lineupsFor(gameIds, *this);
  return document;
}

QString LocalStorage::finishExport(ExportSnapshot document) {
  for (ShotRecord& s : loadShots(true)) document.shots.append(std::move(s));
  for (StonePosition& p : loadStonePositions(true)) document.stones.append(std::move(p));
  return writeExport(document);
}

ImportResult LocalStorage::importAllDataFromJsonString(const QString& text) {
  return importAllDataFromJsonString(text, *this);
}

ImportResult LocalStorage::importAllDataFromJsonString(const QString& text,
                                                       LocalStorage& otherDiscipline) {
  if (text.size() > kMaxImportBytes) throw importTooLarge();  // refused before a copy is made
  return importAllDataFromJson(text.toUtf8(), otherDiscipline);
}

ImportResult LocalStorage::importAllDataFromJson(QByteArray utf8, LocalStorage& otherDiscipline) {
  try {
    std::optional<DecodedImport> decoded = decodeImportDocument(std::move(utf8), &dedupeShotList);
    if (!decoded) return {};
    LocalStorage& into = &otherDiscipline != this &&
                                 decoded->discipline == otherDiscipline.layout().documentDiscipline
                             ? otherDiscipline
                             : *this;
    (void)into.loadDisciplineTeams();  // a stored team list that does not read stops the import here
    return into.importDocument(std::move(decoded->document));
  } catch (const std::bad_alloc&) {
    throw StorageError("Not enough memory to import this document");
  }
}

}  // namespace brumora
