/*
 * Keeps a device store's games in memory over the CachedList that reads and writes their file.
 * Lenient reads are answered from `_cache`, and a successful write takes `_cache` anew from the
 * list, so both usually share one vector. They part when the list has read the file again, and
 * update has to tell the two states apart. The versioned and encoding calls leave `_cache` alone,
 * apart from the save that takes an encoded text.
 */
#include "storage/games_table.h"

#include "storage/cached_list_impl.h"

#include "json/date_time.h"
#include "json/json.h"
#include "storage/deletion_records.h"
#include "storage/store_layout.h"
#include "storage/store_notices.h"

#include <QSet>

#include <algorithm>

namespace brumora {

// Games have no game id of their own: only the operations on whole records are compiled.
template std::shared_ptr<const std::vector<Game>> CachedList<Game>::share(ListFiles&, bool);
template std::shared_ptr<const std::vector<Game>> CachedList<Game>::held();
template std::vector<Game> CachedList<Game>::copyVersioned(ListFiles&, bool, std::uint64_t&);
template std::uint64_t CachedList<Game>::version(ListFiles&, bool);
template void CachedList<Game>::save(ListFiles&, std::vector<Game>);
template void CachedList<Game>::save(ListFiles&, std::vector<Game>, EncodedList);
template EncodedList CachedList<Game>::encodeList(const std::vector<Game>&);
template void CachedList<Game>::replaceAt(ListFiles&, size_t, const Game&);
template void CachedList<Game>::invalidate();

GamesTable::GamesTable(const TableContext& store) : _store(store), _file(store.layout.gamesFile) {
  _store.files.validateWith<Game>(_store.layout.gamesFile);
}

GamesTable::~GamesTable() = default;

const std::shared_ptr<const std::vector<Game>>& GamesTable::current(bool strict) {
  // If share throws, the assignment does not happen and the earlier `_cache` stays. The result
  // refers to the member itself, so a caller that needs the games beyond the next change must copy
  // the pointer or the vector.
  if (!_cache || strict) _cache = _file.share(_store.files, strict);
  return _cache;
}

const std::vector<Game>& GamesTable::load(bool strict) {
  // This second owner keeps the returned reference valid when a later save or update replaces or
  // resets `_cache`.
  _lent = current(strict);
  return *_lent;
}

std::vector<Game> GamesTable::copy(bool strict) { return *current(strict); }

std::optional<std::vector<Game>> GamesTable::cached() const {
  if (!_cache) return std::nullopt;
  return *_cache;
}

void GamesTable::save(std::vector<Game> games) {
  _file.save(_store.files, std::move(games));
  _cache = _file.held();
}

std::vector<Game> GamesTable::loadVersioned(bool strict, std::uint64_t& version) {
  // Goes straight to the list and touches neither `_cache` nor `_lent`: these members have no
  // lock, and this call may come from any thread.
  return _file.copyVersioned(_store.files, strict, version);
}

std::uint64_t GamesTable::version(bool strict) { return _file.version(_store.files, strict); }

EncodedList GamesTable::encode(const std::vector<Game>& games) {
  return CachedList<Game>::encodeList(games);
}

std::unique_ptr<AtomicFile::Prepared> GamesTable::prepare(const EncodedList& encoded) const {
  return _store.files.prepare(_store.layout.gamesFile, encoded.text);
}

void GamesTable::save(std::vector<Game> games, EncodedList encoded) {
  _file.save(_store.files, std::move(games), std::move(encoded));
  _cache = _file.held();
}

bool GamesTable::add(const Game& game) {
  const StoreNotices::Touching touching(_store.notices, {game.id});
  _store.deletions.unmarkGameDeleted(game.id);
  std::vector<Game> games = ensureCache();
  // Worked out before the append, after which the id would be found every time.
  const bool known =
      std::any_of(games.begin(), games.end(), [&](const Game& g) { return g.id == game.id; });
  games.push_back(game);
  save(std::move(games));
  return !known;
}

// Writes in one of three ways: in place when cache and list share their records, one record in
// each when they are separate but line up, or the whole list when they do not.
void GamesTable::update(const Game& game) {
  const StoreNotices::Touching touching(_store.notices, {game.id});
  const std::vector<Game>& cached = ensureCache();
  const auto it = std::find_if(cached.begin(), cached.end(),
                               [&](const Game& g) { return g.id == game.id; });
  if (it == cached.end()) return;
  const auto index = static_cast<size_t>(it - cached.begin());
  // When the file holds the cached list, only the changed game is encoded again.
  bool fileHoldsCache = false;
  try {
    // A share, not the list's memory: a worker may read the file again meanwhile.
    const std::shared_ptr<const std::vector<Game>> file = _file.share(_store.files);
    // The index comes from the cache, so it must mean the same game in the file's list. With A, B,
    // C cached and B changed, the index is 1; a file holding only A and C differs in size and
    // takes the full write. Comparing sizes first also keeps the index within range.
    fileHoldsCache = file->size() == cached.size() && (*file)[index].id == game.id;
  } catch (const json::JsonError&) {
    // A file changed outside that does not read: the whole list is written (and it kept).
  }
  if (fileHoldsCache && _file.held() == _cache) {
    // The cache is the list's own records: let go of them, so that the list changes them in
    // place rather than a copy.
    _cache.reset();
    // `cached` and `it` pointed into the records just released, so from here on only `index` and
    // `game` may be used.
    try {
      _file.replaceAt(_store.files, index, game);
    } catch (...) {
      // `_cache` was emptied above, so it is taken again from the list before the error goes on.
      _cache = _file.held();
      throw;
    }
    _cache = _file.held();
    return;
  }
  std::vector<Game> games = cached;
  games[index] = game;
  if (fileHoldsCache) {
    _file.replaceAt(_store.files, index, game);
    // The cache remains a vector of its own here, because the list's other records may differ from
    // the cached ones.
    _cache = std::make_shared<const std::vector<Game>>(std::move(games));
    return;
  }
  save(std::move(games));
}

void GamesTable::remove(const QStringList& gameIds) {
  std::vector<DeletionRecords::Edit> marks;
  marks.reserve(static_cast<size_t>(gameIds.size()));
  for (const QString& id : gameIds) marks.push_back({.of = DeletionRecords::Of::game, .id = id, .mark = true});
  // The deletions are recorded before the games go: a stop between the two steps leaves games
  // still listed with their deletion known, not games that vanished without a record.
  _store.deletions.apply(marks);
  drop(QSet<QString>(gameIds.begin(), gameIds.end()));
}

void GamesTable::drop(const QSet<QString>& gameIds) {
  std::vector<Game> games = ensureCache();
  std::erase_if(games, [&](const Game& g) { return gameIds.contains(g.id); });
  save(std::move(games));
}

// Reads the JSON items directly, past `_cache`. Entries that are not objects or lack a string id
// are skipped, and for a repeated id the last one counts.
std::map<QString, std::optional<DateTime>> GamesTable::loadRawCreatedAt() {
  std::map<QString, std::optional<DateTime>> out;
  try {
    const ListRead read = _store.files.read(_store.layout.gamesFile, false);
    if (!read.items) return out;
    for (const json::Value& item : *read.items) {
      if (!item.is_object()) continue;
      const json::Object& map = item.get_object();
      const json::Value* id = map.if_contains("id");
      if (id == nullptr || !id->is_string()) continue;
      QString text;
      if (const json::Value* created = map.if_contains("createdAt");
          created != nullptr && !created->is_null()) {
        // A value that is not a string is parsed from its JSON text, so a number 5 is tried as
        // "5".
        text = created->is_string() ? json::toQString(created->get_string())
                                    : QString::fromStdString(json::write(*created));
      }
      out[json::toQString(id->get_string())] = DateTime::tryParse(text);
    }
  } catch (const std::exception& e) {
    // The entries gathered before the failure are still returned.
    qWarning("Cannot read creation times of games: %s", e.what());
  }
  return out;
}

void GamesTable::forget() {
  // All three go together: a `_cache` left behind would go on answering lenient loads without the
  // file. References handed out by load end here.
  _file.invalidate();
  _cache.reset();
  _lent.reset();
}

}  // namespace brumora
