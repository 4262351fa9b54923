// The practice games: what each scenario holds, the stone layouts, and the in-memory store.
#include "tutorial/scenario/tutorial_scenario.h"

#include "sheet/sheet_geometry.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace brumora {
namespace {

// The game id is not compared, so stones of different games with the same end and shot are counted
// together.
std::size_t count(const std::vector<StonePosition>& stones, std::int64_t end, std::int64_t shot) {
  return static_cast<std::size_t>(std::count_if(stones.begin(), stones.end(), [&](const StonePosition& p) {
    return p.endNumber == end && p.shotNumber == shot;
  }));
}

// The snapshots (end, shot) the store holds, each with its 16 stones.
std::set<std::pair<std::int64_t, std::int64_t>> snapshots(const std::vector<StonePosition>& stones) {
  std::set<std::pair<std::int64_t, std::int64_t>> out;
  for (const StonePosition& p : stones) out.insert({p.endNumber, p.shotNumber});
  // The set drops repeats, so a layout of 15 or 17 stones would give the same pair as a full one;
  // the size is therefore checked here, before the caller compares the pairs.
  for (const auto& [end, shot] : out) EXPECT_EQ(count(stones, end, shot), 16u) << end << "/" << shot;
  return out;
}

// What one scenario must hold. Entry i of endScores belongs to end i + 1. Snapshots are listed
// apart from shots because a scenario may keep fewer layouts than deliveries: endLast has 15 shots
// but a layout after shot 15 only.
struct ScenarioCase {
  TutorialScenario scenario;
  std::size_t shots;
  std::vector<std::pair<std::int64_t, std::int64_t>> endScores;  // red, yellow per end
  std::set<std::pair<std::int64_t, std::int64_t>> snapshots;
  bool completed;
  bool mixedDoubles;
};

// Each end has 16 deliveries, so everyShot(2) gives 32 pairs, from {1, 1} to {2, 16}.
std::set<std::pair<std::int64_t, std::int64_t>> everyShot(std::int64_t ends) {
  std::set<std::pair<std::int64_t, std::int64_t>> out;
  for (std::int64_t e = 1; e <= ends; ++e) {
    for (std::int64_t s = 1; s <= 16; ++s) out.insert({e, s});
  }
  return out;
}

TEST(TutorialScenario, EachScenarioHoldsItsShotsScoresAndLayouts) {
  // Only the finished demo has a layout after every shot. midGame also has 32 shots, but keeps
  // just the layouts that close its two ends, and dmFresh has ten shots and none.
  const std::vector<ScenarioCase> cases{
      {TutorialScenario::fresh, 0, {}, {}, false, false},
      {TutorialScenario::freshOneShot, 1, {}, {{1, 1}}, false, false},
      {TutorialScenario::endLast, 15, {}, {{1, 15}}, false, false},
      {TutorialScenario::midGame, 32, {{1, 0}, {0, 2}}, {{1, 16}, {2, 16}}, false, false},
      {TutorialScenario::dmFresh, 10, {{1, 0}}, {}, false, true},
      {TutorialScenario::reviewDemo, 32, {{2, 0}, {0, 1}}, everyShot(2), true, false},
  };
  // The prefix is followed by a random (version 4) UUID in lower case: the third group starts with
  // 4 and the fourth with 8, 9, a or b. The anchors at both ends rule out extra text.
  const QRegularExpression id(
      QStringLiteral("^tutorial-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
  for (const ScenarioCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.scenario));
    const TutorialScenarioData data = buildTutorialScenario(c.scenario);
    EXPECT_TRUE(id.match(data.game.id).hasMatch()) << data.game.id.toStdString();
    EXPECT_EQ(data.game.ends, 8);
    EXPECT_EQ(data.game.hammerTeamColor, QStringLiteral("yellow"));
    EXPECT_EQ(data.game.team1Color, QStringLiteral("red"));
    EXPECT_EQ(data.game.team2Color, QStringLiteral("yellow"));
    EXPECT_DOUBLE_EQ(data.game.buttonRadiusFeet, 1.6);
    EXPECT_EQ(data.isMixedDoubles(), c.mixedDoubles);
    // Both sides are optionals, so a classic game must have no index at all; a stored zero would
    // fail.
    EXPECT_EQ(data.game.dmGuardPlacementIndex, c.mixedDoubles ? std::optional<std::int64_t>(2) : std::nullopt);
    EXPECT_EQ(data.game.status, c.completed ? GameStatus::completed : GameStatus::ongoing);
    ASSERT_EQ(data.teams.size(), 2u);
    EXPECT_EQ(data.teams[0].name, data.game.redTeamName);
    EXPECT_EQ(data.teams[1].name, data.game.yellowTeamName);

    const std::vector<ShotRecord> shots = data.storage->loadShots();
    EXPECT_EQ(shots.size(), c.shots);
    for (const ShotRecord& s : shots) EXPECT_EQ(s.gameId, data.game.id);
    const std::vector<EndScore> scores = data.storage->loadEndScores();
    // This count must hold before the loop, which uses the same index on c.endScores. The shots
    // above are walked without an index, so a wrong count there need not stop the test.
    ASSERT_EQ(scores.size(), c.endScores.size());
    for (std::size_t i = 0; i < scores.size(); ++i) {
      EXPECT_EQ(scores[i].gameId, data.game.id);
      // Scores have to come back in end order without gaps. For midGame, {1, 0} must be end 1 and
      // {0, 2} end 2.
      EXPECT_EQ(scores[i].endNumber, static_cast<std::int64_t>(i + 1));
      EXPECT_EQ(std::pair(scores[i].redScore, scores[i].yellowScore), c.endScores[i]);
    }
    EXPECT_EQ(snapshots(data.storage->loadStonePositions()), c.snapshots);
  }
}

// A constant id would still match the pattern tested above; only comparing two builds shows that
// the id is made anew.
TEST(TutorialScenario, TwoBuildsOfOneScenarioAreTwoGames) {
  EXPECT_NE(buildTutorialScenario(TutorialScenario::fresh).game.id,
            buildTutorialScenario(TutorialScenario::fresh).game.id);
}

TEST(TutorialScenario, ClassicShotsFollowTheThrowingOrderAndTheRoster) {
  const TutorialScenarioData data = buildTutorialScenario(TutorialScenario::midGame);
  const std::vector<ShotRecord> shots = data.storage->loadShots();
  ASSERT_EQ(shots.size(), 32u);
  const char* categories[] = {"draw", "guard", "tap", "hit"};
  for (const ShotRecord& s : shots) {
    SCOPED_TRACE(::testing::Message() << "end " << s.endNumber << " shot " << s.shotNumber);
    const std::int64_t i = s.shotNumber;
    // Red throws first in ends 1 and 2 (yellow has the hammer, then red scored end 1).
    EXPECT_EQ(s.team, i % 2 == 1 ? QStringLiteral("red") : QStringLiteral("yellow"));
    // The four categories repeat through the end: shot 6 gives (6 - 1) % 4 = 1, a guard, and shot
    // 16 gives 3, a hit.
    EXPECT_EQ(s.shotCategory, QString::fromLatin1(categories[(i - 1) % 4]));
    EXPECT_EQ(s.difficulty, 2);
    EXPECT_EQ(s.scorePercent, 75);
    EXPECT_EQ(s.turn, i % 2 == 1 ? QStringLiteral("in") : QStringLiteral("out"));
    // The teams alternate, so two neighbouring shots share a stone number: shots 1 and 2 use stone
    // 1 of their side, shots 15 and 16 stone 8.
    EXPECT_EQ(s.throwingStoneNumber, (i + 1) / 2);
    // These fields are optional and stay unset here; the finished demo is the scenario that fills
    // them.
    EXPECT_FALSE(s.note || s.tacticNote || s.teamNote || s.targetX || s.targetXm);
    const Team& side = s.team == QStringLiteral("red") ? data.teams[0] : data.teams[1];
    // Four shots in a row belong to the same place in both rosters, two for each side: shots 1 to
    // 4 go to index 0, shots 13 to 16 to index 3.
    const Player& p = side.players.at((i - 1) / 4);
    EXPECT_EQ(s.playerName, p.lastName + u' ' + p.firstName.left(1) + u'.');
  }
  // The fifth player of "Север", the alternate, never throws.
  EXPECT_EQ(data.teams[0].players.size(), 5);
  EXPECT_EQ(data.teams[1].players.size(), 4);
  // The recorded name begins with the last name, as checked in the loop, so a prefix match is
  // enough to find any shot by this player.
  const QString alternate = data.teams[0].players.at(4).lastName;
  EXPECT_TRUE(std::none_of(shots.begin(), shots.end(),
                           [&](const ShotRecord& s) { return s.playerName.startsWith(alternate); }));
  // Yellow scored end 2, so yellow would throw first in end 3.
  const std::vector<StonePosition> layout3 =
      tutorialStoneLayout(3, QStringLiteral("yellow"), data.game.id, 1);
  // Slot 0 takes the colour passed as the team that throws first.
  EXPECT_EQ(layout3[0].team, QStringLiteral("yellow"));
}

TEST(TutorialScenario, TheFinishedDemoCarriesDetailsTargetsAndTheResult) {
  const TutorialScenarioData data = buildTutorialScenario(TutorialScenario::reviewDemo);
  // The totals of the two end scores {2, 0} and {0, 1}, which makes the red team the winner.
  EXPECT_EQ(data.game.finalRedScore, 2);
  EXPECT_EQ(data.game.finalYellowScore, 1);
  EXPECT_EQ(data.game.winnerTeamName, QStringLiteral("Север"));
  const std::vector<ShotRecord> shots = data.storage->loadShots();
  const std::vector<StonePosition> stones = data.storage->loadStonePositions();
  for (const ShotRecord& s : shots) {
    SCOPED_TRACE(::testing::Message() << "end " << s.endNumber << " shot " << s.shotNumber);
    const bool end1 = s.endNumber == 1;
    // The end 1 condition covers both shot numbers, so shots 3 and 10 of end 2 keep difficulty 2
    // like the rest.
    EXPECT_EQ(s.difficulty, end1 && (s.shotNumber == 3 || s.shotNumber == 10) ? 4 : 2);
    EXPECT_EQ(s.note.has_value(), end1 && (s.shotNumber == 5 || s.shotNumber == 12));
    EXPECT_EQ(s.tacticNote.has_value(), end1 && s.shotNumber == 12);
    EXPECT_EQ(s.teamNote.has_value(), end1 && s.shotNumber == 12);
    // The target is where the thrown stone lies after that delivery.
    auto thrown = std::find_if(stones.begin(), stones.end(), [&](const StonePosition& p) {
      // Each layout has a row for all 16 stones, so end and shot alone are not enough: team and
      // stone number pick out the one just thrown.
      return p.endNumber == s.endNumber && p.shotNumber == s.shotNumber && p.team == s.team &&
             p.stoneNumber == s.throwingStoneNumber;
    });
    // The iterator is dereferenced below, so a missing stone has to end the test here.
    ASSERT_NE(thrown, stones.end());
    EXPECT_EQ(s.targetX, thrown->x);
    EXPECT_EQ(s.targetY, thrown->y);
    EXPECT_EQ(s.targetXm, thrown->xm);
    EXPECT_EQ(s.targetYm, thrown->ym);
  }
  const auto note = std::find_if(shots.begin(), shots.end(), [](const ShotRecord& s) { return s.note.has_value(); });
  ASSERT_NE(note, shots.end());
  EXPECT_EQ(*note->note, QStringLiteral("Хороший вес, чуть рано отпустил метлу"));
}

TEST(TutorialScenario, MixedDoublesPairsThrowLeadAndSecondInTurn) {
  const TutorialScenarioData data = buildTutorialScenario(TutorialScenario::dmFresh);
  // dmRed and dmYellow are dereferenced from here on, which needs a mixed doubles scenario.
  ASSERT_TRUE(data.isMixedDoubles());
  EXPECT_EQ(data.dmRed->name, QStringLiteral("Север DM"));
  EXPECT_EQ(data.dmYellow->name, QStringLiteral("Юг DM"));
  EXPECT_EQ(data.teams[0].name, QStringLiteral("Север DM"));
  EXPECT_EQ(data.teams[0].players.size(), 2);
  EXPECT_EQ(data.teams[0].players.at(0).positionNumber, 1);
  EXPECT_EQ(data.teams[0].players.at(1).positionNumber, 2);
  const std::vector<ShotRecord> shots = data.storage->loadShots();
  ASSERT_EQ(shots.size(), 10u);
  for (const ShotRecord& s : shots) {
    const std::int64_t i = s.shotNumber;
    const DmTeam& side = i % 2 == 1 ? *data.dmRed : *data.dmYellow;
    // Each pair throws five stones, and the lead takes the first and the last. For red these are
    // shots 1 and 9, with 3, 5 and 7 left to the second; for yellow 2 and 10, with 4, 6 and 8 to
    // the second.
    const bool lead = i <= 2 || i >= 9;
    EXPECT_EQ(s.playerName, lead ? side.lead.shortName() : side.second.shortName()) << i;
    // Unlike the classic shots, these records leave the stone number unset.
    EXPECT_FALSE(s.throwingStoneNumber.has_value());
    EXPECT_FALSE(s.targetX.has_value());
  }
}

TEST(TutorialScenario, StoneLayoutPutsDeliveredStonesOnTheirSpotsAndTheRestWaiting) {
  // The stored x and y are fractions of the board. The expected values are worked out on a 1000 by
  // 1800 board and divided by the same numbers, so this size must stay in step with the divisors
  // below.
  const SheetGeometry board = SheetGeometry::fromSize(QSizeF(1000, 1800));
  // Arguments: the end, the team that throws first, the game id and the number of stones already
  // delivered.
  const std::vector<StonePosition> one = tutorialStoneLayout(1, QStringLiteral("red"), QStringLiteral("g"), 1);
  ASSERT_EQ(one.size(), 16u);
  EXPECT_EQ(one[0].team, QStringLiteral("red"));
  EXPECT_EQ(one[0].stoneNumber, 1);
  EXPECT_EQ(one[0].xm, 0.0);
  EXPECT_EQ(one[0].ym, -0.3);
  EXPECT_DOUBLE_EQ(one[0].x, board.toPixels(0.0, -0.3).x() / 1000);
  EXPECT_DOUBLE_EQ(one[0].y, board.toPixels(0.0, -0.3).y() / 1800);
  for (const StonePosition& p : one) {
    EXPECT_EQ(p.shotNumber, 1);
    EXPECT_EQ(p.gameId, QStringLiteral("g"));
  }
  // Red's second stone waits first in its row; yellow's eighth last in its second row.
  const double r = sheet::kStoneRadius;
  // Waiting stones stand 2.05 radii apart, a little over one diameter, so neighbours do not touch.
  // Stone 2 is one step from the start of its row. Stone 8 is three steps along and one row
  // further, which fits rows of four: (8 - 1) % 4 = 3 and (8 - 1) / 4 = 1.
  EXPECT_DOUBLE_EQ(*one[2].xm, -2.207712239316109 + r * 2.05);
  EXPECT_DOUBLE_EQ(*one[2].ym, 6.565014379784592);
  EXPECT_DOUBLE_EQ(*one[15].xm, 1.3130863887022564 + 3 * r * 2.05);
  EXPECT_DOUBLE_EQ(*one[15].ym, r * 2.1 + 6.565014379784592);

  // After 15 deliveries only slot 16 (yellow stone 8 when red throws first) still waits.
  const std::vector<StonePosition> last = tutorialStoneLayout(1, QStringLiteral("red"), QStringLiteral("g"), 15);
  for (std::size_t s = 0; s < 16; ++s) {
    // The waiting rows begin at ym 6.565, while the last delivered stone lies at 1.2, so a limit
    // of 6 separates the two groups.
    const bool waiting = *last[s].ym > 6;
    EXPECT_EQ(waiting, s == 15) << s;
  }
  EXPECT_EQ(last[15].team, QStringLiteral("yellow"));
  // Slot index 15 is odd, so it belongs to the team throwing second, and 15 / 2 + 1 = 8.
  EXPECT_EQ(last[15].stoneNumber, 8);
  EXPECT_EQ(last[14].xm, -0.1);
  EXPECT_EQ(last[14].ym, 1.2);
}

// Fills the three values that identify a shot in the store (game, end and number) and its
// category; the other fields keep their defaults.
ShotRecord shot(const char* game, std::int64_t end, std::int64_t number, const char* category = "draw") {
  ShotRecord s;
  s.gameId = QString::fromLatin1(game);
  s.endNumber = end;
  s.shotNumber = number;
  s.shotCategory = QString::fromLatin1(category);
  return s;
}

// Team and stone number are left unset, so two stones made with the same arguments stand for two
// rows of one snapshot.
StonePosition stone(const char* game, std::int64_t end, std::int64_t number) {
  StonePosition p;
  p.gameId = QString::fromLatin1(game);
  p.endNumber = end;
  p.shotNumber = number;
  return p;
}

TEST(TutorialStorageFns, KeepsCopiesAndReplacesInPlace) {
  std::vector<ShotRecord> shots{shot("g", 1, 1), shot("g", 1, 2)};
  std::vector<EndScore> scores{EndScore{QStringLiteral("g"), 1, 1, 0}};
  TutorialStorageFns store(scores, shots, {stone("g", 1, 2)});
  // The builder's lists are not the store's, nor are the lists a load gives.
  shots.clear();
  std::vector<ShotRecord> loaded = store.loadShots();
  loaded.clear();
  // Still two: neither clearing the list passed in nor clearing a loaded list reached the store.
  ASSERT_EQ(store.loadShots().size(), 2u);

  // Same game, end and number as the first shot, with another category, so a change of category
  // shows that the old record was replaced.
  ShotRecord edited = shot("g", 1, 1, "hit");
  store.addShot(edited);
  std::vector<ShotRecord> now = store.loadShots();
  ASSERT_EQ(now.size(), 2u);
  EXPECT_EQ(now[0].shotCategory, QStringLiteral("hit"));  // in its place, not moved to the end
  EXPECT_EQ(now[1].shotNumber, 2);
  // No shot has this number yet, so it is appended.
  store.addShot(shot("g", 1, 3));
  EXPECT_EQ(store.loadShots().back().shotNumber, 3);

  // Saving an end score twice keeps one; deleting it leaves none.
  store.upsertEndScore(EndScore{QStringLiteral("g"), 1, 0, 2});
  store.upsertEndScore(EndScore{QStringLiteral("g"), 2, 1, 0});
  // The store was built with a score for end 1. The first upsert replaced it and the second added
  // end 2, which makes two and not three.
  ASSERT_EQ(store.loadEndScores().size(), 2u);
  EXPECT_EQ(store.loadEndScores()[0].yellowScore, 2);
  store.deleteEndScore(QStringLiteral("g"), 1);
  ASSERT_EQ(store.loadEndScores().size(), 1u);
  EXPECT_EQ(store.loadEndScores()[0].endNumber, 2);
}

TEST(TutorialStorageFns, DeletingAShotDropsItsStoneSnapshot) {
  TutorialStorageFns store({}, {shot("g", 1, 1), shot("g", 1, 2)},
                           {stone("g", 1, 1), stone("g", 1, 2), stone("g", 1, 2), stone("h", 1, 2)});
  // Added to the four stones given at construction, this makes five.
  store.addStonePositions({stone("g", 2, 1)});
  store.deleteShot(QStringLiteral("g"), 1, 2);
  ASSERT_EQ(store.loadShots().size(), 1u);
  const std::vector<StonePosition> left = store.loadStonePositions();
  // The two stones of game g, end 1, shot 2 are gone. The rest keep their order: g 1/1, h 1/2, g
  // 2/1, which is why index 1 below is the other game's stone.
  ASSERT_EQ(left.size(), 3u);
  EXPECT_EQ(count(left, 1, 2), 1u);  // the other game's snapshot stays
  EXPECT_EQ(left[1].gameId, QStringLiteral("h"));

  // One stone is exchanged for two. The count must be 2; had the old one stayed, it would be 3.
  store.replaceStonePositions(QStringLiteral("g"), 1, 1, {stone("g", 1, 1), stone("g", 1, 1)});
  EXPECT_EQ(count(store.loadStonePositions(), 1, 1), 2u);
}

TEST(TutorialStorageFns, KeepsLineupsPerGameAndDropsPowerPlayMarkers) {
  // A marker is a record with shot number 0 and the category power_play. Each of the last three
  // differs from the one to be deleted in a single point: the category, the end or the shot
  // number.
  TutorialStorageFns store({}, {shot("g", 2, 0, "power_play"), shot("g", 2, 0, "draw"), shot("g", 3, 0, "power_play"),
                                shot("g", 2, 1, "power_play")});
  store.deletePowerPlayMarker(QStringLiteral("g"), 2);
  const std::vector<ShotRecord> left = store.loadShots();
  ASSERT_EQ(left.size(), 3u);
  EXPECT_EQ(left[0].shotCategory, QStringLiteral("draw"));
  EXPECT_EQ(left[1].endNumber, 3);

  // Nothing saved and an empty line-up saved are different answers: the first is an empty
  // optional, the second an optional holding an empty map, as checked after the second save.
  EXPECT_FALSE(store.loadActiveLineups(QStringLiteral("g")).has_value());
  ClassicLineups lineups{{QStringLiteral("Север"), {Player{QStringLiteral("А"), QStringLiteral("Б"), 1}}}};
  store.saveActiveLineups(QStringLiteral("g"), lineups);
  // A save replaces the whole line-up; merging would have kept the team saved just before.
  store.saveActiveLineups(QStringLiteral("g"), {});
  EXPECT_EQ(store.loadActiveLineups(QStringLiteral("g")), ClassicLineups{});
  EXPECT_FALSE(store.loadActiveLineups(QStringLiteral("h")).has_value());

  EXPECT_FALSE(store.loadDmActiveLineup(QStringLiteral("g")).has_value());
  const std::vector<DmTeam> pairs = tutorialDemoDmTeams();
  store.saveDmActiveLineup(QStringLiteral("g"), DmActiveLineup{pairs[0], pairs[1], std::nullopt, std::nullopt});
  // The optional is dereferenced on the next line, so it must hold a value here.
  ASSERT_TRUE(store.loadDmActiveLineup(QStringLiteral("g")).has_value());
  EXPECT_EQ(store.loadDmActiveLineup(QStringLiteral("g"))->red.name, QStringLiteral("Север DM"));

  // The practice game itself is never stored.
  store.updateGame(Game{});
}

}  // namespace
}  // namespace brumora
