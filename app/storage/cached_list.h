#pragma once

#include "json/json.h"
#include "storage/game_runs_index.h"
#include "storage/list_files.h"
#include "storage/redo_journal.h"
#include "storage/shared_texts.h"

#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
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
// The first call waits while the list is loading on another thread (see StoreCore::preload).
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
// `T` is a record with `static T fromJson(const json::Object&)` and `json::Object toJson() const`.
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
    const std::lock_guard guard(_lock);
    std::vector<std::int64_t> ends;
    const std::string text =
        encode(records.size(), [&](size_t i) -> const T& { return records[i]; }, &ends);
    const FileStamp stamp = files.write(_name, text);
    // Memory holds the list as a load gives it; its text then no longer matches the file's.
    const bool changed = _normalise != nullptr && _normalise(records);
    _records = std::move(records);
    _fileHoldsText = !changed;
    _ends = changed ? std::vector<std::int64_t>{} : std::move(ends);
    _keysValid = false;
    setStamp(stamp);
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

  // Tells that the list is about to be read on another thread. Until it is in memory, records of a
  // new key of a game may be appended without waiting for it (appendAhead), and games can be read
  // alone (ofGamesAhead), through the list's index of games.
  void expectReadAhead() {
    const std::lock_guard guard(_lock);
    if (_valid) return;
    const std::lock_guard file(_fileLock);
    _ahead = true;
  }

  // While the list is read ahead and not yet in memory: when the file holds no record of `key`
  // among the records of `gameId` (found through the index of games), appends `more` (records of
  // that game and key) at the end of the file without waiting for the read, and returns true.
  // False when that cannot be told quickly or the key has records: the caller then changes the
  // list as usual. The file ends up as an append to the loaded list leaves it.
  bool appendAhead(ListFiles& files, const QString& gameId, std::uint64_t key,
                   std::span<const T> more) {
    if (!_ahead.load()) return false;
    const std::lock_guard file(_fileLock);
    const std::optional<std::vector<T>> stored = ofGamesAheadLocked(files, {gameId});
    if (!stored) return false;
    for (const T& record : *stored) {
      if (_keyOf(record) == key) return false;
    }
    if (more.empty()) return true;
    // The file ends with the "]" of a list of our text: the index of games fitted it before
    // the first append, and only these appends changed it since.
    const std::int64_t keep = _aheadStamp.size - 1;
    std::string text;
    std::vector<std::int64_t> ends;
    ends.reserve(more.size());
    for (const T& record : more) {
      text.push_back(',');
      json::writeTo(text, record.toJson());
      ends.push_back(keep + static_cast<std::int64_t>(text.size()));
    }
    text.push_back(']');
    _aheadStamp = files.appendTail(_name, keep, text);
    _aheadAppends.push_back({keep, std::vector<T>(more.begin(), more.end()), std::move(ends)});
    _aheadLog.push_back(_aheadAppends.back());
    _aheadEvents.push_back({++_aheadSequence, _aheadLog.size() - 1, 0, _aheadStamp});
    return true;
  }

  // While the list is read ahead and not yet in memory: when the records of `key` are exactly
  // those the last append ahead added (the last delivery undone), takes them off the end of the
  // file without waiting for the read, and returns true. False otherwise: the caller then
  // changes the list as usual.
  bool removeLastAhead(ListFiles& files, const QString& gameId, std::uint64_t key) {
    if (!_ahead.load()) return false;
    const std::lock_guard file(_fileLock);
    if (_aheadAppends.empty()) return false;
    const std::optional<std::vector<T>> stored = ofGamesAheadLocked(files, {gameId});
    if (!stored) return false;
    const AheadAppend& last = _aheadAppends.back();
    const auto ofKey = [&](const T& record) { return _keyOf(record) == key; };
    if (!std::all_of(last.records.begin(), last.records.end(), ofKey) ||
        static_cast<size_t>(std::count_if(stored->begin(), stored->end(), ofKey)) !=
            last.records.size()) {
      return false;
    }
    _aheadStamp = files.appendTail(_name, last.keep, "]");
    const size_t removed = last.records.size();
    _aheadAppends.pop_back();
    _aheadEvents.push_back({++_aheadSequence, kNoAppend, removed, _aheadStamp});
    return true;
  }

  // The records of these games while the list is read ahead and not yet in memory (with those
  // appended ahead); nothing when the list's index of games does not serve.
  std::optional<std::vector<T>> ofGamesAhead(ListFiles& files, const std::vector<QString>& gameIds) {
    if (!_ahead.load()) return std::nullopt;
    const std::lock_guard file(_fileLock);
    return ofGamesAheadLocked(files, gameIds);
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
    FileStamp stamp;
    std::vector<std::int64_t> ends;
    const std::int64_t keep =
        first == 0 ? 1 : (first <= _ends.size() ? _ends[first - 1] : std::int64_t{0});
    // In place, the replaced bytes go through the redo record too: only worth it for a tail.
    const bool inPlace = knowsEnds() && (_stamp.size - keep) <= _stamp.size / 2 + kSmallTail;
    if (inPlace) {
      std::string text;
      ends.reserve(tail.size());
      for (size_t i = 0; i < tail.size(); ++i) {
        if (first > 0 || i > 0) text.push_back(',');
        json::writeTo(text, tail[i].toJson());
        ends.push_back(keep + static_cast<std::int64_t>(text.size()));
      }
      text.push_back(']');
      stamp = files.appendTail(_name, keep, text);
      _ends.resize(first);
      _ends.insert(_ends.end(), ends.begin(), ends.end());
    } else {
      const size_t count = first + tail.size();
      stamp = files.write(
          _name, encode(
                     count,
                     [&](size_t i) -> const T& { return i < first ? _records[i] : tail[i - first]; },
                     &ends));
      _ends = std::move(ends);
    }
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

  // The records of these games as the file held them before the first append ahead, read
  // through the index of games, followed by those appended ahead. The caller holds `_fileLock`.
  std::optional<std::vector<T>> ofGamesAheadLocked(ListFiles& files,
                                                    const std::vector<QString>& gameIds) {
    if (!_ahead.load()) return std::nullopt;
    const QString path = files.path(_name);
    if (!_aheadIndex) {
      if (_aheadTried) return std::nullopt;
      _aheadTried = true;
      // An interrupted append is completed by the first read; the index may not describe it.
      if (QFileInfo::exists(RedoRecord::journalPath(path))) return std::nullopt;
      _aheadIndex = GameRunsIndex::loadFitting(path);
      if (!_aheadIndex) return std::nullopt;
      _aheadStamp = files.stamp(_name);
      if (_aheadStamp.size != _aheadIndex->listSize()) {
        _aheadIndex.reset();
        return std::nullopt;
      }
    }
    // Written by other means since: the index no longer tells.
    if (files.stamp(_name) != _aheadStamp) {
      _aheadIndex.reset();
      return std::nullopt;
    }
    const std::optional<std::string> text =
        _aheadIndex->readGames(path, gameIds, !_aheadAppends.empty());
    if (!text) return std::nullopt;
    const auto wanted = [&](const T& record) {
      return std::find(gameIds.begin(), gameIds.end(), record.gameId) != gameIds.end();
    };
    std::vector<T> out;
    try {
      const json::Value value = json::parse(*text, path.toStdString());
      out.reserve(value.as_array().size());
      for (const json::Value& item : value.as_array()) {
        T record = T::fromJson(json::asObject(item, "list element"));
        // Records of other games: the index does not describe this file after all.
        if (!wanted(record)) {
          _aheadIndex.reset();
          return std::nullopt;
        }
        out.push_back(std::move(record));
      }
    } catch (const std::exception&) {
      _aheadIndex.reset();
      return std::nullopt;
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
    const ListRead read =
        files.read(_name, strict, nullptr, &_fileLock, [&] { readAt = _aheadSequence; });
    std::vector<T> records;
    if (read.kind == ListRead::Kind::list) {
      // Room for a season of deliveries: the first one must not move every record.
      records.reserve(read.items.size() + read.items.size() / 16 + 256);
      try {
        for (const json::Value& item : read.items) {
          records.push_back(T::fromJson(json::asObject(item, "list element")));
        }
      } catch (...) {
        reset();
        (void)endAhead(std::nullopt, false);
        throw;
      }
    }
    if (read.kind == ListRead::Kind::list) files.noteReadable(_name, read.stamp);
    const bool changed = _normalise != nullptr && _normalise(records);
    shareRepeatedTexts(records);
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
          json::writeTo(block.text, pick(i).toJson());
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
  bool _aheadTried = false;         // the index of games was looked for
  std::optional<GameRunsIndex> _aheadIndex;
  FileStamp _aheadStamp;  // the file as the index fitted it or the last append ahead left it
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
