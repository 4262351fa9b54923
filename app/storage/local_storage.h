#pragma once

#include "storage/deletion_records.h"
#include "storage/deliveries_table.h"
#include "storage/device_game_store.h"
#include "storage/end_scores_table.h"
#include "storage/games_table.h"
#include "storage/joint_replace.h"
#include "storage/lineups_table.h"
#include "storage/list_files.h"
#include "storage/store_changes.h"
#include "storage/store_notices.h"
#include "storage/tactic_boards_table.h"
#include "storage/table_context.h"
#include "storage/teams_table.h"
#include "storage/tournaments_table.h"

#include <functional>
#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

namespace brumora {

class DateTime;
class PreferenceStore;
struct ExportSnapshot;
struct DecodedImport;
struct ImportResult;
struct StoreLayout;

// The device store of one discipline: list files in the data folder and lists held as
// preference values, named by its layout (StoreLayout::classic(): "teams.json", "tournaments",
// ...; StoreLayout::doubleMixed(): "dm_teams.json", "dm_tournaments", ...), one table per list
// (games(), deliveries(), endScores(), lineups(), teams(), tournaments(), tacticBoards()). Parsed
// lists stay in memory, with the games cache. What only one discipline has follows its layout:
// tactics boards where the layout names their file, `Team` records in the classic store and
// `DmTeam` pairs in the mixed-doubles one, power-play markers in mixed doubles, lineups in the
// discipline's form. Deletions are recorded in the lists both disciplines share (deletions()).
//
// Every operation finishes before it returns (UI thread only). Loads take `strict`: a strict
// load raises on a damaged list instead of reading it as empty. Every successful write of a
// list is announced once on changes(); a failed one throws (StorageError, PreferenceError,
// json::JsonError) and announces nothing. Asking a store for a record kind its layout does not
// keep (classic teams of the mixed-doubles store, say) throws std::logic_error.
class LocalStorage {
 public:
  LocalStorage(GameDiscipline discipline, DataPaths paths, PreferenceStore& preferences);
  ~LocalStorage();
  LocalStorage(const LocalStorage&) = delete;
  LocalStorage& operator=(const LocalStorage&) = delete;

  // The application's store of that discipline, over DataPaths::standard() and appPreferences().
  static LocalStorage& instance(GameDiscipline discipline);

  [[nodiscard]] const StoreLayout& layout() const { return _layout; }
  [[nodiscard]] GameDiscipline discipline() const;
  [[nodiscard]] const DataPaths& paths() const { return _files.paths(); }
  [[nodiscard]] PreferenceStore& preferences() const { return _prefs; }
  // The store's list files (tests watch their reads).
  [[nodiscard]] ListFiles& listFiles() { return _files; }
  // Announces every successful write of this store's lists (see store_changes.h).
  [[nodiscard]] StoreChanges& changes() { return _changes; }
  // The ids the writes being made are about, and the notices held while an import is made.
  [[nodiscard]] StoreNotices& notices() { return _notices; }
  // The deletion records both disciplines share; none of their changes is announced.
  [[nodiscard]] DeletionRecords& deletions() const { return _deletions; }

  // The tables, one per stored list.
  [[nodiscard]] GamesTable& games() { return _games; }
  [[nodiscard]] DeliveriesTable& deliveries() { return _deliveries; }
  [[nodiscard]] EndScoresTable& endScores() { return _endScores; }
  [[nodiscard]] LineupsTable& lineups() { return _lineups; }
  [[nodiscard]] TeamsTable& teams() { return _teams; }
  [[nodiscard]] TournamentsTable& tournaments() { return _tournaments; }
  [[nodiscard]] TacticBoardsTable& tacticBoards() { return _tacticBoards; }
  // Those tables as the GameStore the screens and services are given.
  [[nodiscard]] DeviceGameStore& gameStore() { return _gameStore; }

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

  // The live screens' undo of a delivery (GameStore::undoDelivery): with its end's score, one
  // change that a kill cannot split, finished at the next start when it was interrupted.
  void undoDelivery(const QString& gameId, std::int64_t endNumber, std::int64_t shotNumber,
                    bool withEndScore);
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
  // locks, and writes the file. `finishExport` may run on any thread; it asks `calledOff` between
  // its steps and while it writes, and once that answers true it stops, leaves no file (not even a
  // partial one) and raises StorageError.
  [[nodiscard]] ExportSnapshot exportDocumentWithoutRecords();
  QString finishExport(ExportSnapshot document, const std::function<bool()>& calledOff = {});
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
  // The same import with the window answering: the document is read, its game ids made new and
  // the shots and stone positions merged, their texts made and written and flushed ahead on a
  // worker thread, changing nothing; the import itself is then made on this thread as one
  // change, putting those files in place while their lists are still the ones they were made
  // from (otherwise the work ahead is made again). The same result, files, notices and failures
  // as importAllDataFromJson. Closing the program (LongStoreWork::callOff) drops it whole before
  // anything is stored, with StorageError.
  [[nodiscard]] QCoro::Task<ImportResult> importAllDataFromJsonInBackground(QByteArray utf8,
                                                                           LocalStorage* otherDiscipline);

  // What a deletion of games or of a tournament with its games may change: the games, shots and
  // stone positions and the preferences (deletion records, end scores, lineups, tournaments).
  [[nodiscard]] JointReplace::Scope deletionScope() const;
  // Makes `change` (writes of this store's lists within `scope`) one change: a failure puts every
  // file of the scope and the preferences back, forgets the lists read and sends no notice before
  // it reaches the caller; a kill is put back at the next start. The notices are sent once the
  // change is whole. Returns the names the old files were kept under, for JointReplace::dropKept.
  JointReplace::Kept changeTogether(const JointReplace::Scope& scope, const std::function<void()>& change);

  // Games that come in with their shots, stone positions and end scores (a pull from the older
  // back end), for one store: its `games`, `shots`, `stones` and `endScores` are read, the rest
  // of the document is not. What was added and left out is counted into `result`.
  struct IncomingGames {
    LocalStorage& store;
    ExportSnapshot& records;
    ImportResult& result;
  };
  // Adds them to both stores (one of each discipline, or the same twice) as an import adds them:
  // the later records of a key the incoming records name twice taken out, records whose key the
  // store holds (and the stone positions of deliveries it holds) left out, the rest appended.
  // Every list of both stores that this writes, the preferences among them, holds its new
  // content or all hold their old one: a failure puts everything back before it reaches the
  // caller, a kill is put back at the next start. The changes are announced once it is whole.
  // Stored lists are read strictly: one that does not read fails it before anything is written.
  static void addIncomingGames(const IncomingGames& classic, const IncomingGames& doubleMixed);

 private:
  // Writes the document to a new file "<prefix><local time>.json" of the private export folder,
  // owner-only, never half written under that name; returns its path.
  QString writeExport(const ExportSnapshot& document, const std::function<bool()>& calledOff = {});
  // What an import made ahead on a worker thread (see importAllDataFromJsonInBackground).
  struct ImportAhead;
  // Imports a read exchange document as one change (see importAllDataFromJsonString); with
  // `ahead`, the document as made ahead, whose long lists are only put in place.
  ImportResult importDocument(DecodedImport decoded, ImportAhead* ahead = nullptr);
  // The import of `decoded` (a document of this store's discipline) made ahead, then in place.
  QCoro::Task<ImportResult> importInBackground(DecodedImport decoded);
  // The work ahead of importDocument, on any thread: only lists read under their own locks.
  [[nodiscard]] std::unique_ptr<ImportAhead> prepareImportAhead(DecodedImport decoded, QString salt);
  // The document with new ids for games this store does not hold (a game without an id gets
  // one of its own), the later records of a key it names twice taken out, and lineups only of
  // its games or of stored ones; what it took out is counted into `result`.
  ExportSnapshot prepareImport(ExportSnapshot document, const QSet<QString>& storedIds,
                               ImportResult& result);
  // The same with the salt of the new ids given (see ImportIdRemap::installSalt); any thread.
  ExportSnapshot prepareImport(ExportSnapshot document, const QSet<QString>& storedIds,
                               const QString& salt, ImportResult& result) const;
  // Appends what is new of teams, games, shots, stone positions, end scores and tournaments, in
  // this order, counting it into `result`; then stores lineups of games that have none.
  // The document's lists are moved from.
  void mergeImported(ExportSnapshot& document, ImportResult& result, ImportAhead* ahead = nullptr);
  // What an import may change, and putting back one a kill interrupted (at start).
  [[nodiscard]] JointReplace::Scope importScope() const;
  void settleImport();
  // What adding incoming games may change: the games, shots and stone positions of both
  // disciplines and the preferences (see addIncomingGames).
  [[nodiscard]] JointReplace::Scope incomingGamesScope() const;
  // Puts back the files of a change of `scope` a kill interrupted (at start), reading the
  // preferences again when their file was put back.
  void settleChange(const JointReplace::Scope& scope);
  // Finishes an undo a kill interrupted (at start), and where its record lies.
  void settleUndo();
  [[nodiscard]] QString undoRecordPath() const;
  // Forgets the lists held in memory, so that the next access reads the files.
  void forgetLoadedLists();
  // The list a file of the layout holds.
  [[nodiscard]] std::optional<StoreList> listOfFile(const QString& name) const;
  // Announces a write of the list file `name` with those keys.
  void announceFile(const QString& name, const QStringList& keys);
  int mergeGames(const QList<Game>& incoming);
  int mergeShots(QList<ShotRecord>& incoming);
  int mergeEndScores(const QList<EndScore>& incoming);
  int mergeTournaments(const QList<Tournament>& incoming);

  const StoreLayout& _layout;
  ListFiles _files;
  PreferenceStore& _prefs;
  mutable DeletionRecords _deletions;
  StoreChanges _changes;
  StoreNotices _notices{_changes};
  TableContext _context{_layout, _files, _prefs, _deletions, _notices};
  GamesTable _games{_context};
  DeliveriesTable _deliveries{_context, [this] { return _games.loadRawCreatedAt(); }};
  EndScoresTable _endScores{_context};
  LineupsTable _lineups{_context};
  TeamsTable _teams{_context};
  TournamentsTable _tournaments{_context};
  TacticBoardsTable _tacticBoards{_context};
  DeviceGameStore _gameStore{*this};
  std::thread _preload;
  std::atomic<bool> _stopPreload{false};
  std::atomic<bool> _preloadOver{false};     // its thread has nothing left to do
  std::atomic<bool> _preloadWriting{false};  // it writes an index
};

}  // namespace brumora
