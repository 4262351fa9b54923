#pragma once

#include "json/json.h"
#include "storage/list_files.h"
#include "storage/shared_texts.h"

#include <QString>

#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <span>
#include <string>
#include <string_view>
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
  // reader rejects throws in both modes.
  const std::vector<T>& view(ListFiles& files, bool strict = false) {
    const std::lock_guard guard(_lock);
    refresh(files, strict);
    return _records;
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

  void refresh(ListFiles& files, bool strict) {
    if (_valid && (!strict || _readable) && files.stamp(_name) == _stamp) return;
    const ListRead read = files.read(_name, strict);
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
  }

  // Whether `bytes` are what the writer gives the records, compared record by record; notes
  // where each record ends.
  [[nodiscard]] bool holdsOurText(std::string_view bytes) {
    std::string piece;
    size_t at = 0;
    _ends.reserve(_records.size());
    const auto expect = [&](std::string_view text) {
      if (bytes.compare(at, text.size(), text) != 0) return false;
      at += text.size();
      return true;
    };
    if (!expect("[")) return false;
    for (size_t i = 0; i < _records.size(); ++i) {
      if (i > 0 && !expect(",")) return false;
      piece.clear();
      json::writeTo(piece, _records[i].toJson());
      if (!expect(piece)) return false;
      _ends.push_back(static_cast<std::int64_t>(at));
    }
    return expect("]") && at == bytes.size();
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
    for (size_t i = 0; i < count; ++i) {
      if (i > 0) text.push_back(',');
      json::writeTo(text, pick(i).toJson());
      if (ends != nullptr) ends->push_back(static_cast<std::int64_t>(text.size()));
    }
    text.push_back(']');
    return text;
  }

  void setStamp(const FileStamp& stamp) {
    _stamp = stamp;
    _valid = true;
    _readable = true;
  }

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
};

}  // namespace brumora
