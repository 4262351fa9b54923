#pragma once

#include "storage/encoded_list.h"
#include "storage/game_runs_index.h"
#include "storage/list_files.h"
#include "storage/shared_records.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace brumora {

// The records of one list file, kept parsed in memory while the file is the version this store
// last read or wrote (same size and modification time); their text is not kept. Reads use the
// memory when the file is unchanged; strict ones only when that version was read whole or written
// by this store, else they read the file again. Memory changes only after a write has succeeded.
// The first call waits while the list is loading on another thread (see LocalStorage::preload).
// Records added at the end of a file that holds exactly the text our writer gives its records
// are written in place (only the new tail, see redo_journal.h); every other change rewrites the
// whole file. Either way the file ends up byte for byte as the whole-file writer writes them.
// Where each record's text ends in the file is kept while the file holds our text, so that a
// change to the last records (a delivery recorded again, an undo) rewrites only the tail.
// A list built with a key (e.g. one per delivery) counts its records per key, so that a keyed
// change finds its records without looking at the others.
// While a list is still to be read ahead (see expectReadAhead), records of a key the file holds
// none of are appended to the file without waiting for the read (see planKeyedAhead), and those
// of a key among the file's last records are rewritten so; the read takes the changes into
// memory, whether they were made before or after the version it parsed.
//
// `T` is a record that decodeRecords and writeRecordTo (list_decoder.h) are defined for.
//
// The member definitions are in cached_list_impl.h, which only the tables that keep a list file
// include (the build refuses it elsewhere); each record's list is compiled once, in its table.
template <class T>
class CachedList {
 public:
  // Applied to the records after every parse and save (e.g. de-duplication); returns whether
  // it changed them.
  using Normalise = bool (*)(std::vector<T>&);

  // What groups the records a keyed change replaces together (e.g. the positions of one
  // delivery); records of one group have one key, records of different groups rarely do.
  using KeyOf = std::uint64_t (*)(const T&);

  explicit CachedList(QString name, Normalise normalise = nullptr, KeyOf keyOf = nullptr)
      : _name(std::move(name)), _normalise(normalise), _keyOf(keyOf) {}

  [[nodiscard]] const QString& name() const { return _name; }

  // Reads the records into memory in the mode asked, unless memory holds them already. An
  // element that is not an object or that the record reader rejects throws in both modes.
  // What memory holds leaves the list only as a copy or a share taken under its lock (`share`,
  // `copy`, `pick`): another thread may replace it at any time.
  void load(ListFiles& files, bool strict = false);

  // The records, read in the mode asked, as a share that stays as it is while held: a change
  // made meanwhile changes a copy. Safe to hold across threads and changes.
  std::shared_ptr<const std::vector<T>> share(ListFiles& files, bool strict = false);

  // The records in memory as they are, without looking at the file: those last read or written
  // (none before the first read). As `share`, they stay as they are while held.
  std::shared_ptr<const std::vector<T>> held();

  // A copy of the records, read in the mode asked, made before another thread can change them.
  std::vector<T> copy(ListFiles& files, bool strict = false);

  // Copies of the records `keep` selects, read in the mode asked. The list is not changed
  // meanwhile, so this may run on another thread than the writes.
  template <class Pred>
  std::vector<T> pick(ListFiles& files, bool strict, Pred keep);

  // Writes exactly `records`.
  void save(ListFiles& files, std::vector<T> records);

  // The text `save` writes for `records`; needs no lock, so it may be made on any thread.
  [[nodiscard]] static EncodedList encodeList(const std::vector<T>& records);

  // Writes exactly `records`, whose text `encoded` is (made by `encodeList` from these records).
  // An `encoded` without text: the text is written as it is made, never whole in memory.
  void save(ListFiles& files, std::vector<T> records, EncodedList encoded);

  // A copy of the records as `copy` makes it, with the version of the list it was made from
  // (see saveIfUnchanged).
  std::vector<T> copyVersioned(ListFiles& files, bool strict, std::uint64_t& version);

  // The version `copyVersioned` would answer now, without copying the records: equal versions
  // hold equal records.
  std::uint64_t version(ListFiles& files, bool strict);

  // As `save` with a text made ahead, but only while the list is still the version `version`:
  // nothing written to it since, by this store or another program. Answers whether it wrote.
  // For a list changed from a copy on another thread and saved there: whatever was stored
  // meanwhile is never replaced (the caller then changes the list anew). An `encoded` without
  // text is made as it is written, as for `save`. With `normalisedAhead`, the records were
  // given the list's normalisation after their text was made (normaliseAhead, which answered it):
  // the save does not apply it again.
  bool saveIfUnchanged(ListFiles& files, std::uint64_t version, std::vector<T> records,
                       EncodedList encoded, std::optional<bool> normalisedAhead = std::nullopt);

  // The normalisation a save applies to the records after writing them, applied ahead on any
  // thread; whether it changed them.
  [[nodiscard]] bool normaliseAhead(std::vector<T>& records) const {
    return _normalise != nullptr && _normalise(records);
  }

  // Appends to the stored list (read leniently) and writes it.
  void append(ListFiles& files, std::span<const T> more);

  // Drops the records of the stored list (read leniently) that `drop` selects and appends
  // `more`, in one write. With nothing to drop (a delivery recorded the first time) this is an
  // append.
  template <class Pred>
  void replaceIf(ListFiles& files, Pred drop, std::span<const T> more);

  // Replaces the record at `index` of the current list and writes it.
  void replaceAt(ListFiles& files, size_t index, const T& record);

  // Keeps the records of the stored list (read leniently) for which `drop` is false, and writes
  // the list (also when nothing was dropped). Returns how many were dropped.
  template <class Pred>
  size_t removeIf(ListFiles& files, Pred drop);

  // Changes the records of one key (the list must have been made with a key function): `change`
  // gets the stored records from the first record of the key on, in order, and returns nothing;
  // what it leaves in the vector takes their place at the end of the list. Records of other keys
  // among them must be kept by `change`. Without records of the key the vector is empty and what
  // `change` puts into it is appended. Only the changed tail is written when the file holds our
  // text and the tail is a small part of it; otherwise the whole list is written.
  template <class Change>
  void changeKeyed(ListFiles& files, std::uint64_t key, Change change);

  // Reads the list (leniently) and counts its keys now, so that the first keyed change need not.
  void prepareKeys(ListFiles& files);

  // The records of these games, in the list's order, from memory when the list is loaded and the
  // file unchanged (found through where each game's records lie in memory, without looking at
  // the others); nothing when it is not, or while it is being loaded on another thread (never
  // waits).
  std::optional<std::vector<T>> gamesIfLoaded(ListFiles& files, const std::vector<QString>& gameIds);

  // Calls `visit(record, begin, end)` for each record with where its text lies in the file
  // (from its first byte to just after its last), when the list is loaded, the file unchanged
  // and holding our text; returns the file's stamp then, else nothing. A long list is visited a
  // block of records at a time, the lock let go between blocks: changes made meanwhile to records
  // not yet visited are seen (the stamp returned is the file after them); one to a record
  // already visited gives nothing.
  template <class Visit>
  std::optional<FileStamp> visitSpans(ListFiles& files, Visit visit);

  // Tells that the list is about to be read on another thread. Until it is in memory, a delivery's
  // records may be changed without waiting for it (appendAhead, planKeyedAhead), and games can be
  // read alone (ofGamesAhead), through the list's index of games or, for games added meanwhile,
  // from what was appended. Never waits: a list read or written on another thread meanwhile is
  // left as it is.
  void expectReadAhead();

  // Tells, while the list is read ahead, that the file holds no record of the game (one just
  // added): its records are then those appended ahead, found without the index of games.
  void noteNewGame(ListFiles& files, const QString& gameId);

  // A change of the list's last records made ready without writing it (see planKeyed and
  // planKeyedAhead): the file is to keep its first keep() bytes and end with text(); an empty
  // plan changes nothing.
  // While a plan lives the list is held as it is; commit takes the change into memory once the
  // file holds it, dropping the plan lets it go unchanged. Several lists' plans can so be written
  // as one change (ListFiles::appendTails).
  class TailPlan {
   public:
    [[nodiscard]] std::int64_t keep() const { return _keep; }
    [[nodiscard]] const std::string& text() const { return _text; }
    [[nodiscard]] bool empty() const { return _text.empty(); }

   private:
    friend class CachedList;
    std::unique_lock<std::mutex> _held;
    bool _ahead = false;  // changed ahead of the read
    size_t _first = 0;    // loaded: the records from this one on are replaced by `_tail`;
                          // ahead: the appends from this one on are
    size_t _removed = 0;  // ahead: how many records those appends held
    std::vector<T> _tail;
    std::vector<std::int64_t> _ends;  // where the records of `_tail` end in the file
    std::int64_t _keep = 0;
    std::string _text;
  };

  // While the list is read ahead and not yet in memory: changes the records of `key` (of the game
  // `gameId`) without waiting for the read, as changeKeyed does, and returns true. False when
  // that cannot be done so (see planKeyedAhead): the caller then changes the list as usual.
  template <class Change>
  bool changeKeyedAhead(ListFiles& files, const QString& gameId, std::uint64_t key, Change change);

  // A change of the records of one key made ready without writing, while the list is read ahead
  // and not yet in memory: possible when the key's records all lie in what was appended ahead
  // (found through the index of games, or known for a game added meanwhile), or among the file's
  // last stored records (found through the index of games; those from the key's first one on are
  // then rewritten, see rebaseAhead). While the read is taking those bytes without the lock, this
  // waits until it has taken them. `change` gets the records
  // appended from the first of the key on (those of other keys among them must be kept, as for
  // changeKeyed), or none when the key has none; it returns false to give up. Nothing when it
  // does not apply; an empty plan when there is nothing to change.
  template <class Change>
  std::optional<TailPlan> planKeyedAhead(ListFiles& files, const QString& gameId,
                                         std::uint64_t key, Change change);

  // The change of the records of one key as changeKeyed makes it, made ready without writing;
  // an empty plan when there is nothing to change, nothing when only a write of the whole list
  // would do (changeKeyed then writes it).
  template <class Change>
  std::optional<TailPlan> planKeyed(ListFiles& files, std::uint64_t key, Change change);

  // Takes a plan's change into memory once the file holds it (`stamp`: the file after it).
  void commit(TailPlan plan, const FileStamp& stamp);

  // The records of these games while the list is read ahead and not yet in memory (with those
  // appended ahead); nothing when the list's index of games does not serve.
  std::optional<std::vector<T>> ofGamesAhead(ListFiles& files, const std::vector<QString>& gameIds);

  // While the list is still to be read (the read called off at quit): writes the index of games
  // beside the file when one fitted it before the changes ahead, grown by the records appended
  // ahead, so that the next start reads a game alone still. Returns whether it wrote one. Throws
  // StorageError.
  bool keepIndexAhead(ListFiles& files);

  // Forgets everything, so that the next access reads the file.
  void invalidate();

  // Whether another thread reads or writes the list at this moment.
  [[nodiscard]] bool heldElsewhere();

  // Forgets everything without freeing the records' memory (kept reachable to the process's
  // end): for a process about to end, which would otherwise free them one by one.
  void leaveToExit();

 private:
  // The indexes of the records `drop` does not select, in order.
  template <class Pred>
  [[nodiscard]] std::vector<size_t> keptIndexes(Pred drop) const;

  // Appends to the loaded list; the caller holds the lock.
  void appendLoaded(ListFiles& files, std::span<const T> more);

  // Whether `_ends` tells where each record of the file ends.
  [[nodiscard]] bool knowsEnds() const;

  // The list becomes its first `first` records followed by `tail`, in one write; memory changes
  // only once it has succeeded. The caller holds the lock.
  void rewriteFrom(ListFiles& files, size_t first, std::vector<T> tail);

  // The bytes of the file before the text of its record `first` (with the "," before it).
  [[nodiscard]] std::int64_t keepBefore(size_t first) const;

  // Whether the file's bytes after `keep` are rewritten in place: the replaced bytes go through
  // the redo record too, which is only worth it for a tail.
  [[nodiscard]] bool tailInPlace(std::int64_t keep) const;

  // The text that follows the first `keep` bytes: the records (after a "," when records come
  // before them), then "]"; `ends` tells where each record ends in the file.
  static std::string encodeTail(bool afterRecords, const std::vector<T>& tail, std::int64_t keep,
                                std::vector<std::int64_t>& ends);

  // After the tail was written in place: memory holds what the file holds.
  void commitTail(size_t first, std::vector<T> tail, const std::vector<std::int64_t>& tailEnds,
                  const FileStamp& stamp);

  void replaceTail(size_t first, std::vector<T> tail, const FileStamp& stamp);

  // The index of the first record of the key, or the list's size when there is none; looks
  // from the end, where a delivery's records usually are. The keys must be counted.
  [[nodiscard]] size_t firstOfKey(std::uint64_t key) const;

  // `stoppable`: a quit asked of this thread's reading (json::StopParsing) calls the count off,
  // leaving the keys to be counted when first needed.
  void ensureKeys(bool stoppable = false);

  void uncount(std::uint64_t key);

  // After a write of the whole list: memory holds what the file holds.
  void wroteWhole(std::vector<std::int64_t> ends, const FileStamp& stamp);

  void reset();

  // Whether changes ahead can be made: the first time, looks at the file (no interrupted change
  // waits in it, it closes a list with "]", whether an index of games fits it); then, that the
  // file is still as the changes ahead left it. The caller holds `_fileLock`.
  bool aheadUsable(ListFiles& files);

  // How many of the file's first bytes no change ahead rewrites: those before the "]" that closed
  // the list when the changes ahead began (each one keeps at least those). Every other change
  // holds `_lock`, which the read holds too. The caller holds `_fileLock`.
  std::int64_t unchangedAhead(ListFiles& files);

  // Where the list in the file closes: the offset of its last "]" and whether the list is empty;
  // nothing when the file does not start and end like a list.
  static std::optional<std::pair<std::int64_t, bool>> listClosing(const QString& path,
                                                                  const FileStamp& stamp);

  // Where the list closes now, while changes ahead can be made. The caller holds `_fileLock`.
  [[nodiscard]] std::int64_t closingAhead() const;

  // The records of these games as the file held them before the first change ahead, read
  // through the index of games (none for games added meanwhile), followed by those appended
  // ahead. The caller holds `_fileLock`.
  std::optional<std::vector<T>> ofGamesAheadLocked(ListFiles& files,
                                                    const std::vector<QString>& gameIds);

  // Where the `count` records of the key that lie before the appends ahead begin in the file:
  // the offset of the "," before the first of them, found through the index of games, when they
  // lie among the file's last kAheadRewrite bytes and the file holds the writer's text there.
  // The caller holds `_fileLock`.
  std::optional<std::int64_t> firstOfKeyAhead(ListFiles& files, const QString& gameId,
                                              std::uint64_t key, size_t count);

  // Takes the records of the file from `at` (a "," before a record) up to where the list closed
  // before the changes ahead for records appended ahead, so that a change ahead may rewrite them;
  // false when they are not the writer's text of records. The caller has kept the read short of
  // `at` (see UnlockedReach) and holds `_fileLock`.
  bool rebaseAhead(ListFiles& files, std::int64_t at);

  // Ends the time of changes ahead: the list is in memory. The changes made after the version
  // that was read (the one `readAt` tells, nothing when unknown) are made to `_records` (and
  // `_ends`) too when `merge`; returns the stamp the file has after them, or nothing when there
  // were none or memory cannot follow them.
  std::optional<FileStamp> endAhead(std::optional<std::uint64_t> readAt, bool merge);

  // Whether the known ends of the records reach the "]" at `closing`.
  [[nodiscard]] bool knowsEndsUpTo(std::int64_t closing) const;

  // With `countKeys`, the keys are counted before the list is taken out of the time of changes
  // ahead, so that a delivery made meanwhile does not wait for the count.
  void refresh(ListFiles& files, bool strict, bool countKeys = false);

  // Records from `first` on were replaced, removed or put there (see visitSpans, gameRuns).
  void changedFrom(size_t first) {
    _changedFrom = std::min(_changedFrom, first);
    _runsUpTo = std::min(_runsUpTo, first);
  }

  // Makes `_gameRuns` tell where every record's game lies in `_records`. The caller holds `_lock`.
  void extendGameRuns();

  // Whether a list's text read in blocks is what the writer gives its records: each block of
  // records (the first from `first` on) compared with its text at `at` in the file as it comes.
  struct OurTextCheck {
    bool ours = false;
    std::int64_t next = 1;            // where the next block's text must start
    std::vector<std::int64_t> ends;   // where each record's text ends
    void compare(std::size_t first, std::span<const T> block, std::int64_t at,
                 std::string_view text);
  };

  // Whether `bytes` are what the writer gives the records, compared record by record; notes
  // where each record ends.
  [[nodiscard]] bool holdsOurText(std::string_view bytes);

  // The list's text: "[", the records joined by ",", "]"; with `ends`, where each record ends.
  template <class Pick>
  static std::string encode(size_t count, Pick pick, std::vector<std::int64_t>* ends = nullptr);

  // Encodes the records in order as blocks of the list's text ("," before every record but the
  // first), handing each block with where its records end (from the block's start) to `consume`
  // in order, on this thread, until it returns false; returns whether it always returned true.
  // A long list's blocks are encoded a few at a time side by side (the records are only read).
  template <class Pick, class Consume>
  static bool encodeInBlocks(size_t count, Pick pick, Consume consume);

  void setStamp(const FileStamp& stamp);

  // The copy `copy` answers; the caller holds the lock and has refreshed the list.
  std::vector<T> copyLoaded() const;

  // `save` with the lock held.
  void saveLocked(ListFiles& files, std::vector<T> records, EncodedList encoded,
                  std::optional<bool> normalisedAhead = std::nullopt);

  // Records encoded together by one thread, and the threads a long list's text is encoded on.
  static constexpr size_t kEncodeBlock = 8192;
  static constexpr size_t kEncodeThreads = 4;
  // A text made ahead is written in pieces this long (see saveLocked).
  static constexpr size_t kWritePiece = size_t{4} << 20;
  // Records visited under one hold of the lock (see visitSpans).
  static constexpr size_t kVisitBlock = 32768;

  // A tail this long is rewritten in place even in a short file.
  static constexpr std::int64_t kSmallTail = 64 * 1024;
  // The most of a file's stored records a change ahead of the read rewrites (see rebaseAhead):
  // they are read, checked and written on the caller's thread.
  static constexpr std::int64_t kAheadRewrite = std::int64_t{2} << 20;

  QString _name;
  Normalise _normalise;
  KeyOf _keyOf;
  bool _valid = false;
  bool _readable = false;  // the version in memory was read whole or written by us
  std::uint64_t _version = 0;  // counts every change of what memory holds
  FileStamp _stamp;
  SharedRecords<T> _records;
  bool _fileHoldsText = false;  // the file's bytes are what the writer gives `_records`
  std::vector<std::int64_t> _ends;  // with `_fileHoldsText`: where each record's text ends
  std::unordered_map<std::uint64_t, std::uint32_t> _keyCounts;  // records per key
  bool _keysValid = false;
  // Where each game's records lie in `_records`: runs of consecutive indexes [first, end), in
  // order. They describe the records before `_runsUpTo`; those from there up to `_runsBuiltTo`
  // have changed since they were noted.
  struct Run {
    size_t first = 0;
    size_t end = 0;
  };
  QHash<QString, std::vector<Run>> _gameRuns;
  size_t _runsUpTo = 0;
  size_t _runsBuiltTo = 0;
  // Held by every call: a list loading on another thread at start makes its first caller wait.
  std::mutex _lock;
  // Held by visitSpans: one visit at a time, which alone looks at `_changedFrom`.
  std::mutex _visitLock;
  size_t _changedFrom = 0;  // the first record changed since the visit began

  // Records appended to the file ahead of the list's read, with where their text lies.
  struct AheadAppend {
    std::int64_t keep = 0;  // the bytes of the file kept before them (up to its "]")
    std::vector<T> records;
    std::vector<std::int64_t> ends;
  };
  // Held while the file's bytes are read and while records are appended ahead, never while
  // parsing; guards the members below.
  std::mutex _fileLock;
  std::atomic<bool> _ahead{false};  // the list is still to be read ahead
  UnlockedReach _reach;             // how far the read has gone without `_fileLock`
  bool _aheadTried = false;         // the file was looked at (see aheadUsable)
  bool _aheadUsed = false;          // changes ahead can be made
  std::int64_t _aheadBaseKeep = 0;  // where the list closed before the first change ahead
  bool _aheadBaseEmpty = false;     // it was empty then
  std::optional<GameRunsIndex> _aheadIndex;
  // Without a fitting index: the file as first looked at, for an index found from its bytes when
  // a stored game is first read ahead (once); `_aheadScanned` once that one serves.
  std::optional<GameRunsIndex> _aheadUnscanned;
  bool _aheadScanned = false;
  QSet<QString> _aheadNewGames;  // games the file held no record of before the changes ahead
  FileStamp _aheadStamp;  // the file as first looked at or as the last change ahead left it
  std::vector<AheadAppend> _aheadAppends;  // those still in the file, in order
  // Every change ahead in order, for the read to make those after the version it parsed.
  static constexpr size_t kNoAppend = static_cast<size_t>(-1);
  struct AheadEvent {
    std::uint64_t sequence = 0;
    size_t append = kNoAppend;  // its append in `_aheadLog`, or none: the last append undone
    size_t removed = 0;         // for an undo: how many records it took off the end
    FileStamp stamp;            // the file after it
  };
  std::vector<AheadAppend> _aheadLog;
  std::vector<AheadEvent> _aheadEvents;
  std::uint64_t _aheadSequence = 0;
};

}  // namespace brumora
