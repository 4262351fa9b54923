/*
 * Reads, changes and writes the two lists that hold the shots of games and the stone positions
 * recorded with them, matching the records of both by game, end and shot number. Reads of a few
 * games try the list in memory, then what a reading in progress already knows, then the saved
 * index of games, and at last the whole list. A delivery is recorded or deleted in both files by
 * one append where both lists can plan it, else one list after the other. While old records are
 * being converted, some reads and the plain saves pass them through the coordinate conversion
 * first.
 */
#include "storage/deliveries_table.h"

#include "storage/cached_list_impl.h"

#include "json/date_time.h"
#include "json/json.h"
#include "json/parse_stop.h"
#include "models/shot_dedupe.h"
#include "storage/game_runs_index.h"
#include "storage/legacy_coords_migration.h"
#include "storage/lists_at_exit.h"
#include "storage/store_layout.h"
#include "storage/store_notices.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <tuple>
#include <type_traits>

namespace brumora {

// The member definitions come from cached_list_impl.h; instantiating them here emits their code
// for both record types in this translation unit.
template class CachedList<ShotRecord>;
template class CachedList<StonePosition>;

namespace {

// A different end or shot number settles the answer before the strings are compared.
bool sameDelivery(const QString& gameId, std::int64_t end, std::int64_t shot, const QString& g,
                  std::int64_t e, std::int64_t s) {
  return e == end && s == shot && g == gameId;
}

// Folds game, end and shot into the 64-bit key under which both lists look a delivery up, so one
// key serves its shot and its stones. Multiplying between the two numbers makes their order count:
// plain XOR would give end 1, shot 2 and end 2, shot 1 the same value, 3. Different deliveries can
// still share a key, so code that changes records compares them again with sameDelivery.
std::uint64_t deliveryKey(const QString& gameId, std::int64_t end, std::int64_t shot) {
  // The seed is fixed at 0 so that keys computed at different moments agree.
  std::uint64_t h = qHash(gameId, 0);
  h = (h ^ static_cast<std::uint64_t>(end)) * 0x9E3779B97F4A7C15ULL;
  h = (h ^ static_cast<std::uint64_t>(shot)) * 0xC2B2AE3D27D4EB4FULL;
  // Multiplication carries upwards only, so the low bits know nothing of the high ones until this
  // shift folds them down.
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
  // Text that does not decode is taken as a sign that the index is out of step with the file, not
  // as a damaged list: it costs a warning, and the caller goes on to read the list itself.
  try {
    std::vector<T> out = decodeList<T>(*text, listPath.toStdString());
    // Records of other games: the index does not describe this file after all.
    for (const T& record : out) {
      // A linear search per record; the callers here pass one game or at most kGamesReadAlone of
      // them.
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
  // Judged by the x coordinates alone. A shot with targetX set and targetXm empty lacks metres; a
  // shot with no points at all does not, since there is nothing to convert.
  return (s.targetX && !s.targetXm) || (s.broomX && !s.broomXm) ||
         (s.firstContactX && !s.firstContactXm) || (s.stoneEndX && !s.stoneEndXm);
}

// Where the unthrown stones of a discipline wait on an old board.
BankLayout bankLayoutOf(GameDiscipline discipline) {
  return discipline == GameDiscipline::doubleMixed ? BankLayout::doubleMixed : BankLayout::classic;
}


const QString kPowerPlayCategory = QStringLiteral("power_play");

}  // namespace

// The shots get a normaliser that drops duplicates, the stones get none: several positions under
// one delivery key are ordinary there. The creation times are not read here, only the means to
// read them is kept.
DeliveriesTable::DeliveriesTable(const TableContext& store,
                                 std::function<CreationTimes()> creationTimes)
    : _store(store),
      _creationTimes(std::move(creationTimes)),
      _shotsFile(store.layout.shotsFile, &dedupeShotsInPlace, &deliveryKeyOf<ShotRecord>),
      _stonesFile(store.layout.stonesFile, nullptr, &deliveryKeyOf<StonePosition>) {
  // A delivery's shot and its stone positions are written as one change.
  _store.files.settleTogether({_store.layout.shotsFile, _store.layout.stonesFile});
  _store.files.validateWith<ShotRecord>(_store.layout.shotsFile);
  _store.files.validateWith<StonePosition>(_store.layout.stonesFile);
}

DeliveriesTable::~DeliveriesTable() {
  // The lists are told in the destructor's body, which runs before their own destructors do.
  if (listsLeftToExit()) {
    _shotsFile.leaveToExit();
    _stonesFile.leaveToExit();
  }
}

// Calls the supplied function afresh each time; the copy kept for the conversion belongs to
// convertingOldRecords.
DeliveriesTable::CreationTimes DeliveriesTable::loadRawGameCreatedAt() { return _creationTimes(); }

void DeliveriesTable::expectReadAhead() {
  _shotsFile.expectReadAhead();
  _stonesFile.expectReadAhead();
}

void DeliveriesTable::readAhead(List list) {
  if (list == List::shots) {
    _shotsFile.prepareKeys(_store.files);
  } else {
    _stonesFile.prepareKeys(_store.files);
  }
}

void DeliveriesTable::keepIndex(List list) noexcept {
  if (list == List::shots) {
    keepIndexOf(_shotsFile);
  } else {
    keepIndexOf(_stonesFile);
  }
}

void DeliveriesTable::keepIndexUnlessHeld(List list) noexcept {
  if (list == List::shots) {
    keepIndexOfUnlessHeld(_shotsFile);
  } else {
    keepIndexOfUnlessHeld(_stonesFile);
  }
}

void DeliveriesTable::readBoth() {
  _shotsFile.load(_store.files);
  _stonesFile.load(_store.files);
}

void DeliveriesTable::forget() {
  _shotsFile.invalidate();
  _stonesFile.invalidate();
}

void DeliveriesTable::noteNewGame(const QString& gameId) {
  _shotsFile.noteNewGame(_store.files, gameId);
  _stonesFile.noteNewGame(_store.files, gameId);
}

// Filters one list after the other, as two separate changes. The overload taking a RemovalAhead
// does the same with most of the work already done.
void DeliveriesTable::removeOfGames(const QSet<QString>& gameIds) {
  _shotsFile.removeIf(_store.files, [&](const ShotRecord& s) { return gameIds.contains(s.gameId); });
  _stonesFile.removeIf(_store.files,
                       [&](const StonePosition& p) { return gameIds.contains(p.gameId); });
}

// Does the slow part of a removal (copying, filtering, encoding, preparing the files' contents)
// without changing either list. The versions taken with the copies let the later save notice a
// change made in between. `calledOff` may be empty, which means it is not asked; when it answers
// true, the result comes back with `complete` still false and the removal filters the lists
// itself.
std::unique_ptr<DeliveriesTable::RemovalAhead> DeliveriesTable::prepareRemovalOfGames(
    const QSet<QString>& gameIds, const std::function<bool()>& calledOff) {
  auto ahead = std::make_unique<RemovalAhead>();
  const auto stop = [&calledOff] { return calledOff && calledOff(); };
  if (stop()) return ahead;
  // Copy and version come from one call, so the version belongs to exactly these records.
  ahead->shots = loadShotsVersioned(false, ahead->shotsVersion);
  ahead->shotsBefore = _shotsFile.held();
  std::erase_if(ahead->shots, [&](const ShotRecord& s) { return gameIds.contains(s.gameId); });
  ahead->shotsText = encodeShots(ahead->shots);
  // Normalising can alter the records after their text was made; the flag it returns goes along to
  // saveShotsIfUnchanged, which is given both.
  ahead->shotsNormalised = normaliseShotsAhead(ahead->shots);
  if (stop()) return ahead;
  ahead->shotsFile = _store.files.prepare(_store.layout.shotsFile, ahead->shotsText.text);
  // A plain pointer to what `ahead->shotsFile` owns: `ahead` has to keep that file until the text
  // has been saved.
  ahead->shotsText.preparedWith = ahead->shotsFile.get();
  if (stop()) return ahead;
  ahead->stones = loadStonePositionsVersioned(false, ahead->stonesVersion);
  ahead->stonesBefore = _stonesFile.held();
  std::erase_if(ahead->stones, [&](const StonePosition& p) { return gameIds.contains(p.gameId); });
  ahead->stonesText = encodeStonePositions(ahead->stones);
  ahead->stonesNormalised = normaliseStonePositionsAhead(ahead->stones);
  if (stop()) return ahead;
  ahead->stonesFile = _store.files.prepare(_store.layout.stonesFile, ahead->stonesText.text);
  ahead->stonesText.preparedWith = ahead->stonesFile.get();
  // Set last, so a removal called off halfway is not mistaken for a finished one.
  ahead->complete = true;
  return ahead;
}

// `gameIds` must be the set `ahead` was prepared for, since the prepared lists are saved as they
// are. The two lists are decided separately: the shots may go down as prepared while the stones,
// changed meanwhile, are filtered anew. The prepared records are moved away whether or not the
// save succeeds, so the other branch works from the list and not from `ahead`.
void DeliveriesTable::removeOfGames(const QSet<QString>& gameIds, RemovalAhead& ahead) {
  // The quiet writes are announced as the write hook announces a whole write.
  if (ahead.complete && saveShotsIfUnchanged(ahead.shotsVersion, std::move(ahead.shots),
                                             std::move(ahead.shotsText), ahead.shotsNormalised)) {
    _store.notices.announce(StoreList::shots, _store.notices.touching());
  } else {
    _shotsFile.removeIf(_store.files, [&](const ShotRecord& s) { return gameIds.contains(s.gameId); });
  }
  if (ahead.complete && saveStonePositionsIfUnchanged(ahead.stonesVersion, std::move(ahead.stones),
                                                      std::move(ahead.stonesText), ahead.stonesNormalised)) {
    _store.notices.announce(StoreList::stonePositions, _store.notices.touching());
  } else {
    _stonesFile.removeIf(_store.files,
                         [&](const StonePosition& p) { return gameIds.contains(p.gameId); });
  }
}

// A marker is stored among the shots as shot number 0 of its end. For end 5 this drops the game's
// records with endNumber 5, shotNumber 0 and the power play category; a shot 0 of another category
// stays. Layouts without markers leave the list untouched.
void DeliveriesTable::deletePowerPlayMarker(const QString& gameId, std::int64_t endNumber) {
  if (!_store.layout.powerPlayMarkers) return;
  _shotsFile.removeIf(_store.files, [&](const ShotRecord& s) {
    return s.shotNumber == 0 && s.endNumber == endNumber && s.gameId == gameId &&
           s.shotCategory == kPowerPlayCategory;
  });
}

template <class T>
void DeliveriesTable::keepIndexOfUnlessHeld(CachedList<T>& list) noexcept {
  // Held by a reading on another thread (ahead, or the conversion of old records), called off:
  // the index found at start stays.
  if (list.heldElsewhere()) return;
  keepIndexOf(list);
}


// Saves an index of where each game's records lie in the list's file, so that a later read of a
// few games need not decode the whole list. The file can change while the index is being built, so
// stamps taken before, during and after the visit are compared, and an index that does not match
// the file is not saved.
template <class T>
void DeliveriesTable::keepIndexOf(CachedList<T>& list) noexcept {
  try {
    const QString listPath = _store.files.path(list.name());
    const FileStamp now = _store.files.stamp(list.name());
    // The limit is 262144: a file of 262143 gets no index, one of 262144 does.
    if (!now.exists || now.size < kIndexedListSize) return;
    // An index that fits and already covers the file's present size is left alone, which spares
    // the visit of all records.
    if (const auto stored = GameRunsIndex::loadFitting(listPath);
        stored && stored->listSize() == now.size) {
      return;
    }
    std::optional<GameRunsIndex> index = GameRunsIndex::forFile(listPath);
    if (!index) return;
    // Hands over each record with the place of its text in the file and returns the stamp those
    // places hold for, or nothing when the list was not visited.
    const std::optional<FileStamp> spans = list.visitSpans(
        _store.files, [&](const T& record, std::int64_t begin, std::int64_t end) {
          index->add(record.gameId, begin, end);
        });
    // Not read (called off at quit): the index found at start, with what was appended since.
    if (!spans && list.keepIndexAhead(_store.files)) return;
    // Changed while it was visited: the index describes the file as the visit left it.
    if (spans && *spans != now) index = index->grown(listPath);
    // Not loaded, or written since the visit: the next run builds it.
    if (!spans || !index || spans->size != index->listSize() || _store.files.stamp(list.name()) != *spans) {
      return;
    }
    // Reached when the size the index covers, the stamp of the visit and the file's stamp now all
    // agree.
    index->save(listPath);
  } catch (const std::exception& e) {
    // Failing to keep an index loses speed, not records, because the readers fall back to the
    // list. The exception must end here, as the function is noexcept.
    qWarning("Index of %s not kept: %s", qUtf8Printable(list.name()), e.what());
  }
}

// ---- Shots and stone positions ----

std::vector<ShotRecord> DeliveriesTable::loadShots(bool strict) { return _shotsFile.copy(_store.files, strict); }

// The conversion touches just the copy handed out; nothing is written. The overload that takes
// `strict` returns the records as stored, without converting.
std::vector<ShotRecord> DeliveriesTable::loadShotsOfGames(const QSet<QString>& gameIds) {
  std::vector<ShotRecord> shots = storedShotsOfGames(gameIds);
  if (const std::shared_ptr<const CreationTimes> converting = convertingOldRecords()) {
    (void)convertOldShots(shots, *converting);
  }
  return shots;
}

// Converts in place the shots of games named in `converting` and tells whether anything changed.
// Shots are grouped by game as positions in the vector, so the list keeps its order: a game whose
// shots lie at 0, 3 and 7 is converted as a list of three, and the results go back to 0, 3 and 7.
bool DeliveriesTable::convertOldShots(std::vector<ShotRecord>& shots, const CreationTimes& converting) {
  // The games with a point in fractions only, each with where its shots lie.
  QHash<QString, std::vector<std::size_t>> toConvert;
  for (std::size_t i = 0; i < shots.size(); ++i) {
    if (converting.contains(shots[i].gameId)) toConvert[shots[i].gameId].push_back(i);
  }
  // The step is made in the body because erase already returns the next entry; a step in the
  // loop's head would skip games. Dropping games that lack nothing also spares reading their
  // stones.
  for (auto game = toConvert.begin(); game != toConvert.end();) {
    const bool lacking = std::any_of(game->begin(), game->end(),
                                     [&](std::size_t i) { return lacksMetres(shots[i]); });
    game = lacking ? std::next(game) : toConvert.erase(game);
  }
  if (toConvert.isEmpty()) return false;
  // Each game's shots are converted with its stones, which tell the board they were recorded on:
  // a few games' stones are read one by one, more in one read.
  QHash<QString, std::vector<StonePosition>> stonesOf;
  // Both ways of reading return the stones as stored, unconverted, which is what the conversion
  // has to see. In the single read a game without stones has no entry, and value() yields an empty
  // list for it.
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
        converting.at(gameId), gameId, bankLayoutOf(_store.layout.discipline), ofGame,
        toConvert.size() > kGamesReadAlone ? stonesOf.value(gameId)
                                           : storedStonePositionsOfGame(gameId));
    // A game the conversion gives nothing for keeps its shots as they are and does not count as a
    // change.
    if (!converted) continue;
    for (std::size_t k = 0; k < game.value().size(); ++k) {
      // Relies on the converted shots coming back in the order and number in which they were
      // given.
      shots[game.value()[k]] = converted->shots[k];
    }
    changed = true;
  }
  return changed;
}

// The stones' counterpart of convertOldShots. No test for missing metres comes first: every game
// here that `converting` names goes to convertGame, which decides by returning a result or
// nothing. It gets no shots, and just the stones of its result are used.
bool DeliveriesTable::convertOldStones(std::vector<StonePosition>& stones,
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
        converting.at(game.key()), game.key(), bankLayoutOf(_store.layout.discipline), {}, ofGame);
    if (!converted) continue;
    for (std::size_t k = 0; k < game.value().size(); ++k) {
      stones[game.value()[k]] = converted->stones[k];
    }
    changed = true;
  }
  return changed;
}

// Gives shots that still lack metres the ones already stored for the same delivery, so that a
// caller saving a copy loaded before the conversion does not undo it. The stored shots are read
// only when some shot of a converting game needs it.
bool DeliveriesTable::carryConvertedShotsOver(std::vector<ShotRecord>& shots,
                                           const CreationTimes& converting) {
  QSet<QString> games;
  for (const ShotRecord& s : shots) {
    if (converting.contains(s.gameId) && lacksMetres(s)) games.insert(s.gameId);
  }
  if (games.isEmpty()) return false;
  std::map<std::tuple<QString, std::int64_t, std::int64_t>, const ShotRecord*> stored;
  // `stored` points into this vector, so it must stay alive and unchanged until the last loop is
  // done.
  const std::vector<ShotRecord> onDisk = storedShotsOfGames(games);
  for (const ShotRecord& s : onDisk) {
    // With two stored shots of one delivery the first wins, because emplace does not replace an
    // entry.
    if (!lacksMetres(s)) stored.emplace(std::tuple(s.gameId, s.endNumber, s.shotNumber), &s);
  }
  bool changed = false;
  for (ShotRecord& s : shots) {
    if (!games.contains(s.gameId) || !lacksMetres(s)) continue;
    const auto found = stored.find(std::tuple(s.gameId, s.endNumber, s.shotNumber));
    const ShotRecord* converted = found == stored.end() ? nullptr : found->second;
    // The metres fit only if all eight fractions are unchanged, two absent values counting as
    // equal. A shot stored with targetX 0.40 and moved to 0.45 by the caller is passed over here
    // and left to convertOldShots; taking the stored metres would put it back at the old point.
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

// Brings old records up to date just before they replace the list, and returns true when it
// altered some, which tells the caller that text encoded earlier no longer matches.
template <class T>
bool DeliveriesTable::convertBeforeSave(std::vector<T>& records) {
  // The shared pointer keeps the creation times alive for this call even if the conversion is
  // switched off meanwhile.
  const std::shared_ptr<const CreationTimes> converting = convertingOldRecords();
  if (!converting) return false;
  try {
    if constexpr (std::is_same_v<T, ShotRecord>) {
      // A shot the pass has written converted since takes the metres it was given; the rest are
      // converted with their games' stones, which the pass writes after the shots.
      const bool carried = carryConvertedShotsOver(records, *converting);
      // The call has to stand on the left: with `carried` first, a true value would skip the
      // conversion of the remaining shots.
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

// Returns the shots as stored, without conversion, from the cheapest source that can answer. For
// more than kGamesReadAlone games the two middle ways are passed over and the list itself is read.
std::vector<ShotRecord> DeliveriesTable::storedShotsOfGames(const QSet<QString>& gameIds) {
  const auto ofGames = [&](const ShotRecord& shot) { return gameIds.contains(shot.gameId); };
  std::vector<QString> ids(gameIds.begin(), gameIds.end());
  if (auto loaded = _shotsFile.gamesIfLoaded(_store.files, ids)) return std::move(*loaded);
  if (gameIds.size() <= kGamesReadAlone) {
    if (auto ahead = _shotsFile.ofGamesAhead(_store.files, ids)) {
      dedupeShotsInPlace(*ahead);
      return std::move(*ahead);
    }
  }
  // A few games are read alone while the list is not in memory; many are read with the list.
  if (gameIds.size() <= kGamesReadAlone) {
    if (auto read = readThroughIndex<ShotRecord>(_store.files, _store.layout.shotsFile, ids)) {
      // These records come straight from decoding and have not passed the list's own normaliser,
      // so duplicates are dropped here. The stones have no normaliser and need no such step.
      dedupeShotsInPlace(*read);
      return std::move(*read);
    }
  }
  return _shotsFile.pick(_store.files, false, ofGames);
}

namespace {

// Whether a record belongs to one of some games; a few ids are compared one by one, which is
// much cheaper than hashing every record's id.
class OfGames {
 public:
  // Keeps a reference to the set, which must outlive this object. The short list is filled for up
  // to 4 ids and stays empty beyond that.
  explicit OfGames(const QSet<QString>& gameIds)
      : _set(gameIds), _few(gameIds.size() <= 4 ? QStringList(gameIds.cbegin(), gameIds.cend()) : QStringList()) {}
  template <class T>
  bool operator()(const T& record) const {
    // Four ids are compared one by one, five are looked up by hash. An empty set matches no
    // record.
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

std::vector<ShotRecord> DeliveriesTable::loadShotsOfGames(const QSet<QString>& gameIds, bool strict) {
  return _shotsFile.pick(_store.files, strict, OfGames(gameIds));
}

std::shared_ptr<const std::vector<ShotRecord>> DeliveriesTable::shareShots() {
  return _shotsFile.share(_store.files, false);
}

void DeliveriesTable::saveShots(std::vector<ShotRecord> shots) {
  (void)convertBeforeSave(shots);
  _shotsFile.save(_store.files, std::move(shots));
}

// `encoded` must be the text of `shots` as passed. If the conversion alters even one shot, that
// text would write the old values, so it is dropped and the list is saved from the records alone.
void DeliveriesTable::saveShots(std::vector<ShotRecord> shots, EncodedList encoded) {
  if (convertBeforeSave(shots)) return _shotsFile.save(_store.files, std::move(shots));
  _shotsFile.save(_store.files, std::move(shots), std::move(encoded));
}

EncodedList DeliveriesTable::encodeShots(const std::vector<ShotRecord>& shots) {
  return CachedList<ShotRecord>::encodeList(shots);
}

// `version` is set to that of the copy returned; handing it to saveShotsIfUnchanged makes that
// save depend on nobody having changed the list since.
std::vector<ShotRecord> DeliveriesTable::loadShotsVersioned(bool strict, std::uint64_t& version) {
  return _shotsFile.copyVersioned(_store.files, strict, version);
}

std::uint64_t DeliveriesTable::shotsVersion(bool strict) { return _shotsFile.version(_store.files, strict); }

// Returns false when the list has moved on from `version`, and the caller then has to start from
// the present records. Notices are held quiet for the length of the call, so announcing a
// successful save is up to the caller, as removeOfGames does. The records are not passed through
// convertBeforeSave.
bool DeliveriesTable::saveShotsIfUnchanged(std::uint64_t version, std::vector<ShotRecord> shots,
                                        EncodedList encoded, std::optional<bool> normalisedAhead) {
  const StoreNotices::Quiet quiet;
  return _shotsFile.saveIfUnchanged(_store.files, version, std::move(shots), std::move(encoded),
                                    normalisedAhead);
}

// Works on the caller's records in place; the result is what saveShotsIfUnchanged takes as
// `normalisedAhead`.
bool DeliveriesTable::normaliseShotsAhead(std::vector<ShotRecord>& shots) const {
  return _shotsFile.normaliseAhead(shots);
}

namespace {

// Puts the shot into the records of its delivery: the stored one replaced in place, else appended.
auto putShotInto(const ShotRecord& shot) {
  // Holds `shot` by reference, so the change must be carried out while the shot lives. The records
  // handed in can include other deliveries, hence the full comparison.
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
  // With a tail of A, X, X, B and Y to add for delivery X, the result is A, B, Y. Without `added`,
  // or with an empty one, this is a plain deletion. The game id is held by reference and `added`
  // by pointer, so both must outlive the change.
  return [&gameId, endNumber, shotNumber, added](std::vector<Record>& tail) {
    std::erase_if(tail, [&](const Record& r) {
      return sameDelivery(gameId, endNumber, shotNumber, r.gameId, r.endNumber, r.shotNumber);
    });
    if (added != nullptr) tail.insert(tail.end(), added->begin(), added->end());
  };
}

}  // namespace

void DeliveriesTable::addShot(const ShotRecord& shot) {
  // Names the game for the notices announced while this object lives, so it has to exist before
  // the change is made.
  const StoreNotices::Touching touching(_store.notices, {shot.gameId});
  const std::uint64_t key = deliveryKeyOf(shot);
  // While the list is still being read, when the delivery's records are known without it.
  if (_shotsFile.changeKeyedAhead(_store.files, shot.gameId, key, putShotInto(shot))) return;
  // A shot recorded again keeps its place in the list.
  _shotsFile.changeKeyed(_store.files, key, putShotInto(shot));
}

namespace {

// A change of a delivery's records for the plans, which may give up (these never do).
template <class Change>
auto planned(Change change) {
  // Copies the change, but what the change itself refers to is still the caller's and must outlive
  // the plan.
  return [change](auto& tail) {
    change(tail);
    return true;
  };
}

}  // namespace

// Carries out two planned changes with one append. Returns false, with nothing written, when
// either list has no plan; returns true without writing when neither plan changes anything, as in
// deleting a delivery that is not there.
bool DeliveriesTable::changeTogether(std::optional<CachedList<ShotRecord>::TailPlan> shots,
                               std::optional<CachedList<StonePosition>::TailPlan> stones) {
  if (!shots || !stones) return false;
  std::vector<ListFiles::Tail> tails;
  if (!shots->empty()) tails.push_back({_store.layout.shotsFile, shots->keep(), shots->text()});
  if (!stones->empty()) tails.push_back({_store.layout.stonesFile, stones->keep(), stones->text()});
  if (tails.empty()) return true;
  // Written before either commit: if this throws, the lists in memory have not taken on the
  // change.
  const std::vector<FileStamp> stamps = _store.files.appendTails(tails);
  // Asked before the commits, which move the plans away.
  const bool shotsChanged = !shots->empty();
  const bool stonesChanged = !stones->empty();
  // The stamps follow the order of `tails`, shots first, so with two tails the front one belongs
  // to the shots and the back one to the stones.
  _shotsFile.commit(std::move(*shots), stamps.front());
  _stonesFile.commit(std::move(*stones), stamps.back());
  // Both lists are committed before the first notice, so whoever reads on hearing of the shots
  // finds the stones up to date too.
  if (shotsChanged) _store.notices.announce(StoreList::shots, _store.notices.touching());
  if (stonesChanged) {
    _store.notices.announce(StoreList::stonePositions, _store.notices.touching());
  }
  return true;
}

// Stores a shot together with the stones lying on the sheet after it, replacing whatever an
// earlier recording of the same delivery left in either list.
void DeliveriesTable::recordDelivery(const ShotRecord& shot, const std::vector<StonePosition>& positions) {
  // An empty snapshot is a sheet without stones: a delivery recorded again drops what its
  // earlier recording stored.
  const StoreNotices::Touching touching(_store.notices, {shot.gameId});
  const std::uint64_t key = deliveryKeyOf(shot);
  // True for an empty list as well, so an empty snapshot takes the joint path. One position of
  // another delivery sends the whole recording to the separate writes below.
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
    auto shots = _shotsFile.planKeyedAhead(_store.files, shot.gameId, key, planned(putShot));
    if (!shots) shots = _shotsFile.planKeyed(_store.files, key, putShot);
    std::optional<CachedList<StonePosition>::TailPlan> stones;
    // Without a plan for the shots the joint change cannot happen, so none is made for the stones.
    if (shots) {
      stones = _stonesFile.planKeyedAhead(_store.files, shot.gameId, key, planned(putPositions));
      if (!stones) stones = _stonesFile.planKeyed(_store.files, key, putPositions);
    }
    // On false nothing has been written, so the separate writes below start from unchanged lists.
    // The plans were moved into the call and are gone before those begin.
    if (changeTogether(std::move(shots), std::move(stones))) return;
  }
  // A list whose file must be written whole: one list after the other.
  addShot(shot);
  replaceStonePositions(shot.gameId, shot.endNumber, shot.shotNumber, positions);
}

// Plans both removals in the same order as recordDelivery, shots before stones. A delivery that is
// in neither list is no error: the filters match nothing.
void DeliveriesTable::deleteShot(const QString& gameId, std::int64_t endNumber, std::int64_t shotNumber) {
  const StoreNotices::Touching touching(_store.notices, {gameId});
  const std::uint64_t key = deliveryKey(gameId, endNumber, shotNumber);
  const auto dropShot = dropDeliveryFrom<ShotRecord>(gameId, endNumber, shotNumber);
  const auto dropPositions = dropDeliveryFrom<StonePosition>(gameId, endNumber, shotNumber);
  {
    // The delivery's shot and its positions taken off together, without waiting for the lists
    // while they are still being read when the delivery's records are known without them.
    auto shots = _shotsFile.planKeyedAhead(_store.files, gameId, key, planned(dropShot));
    if (!shots) shots = _shotsFile.planKeyed(_store.files, key, dropShot);
    std::optional<CachedList<StonePosition>::TailPlan> stones;
    if (shots) {
      stones = _stonesFile.planKeyedAhead(_store.files, gameId, key, planned(dropPositions));
      if (!stones) stones = _stonesFile.planKeyed(_store.files, key, dropPositions);
    }
    if (changeTogether(std::move(shots), std::move(stones))) return;
  }
  // Reached when the joint change was not possible, the plans having ended with the block above.
  // Each list is now changed alone, first by what is known ahead of the full reading, else through
  // the loaded list.
  if (!_shotsFile.changeKeyedAhead(_store.files, gameId, key, dropShot)) {
    _shotsFile.changeKeyed(_store.files, key, dropShot);
  }
  if (!_stonesFile.changeKeyedAhead(_store.files, gameId, key, dropPositions)) {
    _stonesFile.changeKeyed(_store.files, key, dropPositions);
  }
}

// Returns the positions as stored, even while old records are being converted;
// loadStonePositionsOfGame is the reading that converts.
std::vector<StonePosition> DeliveriesTable::loadStonePositions(bool strict) {
  return _stonesFile.copy(_store.files, strict);
}

std::vector<StonePosition> DeliveriesTable::loadStonePositionsOfGame(const QString& gameId) {
  std::vector<StonePosition> stones = storedStonePositionsOfGame(gameId);
  const std::shared_ptr<const CreationTimes> converting = convertingOldRecords();
  if (!converting) return stones;
  const auto created = converting->find(gameId);
  // A game without an entry in the creation times is not converted.
  if (created == converting->end()) return stones;
  std::optional<ConvertedGame> converted = LegacyCoordsMigration::convertGame(
      created->second, gameId, bankLayoutOf(_store.layout.discipline), {}, stones);
  // When the conversion has nothing to give, the stored positions are returned instead of an empty
  // list.
  return converted ? std::move(converted->stones) : stones;
}

// Tries the same sources as storedShotsOfGames, without the test for the number of games, as there
// is just one.
std::vector<StonePosition> DeliveriesTable::storedStonePositionsOfGame(const QString& gameId) {
  const auto ofGame = [&](const StonePosition& p) { return p.gameId == gameId; };
  if (auto loaded = _stonesFile.gamesIfLoaded(_store.files, {gameId})) return std::move(*loaded);
  if (auto ahead = _stonesFile.ofGamesAhead(_store.files, {gameId})) return std::move(*ahead);
  if (auto read = readThroughIndex<StonePosition>(_store.files, _store.layout.stonesFile, {gameId})) {
    return std::move(*read);
  }
  return _stonesFile.pick(_store.files, false, ofGame);
}

// Depends on the index alone: when it is absent, does not fit or cannot be read, the result is
// nullopt and the caller has to choose another way, since the whole list is not read here. The
// positions are not converted.
std::optional<std::vector<StonePosition>> DeliveriesTable::firstStonePositionsOfGames() {
  const QString listPath = _store.files.path(_store.layout.stonesFile);
  if (_store.files.changePending(_store.layout.stonesFile)) return std::nullopt;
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
    // One record that cannot be read discards them all, because it casts doubt on every other
    // place the index names.
    qWarning("Index of %s does not fit the list: %s", qUtf8Printable(listPath), e.what());
    return std::nullopt;
  }
  return out;
}

// Does not convert, and convertOldShots relies on that: it needs the stones as they were recorded.
std::vector<StonePosition> DeliveriesTable::loadStonePositionsOfGames(const QSet<QString>& gameIds,
                                                                bool strict) {
  return _stonesFile.pick(_store.files, strict, OfGames(gameIds));
}

void DeliveriesTable::saveStonePositions(std::vector<StonePosition> positions) {
  (void)convertBeforeSave(positions);
  _stonesFile.save(_store.files, std::move(positions));
}

void DeliveriesTable::saveStonePositions(std::vector<StonePosition> positions, EncodedList encoded) {
  // As with the shots, text encoded before the conversion is of no use once a position has
  // changed.
  if (convertBeforeSave(positions)) return _stonesFile.save(_store.files, std::move(positions));
  _stonesFile.save(_store.files, std::move(positions), std::move(encoded));
}

EncodedList DeliveriesTable::encodeStonePositions(const std::vector<StonePosition>& positions) {
  return CachedList<StonePosition>::encodeList(positions);
}

std::vector<StonePosition> DeliveriesTable::loadStonePositionsVersioned(bool strict,
                                                                     std::uint64_t& version) {
  return _stonesFile.copyVersioned(_store.files, strict, version);
}

std::uint64_t DeliveriesTable::stonePositionsVersion(bool strict) {
  return _stonesFile.version(_store.files, strict);
}

// Quiet like saveShotsIfUnchanged: after true the caller announces the stones itself, after false
// it works from the present list.
bool DeliveriesTable::saveStonePositionsIfUnchanged(std::uint64_t version,
                                                 std::vector<StonePosition> positions,
                                                 EncodedList encoded, std::optional<bool> normalisedAhead) {
  const StoreNotices::Quiet quiet;
  return _stonesFile.saveIfUnchanged(_store.files, version, std::move(positions), std::move(encoded),
                                     normalisedAhead);
}

bool DeliveriesTable::normaliseStonePositionsAhead(std::vector<StonePosition>& positions) const {
  return _stonesFile.normaliseAhead(positions);
}

void DeliveriesTable::announceListWrittenElsewhere(bool stones) {
  _store.notices.announceLater(stones ? StoreList::stonePositions : StoreList::shots, {});
}

void DeliveriesTable::setConvertingOldRecords(bool on) {
  const std::lock_guard guard(_convertingLock);
  _convertingOn = on;
  // Drops the times read earlier, so switching on again reads them anew. Calls already under way
  // keep their own shared copy.
  _converting.reset();
}

// Returns null while the conversion is off, which callers take as nothing to convert.
std::shared_ptr<const DeliveriesTable::CreationTimes> DeliveriesTable::convertingOldRecords() {
  const std::lock_guard guard(_convertingLock);
  // The games' creation times are read when a read first needs them, not when the conversion
  // is announced (before the window opens).
  if (_convertingOn && !_converting) {
    // Runs with the lock held: other threads wait and then share the result, and the supplied
    // function must not come back here. If it throws, nothing is kept and the next call tries
    // again.
    _converting = std::make_shared<const CreationTimes>(_creationTimes());
  }
  return _converting;
}

// Adds without looking for earlier positions, so a delivery added twice is stored twice;
// replaceStonePositions is the one that clears first.
void DeliveriesTable::addStonePositions(const std::vector<StonePosition>& positions) {
  QStringList gameIds;
  for (const StonePosition& p : positions) {
    // Each game is named once, in order of appearance: positions of g1, g1, g2 give g1, g2.
    if (!gameIds.contains(p.gameId)) gameIds.append(p.gameId);
  }
  const StoreNotices::Touching touching(_store.notices, std::move(gameIds));
  _stonesFile.append(_store.files, positions);
}

// Drops the delivery's stored positions and appends the new ones at the end; an empty list just
// deletes.
void DeliveriesTable::replaceStonePositions(const QString& gameId, std::int64_t endNumber,
                                      std::int64_t shotNumber,
                                      const std::vector<StonePosition>& positions) {
  const StoreNotices::Touching touching(_store.notices, {gameId});
  const std::uint64_t key = deliveryKey(gameId, endNumber, shotNumber);
  // Positions of a delivery recorded the first time while the list is still being read.
  const bool ofDelivery = std::all_of(positions.begin(), positions.end(), [&](const StonePosition& p) {
    return sameDelivery(gameId, endNumber, shotNumber, p.gameId, p.endNumber, p.shotNumber);
  });
  const auto putPositions = dropDeliveryFrom<StonePosition>(gameId, endNumber, shotNumber, &positions);
  if (ofDelivery && _stonesFile.changeKeyedAhead(_store.files, gameId, key, putPositions)) return;
  // Also takes positions that belong to another delivery, which the way ahead of the full reading
  // is not offered.
  _stonesFile.changeKeyed(_store.files, key, putPositions);
}

}  // namespace brumora
