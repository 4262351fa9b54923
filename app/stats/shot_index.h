#pragma once

// The statistics' tables of a store's shots, one per game, kept beside the store: read once on a
// thread of the index's own, then kept up to date from the store's change notices (a write about
// some games makes only those games' tables again; a write of the whole list, such as an import
// or a synchronisation, reads everything again), always off the thread that writes. A statistics
// menu puts the table of its shots together from them (ShotTable's game-table constructor)
// instead of building it from every record.

#include "stats/shot_table.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QThreadPool;

namespace brumora {

class GameStore;
class StoreChanges;
struct ShotRecord;

class ShotIndex {
 public:
  // How the index reads the store's shots; called on the index's own thread, one call at a time.
  struct Loaders {
    std::function<std::vector<ShotRecord>()> all;
    std::function<std::vector<ShotRecord>(const QSet<QString>&)> ofGames;
  };

  // Follows the shots' notices of `changes` (which must outlive the index) and starts reading the
  // whole list.
  ShotIndex(StoreChanges& changes, Loaders loaders);
  // Waits for a read under way; the loaders are not called after.
  ~ShotIndex();
  // The same, ahead of the destructor: called by the store as it goes (StoreChanges::derived)
  // while a holder elsewhere may keep the index longer. The index then follows no more notices
  // and reads nothing more; what it holds still answers.
  void detach();
  ShotIndex(const ShotIndex&) = delete;
  ShotIndex& operator=(const ShotIndex&) = delete;

  // The index kept beside `store`, made (and its first read started) the first time it is asked
  // for; none for a store whose shots cannot be read on another thread while it writes.
  [[nodiscard]] static std::shared_ptr<ShotIndex> of(GameStore& store);

  // How many writes were noticed so far. Taken on the writing thread together with a read of the
  // shots, it names the version of the data that read gave.
  [[nodiscard]] std::uint64_t mark() const;

  struct Entry {
    std::shared_ptr<const ShotTable> table;
    std::uint64_t changedAt = 0;  // no write after this mark touched the game
  };
  struct Snapshot {
    QHash<QString, Entry> games;
    std::uint64_t applied = 0;  // every write up to this mark is in
  };

  // The game tables that hold for data read at `mark`: a game written after the mark has none.
  class Tables {
   public:
    Tables(std::shared_ptr<const Snapshot> snapshot, std::uint64_t mark)
        : _snapshot(std::move(snapshot)), _mark(mark) {}
    [[nodiscard]] const ShotTable* of(const QString& gameId) const;

   private:
    std::shared_ptr<const Snapshot> _snapshot;
    std::uint64_t _mark;
  };

  // Waits until every write up to `mark` is in; none while the first read of the whole list is
  // still running (or when the index is going away).
  [[nodiscard]] std::optional<Tables> tablesAt(std::uint64_t mark) const;

  // Waits until every write noticed so far is in and gives the tables as they then stand.
  std::shared_ptr<const Snapshot> settled() const;  // NOLINT(modernize-use-nodiscard): also a plain wait

  // The tables of every game of `shots` (list order within each game), as the index makes them.
  [[nodiscard]] static QHash<QString, Entry> gameTables(const std::vector<ShotRecord>& shots,
                                                        std::uint64_t changedAt);

 private:
  struct State;
  static void noticed(const std::shared_ptr<State>& state, const QStringList& gameIds);
  static void work(const std::shared_ptr<State>& state);

  StoreChanges& _changes;
  std::shared_ptr<State> _state;
  std::unique_ptr<QThreadPool> _thread;  // one thread: the index's reads in the order noticed
  std::uint64_t _subscription = 0;
  bool _detached = false;
};

}  // namespace brumora
