/*
 * Keeps the sync state in memory and moves it to and from a JSON file. `SyncStateItems` holds the
 * entries in the order they were added, with an index from key to position that must match after
 * each change. `FileSyncStateStore` reads and writes the file, on a worker thread in its async
 * forms. `AccountSyncStateStore` wraps it and, on loading, replaces a state that belongs to
 * another account with an empty one.
 */
#include "services/sync/engine/sync_state.h"

#include "json/json.h"
#include "storage/atomic_file.h"
#include "storage/data_paths.h"
#include "storage/regular_file.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <exception>
#include <limits>
#include <memory>

namespace brumora {

namespace {

// A number truncated to an integer; TypeError for another type or a value out of range.
std::int64_t truncated(const json::Value& v, std::string_view key) {
  if (v.is_int64()) return v.get_int64();
  if (v.is_uint64()) {
    // Values from 9223372036854775808 up would turn negative in the cast below.
    if (v.get_uint64() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      throw json::TypeError(std::string(key), "an integer in range");
    }
    return static_cast<std::int64_t>(v.get_uint64());
  }
  if (v.is_double()) {
    const double t = std::trunc(v.get_double());
    // The upper bound is exclusive because 2^63 itself does not fit, and casting a double out of
    // range is undefined. Written as a negation, the test also catches NaN, which fails both
    // comparisons. 1.9 becomes 1 and -0.9 becomes 0.
    if (!(t >= -9223372036854775808.0 && t < 9223372036854775808.0)) {
      throw json::TypeError(std::string(key), "an integer in range");
    }
    return static_cast<std::int64_t>(t);
  }
  throw json::TypeError(std::string(key), "number");
}

std::optional<std::int64_t> optTruncated(const json::Object& o, std::string_view key) {
  const json::Value* v = o.if_contains(key);
  // A missing key and an explicit null both read as none; a value of another type still throws.
  if (v == nullptr || v->is_null()) return std::nullopt;
  return truncated(*v, key);
}

json::Value optText(const std::optional<QString>& s) { return s ? json::str(*s) : json::Value(); }

}  // namespace

std::optional<QString> normalisedAccountId(const std::optional<QString>& id) {
  // An empty id counts as no account, so the two compare equal wherever accounts are matched.
  if (!id || id->isEmpty()) return std::nullopt;
  return id;
}

json::Object SyncEntryState::toJson() const {
  json::Object o;
  o["baseEtag"] = optText(baseEtag);
  o["serverEtag"] = optText(serverEtag);
  o["updatedAt"] = updatedAt;
  o["dirty"] = dirty;
  o["deleted"] = deleted;
  // Left out when there is no count, whereas a missing etag is written as null; `fromJson` reads
  // either form as none.
  if (shots) o["shots"] = *shots;
  return o;
}

SyncEntryState SyncEntryState::fromJson(const json::Object& o) {
  SyncEntryState e;
  e.baseEtag = json::optString(o, "baseEtag");
  e.serverEtag = json::optString(o, "serverEtag");
  // An entry without a time gets 0, so its next change is simply stamped with the device's time.
  e.updatedAt = optTruncated(o, "updatedAt").value_or(0);
  e.dirty = json::boolean(o, "dirty", false);
  e.deleted = json::boolean(o, "deleted", false);
  e.shots = optTruncated(o, "shots");
  return e;
}

SyncEntryState* SyncStateItems::find(const QString& key) {
  const auto it = _index.constFind(key);
  // The index holds positions, not pointers. Do not keep the returned pointer across `remove`,
  // which shifts the entries behind the removed one.
  return it == _index.cend() ? nullptr : &_entries[*it].second;
}

const SyncEntryState* SyncStateItems::find(const QString& key) const {
  const auto it = _index.constFind(key);
  return it == _index.cend() ? nullptr : &_entries[*it].second;
}

void SyncStateItems::set(const QString& key, SyncEntryState entry) {
  // Replacing in place keeps the key's position, and with it the order in which items are pushed.
  if (SyncEntryState* existing = find(key)) {
    *existing = std::move(entry);
    return;
  }
  // The size must be read before the append: with three entries, the new one lands at position 3.
  _index.insert(key, _entries.size());
  _entries.emplace_back(key, std::move(entry));
}

void SyncStateItems::remove(const QString& key) {
  const auto it = _index.constFind(key);
  if (it == _index.cend()) return;
  _entries.erase(_entries.begin() + static_cast<std::ptrdiff_t>(*it));
  // Removing position 1 of four moves 2 and 3 down by one, so their stored positions are wrong
  // until the index is rebuilt. The cost grows with the number of entries.
  _index.clear();
  for (std::size_t i = 0; i < _entries.size(); ++i) _index.insert(_entries[i].first, i);
}

QStringList SyncStateItems::keys() const {
  QStringList out;
  out.reserve(size());
  for (const auto& [key, entry] : _entries) out.append(key);
  return out;
}

json::Object SyncState::toJson() const {
  json::Object o;
  // The only version this client writes; a read version is kept in memory only.
  o["version"] = 1;
  o["migrated"] = migrated;
  if (const auto id = normalisedAccountId(account)) o["account"] = json::str(*id);
  json::Object entries;
  entries.reserve(static_cast<std::size_t>(items.size()));
  for (const auto& [key, entry] : items) entries[json::fromQString(key)] = entry.toJson();
  o["items"] = std::move(entries);
  return o;
}

SyncState SyncState::fromJson(const json::Object& o) {
  SyncState s;
  // This is read outside the `try` below, so a `version` that is no number fails the whole state
  // and not just one entry.
  s.version = optTruncated(o, "version").value_or(1);
  const json::Value* migrated = o.if_contains("migrated");
  // A missing value or one that is not a boolean reads as false instead of throwing.
  s.migrated = migrated != nullptr && migrated->is_bool() && migrated->get_bool();
  s.account = normalisedAccountId(json::optString(o, "account"));
  const json::Value* items = o.if_contains("items");
  if (items != nullptr && items->is_object()) {
    for (const auto& member : items->get_object()) {
      if (!member.value().is_object()) continue;
      try {
        s.items.set(QString::fromUtf8(member.key().data(),
                                      static_cast<qsizetype>(member.key().size())),
                    SyncEntryState::fromJson(member.value().get_object()));
      } catch (const json::JsonError&) {
        // That entry alone is dropped.
      }
    }
  }
  return s;
}

// The default runs `load` on the calling thread; `FileSyncStateStore` overrides this to keep file
// access off it.
QCoro::Task<SyncState> SyncStateStore::loadAsync() { co_return load(); }

QCoro::Task<> SyncStateStore::saveAsync(const SyncState& state) {
  save(state);
  co_return;
}

FileSyncStateStore::FileSyncStateStore(QString dataDir) : _path(dataDir + "/" + kFileName) {}

FileSyncStateStore FileSyncStateStore::device() {
  return FileSyncStateStore(DataPaths::standard().dataDir());
}

// A file that cannot be opened, does not parse or holds no object gives an empty state, so callers
// cannot tell these cases from a first run. After that, `SyncPlanner::detect` marks every entity
// as new, and `SnapshotGuard` has no live entries to compare.
SyncState FileSyncStateStore::load() {
  try {
    QFile file;
    if (!openRegularFile(file, _path)) return {};
    const QByteArray bytes = file.readAll();
    const json::Value value =
        json::parse(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                    "sync_state_v3.json");
    if (!value.is_object()) return {};
    return SyncState::fromJson(value.get_object());
  } catch (const std::exception&) {
    return {};
  }
}

void FileSyncStateStore::save(const SyncState& state) {
  AtomicFile::writeString(_path, json::write(state.toJson()));
}

QCoro::Task<SyncState> FileSyncStateStore::loadAsync() {
  auto state = std::make_shared<SyncState>();
  // The work holds its own copy of the store and shares ownership of the result, so it does not
  // depend on this object while it runs.
  FileSyncStateStore file = *this;
  std::function<void()> work = [state, file]() mutable { *state = file.load(); };
  QCoro::Task<> reading = onWorkerThread(std::move(work));
  co_await std::move(reading);
  co_return std::move(*state);
}


QCoro::Task<> FileSyncStateStore::saveAsync(const SyncState& state) {
  // Copied before the task is returned, so the caller may change `state` while the worker thread
  // writes.
  auto copy = std::make_shared<const SyncState>(state);
  FileSyncStateStore file = *this;
  return onWorkerThread([copy, file]() mutable { file.save(*copy); });
}

AccountSyncStateStore::AccountSyncStateStore(FileSyncStateStore file, AccountIdSource accountId)
    : _file(std::move(file)), _accountId(std::move(accountId)) {}

SyncState AccountSyncStateStore::load() {
  const std::optional<QString> current = normalisedAccountId(_accountId ? _accountId() : std::nullopt);
  return _asSeen(_file.load(), current);
}

SyncState AccountSyncStateStore::_asSeen(SyncState state, const std::optional<QString>& current) {
  // A state saved for "a" is dropped when the current account is "b" or none. One saved without an
  // account keeps its entries and is taken over by the current account.
  if (state.account && state.account != current) {
    SyncState fresh;
    fresh.account = current;
    return fresh;
  }
  state.account = current;
  return state;
}

// The account is written as it stands in `state`; only loading asks `_accountId` and compares.
void AccountSyncStateStore::save(const SyncState& state) { _file.save(state); }

QCoro::Task<SyncState> AccountSyncStateStore::loadAsync() {
  // The account is asked on the caller's thread.
  const std::optional<QString> current = normalisedAccountId(_accountId ? _accountId() : std::nullopt);
  QCoro::Task<SyncState> reading = _file.loadAsync();
  SyncState state = co_await std::move(reading);
  // Nothing of the store is touched here: it may be gone by now.
  co_return _asSeen(std::move(state), current);
}

QCoro::Task<> AccountSyncStateStore::saveAsync(const SyncState& state) {
  return _file.saveAsync(state);
}

}  // namespace brumora
