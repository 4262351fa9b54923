#pragma once

#include "models/export_snapshot.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace brumora {

class GameStore;

struct ExportGamesOptions {
  // The games are written without their tournament id (a game exported on its own).
  bool detachTournament = false;
  // The document's tournaments, as given.
  QList<Tournament> tournaments{};
};

// Pieces of exchange documents taken from the stores.
class ExportSnapshotBuilder {
 public:
  // The document of the stored games named in `gameIds`, in stored order, with their shots,
  // stone positions, end scores, the teams named exactly as their sides (classic "teams" or
  // mixed-doubles "dmTeams") and their lineups; nothing when no id names a stored game. Every
  // list is read strictly: a damaged one raises instead of giving a document that lacks data.
  [[nodiscard]] static std::optional<ExportSnapshot> forGames(const QStringList& gameIds,
                                                              GameStore& store,
                                                              const ExportGamesOptions& options = {});

  // The stored lineup object of each game that has one, in the order of `gameIds` (a repeated id
  // once): a DmActiveLineup object, or a classic map of sides to player arrays. Damaged lineups
  // read as none; nothing is raised.
  [[nodiscard]] static QList<ExportSnapshot::Lineup> lineupsFor(const QStringList& gameIds,
                                                                GameStore& store);
};

}  // namespace brumora
