#include "services/export/export_service.h"

#include "json/json.h"
#include "models/export_snapshot.h"
#include "platform/clock.h"
#include "services/export/shots_csv.h"
#include "storage/atomic_file.h"
#include "storage/data_paths.h"
#include "storage/export_snapshot_builder.h"
#include "storage/local_storage.h"
#include "storage/local_storage_dm.h"
#include "storage/storage_error.h"
#include "storage/store_layout.h"

namespace brumora {

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

void writePrivate(const QString& path, std::string_view bytes) {
  AtomicFile::writeString(path, bytes, kOwnerOnly);
}

}  // namespace

ExportService::ExportService(LocalStorage& classicStore, LocalStorageDm& dmStore, const Clock& clock)
    : _classicStore(classicStore), _dmStore(dmStore), _clock(clock) {}

ExportService::Source ExportService::sourceOf(bool mixedDoubles) const {
  if (mixedDoubles) return {_dmStore, _dmStore.paths()};
  return {_classicStore, _classicStore.paths()};
}

std::optional<QString> ExportService::exportSingleGame(const QString& gameId,
                                                       bool mixedDoubles) const {
  const Source source = sourceOf(mixedDoubles);
  const std::optional<ExportSnapshot> document =
      ExportSnapshotBuilder::forGames({gameId}, source.store, {.detachTournament = true});
  if (!document) return std::nullopt;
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
  if (!document) {
    document.emplace();
    document->tournaments = options.tournaments;
    document->discipline = StoreLayout::of(source.store.discipline()).documentDiscipline;
  }
  return _write(QStringLiteral("tournament_") + safeName(tournament->name), *document, source.paths);
}

std::optional<QString> ExportService::exportShotsCsv(bool mixedDoubles) const {
  const Source source = sourceOf(mixedDoubles);
  const CsvExportInput input = loadCsvExportInput(source.store);
  if (input.shots.empty()) return std::nullopt;
  const std::string csv = buildShotsCsv(input);
  const QString stamp =
      _clock.now().toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH-mm-ss"));
  const QString path = source.paths.ensureExportDir() + QStringLiteral("/brumora_shots_") + stamp +
                       QStringLiteral(".csv");
  writePrivate(path, csv);
  return path;
}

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
  const QString path = paths.ensureExportDir() + QLatin1Char('/') + baseName +
                       QLatin1Char('_') + QString::number(_clock.now().toMSecsSinceEpoch()) +
                       QStringLiteral(".json");
  writePrivate(path, text);
  return path;
}

}  // namespace brumora
