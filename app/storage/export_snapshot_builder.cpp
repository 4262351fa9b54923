#include "storage/export_snapshot_builder.h"

#include "storage/local_storage.h"
#include "storage/local_storage_dm.h"

#include <QSet>

namespace brumora {

namespace {

template <class Load>
QList<ExportSnapshot::Lineup> collect(const QStringList& gameIds, Load load) {
  QList<ExportSnapshot::Lineup> out;
  QSet<QString> seen;
  for (const QString& id : gameIds) {
    if (seen.contains(id)) continue;
    seen.insert(id);
    if (std::optional<json::Object> lineup = load(id)) out.append({id, std::move(*lineup)});
  }
  return out;
}

}  // namespace

QList<ExportSnapshot::Lineup> ExportSnapshotBuilder::lineupsFor(const QStringList& gameIds,
                                                                bool mixedDoubles) {
  return mixedDoubles ? lineupsFor(gameIds, LocalStorageDm::instance())
                      : lineupsFor(gameIds, LocalStorage::instance());
}

QList<ExportSnapshot::Lineup> ExportSnapshotBuilder::lineupsFor(const QStringList& gameIds,
                                                                LocalStorage& store) {
  return collect(gameIds, [&store](const QString& id) -> std::optional<json::Object> {
    const auto lineups = store.loadGameActiveLineups(id);
    if (!lineups) return std::nullopt;
    return classicLineupsToJson(*lineups);
  });
}

QList<ExportSnapshot::Lineup> ExportSnapshotBuilder::lineupsFor(const QStringList& gameIds,
                                                                LocalStorageDm& store) {
  return collect(gameIds, [&store](const QString& id) -> std::optional<json::Object> {
    const auto lineup = store.loadDmActiveLineup(id);
    if (!lineup) return std::nullopt;
    return lineup->toJson();
  });
}

}  // namespace brumora
