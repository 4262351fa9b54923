/*
 * Writes games, tournaments and shots to files in the export folder and returns their paths.
 * sourceOf() first picks the classic or the mixed doubles store. The game and tournament exports
 * build a snapshot and end in _write(), the CSV exports end in writeShotsCsv(), and the whole-data
 * export leaves its file to LocalStorage. The asynchronous exports gather part of their input on
 * the calling thread, do the slow rest on a worker thread and stop when the shared _calledOff flag
 * is set.
 */
#include "services/export/export_service.h"

#include "json/json.h"
#include "json/parse_stop.h"
#include "models/export_snapshot.h"
#include "platform/clock.h"
#include "services/export/shots_csv.h"
#include "storage/atomic_file.h"
#include "storage/data_paths.h"
#include "storage/export_snapshot_builder.h"
#include "storage/local_storage.h"
#include "storage/storage_error.h"
#include "storage/store_layout.h"
#include "storage/worker_thread.h"

#include <memory>
#include <string>

namespace brumora {

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

void writePrivate(const QString& path, std::string_view bytes) {
  AtomicFile::writeString(path, bytes, kOwnerOnly);
}

// Hyphens stand in for the colons of the time, which Windows does not allow in file names:
// 09:07:03 becomes 09-07-03.
QString csvStamp(const Clock& clock) {
  return clock.now().toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH-mm-ss"));
}

// Nothing, and no file, without shots. Touches nothing but its arguments: runs on any thread.
std::optional<QString> writeShotsCsv(const CsvExportInput& input, const DataPaths& paths,
                                     const QString& stamp) {
  // Comes before ensureExportDir(), so an export without shots does not touch the folder either.
  if (input.shots.empty()) return std::nullopt;
  const std::string csv = buildShotsCsv(input);
  const QString path =
      paths.ensureExportDir() + QStringLiteral("/brumora_shots_") + stamp + QStringLiteral(".csv");
  writePrivate(path, csv);
  return path;
}

}  // namespace

ExportService::ExportService(LocalStorage& classicStore, LocalStorage& dmStore, const Clock& clock)
    : _classicStore(classicStore), _dmStore(dmStore), _clock(clock) {}

// Store and paths come from the same LocalStorage, so a file lands in the export folder that
// belongs to its data.
ExportService::Source ExportService::sourceOf(bool mixedDoubles) const {
  if (mixedDoubles) return {_dmStore.gameStore(), _dmStore.paths()};
  return {_classicStore.gameStore(), _classicStore.paths()};
}

std::optional<QString> ExportService::exportSingleGame(const QString& gameId,
                                                       bool mixedDoubles) const {
  const Source source = sourceOf(mixedDoubles);
  const std::optional<ExportSnapshot> document =
      ExportSnapshotBuilder::forGames({gameId}, source.store, {.detachTournament = true});
  // An unknown game gives no path and no error.
  if (!document) return std::nullopt;
  // An id stored twice is refused and not settled by taking the first; the error names the file
  // that holds the duplicates.
  if (document->games.size() != 1) {
    const StoreLayout& layout = StoreLayout::of(source.store.discipline());
    throw StorageError(QStringLiteral("Game %1 is stored %2 times in %3")
                           .arg(gameId)
                           .arg(document->games.size())
                           .arg(source.paths.filePath(layout.gamesFile))
                           .toStdString());
  }
  const Game& game = document->games.front();
  return _write(QStringLiteral("match_") + safeName(game.redTeamName) + QStringLiteral("_vs_") +
                    safeName(game.yellowTeamName),
                *document, source.paths);
}

std::optional<QString> ExportService::exportTournament(const QString& tournamentId,
                                                       bool mixedDoubles) const {
  const Source source = sourceOf(mixedDoubles);
  std::optional<Tournament> tournament;
  for (Tournament& t : source.store.loadTournaments(true)) {
    if (t.id == tournamentId) {
      tournament = std::move(t);
      break;
    }
  }
  if (!tournament) return std::nullopt;

  QStringList gameIds;
  for (const Game& g : source.store.loadGames(true)) {
    if (g.tournamentId == tournamentId) gameIds.append(g.id);
  }
  const ExportGamesOptions options{.tournaments = {*tournament}};
  std::optional<ExportSnapshot> document;
  if (!gameIds.isEmpty()) document = ExportSnapshotBuilder::forGames(gameIds, source.store, options);
  // A tournament without games is still exported: the document then holds just the tournament and
  // the discipline, which are filled in by hand here.
  if (!document) {
    document.emplace();
    document->tournaments = options.tournaments;
    document->discipline = StoreLayout::of(source.store.discipline()).documentDiscipline;
  }
  return _write(QStringLiteral("tournament_") + safeName(tournament->name), *document, source.paths);
}

// Reads and writes on the calling thread; exportShotsCsvAsync() is the variant for long shot
// lists.
std::optional<QString> ExportService::exportShotsCsv(bool mixedDoubles) const {
  const Source source = sourceOf(mixedDoubles);
  const CsvExportInput input = loadCsvExportInput(source.store);
  return writeShotsCsv(input, source.paths, csvStamp(_clock));
}

QCoro::Task<QString> ExportService::exportAllDataAsync(bool mixedDoubles) const {
  // The worker captures these pointers and not `this`, so the two stores must outlive it but the
  // service need not.
  LocalStorage* classic = &_classicStore;
  LocalStorage* dm = &_dmStore;
  // Shared between this coroutine and the worker, so neither depends on the other's lifetime. The
  // part without the records is collected here, before the worker starts.
  auto document = std::make_shared<ExportSnapshot>(mixedDoubles ? dm->exportDocumentWithoutRecords()
                                                                 : classic->exportDocumentWithoutRecords());
  auto path = std::make_shared<QString>();
  std::shared_ptr<std::atomic<bool>> flag = _calledOff;
  // The shots and stone positions are read under their lists' own locks there. A call-off stops
  // their reading too, which takes seconds for a long list not yet in memory.
  QCoro::Task<> finishing = onWorkerThread([classic, dm, mixedDoubles, document, path, flag] {
    const std::function<bool()> calledOff = [&flag] { return flag->load(); };
    try {
      const json::StopParsing stopping(*flag);
      *path = mixedDoubles ? dm->finishExport(std::move(*document), calledOff)
                           : classic->finishExport(std::move(*document), calledOff);
    } catch (const json::ParseStopped&) {
      // The parser's own exception is turned into a StorageError, so a call-off reaches the caller
      // as a storage failure.
      throw StorageError("The export was called off");
    }
  });
  co_await std::move(finishing);
  co_return *path;
}

QCoro::Task<std::optional<QString>> ExportService::exportShotsCsvAsync(bool mixedDoubles) const {
  const Source source = sourceOf(mixedDoubles);
  // Only the short lists are loaded here; the shots follow on the worker.
  auto input = std::make_shared<CsvExportInput>(loadCsvExportLists(source.store));
  // Taken before the worker starts, as the lambda does not capture the service's clock.
  const QString stamp = csvStamp(_clock);
  auto path = std::make_shared<std::optional<QString>>();
  GameStore* store = &source.store;
  const DataPaths* paths = &source.paths;
  std::shared_ptr<std::atomic<bool>> flag = _calledOff;
  // Called off as the whole-data export is: nobody will see the file either.
  QCoro::Task<> writing = onWorkerThread([store, paths, input, stamp, path, flag] {
    const auto checkCalledOff = [&flag] {
      if (flag->load()) throw StorageError("The export was called off");
    };
    try {
      const json::StopParsing stopping(*flag);
      input->shots = store->loadShots(true);
    } catch (const json::ParseStopped&) {
      // Throws the StorageError when the flag is set; otherwise the original exception goes on.
      checkCalledOff();
      throw;
    }
    // The last look at the flag: a call-off that comes once the shots are read still leaves no
    // file.
    checkCalledOff();
    *path = writeShotsCsv(*input, *paths, stamp);
  });
  co_await std::move(writing);
  co_return *path;
}

// Keeps ASCII letters and digits and turns each other UTF-16 unit into one underscore, so "Red &
// Blue" becomes "Red___Blue". Slashes and dots cannot get into the file name, and the length stays
// the same.
QString ExportService::safeName(const QString& text) {
  QString out(text.size(), QLatin1Char('_'));
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) {
      out[i] = QChar(c);
    }
  }
  return out;
}

QString ExportService::_write(const QString& baseName, const ExportSnapshot& document,
                              const DataPaths& paths) const {
  const std::string text = json::write(document.toJson());
  const QString dir = paths.ensureExportDir();
  // Team and tournament names can be longer than a file name may be: the names are cut.
  const QString suffix =
      QLatin1Char('_') + QString::number(_clock.now().toMSecsSinceEpoch()) + QStringLiteral(".json");
  // The file is written as "<name>.tmp" first, which must fit too.
  const int limit = fileNameLimit(dir) - static_cast<int>(std::char_traits<char>::length(".tmp"));
  // If the folder allows 255, the limit is 251. A suffix such as "_1700000000000.json" takes 19 of
  // that and leaves 232 for the names.
  const QString path = dir + QLatin1Char('/') + fitFileName(baseName, suffix, limit);
  writePrivate(path, text);
  return path;
}

}  // namespace brumora
