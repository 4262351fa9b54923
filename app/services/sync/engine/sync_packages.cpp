/*
 * Builds the sync entities from the stores in three steps that must run in order. `gather` reads
 * the lists into a `SyncGathered`, `digest` groups the records by game and works out etags, and
 * `finish` makes the entities and updates the cache. The `SyncGathered` carries all state between
 * the steps, so `digest` needs neither stores nor cache. A game whose fingerprint equals its
 * cached one takes over the old etag without its package being built. Game entities hold a shared
 * pointer to the grouped records and build their package from it on request.
 */
#include "services/sync/engine/sync_packages.h"

#include "services/sync/protocol/sync_keys.h"
#include "storage/thread_handover.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <memory>

namespace brumora {

namespace {

using Clock = std::chrono::steady_clock;

// Measured on the steady clock, so a change of the system time during a snapshot cannot give a
// negative duration.
std::int64_t nsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
}

}  // namespace

// The records of one list as read, with their positions grouped by game id (each game's in stored
// order).
template <class T>
struct SyncGroupedRecords {
  std::vector<T> records;
  // Positions in `records`, one game's after another's, the games in the order of their first
  // record.
  std::vector<std::uint32_t> order;
  // Each game's half-open range [first, second) within `order`, not within `records`.
  QHash<QString, std::pair<std::uint32_t, std::uint32_t>> ranges;
  // Of the list the records are, where they are all of it and it told its version.
  std::optional<std::uint64_t> version;

  // The span points into `order`, so it is valid only while this object lives unchanged. A game
  // without records gives an empty span.
  [[nodiscard]] std::span<const std::uint32_t> of(const QString& gameId) const {
    const auto it = ranges.constFind(gameId);
    if (it == ranges.cend()) return {};
    return std::span<const std::uint32_t>(order.data() + it->first, it->second - it->first);
  }
  // Copies the game's records out in stored order, since they need not lie side by side in
  // `records`.
  [[nodiscard]] std::vector<T> copyOf(const QString& gameId) const {
    std::vector<T> out;
    const auto at = of(gameId);
    out.reserve(at.size());
    for (const std::uint32_t i : at) out.push_back(records[i]);
    return out;
  }
};

namespace {

template <class T>
using Grouped = SyncGroupedRecords<T>;

// Groups with a counting sort, so the records themselves are not moved around. For game ids A A B
// A, `group` is 0 0 1 0 and the counts 3 1 become the starts 0 3; `order` is then 0 1 3 2, with A
// at [0, 3) and B at [3, 4). Positions are 32 bits wide, so a list must hold fewer than 2^32
// records.
template <class T>
Grouped<T> byGame(std::vector<T> records) {
  Grouped<T> out;
  QHash<QString, std::uint32_t> groupOf;
  std::vector<std::uint32_t> group(records.size());
  std::vector<std::uint32_t> starts;
  // Points at the ids inside `records`, which must not grow or shrink until the ranges are filled
  // in.
  std::vector<const QString*> ids;
  for (std::size_t i = 0; i < records.size(); ++i) {
    // A game's records mostly follow one another.
    std::uint32_t g = 0;
    if (i > 0 && records[i].gameId == records[i - 1].gameId) {
      g = group[i - 1];
    } else {
      // The first record of a game opens a new group, numbered by how many there are so far. A
      // game whose records are split by another's finds its old group here.
      auto it = groupOf.find(records[i].gameId);
      if (it == groupOf.end()) {
        it = groupOf.insert(records[i].gameId, static_cast<std::uint32_t>(starts.size()));
        starts.push_back(0);
        ids.push_back(&records[i].gameId);
      }
      g = *it;
    }
    group[i] = g;
    ++starts[g];
  }
  // Turns each group's count into the position where the group starts: the sum of the counts
  // before it.
  std::uint32_t at = 0;
  for (std::uint32_t& s : starts) {
    const std::uint32_t count = s;
    s = at;
    at += count;
  }
  // The next free place of each group. Walking the records in order keeps each game's stored
  // order, and afterwards `next[g]` is one past the group's last place, which serves as the end of
  // its range.
  std::vector<std::uint32_t> next = starts;
  out.order.resize(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    out.order[next[group[i]]++] = static_cast<std::uint32_t>(i);
  }
  out.ranges.reserve(static_cast<qsizetype>(ids.size()));
  for (std::size_t g = 0; g < ids.size(); ++g) out.ranges.insert(*ids[g], {starts[g], next[g]});
  out.records = std::move(records);
  return out;
}

// What one snapshot read of one discipline's games.
struct DisciplineRead {
  QString discipline;
  std::vector<Game> games;
  // Shared with later snapshots of the same versions of the lists.
  std::shared_ptr<const Grouped<ShotRecord>> shots;
  std::shared_ptr<const Grouped<StonePosition>> stones;
  // Held by value, unlike the two lists above: end scores come without a version, so they are
  // grouped anew for each snapshot.
  Grouped<EndScore> scores;
  std::vector<std::optional<json::Object>> lineups;  // by game position

  // Builds the package of the game at position `i` from copies of its records. `finish` puts this
  // call into the game's entity, so it can run long after the snapshot and must leave the read as
  // it is.
  [[nodiscard]] json::Object package(std::size_t i) const {
    const Game& g = games[i];
    return SyncPackages::gamePackage(discipline, scores.copyOf(g.id), g, lineups[i],
                                     shots->copyOf(g.id), stones->copyOf(g.id));
  }

  // Covers the same inputs as `package`, so that equal fingerprints can stand for equal packages:
  // whatever is added to the package must be added here too, or a change in it would go unnoticed.
  // The records are taken in stored order without sorting or building JSON for them, which spares
  // the work of a package.
  [[nodiscard]] PackageFingerprint fingerprint(std::size_t i) const {
    const Game& g = games[i];
    PackageFingerprint f;
    f.add(discipline);
    f.addJson(g.toJson());
    const auto gameShots = shots->of(g.id);
    // Each list is preceded by its size, so that the end of one list and the start of the next
    // cannot be mistaken for one another.
    f.add(static_cast<std::uint64_t>(gameShots.size()));
    for (const std::uint32_t s : gameShots) f.add(shots->records[s]);
    const auto gameStones = stones->of(g.id);
    f.add(static_cast<std::uint64_t>(gameStones.size()));
    for (const std::uint32_t p : gameStones) f.add(stones->records[p]);
    const auto gameScores = scores.of(g.id);
    f.add(static_cast<std::uint64_t>(gameScores.size()));
    for (const std::uint32_t e : gameScores) f.add(scores.records[e]);
    if (lineups[i]) {
      // The 1 or 0 keeps a game without lineups apart from one with an empty lineups object.
      f.add(std::uint64_t{1});
      f.addJson(*lineups[i]);
    } else {
      f.add(std::uint64_t{0});
    }
    f.finish();
    return f;
  }
};

// Drops the records of games outside `gameIds`. Up to four ids are compared one by one; with more,
// each record's id is looked up in the set.
template <class T>
std::vector<T> ofGames(std::vector<T> records, const QSet<QString>& gameIds) {
  const QStringList ids(gameIds.cbegin(), gameIds.cend());
  std::erase_if(records, [&](const T& r) {
    return ids.size() <= 4 ? !ids.contains(r.gameId) : !gameIds.contains(r.gameId);
  });
  return records;
}

}  // namespace

// What one snapshot read, then the digests worked out from it.
struct SyncGathered {
  struct GameDigest {
    QString key;
    SyncDigestCache::Entry entry;
    bool reused = false;
  };
  // One discipline's games and their records as read; `records` keeps only the games read.
  struct Games {
    QString discipline;
    std::vector<Game> games;
    std::vector<ShotRecord> shots;
    std::vector<StonePosition> stones;
    std::vector<EndScore> scores;
    std::vector<std::optional<json::Object>> lineups;  // by game position
    // Instead of `lineups`, their stored texts, read by `lineupsFromText` with the digests.
    std::vector<std::optional<QString>> lineupTexts;
    std::function<std::optional<json::Object>(const QString&)> lineupsFromText;
    // Only some games were asked for. The record lists may then still hold other games' records
    // until `groupGames` drops them.
    bool some = false;
    // An earlier snapshot's records instead of `shots` or `stones`, and the versions of the
    // lists read (see SyncPickedRecords).
    std::shared_ptr<const SyncGroupedShots> keptShots;
    std::shared_ptr<const SyncGroupedStones> keptStones;
    std::optional<std::uint64_t> shotsVersion;
    std::optional<std::uint64_t> stonesVersion;
    // Made by the digests.
    std::shared_ptr<const DisciplineRead> read;
    // Same positions as `read->games`; `finish` relies on this when it pairs `digests[i]` with
    // `read->package(i)`.
    std::vector<GameDigest> digests;
  };
  std::vector<Games> disciplines;
  // The teams, tournaments and tactics boards as read; their data is made with the digests.
  struct Other {
    QString key;
    SyncKind kind = SyncKind::game;
    QString discipline;
    // Owns its record through the capture, so `digest` can call it on another thread without going
    // back to the stores.
    std::function<json::Object()> data;
  };
  std::vector<Other> read;
  std::vector<LocalEntity> others;
  // The cache's entries when the stores were read; none without a cache.
  std::optional<QHash<QString, SyncDigestCache::Entry>> cached;
  // Decides in `finish` whether the cache is replaced or only added to.
  bool whole = true;  // every entity was read
  SyncCollectTimes times;
};

namespace {

// Every game of the tables, or those of `gameIds` alone (`some`); with `picked`, their shots
// and stone positions as read beforehand (taken).
SyncGathered::Games readGames(const GameTables& tables, bool some, const QSet<QString>& gameIds,
                              SyncPickedRecords* picked) {
  SyncGathered::Games read;
  read.discipline = tables.discipline;
  read.some = some;
  if (!some) {
    if (picked != nullptr) {
      // Kept lists and fresh copies are both taken over here; `groupGames` uses a kept list where
      // there is one and groups the copy otherwise.
      read.shots = std::move(picked->shots);
      read.stones = std::move(picked->stones);
      read.keptShots = std::move(picked->keptShots);
      read.keptStones = std::move(picked->keptStones);
      read.shotsVersion = picked->shotsVersion;
      read.stonesVersion = picked->stonesVersion;
    } else {
      read.shots = tables.loadShots(true);
      read.stones = tables.loadStonePositions(true);
    }
    read.scores = tables.loadEndScores();
    read.games = picked != nullptr && picked->games ? std::move(*picked->games)
                                                    : tables.loadGames(true);
  } else {
    std::vector<Game> games = tables.loadGames(true);
    std::erase_if(games, [&](const Game& g) { return !gameIds.contains(g.id); });
    // None of the wanted games is in this discipline, so no records are read for it. A wanted game
    // that the list no longer has simply gets no entity.
    if (games.empty()) return read;
    read.games = std::move(games);
    // The ids found in this discipline, since `gameIds` may also name games of the other one.
    QSet<QString> present;
    for (const Game& g : read.games) present.insert(g.id);
    if (picked != nullptr) {
      read.shots = std::move(picked->shots);
      read.stones = std::move(picked->stones);
    } else {
      // Without a loader for single games the whole list is read; the surplus is filtered out in
      // `groupGames`.
      read.shots = tables.loadShotsOfGames ? tables.loadShotsOfGames(present, true)
                                           : tables.loadShots(true);
      read.stones = tables.loadStonePositionsOfGames
                        ? tables.loadStonePositionsOfGames(present, true)
                        : tables.loadStonePositions(true);
    }
    read.scores = tables.loadEndScores();
  }
  // Both functions are needed: the first reads the texts here, with the other stores, and the
  // second parses them later in `groupGames`, so the parsing falls to the thread that makes the
  // digests.
  if (tables.loadLineupText && tables.lineupsFromText) {
    read.lineupTexts.reserve(read.games.size());
    for (const Game& g : read.games) read.lineupTexts.push_back(tables.loadLineupText(g.id));
    read.lineupsFromText = tables.lineupsFromText;
    return read;
  }
  read.lineups.reserve(read.games.size());
  for (const Game& g : read.games) read.lineups.push_back(tables.loadLineups(g.id));
  return read;
}

// Deletes a read on a thread of the pool when the last holder lets go of it on the window's
// thread: a season's records take a while to free, and the window should not wait for that.
void freeAway(DisciplineRead* read) {
  const QCoreApplication* app = QCoreApplication::instance();
  // Without an application object there is no window thread to keep free, and the read is deleted
  // on the spot, as it is on any other thread.
  if (app != nullptr && QThread::currentThread() == app->thread()) {
    handover::start(*QThreadPool::globalInstance(), [read] { delete read; });
  } else {
    delete read;
  }
}

// The records grouped by game, of the games read alone where only some were read.
std::shared_ptr<const DisciplineRead> groupGames(SyncGathered::Games& games) {
  // The deleter goes with the pointer, so whichever entity or snapshot lets go last runs
  // `freeAway`. Shot and stone lists shared with another snapshot outlive the read, which drops
  // only its own hold on them.
  const std::shared_ptr<DisciplineRead> read(new DisciplineRead, freeAway);
  read->discipline = games.discipline;
  if (games.some) {
    // No version is set in this branch: a list of some games must not pass for the whole list in a
    // later snapshot.
    QSet<QString> present;
    for (const Game& g : games.games) present.insert(g.id);
    read->shots = std::make_shared<Grouped<ShotRecord>>(byGame(ofGames(std::move(games.shots), present)));
    read->stones =
        std::make_shared<Grouped<StonePosition>>(byGame(ofGames(std::move(games.stones), present)));
    read->scores = byGame(ofGames(std::move(games.scores), present));
  } else {
    // A kept list is already grouped and carries its own version, so it is shared as it is and
    // only a missing one is grouped.
    read->shots = games.keptShots;
    if (read->shots == nullptr) {
      auto grouped = std::make_shared<Grouped<ShotRecord>>(byGame(std::move(games.shots)));
      grouped->version = games.shotsVersion;
      read->shots = std::move(grouped);
    }
    read->stones = games.keptStones;
    if (read->stones == nullptr) {
      auto grouped = std::make_shared<Grouped<StonePosition>>(byGame(std::move(games.stones)));
      grouped->version = games.stonesVersion;
      read->stones = std::move(grouped);
    }
    read->scores = byGame(std::move(games.scores));
  }
  read->games = std::move(games.games);
  if (games.lineupsFromText) {
    read->lineups.reserve(games.lineupTexts.size());
    for (const std::optional<QString>& text : games.lineupTexts) {
      // A game without a text still gets an entry, because `lineups` is looked up by the game's
      // position.
      read->lineups.push_back(text ? games.lineupsFromText(*text) : std::nullopt);
    }
    games.lineupTexts.clear();
  } else {
    read->lineups = std::move(games.lineups);
  }
  return read;
}

// UTF-8 texts in the order of their UTF-16 code units: byte order is code point order, which
// differs only where a code point of U+E000..U+FFFF meets one above U+FFFF.
int compareUtf16(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  std::size_t i = 0;
  while (i < n && a[i] == b[i]) ++i;
  // One text is the start of the other, or they are equal: the shorter comes first.
  if (i == n) return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
  // Back to the start of the character that differs.
  std::size_t start = i;
  while (start > 0 && (static_cast<unsigned char>(a[start]) & 0xC0) == 0x80) --start;
  // The first byte of a UTF-8 character tells its range. If the texts differ only further inside a
  // character, both first bytes are the same and neither special case below applies.
  const auto lead = [](std::string_view s, std::size_t at) {
    return at < s.size() ? static_cast<unsigned char>(s[at]) : 0;
  };
  const unsigned char ca = lead(a, start);
  const unsigned char cb = lead(b, start);
  const bool aHigh = ca >= 0xF0;  // above U+FFFF: a surrogate pair
  const bool bHigh = cb >= 0xF0;
  const bool aUpper = ca == 0xEE || ca == 0xEF;  // U+E000..U+FFFF
  const bool bUpper = cb == 0xEE || cb == 0xEF;
  // U+1F600 starts with F0 and U+FFFD with EF, so bytes would put U+FFFD first. In UTF-16 the
  // former starts with the surrogate D83D, which is below FFFD, so the order is turned round.
  if (aHigh && bUpper) return -1;
  if (bHigh && aUpper) return 1;
  // Compared unsigned, because a plain `char` may be signed and would put non-ASCII bytes before
  // ASCII ones.
  return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]) ? -1 : 1;
}

bool isNumber(const json::Value* v) {
  return v != nullptr && (v->is_int64() || v->is_uint64() || v->is_double());
}

// Two signed integers are compared exactly; every other pairing goes through `long double`, so 2
// and 2.0 tie and the next sort key decides.
int compareNumbers(const json::Value& a, const json::Value& b) {
  if (a.is_int64() && b.is_int64()) {
    return a.get_int64() < b.get_int64() ? -1 : (a.get_int64() > b.get_int64() ? 1 : 0);
  }
  const auto wide = [](const json::Value& v) -> long double {
    if (v.is_int64()) return static_cast<long double>(v.get_int64());
    if (v.is_uint64()) return static_cast<long double>(v.get_uint64());
    return static_cast<long double>(v.get_double());
  };
  const long double x = wide(a);
  const long double y = wide(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

// The text a value is compared by when the two sides are not both numbers or both strings. Null
// gives the empty text, which comes before any other.
std::string textOf(const json::Value& v) {
  if (v.is_string()) return std::string(v.get_string());
  if (v.is_null()) return {};
  return json::write(v);
}

// A null stands in for an absent key, so that every key list of one order has the same length and
// its positions line up.
json::Value orNull(const json::Object& o, std::string_view key) {
  const json::Value* v = o.if_contains(key);
  return v != nullptr ? *v : json::Value();
}

template <class T>
json::Array sortedArray(std::span<const T> records, const SyncPackages::Order& order) {
  std::vector<json::Object> objects;
  objects.reserve(records.size());
  for (const T& r : records) objects.push_back(r.toJson());
  objects = SyncPackages::sorted(std::move(objects), order);
  json::Array out;
  out.reserve(objects.size());
  for (json::Object& o : objects) out.emplace_back(std::move(o));
  return out;
}

}  // namespace

SyncPackages::SyncPackages(SyncStores stores, SyncDigestCache* cache)
    : _stores(std::move(stores)), _cache(cache) {}

// Made once, at the first call. Initialising a local static is thread-safe in C++, which matters
// because `digest` may run on any thread.
const SyncPackages::Order& SyncPackages::shotOrder() {
  static const Order order = [](const json::Object& e) {
    return std::vector<json::Value>{orNull(e, "endNumber"), orNull(e, "shotNumber")};
  };
  return order;
}

const SyncPackages::Order& SyncPackages::stoneOrder() {
  static const Order order = [](const json::Object& e) {
    json::Value stoneNumber = orNull(e, "stoneNumber");
    // A missing stone number becomes 0, so that it is compared as a number with the others. A
    // stone without a number and one numbered 0 tie here, and `x` and `y` decide.
    if (stoneNumber.is_null()) stoneNumber = 0;
    return std::vector<json::Value>{orNull(e, "endNumber"), orNull(e, "shotNumber"),
                                    orNull(e, "team"), stoneNumber, orNull(e, "x"),
                                    orNull(e, "y")};
  };
  return order;
}

// Two scores of the same end tie on this key and are put in order by their canonical text.
const SyncPackages::Order& SyncPackages::endScoreOrder() {
  static const Order order = [](const json::Object& e) {
    return std::vector<json::Value>{orNull(e, "endNumber")};
  };
  return order;
}

int SyncPackages::compareKeys(const std::vector<json::Value>& a,
                              const std::vector<json::Value>& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    int c = 0;
    if (isNumber(&a[i]) && isNumber(&b[i])) {
      c = compareNumbers(a[i], b[i]);
    } else if (a[i].is_string() && b[i].is_string()) {
      c = compareUtf16(a[i].get_string(), b[i].get_string());
    } else {
      c = compareUtf16(textOf(a[i]), textOf(b[i]));
    }
    if (c != 0) return c;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Sorts positions rather than the objects: the keys are made once per element, and each object is
// moved a single time, at the end.
std::vector<json::Object> SyncPackages::sorted(std::vector<json::Object> elements,
                                               const Order& order) {
  // The canonical text ends every key list; it is written only for elements whose other keys tie.
  std::vector<std::vector<json::Value>> keys;
  keys.reserve(elements.size());
  for (const json::Object& e : elements) keys.push_back(order(e));
  std::vector<std::optional<std::string>> canonical(elements.size());
  // The returned references stay valid while two elements are compared, because `canonical` is
  // never resized after this.
  const auto canonicalOf = [&](std::size_t i) -> const std::string& {
    if (!canonical[i]) canonical[i] = json::canonicalJson(elements[i]);
    return *canonical[i];
  };
  std::vector<std::size_t> index(elements.size());
  for (std::size_t i = 0; i < index.size(); ++i) index[i] = i;
  std::stable_sort(index.begin(), index.end(), [&](std::size_t x, std::size_t y) {
    const int c = compareKeys(keys[x], keys[y]);
    if (c != 0) return c < 0;
    // Elements with equal keys are ordered by content, so the result does not depend on the order
    // in the store. Those that tie here too have the same canonical text, and their order makes no
    // difference to it.
    return compareUtf16(canonicalOf(x), canonicalOf(y)) < 0;
  });
  std::vector<json::Object> out;
  out.reserve(elements.size());
  for (const std::size_t i : index) out.push_back(std::move(elements[i]));
  return out;
}

// Sorting each list makes the package, and with it the etag, independent of the order in which the
// records are stored.
json::Object SyncPackages::gamePackage(QStringView discipline, std::span<const EndScore> endScores,
                                       const Game& game,
                                       const std::optional<json::Object>& lineups,
                                       std::span<const ShotRecord> shots,
                                       std::span<const StonePosition> stones) {
  json::Object package = game.toJson();
  package["discipline"] = json::str(discipline.toString());
  package["shots"] = sortedArray(shots, shotOrder());
  package["stones"] = sortedArray(stones, stoneOrder());
  package["endScores"] = sortedArray(endScores, endScoreOrder());
  // Without lineups nothing is written, not even a null, so the etag differs from that of a game
  // with empty lineups.
  if (lineups) package["lineups"] = *lineups;
  return package;
}

SyncEntities SyncPackages::collect(SyncCollectTimes* times, const SyncChangedKeys* only,
                                   const QHash<QString, SyncPickedRecords>* picked) {
  std::optional<QHash<QString, SyncPickedRecords>> copy;
  // `gather` moves the records out of the map it is given, so it gets a copy and the caller's map
  // stays whole.
  if (picked != nullptr) copy = *picked;
  const std::shared_ptr<SyncGathered> gathered = gather(only, copy ? &*copy : nullptr);
  digest(*gathered);
  if (times != nullptr) *times = gathered->times;
  return finish(*gathered);
}

std::shared_ptr<SyncGathered> SyncPackages::gather(const SyncChangedKeys* only,
                                                   QHash<QString, SyncPickedRecords>* picked) {
  auto gathered = std::make_shared<SyncGathered>();
  gathered->whole = only == nullptr;
  SyncCollectTimes& t = gathered->times;
  const QSet<QString> gameIds = only != nullptr ? only->gameIds() : QSet<QString>();
  const auto wanted = [only](const QString& key, SyncKind kind, const QString& discipline) {
    return only == nullptr || only->covers(key, kind, discipline);
  };

  auto start = Clock::now();
  for (const GameTables* tables : {&_stores.classic, &_stores.doubleMixed}) {
    const bool some = only != nullptr && !only->coversAllGames(tables->discipline);
    // No game is named, so there is nothing to read in this discipline.
    if (some && gameIds.isEmpty()) continue;
    // The test for the key matters: `[]` alone would add an empty entry for a discipline that was
    // not picked, and `readGames` would take it for a discipline without shots or stones instead
    // of loading them.
    SyncPickedRecords* records = picked != nullptr && picked->contains(tables->discipline)
                                     ? &(*picked)[tables->discipline]
                                     : nullptr;
    gathered->disciplines.push_back(readGames(*tables, some, gameIds, records));
  }

  // Only the records are taken here; their data is made with the digests (the records share
  // their texts with the stores' lists, which never change them in place).
  std::vector<SyncGathered::Other>& others = gathered->read;
  const QString classic = QString::fromLatin1(kDisciplineClassic);
  const QString dm = QString::fromLatin1(kDisciplineDoubleMixed);
  // Asked before a list is loaded, so a kind that `only` does not touch costs no read; `wanted`
  // then picks the single records.
  const auto read = [only](SyncKind kind) { return only == nullptr || only->touches(kind); };
  for (Team& team : read(SyncKind::team) ? _stores.classicTeams.load(true) : std::vector<Team>()) {
    // Taken before the capture below moves the team away.
    const QString id = _stores.classicTeams.idOf(team);
    if (!wanted(QStringLiteral("team:classic:") + id, SyncKind::team, classic)) continue;
    others.push_back({QStringLiteral("team:classic:") + id, SyncKind::team, classic,
                      [team = std::move(team), id] {
                        json::Object data = team.toJson();
                        data["id"] = json::str(id);
                        return data;
                      }});
  }
  for (DmTeam& team : read(SyncKind::team) ? _stores.dmTeams.load(true) : std::vector<DmTeam>()) {
    const QString id = _stores.dmTeams.idOf(team);
    if (!wanted(QStringLiteral("team:dm:") + id, SyncKind::team, dm)) continue;
    others.push_back({QStringLiteral("team:dm:") + id, SyncKind::team, dm,
                      [team = std::move(team), id] {
                        json::Object data;
                        data["id"] = json::str(id);
                        data["name"] = json::str(team.name);
                        data["lead"] = team.lead.toJson();
                        data["second"] = team.second.toJson();
                        return data;
                      }});
  }
  for (const GameTables* tables : {&_stores.classic, &_stores.doubleMixed}) {
    if (!read(SyncKind::tournament)) break;
    for (Tournament& tournament : tables->loadTournaments(true)) {
      if (!wanted(SyncKeys::tournament(tournament.id), SyncKind::tournament, tables->discipline))
        continue;
      // Made while the tournament still has its id, as the capture moves it away.
      QString key = SyncKeys::tournament(tournament.id);
      others.push_back({std::move(key), SyncKind::tournament, tables->discipline,
                        [tournament = std::move(tournament), discipline = tables->discipline] {
                          json::Object data = tournament.toJson();
                          data["discipline"] = json::str(discipline);
                          return data;
                        }});
    }
  }
  for (TacticBoard& board :
       read(SyncKind::tactic) ? _stores.loadTacticBoards(true) : std::vector<TacticBoard>()) {
    if (!wanted(QStringLiteral("tactic:") + board.id, SyncKind::tactic, QString())) continue;
    QString key = QStringLiteral("tactic:") + board.id;
    others.push_back({std::move(key), SyncKind::tactic, QString(),
                      [board = std::move(board)] { return board.toJson(); }});
  }
  // A copy for `digest`, which may run on another thread while the cache changes. `QHash` shares
  // its data until one side is written to, so this costs little.
  if (_cache != nullptr) gathered->cached = _cache->_entries;
  t.storeReadsNs += nsSince(start);
  return gathered;
}

void SyncPackages::digest(SyncGathered& gathered) {
  SyncCollectTimes& t = gathered.times;
  for (SyncGathered::Games& games : gathered.disciplines) {
    auto start = Clock::now();
    const std::shared_ptr<const DisciplineRead> read = groupGames(games);
    t.storeReadsNs += nsSince(start);
    games.read = read;
    games.digests.reserve(read->games.size());
    for (std::size_t i = 0; i < read->games.size(); ++i) {
      SyncGathered::GameDigest& d = games.digests.emplace_back();
      // The key must be made the same way in every snapshot, as it is what the cached digest is
      // found by.
      d.key = SyncKeys::game(read->games[i].id);
      start = Clock::now();
      const PackageFingerprint fingerprint = read->fingerprint(i);
      t.digestsNs += nsSince(start);
      if (gathered.cached) {
        const auto hit = gathered.cached->constFind(d.key);
        // The key alone is not enough: a changed game has the same key but another fingerprint,
        // and it falls through to be packaged and digested anew.
        if (hit != gathered.cached->cend() && hit->fingerprint == fingerprint) {
          ++t.gamesReused;
          d.entry = *hit;
          d.reused = true;
          continue;
        }
      }
      start = Clock::now();
      const json::Object package = read->package(i);
      t.packagingNs += nsSince(start);
      start = Clock::now();
      // Only the digest is kept: a season of packages would not fit in memory; the data is
      // built again when it is asked for.
      d.entry = {fingerprint, QString::fromStdString(json::etagOf(package)), shotsOf(package)};
      t.digestsNs += nsSince(start);
      ++t.gamesDigested;
    }
  }
  auto start = Clock::now();
  gathered.others.reserve(gathered.read.size());
  for (SyncGathered::Other& o : gathered.read) {
    // The data is built here from the captured record, which is why `gathered.read` can be emptied
    // afterwards.
    gathered.others.emplace_back(std::move(o.key), o.kind, std::move(o.discipline), o.data());
  }
  gathered.read.clear();
  t.packagingNs += nsSince(start);
  start = Clock::now();
  // The result is dropped: the call is made so that these digests, too, are worked out in this
  // step and counted in its time.
  for (const LocalEntity& e : gathered.others) (void)e.etag();
  t.digestsNs += nsSince(start);
}

// Call it once, after `digest`, since it moves the other entities out of `gathered`. It writes to
// the cache, so it belongs on the stores' thread.
SyncEntities SyncPackages::finish(SyncGathered& gathered) {
  SyncEntities entities;
  QHash<QString, SyncDigestCache::Entry> seen;
  for (const SyncGathered::Games& games : gathered.disciplines) {
    const std::shared_ptr<const DisciplineRead>& read = games.read;
    // No digests were made for this discipline, so there is nothing to build entities from.
    if (read == nullptr) continue;
    for (std::size_t i = 0; i < games.digests.size(); ++i) {
      const SyncGathered::GameDigest& d = games.digests[i];
      seen.insert(d.key, d.entry);
      // The entity gets its etag and shot count now and its package only on request. The captured
      // `read` keeps the whole discipline's records alive as long as one of these entities exists.
      entities.put(LocalEntity(d.key, SyncKind::game, read->discipline, d.entry.etag,
                               d.entry.shots, [read, i] { return read->package(i); }, true));
    }
  }
  for (LocalEntity& e : gathered.others) entities.put(std::move(e));
  gathered.others.clear();

  if (_cache != nullptr) {
    if (gathered.whole) {
      // A whole snapshot replaces the entries, which drops the digests of games that are gone.
      _cache->_entries = std::move(seen);
      _cache->_kept.clear();
      for (const SyncGathered::Games& games : gathered.disciplines) {
        if (games.read == nullptr) continue;
        SyncDigestCache::Kept& kept = _cache->_kept[games.discipline];
        // Only a list with a version is noted, because `readWholeRecords` could not tell whether
        // one without is still current. The cache holds it weakly, so the entities alone decide
        // how long it lives.
        if (games.read->shots->version) kept.shots = games.read->shots;
        if (games.read->stones->version) kept.stones = games.read->stones;
      }
    } else {
      // A partial snapshot says nothing about the games it did not read, so their entries stay and
      // only its own are added or overwritten. The kept lists are left alone as well.
      for (auto it = seen.cbegin(); it != seen.cend(); ++it) _cache->_entries.insert(it.key(), *it);
    }
  }
  return entities;
}

// A list that no entity holds any more comes back as a null pointer, which `readWholeRecords`
// treats as a list to be read.
SyncPickedRecords SyncDigestCache::keptRecords(const QString& discipline) const {
  SyncPickedRecords records;
  const auto kept = _kept.constFind(discipline);
  if (kept == _kept.cend()) return records;
  records.keptShots = kept->shots.lock();
  records.keptStones = kept->stones.lock();
  return records;
}

void SyncPackages::readWholeRecords(const GameTables& tables, SyncPickedRecords& records) {
  // Leaves exactly one source for each list, either the kept records or a fresh copy, which is
  // what `groupGames` chooses by.
  const auto read = [](auto& kept, auto& copy, std::optional<std::uint64_t>& version,
                       const auto& versionNow, const auto& load, const auto& loadVersioned) {
    // With kept records of version 7 and a list still at 7, nothing is read; at 8 the list is
    // copied. Where the tables tell no version, the list is copied each time.
    if (kept != nullptr && versionNow && kept->version && *kept->version == versionNow(true)) {
      return;
    }
    // Must be cleared, because `groupGames` prefers kept records and would otherwise pass over the
    // fresh copy.
    kept.reset();
    if (loadVersioned) {
      std::uint64_t at = 0;
      // The version comes from the same call as the copy. Asked for separately, it could belong to
      // a list changed in between.
      copy = loadVersioned(true, at);
      version = at;
    } else {
      copy = load(true);
      // Without a version the grouped list is not noted in the cache, so the next snapshot reads
      // it again.
      version.reset();
    }
  };
  read(records.keptShots, records.shots, records.shotsVersion, tables.shotsVersion,
       tables.loadShots, tables.loadShotsVersioned);
  read(records.keptStones, records.stones, records.stonesVersion, tables.stonePositionsVersion,
       tables.loadStonePositions, tables.loadStonePositionsVersioned);
  if (tables.loadGamesVersioned) {
    std::uint64_t version = 0;
    records.games = tables.loadGamesVersioned(true, version);
  }
}

json::Object deviceCounts(const SyncEntities& entities) {
  json::Object counts;
  for (const char* key : {"game_classic", "game_dm", "team_classic", "team_dm",
                          "tournament_classic", "tournament_dm", "tactic"}) {
    // Every count starts at 0, so kinds the device has none of are still listed and `as_int64`
    // below finds an integer to add to.
    counts[key] = 0;
  }
  for (const LocalEntity& e : entities) {
    std::string key = "tactic";
    if (e.kind != SyncKind::tactic) {
      // Any discipline other than double mixed is counted as classic; tactics boards have no
      // discipline and share one count.
      key = syncKindName(e.kind).toStdString() +
            (e.discipline == QLatin1String(kDisciplineDoubleMixed) ? "_dm" : "_classic");
    }
    counts[key] = counts[key].as_int64() + 1;
  }
  return counts;
}

}  // namespace brumora
