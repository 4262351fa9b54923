#pragma once

#include "platform/lifetime.h"
#include "services/sync/engine/sync_local_store.h"
#include "services/sync/engine/sync_state.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace brumora {

class PreferenceStore;
struct StoreChange;

// A digest of everything synchronisation reads on the device without reading it: the size and
// time of each data file of both stores, and the preference values (all but a few that change
// without touching synchronised data). Any write of synchronised data changes it.
[[nodiscard]] QByteArray syncDeviceStamp(const QString& dataDir, const PreferenceStore& preferences);

// Spares a run the reading of every entity the last good run saw and nothing changed since.
//
// When a state is saved whose entries are all clean and carry the digests of the entities last
// read, the keys and disciplines of those entities are recorded in "sync_quiet_v3.json" (the
// base), and what the user writes afterwards is kept, from the stores' change notices
// (`noteChange`), in the small "sync_changed_v3.json" (the changed keys since that base, and the
// device's stamp after the last of them). While the device's stamp is the one recorded and every
// write was noted, `snapshot` answers the unchanged entities from the state's digests (their data
// read only when asked for) and reads the changed ones alone. Anything else (a write not noted, a
// write behind the stores' back, a missing or damaged file, a dirty entry outside the changed
// keys, an interrupted apply) reads the whole device as before, and the next good run records a
// new base.
//
// A change is persisted in the notice of its write: a program ending between the two leaves a
// stamp that no longer matches the device, so the next start reads everything.
//
// The state last loaded or saved is kept in memory while its file and the account stay the same,
// and a save of an unchanged state writes nothing.
class QuietSyncDevice {
 public:
  static inline const QString kFileName = QStringLiteral("sync_quiet_v3.json");
  static inline const QString kChangedFileName = QStringLiteral("sync_changed_v3.json");

  struct Deps {
    SyncLocalStore& device;
    SyncStateStore& states;
    QString dataDir;
    // The device's stamp now.
    std::function<QByteArray()> stamp;
    // Writes of synchronised data made in this process outside synchronisation (grows only).
    std::function<std::int64_t()> writes;
    // The signed-in account, whose view of the state file `states` gives.
    AccountIdSource account{};
    // The writes count at which the files found in the folder are trusted (the program's start:
    // 0); none: the count when this is made.
    std::optional<std::int64_t> writesAtStart{};
  };

  explicit QuietSyncDevice(Deps deps);
  ~QuietSyncDevice();
  QuietSyncDevice(const QuietSyncDevice&) = delete;
  QuietSyncDevice& operator=(const QuietSyncDevice&) = delete;

  // What the engine reads and writes through.
  [[nodiscard]] SyncLocalStore& localStore();
  [[nodiscard]] SyncStateStore& stateStore();

  // One change notice of a store, given after `writes` counted it (a write of the user's) or,
  // for the synchronisation's own writes, as it comes. Never throws.
  void noteChange(const StoreChange& change) noexcept;

  // The last snapshot came from the state's digests alone.
  [[nodiscard]] bool lastSnapshotQuiet() const { return _lastReading == Reading::quiet; }
  // The last snapshot read only the changed entities.
  [[nodiscard]] bool lastSnapshotPartial() const { return _lastReading == Reading::partial; }
  // The changed keys since the base (none: no base is trusted).
  [[nodiscard]] std::optional<SyncChangedKeys> changedKeys() const;

 private:
  class Local;
  class States;
  enum class Reading { full, quiet, partial };
  struct Record {
    QString id;
    QHash<QString, QString> disciplines;
    QByteArray stamp;
    SyncChangedKeys changed;
    std::int64_t writes = 0;
  };

  [[nodiscard]] std::int64_t _writesNow() const { return _deps.writes() + _ownWrites; }
  // The stamp now; none when it cannot be taken.
  [[nodiscard]] std::optional<QByteArray> _stampNow() const noexcept;
  [[nodiscard]] bool _trusted(std::int64_t writes) const;
  void _startRead(std::int64_t writes);
  void _finishRead(const SyncEntities& entities, Reading how);
  [[nodiscard]] SyncEntities _fullRead(std::int64_t writes);
  [[nodiscard]] SyncEntities _snapshot();
  [[nodiscard]] QCoro::Task<SyncEntities> _snapshotAsync();
  [[nodiscard]] std::optional<SyncEntities> _unchangedFromState();
  [[nodiscard]] bool _describes(const SyncState& state, const SyncChangedKeys& changed) const;
  void _saved(const SyncState& state);
  void _writeChanged(const Record& record) const;
  void _forget();
  void _load();
  [[nodiscard]] QString _file() const { return _deps.dataDir + "/" + kFileName; }
  [[nodiscard]] QString _changedFile() const { return _deps.dataDir + "/" + kChangedFileName; }
  [[nodiscard]] SyncState _loadState();
  void _saveState(const SyncState& state);
  [[nodiscard]] QCoro::Task<SyncState> _loadStateAsync();
  [[nodiscard]] QCoro::Task<> _saveStateAsync(const SyncState& given);
  [[nodiscard]] QByteArray _stateFileStamp() const;

  Deps _deps;
  std::unique_ptr<Local> _local;
  std::unique_ptr<States> _states;
  std::optional<Record> _record;
  std::int64_t _ownWrites = 0;
  int _applying = 0;
  // What the last snapshot saw: the writes count then, and each key's discipline and digest;
  // and what was noted since.
  std::int64_t _readAtWrites = -1;
  // The device's stamp as far as this process can vouch for it: taken when the last snapshot
  // began to read, moved on by each write noted since and by the synchronisation's own writes
  // made on a device still as stamped; none once something changed it unaccounted for. A new
  // base records it, never the stamp at the save: a change behind the stores' back during a run
  // must make the next run read the device.
  std::optional<QByteArray> _seenStamp;
  QHash<QString, QString> _readDisciplines;
  QHash<QString, QString> _readEtags;
  SyncChangedKeys _sinceRead;
  std::int64_t _notedSinceRead = 0;
  // The state as last loaded or saved, for this file stamp and account.
  std::optional<SyncState> _state;
  QByteArray _stateStamp;
  std::optional<QString> _stateAccount;
  Reading _lastReading = Reading::full;
  Lifetime _lifetime;
};

}  // namespace brumora
