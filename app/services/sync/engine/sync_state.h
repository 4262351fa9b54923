#pragma once

#include "json/json_fwd.h"
#include "storage/worker_thread.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace brumora {

// What synchronisation last knew of one entity on the device and on the back end.
struct SyncEntryState {
  std::optional<QString> baseEtag{};
  std::optional<QString> serverEtag{};
  std::int64_t updatedAt = 0;
  bool dirty = false;
  bool deleted = false;
  std::optional<std::int64_t> shots{};

  // {"baseEtag","serverEtag","updatedAt","dirty","deleted"[,"shots"]}.
  [[nodiscard]] json::Object toJson() const;
  // Throws json::TypeError on a value of the wrong type.
  [[nodiscard]] static SyncEntryState fromJson(const json::Object& json);

  friend bool operator==(const SyncEntryState&, const SyncEntryState&) = default;
};

// Entries by sync key in insertion order; setting a new key appends it.
class SyncStateItems {
 public:
  [[nodiscard]] SyncEntryState* find(const QString& key);
  [[nodiscard]] const SyncEntryState* find(const QString& key) const;
  [[nodiscard]] bool contains(const QString& key) const { return _index.contains(key); }
  void set(const QString& key, SyncEntryState entry);
  void remove(const QString& key);
  [[nodiscard]] qsizetype size() const { return static_cast<qsizetype>(_entries.size()); }
  [[nodiscard]] bool empty() const { return _entries.empty(); }
  [[nodiscard]] QStringList keys() const;

  [[nodiscard]] auto begin() { return _entries.begin(); }
  [[nodiscard]] auto end() { return _entries.end(); }
  [[nodiscard]] auto begin() const { return _entries.cbegin(); }
  [[nodiscard]] auto end() const { return _entries.cend(); }

  friend bool operator==(const SyncStateItems& a, const SyncStateItems& b) {
    return a._entries == b._entries;
  }

 private:
  std::vector<std::pair<QString, SyncEntryState>> _entries;
  QHash<QString, std::size_t> _index;
};

// The synchronisation state of one account, kept whole in "sync_state_v3.json".
struct SyncState {
  std::int64_t version = 1;
  std::optional<QString> account{};
  bool migrated = false;
  SyncStateItems items{};

  // {"version":1,"migrated"[,"account"],"items"}.
  [[nodiscard]] json::Object toJson() const;
  // Throws json::TypeError when "version" is not a number or "account" not text; entries that
  // cannot be read are dropped.
  [[nodiscard]] static SyncState fromJson(const json::Object& json);

  friend bool operator==(const SyncState&, const SyncState&) = default;
};

// Where the engine keeps its state. Loads and saves finish before they return; their `Async`
// forms let the caller's thread go on while a file is read or written elsewhere (by default they
// do the same at once).
class SyncStateStore {
 public:
  virtual ~SyncStateStore() = default;
  // Never throws: anything unreadable is a fresh state.
  [[nodiscard]] virtual SyncState load() = 0;
  // Throws StorageError when the state cannot be written.
  virtual void save(const SyncState& state) = 0;
  [[nodiscard]] virtual QCoro::Task<SyncState> loadAsync();
  // `state` is copied before anything waits.
  [[nodiscard]] virtual QCoro::Task<> saveAsync(const SyncState& state);
};

// The file "sync_state_v3.json" in the data folder, written whole through AtomicFile.
class FileSyncStateStore : public SyncStateStore {
 public:
  static inline const QString kFileName = QStringLiteral("sync_state_v3.json");

  explicit FileSyncStateStore(QString dataDir);
  // Over the application's data folder.
  [[nodiscard]] static FileSyncStateStore device();

  [[nodiscard]] const QString& path() const { return _path; }
  [[nodiscard]] SyncState load() override;
  void save(const SyncState& state) override;
  // Read, written and turned into text on a worker thread.
  [[nodiscard]] QCoro::Task<SyncState> loadAsync() override;
  [[nodiscard]] QCoro::Task<> saveAsync(const SyncState& state) override;

 private:
  QString _path;
};

// The current account id: none (or "") when nobody is signed in.
using AccountIdSource = std::function<std::optional<QString>()>;

// The state file as seen by the signed-in account: a state of another account (or any account's
// state while nobody is signed in) loads as a fresh state of the current account; a state without
// account is adopted. The file changes only with the next save.
class AccountSyncStateStore : public SyncStateStore {
 public:
  AccountSyncStateStore(FileSyncStateStore file, AccountIdSource accountId);

  [[nodiscard]] SyncState load() override;
  void save(const SyncState& state) override;
  [[nodiscard]] QCoro::Task<SyncState> loadAsync() override;
  [[nodiscard]] QCoro::Task<> saveAsync(const SyncState& state) override;

 private:
  [[nodiscard]] static SyncState _asSeen(SyncState state, const std::optional<QString>& current);

  FileSyncStateStore _file;
  AccountIdSource _accountId;
};

// An account id with "" taken as no account.
[[nodiscard]] std::optional<QString> normalisedAccountId(const std::optional<QString>& id);

}  // namespace brumora
