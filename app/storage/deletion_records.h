#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace brumora {

class PreferenceStore;

// A team as deletion records know it: its effective id (stored or legacy) and its name.
struct TeamPair {
  QString id;
  QString name;
};

// Entries a legacy upload carried, to be trimmed from the pending lists.
struct PendingDeletions {
  QStringList gameIds;
  QStringList tournamentIds;
  QStringList teamNames;
  QStringList tacticIds;
};

// The deletions of games, tournaments, teams and tactics boards made on this device, kept as
// preference lists that both disciplines share. Each kind has a pending list (trimmed after a
// legacy upload) and a tombstone twin; teams are also recorded by effective id. Nothing here
// asks for an upload. Failed preference writes throw PreferenceError.
class DeletionRecords {
 public:
  explicit DeletionRecords(PreferenceStore& preferences) : _prefs(preferences) {}

  void markGameDeleted(const QString& gameId);
  void unmarkGameDeleted(const QString& gameId);
  void markTournamentDeleted(const QString& tournamentId);
  void unmarkTournamentDeleted(const QString& tournamentId);
  void markTacticDeleted(const QString& boardId);
  void unmarkTacticDeleted(const QString& boardId);
  // One mark or un-mark of a game, tournament or tactics board deletion, or of a team's name
  // (as markTeamDeleted / unmarkTeamDeleted without an id) or id alone (markTeamIdDeleted /
  // unmarkTeamIdDeleted), for `apply`.
  enum class Of { game, tournament, tactic, teamName, teamId };
  struct Edit {
    Of of = Of::game;
    QString id;
    bool mark = false;
  };
  // The edits in their order, ending as the single calls would leave the lists, each list read
  // and written once.
  void apply(const std::vector<Edit>& edits);
  void markTeamDeleted(const QString& name, const std::optional<QString>& teamId);
  void unmarkTeamDeleted(const QString& name, const std::optional<QString>& teamId);
  // A team's id recorded as deleted, or no longer, its name left as it is.
  void markTeamIdDeleted(const QString& teamId);
  void unmarkTeamIdDeleted(const QString& teamId);
  // Records what saving `newPairs` over the stored `oldPairs` deletes, then un-records every
  // saved team.
  void markTeamListChanges(const std::vector<TeamPair>& newPairs,
                           const std::vector<TeamPair>& oldPairs);

  [[nodiscard]] QStringList getPendingDeletedGameIds() const;
  [[nodiscard]] QStringList getPendingDeletedTournamentIds() const;
  [[nodiscard]] QStringList getPendingDeletedTeamNames() const;
  [[nodiscard]] QStringList getPendingDeletedTacticIds() const;
  // Pending entries first, then the tombstone entries not among them.
  [[nodiscard]] QStringList getTombstoneDeletedGameIds() const;
  [[nodiscard]] QStringList getTombstoneDeletedTournamentIds() const;
  [[nodiscard]] QStringList getTombstoneDeletedTeamNames() const;
  [[nodiscard]] QStringList getTombstoneDeletedTacticIds() const;
  [[nodiscard]] QStringList getTombstoneDeletedTeamIds() const;

  // Lists given empty are neither read nor written; the tombstone lists stay.
  void clearPendingDeletions(const PendingDeletions& uploaded);
  void clearAllTombstones();
  // Empties the pending lists as `clearAllTombstones` does, and keeps of the tombstone lists the
  // entries `keep` answers true for (a team's name as `teamName`, its id as `teamId`); lists left
  // empty are removed.
  void keepTombstones(const std::function<bool(Of of, const QString& entry)>& keep);

 private:
  // One kind of record: its pending list and the tombstone twin.
  struct Kind {
    QString pending;
    QString tombstone;
  };
  static const Kind kGames;
  static const Kind kTournaments;
  static const Kind kTeamNames;
  static const Kind kTactics;

  void edit(const Kind& kind, const QString& entry, bool add);
  // `edit` on lists already read.
  static void editLists(QStringList& pending, QStringList& tombstone, const QString& entry,
                        bool add);
  [[nodiscard]] QStringList unionOf(const Kind& kind) const;
  void trimPending(const QString& key, const QStringList& entries);
  void editTeamIdTombstones(const std::optional<QString>& add,
                            const std::optional<QString>& remove);
  [[nodiscard]] QStringList list(const QString& key) const;

  PreferenceStore& _prefs;
};

}  // namespace brumora
