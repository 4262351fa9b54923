#pragma once

#include "models/end_score.h"
#include "models/game.h"
#include "models/shot_record.h"
#include "models/stone_position.h"
#include "models/tournament.h"
#include "storage/cached_list.h"
#include "storage/deletion_records.h"
#include "storage/joint_replace.h"
#include "storage/list_files.h"
#include "storage/store_changes.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <thread>
#include <utility>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace brumora {

class DateTime;
class PreferenceStore;
struct ExportSnapshot;
struct ImportResult;
struct StoreLayout;

// Everything the classic and the mixed-doubles store share, over the names of one layout: list
// files with parsed lists kept in memory, the games cache, preference-held tournaments, end
// scores and lineup objects, the cascades and clearing. Team lists are in team_list.h (they
// depend on the team record); lineup objects are decoded by the stores that own them.
// Deletions are recorded in the lists both stores share. Every operation finishes before it
// returns; failures throw. Every successful write of a list is announced on changes().
class StoreCore {
 public:
  StoreCore(const StoreLayout& layout, DataPaths paths, PreferenceStore& preferences);
  ~StoreCore();
  StoreCore(const StoreCore&) = delete;
  StoreCore& operator=(const StoreCore&) = delete;

  [[nodiscard]] const StoreLayout& layout() const { return _layout; }
  [[nodiscard]] ListFiles& files() { return _files; }
  [[nodiscard]] const DataPaths& paths() const { return _files.paths(); }
  [[nodiscard]] PreferenceStore& preferences() const { return _prefs; }
  [[nodiscard]] DeletionRecords& deletions() const { return _deletions; }
  [[nodiscard]] StoreChanges& changes() { return _changes; }

  // The entity ids the writes made during its lifetime announce (see StoreChange::keys); the
  // ones it found come back after it.
  class Touching {
   public:
    Touching(StoreCore& core, QStringList keys)
        : _core(core), _previous(std::exchange(core._touching, std::move(keys))) {}
    ~Touching() { _core._touching = std::move(_previous); }
    Touching(const Touching&) = delete;
    Touching& operator=(const Touching&) = delete;

   private:
    StoreCore& _core;
    QStringList _previous;
  };

  // Starts reading the shots and stone positions on a thread of their own, so that the first
  // delivery after start costs a delivery; a store call that needs a list still loading waits for
  // it. Errors are not reported here: the first real call meets them.
  void preload();
  // Calls the reading ahead off, without waiting for it: the list being read is left unread (and
  // its index of games unwritten), nothing else changes. Closing the store does this first.
  void stopPreload() { _stopPreload = true; }

  std::vector<Game> loadGames(bool strict);
  void saveGames(std::vector<Game> games);
  [[nodiscard]] const std::optional<std::vector<Game>>& cachedGames() const { return _gamesCache; }
  void addGame(const Game& game);
  void updateGame(const Game& game);
  std::map<QString, std::optional<DateTime>> loadRawGameCreatedAt();

  std::vector<ShotRecord> loadShots(bool strict);
  // The shots of these games, read leniently, without copying the others. While the list is
  // not in memory (or still loading), a few games are read alone through the list's index of
  // games when it fits the file.
  std::vector<ShotRecord> loadShotsOfGames(const QSet<QString>& gameIds);
  // The shots of these games, read in the mode asked (strict: a damaged list throws), from the
  // list in memory. Like the positions of some games, this may be read on another thread than
  // the writes.
  std::vector<ShotRecord> loadShotsOfGames(const QSet<QString>& gameIds, bool strict);
  void saveShots(std::vector<ShotRecord> shots);
  void addShot(const ShotRecord& shot);
  // A delivery as the live screen records it: the shot (replacing the stored one of the same
  // delivery) and, when `positions` are given, the delivery's stone positions replaced by them,
  // written as one change (a kill leaves both or neither). Lists whose file must be written
  // whole are written one after the other.
  void recordDelivery(const ShotRecord& shot, const std::vector<StonePosition>& positions);
  // Removes the delivery's shot and its stone positions, as one change where both go in place.
  void deleteShot(const QString& gameId, std::int64_t endNumber, std::int64_t shotNumber);
  // Removes the shots `drop` selects and saves the list (also when none was removed).
  void removeShotsIf(const std::function<bool(const ShotRecord&)>& drop);

  std::vector<StonePosition> loadStonePositions(bool strict);
  // The positions of one game, read leniently, without copying the others (read alone, as the
  // shots of a few games are).
  std::vector<StonePosition> loadStonePositionsOfGame(const QString& gameId);
  // The first stored position of each game, in the order of the list, read through the list's
  // index of games without the other records; nothing when no index fits the list.
  std::optional<std::vector<StonePosition>> firstStonePositionsOfGames();
  // The positions of these games, read in the mode asked, without copying the others.
  std::vector<StonePosition> loadStonePositionsOfGames(const QSet<QString>& gameIds, bool strict);
  void saveStonePositions(std::vector<StonePosition> positions);
  // The same write with the text made ahead by `encodeStonePositions` from these positions.
  void saveStonePositions(std::vector<StonePosition> positions, EncodedList encoded);
  [[nodiscard]] static EncodedList encodeStonePositions(const std::vector<StonePosition>& positions);
  void addStonePositions(const std::vector<StonePosition>& positions);
  // Drops the positions stored for that game, end and shot and appends `positions`, in one write.
  void replaceStonePositions(const QString& gameId, std::int64_t endNumber, std::int64_t shotNumber,
                             const std::vector<StonePosition>& positions);

  std::vector<Tournament> loadTournaments(bool strict);
  void saveTournaments(const std::vector<Tournament>& tournaments);
  void addTournament(const Tournament& tournament);
  void updateTournament(const Tournament& tournament);

  std::vector<EndScore> loadEndScores();
  void saveEndScores(const std::vector<EndScore>& scores);
  void upsertEndScore(const EndScore& score);
  void deleteEndScore(const QString& gameId, std::int64_t endNumber);
  void deleteEndScoresForGame(const QString& gameId);

  // A game's stored lineup object; nothing when missing, empty or not a JSON object.
  std::optional<json::Object> loadLineupObject(const QString& gameId) const;
  void saveLineupObject(const QString& gameId, const json::Object& lineup);
  void deleteLineup(const QString& gameId);

  // Records the deletion, then removes the game, its shots, stone positions, end scores and
  // lineup, each list saved in turn; stops at the first failure.
  void deleteGame(const QString& gameId);
  void deleteTournament(const QString& tournamentId);
  void deleteTournamentWithGames(const QString& tournamentId);

  // Empties every synchronised list of the layout as writes of the synchronisation; `afterTournaments` runs
  // between the tournaments and the end scores (the classic store's tactics boards).
  void clearSyncableData(const std::function<void()>& afterTournaments = {});

  // Writes the document to a new file "<prefix><local time>.json" of the private export folder,
  // owner-only, never half written under that name; returns its path.
  QString writeExport(const ExportSnapshot& document);

  // Imports a read exchange document as one change: new ids for games this store does not hold,
  // then the teams (`mergeTeams`, which depends on the team record, returns how many it added),
  // games, shots, stone positions, end scores, tournaments and lineups of games that have none.
  // Every list the import writes, the preferences among them, holds its new content or all hold
  // their old one: a failure puts everything back before it reaches the caller, a kill is put
  // back at the next start. The changes are announced once the import is whole.
  ImportResult importDocument(ExportSnapshot document,
                              const std::function<int(const ExportSnapshot&)>& mergeTeams);

 private:
  // How many games `loadShotsOfGames` reads alone at most.
  static constexpr qsizetype kGamesReadAlone = 8;

  // The document with new ids for games this store does not hold, without games of an empty id
  // and their records, and with lineups only of its games or of stored ones.
  ExportSnapshot prepareImport(ExportSnapshot document, const QSet<QString>& storedIds);
  // Appends what is new of games, shots, stone positions, end scores and tournaments, in this
  // order, counting it into `result`; then stores lineups of games that have none.
  // The document's lists are moved from.
  void mergeImported(ExportSnapshot& document, ImportResult& result);
  // What an import may change, and putting back one a kill interrupted (at start).
  [[nodiscard]] JointReplace::Scope importScope() const;
  void settleImport();
  // Forgets the lists held in memory, so that the next access reads the files.
  void forgetLoadedLists();
  // Tells the listeners of a write, or holds the notice while an import is being made.
  void announce(StoreList list, QStringList keys);

  // Writes both planned tails as one change and takes them in; false (nothing written) when
  // either is missing. Throws StorageError.
  bool changeTogether(std::optional<CachedList<ShotRecord>::TailPlan> shots,
                      std::optional<CachedList<StonePosition>::TailPlan> stones);
  // Writes the index of games beside a big list that is loaded, when none fits it yet.
  template <class T>
  void keepIndex(CachedList<T>& list) noexcept;
  void writePreferenceList(StoreList list, const QString& key, const std::string& text);
  // Announces a write of the list file `name` with the keys being touched.
  void announceFile(const QString& name) { announceFile(name, _touching); }
  void announceFile(const QString& name, const QStringList& keys);
  // Strict reads of a value that is missing because the preferences were set aside at start
  // report that instead of an empty list.
  void reportLostPreferences(const QString& key) const;
  // The stored end scores for a change of them (a missing value is an empty list).
  std::vector<EndScore> endScoresToChange();
  int mergeGames(const QList<Game>& incoming);
  int mergeShots(QList<ShotRecord>& incoming);
  int mergeStones(const QList<StonePosition>& incoming);
  int mergeEndScores(const QList<EndScore>& incoming);
  int mergeTournaments(const QList<Tournament>& incoming);
  void mergeLineups(const ExportSnapshot& document);
  // Keeps an unreadable list value (bad JSON, not a list, a record that does not read) as
  // "<key>.damaged" before it is replaced; `readable` is the last text known to read.
  template <class T>
  void setDamagedValueAside(const QString& key, const std::optional<QString>& readable);

  const StoreLayout& _layout;
  ListFiles _files;
  PreferenceStore& _prefs;
  mutable DeletionRecords _deletions;
  CachedList<Game> _gamesFile;
  CachedList<ShotRecord> _shotsFile;
  CachedList<StonePosition> _stonesFile;
  std::optional<std::vector<Game>> _gamesCache;
  // The last tournaments text known to be readable (written or read by this store).
  std::optional<QString> _readableTournaments;
  std::optional<QString> _readableEndScores;
  // The records of the end-score text last parsed.
  std::optional<std::pair<QString, std::vector<EndScore>>> _parsedEndScores;
  StoreChanges _changes;
  // The notices of an import being made: raised once it is whole.
  std::optional<std::vector<std::pair<StoreList, QStringList>>> _heldNotices;
  QStringList _touching;
  std::thread _preload;
  std::atomic<bool> _stopPreload{false};
  // The store's thread, where changes completed while a list was read are announced; with it go
  // the announcements not yet made.
  std::unique_ptr<QObject> _announcer = std::make_unique<QObject>();
};

}  // namespace brumora
