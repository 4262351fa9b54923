#pragma once

#include "services/sync/core/sync_local_store.h"
#include "services/sync/core/sync_state.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace brumora {

class PreferenceStore;

// A digest of everything synchronisation reads on the device without reading it: the size and
// time of each data file of both stores, and the preference values (all but a few that change
// without touching synchronised data). Any write of synchronised data changes it.
[[nodiscard]] QByteArray syncDeviceStamp(const QString& dataDir, const PreferenceStore& preferences);

// Spares a run the reading of every entity while the device is as the last good run left it.
//
// When a state is saved whose live entries are all clean and carry the digests of the entities
// last read, and nothing was written since they were read, the device's stamp is recorded
// (with the discipline of each key) in "sync_quiet_v3.json". While the stamp is unchanged and no
// write was noted since, `snapshot` answers the entities from the state's digests, and builds an
// entity's data from a real reading only when it is asked for. Anything else (a write, another
// stamp, a dirty entry, an interrupted apply) reads the device as usual.
//
// The state last loaded or saved is kept in memory while its file and the account stay the same,
// and a save of an unchanged state writes nothing.
class QuietSyncDevice {
 public:
  static inline const QString kFileName = QStringLiteral("sync_quiet_v3.json");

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
    // The writes count at which a record found in the folder is trusted (the program's start:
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

  // The last snapshot came from the state's digests.
  [[nodiscard]] bool lastSnapshotQuiet() const { return _lastQuiet; }

 private:
  class Local;
  class States;
  struct Record {
    QByteArray stamp;
    QHash<QString, QString> disciplines;
    std::int64_t writes = 0;
  };

  [[nodiscard]] std::int64_t _writesNow() const { return _deps.writes() + _ownWrites; }
  [[nodiscard]] SyncEntities _snapshot();
  [[nodiscard]] std::optional<SyncEntities> _fromState();
  void _saved(const SyncState& state);
  void _forget();
  void _load();
  [[nodiscard]] QString _file() const { return _deps.dataDir + "/" + kFileName; }
  [[nodiscard]] SyncState _loadState();
  void _saveState(const SyncState& state);
  [[nodiscard]] QByteArray _stateFileStamp() const;

  Deps _deps;
  std::unique_ptr<Local> _local;
  std::unique_ptr<States> _states;
  std::optional<Record> _record;
  std::int64_t _ownWrites = 0;
  // What the last snapshot saw: the writes count then, and each key's discipline and digest.
  std::int64_t _readAtWrites = -1;
  QHash<QString, QString> _readDisciplines;
  QHash<QString, QString> _readEtags;
  // The state as last loaded or saved, for this file stamp and account.
  std::optional<SyncState> _state;
  QByteArray _stateStamp;
  std::optional<QString> _stateAccount;
  bool _lastQuiet = false;
};

}  // namespace brumora
