/*
 * Checks that deletion records stay right through marking, unmarking, clearing and batches of
 * edits, all against an in-memory preference store. A mark writes an entry to a pending list and
 * to a tombstone list, except that team ids have a tombstone list alone. The parameterized tests
 * run the same steps over four kinds of record, looking both through the getters and at the raw
 * keys. The batch tests replay one list of edits twice, as single calls on one store and through
 * apply on another, and compare the two stores.
 */
#include "storage/deletion_records.h"
#include "storage/memory_preference_store.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace brumora {
namespace {

// One kind of deletion record with its operations and the keys it writes.
struct KindCase {
  const char* name;
  // Null for the kind whose calls take a second argument, the team id, and so do not fit this
  // pointer type; the fixture tests for null before it calls.
  void (DeletionRecords::*mark)(const QString&);
  void (DeletionRecords::*unmark)(const QString&);
  QStringList (DeletionRecords::*pending)() const;
  // Gives the union of both lists, not the tombstone list alone, so a test that needs the stored
  // tombstones reads them by tombstoneKey.
  QStringList (DeletionRecords::*all)() const;
  const char* pendingKey;
  const char* tombstoneKey;
};

const KindCase kKinds[] = {
    {"Games", &DeletionRecords::markGameDeleted, &DeletionRecords::unmarkGameDeleted,
     &DeletionRecords::getPendingDeletedGameIds, &DeletionRecords::getTombstoneDeletedGameIds,
     "pending_deleted_game_ids", "tombstone_deleted_game_ids"},
    {"Tournaments", &DeletionRecords::markTournamentDeleted,
     &DeletionRecords::unmarkTournamentDeleted, &DeletionRecords::getPendingDeletedTournamentIds,
     &DeletionRecords::getTombstoneDeletedTournamentIds, "pending_deleted_tournament_ids",
     "tombstone_deleted_tournament_ids"},
    {"Tactics", &DeletionRecords::markTacticDeleted, &DeletionRecords::unmarkTacticDeleted,
     &DeletionRecords::getPendingDeletedTacticIds, &DeletionRecords::getTombstoneDeletedTacticIds,
     "pending_deleted_tactic_ids", "tombstone_deleted_tactic_ids"},
    {"TeamNames",
     nullptr, nullptr, &DeletionRecords::getPendingDeletedTeamNames,
     &DeletionRecords::getTombstoneDeletedTeamNames, "pending_deleted_team_names",
     "tombstone_deleted_team_names"},
};

// GoogleTest finds this overload by argument-dependent lookup and prints a failing case by its
// name instead of its raw bytes.
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

class DeletionKindTest : public ::testing::TestWithParam<KindCase> {
 protected:
  void mark(const QString& entry) {
    if (GetParam().mark) {
      (_records.*GetParam().mark)(entry);
    } else {
      // Without an id the call leaves the team id list alone, so team names go through the same
      // expectations as the other kinds.
      _records.markTeamDeleted(entry, std::nullopt);
    }
  }
  void unmark(const QString& entry) {
    if (GetParam().unmark) {
      (_records.*GetParam().unmark)(entry);
    } else {
      _records.unmarkTeamDeleted(entry, std::nullopt);
    }
  }
  QStringList pending() const { return (_records.*GetParam().pending)(); }
  QStringList all() const { return (_records.*GetParam().all)(); }

  MemoryPreferenceStore _prefs;
  // Declared after _prefs because members are built in order of declaration and this one takes the
  // store in its initializer.
  DeletionRecords _records{_prefs};
};

TEST_P(DeletionKindTest, MarkTwiceKeepsOneEntryInBothListsAndUnmarkRemovesIt) {
  EXPECT_TRUE(all().isEmpty());
  mark("a");
  mark("b");
  mark("a");
  // Read by raw key, since the union from all() would hide an entry missing from one of the two
  // lists.
  EXPECT_EQ(_prefs.getStringList(GetParam().pendingKey), (QStringList{"a", "b"}));
  EXPECT_EQ(_prefs.getStringList(GetParam().tombstoneKey), (QStringList{"a", "b"}));
  unmark("a");
  // Unmarking an entry that was not marked is allowed and leaves "b" in place.
  unmark("never");
  EXPECT_EQ(pending(), QStringList{"b"});
  EXPECT_EQ(all(), QStringList{"b"});
}

// The lists are written directly so that they can differ, as they do once pending entries are
// cleared. "both" and "p2" stand in both lists and keep their pending place; of the tombstones
// only "t1" and "t2" are added, in stored order.
TEST_P(DeletionKindTest, UnionGivesPendingEntriesFirstThenTheOtherTombstones) {
  _prefs.setStringList(GetParam().pendingKey, {"p1", "both", "p2"});
  _prefs.setStringList(GetParam().tombstoneKey, {"t1", "both", "t2", "p2"});
  EXPECT_EQ(all(), (QStringList{"p1", "both", "p2", "t1", "t2"}));
  EXPECT_EQ(pending(), (QStringList{"p1", "both", "p2"}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, DeletionKindTest, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

class DeletionRecordsTest : public ::testing::Test {
 protected:
  MemoryPreferenceStore _prefs;
  DeletionRecords _records{_prefs};
};

TEST_F(DeletionRecordsTest, ClearPendingTrimsEachNamedListOnlyAndKeepsTombstones) {
  _records.markGameDeleted("g1");
  _records.markGameDeleted("g2");
  _records.markTournamentDeleted("t1");
  _records.markTeamDeleted("Team", QString("id1"));
  _records.markTacticDeleted("b1");
  _records.clearPendingDeletions({.gameIds = {"g1"}, .tournamentIds = {"t1"},
                                  .teamNames = {}, .tacticIds = {"b1"}});
  EXPECT_EQ(_records.getPendingDeletedGameIds(), QStringList{"g2"});
  EXPECT_TRUE(_records.getPendingDeletedTournamentIds().isEmpty());
  // An empty list in the request means nothing to clear for that kind, not everything.
  EXPECT_EQ(_records.getPendingDeletedTeamNames(), QStringList{"Team"});
  EXPECT_TRUE(_records.getPendingDeletedTacticIds().isEmpty());
  // The tombstones still hold g1 and g2, but the getter puts pending entries first: pending is now
  // g2 alone, so g1 follows it.
  EXPECT_EQ(_records.getTombstoneDeletedGameIds(), (QStringList{"g2", "g1"}));
  EXPECT_EQ(_records.getTombstoneDeletedTournamentIds(), QStringList{"t1"});
  EXPECT_EQ(_records.getTombstoneDeletedTacticIds(), QStringList{"b1"});

  const int writes = _prefs.writeCount();
  // From here every write is set to fail, so an empty request passes only if it attempts none: it
  // must neither throw nor move the write count.
  _prefs.setWriteFailure([](const QString&) { return true; });
  EXPECT_NO_THROW(_records.clearPendingDeletions({}));
  EXPECT_EQ(_prefs.writeCount(), writes);
}

// Names and ids are separate records. Unmarking "A" without an id leaves "id-a" standing, and
// unmarking "id-a" works even under the name "Z", which was not marked.
TEST_F(DeletionRecordsTest, TeamsAreRecordedByNameAndByIdWhenGiven) {
  _records.markTeamDeleted("A", QString("id-a"));
  _records.markTeamDeleted("B", std::nullopt);
  EXPECT_EQ(_records.getTombstoneDeletedTeamNames(), (QStringList{"A", "B"}));
  EXPECT_EQ(_records.getTombstoneDeletedTeamIds(), QStringList{"id-a"});
  EXPECT_FALSE(_prefs.containsKey("pending_deleted_team_ids_v3"));
  _records.unmarkTeamDeleted("A", std::nullopt);
  EXPECT_EQ(_records.getTombstoneDeletedTeamIds(), QStringList{"id-a"});
  _records.unmarkTeamDeleted("Z", QString("id-a"));
  EXPECT_TRUE(_records.getTombstoneDeletedTeamIds().isEmpty());
}

// Names and ids are compared apart, the new list passed first. Team 1 is renamed, so only the name
// "A" is recorded; team 2 is gone, so both "B" and "2" are; "C" moves from id 3 to 9, so only "3"
// is; "D" is new and leaves no record.
TEST_F(DeletionRecordsTest, TeamListChangesOfRemovedRenamedReIdedAndReAddedTeams) {
  _records.markTeamListChanges(
      /*new*/ {{"1", "A renamed"}, {"9", "C"}, {"4", "D"}},
      /*old*/ {{"1", "A"}, {"2", "B"}, {"3", "C"}});
  EXPECT_EQ(_records.getTombstoneDeletedTeamNames(), (QStringList{"A", "B"}));
  EXPECT_EQ(_records.getTombstoneDeletedTeamIds(), (QStringList{"2", "3"}));
  // "B" comes back under its old id: both records go.
  _records.markTeamListChanges({{"1", "A renamed"}, {"2", "B"}}, {{"1", "A renamed"}});
  EXPECT_EQ(_records.getTombstoneDeletedTeamNames(), QStringList{"A"});
  EXPECT_EQ(_records.getTombstoneDeletedTeamIds(), QStringList{"3"});
}

TEST_F(DeletionRecordsTest, ClearAllTombstonesRemovesTheNineValues) {
  _records.markGameDeleted("g");
  _records.markTournamentDeleted("t");
  _records.markTacticDeleted("b");
  _records.markTeamDeleted("n", QString("i"));
  _prefs.setString("import_id_salt", "s");
  // Two lists each for games, tournaments, tactics and team names, and one for team ids, make
  // nine; the salt is the tenth and must outlive the clearing.
  EXPECT_EQ(_prefs.keys().size(), 10);
  _records.clearAllTombstones();
  EXPECT_EQ(_prefs.keys(), QStringList{"import_id_salt"});
}

// A batch of edits ends as the single calls do, over lists already holding entries or none: the
// same values, keys first written in the same order.
struct BatchCase {
  const char* name;
  // Applied in this order; the same entry may come more than once, and its last edit decides
  // whether it stays.
  std::vector<DeletionRecords::Edit> edits;
};

void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.name; }

class DeletionBatchTest : public ::testing::TestWithParam<BatchCase> {};

// Every value of the store, by key.
std::map<QString, QStringList> valuesOf(const MemoryPreferenceStore& prefs) {
  std::map<QString, QStringList> out;
  // A value that does not read as a string list is kept as "?", so its key still counts when two
  // stores are compared.
  for (const QString& key : prefs.keys()) out[key] = prefs.getStringList(key).value_or(QStringList{"?"});
  return out;
}

TEST_P(DeletionBatchTest, EndsAsTheSingleCalls) {
  for (const bool stored : {false, true}) {
    MemoryPreferenceStore one;
    MemoryPreferenceStore batch;
    for (MemoryPreferenceStore* prefs : {&one, &batch}) {
      // In the first round both stores stay empty, which shows which keys the edits create by
      // themselves.
      if (!stored) continue;
      // The pending and tombstone lists start with different entries in different orders, so a
      // batch that computed one list and wrote it to both would be caught.
      prefs->setStringList("pending_deleted_game_ids", {"g1", "g9"});
      prefs->setStringList("tombstone_deleted_game_ids", {"g9", "g2"});
      prefs->setStringList("tombstone_deleted_tactic_ids", {"b1"});
      prefs->setStringList("tombstone_deleted_team_names", {"n9", "n1"});
      prefs->setStringList("tombstone_deleted_team_ids_v3", {"i1"});
    }
    DeletionRecords single(one);
    for (const DeletionRecords::Edit& e : GetParam().edits) {
      using Of = DeletionRecords::Of;
      switch (e.of) {
        case Of::game:
          e.mark ? single.markGameDeleted(e.id) : single.unmarkGameDeleted(e.id);
          break;
        case Of::tournament:
          e.mark ? single.markTournamentDeleted(e.id) : single.unmarkTournamentDeleted(e.id);
          break;
        case Of::tactic:
          e.mark ? single.markTacticDeleted(e.id) : single.unmarkTacticDeleted(e.id);
          break;
        case Of::teamName:
          // The name goes without an id, so in the reference store the id list changes only
          // through teamId edits, as the batch names the two apart.
          e.mark ? single.markTeamDeleted(e.id, std::nullopt)
                 : single.unmarkTeamDeleted(e.id, std::nullopt);
          break;
        case Of::teamId:
          e.mark ? single.markTeamIdDeleted(e.id) : single.unmarkTeamIdDeleted(e.id);
          break;
      }
    }
    DeletionRecords(batch).apply(GetParam().edits);
    EXPECT_EQ(valuesOf(batch), valuesOf(one)) << (stored ? "over stored lists" : "over none");
    // Compared as well as the values because the map sorts its keys and so loses the order in
    // which they were first written.
    EXPECT_EQ(batch.keys(), one.keys()) << (stored ? "over stored lists" : "over none");
  }
}

using Of = DeletionRecords::Of;

// Order within a list matters as much as its content. In MarkedThenUnmarkedThenMarkedAgain over
// the stored pending list g1, g9, the edits give g1 g9 g4, then g9 g4, then g9, then g9 g1, and
// end at g9 g1 g4: g1 loses its first place by being removed and added again.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeletionBatchTest,
    ::testing::Values(
        BatchCase{"Nothing", {}},
        BatchCase{"UnmarksOfEntriesNotThere", {{Of::game, "g5", false}, {Of::tactic, "b5", false}}},
        BatchCase{"UnmarksOfStoredEntries", {{Of::game, "g9", false}, {Of::tactic, "b1", false}}},
        BatchCase{"MarksOfEachKindInOrder",
                  {{Of::tournament, "t2", true},
                   {Of::game, "g3", true},
                   {Of::tournament, "t1", true},
                   {Of::tactic, "b2", true},
                   {Of::game, "g2", true}}},
        BatchCase{"MarkedThenUnmarkedThenMarkedAgain",
                  {{Of::game, "g4", true},
                   {Of::game, "g1", false},
                   {Of::game, "g4", false},
                   {Of::game, "g1", true},
                   {Of::game, "g4", true}}},
        // A team id list is written only where an edit changes it, its names always.
        BatchCase{"TeamUnmarksOfEntriesNotThere",
                  {{Of::teamName, "n5", false}, {Of::teamId, "i5", false}}},
        BatchCase{"TeamIdUnmarkedAloneThenItsName",
                  {{Of::teamId, "i1", false}, {Of::teamName, "n1", false}}},
        BatchCase{"TeamIdMarkedBeforeAnyName",
                  {{Of::teamId, "i2", true},
                   {Of::game, "g3", true},
                   {Of::teamName, "n2", true},
                   {Of::teamName, "n9", false}}},
        BatchCase{"TeamMarkedUnmarkedAndMarkedAgainAmongGames",
                  {{Of::teamName, "n3", true},
                   {Of::teamId, "i3", true},
                   {Of::game, "g1", false},
                   {Of::teamName, "n3", false},
                   {Of::teamId, "i3", false},
                   {Of::teamId, "i1", true},
                   {Of::teamName, "n3", true}}},
        BatchCase{"TeamIdAddedThenTakenBackChangesNothing",
                  {{Of::teamId, "i7", true}, {Of::teamId, "i7", false}}}),
    [](const ::testing::TestParamInfo<BatchCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora
