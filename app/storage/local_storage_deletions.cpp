#include "storage/local_storage.h"

// Deletion records of games, tournaments, tactics boards and teams. Until the deletion lists are
// kept, these record nothing.

namespace brumora {

void LocalStorage::unmarkGameDeleted(const QString&) {}

void LocalStorage::unmarkTournamentDeleted(const QString&) {}

void LocalStorage::unmarkTacticDeleted(const QString&) {}

void LocalStorage::markTeamListChanges(const std::vector<TeamPair>&, const std::vector<TeamPair>&) {}

}  // namespace brumora
