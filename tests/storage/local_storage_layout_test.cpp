// One store class serves both disciplines: what a layout does not keep is never read from or
// written to the other discipline's files.

#include "records.h"
#include "store_kinds.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace brumora {
namespace {

// One row of the refusal table: `call` must throw when it is handed the store of discipline
// `store`. The name becomes the suffix of the test's name, so it has to be unique and keep to
// letters, digits and underscores.
struct RefusedCase {
  const char* name;
  GameDiscipline store;
  std::function<void(LocalStorage&)> call;
};

// Both stores share one folder and one preference store, as in the program, so a write that
// reached the other discipline's data would show in the folder listing or in the preferences
// snapshot.
class LocalStorageLayoutTest : public ::testing::TestWithParam<RefusedCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(_dir.isValid());
    // Both stores are watched, so a change announced by either of them, not just the one called,
    // fails the case.
    _changes.watch(_classic.changes());
    _changes.watch(_dm.changes());
  }
  [[nodiscard]] LocalStorage& store(GameDiscipline d) {
    return d == GameDiscipline::doubleMixed ? _dm : _classic;
  }
  [[nodiscard]] QStringList files() const {
    return QDir(_dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
  }

  // The order of these members matters: the folder and the preferences must exist before the
  // stores that are built from them, and they are destroyed after them.
  QTemporaryDir _dir;
  MemoryPreferenceStore _prefs;
  LocalStorage _classic{GameDiscipline::classic, DataPaths(_dir.path()), _prefs};
  LocalStorage _dm{GameDiscipline::doubleMixed, DataPaths(_dir.path()), _prefs};
  test::StoreChangeLog _changes;
};

TEST_P(LocalStorageLayoutTest, RecordsOfTheOtherDisciplineAreRefusedAndNothingIsWritten) {
  // The listing is taken once both stores are open, so files made by opening them do not count as
  // written by the refused call.
  const QStringList before = files();
  const std::optional<std::string> prefsBefore = _prefs.snapshot();
  // The type is part of the check: a call that fails with an exception not derived from
  // std::logic_error, such as a runtime error from the disk, does not pass as a refusal.
  EXPECT_THROW(GetParam().call(store(GetParam().store)), std::logic_error);
  EXPECT_EQ(files(), before);
  EXPECT_EQ(_prefs.snapshot(), prefsBefore);
  EXPECT_TRUE(_changes.changes().empty());
}

// Reads of the other discipline's teams are refused just like writes. Deleting board "b" is
// refused although no such board was ever added, so the refusal comes from the layout and not from
// a failed search.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocalStorageLayoutTest,
    ::testing::Values(
        RefusedCase{"ClassicTeamsFromTheMixedDoublesStore", GameDiscipline::doubleMixed,
                    [](LocalStorage& s) { (void)s.teams().loadClassic(); }},
        RefusedCase{"ClassicTeamListIntoTheMixedDoublesStore", GameDiscipline::doubleMixed,
                    [](LocalStorage& s) { s.teams().save({test::ClassicKind::team("Ice")}); }},
        RefusedCase{"ClassicTeamIntoTheMixedDoublesStore", GameDiscipline::doubleMixed,
                    [](LocalStorage& s) { s.teams().put(test::ClassicKind::team("Ice")); }},
        RefusedCase{"PairsFromTheClassicStore", GameDiscipline::classic,
                    [](LocalStorage& s) { (void)s.teams().loadDm(); }},
        RefusedCase{"PairListIntoTheClassicStore", GameDiscipline::classic,
                    [](LocalStorage& s) { s.teams().save({test::DmKind::team("Ice")}); }},
        RefusedCase{"PairIntoTheClassicStore", GameDiscipline::classic,
                    [](LocalStorage& s) { s.teams().put(test::DmKind::team("Ice")); }},
        RefusedCase{"BoardListIntoTheMixedDoublesStore", GameDiscipline::doubleMixed,
                    [](LocalStorage& s) { s.tacticBoards().save({test::board("b")}); }},
        RefusedCase{"BoardIntoTheMixedDoublesStore", GameDiscipline::doubleMixed,
                    [](LocalStorage& s) { s.tacticBoards().add(test::board("b")); }},
        RefusedCase{"BoardDeletedFromTheMixedDoublesStore", GameDiscipline::doubleMixed,
                    [](LocalStorage& s) { s.tacticBoards().remove("b"); }}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

TEST(LocalStorageLayoutOnlyTest, WhatOnlyOneDisciplineKeepsFollowsTheLayout) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  MemoryPreferenceStore prefs;
  LocalStorage classic(GameDiscipline::classic, DataPaths(dir.path()), prefs);
  LocalStorage dm(GameDiscipline::doubleMixed, DataPaths(dir.path()), prefs);
  EXPECT_EQ(classic.discipline(), GameDiscipline::classic);
  EXPECT_EQ(dm.discipline(), GameDiscipline::doubleMixed);
  const auto boardFiles = [&] {
    return QDir(dir.path()).entryList({QStringLiteral("*tactic*")}, QDir::Files);
  };

  // Clearing the mixed-doubles data writes no board file.
  dm.clearSyncableData();
  EXPECT_TRUE(boardFiles().isEmpty());

  classic.tacticBoards().add(test::board("b"));
  // Reading boards is milder than changing them: the mixed-doubles store answers even a strict
  // load with an empty list, although the classic board lies in the same folder, while its save,
  // add and remove throw.
  EXPECT_TRUE(classic.tacticBoards().kept());
  EXPECT_FALSE(dm.tacticBoards().kept());
  EXPECT_EQ(classic.tacticBoards().load().size(), 1u);
  EXPECT_TRUE(dm.tacticBoards().load(true).empty());

  // A shot shaped like a power-play marker stays in a classic game; the mixed-doubles store
  // removes its own.
  ShotRecord marker = test::shot("g", 2, 0);
  marker.shotCategory = QStringLiteral("power_play");
  classic.deliveries().addShot(marker);
  dm.deliveries().addShot(marker);
  // Both stores hold the same record and get the same call, so the different outcome, one shot
  // left against none, can come only from the discipline.
  classic.deliveries().deletePowerPlayMarker("g", 2);
  dm.deliveries().deletePowerPlayMarker("g", 2);
  EXPECT_EQ(classic.deliveries().loadShots(true).size(), 1u);
  EXPECT_TRUE(dm.deliveries().loadShots(true).empty());

  classic.clearSyncableData();
  // Clearing leaves the board file in place with a list that a strict load accepts as empty; the
  // file is not removed.
  EXPECT_TRUE(classic.tacticBoards().load(true).empty());
  EXPECT_EQ(boardFiles(), QStringList{QStringLiteral("tactic_boards.json")});
}

}  // namespace
}  // namespace brumora
