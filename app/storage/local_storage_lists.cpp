#include "storage/local_storage.h"

#include "storage/cached_list_impl.h"

#include "json/date_time.h"
#include "json/parse_stop.h"
#include "models/export_snapshot.h"
#include "storage/atomic_file.h"
#include "storage/freed_memory.h"
#include "storage/game_runs_index.h"
#include "storage/import_id_remap.h"
#include "storage/import_result.h"
#include "storage/legacy_coords_migration.h"
#include "storage/lists_at_exit.h"
#include "storage/preference_store.h"
#include "storage/redo_journal.h"
#include "models/shot_dedupe.h"
#include "storage/storage_error.h"
#include "storage/store_layout.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QScopeGuard>
#include <QSet>

#include <tuple>
#include <type_traits>


namespace brumora {

namespace {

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

std::uint64_t deliveryKey(const QString& gameId, std::int64_t end, std::int64_t shot) {
  std::uint64_t h = qHash(gameId, 0);
  h = (h ^ static_cast<std::uint64_t>(end)) * 0x9E3779B97F4A7C15ULL;
  h = (h ^ static_cast<std::uint64_t>(shot)) * 0xC2B2AE3D27D4EB4FULL;
  return h ^ (h >> 29);
}

template <class Record>
std::uint64_t deliveryKeyOf(const Record& r) {
  return deliveryKey(r.gameId, r.endNumber, r.shotNumber);
}

// Lists smaller than this are read whole quickly enough: they get no index of games.
constexpr std::int64_t kIndexedListSize = 256 * 1024;

// The records of these games read through the list's index of games, when it fits the file and
// no interrupted append waits to be completed; nothing otherwise.
template <class T>
std::optional<std::vector<T>> readThroughIndex(const ListFiles& files, const QString& name,
                                               const std::vector<QString>& gameIds) {
  if (files.changePending(name)) return std::nullopt;
  const QString listPath = files.path(name);
  const std::optional<GameRunsIndex> index = GameRunsIndex::loadFitting(listPath);
  if (!index) return std::nullopt;
  const std::optional<std::string> text = index->readGames(listPath, gameIds);
  if (!text) return std::nullopt;
  try {
    std::vector<T> out = decodeList<T>(*text, listPath.toStdString());
    // Records of other games: the index does not describe this file after all.
    for (const T& record : out) {
      if (std::find(gameIds.begin(), gameIds.end(), record.gameId) == gameIds.end()) {
        return std::nullopt;
      }
    }
    return out;
  } catch (const std::exception& e) {
    qWarning("Index of %s does not fit the list: %s", qUtf8Printable(listPath), e.what());
    return std::nullopt;
  }
}

// Whether a point of the shot has fractions of the board and no metres.
bool lacksMetres(const ShotRecord& s) {
  return (s.targetX && !s.targetXm) || (s.broomX && !s.broomXm) ||
         (s.firstContactX && !s.firstContactXm) || (s.stoneEndX && !s.stoneEndXm);
}

// Where the unthrown stones of a discipline wait on an old board.
BankLayout bankLayoutOf(GameDiscipline discipline) {
  return discipline == GameDiscipline::doubleMixed ? BankLayout::doubleMixed : BankLayout::classic;
}

// Set on a thread while it makes a write whose notice its caller sends.
thread_local bool tQuietWrites = false;

class QuietWrites {
 public:
  QuietWrites() : _outer(tQuietWrites) { tQuietWrites = true; }
  ~QuietWrites() { tQuietWrites = _outer; }
  QuietWrites(const QuietWrites&) = delete;
  QuietWrites& operator=(const QuietWrites&) = delete;

 private:
  bool _outer;
};

}  // namespace

LocalStorage::LocalStorage(GameDiscipline discipline, DataPaths paths, PreferenceStore& preferences)
    : _layout(StoreLayout::of(discipline)),
      _files(std::move(paths)),
      _prefs(preferences),
      _deletions(preferences),
      _gamesFile(_layout.gamesFile),
      _shotsFile(_layout.shotsFile, &dedupeShotsInPlace, &deliveryKeyOf<ShotRecord>),
      _stonesFile(_layout.stonesFile, nullptr, &deliveryKeyOf<StonePosition>),
      _boardsFile(_layout.tacticBoardsFile),
      _changes(_layout.discipline) {
  _files.setWriteHook([this](const QString& name) {
    if (!tQuietWrites) announceFile(name);
  });
  // A change a kill interrupted, completed by the first read or write of its list: announced as
  // a change of the whole list, later, on the store's thread (the read may hold the list's lock,
  // or run on the loading thread).
  _files.setSettleHook([this](const QString& name) {
    QMetaObject::invokeMethod(
        _announcer.get(), [this, name] { announceFile(name, {}); }, Qt::QueuedConnection);
  });
  // A delivery's shot and its stone positions are written as one change.
  _files.settleTogether({_layout.shotsFile, _layout.stonesFile});
  _files.validateWith<Game>(_layout.gamesFile);
  _files.validateWith<ShotRecord>(_layout.shotsFile);
  _files.validateWith<StonePosition>(_layout.stonesFile);
  settleImport();
  if (_layout.discipline == GameDiscipline::doubleMixed) {
    _files.validateWith<DmTeam>(_layout.teamsFile);
  } else {
    _files.validateWith<Team>(_layout.teamsFile);
  }
  if (keepsTacticBoards()) _files.validateWith<TacticBoard>(_layout.tacticBoardsFile);
}

LocalStorage::~LocalStorage() {
  finishWrites();
  if (listsLeftToExit()) {
    _shotsFile.leaveToExit();
    _stonesFile.leaveToExit();
  }
}

void LocalStorage::finishWrites() {
  stopPreload();
  if (_preload.joinable()) _preload.join();
  // The lists as this run leaves them, for the next start to read a game without the others.
  keepIndex(_shotsFile);
  keepIndex(_stonesFile);
}

void LocalStorage::finishWritesAtExit() {
  stopPreload();
  // After the stop is set: an index the reading ahead began to write before it looked is
  // waited for; a reading still under way is not (it stops soon and writes nothing).
  if (_preload.joinable() && (_preloadOver || _preloadWriting)) _preload.join();
  keepIndexUnlessHeld(_shotsFile);
  keepIndexUnlessHeld(_stonesFile);
}

template <class T>
void LocalStorage::keepIndexUnlessHeld(CachedList<T>& list) noexcept {
  // Held by a reading on another thread (ahead, or the conversion of old records), called off:
  // the index found at start stays.
  if (list.heldElsewhere()) return;
  keepIndex(list);
}

void LocalStorage::preload() {
  if (_preload.joinable()) return;
  // Until each list is in memory, a new delivery is appended without waiting for it.
  _shotsFile.expectReadAhead();
  _stonesFile.expectReadAhead();
  _preload = std::thread([this] {
    const auto over = qScopeGuard([this] { _preloadOver = true; });
    // Quitting calls the reading off: a list half parsed is dropped, and gets no index.
    const json::StopParsing stopping(_stopPreload);
    // An index is begun only while the reading is not called off (see finishWritesAtExit).
    const auto keep = [this](auto& list) {
      _preloadWriting = true;
      const auto written = qScopeGuard([this] { _preloadWriting = false; });
      if (_stopPreload) return false;
      keepIndex(list);
      return true;
    };
    // No trim of the heap between and after the reads: it holds the allocator's locks for tens
    // of milliseconds, which an open or a delivery on the window's thread then waits for, and it
    // gives back little (the stones' read reuses what the shots' read freed).
    try {
      _shotsFile.prepareKeys(_files);
      if (!keep(_shotsFile)) return;
      _stonesFile.prepareKeys(_files);
      (void)keep(_stonesFile);
    } catch (const json::ParseStopped&) {
      // At the process's end the memory goes back to the system anyway.
      if (!listsLeftToExit()) releaseFreedMemory();
    } catch (const std::exception& e) {
      qWarning("Lists not read ahead: %s", e.what());
    }
  });
}

template <class T>
void LocalStorage::keepIndex(CachedList<T>& list) noexcept {
  try {
    const QString listPath = _files.path(list.name());
    const FileStamp now = _files.stamp(list.name());
    if (!now.exists || now.size < kIndexedListSize) return;
    if (const auto stored = GameRunsIndex::loadFitting(listPath);
        stored && stored->listSize() == now.size) {
      return;
    }
    std::optional<GameRunsIndex> index = GameRunsIndex::forFile(listPath);
    if (!index) return;
    const std::optional<FileStamp> spans = list.visitSpans(
        _files, [&](const T& record, std::int64_t begin, std::int64_t end) {
          index->add(record.gameId, begin, end);
        });
    // Not read (called off at quit): the index found at start, with what was appended since.
    if (!spans && list.keepIndexAhead(_files)) return;
    // Changed while it was visited: the index describes the file as the visit left it.
    if (spans && *spans != now) index = index->grown(listPath);
    // Not loaded, or written since the visit: the next run builds it.
    if (!spans || !index || spans->size != index->listSize() || _files.stamp(list.name()) != *spans) {
      return;
    }
    index->save(listPath);
  } catch (const std::exception& e) {
    qWarning("Index of %s not kept: %s", qUtf8Printable(list.name()), e.what());
  }
}

void LocalStorage::announce(StoreList list, QStringList keys) {
  if (_heldNotices) {
    _heldNotices->emplace_back(list, std::move(keys));
    return;
  }
  _changes.announce(list, std::move(keys));
}

void LocalStorage::announceFile(const QString& name, const QStringList& keys) {
  if (name == _layout.gamesFile) {
    announce(StoreList::games, keys);
  } else if (name == _layout.shotsFile) {
    announce(StoreList::shots, keys);
  } else if (name == _layout.stonesFile) {
    announce(StoreList::stonePositions, keys);
  } else if (name == _layout.teamsFile) {
    announce(StoreList::teams, {});
  } else if (name == _layout.tacticBoardsFile) {
    announce(StoreList::tacticBoards, keys);
  }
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

std::vector<Game> LocalStorage::loadGamesVersioned(bool strict, std::uint64_t& version) {
  return _gamesFile.copyVersioned(_files, strict, version);
}

std::uint64_t LocalStorage::gamesVersion(bool strict) { return _gamesFile.version(_files, strict); }

EncodedList LocalStorage::encodeGames(const std::vector<Game>& games) {
  return CachedList<Game>::encodeList(games);
}

std::unique_ptr<AtomicFile::Prepared> LocalStorage::prepareGames(const EncodedList& encoded) const {
  return _files.prepare(_layout.gamesFile, encoded.text);
}

void LocalStorage::saveGames(std::vector<Game> games, EncodedList encoded) {
  _gamesFile.save(_files, games, std::move(encoded));
  _gamesCache = std::move(games);
}

void LocalStorage::addGame(const Game& game) {
  const Touching touching(*this, {game.id});
  _deletions.unmarkGameDeleted(game.id);
  std::vector<Game> games = loadGames(false);
  const bool known = std::any_of(games.begin(), games.end(), [&](const Game& g) { return g.id == game.id; });
  games.push_back(game);
  saveGames(std::move(games));
  if (!known) {
    // A new game has no shots nor positions yet: its deliveries need not wait for the lists.
    _shotsFile.noteNewGame(_files, game.id);
    _stonesFile.noteNewGame(_files, game.id);
  }
}

void LocalStorage::updateGame(const Game& game) {
  const Touching touching(*this, {game.id});
  if (!_gamesCache) loadGames(false);
  std::vector<Game>& cached = *_gamesCache;
  const auto it = std::find_if(cached.begin(), cached.end(),
                               [&](const Game& g) { return g.id == game.id; });
  if (it == cached.end()) return;
  const auto index = static_cast<size_t>(it - cached.begin());
  // When the file holds the cached list, only the changed game is encoded again.
  bool fileHoldsCache = false;
  try {
    const std::vector<Game>& file = _gamesFile.view(_files);
    fileHoldsCache = file.size() == cached.size() && file[index].id == game.id;
  } catch (const json::JsonError&) {
    // A file changed outside that does not read: the whole list is written (and it kept).
  }
  if (fileHoldsCache) {
    _gamesFile.replaceAt(_files, index, game);
    cached[index] = game;
    return;
  }
  std::vector<Game> games = cached;
  games[index] = game;
  saveGames(std::move(games));
}

std::map<QString, std::optional<DateTime>> LocalStorage::loadRawGameCreatedAt() {
  std::map<QString, std::optional<DateTime>> out;
  try {
    const ListRead read = _files.read(_layout.gamesFile, false);
    if (!read.items) return out;
    for (const json::Value& item : *read.items) {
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

std::vector<ShotRecord> LocalStorage::loadShots(bool strict) { return _shotsFile.copy(_files, strict); }

std::vector<ShotRecord> LocalStorage::loadShotsOfGames(const QSet<QString>& gameIds) {
  std::vector<ShotRecord> shots = storedShotsOfGames(gameIds);
  if (const std::shared_ptr<const CreationTimes> converting = convertingOldRecords()) {
    (void)convertOldShots(shots, *converting);
  }
  return shots;
}

bool LocalStorage::convertOldShots(std::vector<ShotRecord>& shots, const CreationTimes& converting) {
  // The games with a point in fractions only, each with where its shots lie.
  QHash<QString, std::vector<std::size_t>> toConvert;
  for (std::size_t i = 0; i < shots.size(); ++i) {
    if (converting.contains(shots[i].gameId)) toConvert[shots[i].gameId].push_back(i);
  }
  for (auto game = toConvert.begin(); game != toConvert.end();) {
    const bool lacking = std::any_of(game->begin(), game->end(),
                                     [&](std::size_t i) { return lacksMetres(shots[i]); });
    game = lacking ? std::next(game) : toConvert.erase(game);
  }
  if (toConvert.isEmpty()) return false;
  // Each game's shots are converted with its stones, which tell the board they were recorded on:
  // a few games' stones are read one by one, more in one read.
  QHash<QString, std::vector<StonePosition>> stonesOf;
  if (toConvert.size() > kGamesReadAlone) {
    const QSet<QString> ids(toConvert.keyBegin(), toConvert.keyEnd());
    for (StonePosition& p : loadStonePositionsOfGames(ids, false)) {
      stonesOf[p.gameId].push_back(std::move(p));
    }
  }
  bool changed = false;
  for (auto game = toConvert.cbegin(); game != toConvert.cend(); ++game) {
    const QString& gameId = game.key();
    std::vector<ShotRecord> ofGame;
    for (const std::size_t i : game.value()) ofGame.push_back(shots[i]);
    const std::optional<ConvertedGame> converted = LegacyCoordsMigration::convertGame(
        converting.at(gameId), gameId, bankLayoutOf(discipline()), ofGame,
        toConvert.size() > kGamesReadAlone ? stonesOf.value(gameId)
                                           : storedStonePositionsOfGame(gameId));
    if (!converted) continue;
    for (std::size_t k = 0; k < game.value().size(); ++k) {
      shots[game.value()[k]] = converted->shots[k];
    }
    changed = true;
  }
  return changed;
}

bool LocalStorage::convertOldStones(std::vector<StonePosition>& stones,
                                    const CreationTimes& converting) {
  QHash<QString, std::vector<std::size_t>> toConvert;
  for (std::size_t i = 0; i < stones.size(); ++i) {
    if (converting.contains(stones[i].gameId)) toConvert[stones[i].gameId].push_back(i);
  }
  bool changed = false;
  for (auto game = toConvert.cbegin(); game != toConvert.cend(); ++game) {
    std::vector<StonePosition> ofGame;
    for (const std::size_t i : game.value()) ofGame.push_back(stones[i]);
    const std::optional<ConvertedGame> converted = LegacyCoordsMigration::convertGame(
        converting.at(game.key()), game.key(), bankLayoutOf(discipline()), {}, ofGame);
    if (!converted) continue;
    for (std::size_t k = 0; k < game.value().size(); ++k) {
      stones[game.value()[k]] = converted->stones[k];
    }
    changed = true;
  }
  return changed;
}

bool LocalStorage::carryConvertedShotsOver(std::vector<ShotRecord>& shots,
                                           const CreationTimes& converting) {
  QSet<QString> games;
  for (const ShotRecord& s : shots) {
    if (converting.contains(s.gameId) && lacksMetres(s)) games.insert(s.gameId);
  }
  if (games.isEmpty()) return false;
  std::map<std::tuple<QString, std::int64_t, std::int64_t>, const ShotRecord*> stored;
  const std::vector<ShotRecord> onDisk = storedShotsOfGames(games);
  for (const ShotRecord& s : onDisk) {
    if (!lacksMetres(s)) stored.emplace(std::tuple(s.gameId, s.endNumber, s.shotNumber), &s);
  }
  bool changed = false;
  for (ShotRecord& s : shots) {
    if (!games.contains(s.gameId) || !lacksMetres(s)) continue;
    const auto found = stored.find(std::tuple(s.gameId, s.endNumber, s.shotNumber));
    const ShotRecord* converted = found == stored.end() ? nullptr : found->second;
    if (!converted || converted->targetX != s.targetX || converted->targetY != s.targetY ||
        converted->broomX != s.broomX || converted->broomY != s.broomY ||
        converted->firstContactX != s.firstContactX || converted->firstContactY != s.firstContactY ||
        converted->stoneEndX != s.stoneEndX || converted->stoneEndY != s.stoneEndY) {
      continue;
    }
    s.targetXm = converted->targetXm;
    s.targetYm = converted->targetYm;
    s.broomXm = converted->broomXm;
    s.broomYm = converted->broomYm;
    s.firstContactXm = converted->firstContactXm;
    s.firstContactYm = converted->firstContactYm;
    s.stoneEndXm = converted->stoneEndXm;
    s.stoneEndYm = converted->stoneEndYm;
    changed = true;
  }
  return changed;
}

template <class T>
bool LocalStorage::convertBeforeSave(std::vector<T>& records) {
  const std::shared_ptr<const CreationTimes> converting = convertingOldRecords();
  if (!converting) return false;
  try {
    if constexpr (std::is_same_v<T, ShotRecord>) {
      // A shot the pass has written converted since takes the metres it was given; the rest are
      // converted with their games' stones, which the pass writes after the shots.
      const bool carried = carryConvertedShotsOver(records, *converting);
      return convertOldShots(records, *converting) || carried;
    } else {
      return convertOldStones(records, *converting);
    }
  } catch (const std::exception& e) {
    // The records go down as they are; the conversion behind the window meets them again.
    qWarning("Old records not converted before a save: %s", e.what());
    return false;
  }
}

std::vector<ShotRecord> LocalStorage::storedShotsOfGames(const QSet<QString>& gameIds) {
  const auto ofGames = [&](const ShotRecord& shot) { return gameIds.contains(shot.gameId); };
  std::vector<QString> ids(gameIds.begin(), gameIds.end());
  if (auto loaded = _shotsFile.gamesIfLoaded(_files, ids)) return std::move(*loaded);
  if (gameIds.size() <= kGamesReadAlone) {
    if (auto ahead = _shotsFile.ofGamesAhead(_files, ids)) {
      dedupeShotsInPlace(*ahead);
      return std::move(*ahead);
    }
  }
  // A few games are read alone while the list is not in memory; many are read with the list.
  if (gameIds.size() <= kGamesReadAlone) {
    if (auto read = readThroughIndex<ShotRecord>(_files, _layout.shotsFile, ids)) {
      dedupeShotsInPlace(*read);
      return std::move(*read);
    }
  }
  return _shotsFile.pick(_files, false, ofGames);
}

namespace {

// Whether a record belongs to one of some games; a few ids are compared one by one, which is
// much cheaper than hashing every record's id.
class OfGames {
 public:
  explicit OfGames(const QSet<QString>& gameIds)
      : _set(gameIds), _few(gameIds.size() <= 4 ? QStringList(gameIds.cbegin(), gameIds.cend()) : QStringList()) {}
  template <class T>
  bool operator()(const T& record) const {
    if (_set.size() > 4) return _set.contains(record.gameId);
    for (const QString& id : _few) {
      if (record.gameId == id) return true;
    }
    return false;
  }

 private:
  const QSet<QString>& _set;
  QStringList _few;
};

}  // namespace

std::vector<ShotRecord> LocalStorage::loadShotsOfGames(const QSet<QString>& gameIds, bool strict) {
  return _shotsFile.pick(_files, strict, OfGames(gameIds));
}

void LocalStorage::saveShots(std::vector<ShotRecord> shots) {
  (void)convertBeforeSave(shots);
  _shotsFile.save(_files, std::move(shots));
}

void LocalStorage::saveShots(std::vector<ShotRecord> shots, EncodedList encoded) {
  if (convertBeforeSave(shots)) return _shotsFile.save(_files, std::move(shots));
  _shotsFile.save(_files, std::move(shots), std::move(encoded));
}

EncodedList LocalStorage::encodeShots(const std::vector<ShotRecord>& shots) {
  return CachedList<ShotRecord>::encodeList(shots);
}

std::vector<TacticBoard> LocalStorage::loadTacticBoardsVersioned(bool strict,
                                                                 std::uint64_t& version) {
  requireTacticBoards();
  return _boardsFile.copyVersioned(_files, strict, version);
}

EncodedList LocalStorage::encodeTacticBoards(const std::vector<TacticBoard>& boards) {
  return CachedList<TacticBoard>::encodeList(boards);
}

bool LocalStorage::saveTacticBoardsIfUnchanged(std::uint64_t version,
                                               std::vector<TacticBoard> boards,
                                               EncodedList encoded) {
  requireTacticBoards();
  const QuietWrites quiet;
  return _boardsFile.saveIfUnchanged(_files, version, std::move(boards), std::move(encoded));
}

std::vector<ShotRecord> LocalStorage::loadShotsVersioned(bool strict, std::uint64_t& version) {
  return _shotsFile.copyVersioned(_files, strict, version);
}

std::uint64_t LocalStorage::shotsVersion(bool strict) { return _shotsFile.version(_files, strict); }

bool LocalStorage::saveShotsIfUnchanged(std::uint64_t version, std::vector<ShotRecord> shots,
                                        EncodedList encoded) {
  const QuietWrites quiet;
  return _shotsFile.saveIfUnchanged(_files, version, std::move(shots), std::move(encoded));
}

namespace {

// Puts the shot into the records of its delivery: the stored one replaced in place, else appended.
auto putShotInto(const ShotRecord& shot) {
  return [&shot](std::vector<ShotRecord>& tail) {
    for (ShotRecord& s : tail) {
      if (sameDelivery(shot.gameId, shot.endNumber, shot.shotNumber, s.gameId, s.endNumber,
                       s.shotNumber)) {
        s = shot;
        return;
      }
    }
    tail.push_back(shot);
  };
}

// Drops a delivery's records; with `positions`, appends them in their place.
template <class Record>
auto dropDeliveryFrom(const QString& gameId, std::int64_t endNumber, std::int64_t shotNumber,
                      const std::vector<Record>* added = nullptr) {
  return [&gameId, endNumber, shotNumber, added](std::vector<Record>& tail) {
    std::erase_if(tail, [&](const Record& r) {
      return sameDelivery(gameId, endNumber, shotNumber, r.gameId, r.endNumber, r.shotNumber);
    });
    if (added != nullptr) tail.insert(tail.end(), added->begin(), added->end());
  };
}

}  // namespace

void LocalStorage::addShot(const ShotRecord& shot) {
  const Touching touching(*this, {shot.gameId});
  const std::uint64_t key = deliveryKeyOf(shot);
  // While the list is still being read, when the delivery's records are known without it.
  if (_shotsFile.changeKeyedAhead(_files, shot.gameId, key, putShotInto(shot))) return;
  // A shot recorded again keeps its place in the list.
  _shotsFile.changeKeyed(_files, key, putShotInto(shot));
}

namespace {

// A change of a delivery's records for the plans, which may give up (these never do).
template <class Change>
auto planned(Change change) {
  return [change](auto& tail) {
    change(tail);
    return true;
  };
}

}  // namespace

bool LocalStorage::changeTogether(std::optional<CachedList<ShotRecord>::TailPlan> shots,
                               std::optional<CachedList<StonePosition>::TailPlan> stones) {
  if (!shots || !stones) return false;
  std::vector<ListFiles::Tail> tails;
  if (!shots->empty()) tails.push_back({_layout.shotsFile, shots->keep(), shots->text()});
  if (!stones->empty()) tails.push_back({_layout.stonesFile, stones->keep(), stones->text()});
  if (tails.empty()) return true;
  const std::vector<FileStamp> stamps = _files.appendTails(tails);
  const bool shotsChanged = !shots->empty();
  const bool stonesChanged = !stones->empty();
  _shotsFile.commit(std::move(*shots), stamps.front());
  _stonesFile.commit(std::move(*stones), stamps.back());
  if (shotsChanged) announceFile(_layout.shotsFile);
  if (stonesChanged) announceFile(_layout.stonesFile);
  return true;
}

void LocalStorage::recordDelivery(const ShotRecord& shot, const std::vector<StonePosition>& positions) {
  if (positions.empty()) {
    addShot(shot);
    return;
  }
  const Touching touching(*this, {shot.gameId});
  const std::uint64_t key = deliveryKeyOf(shot);
  const bool ofDelivery = std::all_of(positions.begin(), positions.end(), [&](const StonePosition& p) {
    return sameDelivery(shot.gameId, shot.endNumber, shot.shotNumber, p.gameId, p.endNumber,
                        p.shotNumber);
  });
  if (ofDelivery) {
    // Both tails in one change; the shots' list is planned first, then the positions', always
    // in this order. While the lists are still being read, a delivery whose records are known
    // without them does not wait.
    const auto putShot = putShotInto(shot);
    const auto putPositions =
        dropDeliveryFrom<StonePosition>(shot.gameId, shot.endNumber, shot.shotNumber, &positions);
    auto shots = _shotsFile.planKeyedAhead(_files, shot.gameId, key, planned(putShot));
    if (!shots) shots = _shotsFile.planKeyed(_files, key, putShot);
    std::optional<CachedList<StonePosition>::TailPlan> stones;
    if (shots) {
      stones = _stonesFile.planKeyedAhead(_files, shot.gameId, key, planned(putPositions));
      if (!stones) stones = _stonesFile.planKeyed(_files, key, putPositions);
    }
    if (changeTogether(std::move(shots), std::move(stones))) return;
  }
  // A list whose file must be written whole: one list after the other.
  addShot(shot);
  replaceStonePositions(shot.gameId, shot.endNumber, shot.shotNumber, positions);
}

void LocalStorage::deleteShot(const QString& gameId, std::int64_t endNumber, std::int64_t shotNumber) {
  const Touching touching(*this, {gameId});
  const std::uint64_t key = deliveryKey(gameId, endNumber, shotNumber);
  const auto dropShot = dropDeliveryFrom<ShotRecord>(gameId, endNumber, shotNumber);
  const auto dropPositions = dropDeliveryFrom<StonePosition>(gameId, endNumber, shotNumber);
  {
    // The delivery's shot and its positions taken off together, without waiting for the lists
    // while they are still being read when the delivery's records are known without them.
    auto shots = _shotsFile.planKeyedAhead(_files, gameId, key, planned(dropShot));
    if (!shots) shots = _shotsFile.planKeyed(_files, key, dropShot);
    std::optional<CachedList<StonePosition>::TailPlan> stones;
    if (shots) {
      stones = _stonesFile.planKeyedAhead(_files, gameId, key, planned(dropPositions));
      if (!stones) stones = _stonesFile.planKeyed(_files, key, dropPositions);
    }
    if (changeTogether(std::move(shots), std::move(stones))) return;
  }
  if (!_shotsFile.changeKeyedAhead(_files, gameId, key, dropShot)) {
    _shotsFile.changeKeyed(_files, key, dropShot);
  }
  if (!_stonesFile.changeKeyedAhead(_files, gameId, key, dropPositions)) {
    _stonesFile.changeKeyed(_files, key, dropPositions);
  }
}

void LocalStorage::removeShotsIf(const std::function<bool(const ShotRecord&)>& drop) {
  _shotsFile.removeIf(_files, drop);
}

std::vector<StonePosition> LocalStorage::loadStonePositions(bool strict) {
  return _stonesFile.copy(_files, strict);
}

std::vector<StonePosition> LocalStorage::loadStonePositionsOfGame(const QString& gameId) {
  std::vector<StonePosition> stones = storedStonePositionsOfGame(gameId);
  const std::shared_ptr<const CreationTimes> converting = convertingOldRecords();
  if (!converting) return stones;
  const auto created = converting->find(gameId);
  if (created == converting->end()) return stones;
  std::optional<ConvertedGame> converted = LegacyCoordsMigration::convertGame(
      created->second, gameId, bankLayoutOf(discipline()), {}, stones);
  return converted ? std::move(converted->stones) : stones;
}

std::vector<StonePosition> LocalStorage::storedStonePositionsOfGame(const QString& gameId) {
  const auto ofGame = [&](const StonePosition& p) { return p.gameId == gameId; };
  if (auto loaded = _stonesFile.gamesIfLoaded(_files, {gameId})) return std::move(*loaded);
  if (auto ahead = _stonesFile.ofGamesAhead(_files, {gameId})) return std::move(*ahead);
  if (auto read = readThroughIndex<StonePosition>(_files, _layout.stonesFile, {gameId})) {
    return std::move(*read);
  }
  return _stonesFile.pick(_files, false, ofGame);
}

std::optional<std::vector<StonePosition>> LocalStorage::firstStonePositionsOfGames() {
  const QString listPath = _files.path(_layout.stonesFile);
  if (_files.changePending(_layout.stonesFile)) return std::nullopt;
  const std::optional<GameRunsIndex> index = GameRunsIndex::loadFitting(listPath);
  if (!index) return std::nullopt;
  const std::optional<std::vector<std::string>> texts = index->readFirstRecords(listPath);
  if (!texts) return std::nullopt;
  std::vector<StonePosition> out;
  out.reserve(texts->size());
  try {
    for (const std::string& text : *texts) {
      const json::Value value = json::parse(text, listPath.toStdString());
      out.push_back(StonePosition::fromJson(json::asObject(value, "list element")));
    }
  } catch (const std::exception& e) {
    qWarning("Index of %s does not fit the list: %s", qUtf8Printable(listPath), e.what());
    return std::nullopt;
  }
  return out;
}

std::vector<StonePosition> LocalStorage::loadStonePositionsOfGames(const QSet<QString>& gameIds,
                                                                bool strict) {
  return _stonesFile.pick(_files, strict, OfGames(gameIds));
}

void LocalStorage::saveStonePositions(std::vector<StonePosition> positions) {
  (void)convertBeforeSave(positions);
  _stonesFile.save(_files, std::move(positions));
}

void LocalStorage::saveStonePositions(std::vector<StonePosition> positions, EncodedList encoded) {
  if (convertBeforeSave(positions)) return _stonesFile.save(_files, std::move(positions));
  _stonesFile.save(_files, std::move(positions), std::move(encoded));
}

EncodedList LocalStorage::encodeStonePositions(const std::vector<StonePosition>& positions) {
  return CachedList<StonePosition>::encodeList(positions);
}

std::vector<StonePosition> LocalStorage::loadStonePositionsVersioned(bool strict,
                                                                     std::uint64_t& version) {
  return _stonesFile.copyVersioned(_files, strict, version);
}

std::uint64_t LocalStorage::stonePositionsVersion(bool strict) {
  return _stonesFile.version(_files, strict);
}

bool LocalStorage::saveStonePositionsIfUnchanged(std::uint64_t version,
                                                 std::vector<StonePosition> positions,
                                                 EncodedList encoded) {
  const QuietWrites quiet;
  return _stonesFile.saveIfUnchanged(_files, version, std::move(positions), std::move(encoded));
}

void LocalStorage::announceListWrittenElsewhere(bool stones) {
  const QString name = stones ? _layout.stonesFile : _layout.shotsFile;
  QMetaObject::invokeMethod(
      _announcer.get(), [this, name] { announceFile(name, {}); }, Qt::QueuedConnection);
}

void LocalStorage::setConvertingOldRecords(bool on) {
  const std::lock_guard guard(_convertingLock);
  _convertingOn = on;
  _converting.reset();
}

std::shared_ptr<const LocalStorage::CreationTimes> LocalStorage::convertingOldRecords() {
  const std::lock_guard guard(_convertingLock);
  // The games' creation times are read when a read first needs them, not when the conversion
  // is announced (before the window opens).
  if (_convertingOn && !_converting) {
    _converting = std::make_shared<const CreationTimes>(loadRawGameCreatedAt());
  }
  return _converting;
}

void LocalStorage::addStonePositions(const std::vector<StonePosition>& positions) {
  QStringList gameIds;
  for (const StonePosition& p : positions) {
    if (!gameIds.contains(p.gameId)) gameIds.append(p.gameId);
  }
  const Touching touching(*this, std::move(gameIds));
  _stonesFile.append(_files, positions);
}

void LocalStorage::replaceStonePositions(const QString& gameId, std::int64_t endNumber,
                                      std::int64_t shotNumber,
                                      const std::vector<StonePosition>& positions) {
  const Touching touching(*this, {gameId});
  const std::uint64_t key = deliveryKey(gameId, endNumber, shotNumber);
  // Positions of a delivery recorded the first time while the list is still being read.
  const bool ofDelivery = std::all_of(positions.begin(), positions.end(), [&](const StonePosition& p) {
    return sameDelivery(gameId, endNumber, shotNumber, p.gameId, p.endNumber, p.shotNumber);
  });
  const auto putPositions = dropDeliveryFrom<StonePosition>(gameId, endNumber, shotNumber, &positions);
  if (ofDelivery && _stonesFile.changeKeyedAhead(_files, gameId, key, putPositions)) return;
  _stonesFile.changeKeyed(_files, key, putPositions);
}

// ---- Preference-held lists ----

void LocalStorage::writePreferenceList(StoreList list, const QString& key, const std::string& text) {
  _prefs.setString(key, QString::fromStdString(text));
  announce(list, _touching);
}

template <class T>
void LocalStorage::setDamagedValueAside(const QString& key, const std::optional<QString>& readable) {
  const std::optional<QString> current = _prefs.getString(key);
  if (!current || current->isEmpty() || current == readable) return;
  try {
    (void)recordsOf<T>(parsePreferenceList(*current, key));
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
  const QString& key = _layout.tournamentsKey;
  const std::optional<QString> text = _prefs.getString(key);
  if (!text && strict) reportLostPreferences(key);
  if (!text || text->isEmpty()) return {};
  try {
    std::vector<Tournament> out = recordsOf<Tournament>(parsePreferenceList(*text, key));
    _readableTournaments = text;
    return out;
  } catch (const json::JsonError&) {
    if (strict) throw;
    return {};
  }
}

void LocalStorage::saveTournaments(const std::vector<Tournament>& tournaments) {
  setDamagedValueAside<Tournament>(_layout.tournamentsKey, _readableTournaments);
  const std::string text = encodeRecordList(tournaments);
  writePreferenceList(StoreList::tournaments, _layout.tournamentsKey, text);
  _readableTournaments = QString::fromStdString(text);
}

void LocalStorage::addTournament(const Tournament& tournament) {
  const Touching touching(*this, {tournament.id});
  _deletions.unmarkTournamentDeleted(tournament.id);
  std::vector<Tournament> list = loadTournaments(false);
  list.push_back(tournament);
  saveTournaments(list);
}

void LocalStorage::updateTournament(const Tournament& tournament) {
  const Touching touching(*this, {tournament.id});
  std::vector<Tournament> list = loadTournaments(false);
  const auto it = std::find_if(list.begin(), list.end(),
                               [&](const Tournament& t) { return t.id == tournament.id; });
  if (it == list.end()) return;
  *it = tournament;
  saveTournaments(list);
}

void LocalStorage::reportLostPreferences(const QString& key) const {
  if (const std::optional<QString> copy = _prefs.damagedCopy()) {
    throw StorageError(QStringLiteral("The stored preferences could not be read and were kept as "
                                      "%1; %2 are not read from there")
                           .arg(*copy, key)
                           .toStdString());
  }
}

std::vector<EndScore> LocalStorage::loadEndScores() {
  if (!_prefs.containsKey(_layout.endScoresKey)) reportLostPreferences(_layout.endScoresKey);
  return endScoresToChange();
}

std::vector<EndScore> LocalStorage::endScoresToChange() {
  const std::optional<QString> text = _prefs.getString(_layout.endScoresKey);
  if (!text || text->isEmpty()) return {};
  // The same text is read again for every change detection: its records are kept.
  if (_parsedEndScores && _parsedEndScores->first == *text) {
    _readableEndScores = text;
    return _parsedEndScores->second;
  }
  std::vector<EndScore> out = recordsOf<EndScore>(parsePreferenceList(*text, _layout.endScoresKey));
  _readableEndScores = text;
  _parsedEndScores.emplace(*text, out);
  return out;
}

void LocalStorage::saveEndScores(const std::vector<EndScore>& scores) {
  setDamagedValueAside<EndScore>(_layout.endScoresKey, _readableEndScores);
  std::string text = encodeRecordList(scores);
  writePreferenceList(StoreList::endScores, _layout.endScoresKey, text);
  _readableEndScores = QString::fromStdString(text);
}

std::optional<std::string_view> LocalStorage::endScoresUtf8() const {
  if (!_prefs.containsKey(_layout.endScoresKey)) return std::string_view();
  return _prefs.stringUtf8(_layout.endScoresKey);
}

std::string LocalStorage::encodeEndScores(const std::vector<EndScore>& scores) {
  return encodeRecordList(scores);
}

bool LocalStorage::saveEndScoresOver(std::string_view stored, std::vector<EndScore> scores,
                                     QString text, std::string_view utf8) {
  // Still the text read without damage: nothing to set aside.
  if (endScoresUtf8() != stored) return false;
  _prefs.setStringUtf8(_layout.endScoresKey, utf8);
  announce(StoreList::endScores, _touching);
  _readableEndScores = text;
  // The next read of the list finds its records without parsing the text again.
  _parsedEndScores.emplace(std::move(text), std::move(scores));
  return true;
}

void LocalStorage::upsertEndScore(const EndScore& score) {
  const Touching touching(*this, {score.gameId});
  std::vector<EndScore> scores = endScoresToChange();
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
  const Touching touching(*this, {gameId});
  std::vector<EndScore> scores = endScoresToChange();
  std::erase_if(scores,
                [&](const EndScore& s) { return s.gameId == gameId && s.endNumber == endNumber; });
  saveEndScores(scores);
}

void LocalStorage::deleteEndScoresForGame(const QString& gameId) {
  const Touching touching(*this, {gameId});
  std::vector<EndScore> scores = endScoresToChange();
  std::erase_if(scores, [&](const EndScore& s) { return s.gameId == gameId; });
  saveEndScores(scores);
}

std::optional<QString> LocalStorage::loadLineupText(const QString& gameId) const {
  try {
    std::optional<QString> text = _prefs.getString(_layout.lineupKeyPrefix + gameId);
    if (!text || text->isEmpty()) return std::nullopt;
    return text;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<json::Object> LocalStorage::loadLineupObject(const QString& gameId) const {
  try {
    const std::optional<QString> text = loadLineupText(gameId);
    if (!text) return std::nullopt;
    json::Value value = json::parse(*text, "lineup");
    if (!value.is_object()) return std::nullopt;
    return std::move(value.get_object());
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void LocalStorage::saveLineupObject(const QString& gameId, const json::Object& lineup) {
  const Touching touching(*this, {gameId});
  writePreferenceList(StoreList::lineups, _layout.lineupKeyPrefix + gameId, json::write(lineup));
}

void LocalStorage::deleteActiveLineups(const QString& gameId) {
  _prefs.remove(_layout.lineupKeyPrefix + gameId);
  announce(StoreList::lineups, {gameId});
}

void LocalStorage::writeLineupObjects(const LineupWrites& lineups) {
  LineupTextWrites texts;
  texts.reserve(lineups.size());
  for (const auto& [gameId, lineup] : lineups) {
    std::optional<QString> text;
    if (lineup) text = QString::fromStdString(json::write(*lineup));
    texts.emplace_back(gameId, std::move(text));
  }
  writeLineupTexts(texts);
}

void LocalStorage::writeLineupTexts(const LineupTextWrites& lineups) {
  if (lineups.empty()) return;
  std::vector<PreferenceStringWrite> writes;
  writes.reserve(lineups.size());
  QStringList gameIds;
  QSet<QString> seen;
  for (const auto& [gameId, text] : lineups) {
    writes.push_back({_layout.lineupKeyPrefix + gameId, text});
    if (!seen.contains(gameId)) {
      seen.insert(gameId);
      gameIds.append(gameId);
    }
  }
  _prefs.writeStrings(writes);
  announce(StoreList::lineups, std::move(gameIds));
}

// ---- Cascades ----

void LocalStorage::deleteGame(const QString& gameId) {
  const Touching touching(*this, {gameId});
  _deletions.markGameDeleted(gameId);
  std::vector<Game> games = loadGames(false);
  std::erase_if(games, [&](const Game& g) { return g.id == gameId; });
  saveGames(std::move(games));
  _shotsFile.removeIf(_files, [&](const ShotRecord& s) { return s.gameId == gameId; });
  _stonesFile.removeIf(_files, [&](const StonePosition& p) { return p.gameId == gameId; });
  deleteEndScoresForGame(gameId);
  deleteActiveLineups(gameId);
}

void LocalStorage::deleteTournament(const QString& tournamentId) {
  const Touching touching(*this, {tournamentId});
  _deletions.markTournamentDeleted(tournamentId);
  std::vector<Tournament> list = loadTournaments(false);
  std::erase_if(list, [&](const Tournament& t) { return t.id == tournamentId; });
  saveTournaments(list);
}

// The tournament's games go in one pass: each list file is rewritten once for all of them,
// with the same tombstones and the same stored result as deleting them one by one.
void LocalStorage::deleteTournamentWithGames(const QString& tournamentId) {
  _deletions.markTournamentDeleted(tournamentId);
  QStringList gameIds;
  for (const Game& g : loadGames(false)) {
    if (g.tournamentId == tournamentId) gameIds.append(g.id);
  }
  if (!gameIds.isEmpty()) {
    const QSet<QString> ids(gameIds.begin(), gameIds.end());
    const Touching touching(*this, gameIds);
    for (const QString& id : gameIds) _deletions.markGameDeleted(id);
    std::vector<Game> games = loadGames(false);
    std::erase_if(games, [&](const Game& g) { return ids.contains(g.id); });
    saveGames(std::move(games));
    _shotsFile.removeIf(_files, [&](const ShotRecord& s) { return ids.contains(s.gameId); });
    _stonesFile.removeIf(_files, [&](const StonePosition& p) { return ids.contains(p.gameId); });
    std::vector<EndScore> scores = endScoresToChange();
    std::erase_if(scores, [&](const EndScore& e) { return ids.contains(e.gameId); });
    saveEndScores(scores);
    for (const QString& id : gameIds) deleteActiveLineups(id);
  }
  deleteTournament(tournamentId);
}

// ---- Clearing ----

void LocalStorage::clearSyncableData() {
  const StoreChanges::SyncWrites applying(_changes);
  saveGames({});
  saveShots({});
  saveStonePositions({});
  // Written directly: saving an empty team list would record every team as deleted.
  _files.write(_layout.teamsFile, "[]");
  saveTournaments({});
  if (keepsTacticBoards()) saveTacticBoards({});
  setDamagedValueAside<EndScore>(_layout.endScoresKey, _readableEndScores);
  _prefs.remove(_layout.endScoresKey);
  for (const QString& key : _prefs.keys()) {
    if (key.startsWith(_layout.lineupKeyPrefix)) _prefs.remove(key);
  }
}

}  // namespace brumora
