/*
 * Keeps, in the preference store, string lists of deleted games, tournaments, tactics, team names
 * and team ids. The first four kinds have a pending list and a tombstone list: marking adds an
 * entry to both, unmarking takes it out of both, and clearing uploaded entries shortens only the
 * pending one. Team ids have a tombstone list alone. No list is cached between calls; each change
 * reads the stored list, edits a copy and writes it back, and apply does this once per list for a
 * whole batch.
 */
#include "storage/deletion_records.h"

#include "storage/preference_keys.h"
#include "storage/preference_store.h"

#include <QSet>

#include <algorithm>
#include <iterator>

namespace brumora {

const DeletionRecords::Kind DeletionRecords::kGames{
    QString::fromLatin1(prefkey::kPendingDeletedGameIds), QString::fromLatin1(prefkey::kTombstoneDeletedGameIds)};
const DeletionRecords::Kind DeletionRecords::kTournaments{
    QString::fromLatin1(prefkey::kPendingDeletedTournamentIds),
    QString::fromLatin1(prefkey::kTombstoneDeletedTournamentIds)};
const DeletionRecords::Kind DeletionRecords::kTeamNames{
    QString::fromLatin1(prefkey::kPendingDeletedTeamNames), QString::fromLatin1(prefkey::kTombstoneDeletedTeamNames)};
const DeletionRecords::Kind DeletionRecords::kTactics{
    QString::fromLatin1(prefkey::kPendingDeletedTacticIds), QString::fromLatin1(prefkey::kTombstoneDeletedTacticIds)};

namespace {

const QString kTeamIds = QString::fromLatin1(prefkey::kTombstoneDeletedTeamIdsV3);

}  // namespace

// A key with no stored list reads as an empty list, so callers cannot tell the two apart.
QStringList DeletionRecords::list(const QString& key) const {
  return _prefs.getStringList(key).value_or(QStringList());
}

// Each list is checked on its own. An entry already trimmed from pending but still in tombstone
// goes back into pending when marked again, while tombstone keeps its single copy and its order.
// Removal takes out duplicates too.
void DeletionRecords::editLists(QStringList& pending, QStringList& tombstone,
                                const QString& entry, bool add) {
  for (QStringList* l : {&pending, &tombstone}) {
    if (!add) {
      l->removeAll(entry);
    } else if (!l->contains(entry)) {
      l->append(entry);
    }
  }
}

void DeletionRecords::edit(const Kind& kind, const QString& entry, bool add) {
  QStringList pending = list(kind.pending);
  QStringList tombstone = list(kind.tombstone);
  editLists(pending, tombstone, entry, add);
  _prefs.setStringList(kind.pending, pending);
  _prefs.setStringList(kind.tombstone, tombstone);
}

// Edits run in sequence on copies held in memory, so the last edit of an entry wins and nothing is
// stored until the loop ends. Three game edits cost one read and one write of each game list,
// where single calls would cost three.
void DeletionRecords::apply(const std::vector<Edit>& edits) {
  struct Lists {
    const Kind* kind;
    std::optional<QStringList> pending;
    std::optional<QStringList> tombstone;
  };
  // Indexed by the numeric value of Of, so this order must match the order of the enumerators.
  // Team ids never index this array.
  Lists lists[] = {
      {&kGames, {}, {}}, {&kTournaments, {}, {}}, {&kTactics, {}, {}}, {&kTeamNames, {}, {}}};
  // Team ids have no pending twin, and their list is written only where an edit changed it.
  std::optional<QStringList> teamIds;
  bool teamIdsChanged = false;
  // The lists to write, in the order the single calls first write them.
  std::vector<int> order;
  // One past the last index of the array (4 for its four rows), so team ids can share the order
  // vector with the other kinds.
  const int idsAt = static_cast<int>(std::size(lists));
  const auto touch = [&order](int at) {
    if (std::find(order.begin(), order.end(), at) == order.end()) order.push_back(at);
  };
  for (const Edit& e : edits) {
    if (e.of == Of::teamId) {
      if (!teamIds) teamIds = list(kTeamIds);
      bool changed = false;
      if (!e.mark) {
        changed = teamIds->removeAll(e.id) > 0;
      } else if (!teamIds->contains(e.id)) {
        teamIds->append(e.id);
        changed = true;
      }
      // An edit that changes nothing, such as unmarking an id that is not listed, must not claim a
      // place in the write order.
      if (changed) {
        teamIdsChanged = true;
        touch(idsAt);
      }
      continue;
    }
    const int at = static_cast<int>(e.of);
    Lists& l = lists[at];
    // Both lists are loaded together, so the check on pending covers tombstone as well.
    if (!l.pending) {
      l.pending = list(l.kind->pending);
      l.tombstone = list(l.kind->tombstone);
    }
    editLists(*l.pending, *l.tombstone, e.id, e.mark);
    touch(at);
  }
  // Unchanged values are not written.
  for (const int at : order) {
    if (at == idsAt) {
      if (teamIdsChanged) _prefs.setStringList(kTeamIds, *teamIds);
      continue;
    }
    // An index gets into the order only after its lists were loaded, so both optionals hold a
    // value here.
    const Lists& l = lists[at];
    _prefs.setStringList(l.kind->pending, *l.pending);
    _prefs.setStringList(l.kind->tombstone, *l.tombstone);
  }
}

// Pending entries come first, then the tombstone entries not among them: pending [a, b] with
// tombstone [b, c] gives [a, b, c].
QStringList DeletionRecords::unionOf(const Kind& kind) const {
  QStringList out = list(kind.pending);
  QSet<QString> seen(out.begin(), out.end());
  for (const QString& entry : list(kind.tombstone)) {
    if (seen.contains(entry)) continue;
    seen.insert(entry);
    out.append(entry);
  }
  return out;
}

void DeletionRecords::markGameDeleted(const QString& id) { edit(kGames, id, true); }
void DeletionRecords::unmarkGameDeleted(const QString& id) { edit(kGames, id, false); }
void DeletionRecords::markTournamentDeleted(const QString& id) { edit(kTournaments, id, true); }
void DeletionRecords::unmarkTournamentDeleted(const QString& id) { edit(kTournaments, id, false); }
void DeletionRecords::markTacticDeleted(const QString& id) { edit(kTactics, id, true); }
void DeletionRecords::unmarkTacticDeleted(const QString& id) { edit(kTactics, id, false); }

void DeletionRecords::markTeamDeleted(const QString& name, const std::optional<QString>& teamId) {
  edit(kTeamNames, name, true);
  if (teamId) editTeamIdTombstones(teamId, std::nullopt);
}

void DeletionRecords::unmarkTeamDeleted(const QString& name, const std::optional<QString>& teamId) {
  edit(kTeamNames, name, false);
  if (teamId) editTeamIdTombstones(std::nullopt, teamId);
}

void DeletionRecords::markTeamIdDeleted(const QString& teamId) {
  editTeamIdTombstones(teamId, std::nullopt);
}

void DeletionRecords::unmarkTeamIdDeleted(const QString& teamId) {
  editTeamIdTombstones(std::nullopt, teamId);
}

// The addition comes before the removal, so an id passed as both ends up absent.
void DeletionRecords::editTeamIdTombstones(const std::optional<QString>& add,
                                           const std::optional<QString>& remove) {
  QStringList ids = list(kTeamIds);
  bool changed = false;
  if (add && !ids.contains(*add)) {
    ids.append(*add);
    changed = true;
  }
  if (remove && ids.removeAll(*remove) > 0) changed = true;
  if (changed) _prefs.setStringList(kTeamIds, ids);
}

// Names and ids are compared separately. Renaming (Reds, 1) to (Blues, 1) marks the name Reds but
// not id 1, which is still in use; replacing (Reds, 1) with (Reds, 2) marks only id 1.
void DeletionRecords::markTeamListChanges(const std::vector<TeamPair>& newPairs,
                                          const std::vector<TeamPair>& oldPairs) {
  QSet<QString> newNames;
  QSet<QString> newIds;
  for (const TeamPair& p : newPairs) {
    newNames.insert(p.name);
    newIds.insert(p.id);
  }
  for (const TeamPair& old : oldPairs) {
    const bool idGone = !newIds.contains(old.id);
    if (!newNames.contains(old.name)) {
      markTeamDeleted(old.name, idGone ? std::optional(old.id) : std::nullopt);
    } else if (idGone) {
      editTeamIdTombstones(old.id, std::nullopt);
    }
  }
  // Clears records left by earlier deletions, so a team that is back in the list no longer counts
  // as deleted.
  for (const TeamPair& p : newPairs) unmarkTeamDeleted(p.name, p.id);
}

QStringList DeletionRecords::getPendingDeletedGameIds() const { return list(kGames.pending); }
QStringList DeletionRecords::getPendingDeletedTournamentIds() const {
  return list(kTournaments.pending);
}
QStringList DeletionRecords::getPendingDeletedTeamNames() const { return list(kTeamNames.pending); }
QStringList DeletionRecords::getPendingDeletedTacticIds() const { return list(kTactics.pending); }

QStringList DeletionRecords::getTombstoneDeletedGameIds() const { return unionOf(kGames); }
QStringList DeletionRecords::getTombstoneDeletedTournamentIds() const {
  return unionOf(kTournaments);
}
QStringList DeletionRecords::getTombstoneDeletedTeamNames() const { return unionOf(kTeamNames); }
QStringList DeletionRecords::getTombstoneDeletedTacticIds() const { return unionOf(kTactics); }
QStringList DeletionRecords::getTombstoneDeletedTeamIds() const { return list(kTeamIds); }

// Works on the list as stored now, so entries that were not uploaded stay pending: [a, b, c] with
// a and b uploaded leaves [c].
void DeletionRecords::trimPending(const QString& key, const QStringList& entries) {
  if (entries.isEmpty()) return;
  const QSet<QString> drop(entries.begin(), entries.end());
  QStringList kept = list(key);
  kept.removeIf([&](const QString& e) { return drop.contains(e); });
  _prefs.setStringList(key, kept);
}

void DeletionRecords::clearPendingDeletions(const PendingDeletions& uploaded) {
  trimPending(kGames.pending, uploaded.gameIds);
  trimPending(kTournaments.pending, uploaded.tournamentIds);
  trimPending(kTeamNames.pending, uploaded.teamNames);
  trimPending(kTactics.pending, uploaded.tacticIds);
}

void DeletionRecords::clearAllTombstones() {
  for (const Kind* kind : {&kGames, &kTournaments, &kTeamNames, &kTactics}) {
    _prefs.remove(kind->pending);
  }
  for (const Kind* kind : {&kGames, &kTournaments, &kTeamNames, &kTactics}) {
    _prefs.remove(kind->tombstone);
  }
  _prefs.remove(kTeamIds);
}

// Pending lists are dropped without asking keep, so an entry found only there is lost even if keep
// would accept it.
void DeletionRecords::keepTombstones(const std::function<bool(Of of, const QString& entry)>& keep) {
  const auto filter = [this, &keep](const QString& key, Of of) {
    QStringList entries = list(key);
    const qsizetype before = entries.size();
    entries.removeIf([&](const QString& e) { return !keep(of, e); });
    // An emptied list loses its key, which reads back the same through list().
    if (entries.isEmpty()) {
      _prefs.remove(key);
    } else if (entries.size() != before) {
      _prefs.setStringList(key, entries);
    }
  };
  const std::pair<const Kind*, Of> kinds[] = {
      {&kGames, Of::game}, {&kTournaments, Of::tournament}, {&kTeamNames, Of::teamName}, {&kTactics, Of::tactic}};
  for (const auto& kind : kinds) _prefs.remove(kind.first->pending);
  for (const auto& [kind, of] : kinds) filter(kind->tombstone, of);
  filter(kTeamIds, Of::teamId);
}

}  // namespace brumora
