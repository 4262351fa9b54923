#pragma once

#include "services/sync/engine/sync_local_store.h"
#include "services/sync/engine/sync_stores.h"
#include "storage/import_result.h"
#include "storage/store_changes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace brumora {

// One step of a pass, read and checked before anything is written.
struct PreparedStep {
  SyncKind kind = SyncKind::game;
  bool deletion = false;
  QString id;
  bool doubleMixed = false;  // of a written game or tournament, or of a team key
  Game game;
  std::vector<ShotRecord> shots;
  std::vector<StonePosition> stones;
  std::vector<EndScore> scores;
  // The later records of a key the package named before, taken out: the first of each key wins.
  ImportCounts repeated{};
  std::optional<json::Object> lineups;
  // The text the lineups are stored as, made with the step where the tables make it.
  std::optional<QString> lineupsText;
  Tournament tournament;
  TacticBoard board;
  Team classicTeam;
  DmTeam dmTeam;
};

// The read half: the step as records; throws what the readers throw, json::FormatError for a
// malformed key or "Kind does not match the key".
[[nodiscard]] PreparedStep prepareStep(const SyncStores& stores, const SyncApplyOp& op);

// A whole list as the steps leave it, made ahead of their write: its records and their text.
template <class T>
struct MergedList {
  std::vector<T> records;
  // Made with the list where it cannot be saved ahead; otherwise by its save as it writes, so
  // that a list's text is never whole beside all the records.
  std::optional<EncodedList> text;
  // The version of the stored list it was merged from, where the tables tell it: the list may
  // then be saved ahead of the rest of the write (see saveMergedAhead).
  std::optional<std::uint64_t> version;
};

// One discipline's shots and stone positions as the steps leave them; none for a list that is
// merged where the steps are written. A list saved ahead is left alone by the write.
struct MergedRecordLists {
  std::optional<MergedList<ShotRecord>> shots;
  std::optional<MergedList<StonePosition>> stones;
  bool shotsSaved = false;
  bool stonesSaved = false;
};

// The shots and stone positions of the tables' discipline (`doubleMixed` or not) as they are
// stored now, merged with the steps' game records as `writeSteps` would write them (encoded now
// where a list carries no version, else when it is saved); on any thread. Nothing when the steps leave the lists alone or the tables cannot save a text
// made ahead. Throws what the reads throw.
[[nodiscard]] MergedRecordLists mergeRecordLists(const GameTables& tables, bool doubleMixed,
                                                 const std::vector<const PreparedStep*>& steps);

// One discipline's games and end scores as the steps leave them, made ahead of their write
// from the lists stored then; the write takes them only while the stored lists are still those.
struct MergedGameLists {
  std::optional<MergedList<Game>> games;  // with its version and text
  // Made from the stored text whose bytes are `endScoresFrom`; their text as UTF-8 and as text.
  std::optional<std::string> endScoresFrom;
  std::vector<EndScore> endScores;
  std::string endScoresUtf8;
  QString endScoresText;
};

// The games and end scores of the tables' discipline as `writeSteps` would write them, on any
// thread: the games read there, the end scores from `storedEndScores` (their stored text's
// bytes and records, read on the stores' thread). Nothing of a list the steps leave alone, or that the
// tables cannot make ahead. Throws what the reads throw.
[[nodiscard]] MergedGameLists mergeGameLists(
    const GameTables& tables, bool doubleMixed, const std::vector<const PreparedStep*>& steps,
    const std::optional<std::pair<std::string, std::vector<EndScore>>>& storedEndScores);

// Both disciplines' lists made ahead of a write, and the tactics boards.
struct MergedWrite {
  MergedRecordLists classic;
  MergedRecordLists doubleMixed;
  MergedGameLists classicGames;
  MergedGameLists doubleMixedGames;
  std::optional<MergedList<TacticBoard>> boards;
  bool boardsSaved = false;
  // Files of the write made and flushed ahead (AtomicFile::prepare): the write puts each in
  // place where it writes exactly its text; the others are removed with them.
  std::vector<std::unique_ptr<AtomicFile::Prepared>> files;
};

// The tactics boards as they are stored now with the steps' boards written, with the version of
// the list they were read from and their text; on any thread. Nothing when no step writes a board,
// when one deletes a board (its deletion is recorded before the board goes, where the rest is
// written), or when the stores cannot save boards ahead. Throws what the read throws.
[[nodiscard]] std::optional<MergedList<TacticBoard>> mergeBoards(
    const SyncStores& stores, const std::vector<const PreparedStep*>& steps);

// The team lists the steps' team steps change, read on the stores' thread (strictly, as the
// write reads them): none of a discipline without a team step. Throws what the reads throw.
struct StoredTeams {
  std::optional<std::vector<Team>> classic;
  std::optional<std::vector<DmTeam>> dm;
};
[[nodiscard]] StoredTeams readTeamsOfSteps(const SyncStores& stores,
                                           const std::vector<const PreparedStep*>& steps);

// The team files `writeSteps` would write over the lists `stored`, written and flushed ahead
// on any thread (TeamTable::prepare); none where the steps leave a list alone or the tables
// cannot write one ahead. Throws what the writes throw.
[[nodiscard]] std::vector<std::unique_ptr<AtomicFile::Prepared>> prepareTeamFiles(
    const SyncStores& stores, const StoredTeams& stored,
    const std::vector<const PreparedStep*>& steps);

// Saves the merged boards while the stored list is still the version they were read from, on any
// thread; answers whether it did (then the write leaves the boards alone). A save that fails
// counts as not made.
[[nodiscard]] bool saveBoardsAhead(const SyncStores& stores, MergedWrite& lists);

// Saves each list of `lists` that carries its version while the stored list is still that
// version (through the tables' conditional saves), on any thread; a list saved is marked so and
// its records dropped, one that is not stays for the write to merge anew. `saved` is told each
// list as soon as it is saved: the steps' records of it are no longer needed then. The stone
// positions are merged again from the stored list and `steps` (those `mergeRecordLists` was
// given) after the shots are saved, so that both merged lists, the steps' records and a text are
// never held at once. Answers the lists saved (for their change notices). A save that fails, or
// a list that cannot be read again, counts as not made.
[[nodiscard]] std::vector<StoreList> saveMergedAhead(
    const GameTables& tables, bool doubleMixed, MergedRecordLists& lists,
    const std::vector<const PreparedStep*>& steps,
    const std::function<void(StoreList)>& saved = {});

// The write half: every list the steps change written once, with the stores' deletion records
// edited as the steps would one by one. The caller marks the writes as the synchronisation's.
// Lists in `ahead` are saved as they are (and taken) instead of merged here: the caller vouches
// that nothing else wrote them since they were read. Throws what the stores throw.
void writeSteps(const SyncStores& stores, const std::vector<const PreparedStep*>& steps,
                MergedWrite* ahead = nullptr);

}  // namespace brumora
