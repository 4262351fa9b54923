#pragma once

#include "models/game.h"
#include "storage/atomic_file.h"
#include "storage/cached_list.h"
#include "storage/encoded_list.h"
#include "storage/table_context.h"

#include <QSet>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace brumora {

class DateTime;
struct Tournament;

// The games of a device store (the layout's games file), with the list as last read or written.
class GamesTable {
 public:
  explicit GamesTable(const TableContext& store);
  ~GamesTable();
  GamesTable(const GamesTable&) = delete;
  GamesTable& operator=(const GamesTable&) = delete;

  // The games, read in the mode asked; a lenient read answers those last read or written, once
  // there are any, without looking at the file. The answer is not copied: it stays as it is
  // until the next load or forget of this table (changes made meanwhile do not show in it).
  const std::vector<Game>& load(bool strict = false);
  // The games as `load` answers them, as a copy of the caller's own (nothing is kept for it):
  // for callers that keep or change them, since a lent answer stays held until the next load,
  // even after the games it holds were changed or removed.
  std::vector<Game> copy(bool strict = false);
  // The games as `load` answers them, for the caller to hold without a copy: they stay as they
  // are while held, and a change made meanwhile changes a copy, so they are for a read that
  // lets them go before the games change.
  [[nodiscard]] std::shared_ptr<const std::vector<Game>> share(bool strict = false) {
    return current(strict);
  }
  void save(std::vector<Game> games);
  // As for shots (DeliveriesTable::loadShotsVersioned, shotsVersion, encodeShots): the games with
  // the version of their list, read on any thread; that version now, without copying them; their
  // text made on any thread; and the write of these games with that text.
  std::vector<Game> loadVersioned(bool strict, std::uint64_t& version);
  std::uint64_t version(bool strict);
  [[nodiscard]] static EncodedList encode(const std::vector<Game>& games);
  void save(std::vector<Game> games, EncodedList encoded);
  // The games file with that text written and flushed ahead on any thread (ListFiles::prepare):
  // the save of the games with that text then puts it in place.
  [[nodiscard]] std::unique_ptr<AtomicFile::Prepared> prepare(const EncodedList& encoded) const;
  // The games as last read or written, without reading; none before the first read.
  [[nodiscard]] std::optional<std::vector<Game>> cached() const;
  // Un-records the game's deletion and appends it; whether the store held no game of that id.
  bool add(const Game& game);
  // Replaces the stored game with that id; nothing when none is stored.
  void update(const Game& game);
  // Records the deletions of these games and removes them, in one write.
  void remove(const QStringList& gameIds);
  // Removes these games, whose deletions the caller records.
  void drop(const QSet<QString>& gameIds);
  // Game id to its parsed "createdAt" (nothing when it does not parse), read straight from the
  // games file without building records. Never throws.
  std::map<QString, std::optional<DateTime>> loadRawCreatedAt();

  // Forgets what was read, so that the next access reads the file.
  void forget();

 private:
  // The games as `load` answers them.
  const std::shared_ptr<const std::vector<Game>>& current(bool strict);
  // The games as last read or written, read first when there are none.
  const std::vector<Game>& ensureCache() { return *current(false); }

  TableContext _store;
  CachedList<Game> _file;
  // The games as last read or written: the list's own records while it holds those (not a copy
  // of them), kept apart once the file changed outside and the list read it again.
  std::shared_ptr<const std::vector<Game>> _cache;
  // What the last load answered, kept for its caller until the next load or forget.
  std::shared_ptr<const std::vector<Game>> _lent;
};

}  // namespace brumora
