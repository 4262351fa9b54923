/*
 * Runs the operations of the GameStore interface against a classic and a mixed-doubles
 * LocalStorage that share one folder and one preference store, and checks that neither sees the
 * other's records. The fixture opens both stores and feeds their changes into one log. exercise()
 * plays a fixed sequence of writes through whichever interface it is given; the tests then read
 * the results back through that interface and through the concrete store behind it.
 */
#include "json/date_time.h"
#include "models/dm_active_lineup.h"
#include "storage/data_paths.h"
#include "storage/game_store.h"
#include "storage/local_storage.h"
#include "storage/memory_preference_store.h"
#include "support/store_change_log.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace brumora {
namespace {

// Game id, end number and shot number together identify a delivery; the other fields keep their
// defaults.
ShotRecord shot(const QString& gameId, std::int64_t end, std::int64_t number) {
  ShotRecord s;
  s.gameId = gameId;
  s.endNumber = end;
  s.shotNumber = number;
  return s;
}

// Carries the same three values as shot(), which is how a stone snapshot is matched to its
// delivery.
StonePosition stone(const QString& gameId, std::int64_t end, std::int64_t number) {
  StonePosition p;
  p.gameId = gameId;
  p.endNumber = end;
  p.shotNumber = number;
  return p;
}

class StoreAsGameStoreTest : public ::testing::Test {
 protected:
  // One log watches both stores, so uploads() is a total over the two and a stray write to the
  // wrong store would show in it.
  void SetUp() override {
    _changes.watch(_classic.changes());
    _changes.watch(_dm.changes());
  }

  // Members are initialised in the order of declaration: the folder and preferences must precede
  // the stores built on them, and the stores must precede the references taken from them.
  QTemporaryDir _dir;
  MemoryPreferenceStore _prefs;
  LocalStorage _classic{GameDiscipline::classic, DataPaths(_dir.path()), _prefs};
  LocalStorage _dm{GameDiscipline::doubleMixed, DataPaths(_dir.path()), _prefs};
  // Both stores reached as screens reach them.
  GameStore& _classicFns = _classic.gameStore();
  GameStore& _dmFns = _dm.gameStore();
  test::StoreChangeLog _changes;
};

// Runs the shared operations through one store; the other store must not see them.
void exercise(GameStore& fns) {
  // The sequence announces nine changes: two shots, one batch of positions, two end scores, one
  // end score deletion, two for the deleted shot (shots and positions) and one game update. The
  // game "g" must already be saved, because the last step updates it.
  Game game;
  game.id = "g";
  game.createdAt = DateTime::local(2026, 3, 1);
  fns.addShot(shot("g", 1, 1));
  fns.addShot(shot("g", 1, 2));
  // Two of the three positions belong to shot 2, so deleting that shot later has to drop both and
  // leave one.
  fns.addStonePositions({stone("g", 1, 1), stone("g", 1, 2), stone("g", 1, 2)});
  fns.upsertEndScore({"g", 1, 2, 0});
  fns.upsertEndScore({"g", 2, 0, 1});
  fns.deleteEndScore("g", 2);
  fns.deleteShot("g", 1, 2);
  fns.updateGame(game);
}

TEST_F(StoreAsGameStoreTest, TheClassicStoreKeepsTheSharedOperationsToItself) {
  _classic.games().save({Game{.id = "g"}});
  exercise(_classicFns);
  ASSERT_EQ(_classicFns.loadShots().size(), 1u);
  ASSERT_EQ(_classicFns.loadStonePositions().size(), 1u);  // the snapshot of shot 2 went too
  EXPECT_EQ(_classicFns.loadEndScores().size(), 1u);
  // The game was saved without a creation time, so this date can only come from the update at the
  // end of exercise().
  EXPECT_EQ(_classic.games().load()[0].createdAt, DateTime::local(2026, 3, 1));
  EXPECT_TRUE(_dm.deliveries().loadShots().empty());
  EXPECT_TRUE(_dm.endScores().load().empty());
  const ClassicLineups lineups{{"red", {Player{"A", "B", 1}}}};
  _classicFns.saveActiveLineups("g", lineups);
  EXPECT_EQ(_classicFns.loadActiveLineups("g"), lineups);
  EXPECT_EQ(_classic.lineups().loadClassic("g"), lineups);
  // One for saving the games, nine from exercise() and one for the lineups.
  EXPECT_EQ(_changes.uploads(), 11);
}

TEST_F(StoreAsGameStoreTest, BothStoresReadOneGamesPositions) {
  for (GameStore* fns : std::initializer_list<GameStore*>{&_classicFns, &_dmFns}) {
    // Both rounds use the same game ids. If the stores shared a file, the second round would find
    // four positions for "g" instead of two.
    fns->addStonePositions({stone("g", 1, 1), stone("other", 1, 1), stone("g", 2, 1)});
    EXPECT_EQ(fns->loadStonePositionsOfGame("g").size(), 2u);
    EXPECT_EQ(fns->loadStonePositionsOfGame("other").size(), 1u);
    EXPECT_TRUE(fns->loadStonePositionsOfGame("none").empty());
  }
}

TEST_F(StoreAsGameStoreTest, TheMixedDoublesStoreKeepsItsRecordsAndNoClassicLineups) {
  _dm.games().save({Game{.id = "g"}});
  exercise(_dmFns);
  EXPECT_EQ(_dmFns.loadShots().size(), 1u);
  EXPECT_EQ(_dmFns.loadStonePositions().size(), 1u);
  EXPECT_EQ(_dmFns.loadEndScores().size(), 1u);
  EXPECT_TRUE(_classic.deliveries().loadShots().empty());
  EXPECT_TRUE(_classic.deliveries().loadStonePositions().empty());

  const QStringList keysBefore = _prefs.keys();
  const std::int64_t uploadsBefore = _changes.uploads();
  // Classic lineups have no place in the mixed-doubles store: the call is accepted but writes no
  // preference key, announces nothing, and a later load gives nullopt.
  _dmFns.saveActiveLineups("g", {{"red", {Player{"A", "B", 1}}}});
  EXPECT_EQ(_dmFns.loadActiveLineups("g"), std::nullopt);
  EXPECT_EQ(_prefs.keys(), keysBefore);
  EXPECT_EQ(_changes.uploads(), uploadsBefore);

  DmTeam red{QString("r"), "R", {}, {}};
  DmTeam yellow{QString("y"), "Y", {}, {}};
  _dmFns.saveDmActiveLineup("g", DmActiveLineup{red, yellow, std::nullopt, std::nullopt});
  ASSERT_TRUE(_dmFns.loadDmActiveLineup("g").has_value());
  EXPECT_EQ(_dm.lineups().loadDm("g")->yellow.name, QString("Y"));

  // A power play marker is a shot record numbered 0 with its own category. Deleting it for end 3
  // must leave the ordinary shot that exercise() put in end 1.
  ShotRecord marker = shot("g", 3, 0);
  marker.shotCategory = "power_play";
  _dmFns.addShot(marker);
  _dmFns.deletePowerPlayMarker("g", 3);
  EXPECT_EQ(_dm.deliveries().loadShots().size(), 1u);
}


// Recording a delivery again replaces its snapshot in one write; other deliveries' positions,
// and the other discipline's, stay where they were.
TEST_F(StoreAsGameStoreTest, ReplacingASnapshotLeavesOneSnapshotPerDeliveryInEitherStore) {
  for (GameStore* fns : std::initializer_list<GameStore*>{&_classicFns, &_dmFns}) {
    SCOPED_TRACE(fns == &_classicFns ? "classic" : "mixed doubles");
    fns->addStonePositions({stone("g", 1, 1), stone("g", 1, 2), stone("h", 1, 2)});
    StonePosition first = stone("g", 1, 2);
    first.x = 0.25;
    StonePosition second = stone("g", 1, 2);
    second.x = 0.5;
    const std::int64_t uploadsBefore = _changes.uploads();
    // The old positions of the delivery are removed and the new ones go to the end of the list.
    // From g/1/1, g/1/2, h/1/2 the first call gives g/1/1, h/1/2, first, second; the next call
    // drops first and second and appends second alone. Each call counts as one upload, although it
    // both removes and adds.
    fns->replaceStonePositions("g", 1, 2, {first, second});
    fns->replaceStonePositions("g", 1, 2, {second});
    EXPECT_EQ(_changes.uploads(), uploadsBefore + 2);

    const std::vector<StonePosition> stored = fns->loadStonePositions();
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0].shotNumber, 1);
    EXPECT_EQ(stored[1].gameId, QString("h"));
    EXPECT_EQ(stored[2].shotNumber, 2);
    EXPECT_DOUBLE_EQ(stored[2].x, 0.5);
  }
  // Each store wrote its own file.
  EXPECT_EQ(_classic.deliveries().loadStonePositions().size(), 3u);
  EXPECT_EQ(_dm.deliveries().loadStonePositions().size(), 3u);
}

}  // namespace
}  // namespace brumora
