/*
 * Stands between the synchronisation engine and the real device and state stores, so that a run on
 * an unchanged device need not read its entities. `Local` and `States` forward the engine's calls:
 * `_snapshot` answers from the saved state if the record still fits, or else reads the device, and
 * notes what it saw; `_saved` compares a saved state with those notes and renews or drops the
 * record. A count of writes and the device stamp decide whether a record fits. A snapshot must
 * come before the save, or no record is made.
 */
#include "services/sync/core/quiet_sync_device.h"

#include "services/sync/core/sync_storage_exception.h"
#include "services/sync/sync_keys.h"
#include "storage/atomic_file.h"
#include "storage/preference_store.h"
#include "storage/store_layout.h"
#include "services/sync/core/sync_applier.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace brumora {

namespace {

// Preferences that change often without touching synchronised data.
const QSet<QString>& unrelatedPreferences() {
  // Changes to these keys leave the device stamp as it is, so a key that carries synchronised data
  // must not be listed here.
  static const QSet<QString> keys{QStringLiteral("cloud_last_sync_timestamp"),
                                  QStringLiteral("sync_account_transfer_ok"),
                                  QStringLiteral("tactics_autosave")};
  return keys;
}

// The getters are tried in turn, and one that throws or finds nothing passes on to the next. The
// leading letter keeps types apart: the text "1" gives "s1", the number 1 "i1" and true "b1".
QByteArray preferenceText(const PreferenceStore& preferences, const QString& key) {
  try {
    if (auto s = preferences.getString(key)) return "s" + s->toUtf8();
  } catch (const std::exception&) {
  }
  try {
    if (auto l = preferences.getStringList(key)) return "l" + l->join(QChar(0x1f)).toUtf8();
  } catch (const std::exception&) {
  }
  try {
    if (auto i = preferences.getInt(key)) return "i" + QByteArray::number(*i);
  } catch (const std::exception&) {
  }
  try {
    if (auto b = preferences.getBool(key)) return *b ? "b1" : "b0";
  } catch (const std::exception&) {
  }
  return "?";
}

// Contents are not read: an existing file adds its path and "size:modified:metadata changed", a
// missing one its path and "-", so creating or removing a file changes the stamp too.
void addFile(QCryptographicHash& hash, const QString& path) {
  const QFileInfo info(path);
  hash.addData(path.toUtf8());
  if (!info.exists()) {
    hash.addData("-");
    return;
  }
  hash.addData(QByteArray::number(info.size()) + ':' +
               QByteArray::number(info.lastModified().toMSecsSinceEpoch()) + ':' +
               QByteArray::number(info.metadataChangeTime().toMSecsSinceEpoch()));
}

// A live entry must be clean and have a base digest; a deleted one need only be clean.
// `_fromState` and `_saved` dereference `baseEtag` of live entries without a check because this
// has passed.
bool quietEligible(const SyncState& state) {
  if (!state.migrated) return false;
  for (const auto& [key, entry] : state.items) {
    if (entry.deleted) {
      if (entry.dirty) return false;
      continue;
    }
    if (entry.dirty || !entry.baseEtag) return false;
  }
  return true;
}

// A tactic has the empty discipline and needs no lookup. For other kinds, no value means the key
// is not in the record, and the caller gives up the quiet answer.
std::optional<QString> disciplineOfKey(const QString& key, SyncKind kind,
                                       const QHash<QString, QString>& known) {
  if (kind == SyncKind::tactic) return QString();
  const auto it = known.constFind(key);
  if (it == known.cend()) return std::nullopt;
  return *it;
}

}  // namespace

QByteArray syncDeviceStamp(const QString& dataDir, const PreferenceStore& preferences) {
  QCryptographicHash hash(QCryptographicHash::Sha1);
  for (const StoreLayout* layout : {&StoreLayout::classic(), &StoreLayout::doubleMixed()}) {
    for (const QString& name : {layout->teamsFile, layout->gamesFile, layout->shotsFile,
                                layout->stonesFile, layout->tacticBoardsFile}) {
      if (!name.isEmpty()) addFile(hash, dataDir + "/" + name);
    }
  }
  QStringList keys = preferences.keys();
  // Sorted, so that the same preferences give the same stamp whatever order the store lists them
  // in.
  std::sort(keys.begin(), keys.end());
  for (const QString& key : keys) {
    if (unrelatedPreferences().contains(key)) continue;
    hash.addData(key.toUtf8());
    hash.addData(QByteArrayView("\0", 1));
    hash.addData(preferenceText(preferences, key));
    hash.addData(QByteArrayView("\0", 1));
  }
  return hash.result();
}

class QuietSyncDevice::Local final : public SyncLocalStore {
 public:
  explicit Local(QuietSyncDevice& owner) : _owner(owner) {}
  SyncEntities snapshot() override { return _owner._snapshot(); }
  void applyEntity(const LocalEntity& entity) override {
    // Counted before the device is called, so a call that fails halfway counts as well. The higher
    // count makes the record and the notes of the last snapshot outdated.
    ++_owner._ownWrites;
    _owner._deps.device.applyEntity(entity);
  }
  void deleteEntity(const QString& key) override {
    ++_owner._ownWrites;
    _owner._deps.device.deleteEntity(key);
  }
  SyncApplyOutcome applyEntities(const std::vector<SyncApplyOp>& ops) override {
    ++_owner._ownWrites;
    return _owner._deps.device.applyEntities(ops);
  }
  QSet<QString> legacyTombstoneKeys() override { return _owner._deps.device.legacyTombstoneKeys(); }

 private:
  QuietSyncDevice& _owner;
};

class QuietSyncDevice::States final : public SyncStateStore {
 public:
  explicit States(QuietSyncDevice& owner) : _owner(owner) {}
  SyncState load() override { return _owner._loadState(); }
  void save(const SyncState& state) override {
    // The state is saved first: if that throws, `_saved` does not run and no record is made for a
    // state that was not stored.
    _owner._saveState(state);
    _owner._saved(state);
  }

 private:
  QuietSyncDevice& _owner;
};

QuietSyncDevice::QuietSyncDevice(Deps deps)
    : _deps(std::move(deps)),
      _local(std::make_unique<Local>(*this)),
      _states(std::make_unique<States>(*this)) {
  // Runs last because it uses `_deps`, and may already call `writes`, which must work by then.
  _load();
}

QuietSyncDevice::~QuietSyncDevice() = default;

SyncLocalStore& QuietSyncDevice::localStore() { return *_local; }

SyncStateStore& QuietSyncDevice::stateStore() { return *_states; }

SyncEntities QuietSyncDevice::_snapshot() {
  // Taken before the device is read, so a write noted during the reading leaves `_readAtWrites`
  // behind and `_saved` refuses to make a record.
  const std::int64_t writes = _writesNow();
  // The cheap comparison of counts comes first; the stamp is worked out only when they agree.
  if (_record && _record->writes == writes && _deps.stamp() == _record->stamp) {
    if (std::optional<SyncEntities> quiet = _fromState()) {
      _lastQuiet = true;
      _readAtWrites = writes;
      _readDisciplines = _record->disciplines;
      _readEtags.clear();
      for (const LocalEntity& e : *quiet) _readEtags.insert(e.key, e.etag());
      return std::move(*quiet);
    }
  }
  _lastQuiet = false;
  SyncEntities entities = _deps.device.snapshot();
  _readAtWrites = writes;
  _readDisciplines.clear();
  _readEtags.clear();
  _readDisciplines.reserve(entities.size());
  _readEtags.reserve(entities.size());
  for (const LocalEntity& e : entities) {
    _readDisciplines.insert(e.key, e.discipline);
    _readEtags.insert(e.key, e.etag());
  }
  return entities;
}

std::optional<SyncEntities> QuietSyncDevice::_fromState() {
  // The marker's presence rules out a quiet answer, whatever the state says.
  if (QFile::exists(_deps.dataDir + "/" + SyncApplyMarker::kFileName)) return std::nullopt;
  const SyncState state = _loadState();
  if (!quietEligible(state)) return std::nullopt;
  // The data of an entity is read only when it is asked for, then for all of them at once.
  struct Reading {
    SyncLocalStore* device;
    std::optional<SyncEntities> entities;
  };
  // The loaders below share this one object, so the first `data()` call reads the device and later
  // ones look up their key in the same result. It holds a plain pointer, so the device must
  // outlive the entities.
  auto reading = std::make_shared<Reading>(Reading{&_deps.device, std::nullopt});
  SyncEntities entities;
  for (const auto& [key, entry] : state.items) {
    if (entry.deleted) continue;
    const SyncKind kind = SyncKeys::kindOf(key);
    const std::optional<QString> discipline = disciplineOfKey(key, kind, _record->disciplines);
    if (!discipline) return std::nullopt;
    entities.put(LocalEntity(key, kind, *discipline, *entry.baseEtag, entry.shots.value_or(0),
                             [reading, key]() -> json::Object {
                               if (!reading->entities) reading->entities = reading->device->snapshot();
                               const LocalEntity* e = reading->entities->find(key);
                               // The digest came from the state but the data comes from a later
                               // reading, so the key may be gone by now.
                               if (e == nullptr) {
                                 throw SyncStorageException(QStringLiteral("entity changed while read"));
                               }
                               return e->data();
                             }));
  }
  // Tactic keys are not looked up in the record, so the counts are compared as well: 3 recorded
  // keys against 2 live entries means a real reading.
  if (entities.size() != static_cast<qsizetype>(_record->disciplines.size())) return std::nullopt;
  return entities;
}

void QuietSyncDevice::_saved(const SyncState& state) {
  const std::int64_t writes = _writesNow();
  // `_readAtWrites` starts at -1, so a save before the first snapshot also ends here. So does one
  // after this run applied something, since that raised the count.
  if (_readAtWrites != writes || !quietEligible(state)) {
    _forget();
    return;
  }
  // Every live entry must be an entity the snapshot saw, with the digest it saw, and the other
  // way round.
  qsizetype live = 0;
  for (const auto& [key, entry] : state.items) {
    if (entry.deleted) continue;
    ++live;
    const auto seen = _readEtags.constFind(key);
    if (seen == _readEtags.cend() || *seen != *entry.baseEtag) {
      _forget();
      return;
    }
  }
  // Each live key was found among those seen, so equal counts prove that none is missing: 3 seen
  // and 2 live drops the record.
  if (live != _readDisciplines.size()) {
    _forget();
    return;
  }
  Record record{_deps.stamp(), _readDisciplines, writes};
  json::Object disciplines;
  for (auto it = record.disciplines.cbegin(); it != record.disciplines.cend(); ++it)
    disciplines[it.key().toStdString()] = it.value().toStdString();
  json::Object file;
  file["version"] = 1;
  file["stamp"] = record.stamp.toHex().toStdString();
  file["disciplines"] = std::move(disciplines);
  try {
    // The file is rewritten only if its contents would differ. The writes count is left out of it,
    // as it has a meaning only within this process, but the record in memory takes the new count
    // either way.
    if (!_record || _record->stamp != record.stamp || _record->disciplines != record.disciplines)
      AtomicFile::writeString(_file(), json::write(file));
    _record = std::move(record);
  } catch (const std::exception&) {
    // A failed write drops the record in memory and the file together, so the next snapshot reads
    // the device.
    _forget();
  }
}

QByteArray QuietSyncDevice::_stateFileStamp() const {
  const QFileInfo info(_deps.dataDir + "/" + FileSyncStateStore::kFileName);
  if (!info.exists()) return QByteArray("-");
  return QByteArray::number(info.size()) + ':' +
         QByteArray::number(info.lastModified().toMSecsSinceEpoch()) + ':' +
         QByteArray::number(info.metadataChangeTime().toMSecsSinceEpoch());
}

SyncState QuietSyncDevice::_loadState() {
  const std::optional<QString> account =
      _deps.account ? normalisedAccountId(_deps.account()) : std::nullopt;
  // Taken before the load, so if the file is replaced while being read, the stamp kept here no
  // longer matches and the next call loads again.
  const QByteArray stamp = _stateFileStamp();
  // Without an account source the kept state is not used and each call goes to the store.
  if (_deps.account && _state && _stateStamp == stamp && _stateAccount == account) {
    SyncState state = *_state;
    // The kept state may have been saved without an account; the copy handed out gets the current
    // one.
    if (!state.account) state.account = account;
    return state;
  }
  SyncState state = _deps.states.load();
  _state = state;
  _stateStamp = stamp;
  _stateAccount = account;
  return state;
}

void QuietSyncDevice::_saveState(const SyncState& state) {
  const std::optional<QString> account =
      _deps.account ? normalisedAccountId(_deps.account()) : std::nullopt;
  // The file holds this state already.
  if (_deps.account && _state && *_state == state && _stateStamp == _stateFileStamp() &&
      _stateAccount == account)
    return;
  // Cleared before the save, so that if it throws, the next load reads the file and not a state
  // that may never have reached it.
  _state.reset();
  _deps.states.save(state);
  _state = state;
  // Taken after the save, which changes the file; an earlier stamp would not match at the next
  // load.
  _stateStamp = _stateFileStamp();
  _stateAccount = account;
}

void QuietSyncDevice::_forget() {
  // The file can exist without a record in memory, for example when `_load` turned it down, and
  // must go then too.
  if (_record || QFile::exists(_file())) QFile::remove(_file());
  _record.reset();
}

void QuietSyncDevice::_load() {
  try {
    QFile file(_file());
    if (!file.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = file.readAll();
    const json::Value value =
        json::parse(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), "sync_quiet_v3.json");
    const json::Object& object = value.as_object();
    if (object.at("version").as_int64() != 1) return;
    // Filled as a local and moved into place once complete, so an error halfway leaves no partial
    // record. Without a record the first snapshot simply reads the device.
    Record record;
    record.stamp = QByteArray::fromHex(QByteArray::fromStdString(std::string(object.at("stamp").as_string())));
    for (const auto& [key, discipline] : object.at("disciplines").as_object()) {
      record.disciplines.insert(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())),
                                QString::fromStdString(std::string(discipline.as_string())));
    }
    // Trusted as of the program's start, as long as the stamp still matches.
    record.writes = _deps.writesAtStart ? *_deps.writesAtStart : _writesNow();
    _record = std::move(record);
  } catch (const std::exception&) {
    _record.reset();
  }
}

}  // namespace brumora
