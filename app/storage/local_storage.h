#pragma once

#include "models/discipline_teams.h"
#include "models/dm_active_lineup.h"
#include "models/dm_team.h"
#include "models/end_score.h"
#include "models/game.h"
#include "models/shot_record.h"
#include "models/stone_position.h"
#include "models/tactic_board.h"
#include "models/team.h"
#include "models/tournament.h"
#include "storage/cached_list.h"
#include "storage/deletion_records.h"
#include "storage/game_store.h"
#include "storage/joint_replace.h"
#include "storage/lineup_codec.h"
#include "storage/list_files.h"
#include "storage/store_changes.h"

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace brumora {

// The lists of delivery records are compiled once, in cached_list.cpp.
extern template class CachedList<ShotRecord>;
extern template class CachedList<StonePosition>;

class DateTime;
class PreferenceStore;
struct ExportSnapshot;
struct ImportResult;
struct StoreLayout;

// The device store of one discipline: list files in the data folder and lists held as
// preference values, named by its layout (StoreLayout::classic(): "teams.json", "tournaments",
// ...; StoreLayout::doubleMixed(): "dm_teams.json", "dm_tournaments", ...). Parsed lists stay in
// memory, with the games cache. What only one discipline has follows its layout: tactics boards
// where the layout names their file, `Team` records in the classic store and `DmTeam` pairs in
// the mixed-doubles one, power-play markers in mixed doubles, lineups in the discipline's form.
// Deletions are recorded in the lists both disciplines share (deletions()).
//
// Every operation finishes before it returns (UI thread only). Loads take `strict`: a strict
// load raises on a damaged list instead of reading it as empty. Every successful write of a
// list is announced once on changes(); a failed one throws (StorageError, PreferenceError,
// json::JsonError) and announces nothing. Asking a store for a record kind its layout does not
// keep (classic teams of the mixed-doubles store, say) throws std::logic_error.
class LocalStorage : public GameStore {
 public:
  LocalStorage(GameDiscipline discipline, DataPaths paths, PreferenceStore& preferences);
  ~LocalStorage() override;
  LocalStorage(const LocalStorage&) = delete;
  LocalStorage& operator=(const LocalStorage&) = delete;

  // The application's store of that discipline, over DataPaths::standard() and appPreferences().
  static LocalStorage& instance(GameDiscipline discipline);

  [[nodiscard]] const StoreLayout& layout() const { return _layout; }
  [[nodiscard]] GameDiscipline discipline() const override;
  [[nodiscard]] const DataPaths& paths() const { return _files.paths(); }
  [[nodiscard]] PreferenceStore& preferences() const { return _prefs; }
  // The store's list files (tests watch their reads).
  [[nodiscard]] ListFiles& listFiles() { return _files; }
  // Announces every successful write of this store's lists (see store_changes.h).
  [[nodiscard]] StoreChanges& changes() override { return _changes; }
  [[nodiscard]] bool loadsOnAnyThread() const override { return true; }
  // The deletion records both disciplines share; none of their changes is announced.
  [[nodiscard]] DeletionRecords& deletions() const { return _deletions; }

  // Starts reading the shots and stone positions on a thread of their own, so that the first
  // delivery after start costs a delivery; a store call that needs a list still loading waits for
  // it. Errors are not reported here: the first real call meets them.
  void preload();
  // Calls the reading ahead off, without waiting for it: the list being read is left unread (and
  // its index of games unwritten), nothing else changes. Closing the store does this first.
  void stopPreload() { _stopPreload = true; }
  // Does what closing the store writes, without closing it: the reading ahead called off and
  // waited for, and the index of games of each long list kept for the next start. The process
  // may end right after without the store's destructor.
  void finishWrites();
  // The same where the process ends right after without closing the store: a reading on another
  // thread (ahead, or the conversion of old records at start), called off, is not waited for;
  // it only reads and the store is never freed. A list it holds keeps the index found at start.
  void finishWritesAtExit();

  // Teams (the layout's team file). Loading gives every team an id and writes the repaired ids
  // back (legacy ids from the layout's discipline word). Saving a list records the teams it
  // drops or renames as deleted. `saveTeam` replaces the stored team with that id (stored, else
  // legacy) or appends it, `removeTeam` drops it and records its deletion; teams stored
  // meanwhile by anyone else (an import, a sync run) stay.
  std::vector<Team> loadTeams(bool strict = false);
  std::vector<DmTeam> loadDmTeams(bool strict = false);
  void saveTeams(const std::vector<Team>& teams);
  void saveTeams(const std::vector<DmTeam>& teams);
  void saveTeam(const Team& team);
  void saveTeam(const DmTeam& team);
  // Writes the list as given and records no deletions: for a caller that records what it drops
  // itself (DeletionRecords::apply), as a sync pass's many team steps do.
  void writeTeamList(const std::vector<Team>& teams);
  void writeTeamList(const std::vector<DmTeam>& teams);
  // The team file as writeTeamList writes these teams, written and flushed ahead on any thread
  // (ListFiles::prepare): that write then puts it in place.
  [[nodiscard]] std::unique_ptr<AtomicFile::Prepared> prepareTeamList(
      const std::vector<Team>& teams) const;
  [[nodiscard]] std::unique_ptr<AtomicFile::Prepared> prepareTeamList(
      const std::vector<DmTeam>& teams) const;
  void removeTeam(const QString& id);
  DisciplineTeams loadDisciplineTeams(bool strict = false) override;

  // Games, with a process-wide cache.
  std::vector<Game> loadGames(bool strict = false) override;
  void saveGames(std::vector<Game> games);
  // As for shots (loadShotsVersioned, shotsVersion, encodeShots): the games with the version of
  // their list, read on any thread; that version now, without copying them; their text made on
  // any thread; and the write of these games with that text.
  std::vector<Game> loadGamesVersioned(bool strict, std::uint64_t& version);
  std::uint64_t gamesVersion(bool strict);
  [[nodiscard]] static EncodedList encodeGames(const std::vector<Game>& games);
  void saveGames(std::vector<Game> games, EncodedList encoded);
  // The games file with that text written and flushed ahead on any thread (ListFiles::prepare):
  // the save of the games with that text then puts it in place.
  [[nodiscard]] std::unique_ptr<AtomicFile::Prepared> prepareGames(
      const EncodedList& encoded) const;
  [[nodiscard]] std::optional<std::vector<Game>> getCachedGames() const override {
    return _gamesCache;
  }
  void addGame(const Game& game) override;
  void updateGame(const Game& game) override;
  // Games without a tournament, or whose tournament is no longer stored.
  std::vector<Game> loadStandaloneGames();
  // Game id to its parsed "createdAt" (nothing when it does not parse), read straight from the
  // games file without building records. Never throws.
  std::map<QString, std::optional<DateTime>> loadRawGameCreatedAt();

  // Shots, de-duplicated by shot key on load (mixed doubles: power-play markers included).
  std::vector<ShotRecord> loadShots(bool strict = false) override;
  // The shots of these games, read leniently, without copying the others. While the list is
  // not in memory (or still loading), a few games are read alone through the list's index of
  // games when it fits the file.
  std::vector<ShotRecord> loadShotsOfGames(const QSet<QString>& gameIds) override;
  // The shots of these games, read in the mode asked (strict: a damaged list throws), from the
  // list in memory. Like the positions of some games, this may be read on another thread than
  // the writes.
  std::vector<ShotRecord> loadShotsOfGames(const QSet<QString>& gameIds, bool strict);
  void saveShots(std::vector<ShotRecord> shots);
  // The same write with the text made ahead by `encodeShots` from these shots.
  void saveShots(std::vector<ShotRecord> shots, EncodedList encoded);
  [[nodiscard]] static EncodedList encodeShots(const std::vector<ShotRecord>& shots);
  // The shots as `loadShots` reads them, with the version of the list they are of.
  std::vector<ShotRecord> loadShotsVersioned(bool strict, std::uint64_t& version);
  // That version alone, the list read as `loadShotsVersioned` reads it but not copied.
  std::uint64_t shotsVersion(bool strict);
  // The write with the text made ahead, only while the list is still the version `version`
  // (nothing stored since); answers whether it wrote. May run on another thread than the
  // store's; sends no change notice: the caller announces the whole list's write where it
  // announces the store's writes. Given no text (an empty `encoded`), it makes the text as it
  // writes, holding the list meanwhile, so that the text is never whole in memory.
  bool saveShotsIfUnchanged(std::uint64_t version, std::vector<ShotRecord> shots,
                            EncodedList encoded);
  void addShot(const ShotRecord& shot) override;
  // A delivery as the live screen records it: the shot (replacing the stored one of the same
  // delivery) and, when `positions` are given, the delivery's stone positions replaced by them,
  // written as one change (a kill leaves both or neither). Lists whose file must be written
  // whole are written one after the other.
  void recordDelivery(const ShotRecord& shot, const std::vector<StonePosition>& positions) override;
  // Removes the delivery's shot and its stone positions, as one change where both go in place.
  void deleteShot(const QString& gameId, std::int64_t endNumber, std::int64_t shotNumber) override;
  // Mixed doubles: removes the game's power-play markers of that end (shot number 0, category
  // "power_play"). The classic store keeps none and does nothing.
  void deletePowerPlayMarker(const QString& gameId, std::int64_t endNumber) override;

  // Stone positions.
  std::vector<StonePosition> loadStonePositions(bool strict = false) override;
  // The positions of one game, read leniently, without copying the others (read alone, as the
  // shots of a few games are).
  std::vector<StonePosition> loadStonePositionsOfGame(const QString& gameId) override;
  // The first stored position of each game, in the order of the list, read through the list's
  // index of games without the other records; nothing when no index fits the list.
  std::optional<std::vector<StonePosition>> firstStonePositionsOfGames();
  // The positions of these games, read in the mode asked, without copying the others.
  std::vector<StonePosition> loadStonePositionsOfGames(const QSet<QString>& gameIds, bool strict);
  void saveStonePositions(std::vector<StonePosition> positions);
  // The same write with the text made ahead by `encodeStonePositions` from these positions.
  void saveStonePositions(std::vector<StonePosition> positions, EncodedList encoded);
  [[nodiscard]] static EncodedList encodeStonePositions(const std::vector<StonePosition>& positions);
  // As for the shots: the versioned read and the write only while the list is that version.
  std::vector<StonePosition> loadStonePositionsVersioned(bool strict, std::uint64_t& version);
  std::uint64_t stonePositionsVersion(bool strict);
  bool saveStonePositionsIfUnchanged(std::uint64_t version, std::vector<StonePosition> positions,
                                     EncodedList encoded);
  void addStonePositions(const std::vector<StonePosition>& positions) override;
  // Announces on the store's thread a write of the shots (or, `stones`, the stone positions)
  // made quietly on another thread (see saveShotsIfUnchanged); callable from any thread.
  void announceListWrittenElsewhere(bool stones);
  // While records of older versions may still hold their stone and shot points in fractions of
  // the board only (their conversion to metres runs behind the window), the reads of a few games
  // (`loadShotsOfGames`, `loadStonePositionsOfGame`) give each such game's records converted as
  // the conversion writes them; off, they give what is stored. Callable from any thread.
  void setConvertingOldRecords(bool on);
  // One delivery's snapshot: drops the positions stored for it and adds these, in one write.
  void replaceStonePositions(const QString& gameId, std::int64_t endNumber, std::int64_t shotNumber,
                             const std::vector<StonePosition>& positions) override;

  // Tactics boards, where the layout keeps them; a store without them reads none.
  [[nodiscard]] bool keepsTacticBoards() const;
  std::vector<TacticBoard> loadTacticBoards(bool strict = false);
  void saveTacticBoards(std::vector<TacticBoard> boards);
  // As for shots (loadShotsVersioned, encodeShots, saveShotsIfUnchanged): the boards with the
  // version of their list, their text made on any thread, and the save of that text only while
  // the list is still that version, without a change notice (the caller announces it).
  std::vector<TacticBoard> loadTacticBoardsVersioned(bool strict, std::uint64_t& version);
  [[nodiscard]] static EncodedList encodeTacticBoards(const std::vector<TacticBoard>& boards);
  bool saveTacticBoardsIfUnchanged(std::uint64_t version, std::vector<TacticBoard> boards,
                                   EncodedList encoded);
  void addTacticBoard(const TacticBoard& board);
  // Records the deletion, then removes the board.
  void deleteTacticBoard(const QString& boardId);

  // Tournaments (a preference value). Leniently, any damage reads as an empty list.
  std::vector<Tournament> loadTournaments(bool strict = false) override;
  void saveTournaments(const std::vector<Tournament>& tournaments);
  void addTournament(const Tournament& tournament) override;
  void updateTournament(const Tournament& tournament) override;
  // Records the deletion and removes the tournament; its games stay.
  void deleteTournament(const QString& tournamentId) override;
  // Deletes its games (as deleteGame, in one pass), then the tournament.
  void deleteTournamentWithGames(const QString& tournamentId) override;

  // End scores (a preference value); every damage raises.
  std::vector<EndScore> loadEndScores() override;
  void saveEndScores(const std::vector<EndScore>& scores);
  // The stored end-scores text's bytes, to tell whether the list changed since it was read;
  // valid until the preferences change. Empty when none is stored; nothing when the preferences
  // do not hold it as plain ASCII bytes (PreferenceStore::stringUtf8).
  [[nodiscard]] std::optional<std::string_view> endScoresUtf8() const;
  // The text `saveEndScores` stores for `scores`; any thread.
  [[nodiscard]] static std::string encodeEndScores(const std::vector<EndScore>& scores);
  // `saveEndScores` with that text made ahead (`utf8`, and `text` the same as text), only
  // while the stored text's bytes are still `stored`, which `loadEndScores` read without damage;
  // false, storing nothing, when they are not.
  bool saveEndScoresOver(std::string_view stored, std::vector<EndScore> scores, QString text,
                         std::string_view utf8);
  void upsertEndScore(const EndScore& score) override;
  void deleteEndScore(const QString& gameId, std::int64_t endNumber) override;
  void deleteEndScoresForGame(const QString& gameId);

  // A game's lineups (a preference value per game) in the form of the store's discipline; the
  // other form is neither stored nor found. Damage reads as nothing.
  std::optional<ClassicLineups> loadActiveLineups(const QString& gameId) override;
  void saveActiveLineups(const QString& gameId, const ClassicLineups& lineups) override;
  std::optional<DmActiveLineup> loadDmActiveLineup(const QString& gameId) override;
  void saveDmActiveLineup(const QString& gameId, const DmActiveLineup& lineup) override;
  void deleteActiveLineups(const QString& gameId) override;
  // A game's stored lineups text as the loads above read it, not parsed: none when nothing (or
  // an empty or unreadable value) is stored.
  [[nodiscard]] std::optional<QString> loadLineupText(const QString& gameId) const;
  // Stores (an object in the stored form of the store's discipline) or deletes (none) the lineups
  // of many games with one preference write; either all change or, when it fails, none.
  using LineupWrites = std::vector<std::pair<QString, std::optional<json::Object>>>;
  void writeLineupObjects(const LineupWrites& lineups);
  // The same with each object's text made ahead (json::write of the stored form); none deletes.
  using LineupTextWrites = std::vector<std::pair<QString, std::optional<QString>>>;
  void writeLineupTexts(const LineupTextWrites& lineups);

  // Records the deletion, then removes the game, its shots, stone positions, end scores and
  // lineups, saving each list in turn; stops at the first failure.
  void deleteGame(const QString& gameId) override;

  // Empties every list synchronisation carries (files, tournaments, tactics boards, end scores,
  // every game's lineups) as writes of the synchronisation; the deletion records and settings
  // stay.
  void clearSyncableData();

  // Settings, kept beside the classic store's data; these are not announced.
  void saveLocale(const QString& code);
  [[nodiscard]] QString loadLocale() const;  // "ru" when none is stored
  void saveOnboardingDone();
  [[nodiscard]] bool loadOnboardingDone() const;

  // Writes every team, game, shot, stone position, end score and tournament (mixed doubles:
  // and lineup), read strictly, as one exchange document into the private export folder;
  // returns the file. A damaged list fails the export.
  QString exportAllDataToFile();
  // The same export in two steps, so that the big lists can be read away from the window:
  // `exportDocumentWithoutRecords` reads the small lists (teams, games, end scores, tournaments,
  // lineups); `finishExport` adds the shots and stone positions, read under their lists' own
  // locks, and writes the file. `finishExport` may run on any thread.
  [[nodiscard]] ExportSnapshot exportDocumentWithoutRecords();
  QString finishExport(ExportSnapshot document);
  // Adds what is new of an exchange document to this store: new ids for games it does not hold,
  // then teams, games, shots, stone positions, end scores, tournaments and lineups of games that
  // have none. Every list the import writes, the preferences among them, holds its new content
  // or all hold their old one: a failure puts everything back before it reaches the caller, a
  // kill is put back at the next start. The changes are announced once the import is whole.
  // Text that holds no JSON object adds nothing; a record its reader rejects raises before
  // anything is stored.
  ImportResult importAllDataFromJsonString(const QString& text);
  // The same, for a document of either discipline: one whose "discipline" is the other store's
  // goes there, any other comes here.
  ImportResult importAllDataFromJsonString(const QString& text, LocalStorage& otherDiscipline);
  // The same for the UTF-8 bytes of a file (malformed sequences read as U+FFFD), which it lets
  // go once they are read: the records are read one at a time, and no tree of the whole
  // document is ever held.
  ImportResult importAllDataFromJson(QByteArray utf8, LocalStorage& otherDiscipline);

 private:
  // The entity ids the writes made during its lifetime announce (see StoreChange::keys); the
  // ones it found come back after it.
  class Touching {
   public:
    Touching(LocalStorage& store, QStringList keys)
        : _store(store), _previous(std::exchange(store._touching, std::move(keys))) {}
    ~Touching() { _store._touching = std::move(_previous); }
    Touching(const Touching&) = delete;
    Touching& operator=(const Touching&) = delete;

   private:
    LocalStorage& _store;
    QStringList _previous;
  };

  // How many games `loadShotsOfGames` reads alone at most.
  static constexpr qsizetype kGamesReadAlone = 8;

  // Throws std::logic_error unless the layout keeps `kind` (its discipline's team records,
  // tactics boards).
  void requireDiscipline(GameDiscipline discipline, const char* what) const;
  void requireTacticBoards() const;

  // A game's stored lineup object; nothing when missing, empty or not a JSON object.
  std::optional<json::Object> loadLineupObject(const QString& gameId) const;
  void saveLineupObject(const QString& gameId, const json::Object& lineup);
  // The shots of these games and the positions of one game, as stored.
  std::vector<ShotRecord> storedShotsOfGames(const QSet<QString>& gameIds);
  std::vector<StonePosition> storedStonePositionsOfGame(const QString& gameId);
  // The games' creation times while old records are converted on read; nothing otherwise.
  using CreationTimes = std::map<QString, std::optional<DateTime>>;
  [[nodiscard]] std::shared_ptr<const CreationTimes> convertingOldRecords();
  // The records of `converting`'s games that have fractions of the board only, converted in
  // place as the conversion behind the window converts them; whether any changed.
  bool convertOldShots(std::vector<ShotRecord>& shots, const CreationTimes& converting);
  bool convertOldStones(std::vector<StonePosition>& stones, const CreationTimes& converting);
  // Shots of `converting`'s games without metres take those of the same shot stored converted
  // with the same fractions of the board; whether any did.
  bool carryConvertedShotsOver(std::vector<ShotRecord>& shots, const CreationTimes& converting);
  // While that conversion runs, a whole list saved from a copy read before the conversion wrote
  // it would put fractions back: its old records are converted as they go down. Whether any were.
  template <class T>
  bool convertBeforeSave(std::vector<T>& records);
  // Removes the shots `drop` selects and saves the list (also when none was removed).
  void removeShotsIf(const std::function<bool(const ShotRecord&)>& drop);

  // Writes the document to a new file "<prefix><local time>.json" of the private export folder,
  // owner-only, never half written under that name; returns its path.
  QString writeExport(const ExportSnapshot& document);
  // Imports a read exchange document as one change (see importAllDataFromJsonString).
  ImportResult importDocument(ExportSnapshot document);
  // The document with new ids for games this store does not hold, without games of an empty id
  // and their records, and with lineups only of its games or of stored ones.
  ExportSnapshot prepareImport(ExportSnapshot document, const QSet<QString>& storedIds);
  // Appends what is new of teams, games, shots, stone positions, end scores and tournaments, in
  // this order, counting it into `result`; then stores lineups of games that have none.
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
  template <class T>
  void keepIndexUnlessHeld(CachedList<T>& list) noexcept;
  void writePreferenceList(StoreList list, const QString& key, const std::string& text);
  // Announces a write of the list file `name` with the keys being touched.
  void announceFile(const QString& name) { announceFile(name, _touching); }
  void announceFile(const QString& name, const QStringList& keys);
  // Strict reads of a value that is missing because the preferences were set aside at start
  // report that instead of an empty list.
  void reportLostPreferences(const QString& key) const;
  // The stored end scores for a change of them (a missing value is an empty list).
  std::vector<EndScore> endScoresToChange();
  int mergeTeams(const ExportSnapshot& document);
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
  CachedList<TacticBoard> _boardsFile;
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
  std::mutex _convertingLock;
  bool _convertingOn = false;
  // Read on first use while `_convertingOn`.
  std::shared_ptr<const CreationTimes> _converting;
  std::thread _preload;
  std::atomic<bool> _stopPreload{false};
  std::atomic<bool> _preloadOver{false};     // its thread has nothing left to do
  std::atomic<bool> _preloadWriting{false};  // it writes an index

  // The store's thread, where changes completed while a list was read are announced; with it go
  // the announcements not yet made.
  std::unique_ptr<QObject> _announcer = std::make_unique<QObject>();
};

}  // namespace brumora
