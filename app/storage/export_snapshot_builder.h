#pragma once

#include "models/export_snapshot.h"

#include <QList>
#include <QStringList>

namespace brumora {

class LocalStorage;
class LocalStorageDm;

// Pieces of exchange documents taken from the stores.
class ExportSnapshotBuilder {
 public:
  // The stored lineup object of each game that has one, in the order of `gameIds` (a repeated id
  // once): a DmActiveLineup object, or a classic map of sides to player arrays. Damaged lineups
  // read as none; nothing is raised. The application's stores.
  [[nodiscard]] static QList<ExportSnapshot::Lineup> lineupsFor(const QStringList& gameIds,
                                                                bool mixedDoubles);
  [[nodiscard]] static QList<ExportSnapshot::Lineup> lineupsFor(const QStringList& gameIds,
                                                                LocalStorage& store);
  [[nodiscard]] static QList<ExportSnapshot::Lineup> lineupsFor(const QStringList& gameIds,
                                                                LocalStorageDm& store);
};

}  // namespace brumora
