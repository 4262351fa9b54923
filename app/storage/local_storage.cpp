#include "storage/local_storage.h"

#include "storage/json_file_preference_store.h"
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
      _boardsFile(StoreLayout::classic().tacticBoardsFile) {}

LocalStorage& LocalStorage::instance() {
  static LocalStorage storage(DataPaths::standard(), appPreferences());
  return storage;
}

std::vector<Team> LocalStorage::loadTeams(bool strict) { return team_list::load<Team>(_core, strict); }

void LocalStorage::saveTeams(const std::vector<Team>& teams) { team_list::save(_core, teams); }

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

void LocalStorage::saveTacticBoards(std::vector<TacticBoard> boards) {
  _boardsFile.save(_core.files(), std::move(boards));
}

void LocalStorage::addTacticBoard(const TacticBoard& board) {
  unmarkTacticDeleted(board.id);
  _boardsFile.append(_core.files(), std::span(&board, 1));
}

void LocalStorage::deleteTacticBoard(const QString& boardId) {
  markTacticDeleted(boardId);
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

void LocalStorage::saveLocale(const QString& code) { preferences().setString(kLocaleKey, code); }

QString LocalStorage::loadLocale() const {
  return preferences().getString(kLocaleKey).value_or(kDefaultLocale);
}

void LocalStorage::saveOnboardingDone() { preferences().setBool(kOnboardingDoneKey, true); }

bool LocalStorage::loadOnboardingDone() const {
  return preferences().getBool(kOnboardingDoneKey).value_or(false);
}

}  // namespace brumora
