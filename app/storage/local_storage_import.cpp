// Whole-data export and import of LocalStorage.

#include "storage/local_storage.h"

#include "storage/cached_list_impl.h"

#include "json/json.h"
#include "json/parse_stop.h"
#include "models/export_snapshot.h"
#include "storage/atomic_file.h"
#include "storage/import_id_remap.h"
#include "storage/import_result.h"
#include "storage/preference_store.h"
#include "storage/redo_journal.h"
#include "models/shot_dedupe.h"
#include "storage/storage_error.h"
#include "storage/store_layout.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace brumora {

// ---- Whole-data export and import ----

QString LocalStorage::writeExport(const ExportSnapshot& document) {
  const std::string text = json::write(document.toJson());
  const QString stamp =
      QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'HH-mm-ss"));
  const QString path = paths().ensureExportDir() + QLatin1Char('/') + _layout.exportFilePrefix +
                       stamp + QStringLiteral(".json");
  AtomicFile::writeString(path, text, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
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

}  // namespace

JointReplace::Scope LocalStorage::importScope() const {
  QStringList lists = {_layout.teamsFile, _layout.gamesFile, _layout.shotsFile, _layout.stonesFile};
  return {.folder = _files.paths().dataDir(),
          .name = _layout.importChangeName,
          .lists = std::move(lists),
          .preferencesFile = _prefs.backingFile()};
}

void LocalStorage::settleImport() {
  const JointReplace::Scope scope = importScope();
  try {
    if (!JointReplace::settle(scope)) return;
  } catch (const std::exception& e) {
    qWarning("An import that did not finish could not be undone yet: %s", e.what());
    return;
  }
  // The preferences were read before their file was put back.
  QFile file(*scope.preferencesFile);
  if (file.open(QIODevice::ReadOnly)) {
    const QByteArray bytes = file.readAll();
    _prefs.restore(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
  } else {
    _prefs.restore("{}");
  }
}

void LocalStorage::forgetLoadedLists() {
  _gamesFile.invalidate();
  _shotsFile.invalidate();
  _stonesFile.invalidate();
  _gamesCache.reset();
  _readableTournaments.reset();
  _readableEndScores.reset();
  _parsedEndScores.reset();
}

ImportResult LocalStorage::importDocument(ExportSnapshot document) {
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
  for (const Game& g : loadGames(false)) storedIds.insert(g.id);
  (void)_shotsFile.view(_files);
  (void)_stonesFile.view(_files);
  (void)endScoresToChange();
  (void)loadTournaments(false);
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

  const std::optional<std::string> preferencesBefore = _prefs.snapshot();
  ImportResult result;
  _heldNotices.emplace();
  try {
    JointReplace change(importScope());
    try {
      document = prepareImport(std::move(document), storedIds);
      result.teams = mergeTeams(document);
      mergeImported(document, result);
      change.commit();
    } catch (...) {
      try {
        change.putBack();
      } catch (const std::exception& e) {
        // The record stays: the next import or start puts the files back.
        qWarning("A failed import is put back later: %s", e.what());
      }
      throw;
    }
  } catch (...) {
    _heldNotices.reset();
    if (preferencesBefore) _prefs.restore(*preferencesBefore);
    forgetLoadedLists();
    throw;
  }
  const std::vector<std::pair<StoreList, QStringList>> held = std::move(*_heldNotices);
  _heldNotices.reset();
  for (const auto& [list, keys] : held) _changes.announce(list, keys);
  return result;
}

ExportSnapshot LocalStorage::prepareImport(ExportSnapshot document, const QSet<QString>& storedIds) {
  const QString salt = ImportIdRemap::installSalt(_prefs);
  ExportSnapshot out = std::move(document);
  ImportIdRemap::applyInPlace(out, storedIds, salt);

  // Synchronisation refuses empty ids: such a game comes in with none of its records.
  const auto emptyId = [](const auto& r) { return r.gameId.isEmpty(); };
  out.games.removeIf([](const Game& g) { return g.id.isEmpty(); });
  out.shots.removeIf(emptyId);
  out.stones.removeIf(emptyId);
  out.endScores.removeIf(emptyId);
  QSet<QString> known = storedIds;
  for (const Game& g : out.games) known.insert(g.id);
  out.lineups.removeIf(
      [&](const ExportSnapshot::Lineup& l) { return l.gameId.isEmpty() || !known.contains(l.gameId); });
  return out;
}

namespace {

QString stoneKey(const StonePosition& p);

// The incoming stone positions that are not stored, moved into the stored list (never copied:
// an import's positions are most of its memory); how many.
int mergeIncomingStones(LocalStorage& store, QList<StonePosition>& incoming) {
  std::vector<StonePosition> all = store.loadStonePositions(false);
  const size_t storedCount = all.size();
  QSet<QString> keys;
  keys.reserve(static_cast<qsizetype>(storedCount));
  for (const StonePosition& p : all) keys.insert(stoneKey(p));
  for (StonePosition& p : incoming) {
    if (!keys.contains(stoneKey(p))) all.push_back(std::move(p));
  }
  incoming.clear();
  const auto added = static_cast<int>(all.size() - storedCount);
  if (added > 0) store.saveStonePositions(std::move(all));
  return added;
}

}  // namespace

void LocalStorage::mergeImported(ExportSnapshot& document, ImportResult& result) {
  result.games = mergeGames(document.games);
  result.shots = mergeShots(document.shots);
  result.stones = mergeIncomingStones(*this, document.stones);
  result.endScores = mergeEndScores(document.endScores);
  result.tournaments = mergeTournaments(document.tournaments);
  mergeLineups(document);
}

namespace {

// The incoming records whose key is not among the stored ones (incoming ones are not compared
// with each other).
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

QString realText(double v) { return QString::fromStdString(json::write(json::real(v))); }

QString stoneKey(const StonePosition& p) {
  return QStringList{p.gameId, QString::number(p.endNumber), QString::number(p.shotNumber),
                     p.team, realText(p.x), realText(p.y)}
      .join(QLatin1Char('_'));
}

}  // namespace

int LocalStorage::mergeGames(const QList<Game>& incoming) {
  std::vector<Game> stored = loadGames(false);
  const auto added = newRecords(stored, incoming, [](const Game& g) { return g.id; });
  if (!added.empty()) saveGames(joined(std::move(stored), added));
  return static_cast<int>(added.size());
}

int LocalStorage::mergeShots(QList<ShotRecord>& incoming) {
  dedupeShotList(incoming);
  std::vector<ShotRecord> all = loadShots(false);
  const size_t storedCount = all.size();
  QSet<QString> keys;
  keys.reserve(static_cast<qsizetype>(storedCount));
  for (const ShotRecord& s : all) keys.insert(shotStorageKey(s));
  for (ShotRecord& s : incoming) {
    if (!keys.contains(shotStorageKey(s))) all.push_back(std::move(s));
  }
  incoming.clear();
  const auto added = static_cast<int>(all.size() - storedCount);
  if (added > 0) saveShots(std::move(all));
  return added;
}

int LocalStorage::mergeStones(const QList<StonePosition>& incoming) {
  std::vector<StonePosition> stored = loadStonePositions(false);
  const auto added = newRecords(stored, incoming, stoneKey);
  if (!added.empty()) saveStonePositions(joined(std::move(stored), added));
  return static_cast<int>(added.size());
}

int LocalStorage::mergeEndScores(const QList<EndScore>& incoming) {
  std::vector<EndScore> stored = endScoresToChange();
  const auto added = newRecords(stored, incoming, [](const EndScore& e) {
    return e.gameId + QLatin1Char('_') + QString::number(e.endNumber);
  });
  if (!added.empty()) saveEndScores(joined(std::move(stored), added));
  return static_cast<int>(added.size());
}

int LocalStorage::mergeTournaments(const QList<Tournament>& incoming) {
  std::vector<Tournament> stored = loadTournaments(false);
  const auto added = newRecords(stored, incoming, [](const Tournament& t) { return t.id; });
  if (!added.empty()) saveTournaments(joined(std::move(stored), added));
  return static_cast<int>(added.size());
}

void LocalStorage::mergeLineups(const ExportSnapshot& document) {
  for (const ExportSnapshot::Lineup& entry : document.lineups) {
    // Any stored text counts, so a lineup that does not read is never replaced either.
    const auto stored = _prefs.getString(_layout.lineupKeyPrefix + entry.gameId);
    if (stored && !stored->isEmpty()) continue;
    json::Object lineup;
    try {
      lineup = _layout.rereadLineup(entry.value);
    } catch (const json::JsonError& e) {
      qWarning("Imported lineup of a game skipped: %s", e.what());
      continue;
    }
    // A lineup that cannot be written fails the import, as any other list would.
    saveLineupObject(entry.gameId, lineup);
  }
}

}  // namespace brumora
