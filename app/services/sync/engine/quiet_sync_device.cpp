/*
 * Lets a synchronisation run skip reading entities that have not changed since the last good one.
 * The device is summed up by a stamp (SHA-1 over file sizes, times and preference values) and a
 * count of writes; both must match the recorded base before a snapshot is built from the saved
 * state. The two nested stores are what callers read and write through, and both work on the
 * owner's fields. An apply needs a fresh snapshot before the state is saved, or the counts differ
 * and the base is dropped.
 */
#include "services/sync/engine/quiet_sync_device.h"

#include "services/sync/engine/sync_storage_exception.h"
#include "services/sync/protocol/sync_keys.h"
#include "storage/atomic_file.h"
#include "storage/preference_keys.h"
#include "storage/preference_store.h"
#include "storage/regular_file.h"
#include "storage/store_changes.h"
#include "storage/store_layout.h"
#include "services/sync/engine/sync_applier.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <mutex>
#include <optional>

namespace brumora {

namespace {

// Preferences that change often without touching synchronised data.
const QSet<QString>& unrelatedPreferences() {
  static const QSet<QString> keys{QString::fromLatin1(prefkey::kCloudLastSyncTimestamp),
                                  QString::fromLatin1(prefkey::kSyncAccountTransferOk),
                                  QString::fromLatin1(prefkey::kTacticsAutosave)};
  return keys;
}

// Each stored type gets its own first letter, so the text "1" (`s1`) and the number 1 (`i1`) give
// different bytes. A getter that throws or has no value passes the key on to the next.
QByteArray preferenceText(const PreferenceStore& preferences, const QString& key) {
  try {
    if (auto s = preferences.getString(key)) return "s" + s->toUtf8();
  } catch (const std::exception&) {
  }
  try {
    // The separator keeps item borders visible: the lists [a, b] and [ab] would otherwise both
    // give `lab`.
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

// Adds the path, then `-` for a missing file or else its size and two times, as in
// `120:5000:5000`. Creating or deleting the file changes the bytes, and so does a new size or
// time.
void addFile(QByteArray& files, const QString& path) {
  const QFileInfo info(path);
  files += path.toUtf8();
  if (!info.exists()) {
    files += '-';
    return;
  }
  files += QByteArray::number(info.size()) + ':' +
           QByteArray::number(info.lastModified().toMSecsSinceEpoch()) + ':' +
           QByteArray::number(info.metadataChangeTime().toMSecsSinceEpoch());
}

// The last stamp taken, given again while the files and the preferences are as they were then
// (a stamp hashes every preference value, the long end-score texts among them).
struct StampMemo {
  QString dataDir;
  const PreferenceStore* preferences = nullptr;
  std::uint64_t generation = 0;
  QByteArray files;
  QByteArray stamp;
};
// Guards the one memo of the process. The hashing runs outside it, so two callers may both compute
// a stamp, and the later one to finish replaces the memo.
std::mutex gStampMemoLock;
std::optional<StampMemo> gStampMemo;

std::optional<QString> disciplineOfKey(const QString& key, SyncKind kind,
                                       const QHash<QString, QString>& known) {
  if (kind == SyncKind::tactic) return QString();
  const auto it = known.constFind(key);
  if (it == known.cend()) return std::nullopt;
  return *it;
}

json::Object readObject(const QString& path) {
  QFile file;
  if (!openRegularFile(file, path)) throw SyncStorageException(QStringLiteral("cannot open"));
  const QByteArray bytes = file.readAll();
  json::Value value = json::parse(
      std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), path.toStdString());
  return json::asObject(value, "file");
}

}  // namespace

// Hashes the descriptions of the data files first, then each related preference as key, zero byte,
// typed value, zero byte. The separators stop neighbouring keys and values from running together.
QByteArray syncDeviceStamp(const QString& dataDir, const PreferenceStore& preferences) {
  QByteArray files;
  for (const StoreLayout* layout : {&StoreLayout::classic(), &StoreLayout::doubleMixed()}) {
    for (const QString& name : {layout->teamsFile, layout->gamesFile, layout->shotsFile,
                                layout->stonesFile, layout->tacticBoardsFile}) {
      if (!name.isEmpty()) addFile(files, dataDir + "/" + name);
    }
  }
  // Taken before the values are read. A preference written during the hashing then leaves the memo
  // under the older generation, and the next call computes afresh. Without a generation the memo
  // is neither used nor replaced.
  const std::optional<std::uint64_t> generation = preferences.generation();
  if (generation) {
    const std::lock_guard hold(gStampMemoLock);
    if (gStampMemo && gStampMemo->preferences == &preferences &&
        gStampMemo->generation == *generation && gStampMemo->dataDir == dataDir &&
        gStampMemo->files == files) {
      return gStampMemo->stamp;
    }
  }
  QCryptographicHash hash(QCryptographicHash::Sha1);
  hash.addData(files);
  QStringList keys = preferences.keys();
  std::sort(keys.begin(), keys.end());
  for (const QString& key : keys) {
    if (unrelatedPreferences().contains(key)) continue;
    hash.addData(key.toUtf8());
    hash.addData(QByteArrayView("\0", 1));
    // A long text (the end scores) is hashed where it is held.
    if (const std::optional<std::string_view> text = preferences.stringUtf8(key)) {
      // These are the same bytes `preferenceText` builds for a string, so it does not matter to
      // the stamp which branch serves a key.
      hash.addData(QByteArrayView("s", 1));
      hash.addData(QByteArrayView(text->data(), static_cast<qsizetype>(text->size())));
    } else {
      hash.addData(preferenceText(preferences, key));
    }
    hash.addData(QByteArrayView("\0", 1));
  }
  QByteArray stamp = hash.result();
  if (generation) {
    const std::lock_guard hold(gStampMemoLock);
    gStampMemo = StampMemo{.dataDir = dataDir,
                           .preferences = &preferences,
                           .generation = *generation,
                           .files = std::move(files),
                           .stamp = stamp};
  }
  return stamp;
}

class QuietSyncDevice::Local final : public SyncLocalStore {
 public:
  explicit Local(QuietSyncDevice& owner) : _owner(owner) {}
  SyncEntities snapshot() override { return _owner._snapshot(); }
  QCoro::Task<SyncEntities> snapshotAsync() override { return _owner._snapshotAsync(); }
  void applyEntity(const LocalEntity& entity) override {
    const Applying applying(_owner);
    _owner._deps.device.applyEntity(entity);
  }
  void deleteEntity(const QString& key) override {
    const Applying applying(_owner);
    _owner._deps.device.deleteEntity(key);
  }
  SyncApplyOutcome applyEntities(const std::vector<SyncApplyOp>& ops) override {
    const Applying applying(_owner);
    return _owner._deps.device.applyEntities(ops);
  }
  // Reading the steps writes nothing.
  QCoro::Task<std::shared_ptr<SyncPreparedPass>> prepareEntities(std::vector<SyncApplyOp> ops) override {
    return _owner._deps.device.prepareEntities(std::move(ops));
  }
  SyncApplyOutcome writePrepared(SyncPreparedPass& pass,
                                 const std::function<bool(std::size_t)>& keep) override {
    const Applying applying(_owner);
    return _owner._deps.device.writePrepared(pass, keep);
  }
  QCoro::Task<bool> saveListsAhead(std::shared_ptr<SyncPreparedPass> pass) override {
    const Applying applying(_owner);
    QCoro::Task<bool> saving = _owner._deps.device.saveListsAhead(std::move(pass));
    co_return co_await std::move(saving);
  }
  std::unique_ptr<SyncWriteWatch> watchUserWrites() override {
    return _owner._deps.device.watchUserWrites();
  }
  QSet<QString> legacyTombstoneKeys() override { return _owner._deps.device.legacyTombstoneKeys(); }
  QSet<QString> legacyTombstoneKeysOf(const SyncEntities& onDevice) override {
    return _owner._deps.device.legacyTombstoneKeysOf(onDevice);
  }

 private:
  // The synchronisation's own writes: counted, and their notices expected. They move the seen
  // stamp on only when the device was as seen before them.
  struct Applying {
    explicit Applying(QuietSyncDevice& owner) : owner(owner) {
      // No notice is counted for this, so the base's write count falls behind and the next
      // snapshot reads the whole device. One guard counts once, however many entities it writes.
      ++owner._ownWrites;
      // Only the outermost guard compares stamps. A nested one keeps `asSeen` false, which has no
      // effect as long as the outer guard is destroyed last.
      if (owner._applying++ == 0) {
        asSeen = owner._seenStamp.has_value() && owner._stampNow() == owner._seenStamp;
      }
    }
    ~Applying() {
      // Ended in a coroutine that resumed after the device was gone.
      if (!alive) return;
      // The stamp moves on to include the writes just made. If the device was not as seen before
      // them it is dropped instead, and a save without a new read forgets the base.
      if (--owner._applying == 0) owner._seenStamp = asSeen ? owner._stampNow() : std::nullopt;
    }
    Applying(const Applying&) = delete;
    Applying& operator=(const Applying&) = delete;
    QuietSyncDevice& owner;
    // Initialised from `owner`, so it must stay declared after it. The destructor checks it before
    // touching `owner`.
    const QPointer<const QObject> alive = owner._lifetime.watch();
    bool asSeen = false;
  };

  QuietSyncDevice& _owner;
};

class QuietSyncDevice::States final : public SyncStateStore {
 public:
  explicit States(QuietSyncDevice& owner) : _owner(owner) {}
  SyncState load() override { return _owner._loadState(); }
  void save(const SyncState& state) override {
    _owner._saveState(state);
    _owner._saved(state);
  }
  QCoro::Task<SyncState> loadAsync() override { return _owner._loadStateAsync(); }
  QCoro::Task<> saveAsync(const SyncState& state) override { return _owner._saveStateAsync(state); }

 private:
  QuietSyncDevice& _owner;
};

QuietSyncDevice::QuietSyncDevice(Deps deps)
    : _deps(std::move(deps)),
      _local(std::make_unique<Local>(*this)),
      _states(std::make_unique<States>(*this)) {
  _load();
}

QuietSyncDevice::~QuietSyncDevice() = default;

SyncLocalStore& QuietSyncDevice::localStore() { return *_local; }

SyncStateStore& QuietSyncDevice::stateStore() { return *_states; }

std::optional<SyncChangedKeys> QuietSyncDevice::changedKeys() const {
  if (!_record) return std::nullopt;
  return _record->changed;
}

// Keeps two sets of changes: those since the last read, for a base still to be recorded, and those
// since the recorded base. Notices of own writes enter neither.
void QuietSyncDevice::noteChange(const StoreChange& change) noexcept {
  if (change.bySync) {
    // Written for the synchronisation but not through this device: not accounted for.
    if (_applying == 0) _forget();
    return;
  }
  _sinceRead.add(change);
  ++_notedSinceRead;
  // The write is among the changed keys from here on.
  if (_seenStamp) _seenStamp = _stampNow();
  if (!_record) return;
  try {
    // This must be the only write since the record was last brought up to date: with 7 recorded
    // the count must now be 8. A 9 means a write without a notice, or an own apply in between.
    if (_record->writes + 1 != _writesNow()) {
      _forget();
      return;
    }
    Record next = *_record;
    next.changed.add(change);
    next.writes = _writesNow();
    next.stamp = _deps.stamp();
    // On disk before in memory. If writing throws, the files and the record are dropped rather
    // than left to disagree.
    _writeChanged(next);
    _record = std::move(next);
  } catch (...) {
    _forget();
  }
}

// The count is compared first because it is cheap; the stamp also catches changes no counter saw,
// such as a data file another program gave a new size.
bool QuietSyncDevice::_trusted(std::int64_t writes) const {
  return _record && _record->writes == writes && _deps.stamp() == _record->stamp;
}

std::optional<QByteArray> QuietSyncDevice::_stampNow() const noexcept {
  try {
    return _deps.stamp();
  } catch (...) {
    return std::nullopt;
  }
}

void QuietSyncDevice::_startRead(std::int64_t writes) {
  // Before anything is read: a change made while the lists are read is not taken as seen.
  _seenStamp = _stampNow();
  // `_saved` needs this count plus the notices since to equal the count then: 12 here and 2
  // notices require 14. The initial -1 means nothing was read yet.
  _readAtWrites = writes;
  _sinceRead.clear();
  _notedSinceRead = 0;
}

// Receives the complete set handed to the caller, also after a partial read, so that `_describes`
// can compare a saved state with the whole device.
void QuietSyncDevice::_finishRead(const SyncEntities& entities, Reading how) {
  _lastReading = how;
  _readDisciplines.clear();
  _readEtags.clear();
  _readDisciplines.reserve(entities.size());
  _readEtags.reserve(entities.size());
  for (const LocalEntity& e : entities) {
    _readDisciplines.insert(e.key, e.discipline);
    _readEtags.insert(e.key, e.etag());
  }
}

SyncEntities QuietSyncDevice::_fullRead(std::int64_t writes) {
  // The base no longer describes the device.
  if (_record) _forget();
  _startRead(writes);
  SyncEntities entities = _deps.device.snapshot();
  _finishRead(entities, Reading::full);
  return entities;
}

namespace {

// Entities outside `changed` are ignored, as those come from the state. A changed key absent from
// `fresh` stays absent, because `_unchangedFromState` left it out; that is how a deletion by the
// user shows.
void putChanged(SyncEntities& entities, const SyncEntities& fresh, const SyncChangedKeys& changed) {
  for (const LocalEntity& e : fresh) {
    if (changed.covers(e.key, e.kind, e.discipline)) entities.put(e);
  }
}

}  // namespace

SyncEntities QuietSyncDevice::_snapshot() {
  const std::int64_t writes = _writesNow();
  if (_trusted(writes)) {
    if (std::optional<SyncEntities> entities = _unchangedFromState()) {
      const SyncChangedKeys changed = _record->changed;
      _startRead(writes);
      if (!changed.empty()) putChanged(*entities, _deps.device.snapshotOf(changed), changed);
      _finishRead(*entities, changed.empty() ? Reading::quiet : Reading::partial);
      return std::move(*entities);
    }
  }
  return _fullRead(writes);
}

// After each wait `alive` is checked before a member is used. Once the object is gone the result
// is an empty set, which must not be taken for an empty device.
QCoro::Task<SyncEntities> QuietSyncDevice::_snapshotAsync() {
  const QPointer<const QObject> alive = _lifetime.watch();
  const std::int64_t writes = _writesNow();
  if (_trusted(writes)) {
    if (std::optional<SyncEntities> entities = _unchangedFromState()) {
      // A copy, because a notice during the wait replaces `_record` and may add keys that this
      // read was not asked for.
      const SyncChangedKeys changed = _record->changed;
      // `noteChange` keeps the id when it extends the record, while `_forget` drops the record. A
      // missing or different id after the wait means that `entities` rests on a base no longer
      // valid.
      const QString base = _record->id;
      // Writes noted from here on stay changed after the next good run.
      _startRead(writes);
      if (!changed.empty()) {
        QCoro::Task<SyncEntities> reading = _deps.device.snapshotOfAsync(changed);
        const SyncEntities fresh = co_await std::move(reading);
        if (!alive) co_return SyncEntities{};
        // A write nobody accounted for came meanwhile.
        if (!_record || _record->id != base) co_return _fullRead(_writesNow());
        putChanged(*entities, fresh, changed);
      }
      _finishRead(*entities, changed.empty() ? Reading::quiet : Reading::partial);
      co_return std::move(*entities);
    }
  }
  // Every entity, the whole lists read while the caller's thread goes on.
  if (_record) _forget();
  _startRead(writes);
  QCoro::Task<SyncEntities> reading = _deps.device.snapshotAsync();
  SyncEntities entities = co_await std::move(reading);
  if (!alive) co_return SyncEntities{};
  _finishRead(entities, Reading::full);
  co_return entities;
}

// Needs `_record` set, which `_trusted` has checked. Gives none as soon as an entry outside the
// changed keys is dirty, or is live without a digest or a known discipline.
std::optional<SyncEntities> QuietSyncDevice::_unchangedFromState() {
  // The marker file stands for an apply whose outcome is not settled in the state, so the state's
  // digests may not match what is stored.
  if (QFile::exists(_deps.dataDir + "/" + SyncApplyMarker::kFileName)) return std::nullopt;
  const SyncState state = _loadState();
  if (!state.migrated) return std::nullopt;
  const SyncChangedKeys& changed = _record->changed;
  // The data of an entity is read only when it is asked for, then for all of them at once.
  struct Reading {
    SyncLocalStore* device;
    std::optional<SyncEntities> entities;
  };
  // Shared by the data callbacks of all entities built here, so the first one asked reads the
  // device for all. It holds a plain pointer to the device, which must outlive them.
  auto reading = std::make_shared<Reading>(Reading{&_deps.device, std::nullopt});
  SyncEntities entities;
  qsizetype unchanged = 0;
  for (const auto& [key, entry] : state.items) {
    const SyncKind kind = SyncKeys::kindOf(key);
    const std::optional<QString> discipline = disciplineOfKey(key, kind, _record->disciplines);
    if (changed.covers(key, kind, discipline.value_or(QString()))) continue;
    if (entry.deleted) {
      if (entry.dirty) return std::nullopt;
      continue;
    }
    if (entry.dirty || !entry.baseEtag || !discipline) return std::nullopt;
    ++unchanged;
    entities.put(LocalEntity(key, kind, *discipline, *entry.baseEtag, entry.shots.value_or(0),
                             [reading, key = key]() -> json::Object {
                               if (!reading->entities) reading->entities = reading->device->snapshot();
                               const LocalEntity* e = reading->entities->find(key);
                               if (e == nullptr) {
                                 throw SyncStorageException(QStringLiteral("entity changed while read"));
                               }
                               return e->data();
                             }));
  }
  // The base's unchanged entities are exactly the state's.
  qsizetype base = 0;
  for (auto it = _record->disciplines.cbegin(); it != _record->disciplines.cend(); ++it) {
    if (!changed.covers(it.key(), SyncKeys::kindOf(it.key()), it.value())) ++base;
  }
  // With 5 keys in the base and 1 of them changed, the state must have supplied 4. Fewer means it
  // lacks an entry the base knew, and the whole device is read.
  if (base != unchanged) return std::nullopt;
  return entities;
}

// The loop checks that each live entry was read with the same digest; the count at the end finds
// what was read without an entry. Having read A, B and C, a state with only A and B gives 2 live
// against 3 read, so false.
bool QuietSyncDevice::_describes(const SyncState& state, const SyncChangedKeys& changed) const {
  if (!state.migrated) return false;
  // Every entry outside the changed keys must be an entity the snapshot saw, clean and with the
  // digest it saw, and the other way round.
  qsizetype live = 0;
  for (const auto& [key, entry] : state.items) {
    const SyncKind kind = SyncKeys::kindOf(key);
    const QString discipline = kind == SyncKind::tactic ? QString() : _readDisciplines.value(key);
    if (changed.covers(key, kind, discipline)) continue;
    if (entry.deleted) {
      if (entry.dirty) return false;
      continue;
    }
    if (entry.dirty || !entry.baseEtag) return false;
    const auto seen = _readEtags.constFind(key);
    if (seen == _readEtags.cend() || *seen != *entry.baseEtag) return false;
    ++live;
  }
  qsizetype read = 0;
  for (auto it = _readDisciplines.cbegin(); it != _readDisciplines.cend(); ++it) {
    if (!changed.covers(it.key(), SyncKeys::kindOf(it.key()), it.value())) ++read;
  }
  return read == live;
}

// Called even when the state file needed no writing, as the device may have been read anew. It
// records a new base, keeps the present one or forgets it.
void QuietSyncDevice::_saved(const SyncState& state) {
  const std::int64_t writes = _writesNow();
  // Every write since the snapshot must have been noted, and the device be as the run saw it.
  if (_readAtWrites < 0 || _readAtWrites + _notedSinceRead != writes || !_seenStamp) {
    _forget();
    return;
  }
  try {
    if (_describes(state, _sinceRead)) {
      // A new base: what the snapshot saw, with what was noted since.
      Record record;
      // With the same keys and disciplines the base file is still right, so it keeps its id and
      // only the small changed-keys file is written.
      const bool sameBase = _record && _record->disciplines == _readDisciplines;
      record.id = sameBase ? _record->id
                           : QString::number(QRandomGenerator::system()->generate64(), 16) +
                                 QString::number(QDateTime::currentMSecsSinceEpoch(), 16);
      record.disciplines = _readDisciplines;
      record.stamp = *_seenStamp;
      record.changed = _sinceRead;
      record.writes = writes;
      if (_record && _record->id == record.id && _record->stamp == record.stamp &&
          _record->changed == record.changed) {
        _record->writes = writes;
        return;
      }
      if (!sameBase) {
        // The changed keys of the old base must not outlive it.
        QFile::remove(_changedFile());
        json::Object disciplines;
        for (auto it = record.disciplines.cbegin(); it != record.disciplines.cend(); ++it)
          disciplines[it.key().toStdString()] = it.value().toStdString();
        json::Object file;
        file["version"] = 2;
        file["id"] = json::str(record.id);
        file["disciplines"] = std::move(disciplines);
        AtomicFile::writeString(_file(), json::write(file));
      }
      // Written last: until it exists with the new id, `_load` finds no matching pair and uses
      // neither file.
      _writeChanged(record);
      _record = std::move(record);
      return;
    }
  } catch (const std::exception&) {
    _forget();
    return;
  }
  // The base still holds when the state differs from it only in the changed keys.
  if (_record && _record->writes == writes && _describes(state, _record->changed)) return;
  _forget();
}

// `base` ties the keys to one base file, and `_load` refuses the pair when the ids differ. The
// stamp is stored here because it moves with each noted write.
void QuietSyncDevice::_writeChanged(const Record& record) const {
  json::Object file = record.changed.toJson();
  file["version"] = 1;
  file["base"] = json::str(record.id);
  file["stamp"] = record.stamp.toHex().toStdString();
  AtomicFile::writeString(_changedFile(), json::write(file));
}

QByteArray QuietSyncDevice::_stateFileStamp() const {
  const QFileInfo info(_deps.dataDir + "/" + FileSyncStateStore::kFileName);
  if (!info.exists()) return QByteArray("-");
  return QByteArray::number(info.size()) + ':' +
         QByteArray::number(info.lastModified().toMSecsSinceEpoch()) + ':' +
         QByteArray::number(info.metadataChangeTime().toMSecsSinceEpoch());
}

// The kept copy serves only while file stamp and account both match. Without an account source
// there is no telling whose view it is, so the store is asked each time.
SyncState QuietSyncDevice::_loadState() {
  const std::optional<QString> account =
      _deps.account ? normalisedAccountId(_deps.account()) : std::nullopt;
  // Taken before loading: a file replaced during the load then leaves an outdated stamp, and the
  // next call loads again.
  const QByteArray stamp = _stateFileStamp();
  if (_deps.account && _state && _stateStamp == stamp && _stateAccount == account) {
    SyncState state = *_state;
    // Filled in only in the copy handed out, so `_state` stays exactly what was loaded or saved.
    if (!state.account) state.account = account;
    return state;
  }
  SyncState state = _deps.states.load();
  _state = state;
  _stateStamp = stamp;
  _stateAccount = account;
  return state;
}

QCoro::Task<SyncState> QuietSyncDevice::_loadStateAsync() {
  const std::optional<QString> account =
      _deps.account ? normalisedAccountId(_deps.account()) : std::nullopt;
  const QByteArray stamp = _stateFileStamp();
  if (_deps.account && _state && _stateStamp == stamp && _stateAccount == account) {
    SyncState state = *_state;
    if (!state.account) state.account = account;
    co_return state;
  }
  const QPointer<const QObject> alive = _lifetime.watch();
  QCoro::Task<SyncState> loading = _deps.states.loadAsync();
  SyncState state = co_await std::move(loading);
  if (!alive) co_return state;
  _state = state;
  _stateStamp = stamp;
  _stateAccount = account;
  co_return state;
}

QCoro::Task<> QuietSyncDevice::_saveStateAsync(const SyncState& given) {
  // Copied before the first wait, since the caller's object may be gone by the time the coroutine
  // resumes.
  SyncState state = given;
  const std::optional<QString> account =
      _deps.account ? normalisedAccountId(_deps.account()) : std::nullopt;
  if (!(_deps.account && _state && *_state == state && _stateStamp == _stateFileStamp() &&
        _stateAccount == account)) {
    // Until the save has succeeded the file may hold either state, so no copy is kept; after a
    // failed save the next load asks the store.
    _state.reset();
    const QPointer<const QObject> alive = _lifetime.watch();
    QCoro::Task<> saving = _deps.states.saveAsync(state);
    co_await std::move(saving);
    if (!alive) co_return;
    _state = state;
    _stateStamp = _stateFileStamp();
    _stateAccount = account;
  }
  _saved(state);
}

void QuietSyncDevice::_saveState(const SyncState& state) {
  const std::optional<QString> account =
      _deps.account ? normalisedAccountId(_deps.account()) : std::nullopt;
  // The file holds this state already.
  if (_deps.account && _state && *_state == state && _stateStamp == _stateFileStamp() &&
      _stateAccount == account)
    return;
  _state.reset();
  _deps.states.save(state);
  _state = state;
  _stateStamp = _stateFileStamp();
  _stateAccount = account;
}

// Leaves `_seenStamp` and the notes since the last read alone, so the next good save can still
// record a new base.
void QuietSyncDevice::_forget() {
  // The changed keys first: without them the base is never trusted again.
  for (const QString& path : {_changedFile(), _file()}) {
    if (QFile::exists(path)) QFile::remove(path);
  }
  _record.reset();
}

// An early return leaves `_record` empty, which costs a full read. The record is built aside and
// moved in at the end, so a damaged file cannot leave half of one.
void QuietSyncDevice::_load() {
  // Writes counted before this point were not noted by this object: with 0 expected and 3 counted,
  // the files are left unused.
  if (_deps.writesAtStart && *_deps.writesAtStart != _writesNow()) return;
  try {
    if (!QFile::exists(_file()) || !QFile::exists(_changedFile())) return;
    const json::Object base = readObject(_file());
    const json::Object changed = readObject(_changedFile());
    if (json::integer(base, "version", 0) != 2 || json::integer(changed, "version", 0) != 1) return;
    Record record;
    record.id = json::requireString(base, "id");
    if (json::requireString(changed, "base") != record.id) return;
    for (const auto& [key, discipline] : json::asObject(base.at("disciplines"), "disciplines")) {
      if (!discipline.is_string()) return;
      record.disciplines.insert(json::toQString(std::string_view(key.data(), key.size())),
                                json::toQString(discipline.get_string()));
    }
    record.stamp = QByteArray::fromHex(json::requireString(changed, "stamp").toLatin1());
    record.changed = SyncChangedKeys::fromJson(changed);
    // Trusted only while the device is as the last noted write left it.
    if (record.stamp != _deps.stamp()) return;
    record.writes = _writesNow();
    _record = std::move(record);
  } catch (const std::exception&) {
    _record.reset();
  }
}

}  // namespace brumora
