#pragma once

#include "json/json.h"
#include "models/dm_team.h"
#include "models/end_score.h"
#include "models/game.h"
#include "models/shot_record.h"
#include "models/stone_position.h"
#include "models/tactic_board.h"
#include "models/team.h"
#include "models/tournament.h"
#include "sheet/sheet_geometry.h"
#include "storage/atomic_file.h"
#include "storage/encoded_list.h"

#include <QSet>
#include <QString>
#include <QStringView>

#include <cstdint>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace brumora {

class Discipline;
class LocalStorage;
class MappedPreferenceStore;
class StoreChanges;

// What synchronisation reads and writes of one discipline's store. Every operation is the store's
// own; saves rewrite the whole list and throw on failure. Tests wrap single operations.
struct GameTables {
  QString discipline;  // "classic" or "double_mixed"
  BankLayout layout = BankLayout::classic;
  std::function<std::vector<Game>(bool strict)> loadGames;
  std::function<void(std::vector<Game>)> saveGames;
  std::function<std::vector<ShotRecord>(bool strict)> loadShots;
  std::function<void(std::vector<ShotRecord>)> saveShots;
  std::function<std::vector<StonePosition>(bool strict)> loadStonePositions;
  std::function<void(std::vector<StonePosition>)> saveStonePositions;
  // The same saves with the text made ahead by the encoders, which may run on any thread. Unset:
  // a write merges and encodes these lists where it saves them.
  std::function<EncodedList(const std::vector<ShotRecord>&)> encodeShots;
  std::function<void(std::vector<ShotRecord>, EncodedList)> saveEncodedShots;
  std::function<EncodedList(const std::vector<StonePosition>&)> encodeStonePositions;
  std::function<void(std::vector<StonePosition>, EncodedList)> saveEncodedStonePositions;
  // Loads with the list's version, and the saves with a text made ahead that write only while the
  // list is still that version, answering whether they did; these saves may run on another
  // thread and send no change notice (the caller announces them). Given an empty text they make
  // it as they write. Unset: lists made ahead are saved where the rest of the write is.
  std::function<std::vector<ShotRecord>(bool strict, std::uint64_t& version)> loadShotsVersioned;
  std::function<bool(std::uint64_t version, std::vector<ShotRecord>, EncodedList)>
      saveEncodedShotsIfUnchanged;
  std::function<std::vector<StonePosition>(bool strict, std::uint64_t& version)>
      loadStonePositionsVersioned;
  std::function<bool(std::uint64_t version, std::vector<StonePosition>, EncodedList)>
      saveEncodedStonePositionsIfUnchanged;
  // The versions the versioned loads would answer now, without copying the lists: a snapshot
  // shares the records an earlier one read while the list is still that version. Unset: every
  // snapshot copies the lists.
  std::function<std::uint64_t(bool strict)> shotsVersion;
  std::function<std::uint64_t(bool strict)> stonePositionsVersion;
  // The records of some games only, read as the whole-list loads read them. Unset: the whole
  // list is loaded and filtered.
  std::function<std::vector<ShotRecord>(const QSet<QString>& gameIds, bool strict)> loadShotsOfGames;
  std::function<std::vector<StonePosition>(const QSet<QString>& gameIds, bool strict)>
      loadStonePositionsOfGames;
  std::function<std::vector<EndScore>()> loadEndScores;
  std::function<void(const std::vector<EndScore>&)> saveEndScores;
  // The games and end scores made ahead of a write, as the shots are: the games with their list's
  // version (any thread), that version now, their text (any thread) and its save; the end
  // scores' stored text's bytes (LocalStorage::endScoresUtf8), the text of a list (any thread)
  // and its save only over the stored bytes it was made from (LocalStorage::saveEndScoresOver).
  // Unset: a write merges and encodes them where it saves them.
  std::function<std::vector<Game>(bool strict, std::uint64_t& version)> loadGamesVersioned;
  std::function<std::uint64_t(bool strict)> gamesVersion;
  std::function<EncodedList(const std::vector<Game>&)> encodeGames;
  std::function<void(std::vector<Game>, EncodedList)> saveEncodedGames;
  // The games file with a text made ahead, written and flushed ahead on any thread: the save of
  // exactly that text then only puts it in place. Unset: nothing is written ahead.
  std::function<std::unique_ptr<AtomicFile::Prepared>(const EncodedList&)> prepareGames;
  std::function<std::optional<std::string_view>()> endScoresUtf8;
  std::function<std::string(const std::vector<EndScore>&)> encodeEndScores;
  std::function<bool(std::string_view stored, std::vector<EndScore>, QString text,
                     std::string_view utf8)>
      saveEndScoresOver;
  // Makes ahead, on any thread, what storing an end scores text made ahead needs
  // (PreferenceStore::prepareString). Unset: it is made where the text is stored.
  std::function<void(const QString&)> prepareEndScoresText;
  std::function<std::vector<Tournament>(bool strict)> loadTournaments;
  std::function<void(const std::vector<Tournament>&)> saveTournaments;
  // A game's stored lineups in package form; none when nothing readable is stored.
  std::function<std::optional<json::Object>(const QString& gameId)> loadLineups;
  // `loadLineups` in two halves, so that the reading can be done away from the store's thread:
  // the stored text (none when nothing is stored) and its reading into package form, on any
  // thread (none when it cannot be read). Unset: `loadLineups` does both.
  std::function<std::optional<QString>(const QString& gameId)> loadLineupText;
  std::function<std::optional<json::Object>(const QString& text)> lineupsFromText;
  // The lineups writer's reading of a package's "lineups" value with the discipline's reader, in
  // package form; none when it cannot be read (the stored lineups then stay).
  std::function<std::optional<json::Object>(const json::Value& value)> readLineups;
  // Stores lineups given in the form `readLineups` answers.
  std::function<void(const QString& gameId, const json::Object& lineups)> saveLineups;
  std::function<void(const QString& gameId)> deleteLineups;
  // Stores (given as `saveLineups` takes them) or deletes (none) many games' lineups in one write,
  // all or none. Unset: one by one.
  using LineupWrites = std::vector<std::pair<QString, std::optional<json::Object>>>;
  std::function<void(const LineupWrites& lineups)> writeLineups;
  // The text `writeLineups` stores for lineups given as `saveLineups` takes them, made on any
  // thread, and the write of many games' texts (none deletes) in one write. Unset: the texts
  // are made where the lineups are written.
  std::function<QString(const json::Object& lineups)> encodeLineups;
  using LineupTextWrites = std::vector<std::pair<QString, std::optional<QString>>>;
  std::function<void(const LineupTextWrites& lineups)> writeLineupTexts;
  // The change notices of the store behind these tables; null for tables over single operations.
  StoreChanges* changes = nullptr;

  // Runs `work` with the store's writes marked as the synchronisation's own, also when it throws.
  void writeAsSync(const std::function<void()>& work) const;

  // The tables of the discipline's store, which must be a device store (deviceStoreOf).
  [[nodiscard]] static GameTables of(const Discipline& discipline);
};

// One discipline's team list (`Team` or `DmTeam`).
template <class T>
struct TeamTable {
  QStringView disciplineWord;  // of legacy ids: "classic" or "dm"
  std::function<std::vector<T>(bool strict)> load;
  std::function<void(const std::vector<T>&)> save;
  // Writes the list as given without recording the deletions it makes (the caller records them).
  // Unset: a pass saves its team steps one at a time.
  std::function<void(const std::vector<T>&)> write;
  // The file `write` writes for a list, written and flushed ahead on any thread: that write then
  // only puts it in place. Unset: nothing is written ahead.
  std::function<std::unique_ptr<AtomicFile::Prepared>(const std::vector<T>&)> prepare;

  // The stored id, else the legacy id of the discipline word and the name.
  [[nodiscard]] QString idOf(const T& team) const;
  // Stored without an id of its own: its id is the legacy id of its name.
  [[nodiscard]] bool isLegacy(const T& team) const;
  // The record `data` gives with "id" set to `id`; throws what the reader throws.
  [[nodiscard]] T read(const QString& id, const json::Object& data) const;
  // Where `put` puts `team`: the stored team with its id, else a legacy team of its name; none
  // when it goes at the end.
  [[nodiscard]] std::optional<std::size_t> slotOf(const std::vector<T>& teams, const T& team) const;
  // Puts `team` in place of the stored team with its id, else of a legacy team of its name, else
  // at the end of `teams`.
  void put(std::vector<T>& teams, const T& team) const;
  // Reads, puts and saves.
  void apply(const QString& id, const json::Object& data) const;
  // Removes the teams with that id; saves only when one was removed. Answers whether it saved.
  bool remove(const QString& id) const;

  // The team list of the discipline's store, which must keep `T` records.
  [[nodiscard]] static TeamTable of(const Discipline& discipline);
};

// Everything synchronisation touches on the device.
struct SyncStores {
  GameTables classic;
  GameTables doubleMixed;
  TeamTable<Team> classicTeams;
  TeamTable<DmTeam> dmTeams;
  std::function<std::vector<TacticBoard>(bool strict)> loadTacticBoards;
  std::function<void(std::vector<TacticBoard>)> saveTacticBoards;
  // The boards with their list's version, their text made on any thread, and the save of that
  // text only while the list is still that version, answering whether it wrote; the save sends
  // no change notice (the caller announces it). Unset: boards are saved where the rest of a
  // pass is written.
  std::function<std::vector<TacticBoard>(bool strict, std::uint64_t& version)>
      loadTacticBoardsVersioned;
  std::function<EncodedList(const std::vector<TacticBoard>&)> encodeTacticBoards;
  std::function<bool(std::uint64_t version, std::vector<TacticBoard>, EncodedList)>
      saveEncodedTacticBoardsIfUnchanged;
  // Keeps the deletion records both disciplines share.
  LocalStorage* records = nullptr;
  // The preference stores behind both disciplines (each once) where they can store many changes
  // in one write: a pass's preference writes are stored together (see writeAsSync).
  std::vector<MappedPreferenceStore*> preferences;

  // Runs `work` with the writes of both stores marked as the synchronisation's own (see
  // StoreChanges::SyncWrites), also when it throws, and the preference writes it makes stored
  // together at its end (MappedPreferenceStore::writeTogether): once instead of after every list.
  void writeAsSync(const std::function<void()>& work) const;

  // Over the device's disciplines, one of each kind (Discipline::both).
  [[nodiscard]] static SyncStores of(const std::vector<Discipline>& disciplines);
};

extern template struct TeamTable<Team>;
extern template struct TeamTable<DmTeam>;

}  // namespace brumora
