#pragma once

#include "models/shot_record.h"
#include "models/stone_position.h"
#include "storage/atomic_file.h"
#include "storage/cached_list.h"
#include "storage/encoded_list.h"
#include "storage/table_context.h"

#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace brumora {

class DateTime;

// The deliveries of a device store: the shots and the stone positions (the layout's two list
// files), written together where a delivery changes both, so that a kill leaves both or neither.
// Both lists may be read on any thread (under their own locks) while the store's thread writes.
class DeliveriesTable {
 public:
  // Game id to its parsed creation time, for the conversion of old records (see
  // setConvertingOldRecords); given by whoever keeps the games.
  using CreationTimes = std::map<QString, std::optional<DateTime>>;

  DeliveriesTable(const TableContext& store, std::function<CreationTimes()> creationTimes);
  ~DeliveriesTable();
  DeliveriesTable(const DeliveriesTable&) = delete;
  DeliveriesTable& operator=(const DeliveriesTable&) = delete;

  // Shots, de-duplicated by shot key on load (mixed doubles: power-play markers included).
  std::vector<ShotRecord> loadShots(bool strict = false);
  // The shots of these games, read leniently, without copying the others. While the list is
  // not in memory (or still loading), a few games are read alone through the list's index of
  // games when it fits the file.
  std::vector<ShotRecord> loadShotsOfGames(const QSet<QString>& gameIds);
  // The shots of these games, read in the mode asked (strict: a damaged list throws), from the
  // list in memory. Like the positions of some games, this may be read on another thread than
  // the writes.
  std::vector<ShotRecord> loadShotsOfGames(const QSet<QString>& gameIds, bool strict);
  // The shots as `loadShots` reads them, shared rather than copied; old records' points are as
  // stored (not converted to metres).
  [[nodiscard]] std::shared_ptr<const std::vector<ShotRecord>> shareShots();
  void saveShots(std::vector<ShotRecord> shots);
  // The same write with the text made ahead by `encodeShots` from these shots.
  void saveShots(std::vector<ShotRecord> shots, EncodedList encoded);
  [[nodiscard]] static EncodedList encodeShots(const std::vector<ShotRecord>& shots);
  // The shots as `loadShots` reads them, with the version of the list they are of.
  std::vector<ShotRecord> loadShotsVersioned(bool strict, std::uint64_t& version);
  // That version alone, the list read as `loadShotsVersioned` reads it but not copied.
  std::uint64_t shotsVersion(bool strict);
  // The write with the text made ahead, only while the list is still the version `version`
  // (nothing stored since); answers whether it wrote. May run on another thread than the
  // store's; sends no change notice: the caller announces the whole list's write where it
  // announces the store's writes. Given no text (an empty `encoded`), it makes the text as it
  // writes, holding the list meanwhile, so that the text is never whole in memory.
  // With `normalisedAhead`: the shots were normalised after their text was made
  // (normaliseShotsAhead), which is not done again.
  bool saveShotsIfUnchanged(std::uint64_t version, std::vector<ShotRecord> shots,
                            EncodedList encoded, std::optional<bool> normalisedAhead = std::nullopt);
  // The shots and the stone positions in memory as they are, without reading (none before the
  // first read); they stay as they are while held.
  [[nodiscard]] std::shared_ptr<const std::vector<ShotRecord>> heldShots() { return _shotsFile.held(); }
  [[nodiscard]] std::shared_ptr<const std::vector<StonePosition>> heldStonePositions() {
    return _stonesFile.held();
  }
  // The de-duplication a save of the shots applies after writing them, applied ahead on any
  // thread; whether it changed them.
  [[nodiscard]] bool normaliseShotsAhead(std::vector<ShotRecord>& shots) const;
  // Replaces the stored shot of the same game, end and number, else appends.
  void addShot(const ShotRecord& shot);
  // A delivery as the live screen records it: the shot (replacing the stored one of the same
  // delivery) and, when `positions` are given, the delivery's stone positions replaced by them,
  // written as one change (a kill leaves both or neither). Lists whose file must be written
  // whole are written one after the other.
  void recordDelivery(const ShotRecord& shot, const std::vector<StonePosition>& positions);
  // Removes the delivery's shot and its stone positions, as one change where both go in place.
  void deleteShot(const QString& gameId, std::int64_t endNumber, std::int64_t shotNumber);
  // Mixed doubles: removes the game's power-play markers of that end (shot number 0, category
  // "power_play"). The classic store keeps none and does nothing.
  void deletePowerPlayMarker(const QString& gameId, std::int64_t endNumber);

  // Stone positions.
  std::vector<StonePosition> loadStonePositions(bool strict = false);
  // The positions of one game, read leniently, without copying the others (read alone, as the
  // shots of a few games are).
  std::vector<StonePosition> loadStonePositionsOfGame(const QString& gameId);
  // The first stored position of each game, in the order of the list, read through the list's
  // index of games without the other records; nothing when no index fits the list.
  std::optional<std::vector<StonePosition>> firstStonePositionsOfGames();
  // The positions of these games, read in the mode asked, without copying the others.
  std::vector<StonePosition> loadStonePositionsOfGames(const QSet<QString>& gameIds, bool strict);
  void saveStonePositions(std::vector<StonePosition> positions);
  // The same write with the text made ahead by `encodeStonePositions` from these positions.
  void saveStonePositions(std::vector<StonePosition> positions, EncodedList encoded);
  [[nodiscard]] static EncodedList encodeStonePositions(const std::vector<StonePosition>& positions);
  // As for the shots: the versioned read and the write only while the list is that version.
  std::vector<StonePosition> loadStonePositionsVersioned(bool strict, std::uint64_t& version);
  std::uint64_t stonePositionsVersion(bool strict);
  bool saveStonePositionsIfUnchanged(std::uint64_t version, std::vector<StonePosition> positions,
                                     EncodedList encoded, std::optional<bool> normalisedAhead = std::nullopt);
  [[nodiscard]] bool normaliseStonePositionsAhead(std::vector<StonePosition>& positions) const;
  // Appends; positions already stored for the same shot stay.
  void addStonePositions(const std::vector<StonePosition>& positions);
  // One delivery's snapshot: drops the positions stored for it and adds these, in one write.
  void replaceStonePositions(const QString& gameId, std::int64_t endNumber, std::int64_t shotNumber,
                             const std::vector<StonePosition>& positions);

  // Announces on the store's thread a write of the shots (or, `stones`, the stone positions)
  // made quietly on another thread (see saveShotsIfUnchanged); callable from any thread.
  void announceListWrittenElsewhere(bool stones);
  // While records of older versions may still hold their stone and shot points in fractions of
  // the board only (their conversion to metres runs behind the window), the reads of a few games
  // (`loadShotsOfGames`, `loadStonePositionsOfGame`) give each such game's records converted as
  // the conversion writes them; off, they give what is stored. Callable from any thread.
  void setConvertingOldRecords(bool on);
  // The games' creation times, as given at construction (the conversion of old records reads them).
  CreationTimes loadRawGameCreatedAt();

  // Removes every shot and stone position of these games.
  void removeOfGames(const QSet<QString>& gameIds);
  // That removal made ahead on any thread, changing nothing: both lists read, the games' records
  // left out, their texts made and written and flushed beside the lists. `calledOff` is asked
  // between the steps; once it answers true nothing more is made.
  struct RemovalAhead {
    std::uint64_t shotsVersion = 0;
    std::vector<ShotRecord> shots;
    EncodedList shotsText;
    bool shotsNormalised = false;
    std::unique_ptr<AtomicFile::Prepared> shotsFile;
    std::uint64_t stonesVersion = 0;
    std::vector<StonePosition> stones;
    EncodedList stonesText;
    bool stonesNormalised = false;
    std::unique_ptr<AtomicFile::Prepared> stonesFile;
    // The lists as they were read, held so that their records are let go where this is, not
    // where the lists change.
    std::shared_ptr<const std::vector<ShotRecord>> shotsBefore;
    std::shared_ptr<const std::vector<StonePosition>> stonesBefore;
    bool complete = false;
  };
  [[nodiscard]] std::unique_ptr<RemovalAhead> prepareRemovalOfGames(
      const QSet<QString>& gameIds, const std::function<bool()>& calledOff = {});
  // The removal with what was made ahead: each list whose version is still the one it was made
  // from only has its file put in place; one changed since is changed here as without it.
  void removeOfGames(const QSet<QString>& gameIds, RemovalAhead& ahead);
  // Tells that a game new to the store has no shots nor positions yet: its deliveries need not
  // wait for the lists while they are read ahead.
  void noteNewGame(const QString& gameId);

  // The reading ahead (see LocalStorage::preload), list by list.
  enum class List { shots, stones };
  // Until each list is in memory, a new delivery is appended without waiting for it.
  void expectReadAhead();
  // Reads the list (leniently) and counts its keys.
  void readAhead(List list);
  // Writes the index of games beside the list when it is big and loaded and none fits it yet.
  void keepIndex(List list) noexcept;
  // The same unless a reading on another thread holds the list.
  void keepIndexUnlessHeld(List list) noexcept;
  // Reads both lists (leniently) into memory: a list that does not read throws here.
  void readBoth();
  // Forgets the lists held in memory, so that the next access reads the files.
  void forget();

 private:
  // How many games `loadShotsOfGames` reads alone at most.
  static constexpr qsizetype kGamesReadAlone = 8;

  // The shots of these games and the positions of one game, as stored.
  std::vector<ShotRecord> storedShotsOfGames(const QSet<QString>& gameIds);
  std::vector<StonePosition> storedStonePositionsOfGame(const QString& gameId);
  // The games' creation times while old records are converted on read; nothing otherwise.
  [[nodiscard]] std::shared_ptr<const CreationTimes> convertingOldRecords();
  // The records of `converting`'s games that have fractions of the board only, converted in
  // place as the conversion behind the window converts them; whether any changed.
  bool convertOldShots(std::vector<ShotRecord>& shots, const CreationTimes& converting);
  bool convertOldStones(std::vector<StonePosition>& stones, const CreationTimes& converting);
  // Shots of `converting`'s games without metres take those of the same shot stored converted
  // with the same fractions of the board; whether any did.
  bool carryConvertedShotsOver(std::vector<ShotRecord>& shots, const CreationTimes& converting);
  // While that conversion runs, a whole list saved from a copy read before the conversion wrote
  // it would put fractions back: its old records are converted as they go down. Whether any were.
  template <class T>
  bool convertBeforeSave(std::vector<T>& records);
  // Writes both planned tails as one change and takes them in; false (nothing written) when
  // either is missing. Throws StorageError.
  bool changeTogether(std::optional<CachedList<ShotRecord>::TailPlan> shots,
                      std::optional<CachedList<StonePosition>::TailPlan> stones);
  template <class T>
  void keepIndexOf(CachedList<T>& list) noexcept;
  template <class T>
  void keepIndexOfUnlessHeld(CachedList<T>& list) noexcept;

  TableContext _store;
  std::function<CreationTimes()> _creationTimes;
  CachedList<ShotRecord> _shotsFile;
  CachedList<StonePosition> _stonesFile;
  std::mutex _convertingLock;
  bool _convertingOn = false;
  // Read on first use while `_convertingOn`.
  std::shared_ptr<const CreationTimes> _converting;
};

}  // namespace brumora
