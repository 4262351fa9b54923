// Whole-data export and import of LocalStorage.

#include "storage/local_storage.h"

#include "json/json.h"
#include "json/parse_stop.h"
#include "models/export_snapshot.h"
#include "storage/atomic_file.h"
#include "storage/import_document.h"
#include "storage/import_id_remap.h"
#include "storage/import_repeats.h"
#include "storage/import_result.h"
#include "storage/json_file_preference_store.h"
#include "storage/long_store_work.h"
#include "storage/thread_handover.h"
#include "storage/worker_thread.h"
#include "storage/preference_store.h"
#include "storage/redo_journal.h"
#include "models/shot_dedupe.h"
#include "storage/storage_error.h"
#include "storage/store_layout.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>
#include <QSet>
#include <QThreadPool>

#include <algorithm>
#include <bit>
#include <utility>
#include <vector>

namespace brumora {

namespace {
// How many times an import is made ahead again when the lists change under it, before it is
// made in place.
constexpr int kImportRoundsAhead = 3;
}  // namespace

// ---- Whole-data export and import ----

QString LocalStorage::writeExport(const ExportSnapshot& document, const std::function<bool()>& calledOff) {
  const auto checkCalledOff = [&calledOff] {
    if (calledOff && calledOff()) throw StorageError("The export was called off");
  };
  checkCalledOff();
  const QString stamp =
      QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'HH-mm-ss"));
  const QString path = paths().ensureExportDir() + QLatin1Char('/') + _layout.exportFilePrefix +
                       stamp + QStringLiteral(".json");
  const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
  // Encoded and written a piece at a time, asked between pieces and between records: a stop
  // leaves no file, its temporary file removed, however far the encoding had come.
  AtomicFile::writePieces(
      path,
      [&document, &checkCalledOff](const AtomicFile::Put& put) {
        document.writeJson(put, checkCalledOff);
      },
      owner);
  return path;
}

namespace {

// Throws json::WriteError for a record our writer cannot write.
template <class T>
void checkWritable(const QList<T>& records, std::string& scratch) {
  for (const T& r : records) {
    scratch.clear();
    json::writeTo(scratch, r.toJson());
  }
}

// Every record of the document must be one our writer writes, before anything is stored.
void checkDocumentWritable(const ExportSnapshot& document) {
  std::string scratch;
  checkWritable(document.teams, scratch);
  checkWritable(document.games, scratch);
  checkWritable(document.shots, scratch);
  checkWritable(document.stones, scratch);
  checkWritable(document.endScores, scratch);
  checkWritable(document.tournaments, scratch);
  checkWritable(document.dmTeams, scratch);
  for (const ExportSnapshot::Lineup& l : document.lineups) {
    scratch.clear();
    json::writeTo(scratch, l.value);
  }
}

// A list that an import made ahead of its change was written since: the work ahead is made
// again.
class ImportListsChanged : public StorageError {
 public:
  ImportListsChanged() : StorageError("The stored lists changed while the import was being made") {}
};

}  // namespace

// The work of an import made ahead: the document with its new ids, and the shots and stone
// positions merged, with the versions of the lists they were made from.
struct LocalStorage::ImportAhead {
  ImportResult result;
  std::uint64_t gamesVersion = 0;
  std::vector<Game> games;
  int gamesAdded = 0;
  EncodedList gamesText;
  std::unique_ptr<AtomicFile::Prepared> gamesFile;
  ExportSnapshot document;
  std::uint64_t shotsVersion = 0;
  std::vector<ShotRecord> shots;
  int shotsAdded = 0;
  EncodedList shotsText;
  bool shotsNormalised = false;
  std::unique_ptr<AtomicFile::Prepared> shotsFile;
  std::uint64_t stonesVersion = 0;
  std::vector<StonePosition> stones;
  int stonesAdded = 0;
  int stonesKept = 0;
  EncodedList stonesText;
  bool stonesNormalised = false;
  std::unique_ptr<AtomicFile::Prepared> stonesFile;
  // The lists as they were read, held so that their records are let go where this is.
  std::shared_ptr<const std::vector<ShotRecord>> shotsBefore;
  std::shared_ptr<const std::vector<StonePosition>> stonesBefore;
  // The names the old files were kept under, removed where this is let go.
  JointReplace::Kept kept;
};

JointReplace::Scope LocalStorage::importScope() const {
  QStringList lists = {_layout.teamsFile, _layout.gamesFile, _layout.shotsFile, _layout.stonesFile};
  return {.folder = _files.paths().dataDir(),
          .name = _layout.importChangeName,
          .lists = std::move(lists),
          .preferencesFile = _prefs.backingFile()};
}

JointReplace::Scope LocalStorage::incomingGamesScope() const {
  QStringList lists;
  for (const StoreLayout* layout : {&StoreLayout::classic(), &StoreLayout::doubleMixed()}) {
    lists << layout->gamesFile << layout->shotsFile << layout->stonesFile;
  }
  return {.folder = _files.paths().dataDir(),
          .name = QStringLiteral("incoming_games"),
          .lists = std::move(lists),
          .preferencesFile = _prefs.backingFile()};
}

JointReplace::Scope LocalStorage::deletionScope() const {
  return {.folder = _files.paths().dataDir(),
          .name = _layout.deletionChangeName,
          .lists = {_layout.gamesFile, _layout.shotsFile, _layout.stonesFile},
          .preferencesFile = _prefs.backingFile()};
}

JointReplace::Kept LocalStorage::changeTogether(const JointReplace::Scope& scope,
                                                const std::function<void()>& change) {
  if (QFile::exists(JointReplace::recordPath(scope))) {
    // An earlier change that could not be put back when it failed: undone before anything else.
    settleChange(scope);
    forgetLoadedLists();
    if (QFile::exists(JointReplace::recordPath(scope))) {
      throw StorageError("An earlier change that did not finish cannot be undone yet");
    }
  }
  const std::optional<std::string> preferencesBefore = _prefs.snapshot();
  JointReplace::Kept kept;
  _notices.hold();
  try {
    JointReplace joint(scope);
    try {
      {
        // The files' new names are flushed once for all of them, before the record goes.
        const AtomicFile::FolderFlushes flushes;
        change();
      }
      kept = joint.commitLeavingKept();
    } catch (...) {
      try {
        joint.putBack();
      } catch (const std::exception& e) {
        // The record stays: the next change of the scope or the next start puts the files back.
        qWarning("A failed change is put back later: %s", e.what());
      }
      throw;
    }
  } catch (...) {
    _notices.drop();
    if (preferencesBefore) _prefs.restore(*preferencesBefore);
    forgetLoadedLists();
    throw;
  }
  _notices.release();
  return kept;
}

void LocalStorage::settleImport() { settleChange(importScope()); }

void LocalStorage::settleChange(const JointReplace::Scope& scope) {
  try {
    if (!JointReplace::settle(scope)) return;
  } catch (const std::exception& e) {
    qWarning("A change that did not finish (%s) could not be undone yet: %s", qUtf8Printable(scope.name),
             e.what());
    return;
  }
  // The preferences were read before their file was put back: it is read again as at start (a
  // damaged file, a pipe among them, moved aside), and without values when it cannot be read.
  try {
    std::optional<QString> damagedCopy;
    json::Object values = takeStoredPreferences(*scope.preferencesFile, damagedCopy);
    _prefs.restore(json::write(json::Value(std::move(values))));
  } catch (const PreferenceError& e) {
    qWarning("The preferences put back cannot be read: %s", e.what());
    _prefs.restore("{}");
  }
}

void LocalStorage::forgetLoadedLists() {
  _games.forget();
  _deliveries.forget();
  _tournaments.forget();
  _endScores.forget();
}

ImportResult LocalStorage::importDocument(DecodedImport decoded, ImportAhead* ahead) {
  ExportSnapshot document = ahead != nullptr ? std::move(ahead->document) : std::move(decoded.document);
  if (QFile::exists(JointReplace::recordPath(importScope()))) {
    // An earlier import that could not be put back when it failed: undone before anything else.
    settleImport();
    forgetLoadedLists();
    if (QFile::exists(JointReplace::recordPath(importScope()))) {
      throw StorageError("An earlier import that did not finish cannot be undone yet");
    }
  }
  // All or nothing: every stored list the merges read, and every incoming record, must read
  // and write before the first change is made.
  QSet<QString> storedIds;
  if (ahead != nullptr) {
    // Made ahead for the games stored then: the new ids hold only while they still are.
    if (_games.version(false) != ahead->gamesVersion) throw ImportListsChanged();
  } else {
    const auto stored = _games.share(false);
    for (const Game& g : *stored) storedIds.insert(g.id);
  }
  _deliveries.readBoth();
  (void)_endScores.stored();
  (void)_tournaments.load(false);
  if (ahead == nullptr) checkDocumentWritable(document);

  ImportResult result;
  if (ahead != nullptr) {
    result = ahead->result;
  } else {
    result.repeated.shots = decoded.shotsCompacted;
    result.unreadableLineups = decoded.unreadableLineups;
  }
  JointReplace::Kept kept = changeTogether(importScope(), [&] {
    if (ahead == nullptr) document = prepareImport(std::move(document), storedIds, result);
    result.teams = _teams.mergeImported(document);
    mergeImported(document, result, ahead);
  });
  // The old files' second names go on the worker when the work was made there.
  if (ahead != nullptr) {
    ahead->kept = std::move(kept);
  } else {
    JointReplace::dropKept(kept);
  }
  return result;
}

ExportSnapshot LocalStorage::prepareImport(ExportSnapshot document, const QSet<QString>& storedIds,
                                           ImportResult& result) {
  const QString salt = ImportIdRemap::installSalt(_prefs);
  return prepareImport(std::move(document), storedIds, salt, result);
}

ExportSnapshot LocalStorage::prepareImport(ExportSnapshot document, const QSet<QString>& storedIds,
                                           const QString& salt, ImportResult& result) const {
  ExportSnapshot out = std::move(document);
  ImportIdRemap::applyInPlace(out, storedIds, salt);

  const bool pairs = _layout.discipline == GameDiscipline::doubleMixed;
  const ImportCounts repeated = dropRepeatedRecords(out, pairs);
  result.repeated.teams += repeated.teams;
  result.repeated.games += repeated.games;
  result.repeated.shots += repeated.shots;
  result.repeated.stones += repeated.stones;
  result.repeated.endScores += repeated.endScores;
  result.repeated.tournaments += repeated.tournaments;
  result.repeated.lineups += repeated.lineups;
  // Each store keeps the teams of its own discipline only.
  result.otherDisciplineTeams = static_cast<int>(pairs ? out.teams.size() : out.dmTeams.size());

  QSet<QString> known = storedIds;
  for (const Game& g : out.games) known.insert(g.id);
  const qsizetype lineups = out.lineups.size();
  out.lineups.removeIf([&](const ExportSnapshot::Lineup& l) { return !known.contains(l.gameId); });
  result.lineupsWithoutGame = static_cast<int>(lineups - out.lineups.size());
  return out;
}

namespace {

// A delivery: game, end and shot of a stone position, compared where the record lies.
struct DeliveryOf {
  const StonePosition* p;
  friend bool operator==(DeliveryOf a, DeliveryOf b) {
    return a.p->endNumber == b.p->endNumber && a.p->shotNumber == b.p->shotNumber &&
           a.p->gameId == b.p->gameId;
  }
  friend size_t qHash(DeliveryOf d, size_t seed = 0) {
    return qHashMulti(seed, d.p->gameId, d.p->endNumber, d.p->shotNumber);
  }
};

// A stone position as its key names it: a delivery, a team and a place.
struct PlaceOf {
  const StonePosition* p;
  friend bool operator==(PlaceOf a, PlaceOf b) {
    return DeliveryOf{a.p} == DeliveryOf{b.p} &&
           std::bit_cast<quint64>(a.p->x) == std::bit_cast<quint64>(b.p->x) &&
           std::bit_cast<quint64>(a.p->y) == std::bit_cast<quint64>(b.p->y) && a.p->team == b.p->team;
  }
  friend size_t qHash(PlaceOf k, size_t seed = 0) {
    return qHashMulti(seed, DeliveryOf{k.p}, k.p->team, std::bit_cast<quint64>(k.p->x),
                      std::bit_cast<quint64>(k.p->y));
  }
};

// The incoming stone positions of deliveries the device holds no stone of, moved into the
// stored list (never copied: an import's positions are most of its memory); how many. A
// delivery the device holds keeps its own stones: an incoming position of it that is not stored
// is counted into `kept` (a delivery undone and recorded again since the file was made would
// otherwise show its old stones beside the new ones).
int mergeStonesInto(std::vector<StonePosition>& all, QList<StonePosition>& incoming, int& kept) {
  const size_t storedCount = all.size();
  std::vector<bool> take(static_cast<size_t>(incoming.size()), true);
  if (storedCount > 0) {
    QSet<DeliveryOf> deliveries;
    QSet<PlaceOf> places;
    deliveries.reserve(static_cast<qsizetype>(storedCount / 8 + 1));
    places.reserve(static_cast<qsizetype>(storedCount));
    for (const StonePosition& p : all) {
      deliveries.insert(DeliveryOf{&p});
      places.insert(PlaceOf{&p});
    }
    const QList<StonePosition>& records = incoming;
    for (qsizetype i = 0; i < records.size(); ++i) {
      const StonePosition* p = &records[i];
      if (!deliveries.contains(DeliveryOf{p})) continue;
      take[static_cast<size_t>(i)] = false;
      if (!places.contains(PlaceOf{p})) ++kept;
    }
  }
  all.reserve(storedCount + static_cast<size_t>(incoming.size()));
  for (qsizetype i = 0; i < incoming.size(); ++i) {
    if (take[static_cast<size_t>(i)]) all.push_back(std::move(incoming[i]));
  }
  incoming.clear();
  return static_cast<int>(all.size() - storedCount);
}

int mergeIncomingStones(DeliveriesTable& store, QList<StonePosition>& incoming, int& kept) {
  std::vector<StonePosition> all = store.loadStonePositions(false);
  const int added = mergeStonesInto(all, incoming, kept);
  if (added > 0) store.saveStonePositions(std::move(all));
  return added;
}

// The incoming shots whose storage key the device does not hold, moved into the stored list;
// how many.
int mergeShotsInto(std::vector<ShotRecord>& all, QList<ShotRecord>& incoming) {
  const size_t storedCount = all.size();
  QSet<QString> keys;
  keys.reserve(static_cast<qsizetype>(storedCount));
  for (const ShotRecord& s : all) keys.insert(shotStorageKey(s));
  all.reserve(storedCount + static_cast<size_t>(incoming.size()));
  for (ShotRecord& s : incoming) {
    if (keys.isEmpty() || !keys.contains(shotStorageKey(s))) all.push_back(std::move(s));
  }
  incoming.clear();
  return static_cast<int>(all.size() - storedCount);
}

}  // namespace

void LocalStorage::mergeImported(ExportSnapshot& document, ImportResult& result, ImportAhead* ahead) {
  if (ahead != nullptr) {
    if (ahead->gamesAdded > 0) _games.save(std::move(ahead->games), std::move(ahead->gamesText));
    result.games = ahead->gamesAdded;
    document.games.clear();
  } else {
    result.games = mergeGames(document.games);
  }
  if (ahead != nullptr) {
    // Put in place while the lists are those the merges were made from; the quiet writes are
    // announced as the write hook announces them.
    if (ahead->shotsAdded > 0) {
      if (!_deliveries.saveShotsIfUnchanged(ahead->shotsVersion, std::move(ahead->shots),
                                            std::move(ahead->shotsText), ahead->shotsNormalised)) {
        throw ImportListsChanged();
      }
      announceFile(_layout.shotsFile, _notices.touching());
    } else if (_deliveries.shotsVersion(false) != ahead->shotsVersion) {
      throw ImportListsChanged();
    }
    if (ahead->stonesAdded > 0) {
      if (!_deliveries.saveStonePositionsIfUnchanged(ahead->stonesVersion, std::move(ahead->stones),
                                                     std::move(ahead->stonesText), ahead->stonesNormalised)) {
        throw ImportListsChanged();
      }
      announceFile(_layout.stonesFile, _notices.touching());
    } else if (_deliveries.stonePositionsVersion(false) != ahead->stonesVersion) {
      throw ImportListsChanged();
    }
    result.shots = ahead->shotsAdded;
    result.stones = ahead->stonesAdded;
    result.stonesOfRecordedDeliveries += ahead->stonesKept;
    document.shots.clear();
    document.stones.clear();
  } else {
    result.shots = mergeShots(document.shots);
    result.stones = mergeIncomingStones(_deliveries, document.stones, result.stonesOfRecordedDeliveries);
  }
  result.endScores = mergeEndScores(document.endScores);
  result.tournaments = mergeTournaments(document.tournaments);
  result.unreadableLineups += _lineups.mergeImported(document);
}

namespace {

// The incoming records whose key is not among the stored ones (the import took repeats of a key
// out of the file before).
template <class T, class Key>
std::vector<T> newRecords(const std::vector<T>& stored, const QList<T>& incoming, Key key) {
  QSet<QString> keys;
  keys.reserve(static_cast<qsizetype>(stored.size()));
  for (const T& r : stored) keys.insert(key(r));
  std::vector<T> selected;
  for (const T& r : incoming) {
    if (!keys.contains(key(r))) selected.push_back(r);
  }
  return selected;
}

template <class T>
std::vector<T> joined(std::vector<T> stored, const std::vector<T>& more) {
  stored.insert(stored.end(), more.begin(), more.end());
  return stored;
}

}  // namespace

int LocalStorage::mergeGames(const QList<Game>& incoming) {
  std::vector<Game> stored = _games.copy(false);
  const auto added = newRecords(stored, incoming, [](const Game& g) { return g.id; });
  if (!added.empty()) _games.save(joined(std::move(stored), added));
  return static_cast<int>(added.size());
}

int LocalStorage::mergeShots(QList<ShotRecord>& incoming) {
  std::vector<ShotRecord> all = _deliveries.loadShots(false);
  const int added = mergeShotsInto(all, incoming);
  if (added > 0) _deliveries.saveShots(std::move(all));
  return added;
}

std::unique_ptr<LocalStorage::ImportAhead> LocalStorage::prepareImportAhead(DecodedImport decoded,
                                                                          QString salt) {
  auto ahead = std::make_unique<ImportAhead>();
  const auto checkCalledOff = [] {
    if (LongStoreWork::calledOff()) throw StorageError("The import was called off");
  };
  checkDocumentWritable(decoded.document);
  QSet<QString> storedIds;
  std::vector<Game> storedGames = _games.loadVersioned(false, ahead->gamesVersion);
  for (const Game& g : storedGames) storedIds.insert(g.id);
  ahead->result.repeated.shots = decoded.shotsCompacted;
  ahead->result.unreadableLineups = decoded.unreadableLineups;
  ahead->document = prepareImport(std::move(decoded.document), storedIds, salt, ahead->result);
  checkCalledOff();
  const std::vector<Game> newGames = newRecords(storedGames, ahead->document.games, [](const Game& g) { return g.id; });
  ahead->gamesAdded = static_cast<int>(newGames.size());
  if (ahead->gamesAdded > 0) {
    ahead->games = joined(std::move(storedGames), newGames);
    ahead->gamesText = GamesTable::encode(ahead->games);
    ahead->gamesFile = _games.prepare(ahead->gamesText);
    ahead->gamesText.preparedWith = ahead->gamesFile.get();
  }
  checkCalledOff();
  ahead->shots = _deliveries.loadShotsVersioned(false, ahead->shotsVersion);
  ahead->shotsBefore = _deliveries.heldShots();
  ahead->shotsAdded = mergeShotsInto(ahead->shots, ahead->document.shots);
  if (ahead->shotsAdded > 0) {
    ahead->shotsText = DeliveriesTable::encodeShots(ahead->shots);
    ahead->shotsNormalised = _deliveries.normaliseShotsAhead(ahead->shots);
    checkCalledOff();
    ahead->shotsFile = _files.prepare(_layout.shotsFile, ahead->shotsText.text);
    ahead->shotsText.preparedWith = ahead->shotsFile.get();
  } else {
    ahead->shots = {};
  }
  checkCalledOff();
  ahead->stones = _deliveries.loadStonePositionsVersioned(false, ahead->stonesVersion);
  ahead->stonesBefore = _deliveries.heldStonePositions();
  ahead->stonesAdded = mergeStonesInto(ahead->stones, ahead->document.stones, ahead->stonesKept);
  if (ahead->stonesAdded > 0) {
    ahead->stonesText = DeliveriesTable::encodeStonePositions(ahead->stones);
    ahead->stonesNormalised = _deliveries.normaliseStonePositionsAhead(ahead->stones);
    checkCalledOff();
    ahead->stonesFile = _files.prepare(_layout.stonesFile, ahead->stonesText.text);
    ahead->stonesText.preparedWith = ahead->stonesFile.get();
  } else {
    ahead->stones = {};
  }
  return ahead;
}

QCoro::Task<ImportResult> LocalStorage::importInBackground(DecodedImport decoded) {
  // A record of an earlier import that was never put back is seen to where the import is made.
  if (!QFile::exists(JointReplace::recordPath(importScope()))) {
    for (int round = 0; round < kImportRoundsAhead; ++round) {
      const QString salt = ImportIdRemap::installSalt(_prefs);
      auto ahead = std::make_shared<std::unique_ptr<ImportAhead>>();
      QCoro::Task<> preparing = onWorkerThread([this, ahead, decoded, salt] {
        *ahead = prepareImportAhead(decoded, salt);
      });
      co_await std::move(preparing);
      if (LongStoreWork::calledOff()) throw StorageError("The import was called off");
      std::optional<ImportResult> result;
      try {
        result = importDocument({}, ahead->get());
      } catch (const ImportListsChanged&) {
        // Written meanwhile (a synchronisation, a recording): made again over the lists as now.
      }
      // What the work ahead held (the lists as they were read) is let go there too.
      handover::start(*QThreadPool::globalInstance(), [held = std::move(*ahead)] {
        if (held) JointReplace::dropKept(held->kept);
      });
      if (result) co_return *result;
    }
  }
  co_return importDocument(std::move(decoded));
}

QCoro::Task<ImportResult> LocalStorage::importAllDataFromJsonInBackground(QByteArray utf8,
                                                                        LocalStorage* otherDiscipline) {
  auto decoded = std::make_shared<std::optional<DecodedImport>>();
  QCoro::Task<> reading = onWorkerThread([decoded, bytes = std::move(utf8)]() mutable {
    try {
      *decoded = decodeImportDocument(std::move(bytes), &keepFirstShots);
    } catch (const std::bad_alloc&) {
      throw StorageError("Not enough memory to import this document");
    }
  });
  co_await std::move(reading);
  if (!*decoded) co_return ImportResult{};
  if (LongStoreWork::calledOff()) throw StorageError("The import was called off");
  LocalStorage& into = otherDiscipline != this &&
                               (*decoded)->discipline == otherDiscipline->layout().documentDiscipline
                           ? *otherDiscipline
                           : *this;
  (void)into.teams().loadDiscipline();  // a stored team list that does not read stops the import here
  try {
    QCoro::Task<ImportResult> importing = into.importInBackground(std::move(**decoded));
    co_return co_await std::move(importing);
  } catch (const std::bad_alloc&) {
    throw StorageError("Not enough memory to import this document");
  }
}

int LocalStorage::mergeEndScores(const QList<EndScore>& incoming) {
  std::vector<EndScore> stored = _endScores.stored();
  const auto added = newRecords(stored, incoming, [](const EndScore& e) {
    return e.gameId + QLatin1Char('_') + QString::number(e.endNumber);
  });
  if (!added.empty()) _endScores.save(joined(std::move(stored), added));
  return static_cast<int>(added.size());
}

int LocalStorage::mergeTournaments(const QList<Tournament>& incoming) {
  std::vector<Tournament> stored = _tournaments.load(false);
  const auto added = newRecords(stored, incoming, [](const Tournament& t) { return t.id; });
  if (!added.empty()) _tournaments.save(joined(std::move(stored), added));
  return static_cast<int>(added.size());
}

void LocalStorage::addIncomingGames(const IncomingGames& classic, const IncomingGames& doubleMixed) {
  std::vector<const IncomingGames*> sides{&classic};
  if (&doubleMixed.store != &classic.store) sides.push_back(&doubleMixed);
  const auto forgetLoaded = [&] {
    for (const IncomingGames* side : sides) side->store.forgetLoadedLists();
  };
  LocalStorage& first = classic.store;
  const JointReplace::Scope scope = first.incomingGamesScope();
  if (QFile::exists(JointReplace::recordPath(scope))) {
    // An earlier change that could not be put back when it failed: undone before anything else.
    first.settleChange(scope);
    forgetLoaded();
    if (QFile::exists(JointReplace::recordPath(scope))) {
      throw StorageError("An earlier change of the games that did not finish cannot be undone yet");
    }
  }
  // Every stored list the merges read must read before the first change is made; a write that
  // fails later is put back with the rest.
  bool adds = false;
  for (const IncomingGames* side : {&classic, &doubleMixed}) {
    ExportSnapshot& in = side->records;
    const ImportCounts repeated = dropRepeatedRecords(in, side->store._layout.discipline == GameDiscipline::doubleMixed);
    side->result.repeated.games += repeated.games;
    side->result.repeated.shots += repeated.shots;
    side->result.repeated.stones += repeated.stones;
    side->result.repeated.endScores += repeated.endScores;
    if (in.games.isEmpty() && in.shots.isEmpty() && in.stones.isEmpty() && in.endScores.isEmpty()) continue;
    adds = true;
    LocalStorage& store = side->store;
    (void)store._games.share(true);
    (void)store._deliveries.shotsVersion(true);
    (void)store._deliveries.stonePositionsVersion(true);
    (void)store._endScores.load();
  }
  if (!adds) return;

  std::vector<std::pair<PreferenceStore*, std::optional<std::string>>> preferencesBefore;
  for (const IncomingGames* side : sides) {
    PreferenceStore* prefs = &side->store._prefs;
    const bool known = std::any_of(preferencesBefore.begin(), preferencesBefore.end(),
                                   [&](const auto& p) { return p.first == prefs; });
    if (!known) preferencesBefore.emplace_back(prefs, prefs->snapshot());
    side->store._notices.hold();
  }
  try {
    JointReplace change(scope);
    try {
      for (const IncomingGames* side : {&classic, &doubleMixed}) {
        LocalStorage& store = side->store;
        ExportSnapshot& in = side->records;
        ImportResult& result = side->result;
        result.games += store.mergeGames(in.games);
        result.shots += store.mergeShots(in.shots);
        result.stones += mergeIncomingStones(store._deliveries, in.stones, result.stonesOfRecordedDeliveries);
        result.endScores += store.mergeEndScores(in.endScores);
        in.games.clear();
        in.endScores.clear();
      }
      change.commit();
    } catch (...) {
      try {
        change.putBack();
      } catch (const std::exception& e) {
        // The record stays: the next change of the games or start puts the files back.
        qWarning("A failed change of the games is put back later: %s", e.what());
      }
      throw;
    }
  } catch (...) {
    for (const IncomingGames* side : sides) side->store._notices.drop();
    for (const auto& [prefs, before] : preferencesBefore) {
      if (before) prefs->restore(*before);
    }
    forgetLoaded();
    throw;
  }
  for (const IncomingGames* side : sides) side->store._notices.release();
}

}  // namespace brumora
