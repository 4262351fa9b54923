#pragma once

#include "json/parse_stop.h"
#include "storage/game_runs_index.h"
#include "storage/list_decoder.h"
#include "storage/encoded_list.h"
#include "storage/list_files.h"
#include "storage/redo_journal.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QString>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <limits>
#include <optional>
#include <unordered_map>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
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
// none of are appended to the file without waiting for the read (see appendAhead); the read takes
// them into memory, whether they were appended before or after the version it parsed.
//
// `T` is a record that decodeRecords and writeRecordTo (list_decoder.h) are defined for.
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

  // The records, read in the mode asked. An element that is not an object or that the record
  // reader rejects throws in both modes. The answer is the list's own memory, which a read on
  // another thread may replace (after another program changed the file): a list that other
  // threads read too is read through `copy` or `pick`.
  const std::vector<T>& view(ListFiles& files, bool strict = false) {
    const std::lock_guard guard(_lock);
    refresh(files, strict);
    return _records;
  }

  // A copy of the records, read in the mode asked, made before another thread can change them.
  std::vector<T> copy(ListFiles& files, bool strict = false) {
    const std::lock_guard guard(_lock);
    refresh(files, strict);
    return _records;
  }

  // Copies of the records `keep` selects, read in the mode asked. The list is not changed
  // meanwhile, so this may run on another thread than the writes.
  template <class Pred>
  std::vector<T> pick(ListFiles& files, bool strict, Pred keep) {
    const std::lock_guard guard(_lock);
    refresh(files, strict);
    std::vector<T> out;
    for (const T& record : _records) {
      if (keep(record)) out.push_back(record);
    }
    return out;
  }

  // Writes exactly `records`.
  void save(ListFiles& files, std::vector<T> records) {
    EncodedList encoded = encodeList(records);
    save(files, std::move(records), std::move(encoded));
  }

  // The text `save` writes for `records`; needs no lock, so it may be made on any thread.
  [[nodiscard]] static EncodedList encodeList(const std::vector<T>& records) {
    EncodedList encoded;
    encoded.text =
        encode(records.size(), [&](size_t i) -> const T& { return records[i]; }, &encoded.ends);
    return encoded;
  }

  // Writes exactly `records`, whose text `encoded` is (made by `encodeList` from these records).
  void save(ListFiles& files, std::vector<T> records, EncodedList encoded) {
    const std::lock_guard guard(_lock);
    std::vector<std::int64_t> ends = std::move(encoded.ends);
    const std::string text = std::move(encoded.text);
    const FileStamp stamp = files.write(_name, text);
    // Memory holds the list as a load gives it; its text then no longer matches the file's.
    const bool changed = _normalise != nullptr && _normalise(records);
    _records = std::move(records);
    _fileHoldsText = !changed;
    _ends = changed ? std::vector<std::int64_t>{} : std::move(ends);
    _keysValid = false;
    setStamp(stamp);
    // The file holds exactly these records now, whatever was changed ahead of a read.
    if (_ahead.load()) (void)endAhead(std::nullopt, false);
  }

  // Appends to the stored list (read leniently) and writes it.
  void append(ListFiles& files, std::span<const T> more) {
    const std::lock_guard guard(_lock);
    refresh(files, false);
    appendLoaded(files, more);
  }

  // Drops the records of the stored list (read leniently) that `drop` selects and appends
  // `more`, in one write. With nothing to drop (a delivery recorded the first time) this is an
  // append.
  template <class Pred>
  void replaceIf(ListFiles& files, Pred drop, std::span<const T> more) {
    const std::lock_guard guard(_lock);
    refresh(files, false);
    std::vector<size_t> kept;
    kept.reserve(_records.size());
    for (size_t i = 0; i < _records.size(); ++i) {
      if (!drop(std::as_const(_records[i]))) kept.push_back(i);
    }
    if (kept.size() == _records.size()) {
      appendLoaded(files, more);
      return;
    }
    const size_t keptCount = kept.size();
    std::vector<std::int64_t> ends;
    const FileStamp stamp = files.write(
        _name, encode(
                   keptCount + more.size(),
                   [&](size_t i) -> const T& {
                     return i < keptCount ? _records[kept[i]] : more[i - keptCount];
                   },
                   &ends));
    std::vector<T> records;
    records.reserve(keptCount + more.size());
    for (const size_t i : kept) records.push_back(std::move(_records[i]));
    records.insert(records.end(), more.begin(), more.end());
    _records = std::move(records);
    wroteWhole(std::move(ends), stamp);
  }

  // Replaces the record at `index` of the current list and writes it.
  void replaceAt(ListFiles& files, size_t index, const T& record) {
    const std::lock_guard guard(_lock);
    std::vector<std::int64_t> ends;
    const FileStamp stamp = files.write(
        _name, encode(
                   _records.size(),
                   [&](size_t i) -> const T& { return i == index ? record : _records[i]; },
                   &ends));
    _records[index] = record;
    wroteWhole(std::move(ends), stamp);
  }

  // Keeps the records of the stored list (read leniently) for which `drop` is false, and writes
  // the list (also when nothing was dropped). Returns how many were dropped.
  template <class Pred>
  size_t removeIf(ListFiles& files, Pred drop) {
    const std::lock_guard guard(_lock);
    refresh(files, false);
    std::vector<size_t> kept;
    kept.reserve(_records.size());
    for (size_t i = 0; i < _records.size(); ++i) {
      if (!drop(std::as_const(_records[i]))) kept.push_back(i);
    }
    std::vector<std::int64_t> ends;
    const FileStamp stamp = files.write(
        _name,
        encode(kept.size(), [&](size_t i) -> const T& { return _records[kept[i]]; }, &ends));
    const size_t dropped = _records.size() - kept.size();
    std::vector<T> records;
    records.reserve(kept.size());
    for (const size_t i : kept) records.push_back(std::move(_records[i]));
    _records = std::move(records);
    wroteWhole(std::move(ends), stamp);
    return dropped;
  }

  // Changes the records of one key (the list must have been made with a key function): `change`
  // gets the stored records from the first record of the key on, in order, and returns nothing;
  // what it leaves in the vector takes their place at the end of the list. Records of other keys
  // among them must be kept by `change`. Without records of the key the vector is empty and what
  // `change` puts into it is appended. Only the changed tail is written when the file holds our
  // text and the tail is a small part of it; otherwise the whole list is written.
  template <class Change>
  void changeKeyed(ListFiles& files, std::uint64_t key, Change change) {
    const std::lock_guard guard(_lock);
    refresh(files, false);
    ensureKeys();
    const size_t first = firstOfKey(key);
    std::vector<T> tail(_records.begin() + static_cast<std::ptrdiff_t>(first), _records.end());
    change(tail);
    if (first == _records.size() && tail.empty()) return;  // nothing stored, nothing to add
    rewriteFrom(files, first, std::move(tail));
  }

  // Reads the list (leniently) and counts its keys now, so that the first keyed change need not.
  void prepareKeys(ListFiles& files) {
    const std::lock_guard guard(_lock);
    refresh(files, false);
    ensureKeys();
  }

  // The records `keep` selects, from memory when the list is loaded and the file unchanged;
  // nothing when it is not, or while it is being loaded on another thread (never waits).
  template <class Pred>
  std::optional<std::vector<T>> selectIfLoaded(ListFiles& files, Pred keep) {
    const std::unique_lock guard(_lock, std::try_to_lock);
    if (!guard.owns_lock() || !_valid || files.stamp(_name) != _stamp) return std::nullopt;
    std::vector<T> out;
    for (const T& record : _records) {
      if (keep(record)) out.push_back(record);
    }
    return out;
  }

  // Calls `visit(record, begin, end)` for each record with where its text lies in the file
  // (from its first byte to just after its last), when the list is loaded, the file unchanged
  // and holding our text; returns the file's stamp then, else nothing.
  template <class Visit>
  std::optional<FileStamp> visitSpans(ListFiles& files, Visit visit) {
    const std::lock_guard guard(_lock);
    if (!_valid || !knowsEnds() || files.stamp(_name) != _stamp) return std::nullopt;
    for (size_t i = 0; i < _records.size(); ++i) {
      visit(std::as_const(_records[i]), i == 0 ? std::int64_t{1} : _ends[i - 1] + 1, _ends[i]);
    }
    return _stamp;
  }

  // Tells that the list is about to be read on another thread. Until it is in memory, a delivery's
  // records may be changed without waiting for it (appendAhead, planKeyedAhead), and games can be
  // read alone (ofGamesAhead), through the list's index of games or, for games added meanwhile,
  // from what was appended.
  void expectReadAhead() {
    const std::lock_guard guard(_lock);
    if (_valid) return;
    const std::lock_guard file(_fileLock);
    _ahead = true;
  }

  // Tells, while the list is read ahead, that the file holds no record of the game (one just
  // added): its records are then those appended ahead, found without the index of games.
  void noteNewGame(ListFiles& files, const QString& gameId) {
    if (!_ahead.load()) return;
    const std::lock_guard file(_fileLock);
    if (aheadUsable(files)) _aheadNewGames.insert(gameId);
  }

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
  bool changeKeyedAhead(ListFiles& files, const QString& gameId, std::uint64_t key, Change change) {
    std::optional<TailPlan> plan = planKeyedAhead(files, gameId, key, [&](std::vector<T>& tail) {
      change(tail);
      return true;
    });
    if (!plan) return false;
    if (plan->empty()) return true;
    const FileStamp stamp = files.appendTail(_name, plan->keep(), plan->text());
    commit(std::move(*plan), stamp);
    return true;
  }

  // A change of the records of one key made ready without writing, while the list is read ahead
  // and not yet in memory: possible when none of the key's records lie in the file as it was
  // before the first change ahead (found through the index of games, or known for a game added
  // meanwhile), so that they all lie in what was appended ahead. `change` gets the records
  // appended from the first of the key on (those of other keys among them must be kept, as for
  // changeKeyed), or none when the key has none; it returns false to give up. Nothing when it
  // does not apply; an empty plan when there is nothing to change.
  template <class Change>
  std::optional<TailPlan> planKeyedAhead(ListFiles& files, const QString& gameId,
                                         std::uint64_t key, Change change) {
    if (!_ahead.load()) return std::nullopt;
    std::unique_lock file(_fileLock);
    const std::optional<std::vector<T>> stored = ofGamesAheadLocked(files, {gameId});
    if (!stored) return std::nullopt;
    const auto ofKey = [&](const T& record) { return _keyOf(record) == key; };
    const auto total = static_cast<size_t>(std::count_if(stored->begin(), stored->end(), ofKey));
    size_t first = _aheadAppends.size();
    size_t appended = 0;
    for (size_t i = 0; i < _aheadAppends.size(); ++i) {
      const auto& records = _aheadAppends[i].records;
      const auto n = static_cast<size_t>(std::count_if(records.begin(), records.end(), ofKey));
      if (n > 0 && first == _aheadAppends.size()) first = i;
      appended += n;
    }
    // Records of the key that lie before the appends: only a whole read tells where.
    if (appended != total) return std::nullopt;
    TailPlan plan;
    for (size_t i = first; i < _aheadAppends.size(); ++i) {
      const auto& records = _aheadAppends[i].records;
      plan._tail.insert(plan._tail.end(), records.begin(), records.end());
    }
    plan._removed = plan._tail.size();
    if (!change(plan._tail)) return std::nullopt;
    plan._held = std::move(file);
    if (plan._removed == 0 && plan._tail.empty()) return plan;
    plan._ahead = true;
    plan._first = first;
    // Records stand before the kept bytes unless the list was empty before the appends.
    const bool afterRecords = first > 0 || !_aheadBaseEmpty;
    plan._keep = first < _aheadAppends.size() ? _aheadAppends[first].keep : closingAhead();
    plan._text = encodeTail(afterRecords, plan._tail, plan._keep, plan._ends);
    return plan;
  }

  // The change of the records of one key as changeKeyed makes it, made ready without writing;
  // an empty plan when there is nothing to change, nothing when only a write of the whole list
  // would do (changeKeyed then writes it).
  template <class Change>
  std::optional<TailPlan> planKeyed(ListFiles& files, std::uint64_t key, Change change) {
    std::unique_lock guard(_lock);
    refresh(files, false);
    ensureKeys();
    const size_t first = firstOfKey(key);
    std::vector<T> tail(_records.begin() + static_cast<std::ptrdiff_t>(first), _records.end());
    change(tail);
    TailPlan plan;
    if (first == _records.size() && tail.empty()) {
      plan._held = std::move(guard);
      return plan;
    }
    const std::int64_t keep = keepBefore(first);
    if (!tailInPlace(keep)) return std::nullopt;
    plan._first = first;
    plan._keep = keep;
    plan._text = encodeTail(first > 0, tail, keep, plan._ends);
    plan._tail = std::move(tail);
    plan._held = std::move(guard);
    return plan;
  }

  // Takes a plan's change into memory once the file holds it (`stamp`: the file after it).
  void commit(TailPlan plan, const FileStamp& stamp) {
    if (plan.empty()) return;
    if (!plan._ahead) {
      commitTail(plan._first, std::move(plan._tail), plan._ends, stamp);
      return;
    }
    // For the read: the records taken off the end, then those put in their place.
    _aheadStamp = stamp;
    if (plan._removed > 0) {
      _aheadAppends.resize(plan._first);
      _aheadEvents.push_back({++_aheadSequence, kNoAppend, plan._removed, _aheadStamp});
    }
    if (!plan._tail.empty()) {
      _aheadAppends.push_back({plan._keep, std::move(plan._tail), std::move(plan._ends)});
      _aheadLog.push_back(_aheadAppends.back());
      _aheadEvents.push_back({++_aheadSequence, _aheadLog.size() - 1, 0, _aheadStamp});
    }
  }

  // The records of these games while the list is read ahead and not yet in memory (with those
  // appended ahead); nothing when the list's index of games does not serve.
  std::optional<std::vector<T>> ofGamesAhead(ListFiles& files, const std::vector<QString>& gameIds) {
    if (!_ahead.load()) return std::nullopt;
    const std::lock_guard file(_fileLock);
    return ofGamesAheadLocked(files, gameIds);
  }

  // While the list is still to be read (the read called off at quit): writes the index of games
  // beside the file when one fitted it before the changes ahead, grown by the records appended
  // ahead, so that the next start reads a game alone still. Returns whether it wrote one. Throws
  // StorageError.
  bool keepIndexAhead(ListFiles& files) {
    if (!_ahead.load()) return false;
    const std::lock_guard file(_fileLock);
    if (!_ahead.load() || !_aheadUsed || !_aheadIndex || _aheadAppends.empty() ||
        files.stamp(_name) != _aheadStamp) {
      return false;
    }
    const QString path = files.path(_name);
    std::optional<GameRunsIndex> index = _aheadIndex->grown(path);
    if (!index || index->listSize() != _aheadStamp.size) return false;
    for (const AheadAppend& append : _aheadAppends) {
      // Each record follows a ",": the list held records before the appends (it has an index).
      std::int64_t begin = append.keep + 1;
      for (size_t i = 0; i < append.records.size(); ++i) {
        index->add(append.records[i].gameId, begin, append.ends[i]);
        begin = append.ends[i] + 1;
      }
    }
    index->save(path);
    return true;
  }

  // Forgets everything, so that the next access reads the file.
  void invalidate() {
    const std::lock_guard guard(_lock);
    reset();
  }

 private:
  // Appends to the loaded list; the caller holds the lock.
  void appendLoaded(ListFiles& files, std::span<const T> more) {
    rewriteFrom(files, _records.size(), std::vector<T>(more.begin(), more.end()));
  }

  // Whether `_ends` tells where each record of the file ends.
  [[nodiscard]] bool knowsEnds() const {
    if (!_fileHoldsText || !_stamp.exists || _stamp.size < 2 || _ends.size() != _records.size()) {
      return false;
    }
    return _records.empty() ? _stamp.size == 2 : _ends.back() + 1 == _stamp.size;
  }

  // The list becomes its first `first` records followed by `tail`, in one write; memory changes
  // only once it has succeeded. The caller holds the lock.
  void rewriteFrom(ListFiles& files, size_t first, std::vector<T> tail) {
    const std::int64_t keep = keepBefore(first);
    if (tailInPlace(keep)) {
      std::vector<std::int64_t> ends;
      const std::string text = encodeTail(first > 0, tail, keep, ends);
      const FileStamp stamp = files.appendTail(_name, keep, text);
      commitTail(first, std::move(tail), ends, stamp);
      return;
    }
    std::vector<std::int64_t> ends;
    const size_t count = first + tail.size();
    const FileStamp stamp = files.write(
        _name, encode(
                   count,
                   [&](size_t i) -> const T& { return i < first ? _records[i] : tail[i - first]; },
                   &ends));
    _ends = std::move(ends);
    replaceTail(first, std::move(tail), stamp);
  }

  // The bytes of the file before the text of its record `first` (with the "," before it).
  [[nodiscard]] std::int64_t keepBefore(size_t first) const {
    return first == 0 ? 1 : (first <= _ends.size() ? _ends[first - 1] : std::int64_t{0});
  }

  // Whether the file's bytes after `keep` are rewritten in place: the replaced bytes go through
  // the redo record too, which is only worth it for a tail.
  [[nodiscard]] bool tailInPlace(std::int64_t keep) const {
    return knowsEnds() && (_stamp.size - keep) <= _stamp.size / 2 + kSmallTail;
  }

  // The text that follows the first `keep` bytes: the records (after a "," when records come
  // before them), then "]"; `ends` tells where each record ends in the file.
  static std::string encodeTail(bool afterRecords, const std::vector<T>& tail, std::int64_t keep,
                                std::vector<std::int64_t>& ends) {
    std::string text;
    ends.clear();
    ends.reserve(tail.size());
    for (size_t i = 0; i < tail.size(); ++i) {
      if (afterRecords || i > 0) text.push_back(',');
      writeRecordTo(text, tail[i]);
      ends.push_back(keep + static_cast<std::int64_t>(text.size()));
    }
    text.push_back(']');
    return text;
  }

  // After the tail was written in place: memory holds what the file holds.
  void commitTail(size_t first, std::vector<T> tail, const std::vector<std::int64_t>& tailEnds,
                  const FileStamp& stamp) {
    _ends.resize(first);
    _ends.insert(_ends.end(), tailEnds.begin(), tailEnds.end());
    replaceTail(first, std::move(tail), stamp);
  }

  void replaceTail(size_t first, std::vector<T> tail, const FileStamp& stamp) {
    if (_keysValid) {
      for (size_t i = first; i < _records.size(); ++i) uncount(_keyOf(_records[i]));
      for (const T& record : tail) ++_keyCounts[_keyOf(record)];
    }
    _records.erase(_records.begin() + static_cast<std::ptrdiff_t>(first), _records.end());
    _records.insert(_records.end(), std::make_move_iterator(tail.begin()),
                    std::make_move_iterator(tail.end()));
    _fileHoldsText = true;
    setStamp(stamp);
  }

  // The index of the first record of the key, or the list's size when there is none; looks
  // from the end, where a delivery's records usually are. The keys must be counted.
  [[nodiscard]] size_t firstOfKey(std::uint64_t key) const {
    const auto it = _keyCounts.find(key);
    size_t left = it == _keyCounts.end() ? 0 : it->second;
    size_t first = _records.size();
    for (size_t i = _records.size(); i-- > 0 && left > 0;) {
      if (_keyOf(_records[i]) == key) {
        first = i;
        --left;
      }
    }
    return first;
  }

  void ensureKeys() {
    if (_keysValid || _keyOf == nullptr) return;
    _keyCounts.clear();
    _keyCounts.reserve(_records.size() / 8 + 16);
    for (const T& record : _records) ++_keyCounts[_keyOf(record)];
    _keysValid = true;
  }

  void uncount(std::uint64_t key) {
    const auto it = _keyCounts.find(key);
    if (it == _keyCounts.end()) return;
    if (--it->second == 0) _keyCounts.erase(it);
  }

  // After a write of the whole list: memory holds what the file holds.
  void wroteWhole(std::vector<std::int64_t> ends, const FileStamp& stamp) {
    _ends = std::move(ends);
    _fileHoldsText = true;
    _keysValid = false;
    setStamp(stamp);
  }

  void reset() {
    _valid = false;
    _readable = false;
    _fileHoldsText = false;
    _keysValid = false;
    _records.clear();
    _ends.clear();
    _keyCounts.clear();
  }

  // Whether changes ahead can be made: the first time, looks at the file (no interrupted change
  // waits in it, it closes a list with "]", whether an index of games fits it); then, that the
  // file is still as the changes ahead left it. The caller holds `_fileLock`.
  bool aheadUsable(ListFiles& files) {
    if (!_aheadTried) {
      _aheadTried = true;
      // An interrupted change is completed by the first read; nothing is known of it before.
      if (files.changePending(_name)) return false;
      const FileStamp now = files.stamp(_name);
      const std::optional<std::pair<std::int64_t, bool>> closing = listClosing(files.path(_name), now);
      if (!closing) return false;
      _aheadBaseKeep = closing->first;
      _aheadBaseEmpty = closing->second;
      _aheadStamp = now;
      _aheadIndex = GameRunsIndex::loadFitting(files.path(_name));
      if (_aheadIndex && _aheadIndex->listSize() != now.size) _aheadIndex.reset();
      _aheadUsed = true;
    }
    if (!_aheadUsed) return false;
    // Written by other means since: nothing ahead is known of the file any more.
    if (files.stamp(_name) != _aheadStamp) {
      _aheadUsed = false;
      _aheadIndex.reset();
      return false;
    }
    return true;
  }

  // How many of the file's first bytes no change ahead rewrites: those before the "]" that closed
  // the list when the changes ahead began (each one keeps at least those). Every other change
  // holds `_lock`, which the read holds too. The caller holds `_fileLock`.
  std::int64_t unchangedAhead(ListFiles& files) {
    constexpr std::int64_t kWhole = std::numeric_limits<std::int64_t>::max();
    if (!_ahead.load()) return kWhole;
    // Looked at now when no change ahead has been made yet: none after this one rewrites more.
    // Not usable: no change ahead is made any more.
    return aheadUsable(files) ? _aheadBaseKeep : kWhole;
  }

  // Where the list in the file closes: the offset of its last "]" and whether the list is empty;
  // nothing when the file does not start and end like a list.
  static std::optional<std::pair<std::int64_t, bool>> listClosing(const QString& path,
                                                                  const FileStamp& stamp) {
    if (!stamp.exists || stamp.size < 2) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    constexpr std::string_view blanks = " \t\n\r\f\v";
    const QByteArray head = file.read(std::min<std::int64_t>(stamp.size, 256));
    const std::string_view h(head.constData(), static_cast<size_t>(head.size()));
    const size_t open = h.find_first_not_of(blanks);
    if (open == std::string_view::npos || h[open] != '[') return std::nullopt;
    const std::int64_t from = std::max<std::int64_t>(0, stamp.size - 256);
    if (!file.seek(from)) return std::nullopt;
    const QByteArray tail = file.read(stamp.size - from);
    if (tail.size() != stamp.size - from) return std::nullopt;
    const std::string_view t(tail.constData(), static_cast<size_t>(tail.size()));
    const size_t close = t.find_last_not_of(blanks);
    if (close == std::string_view::npos || t[close] != ']' || close == 0) return std::nullopt;
    const size_t before = t.find_last_not_of(blanks, close - 1);
    if (before == std::string_view::npos) return std::nullopt;
    const bool empty = t[before] == '[';
    // "[" closing at once must be the list's opening one.
    if (empty && from + static_cast<std::int64_t>(before) != static_cast<std::int64_t>(open)) {
      return std::nullopt;
    }
    return std::pair{from + static_cast<std::int64_t>(close), empty};
  }

  // Where the list closes now, while changes ahead can be made. The caller holds `_fileLock`.
  [[nodiscard]] std::int64_t closingAhead() const {
    // Our appends end the file with the "]".
    return _aheadAppends.empty() ? _aheadBaseKeep : _aheadStamp.size - 1;
  }

  // The records of these games as the file held them before the first change ahead, read
  // through the index of games (none for games added meanwhile), followed by those appended
  // ahead. The caller holds `_fileLock`.
  std::optional<std::vector<T>> ofGamesAheadLocked(ListFiles& files,
                                                    const std::vector<QString>& gameIds) {
    if (!_ahead.load() || !aheadUsable(files)) return std::nullopt;
    const QString path = files.path(_name);
    const auto wanted = [&](const T& record) {
      return std::find(gameIds.begin(), gameIds.end(), record.gameId) != gameIds.end();
    };
    std::vector<QString> stored;
    for (const QString& id : gameIds) {
      if (!_aheadNewGames.contains(id)) stored.push_back(id);
    }
    std::vector<T> out;
    if (!stored.empty()) {
      if (!_aheadIndex) return std::nullopt;
      const std::optional<std::string> text =
          _aheadIndex->readGames(path, stored, !_aheadAppends.empty());
      if (!text) return std::nullopt;
      try {
        out = decodeList<T>(*text, path.toStdString());
        // Records of other games: the index does not describe this file after all.
        if (!std::all_of(out.begin(), out.end(), wanted)) {
          _aheadIndex.reset();
          return std::nullopt;
        }
      } catch (const std::exception&) {
        _aheadIndex.reset();
        return std::nullopt;
      }
    }
    for (const AheadAppend& append : _aheadAppends) {
      for (const T& record : append.records) {
        if (wanted(record)) out.push_back(record);
      }
    }
    return out;
  }

  // Ends the time of changes ahead: the list is in memory. The changes made after the version
  // that was read (the one `readAt` tells, nothing when unknown) are made to `_records` (and
  // `_ends`) too when `merge`; returns the stamp the file has after them, or nothing when there
  // were none or memory cannot follow them.
  std::optional<FileStamp> endAhead(std::optional<std::uint64_t> readAt, bool merge) {
    const std::lock_guard file(_fileLock);
    _ahead = false;
    _aheadIndex.reset();
    std::optional<FileStamp> after;
    bool followed = readAt.has_value() && merge;
    for (AheadEvent& event : _aheadEvents) {
      if (readAt && event.sequence <= *readAt) continue;  // in the version read
      after = event.stamp;
      if (!followed) continue;
      if (event.append != kNoAppend) {
        AheadAppend& append = _aheadLog[event.append];
        if (_fileHoldsText && knowsEndsUpTo(append.keep)) {
          _ends.insert(_ends.end(), append.ends.begin(), append.ends.end());
        } else {
          _fileHoldsText = false;
          _ends.clear();
        }
        _records.insert(_records.end(), append.records.begin(), append.records.end());
      } else if (event.removed <= _records.size()) {
        _records.resize(_records.size() - event.removed);
        if (_ends.size() >= event.removed) _ends.resize(_ends.size() - event.removed);
      } else {
        followed = false;
      }
    }
    _aheadAppends.clear();
    _aheadLog.clear();
    _aheadEvents.clear();
    return followed ? after : std::nullopt;
  }

  // Whether the known ends of the records reach the "]" at `closing`.
  [[nodiscard]] bool knowsEndsUpTo(std::int64_t closing) const {
    if (_ends.size() != _records.size()) return false;
    return _records.empty() ? closing == 1 : _ends.back() == closing;
  }

  void refresh(ListFiles& files, bool strict) {
    if (_valid && (!strict || _readable) && files.stamp(_name) == _stamp) {
      if (_ahead.load()) (void)endAhead(std::nullopt, false);
      return;
    }
    std::optional<std::uint64_t> readAt;
    // The records are read straight from the text; the text is kept until its spans are noted.
    const std::string source = _name.toStdString();
    DecodedList<T> decoded;
    const ListRead read = [&] {
      try {
        return files.read(
            _name, strict, nullptr, &_fileLock, [&] { readAt = _aheadSequence; },
            [&](std::string_view text) { decoded = decodeRecords<T>(text, source); },
            [&] { return unchangedAhead(files); });
      } catch (const json::ParseStopped&) {
        // Called off at quit: what was changed ahead stays known (see keepIndexAhead).
        reset();
        throw;
      }
    }();
    std::vector<T> records = std::move(decoded.records);
    if (decoded.failure) {
      reset();
      (void)endAhead(std::nullopt, false);
      std::rethrow_exception(decoded.failure);
    }
    if (read.kind == ListRead::Kind::list) {
      // Room for a season of deliveries: the first one must not move every record.
      records.reserve(records.size() + records.size() / 16 + 256);
      files.noteReadable(_name, read.stamp);
    }
    const bool changed = _normalise != nullptr && _normalise(records);
    _records = std::move(records);
    _keysValid = false;
    _ends.clear();
    // Appends go in place only onto a file whose text is exactly ours.
    _fileHoldsText = read.kind == ListRead::Kind::list && !changed && holdsOurText(read.bytes);
    if (!_fileHoldsText) _ends.clear();
    _stamp = read.stamp;
    _valid = true;
    _readable = read.kind != ListRead::Kind::damaged;
    // Records appended ahead after the version read: in memory too when that version read as
    // a list; else the file differs from memory and the next access reads it again.
    const bool merge = read.kind == ListRead::Kind::list;
    if (const auto after = endAhead(readAt, merge)) {
      _stamp = *after;
      // Noted above for the version read, after those appends had noted theirs: the file as they
      // left it holds only records that read, so a whole write need not read it again.
      files.noteReadable(_name, *after);
    }
  }

  // Whether `bytes` are what the writer gives the records, compared record by record; notes
  // where each record ends.
  [[nodiscard]] bool holdsOurText(std::string_view bytes) {
    _ends.reserve(_records.size());
    if (bytes.empty() || bytes.front() != '[') return false;
    std::int64_t at = 1;
    const bool same = encodeInBlocks(
        _records.size(), [&](size_t i) -> const T& { return _records[i]; },
        [&](const std::string& piece, const std::vector<std::int64_t>& pieceEnds) {
          if (bytes.compare(static_cast<size_t>(at), piece.size(), piece) != 0) return false;
          for (const std::int64_t end : pieceEnds) _ends.push_back(at + end);
          at += static_cast<std::int64_t>(piece.size());
          return true;
        });
    return same && static_cast<size_t>(at) + 1 == bytes.size() &&
           bytes[static_cast<size_t>(at)] == ']';
  }

  // The list's text: "[", the records joined by ",", "]"; with `ends`, where each record ends.
  template <class Pick>
  static std::string encode(size_t count, Pick pick, std::vector<std::int64_t>* ends = nullptr) {
    std::string text;
    text.push_back('[');
    if (ends != nullptr) {
      ends->clear();
      ends->reserve(count);
    }
    size_t encoded = 0;
    encodeInBlocks(count, pick,
                   [&](const std::string& piece, const std::vector<std::int64_t>& pieceEnds) {
                     const auto offset = static_cast<std::int64_t>(text.size());
                     text += piece;
                     if (encoded == 0 && pieceEnds.size() < count) {
                       // Room for the whole list as the first block suggests, plus a little.
                       text.reserve(text.size() / pieceEnds.size() * (count + count / 16) + 2);
                     }
                     encoded += pieceEnds.size();
                     if (ends != nullptr) {
                       for (const std::int64_t end : pieceEnds) ends->push_back(offset + end);
                     }
                     return true;
                   });
    text.push_back(']');
    return text;
  }

  // Encodes the records in order as blocks of the list's text ("," before every record but the
  // first), handing each block with where its records end (from the block's start) to `consume`
  // in order, on this thread, until it returns false; returns whether it always returned true.
  // A long list's blocks are encoded a few at a time side by side (the records are only read).
  template <class Pick, class Consume>
  static bool encodeInBlocks(size_t count, Pick pick, Consume consume) {
    struct Block {
      std::string text;
      std::vector<std::int64_t> ends;
      std::exception_ptr error;  // e.g. a number the writer refuses
    };
    const auto encodeBlock = [&pick](size_t first, size_t last, Block& block) {
      block.text.clear();
      block.ends.clear();
      block.error = nullptr;
      try {
        block.ends.reserve(last - first);
        for (size_t i = first; i < last; ++i) {
          if (i > 0) block.text.push_back(',');
          writeRecordTo(block.text, pick(i));
          block.ends.push_back(static_cast<std::int64_t>(block.text.size()));
        }
      } catch (...) {
        block.error = std::current_exception();
      }
    };
    const size_t threads =
        count < 2 * kEncodeBlock
            ? 1
            : std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kEncodeThreads);
    std::vector<Block> blocks(threads);
    for (size_t first = 0; first < count;) {
      size_t used = 0;
      std::vector<std::thread> helpers;
      for (; used < threads && first + used * kEncodeBlock < count; ++used) {
        const size_t from = first + used * kEncodeBlock;
        const size_t to = std::min(count, from + kEncodeBlock);
        if (used == 0) continue;  // this thread's own, below
        try {
          helpers.emplace_back([&, from, to, used] { encodeBlock(from, to, blocks[used]); });
        } catch (const std::system_error&) {
          encodeBlock(from, to, blocks[used]);  // no thread to be had: done here
        }
      }
      encodeBlock(first, std::min(count, first + kEncodeBlock), blocks[0]);
      for (std::thread& helper : helpers) helper.join();
      for (size_t b = 0; b < used; ++b) {
        if (blocks[b].error) std::rethrow_exception(blocks[b].error);
        if (!consume(blocks[b].text, blocks[b].ends)) return false;
      }
      first = std::min(count, first + used * kEncodeBlock);
    }
    return true;
  }

  void setStamp(const FileStamp& stamp) {
    _stamp = stamp;
    _valid = true;
    _readable = true;
  }

  // Records encoded together by one thread, and the threads a long list's text is encoded on.
  static constexpr size_t kEncodeBlock = 8192;
  static constexpr size_t kEncodeThreads = 4;

  // A tail this long is rewritten in place even in a short file.
  static constexpr std::int64_t kSmallTail = 64 * 1024;

  QString _name;
  Normalise _normalise;
  KeyOf _keyOf;
  bool _valid = false;
  bool _readable = false;  // the version in memory was read whole or written by us
  FileStamp _stamp;
  std::vector<T> _records;
  bool _fileHoldsText = false;  // the file's bytes are what the writer gives `_records`
  std::vector<std::int64_t> _ends;  // with `_fileHoldsText`: where each record's text ends
  std::unordered_map<std::uint64_t, std::uint32_t> _keyCounts;  // records per key
  bool _keysValid = false;
  // Held by every call: a list loading on another thread at start makes its first caller wait.
  std::mutex _lock;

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
  bool _aheadTried = false;         // the file was looked at (see aheadUsable)
  bool _aheadUsed = false;          // changes ahead can be made
  std::int64_t _aheadBaseKeep = 0;  // where the list closed before the first change ahead
  bool _aheadBaseEmpty = false;     // it was empty then
  std::optional<GameRunsIndex> _aheadIndex;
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
