#pragma once

#include "json/json.h"
#include "storage/list_files.h"
#include "storage/shared_texts.h"

#include <QString>

#include <cstdint>
#include <mutex>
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
//
// `T` is a record with `static T fromJson(const json::Object&)` and `json::Object toJson() const`.
template <class T>
class CachedList {
 public:
  // Applied to the records after every parse and save (e.g. de-duplication); returns whether
  // it changed them.
  using Normalise = bool (*)(std::vector<T>&);

  explicit CachedList(QString name, Normalise normalise = nullptr)
      : _name(std::move(name)), _normalise(normalise) {}

  [[nodiscard]] const QString& name() const { return _name; }

  // The records, read in the mode asked. An element that is not an object or that the record
  // reader rejects throws in both modes.
  const std::vector<T>& view(ListFiles& files, bool strict = false) {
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
    const std::string text = encode(records.size(), [&](size_t i) -> const T& { return records[i]; });
    const FileStamp stamp = files.write(_name, text);
    // Memory holds the list as a load gives it; its text then no longer matches the file's.
    const bool changed = _normalise != nullptr && _normalise(records);
    _records = std::move(records);
    _fileHoldsText = !changed;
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
    const FileStamp stamp =
        files.write(_name, encode(keptCount + more.size(), [&](size_t i) -> const T& {
                      return i < keptCount ? _records[kept[i]] : more[i - keptCount];
                    }));
    std::vector<T> records;
    records.reserve(keptCount + more.size());
    for (const size_t i : kept) records.push_back(std::move(_records[i]));
    records.insert(records.end(), more.begin(), more.end());
    _records = std::move(records);
    _fileHoldsText = true;
    setStamp(stamp);
  }

  // Replaces the record at `index` of the current list and writes it.
  void replaceAt(ListFiles& files, size_t index, const T& record) {
    const std::lock_guard guard(_lock);
    const FileStamp stamp = files.write(_name, encode(_records.size(), [&](size_t i) -> const T& {
                                          return i == index ? record : _records[i];
                                        }));
    _records[index] = record;
    _fileHoldsText = true;
    setStamp(stamp);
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
    const FileStamp stamp = files.write(
        _name, encode(kept.size(), [&](size_t i) -> const T& { return _records[kept[i]]; }));
    const size_t dropped = _records.size() - kept.size();
    std::vector<T> records;
    records.reserve(kept.size());
    for (const size_t i : kept) records.push_back(std::move(_records[i]));
    _records = std::move(records);
    _fileHoldsText = true;
    setStamp(stamp);
    return dropped;
  }

  // Forgets everything, so that the next access reads the file.
  void invalidate() {
    const std::lock_guard guard(_lock);
    reset();
  }

 private:
  // Appends to the loaded list; the caller holds the lock.
  void appendLoaded(ListFiles& files, std::span<const T> more) {
    FileStamp stamp;
    if (_fileHoldsText && _stamp.exists && _stamp.size >= 2) {
      std::string tail;
      for (const T& record : more) {
        if (!_records.empty() || !tail.empty()) tail.push_back(',');
        json::writeTo(tail, record.toJson());
      }
      tail.push_back(']');
      stamp = files.appendTail(_name, _stamp.size - 1, tail);
    } else {
      const size_t stored = _records.size();
      stamp = files.write(_name, encode(stored + more.size(), [&](size_t i) -> const T& {
                            return i < stored ? _records[i] : more[i - stored];
                          }));
    }
    _records.insert(_records.end(), more.begin(), more.end());
    _fileHoldsText = true;
    setStamp(stamp);
  }

  void reset() {
    _valid = false;
    _readable = false;
    _fileHoldsText = false;
    _records.clear();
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
    // Appends go in place only onto a file whose text is exactly ours.
    _fileHoldsText = read.kind == ListRead::Kind::list && !changed && holdsOurText(read.bytes);
    _stamp = read.stamp;
    _valid = true;
    _readable = read.kind != ListRead::Kind::damaged;
  }

  // Whether `bytes` are what the writer gives the records, compared record by record.
  [[nodiscard]] bool holdsOurText(std::string_view bytes) const {
    std::string piece;
    size_t at = 0;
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
    }
    return expect("]") && at == bytes.size();
  }

  // The list's text: "[", the records joined by ",", "]".
  template <class Pick>
  static std::string encode(size_t count, Pick pick) {
    std::string text;
    text.push_back('[');
    for (size_t i = 0; i < count; ++i) {
      if (i > 0) text.push_back(',');
      json::writeTo(text, pick(i).toJson());
    }
    text.push_back(']');
    return text;
  }

  void setStamp(const FileStamp& stamp) {
    _stamp = stamp;
    _valid = true;
    _readable = true;
  }

  QString _name;
  Normalise _normalise;
  bool _valid = false;
  bool _readable = false;  // the version in memory was read whole or written by us
  FileStamp _stamp;
  std::vector<T> _records;
  bool _fileHoldsText = false;  // the file's bytes are what the writer gives `_records`
  // Held by every call: a list loading on another thread at start makes its first caller wait.
  std::mutex _lock;
};

}  // namespace brumora
