#include "storage/local_storage.h"

#include "json/date_time.h"
#include "models/legacy_team_id.h"
#include "services/sync/cloud_sync_service.h"
#include "storage/json_file_preference_store.h"
#include "storage/preference_store.h"
#include "storage/shot_dedupe.h"

#include <QDateTime>
#include <QSet>
#include <QUuid>

namespace brumora {

namespace {

const QString kTeamsFile = QStringLiteral("teams.json");
const QString kGamesFile = QStringLiteral("games.json");
const QString kShotsFile = QStringLiteral("shots.json");
const QString kStonesFile = QStringLiteral("stones.json");
const QString kTacticBoardsFile = QStringLiteral("tactic_boards.json");

const QString kTournamentsKey = QStringLiteral("tournaments");
const QString kEndScoresKey = QStringLiteral("end_scores");
const QString kLineupsKeyPrefix = QStringLiteral("game_active_lineups_");
const QString kLocaleKey = QStringLiteral("app_locale");
const QString kOnboardingDoneKey = QStringLiteral("onboarding_done");
const QString kDefaultLocale = QStringLiteral("ru");

template <class T>
std::string encodeList(const std::vector<T>& records) {
  std::string text;
  text.push_back('[');
  for (size_t i = 0; i < records.size(); ++i) {
    if (i > 0) text.push_back(',');
    json::writeTo(text, records[i].toJson());
  }
  text.push_back(']');
  return text;
}

// A JSON array held in a preference value; throws json::FormatError when it is not one.
json::Array parsePreferenceList(const QString& text, const QString& key) {
  json::Value value = json::parse(text, key.toStdString());
  if (!value.is_array()) throw json::FormatError("Not a JSON list", key.toStdString());
  return std::move(value.get_array());
}

template <class T>
std::vector<T> recordsOf(const json::Array& items) {
  std::vector<T> out;
  out.reserve(items.size());
  for (const json::Value& item : items) out.push_back(T::fromJson(json::asObject(item, "list element")));
  return out;
}

bool sameDelivery(const QString& gameId, std::int64_t end, std::int64_t shot, const QString& g,
                  std::int64_t e, std::int64_t s) {
  return e == end && s == shot && g == gameId;
}

QString effectiveTeamId(const Team& team) {
  return team.id.value_or(legacyTeamId(kClassicDisciplineWord, team.name));
}

}  // namespace

LocalStorage::LocalStorage(DataPaths paths, PreferenceStore& preferences)
    : _files(std::move(paths)),
      _prefs(preferences),
      _gamesFile(kGamesFile),
      _shotsFile(kShotsFile, &dedupeShotsInPlace),
      _stonesFile(kStonesFile),
      _boardsFile(kTacticBoardsFile) {}

LocalStorage& LocalStorage::instance() {
  static LocalStorage storage(DataPaths::standard(), appPreferences());
  return storage;
}

// ---- Teams ----

std::vector<Team> LocalStorage::loadTeams(bool strict) {
  ListRead read = _files.read(kTeamsFile, strict);
  if (read.kind != ListRead::Kind::list) return {};
  std::vector<Team> teams;
  teams.reserve(read.items.size());
  QSet<QString> given;
  bool changed = false;
  for (json::Value& item : read.items) {
    if (!item.is_object()) throw json::TypeError("list element", "object");
    json::Object& map = item.get_object();
    Team team = Team::fromJson(map);
    QString chosen = effectiveTeamId(team);
    if (given.contains(chosen)) chosen = QUuid::createUuid().toString(QUuid::WithoutBraces);
    given.insert(chosen);
    if (teamIdFromJson(map.if_contains("id")) != chosen) {
      map["id"] = json::str(chosen);
      changed = true;
    }
    team.id = chosen;
    teams.push_back(std::move(team));
  }
  // The maps themselves go back, so keys the record does not know survive.
  if (changed) _files.write(kTeamsFile, json::write(read.items));
  return teams;
}

void LocalStorage::saveTeams(const std::vector<Team>& teams) {
  const std::vector<Team> stored = loadTeams(false);
  std::vector<TeamPair> oldPairs;
  oldPairs.reserve(stored.size());
  for (const Team& t : stored) oldPairs.push_back({effectiveTeamId(t), t.name});
  std::vector<TeamPair> newPairs;
  newPairs.reserve(teams.size());
  for (const Team& t : teams) newPairs.push_back({effectiveTeamId(t), t.name});
  markTeamListChanges(newPairs, oldPairs);
  _files.write(kTeamsFile, encodeList(teams));
}

// ---- Games ----

std::vector<Game> LocalStorage::loadGames(bool strict) {
  if (!_gamesCache || strict) _gamesCache = _gamesFile.view(_files, strict);
  return *_gamesCache;
}

void LocalStorage::saveGames(std::vector<Game> games) {
  _gamesFile.save(_files, games);
  _gamesCache = std::move(games);
}

void LocalStorage::addGame(const Game& game) {
  unmarkGameDeleted(game.id);
  std::vector<Game> games = loadGames();
  games.push_back(game);
  saveGames(std::move(games));
}

void LocalStorage::updateGame(const Game& game) {
  std::vector<Game> games = loadGames();
  const auto it = std::find_if(games.begin(), games.end(),
                               [&](const Game& g) { return g.id == game.id; });
  if (it == games.end()) return;
  *it = game;
  saveGames(std::move(games));
}

std::vector<Game> LocalStorage::loadStandaloneGames() {
  std::vector<Game> games = loadGames();
  QSet<QString> tournamentIds;
  for (const Tournament& t : loadTournaments()) tournamentIds.insert(t.id);
  std::erase_if(games, [&](const Game& g) {
    return g.tournamentId && tournamentIds.contains(*g.tournamentId);
  });
  return games;
}

std::map<QString, std::optional<DateTime>> LocalStorage::loadRawGameCreatedAt() {
  std::map<QString, std::optional<DateTime>> out;
  try {
    const ListRead read = _files.read(kGamesFile, false);
    for (const json::Value& item : read.items) {
      if (!item.is_object()) continue;
      const json::Object& map = item.get_object();
      const json::Value* id = map.if_contains("id");
      if (id == nullptr || !id->is_string()) continue;
      QString text;
      if (const json::Value* created = map.if_contains("createdAt");
          created != nullptr && !created->is_null()) {
        text = created->is_string() ? json::toQString(created->get_string())
                                    : QString::fromStdString(json::write(*created));
      }
      out[json::toQString(id->get_string())] = DateTime::tryParse(text);
    }
  } catch (const std::exception& e) {
    qWarning("Cannot read creation times of games: %s", e.what());
  }
  return out;
}

// ---- Shots and stone positions ----

std::vector<ShotRecord> LocalStorage::loadShots(bool strict) {
  return _shotsFile.view(_files, strict);
}

void LocalStorage::saveShots(std::vector<ShotRecord> shots) {
  _shotsFile.save(_files, std::move(shots));
}

void LocalStorage::addShot(const ShotRecord& shot) {
  const std::vector<ShotRecord>& shots = _shotsFile.view(_files);
  for (size_t i = 0; i < shots.size(); ++i) {
    const ShotRecord& s = shots[i];
    if (sameDelivery(shot.gameId, shot.endNumber, shot.shotNumber, s.gameId, s.endNumber,
                     s.shotNumber)) {
      _shotsFile.replaceAt(_files, i, shot);
      return;
    }
  }
  _shotsFile.append(_files, std::span(&shot, 1));
}

void LocalStorage::deleteShot(const QString& gameId, std::int64_t endNumber,
                              std::int64_t shotNumber) {
  _shotsFile.removeIf(_files, [&](const ShotRecord& s) {
    return sameDelivery(gameId, endNumber, shotNumber, s.gameId, s.endNumber, s.shotNumber);
  });
  _stonesFile.removeIf(_files, [&](const StonePosition& p) {
    return sameDelivery(gameId, endNumber, shotNumber, p.gameId, p.endNumber, p.shotNumber);
  });
}

std::vector<StonePosition> LocalStorage::loadStonePositions(bool strict) {
  return _stonesFile.view(_files, strict);
}

void LocalStorage::saveStonePositions(std::vector<StonePosition> positions) {
  _stonesFile.save(_files, std::move(positions));
}

void LocalStorage::addStonePositions(const std::vector<StonePosition>& positions) {
  _stonesFile.append(_files, positions);
}

// ---- Tactics boards ----

std::vector<TacticBoard> LocalStorage::loadTacticBoards(bool strict) {
  return _boardsFile.view(_files, strict);
}

void LocalStorage::saveTacticBoards(std::vector<TacticBoard> boards) {
  _boardsFile.save(_files, std::move(boards));
}

void LocalStorage::addTacticBoard(const TacticBoard& board) {
  unmarkTacticDeleted(board.id);
  _boardsFile.append(_files, std::span(&board, 1));
}

// ---- Preference-held lists ----

void LocalStorage::writePreferenceList(const QString& key, const std::string& text) {
  _prefs.setString(key, QString::fromStdString(text));
  CloudSyncService::instance().triggerAutoSync();
}

void LocalStorage::setDamagedTournamentsAside(const QString& key) {
  const std::optional<QString> current = _prefs.getString(key);
  if (!current || current->isEmpty() || current == _readableTournaments) return;
  try {
    (void)recordsOf<Tournament>(parsePreferenceList(*current, key));
    return;
  } catch (const json::JsonError&) {
  }
  QString aside = key + QStringLiteral(".damaged");
  if (const auto old = _prefs.getString(aside); old && old != current) {
    aside += QLatin1Char('-') +
             QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
  }
  _prefs.setString(aside, *current);
  qWarning("Damaged preference %s was kept as %s", qUtf8Printable(key), qUtf8Printable(aside));
}

std::vector<Tournament> LocalStorage::loadTournaments(bool strict) {
  const std::optional<QString> text = _prefs.getString(kTournamentsKey);
  if (!text || text->isEmpty()) return {};
  try {
    std::vector<Tournament> out = recordsOf<Tournament>(parsePreferenceList(*text, kTournamentsKey));
    _readableTournaments = text;
    return out;
  } catch (const json::JsonError&) {
    if (strict) throw;
    return {};
  }
}

void LocalStorage::saveTournaments(const std::vector<Tournament>& tournaments) {
  setDamagedTournamentsAside(kTournamentsKey);
  const std::string text = encodeList(tournaments);
  writePreferenceList(kTournamentsKey, text);
  _readableTournaments = QString::fromStdString(text);
}

void LocalStorage::addTournament(const Tournament& tournament) {
  unmarkTournamentDeleted(tournament.id);
  std::vector<Tournament> list = loadTournaments();
  list.push_back(tournament);
  saveTournaments(list);
}

void LocalStorage::updateTournament(const Tournament& tournament) {
  std::vector<Tournament> list = loadTournaments();
  const auto it = std::find_if(list.begin(), list.end(),
                               [&](const Tournament& t) { return t.id == tournament.id; });
  if (it == list.end()) return;
  *it = tournament;
  saveTournaments(list);
}

std::vector<EndScore> LocalStorage::loadEndScores() {
  const std::optional<QString> text = _prefs.getString(kEndScoresKey);
  if (!text || text->isEmpty()) return {};
  return recordsOf<EndScore>(parsePreferenceList(*text, kEndScoresKey));
}

void LocalStorage::saveEndScores(const std::vector<EndScore>& scores) {
  writePreferenceList(kEndScoresKey, encodeList(scores));
}

void LocalStorage::upsertEndScore(const EndScore& score) {
  std::vector<EndScore> scores = loadEndScores();
  const auto it = std::find_if(scores.begin(), scores.end(), [&](const EndScore& s) {
    return s.gameId == score.gameId && s.endNumber == score.endNumber;
  });
  if (it != scores.end()) {
    *it = score;
  } else {
    scores.push_back(score);
  }
  saveEndScores(scores);
}

void LocalStorage::deleteEndScore(const QString& gameId, std::int64_t endNumber) {
  std::vector<EndScore> scores = loadEndScores();
  std::erase_if(scores,
                [&](const EndScore& s) { return s.gameId == gameId && s.endNumber == endNumber; });
  saveEndScores(scores);
}

void LocalStorage::deleteEndScoresForGame(const QString& gameId) {
  std::vector<EndScore> scores = loadEndScores();
  std::erase_if(scores, [&](const EndScore& s) { return s.gameId == gameId; });
  saveEndScores(scores);
}

std::optional<ClassicLineups> LocalStorage::loadGameActiveLineups(const QString& gameId) {
  try {
    const std::optional<QString> text = _prefs.getString(kLineupsKeyPrefix + gameId);
    if (!text || text->isEmpty()) return std::nullopt;
    const json::Value value = json::parse(*text, "lineups");
    ClassicLineups out;
    for (const auto& entry : json::asObject(value, "lineups")) {
      const json::Array& players = json::asArray(entry.value(), "lineup");
      QList<Player> side;
      side.reserve(static_cast<qsizetype>(players.size()));
      for (const json::Value& p : players) side.append(Player::fromJson(json::asObject(p, "player")));
      out[QString::fromUtf8(entry.key().data(), static_cast<qsizetype>(entry.key().size()))] =
          std::move(side);
    }
    return out;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void LocalStorage::saveGameActiveLineups(const QString& gameId, const ClassicLineups& lineups) {
  json::Object object;
  for (const auto& [side, players] : lineups) {
    json::Array items;
    items.reserve(static_cast<size_t>(players.size()));
    for (const Player& p : players) items.emplace_back(p.toJson());
    object[side.toStdString()] = std::move(items);
  }
  writePreferenceList(kLineupsKeyPrefix + gameId, json::write(object));
}

void LocalStorage::deleteGameActiveLineups(const QString& gameId) {
  _prefs.remove(kLineupsKeyPrefix + gameId);
  CloudSyncService::instance().triggerAutoSync();
}

void LocalStorage::saveLocale(const QString& code) { _prefs.setString(kLocaleKey, code); }

QString LocalStorage::loadLocale() const {
  return _prefs.getString(kLocaleKey).value_or(kDefaultLocale);
}

void LocalStorage::saveOnboardingDone() { _prefs.setBool(kOnboardingDoneKey, true); }

bool LocalStorage::loadOnboardingDone() const {
  return _prefs.getBool(kOnboardingDoneKey).value_or(false);
}

}  // namespace brumora
