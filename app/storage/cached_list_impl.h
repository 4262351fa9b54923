#pragma once

// The member definitions of CachedList, for the sources that instantiate it (see cached_list.h).
#ifndef BRUMORA_LIST_CACHE_UNIT
#error "cached_list_impl.h is compiled only in the storage tables that keep a list file"
#endif

#include "json/object_text.h"
#include "json/parse_stop.h"
#include "storage/cached_list.h"
#include "models/dm_team.h"
#include "models/game.h"
#include "models/record_text.h"
#include "models/shot_record.h"
#include "models/stone_position.h"
#include "models/tactic_board.h"
#include "models/team.h"
#include "storage/huge_pages.h"
#include "storage/pages_ahead.h"
#include "storage/list_decoder.h"
#include "storage/lists_at_exit.h"
#include "storage/redo_journal.h"
#include "storage/regular_file.h"
#include "storage/simd_list_reader.h"
#include "storage/value_list_reader.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <limits>
#include <memory>
#include <system_error>
#include <thread>
#include <type_traits>

namespace brumora {

template <class T>
void CachedList<T>::load(ListFiles& files, bool strict) {
  const std::lock_guard guard(_lock);
  refresh(files, strict);
}

template <class T>
std::shared_ptr<const std::vector<T>> CachedList<T>::share(ListFiles& files, bool strict) {
  const std::lock_guard guard(_lock);
  refresh(files, strict);
  return _records.share();
}

template <class T>
std::shared_ptr<const std::vector<T>> CachedList<T>::held() {
  const std::lock_guard guard(_lock);
  return _records.share();
}

template <class T>
std::vector<T> CachedList<T>::copy(ListFiles& files, bool strict) {
  const std::lock_guard guard(_lock);
  refresh(files, strict);
  return copyLoaded();
}

template <class T>
std::vector<T> CachedList<T>::copyVersioned(ListFiles& files, bool strict, std::uint64_t& version) {
  const std::lock_guard guard(_lock);
  refresh(files, strict);
  // A long copy is not begun for a reading called off; the list stays in memory.
  json::StopParsing::check();
  version = _version;
  return copyLoaded();
}

template <class T>
std::uint64_t CachedList<T>::version(ListFiles& files, bool strict) {
  const std::lock_guard guard(_lock);
  refresh(files, strict);
  return _version;
}

template <class T>
std::vector<T> CachedList<T>::copyLoaded() const {
  // A long list's copy is written once, in full: on huge pages it takes a fault per 2 MiB, and
  // those are taken ahead of the copying.
  std::vector<T> out;
  out.reserve(_records.size());
  adviseHugePages(out.data(), out.capacity() * sizeof(T));
  PagesAhead pages(out.data(), out.capacity() * sizeof(T));
  out.insert(out.end(), _records.begin(), _records.end());
  return out;
}

template <class T>
template <class Pred>
std::vector<T> CachedList<T>::pick(ListFiles& files, bool strict, Pred keep) {
  const std::lock_guard guard(_lock);
  refresh(files, strict);
  std::vector<T> out;
  for (const T& record : _records) {
    if (keep(record)) out.push_back(record);
  }
  return out;
}

template <class T>
void CachedList<T>::save(ListFiles& files, std::vector<T> records) {
  EncodedList encoded = encodeList(records);
  save(files, std::move(records), std::move(encoded));
}

template <class T>
EncodedList CachedList<T>::encodeList(const std::vector<T>& records) {
  EncodedList encoded;
  encoded.text =
      encode(records.size(), [&](size_t i) -> const T& { return records[i]; }, &encoded.ends);
  return encoded;
}

template <class T>
void CachedList<T>::save(ListFiles& files, std::vector<T> records, EncodedList encoded) {
  const std::lock_guard guard(_lock);
  saveLocked(files, std::move(records), std::move(encoded));
}

template <class T>
bool CachedList<T>::saveIfUnchanged(ListFiles& files, std::uint64_t version,
                                    std::vector<T> records, EncodedList encoded,
                                    std::optional<bool> normalisedAhead) {
  const std::lock_guard guard(_lock);
  // Changes ahead of a read do not go through memory: a list expecting them is never taken
  // for unchanged.
  if (!_valid || _version != version || _ahead.load() || files.changePending(_name) ||
      files.stamp(_name) != _stamp) {
    return false;
  }
  saveLocked(files, std::move(records), std::move(encoded), normalisedAhead);
  return true;
}

template <class T>
void CachedList<T>::saveLocked(ListFiles& files, std::vector<T> records, EncodedList encoded,
                               std::optional<bool> normalisedAhead) {
  // A whole write made where a reading may be called off (json::StopParsing: a pass behind the
  // window at quit) stops between its pieces and, at the latest, before its flush: the file is
  // then left as it was (AtomicFile drops the new text), and the list in memory too.
  std::vector<std::int64_t> ends = std::move(encoded.ends);
  FileStamp stamp;
  try {
    if (encoded.text.empty()) {
      // No text made ahead: written as it is made, a few blocks at a time.
      ends.clear();
      ends.reserve(records.size());
      stamp = files.writePieces(_name, [&](const ListFiles::Put& put) {
        put("[");
        std::int64_t at = 1;
        encodeInBlocks(
            records.size(), [&](size_t i) -> const T& { return records[i]; },
            [&](const std::string& piece, const std::vector<std::int64_t>& pieceEnds) {
              put(piece);
              for (const std::int64_t end : pieceEnds) ends.push_back(at + end);
              at += static_cast<std::int64_t>(piece.size());
              return true;
            });
        put("]");
        json::StopParsing::check();
      });
    } else {
      const std::string text = std::move(encoded.text);
      // A file written ahead with exactly this text is only put in place.
      stamp = files.writeWholeInPieces(
          _name, text,
          [&text](const ListFiles::Put& put) {
            const std::string_view all(text);
            for (size_t at = 0; at < all.size(); at += kWritePiece) {
              if (at > 0) json::StopParsing::check();
              put(all.substr(at, kWritePiece));
            }
            json::StopParsing::check();
          },
          encoded.preparedWith);
    }
  } catch (const json::ParseStopped&) {
    leaveToExitIfEnding(records);
    throw;
  }
  // Memory holds the list as a load gives it; its text then no longer matches the file's.
  const bool changed = normalisedAhead ? *normalisedAhead : _normalise != nullptr && _normalise(records);
  _records = std::move(records);
  changedFrom(0);
  _fileHoldsText = !changed;
  _ends = changed ? std::vector<std::int64_t>{} : std::move(ends);
  _keysValid = false;
  setStamp(stamp);
  // The file holds exactly these records now, whatever was changed ahead of a read.
  if (_ahead.load()) (void)endAhead(std::nullopt, false);
}

template <class T>
void CachedList<T>::append(ListFiles& files, std::span<const T> more) {
  const std::lock_guard guard(_lock);
  refresh(files, false);
  appendLoaded(files, more);
}

template <class T>
template <class Pred>
std::vector<size_t> CachedList<T>::keptIndexes(Pred drop) const {
  std::vector<size_t> kept;
  kept.reserve(_records.size());
  for (size_t i = 0; i < _records.size(); ++i) {
    if (!drop(std::as_const(_records[i]))) kept.push_back(i);
  }
  return kept;
}

template <class T>
template <class Pred>
void CachedList<T>::replaceIf(ListFiles& files, Pred drop, std::span<const T> more) {
  const std::lock_guard guard(_lock);
  refresh(files, false);
  const std::vector<size_t> kept = keptIndexes(drop);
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
  std::vector<T>& stored = _records.edit();
  for (const size_t i : kept) records.push_back(std::move(stored[i]));
  records.insert(records.end(), more.begin(), more.end());
  _records = std::move(records);
  wroteWhole(std::move(ends), stamp);
}

template <class T>
void CachedList<T>::replaceAt(ListFiles& files, size_t index, const T& record) {
  const std::lock_guard guard(_lock);
  std::vector<std::int64_t> ends;
  const FileStamp stamp = files.write(
      _name, encode(
                 _records.size(),
                 [&](size_t i) -> const T& { return i == index ? record : _records[i]; },
                 &ends));
  _records.edit()[index] = record;
  wroteWhole(std::move(ends), stamp);
}

template <class T>
template <class Pred>
size_t CachedList<T>::removeIf(ListFiles& files, Pred drop) {
  const std::lock_guard guard(_lock);
  refresh(files, false);
  const std::vector<size_t> kept = keptIndexes(drop);
  std::vector<std::int64_t> ends;
  const FileStamp stamp = files.write(
      _name,
      encode(kept.size(), [&](size_t i) -> const T& { return _records[kept[i]]; }, &ends));
  const size_t dropped = _records.size() - kept.size();
  std::vector<T> records;
  records.reserve(kept.size());
  std::vector<T>& stored = _records.edit();
  for (const size_t i : kept) records.push_back(std::move(stored[i]));
  _records = std::move(records);
  wroteWhole(std::move(ends), stamp);
  return dropped;
}

template <class T>
template <class Change>
void CachedList<T>::changeKeyed(ListFiles& files, std::uint64_t key, Change change) {
  const std::lock_guard guard(_lock);
  refresh(files, false);
  ensureKeys();
  const size_t first = firstOfKey(key);
  std::vector<T> tail(_records.begin() + static_cast<std::ptrdiff_t>(first), _records.end());
  change(tail);
  if (first == _records.size() && tail.empty()) return;  // nothing stored, nothing to add
  rewriteFrom(files, first, std::move(tail));
}

template <class T>
void CachedList<T>::prepareKeys(ListFiles& files) {
  std::unique_lock guard(_lock, std::try_to_lock);
  if (!guard.owns_lock()) {
    guard.lock();
    // Called off while it waited for the list (read or written elsewhere meanwhile, as by the
    // conversion of old records at start): no read is begun.
    json::StopParsing::check();
  }
  refresh(files, false, true);
  ensureKeys();
}

template <class T>
std::optional<std::vector<T>> CachedList<T>::gamesIfLoaded(ListFiles& files,
                                                            const std::vector<QString>& gameIds) {
  const std::unique_lock guard(_lock, std::try_to_lock);
  if (!guard.owns_lock() || !_valid || files.stamp(_name) != _stamp) return std::nullopt;
  extendGameRuns();
  std::vector<Run> runs;
  for (const QString& id : gameIds) {
    const auto it = _gameRuns.constFind(id);
    if (it != _gameRuns.cend()) runs.insert(runs.end(), it->begin(), it->end());
  }
  std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.first < b.first; });
  size_t count = 0;
  for (const Run& run : runs) count += run.end - run.first;
  std::vector<T> out;
  out.reserve(count);
  for (const Run& run : runs) {
    out.insert(out.end(), _records.begin() + static_cast<std::ptrdiff_t>(run.first),
               _records.begin() + static_cast<std::ptrdiff_t>(run.end));
  }
  return out;
}

template <class T>
void CachedList<T>::extendGameRuns() {
  if (_runsUpTo == _records.size() && _runsBuiltTo == _records.size()) return;
  if (_runsUpTo == 0) {
    _gameRuns.clear();
  } else if (_runsBuiltTo > _runsUpTo) {
    // Records from `_runsUpTo` on changed: their runs go.
    for (auto it = _gameRuns.begin(); it != _gameRuns.end();) {
      std::vector<Run>& runs = it.value();
      while (!runs.empty() && runs.back().first >= _runsUpTo) runs.pop_back();
      if (!runs.empty()) runs.back().end = std::min(runs.back().end, _runsUpTo);
      it = runs.empty() ? _gameRuns.erase(it) : std::next(it);
    }
  }
  std::vector<Run>* last = nullptr;
  const QString* lastGame = nullptr;
  for (size_t i = _runsUpTo; i < _records.size(); ++i) {
    const QString& game = _records[i].gameId;
    if (last == nullptr || *lastGame != game) {
      last = &_gameRuns[game];
      lastGame = &game;
    }
    if (!last->empty() && last->back().end == i) {
      ++last->back().end;
    } else {
      last->push_back({i, i + 1});
    }
  }
  _runsUpTo = _records.size();
  _runsBuiltTo = _records.size();
}

template <class T>
template <class Visit>
std::optional<FileStamp> CachedList<T>::visitSpans(ListFiles& files, Visit visit) {
  const std::lock_guard visiting(_visitLock);
  for (size_t next = 0;;) {
    std::unique_lock guard(_lock);
    if (next == 0) {
      _changedFrom = std::numeric_limits<size_t>::max();
    } else if (_changedFrom < next) {
      return std::nullopt;  // a record already visited changed
    }
    if (!_valid || !knowsEnds() || files.stamp(_name) != _stamp) return std::nullopt;
    const size_t to = std::min(_records.size(), next + kVisitBlock);
    for (; next < to; ++next) {
      visit(std::as_const(_records[next]), next == 0 ? std::int64_t{1} : _ends[next - 1] + 1,
            _ends[next]);
    }
    if (next == _records.size()) return _stamp;
    guard.unlock();
    files.betweenVisitedBlocks(_name);
  }
}

template <class T>
void CachedList<T>::expectReadAhead() {
  if (_ahead.load()) return;
  // Held: the list is being read or written on another thread (the conversion of old records
  // reads it at start), which leaves it in memory; the caller is often the window's thread,
  // which must not wait for that, and changes then wait for the list as without a read ahead.
  const std::unique_lock guard(_lock, std::try_to_lock);
  if (!guard.owns_lock() || _valid) return;
  const std::lock_guard file(_fileLock);
  _ahead = true;
}

template <class T>
void CachedList<T>::noteNewGame(ListFiles& files, const QString& gameId) {
  if (!_ahead.load()) return;
  const std::lock_guard file(_fileLock);
  if (aheadUsable(files)) _aheadNewGames.insert(gameId);
}

template <class T>
template <class Change>
bool CachedList<T>::changeKeyedAhead(
    ListFiles& files, const QString& gameId, std::uint64_t key, Change change) {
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

template <class T>
template <class Change>
std::optional<typename CachedList<T>::TailPlan> CachedList<T>::planKeyedAhead(
    ListFiles& files, const QString& gameId, std::uint64_t key, Change change) {
  if (!_ahead.load()) return std::nullopt;
  std::unique_lock file(_fileLock);
  const auto ofKey = [&](const T& record) { return _keyOf(record) == key; };
  const std::optional<std::vector<T>> stored = ofGamesAheadLocked(files, {gameId});
  if (!stored) return std::nullopt;
  const auto total = static_cast<size_t>(std::count_if(stored->begin(), stored->end(), ofKey));
  size_t first = 0;
  for (;;) {
    first = _aheadAppends.size();
    size_t appended = 0;
    for (size_t i = 0; i < _aheadAppends.size(); ++i) {
      const auto& records = _aheadAppends[i].records;
      const auto n = static_cast<size_t>(std::count_if(records.begin(), records.end(), ofKey));
      if (n > 0 && first == _aheadAppends.size()) first = i;
      appended += n;
    }
    if (appended == total) break;
    // Records of the key lie before the appends: when they are among the file's last records,
    // those from the key's first one on are taken for appended ones (their bytes rewritten).
    const std::optional<std::int64_t> at = firstOfKeyAhead(files, gameId, key, total - appended);
    if (!at) return std::nullopt;
    if (!_reach.holdBefore(*at)) {
      // The read took bytes beyond them without the lock: it is about to read the rest under it.
      file.unlock();
      _reach.waitUntilBefore(*at);
      file.lock();
      if (!_ahead.load()) return std::nullopt;
      continue;
    }
    if (!rebaseAhead(files, *at)) return std::nullopt;
  }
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

template <class T>
template <class Change>
std::optional<typename CachedList<T>::TailPlan> CachedList<T>::planKeyed(
    ListFiles& files, std::uint64_t key, Change change) {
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

template <class T>
void CachedList<T>::commit(TailPlan plan, const FileStamp& stamp) {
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

template <class T>
std::optional<std::vector<T>> CachedList<T>::ofGamesAhead(
    ListFiles& files, const std::vector<QString>& gameIds) {
  if (!_ahead.load()) return std::nullopt;
  const std::lock_guard file(_fileLock);
  return ofGamesAheadLocked(files, gameIds);
}

template <class T>
bool CachedList<T>::keepIndexAhead(ListFiles& files) {
  if (!_ahead.load()) return false;
  const std::lock_guard file(_fileLock);
  // An index found from the bytes is not kept: the whole read that follows it builds one.
  if (!_ahead.load() || !_aheadUsed || !_aheadIndex || _aheadScanned || _aheadAppends.empty() ||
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

template <class T>
bool CachedList<T>::heldElsewhere() {
  const std::unique_lock guard(_lock, std::try_to_lock);
  return !guard.owns_lock();
}

template <class T>
void CachedList<T>::invalidate() {
  const std::lock_guard guard(_lock);
  reset();
}

template <class T>
void CachedList<T>::leaveToExit() {
  const std::lock_guard guard(_lock);
  keepUntilExit(_records.release());
  keepUntilExit(std::make_shared<decltype(_keyCounts)>(std::move(_keyCounts)));
  reset();
}

template <class T>
void CachedList<T>::appendLoaded(ListFiles& files, std::span<const T> more) {
  rewriteFrom(files, _records.size(), std::vector<T>(more.begin(), more.end()));
}

template <class T>
bool CachedList<T>::knowsEnds() const {
  if (!_fileHoldsText || !_stamp.exists || _stamp.size < 2 || _ends.size() != _records.size()) {
    return false;
  }
  return _records.empty() ? _stamp.size == 2 : _ends.back() + 1 == _stamp.size;
}

template <class T>
void CachedList<T>::rewriteFrom(ListFiles& files, size_t first, std::vector<T> tail) {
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
  changedFrom(0);
  replaceTail(first, std::move(tail), stamp);
}

template <class T>
std::int64_t CachedList<T>::keepBefore(size_t first) const {
  return first == 0 ? 1 : (first <= _ends.size() ? _ends[first - 1] : std::int64_t{0});
}

template <class T>
bool CachedList<T>::tailInPlace(std::int64_t keep) const {
  return knowsEnds() && (_stamp.size - keep) <= _stamp.size / 2 + kSmallTail;
}

template <class T>
std::string CachedList<T>::encodeTail(
    bool afterRecords, const std::vector<T>& tail, std::int64_t keep,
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

template <class T>
void CachedList<T>::commitTail(
    size_t first, std::vector<T> tail, const std::vector<std::int64_t>& tailEnds,
    const FileStamp& stamp) {
  _ends.resize(first);
  _ends.insert(_ends.end(), tailEnds.begin(), tailEnds.end());
  replaceTail(first, std::move(tail), stamp);
}

template <class T>
void CachedList<T>::replaceTail(size_t first, std::vector<T> tail, const FileStamp& stamp) {
  changedFrom(first);
  if (_keysValid) {
    for (size_t i = first; i < _records.size(); ++i) uncount(_keyOf(_records[i]));
    for (const T& record : tail) ++_keyCounts[_keyOf(record)];
  }
  std::vector<T>& records = _records.edit();
  records.erase(records.begin() + static_cast<std::ptrdiff_t>(first), records.end());
  records.insert(records.end(), std::make_move_iterator(tail.begin()),
                 std::make_move_iterator(tail.end()));
  _fileHoldsText = true;
  setStamp(stamp);
}

template <class T>
size_t CachedList<T>::firstOfKey(std::uint64_t key) const {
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

template <class T>
void CachedList<T>::ensureKeys(bool stoppable) {
  if (_keysValid || _keyOf == nullptr) return;
  _keyCounts.clear();
  _keyCounts.reserve(_records.size() / 8 + 16);
  constexpr size_t kStopCheck = 4096;
  for (size_t i = 0; i < _records.size(); ++i) {
    if (stoppable && i % kStopCheck == 0 && json::StopParsing::asked()) {
      _keyCounts.clear();
      return;
    }
    ++_keyCounts[_keyOf(_records[i])];
  }
  _keysValid = true;
}

template <class T>
void CachedList<T>::uncount(std::uint64_t key) {
  const auto it = _keyCounts.find(key);
  if (it == _keyCounts.end()) return;
  if (--it->second == 0) _keyCounts.erase(it);
}

template <class T>
void CachedList<T>::wroteWhole(std::vector<std::int64_t> ends, const FileStamp& stamp) {
  changedFrom(0);
  _ends = std::move(ends);
  _fileHoldsText = true;
  _keysValid = false;
  setStamp(stamp);
}

template <class T>
void CachedList<T>::reset() {
  changedFrom(0);
  ++_version;
  _valid = false;
  _readable = false;
  _fileHoldsText = false;
  _keysValid = false;
  _records.clear();
  _ends.clear();
  _keyCounts.clear();
}

template <class T>
bool CachedList<T>::aheadUsable(ListFiles& files) {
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
    if (!_aheadIndex) _aheadUnscanned = GameRunsIndex::forFile(files.path(_name));
    if (_aheadUnscanned && _aheadUnscanned->listSize() != now.size) _aheadUnscanned.reset();
    _aheadUsed = true;
  }
  if (!_aheadUsed) return false;
  // Written by other means since: nothing ahead is known of the file any more.
  if (files.stamp(_name) != _aheadStamp) {
    _aheadUsed = false;
    _aheadIndex.reset();
    _aheadUnscanned.reset();
    return false;
  }
  return true;
}

template <class T>
std::int64_t CachedList<T>::unchangedAhead(ListFiles& files) {
  constexpr std::int64_t kWhole = std::numeric_limits<std::int64_t>::max();
  if (!_ahead.load()) return kWhole;
  // Looked at now when no change ahead has been made yet: none after this one rewrites more.
  // Not usable: no change ahead is made any more.
  return aheadUsable(files) ? _aheadBaseKeep : kWhole;
}

template <class T>
std::optional<std::pair<std::int64_t, bool>> CachedList<T>::listClosing(
    const QString& path, const FileStamp& stamp) {
  if (!stamp.exists || stamp.size < 2) return std::nullopt;
  QFile file(path);
  if (!openRegularFile(file, path)) return std::nullopt;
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

template <class T>
std::int64_t CachedList<T>::closingAhead() const {
  // Our appends end the file with the "]".
  return _aheadAppends.empty() ? _aheadBaseKeep : _aheadStamp.size - 1;
}

template <class T>
std::optional<std::vector<T>> CachedList<T>::ofGamesAheadLocked(
    ListFiles& files, const std::vector<QString>& gameIds) {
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
    if (!_aheadIndex && _aheadUnscanned) {
      // The bytes before the first change ahead are still the file's as first looked at.
      GameRunsIndex scanned = std::move(*_aheadUnscanned);
      _aheadUnscanned.reset();
      if (scanned.scanRuns(path, _aheadBaseKeep)) {
        _aheadIndex = std::move(scanned);
        _aheadScanned = true;
      }
    }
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

template <class T>
std::optional<std::int64_t> CachedList<T>::firstOfKeyAhead(ListFiles& files, const QString& gameId,
                                                          std::uint64_t key, size_t count) {
  if (!_aheadIndex || count == 0) return std::nullopt;
  const QString path = files.path(_name);
  QFile file(path);
  if (!openRegularFile(file, path)) return std::nullopt;
  const std::vector<GameRunsIndex::Run> runs = _aheadIndex->runsOf(gameId);
  std::optional<std::int64_t> begin;
  // The game's last runs, from the end, until the key's first record.
  for (auto run = runs.rbegin(); run != runs.rend() && count > 0; ++run) {
    if (run->end > _aheadBaseKeep || _aheadBaseKeep - run->begin > 2 * kAheadRewrite) {
      return std::nullopt;
    }
    const std::int64_t length = run->end - run->begin;
    std::string text(static_cast<size_t>(length), ' ');
    if (!file.seek(run->begin) || file.read(text.data(), length) != length) return std::nullopt;
    std::vector<T> records;
    try {
      records = decodeList<T>("[" + text + "]", path.toStdString());
    } catch (const std::exception&) {
      return std::nullopt;
    }
    // Where each record begins: the run holds the writer's text of its records, joined by ",".
    std::vector<std::int64_t> begins;
    std::string written;
    for (const T& record : records) {
      if (!written.empty()) written.push_back(',');
      begins.push_back(run->begin + static_cast<std::int64_t>(written.size()));
      writeRecordTo(written, record);
    }
    if (written != text) return std::nullopt;
    for (size_t i = records.size(); i-- > 0 && count > 0;) {
      if (_keyOf(records[i]) != key) continue;
      begin = begins[i];
      --count;
    }
  }
  // The file's first record stays where it is: a list of it alone is not rewritten ahead.
  if (count > 0 || !begin || *begin <= 1) return std::nullopt;
  const std::int64_t at = *begin - 1;  // the "," before it
  if (_aheadBaseKeep - at > kAheadRewrite) return std::nullopt;
  return at;
}

template <class T>
bool CachedList<T>::rebaseAhead(ListFiles& files, std::int64_t at) {
  // Without appends, the file ends with the "]" that closes its records.
  if (_aheadAppends.empty() && _aheadBaseKeep + 1 != _aheadStamp.size) return false;
  const QString path = files.path(_name);
  QFile file(path);
  if (!openRegularFile(file, path)) return false;
  const std::int64_t length = _aheadBaseKeep - at;
  std::string text(static_cast<size_t>(length), ' ');
  if (!file.seek(at) || file.read(text.data(), length) != length || text.empty() ||
      text.front() != ',') {
    return false;
  }
  AheadAppend moved{.keep = at, .records = {}, .ends = {}};
  try {
    moved.records = decodeList<T>("[" + text.substr(1) + "]", path.toStdString());
  } catch (const std::exception&) {
    return false;
  }
  // The writer's text of these records, each where it lies: they are written again as it is.
  const std::string written = encodeTail(true, moved.records, at, moved.ends);
  if (written.size() != text.size() + 1 || written.compare(0, text.size(), text) != 0) {
    return false;
  }
  _aheadAppends.insert(_aheadAppends.begin(), std::move(moved));
  _aheadBaseKeep = at;
  _aheadIndex->cutAt(at);
  return true;
}

template <class T>
std::optional<FileStamp> CachedList<T>::endAhead(std::optional<std::uint64_t> readAt, bool merge) {
  const std::lock_guard file(_fileLock);
  _ahead = false;
  _aheadIndex.reset();
  _aheadUnscanned.reset();
  std::optional<FileStamp> after;
  bool followed = readAt.has_value() && merge;
  for (AheadEvent& event : _aheadEvents) {
    if (readAt && event.sequence <= *readAt) continue;  // in the version read
    after = event.stamp;
    if (!followed) continue;
    if (event.append != kNoAppend) {
      AheadAppend& append = _aheadLog[event.append];
      changedFrom(_records.size());
      if (_keysValid) {
        for (const T& record : append.records) ++_keyCounts[_keyOf(record)];
      }
      if (_fileHoldsText && knowsEndsUpTo(append.keep)) {
        _ends.insert(_ends.end(), append.ends.begin(), append.ends.end());
      } else {
        _fileHoldsText = false;
        _ends.clear();
      }
      std::vector<T>& records = _records.edit();
      records.insert(records.end(), append.records.begin(), append.records.end());
    } else if (event.removed <= _records.size()) {
      changedFrom(_records.size() - event.removed);
      if (_keysValid) {
        for (size_t i = _records.size() - event.removed; i < _records.size(); ++i) {
          uncount(_keyOf(_records[i]));
        }
      }
      _records.edit().resize(_records.size() - event.removed);
      if (_ends.size() >= event.removed) _ends.resize(_ends.size() - event.removed);
    } else {
      followed = false;
      _keysValid = false;
    }
  }
  _aheadAppends.clear();
  _aheadLog.clear();
  _aheadEvents.clear();
  return followed ? after : std::nullopt;
}

template <class T>
bool CachedList<T>::knowsEndsUpTo(std::int64_t closing) const {
  if (_ends.size() != _records.size()) return false;
  return _records.empty() ? closing == 1 : _ends.back() == closing;
}

template <class T>
void CachedList<T>::OurTextCheck::compare(std::size_t first, std::span<const T> block,
                                         std::int64_t at, std::string_view text) {
  if (first == 0) {
    // The list's first records (again, when the file was read anew): the file starts with "[".
    ours = at == 1;
    next = 1;
    ends.clear();
  }
  if (!ours) return;
  if (at != next) {
    ours = false;
    return;
  }
  // Each record's text compared where it lies, without writing the records out. The matcher
  // remembers texts of earlier records (copies of them), so it may serve every list read here.
  thread_local json::ObjectTextMatcher matcher;
  size_t offset = 0;
  for (size_t i = 0; i < block.size(); ++i) {
    // A piece is long: a reading called off at quit stops within it.
    if ((i & 0x3FF) == 0x3FF) json::StopParsing::check();
    if (first + i > 0) {
      if (offset >= text.size() || text[offset] != ',') {
        ours = false;
        return;
      }
      ++offset;
    }
    const std::optional<size_t> length = jsonTextLength(block[i], text.substr(offset), matcher);
    if (!length) {
      ours = false;
      return;
    }
    offset += *length;
    ends.push_back(at + static_cast<std::int64_t>(offset));
  }
  if (offset != text.size()) {
    ours = false;
    return;
  }
  next = at + static_cast<std::int64_t>(text.size());
}

template <class T>
void CachedList<T>::refresh(ListFiles& files, bool strict, bool countKeys) {
  if (_valid && (!strict || _readable) && files.stamp(_name) == _stamp) {
    if (_ahead.load()) (void)endAhead(std::nullopt, false);
    return;
  }
  std::optional<std::uint64_t> readAt;
  // The records are read straight from the text; the text is kept until its spans are noted.
  const std::string source = _name.toStdString();
  DecodedList<T> decoded;
  // Shots and stone positions are read as the file's pieces come in, each piece compared with
  // what the writer gives its records while it is at hand; the text is not kept.
  OurTextCheck check;
  std::unique_ptr<ListFiles::PieceReader> pieces;
  constexpr bool kStreamed = std::is_same_v<T, ShotRecord> || std::is_same_v<T, StonePosition>;
  // The other lists are read a record at a time as the pieces come in, each record's text
  // compared with the writer's; one that is no list is read again whole for its error only.
  constexpr bool kByValue = std::is_same_v<T, Game> || std::is_same_v<T, Team> ||
                            std::is_same_v<T, DmTeam> || std::is_same_v<T, TacticBoard>;
  if constexpr (kByValue) pieces = std::make_unique<ValueListStream<T>>();
  const auto decode = [&](std::string_view text) {
    if constexpr (kByValue) {
      if (static_cast<ValueListStream<T>&>(*pieces).gaveUp()) {
        (void)decodeValueList<T>(text, source, false);
      }
    }
    decoded = decodeRecords<T>(text, source);
  };
  if constexpr (kStreamed) {
    // Room for the ends of the records, written once: on huge pages that takes a fault per 2 MiB.
    // Memory never written to is never taken, so room for records of a few bytes costs nothing.
    constexpr std::int64_t kShortestRecordText = 32;  // shorter ones grow the room as they come
    const std::int64_t fileBytes = files.stamp(_name).size;
    if (fileBytes > 0) {
      check.ends.reserve(static_cast<size_t>(fileBytes / kShortestRecordText) + 512);
      adviseHugePages(check.ends.data(), check.ends.capacity() * sizeof(std::int64_t));
    }
    pieces = std::make_unique<SimdListStream<T>>(
        [&check](std::size_t first, std::span<const T> block, std::int64_t at,
                 std::string_view text) { check.compare(first, block, at, text); });
  }
  const ListRead read = [&] {
    try {
      return files.read(
          _name, strict, nullptr, &_fileLock, [&] { readAt = _aheadSequence; },
          decode,
          [&] { return unchangedAhead(files); }, pieces.get(), &_reach);
    } catch (const json::ParseStopped&) {
      // Called off at quit: what was changed ahead stays known (see keepIndexAhead).
      reset();
      throw;
    }
  }();
  // Called off at quit once the text is read: the work left (the last checks of the text, the
  // de-duplication, the copy) takes a while on a long list and is dropped with the records.
  const auto stopIfAsked = [&] {
    if (!json::StopParsing::asked()) return;
    reset();
    throw json::ParseStopped();
  };
  stopIfAsked();
  bool streamed = false;
  if constexpr (kByValue) {
    auto& stream = static_cast<ValueListStream<T>&>(*pieces);
    streamed = read.kind == ListRead::Kind::list && stream.done();
    if (streamed) {
      decoded.records = stream.takeRecords();
      decoded.failure = stream.failure();
    }
  }
  if constexpr (kStreamed) {
    auto& stream = static_cast<SimdListStream<T>&>(*pieces);
    streamed = read.kind == ListRead::Kind::list && stream.done();
    try {
      if (streamed) decoded.records = stream.takeRecords();
    } catch (const json::ParseStopped&) {
      // The text's last checks were called off (see stopIfAsked).
      reset();
      throw;
    }
  }
  std::vector<T> records = std::move(decoded.records);
  if (decoded.failure) {
    reset();
    (void)endAhead(std::nullopt, false);
    std::rethrow_exception(decoded.failure);
  }
  stopIfAsked();
  if (read.kind == ListRead::Kind::list) {
    // Room for a season of deliveries: the first one must not move every record.
    records.reserve(records.size() + records.size() / 16 + 256);
    files.noteReadable(_name, read.stamp);
  }
  const bool changed = _normalise != nullptr && _normalise(records);
  _records = std::move(records);
  changedFrom(0);
  _keysValid = false;
  // Still changed ahead meanwhile: a delivery or an open need not wait for the count.
  if (countKeys) {
    // Counting a long list's keys takes a while; a quit need not wait for it.
    ensureKeys(true);
    if constexpr (requires(const T& record) { record.gameId; }) extendGameRuns();
  }
  _ends.clear();
  // Appends go in place only onto a file whose text is exactly ours.
  if (streamed) {
    if constexpr (kStreamed) {
      const auto& stream = static_cast<const SimdListStream<T>&>(*pieces);
      _fileHoldsText = !changed && check.ours && check.next == stream.closedAt() &&
                       stream.closedAt() + 1 == stream.textEnd() &&
                       check.ends.size() == _records.size();
      if (_fileHoldsText) _ends = std::move(check.ends);
    }
    if constexpr (kByValue) {
      auto& stream = static_cast<ValueListStream<T>&>(*pieces);
      _fileHoldsText = !changed && stream.holdsOurText();
      if (_fileHoldsText) _ends = stream.takeEnds();
    }
  } else {
    try {
      _fileHoldsText = read.kind == ListRead::Kind::list && !changed && holdsOurText(read.bytes);
    } catch (const json::ParseStopped&) {
      // Called off at quit while the text was compared: as a read called off.
      reset();
      throw;
    }
  }
  if (!_fileHoldsText) _ends.clear();
  _stamp = read.stamp;
  _valid = true;
  ++_version;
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

template <class T>
bool CachedList<T>::holdsOurText(std::string_view bytes) {
  _ends.reserve(_records.size());
  if (bytes.empty() || bytes.front() != '[') return false;
  std::int64_t at = 1;
  const bool same = encodeInBlocks(
      _records.size(), [&](size_t i) -> const T& { return _records[i]; },
      [&](const std::string& piece, const std::vector<std::int64_t>& pieceEnds) {
        // A long list takes a while to compare: a read called off stops here too.
        json::StopParsing::check();
        if (bytes.compare(static_cast<size_t>(at), piece.size(), piece) != 0) return false;
        for (const std::int64_t end : pieceEnds) _ends.push_back(at + end);
        at += static_cast<std::int64_t>(piece.size());
        return true;
      });
  return same && static_cast<size_t>(at) + 1 == bytes.size() &&
         bytes[static_cast<size_t>(at)] == ']';
}

template <class T>
template <class Pick>
std::string CachedList<T>::encode(size_t count, Pick pick, std::vector<std::int64_t>* ends) {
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
                     // Room for the whole list as the first block suggests, plus a little,
                     // written once in full: on huge pages it takes a fault per 2 MiB.
                     text.reserve(text.size() / pieceEnds.size() * (count + count / 16) + 2);
                     adviseHugePages(text.data(), text.capacity());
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

template <class T>
template <class Pick, class Consume>
bool CachedList<T>::encodeInBlocks(size_t count, Pick pick, Consume consume) {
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
    // A long list's text takes a while: a reading called off (a pass behind the window at quit)
    // stops between its rounds.
    if (first > 0) json::StopParsing::check();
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

template <class T>
void CachedList<T>::setStamp(const FileStamp& stamp) {
  ++_version;
  _stamp = stamp;
  _valid = true;
  _readable = true;
}

}  // namespace brumora
