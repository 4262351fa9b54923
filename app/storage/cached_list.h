#pragma once

#include "json/json.h"
#include "storage/list_files.h"

#include <QString>

#include <span>
#include <string>
#include <vector>

namespace brumora {

// The records of one list file, kept parsed in memory while the file is the version this store
// last read or wrote (same size and modification time), together with their written text, so
// that appending, replacing or removing records re-encodes only what changed. Reads use the
// memory when the file is unchanged; strict ones only when that version was readable, else they
// read the file again (and parse it again only when its text differs). Memory changes only after
// a write has succeeded.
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
    refresh(files, strict);
    return _records;
  }

  // Writes exactly `records`.
  void save(ListFiles& files, std::vector<T> records) {
    std::string text;
    std::vector<size_t> starts;
    encode(records, text, starts);
    const FileStamp stamp = files.write(_name, text);
    // Memory holds the list as a load gives it; its text then no longer matches the file's.
    const bool changed = _normalise != nullptr && _normalise(records);
    _records = std::move(records);
    _text = std::move(text);
    _starts = std::move(starts);
    _textValid = !changed;
    setStamp(stamp);
  }

  // Appends to the stored list (read leniently) and writes it.
  void append(ListFiles& files, std::span<const T> more) {
    refresh(files, false);
    ensureText();
    const size_t oldSize = _text.size();
    const size_t oldCount = _starts.size();
    try {
      _text.pop_back();  // the closing bracket
      for (const T& record : more) {
        if (!_starts.empty()) _text.push_back(',');
        _starts.push_back(_text.size());
        json::writeTo(_text, record.toJson());
      }
      _text.push_back(']');
      const FileStamp stamp = files.write(_name, _text);
      _records.insert(_records.end(), more.begin(), more.end());
      setStamp(stamp);
    } catch (...) {
      _text.resize(oldSize - 1);
      _text.push_back(']');
      _starts.resize(oldCount);
      throw;
    }
  }

  // Replaces the record at `index` of the current list and writes it.
  void replaceAt(ListFiles& files, size_t index, const T& record) {
    ensureText();
    std::string piece;
    json::writeTo(piece, record.toJson());
    const size_t begin = _starts[index];
    const size_t end = endOf(index);
    std::string text;
    text.reserve(_text.size() - (end - begin) + piece.size());
    text.append(_text, 0, begin).append(piece).append(_text, end, std::string::npos);
    const FileStamp stamp = files.write(_name, text);
    const auto delta = static_cast<std::ptrdiff_t>(piece.size()) -
                       static_cast<std::ptrdiff_t>(end - begin);
    for (size_t i = index + 1; i < _starts.size(); ++i) {
      _starts[i] = static_cast<size_t>(static_cast<std::ptrdiff_t>(_starts[i]) + delta);
    }
    _text = std::move(text);
    _records[index] = record;
    setStamp(stamp);
  }

  // Keeps the records of the stored list (read leniently) for which `drop` is false, and writes
  // the list (also when nothing was dropped). Returns how many were dropped.
  template <class Pred>
  size_t removeIf(ListFiles& files, Pred drop) {
    refresh(files, false);
    ensureText();
    std::vector<T> kept;
    kept.reserve(_records.size());
    std::vector<size_t> starts;
    starts.reserve(_records.size());
    std::string text;
    text.reserve(_text.size());
    text.push_back('[');
    for (size_t i = 0; i < _records.size(); ++i) {
      if (drop(std::as_const(_records[i]))) continue;
      if (!starts.empty()) text.push_back(',');
      starts.push_back(text.size());
      text.append(_text, _starts[i], endOf(i) - _starts[i]);
      kept.push_back(_records[i]);
    }
    text.push_back(']');
    const FileStamp stamp = files.write(_name, text);
    const size_t dropped = _records.size() - kept.size();
    _records = std::move(kept);
    _text = std::move(text);
    _starts = std::move(starts);
    setStamp(stamp);
    return dropped;
  }

  // Forgets everything, so that the next access reads the file.
  void invalidate() {
    _valid = false;
    _readable = false;
    _textValid = false;
    _records.clear();
    _text.clear();
    _starts.clear();
  }

 private:
  void refresh(ListFiles& files, bool strict) {
    if (_valid && (!strict || _readable) && files.stamp(_name) == _stamp) return;
    const ListRead read = files.read(_name, strict, _valid && _textValid ? &_text : nullptr);
    if (read.kind == ListRead::Kind::same) {
      _stamp = read.stamp;
      return;
    }
    std::vector<T> records;
    if (read.kind == ListRead::Kind::list) {
      records.reserve(read.items.size());
      try {
        for (const json::Value& item : read.items) {
          records.push_back(T::fromJson(json::asObject(item, "list element")));
        }
      } catch (...) {
        invalidate();
        throw;
      }
    }
    if (_normalise != nullptr) _normalise(records);
    _records = std::move(records);
    _text.clear();
    _starts.clear();
    // The text is rebuilt at the next write: the file's own text may differ from ours.
    _textValid = false;
    _stamp = read.stamp;
    _valid = true;
    _readable = read.kind != ListRead::Kind::damaged;
  }

  void ensureText() {
    if (_textValid) return;
    encode(_records, _text, _starts);
    _textValid = true;
  }

  static void encode(const std::vector<T>& records, std::string& text, std::vector<size_t>& starts) {
    text.clear();
    starts.clear();
    starts.reserve(records.size());
    text.push_back('[');
    for (const T& record : records) {
      if (!starts.empty()) text.push_back(',');
      starts.push_back(text.size());
      json::writeTo(text, record.toJson());
    }
    text.push_back(']');
  }

  [[nodiscard]] size_t endOf(size_t index) const {
    return index + 1 < _starts.size() ? _starts[index + 1] - 1 : _text.size() - 1;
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
  bool _textValid = false;
  std::string _text;
  std::vector<size_t> _starts;
};

}  // namespace brumora
