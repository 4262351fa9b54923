/*
 * Forwards every call about deletion records to the object that deletions() returns. Nothing is
 * stored, checked or caught here: ids, names and results pass through unchanged, and an exception
 * from that object reaches the caller. Records are read as two separate groups, pending deletions
 * and tombstones, so a caller that needs both has to ask for each.
 */
#include "storage/local_storage.h"

// The deletion records both disciplines share.

namespace brumora {

void LocalStorage::markGameDeleted(const QString& id) { deletions().markGameDeleted(id); }
void LocalStorage::unmarkGameDeleted(const QString& id) { deletions().unmarkGameDeleted(id); }
void LocalStorage::markTournamentDeleted(const QString& id) { deletions().markTournamentDeleted(id); }
void LocalStorage::unmarkTournamentDeleted(const QString& id) {
  deletions().unmarkTournamentDeleted(id);
}
void LocalStorage::markTacticDeleted(const QString& id) { deletions().markTacticDeleted(id); }
void LocalStorage::unmarkTacticDeleted(const QString& id) { deletions().unmarkTacticDeleted(id); }

// Teams are marked by name with an optional id, unlike games, tournaments and tactics, which go by
// id alone. A caller without an id passes std::nullopt.
void LocalStorage::markTeamDeleted(const QString& name, const std::optional<QString>& teamId) {
  deletions().markTeamDeleted(name, teamId);
}

void LocalStorage::unmarkTeamDeleted(const QString& name, const std::optional<QString>& teamId) {
  deletions().unmarkTeamDeleted(name, teamId);
}

// The new pairs come first and the old ones second. Both have the same type, so swapped arguments
// would still compile.
void LocalStorage::markTeamListChanges(const std::vector<TeamPair>& newPairs,
                                       const std::vector<TeamPair>& oldPairs) {
  deletions().markTeamListChanges(newPairs, oldPairs);
}

QStringList LocalStorage::getPendingDeletedGameIds() const {
  return deletions().getPendingDeletedGameIds();
}
QStringList LocalStorage::getPendingDeletedTournamentIds() const {
  return deletions().getPendingDeletedTournamentIds();
}
QStringList LocalStorage::getPendingDeletedTeamNames() const {
  return deletions().getPendingDeletedTeamNames();
}
QStringList LocalStorage::getPendingDeletedTacticIds() const {
  return deletions().getPendingDeletedTacticIds();
}
QStringList LocalStorage::getTombstoneDeletedGameIds() const {
  return deletions().getTombstoneDeletedGameIds();
}
QStringList LocalStorage::getTombstoneDeletedTournamentIds() const {
  return deletions().getTombstoneDeletedTournamentIds();
}
QStringList LocalStorage::getTombstoneDeletedTeamNames() const {
  return deletions().getTombstoneDeletedTeamNames();
}
QStringList LocalStorage::getTombstoneDeletedTacticIds() const {
  return deletions().getTombstoneDeletedTacticIds();
}
QStringList LocalStorage::getTombstoneDeletedTeamIds() const {
  return deletions().getTombstoneDeletedTeamIds();
}

// Hands on the caller's own set, where clearAllTombstones takes no argument.
void LocalStorage::clearPendingDeletions(const PendingDeletions& uploaded) {
  deletions().clearPendingDeletions(uploaded);
}

void LocalStorage::clearAllTombstones() { deletions().clearAllTombstones(); }

}  // namespace brumora
