#include "storage/local_storage.h"

#include "json/parse_stop.h"
#include "models/export_snapshot.h"
#include "models/shot_dedupe.h"
#include "storage/export_snapshot_builder.h"
#include "storage/freed_memory.h"
#include "storage/import_document.h"
#include "storage/import_repeats.h"
#include "storage/import_result.h"
#include "storage/json_file_preference_store.h"
#include "storage/lists_at_exit.h"
#include "storage/preference_store.h"
#include "storage/storage_error.h"
#include "storage/store_layout.h"

#include <QScopeGuard>
#include <QSet>

#include <optional>
#include <stdexcept>
#include <string>

namespace brumora {

namespace {

const QString kDefaultLocale = QStringLiteral("ru");

}  // namespace

LocalStorage& LocalStorage::instance(GameDiscipline discipline) {
  if (discipline == GameDiscipline::doubleMixed) {
    static LocalStorage doubleMixed(GameDiscipline::doubleMixed, DataPaths::standard(),
                                    appPreferences());
    return doubleMixed;
  }
  static LocalStorage classic(GameDiscipline::classic, DataPaths::standard(), appPreferences());
  return classic;
}

LocalStorage::LocalStorage(GameDiscipline discipline, DataPaths paths, PreferenceStore& preferences)
    : _layout(StoreLayout::of(discipline)),
      _files(std::move(paths)),
      _prefs(preferences),
      _deletions(preferences),
      _changes(_layout.discipline) {
  _files.setWriteHook([this](const QString& name) {
    if (!StoreNotices::quietHere()) announceFile(name, _notices.touching());
  });
  // A change a kill interrupted, completed by the first read or write of its list: announced as
  // a change of the whole list, later, on the store's thread (the read may hold the list's lock,
  // or run on the loading thread).
  _files.setSettleHook([this](const QString& name) {
    if (const std::optional<StoreList> list = listOfFile(name)) _notices.announceLater(*list, {});
  });
  settleImport();
  settleChange(incomingGamesScope());
  settleChange(deletionScope());
  settleUndo();
}

LocalStorage::~LocalStorage() { finishWrites(); }

GameDiscipline LocalStorage::discipline() const { return _layout.discipline; }

void LocalStorage::finishWrites() {
  stopPreload();
  if (_preload.joinable()) _preload.join();
  // The lists as this run leaves them, for the next start to read a game without the others.
  _deliveries.keepIndex(DeliveriesTable::List::shots);
  _deliveries.keepIndex(DeliveriesTable::List::stones);
}

void LocalStorage::finishWritesAtExit() {
  stopPreload();
  // After the stop is set: an index the reading ahead began to write before it looked is
  // waited for; a reading still under way is not (it stops soon and writes nothing).
  if (_preload.joinable() && (_preloadOver || _preloadWriting)) _preload.join();
  _deliveries.keepIndexUnlessHeld(DeliveriesTable::List::shots);
  _deliveries.keepIndexUnlessHeld(DeliveriesTable::List::stones);
}

void LocalStorage::preload() {
  if (_preload.joinable()) return;
  // Until each list is in memory, a new delivery is appended without waiting for it.
  _deliveries.expectReadAhead();
  _preload = std::thread([this] {
    const auto over = qScopeGuard([this] { _preloadOver = true; });
    // Quitting calls the reading off: a list half parsed is dropped, and gets no index.
    const json::StopParsing stopping(_stopPreload);
    // An index is begun only while the reading is not called off (see finishWritesAtExit).
    const auto keep = [this](DeliveriesTable::List list) {
      _preloadWriting = true;
      const auto written = qScopeGuard([this] { _preloadWriting = false; });
      if (_stopPreload) return false;
      _deliveries.keepIndex(list);
      return true;
    };
    // No trim of the heap between and after the reads: it holds the allocator's locks for tens
    // of milliseconds, which an open or a delivery on the window's thread then waits for, and it
    // gives back little (the stones' read reuses what the shots' read freed).
    try {
      _deliveries.readAhead(DeliveriesTable::List::shots);
      if (!keep(DeliveriesTable::List::shots)) return;
      _deliveries.readAhead(DeliveriesTable::List::stones);
      (void)keep(DeliveriesTable::List::stones);
    } catch (const json::ParseStopped&) {
      // At the process's end the memory goes back to the system anyway.
      if (!listsLeftToExit()) releaseFreedMemory();
    } catch (const std::exception& e) {
      qWarning("Lists not read ahead: %s", e.what());
    }
  });
}

std::optional<StoreList> LocalStorage::listOfFile(const QString& name) const {
  if (name == _layout.gamesFile) return StoreList::games;
  if (name == _layout.shotsFile) return StoreList::shots;
  if (name == _layout.stonesFile) return StoreList::stonePositions;
  if (name == _layout.teamsFile) return StoreList::teams;
  if (name == _layout.tacticBoardsFile) return StoreList::tacticBoards;
  return std::nullopt;
}

void LocalStorage::announceFile(const QString& name, const QStringList& keys) {
  const std::optional<StoreList> list = listOfFile(name);
  if (!list) return;
  _notices.announce(*list, *list == StoreList::teams ? QStringList() : keys);
}

// ---- Clearing ----

void LocalStorage::clearSyncableData() {
  const StoreChanges::SyncWrites applying(_changes);
  _games.save({});
  _deliveries.saveShots({});
  _deliveries.saveStonePositions({});
  _teams.clear();
  _tournaments.save({});
  if (_tacticBoards.kept()) _tacticBoards.save({});
  _endScores.clear();
  _lineups.clear();
}

// ---- Settings ----

void LocalStorage::saveLocale(const QString& code) { _prefs.setString(kLocaleKey, code); }

QString LocalStorage::loadLocale() const {
  return _prefs.getString(kLocaleKey).value_or(kDefaultLocale);
}

void LocalStorage::saveOnboardingDone() { _prefs.setBool(kOnboardingDoneKey, true); }

bool LocalStorage::loadOnboardingDone() const {
  return _prefs.getBool(kOnboardingDoneKey).value_or(false);
}

// ---- Whole-data export and import ----

QString LocalStorage::exportAllDataToFile() { return finishExport(exportDocumentWithoutRecords()); }

ExportSnapshot LocalStorage::exportDocumentWithoutRecords() {
  ExportSnapshot document;
  if (_layout.discipline == GameDiscipline::doubleMixed) {
    for (DmTeam& t : _teams.loadDm(true)) document.dmTeams.append(std::move(t));
  } else {
    for (Team& t : _teams.loadClassic(true)) document.teams.append(std::move(t));
  }
  QStringList gameIds;
  {
    const auto games = _games.share(true);
    for (const Game& g : *games) {
      gameIds.append(g.id);
      document.games.append(g);
    }
  }
  for (EndScore& e : _endScores.load()) document.endScores.append(std::move(e));
  for (Tournament& t : _tournaments.load(true)) document.tournaments.append(std::move(t));
  document.discipline = _layout.documentDiscipline;
  if (_layout.exportsLineups) document.lineups = ExportSnapshotBuilder::lineupsFor(gameIds, _gameStore);
  return document;
}

QString LocalStorage::finishExport(ExportSnapshot document, const std::function<bool()>& calledOff) {
  const auto checkCalledOff = [&calledOff] {
    if (calledOff && calledOff()) throw StorageError("The export was called off");
  };
  checkCalledOff();
  for (ShotRecord& s : _deliveries.loadShots(true)) document.shots.append(std::move(s));
  checkCalledOff();
  for (StonePosition& p : _deliveries.loadStonePositions(true)) document.stones.append(std::move(p));
  return writeExport(document, calledOff);
}

ImportResult LocalStorage::importAllDataFromJsonString(const QString& text) {
  return importAllDataFromJsonString(text, *this);
}

ImportResult LocalStorage::importAllDataFromJsonString(const QString& text,
                                                       LocalStorage& otherDiscipline) {
  if (text.size() > kMaxImportBytes) throw importTooLarge();  // refused before a copy is made
  return importAllDataFromJson(text.toUtf8(), otherDiscipline);
}

ImportResult LocalStorage::importAllDataFromJson(QByteArray utf8, LocalStorage& otherDiscipline) {
  try {
    std::optional<DecodedImport> decoded = decodeImportDocument(std::move(utf8), &keepFirstShots);
    if (!decoded) return {};
    LocalStorage& into = &otherDiscipline != this &&
                                 decoded->discipline == otherDiscipline.layout().documentDiscipline
                             ? otherDiscipline
                             : *this;
    (void)into.teams().loadDiscipline();  // a stored team list that does not read stops the import here
    return into.importDocument(std::move(*decoded));
  } catch (const std::bad_alloc&) {
    throw StorageError("Not enough memory to import this document");
  }
}

}  // namespace brumora
