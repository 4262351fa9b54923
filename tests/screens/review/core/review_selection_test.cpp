/*
 * Checks which end and shot a review shows, and which stones come with that choice. A
 * ReviewSelection shares its shot list with the caller; the tests open it, hand it the stored
 * stone positions, then select an end or shot and read the shown, previous and static stones. In
 * mixed doubles the two pre-placed stones carry no number, and many cases turn on whether they are
 * read from storage, filled in from defaults or left out. The closing tests cover three
 * free-standing helpers: the spacer under the board, the swipe speed test and the title text.
 */
#include "screens/review/core/review_selection.h"

#include "discipline/discipline.h"
#include "models/team.h"
#include "screens/review/core/dm_default_static_stones.h"
#include "screens/review/core/review_swipe.h"
#include "screens/review/core/review_title.h"

#include <gtest/gtest.h>

#include <memory>

namespace brumora {
namespace {

DisciplineRules rulesOf(bool mixedDoubles) {
  return Discipline::of(mixedDoubles ? GameDiscipline::doubleMixed : GameDiscipline::classic, nullptr)
      .rules();
}

// The game id "g" matches the one used by game() and stone(), which matters because positions of
// another game are filtered out.
ShotRecord shot(std::int64_t end, std::int64_t number, const char* team) {
  ShotRecord r;
  r.gameId = QStringLiteral("g");
  r.endNumber = end;
  r.shotNumber = number;
  r.team = QString::fromLatin1(team);
  r.targetX = 0.5;
  r.targetY = 0.2;
  return r;
}

// A power-play marker is an ordinary record with shot number 0, so it sorts ahead of delivery 1 of
// its end and can itself be the selected shot.
ShotRecord marker(std::int64_t end, const char* team) {
  ShotRecord r = shot(end, 0, team);
  r.shotCategory = QStringLiteral("power_play");
  return r;
}

// The number has no default, so each caller must decide it: in the mixed doubles tests
// std::nullopt stands for a pre-placed stone.
StonePosition stone(std::int64_t end, std::int64_t shot, const char* team,
                    std::optional<std::int64_t> number, double x = 0.5, double y = 0.3) {
  return {.gameId = QStringLiteral("g"),
          .endNumber = end,
          .shotNumber = shot,
          .team = QString::fromLatin1(team),
          .x = x,
          .y = y,
          .stoneNumber = number};
}

// The stored hammer colour is yellow. The power-play test still expects red to hold the hammer in
// end 2, because yellow threw first there.
Game game(std::int64_t ends = 8) {
  Game g;
  g.id = QStringLiteral("g");
  g.redTeamName = QStringLiteral("Vega");
  g.yellowTeamName = QStringLiteral("Lyra");
  g.ends = ends;
  g.hammerTeamColor = QStringLiteral("yellow");
  return g;
}

// The list order is kept, so comparing the result checks the sorting of the stones as well as
// their presence.
std::vector<std::pair<QString, std::optional<std::int64_t>>> teamsAndNumbers(
    const std::vector<StonePosition>& list) {
  std::vector<std::pair<QString, std::optional<std::int64_t>>> out;
  for (const StonePosition& p : list) out.emplace_back(p.team, p.stoneNumber);
  return out;
}

using Stones = std::vector<std::pair<QString, std::optional<std::int64_t>>>;

TEST(ReviewSelection, SortsTheOpenersListInPlaceAndOpensOnItsFirstDelivery) {
  auto shots = std::make_shared<std::vector<ShotRecord>>(
      std::vector{shot(2, 1, "red"), shot(1, 2, "yellow"), shot(1, 1, "red")});
  const std::vector<ShotRecord>* original = shots.get();
  ReviewSelection s(rulesOf(false), game(), shots);
  s.open(false);
  // Comparing addresses proves that the selection works on the caller's vector and not on a copy.
  // The checks through shots below then see the sorted list.
  EXPECT_EQ(&s.shots(), original);
  ASSERT_EQ(shots->size(), 3u);
  // End and shot are packed into one number, end * 10 + shot, which is unambiguous while shot
  // numbers stay below 10: end 1 shot 2 gives 12.
  EXPECT_EQ((*shots)[0].endNumber * 10 + (*shots)[0].shotNumber, 11);
  EXPECT_EQ((*shots)[1].endNumber * 10 + (*shots)[1].shotNumber, 12);
  EXPECT_EQ((*shots)[2].endNumber * 10 + (*shots)[2].shotNumber, 21);
  EXPECT_EQ(s.selectedEnd(), 1);
  EXPECT_EQ(s.selectedShot(), 1);
}

TEST(ReviewSelection, ClassicShowsTheSnapshotAfterTheShotAndTheOneBefore) {
  auto shots = std::make_shared<std::vector<ShotRecord>>(
      std::vector{shot(1, 1, "red"), shot(1, 2, "yellow"), shot(1, 3, "red")});
  ReviewSelection s(rulesOf(false), game(), shots);
  // Opening with true lands on the last delivery: the first selection applied below shows the
  // stones of shot 3, whereas open(false) in the test above starts at shot 1.
  s.open(true);
  // The stones of shot 2 are not listed together, and the last entry belongs to another game. Five
  // of the six positions remain after filtering.
  s.setGamePositions({stone(1, 1, "red", 1), stone(1, 2, "yellow", 1), stone(1, 2, "red", 1),
                      stone(1, 3, "red", 2), stone(1, 2, "red", 2),
                      StonePosition{.gameId = "other", .endNumber = 1, .shotNumber = 3}});
  EXPECT_EQ(s.gamePositions().size(), 5u);
  s.applySelection(std::nullopt);
  EXPECT_EQ(teamsAndNumbers(s.shown()), (Stones{{"red", 2}}));
  s.selectShot(2, std::nullopt);
  // Shown stones are ordered red before yellow and by number within a side, whatever their order
  // in storage.
  EXPECT_EQ(teamsAndNumbers(s.shown()), (Stones{{"red", 1}, {"red", 2}, {"yellow", 1}}));
  EXPECT_EQ(teamsAndNumbers(s.previous()), (Stones{{"red", 1}}));
  s.selectShot(1, std::nullopt);
  // Nothing precedes shot 1 in a classic game, so the list of earlier stones is empty.
  EXPECT_TRUE(s.previous().empty());
  EXPECT_TRUE(s.staticStones().empty());
}

TEST(ReviewSelection, AnEndWithPositionsButNoShotKeepsTheBoardAndDropsTheArrows) {
  auto shots = std::make_shared<std::vector<ShotRecord>>(
      std::vector{shot(1, 1, "red"), shot(1, 2, "yellow")});
  for (const bool mixedDoubles : {false, true}) {
    ReviewSelection s(rulesOf(mixedDoubles), game(), shots);
    s.open(true);
    // End 2 has a stored position but no shot record. It still counts as an available end, since
    // positions and shots both contribute to that set.
    s.setGamePositions({stone(1, 1, "red", 1), stone(1, 2, "red", 1), stone(1, 2, "yellow", 1),
                        stone(2, 1, "red", 1)});
    s.applySelection(QSizeF(400, 600));
    const std::vector<StonePosition> shown = s.shown();
    // Guards the later check: an empty previous list proves something only if the list held stones
    // before the end changed.
    ASSERT_FALSE(s.previous().empty());
    EXPECT_EQ(s.availableEnds(), (std::set<std::int64_t>{1, 2}));
    s.selectEnd(2, QSizeF(400, 600));
    EXPECT_EQ(s.selectedEnd(), 2);
    EXPECT_FALSE(s.selectedShot());
    EXPECT_FALSE(s.selectedRecord());
    EXPECT_EQ(s.shown().size(), shown.size()) << mixedDoubles;
    EXPECT_TRUE(s.previous().empty()) << mixedDoubles;
    EXPECT_TRUE(s.availableShotsInSelectedEnd().empty());
  }
}

TEST(ReviewSelection, MixedDoublesShotOneStartsFromTheDefaultStones) {
  auto shots = std::make_shared<std::vector<ShotRecord>>(
      std::vector{shot(1, 1, "red"), shot(1, 2, "yellow")});
  ReviewSelection s(rulesOf(true), game(), shots);
  s.open(false);
  s.setGamePositions({stone(1, 1, "red", 1), stone(1, 1, "yellow", std::nullopt),
                      stone(1, 1, "red", std::nullopt)});
  s.applySelection(QSizeF(400, 600));
  // Red threw first, so yellow holds the hammer and the house stone.
  const std::vector<DmStaticStone> defaults =
      buildDefaultStaticStones(*shots, 1, game(), QSizeF(400, 600));
  // The earlier stones of shot 1 are made up from the defaults and sorted red first, while
  // buildDefaultStaticStones lists the hammer side's house stone first. That is why the indices
  // cross over below.
  ASSERT_EQ(s.previous().size(), 2u);
  EXPECT_EQ(DmStaticStone::fromPosition(s.previous()[0]), defaults[1]);  // red guard
  EXPECT_EQ(DmStaticStone::fromPosition(s.previous()[1]), defaults[0]);  // yellow house stone
  // Made-up stones carry shot number 0, which places them before the first delivery.
  EXPECT_EQ(s.previous()[0].shotNumber, 0);
  EXPECT_EQ(s.staticStones().size(), 2u);
}

TEST(ReviewSelection, MixedDoublesPowerPlayMarkerShowsTheDefaultStones) {
  auto shots = std::make_shared<std::vector<ShotRecord>>(
      std::vector{shot(1, 1, "red"), shot(2, 1, "yellow"), marker(2, "red")});
  ReviewSelection s(rulesOf(true), game(), shots);
  s.open(false);
  s.setGamePositions({stone(2, 1, "yellow", 1), stone(2, 1, "red", std::nullopt)});
  s.selectEnd(2, QSizeF(400, 600));
  // Selecting an end goes to its lowest shot number, here the marker's 0.
  EXPECT_EQ(s.selectedShot(), 0);
  const std::vector<DmStaticStone> defaults =
      buildDefaultStaticStones(*shots, 2, game(), QSizeF(400, 600));
  ASSERT_EQ(s.staticStones().size(), 2u);
  // For a marker the stones come in the builder's own order, house stone then guard, with no
  // sorting by side.
  EXPECT_EQ(s.staticStones()[0], defaults[0]);  // red holds the hammer: yellow threw first
  EXPECT_EQ(s.staticStones()[1], defaults[1]);
  EXPECT_EQ(s.powerPlayEnds(), (std::map<std::int64_t, QString>{{2, "red"}}));
  // Stepping forward from the marker reaches delivery 1 of the same end.
  EXPECT_TRUE(s.step(1, QSizeF(400, 600)));
  EXPECT_EQ(s.selectedShot(), 1);
}

// The shot row and the power-play badges follow the discipline's rules: a marker stored with a
// classic game calls no power play.
TEST(ReviewSelection, ShotCellsAndPowerPlaysFollowTheRules) {
  auto shots = std::make_shared<std::vector<ShotRecord>>(
      std::vector{shot(1, 1, "red"), shot(2, 1, "yellow"), marker(2, "red")});
  ReviewSelection classic(rulesOf(false), game(), shots);
  ReviewSelection pairs(rulesOf(true), game(), shots);
  // A classic end has 8 stones a side, hence 16 cells; a mixed doubles end has 5 a side, hence 10.
  // Neither selection is opened first, so these answers do not depend on open().
  EXPECT_EQ(classic.shotCellCount(), 16);
  EXPECT_EQ(pairs.shotCellCount(), 10);
  EXPECT_TRUE(classic.powerPlayEnds().empty());
  EXPECT_EQ(pairs.powerPlayEnds(), (std::map<std::int64_t, QString>{{2, "red"}}));
}

// Both pre-placed stones were taken out by shot 2: its snapshot holds none, and none may come
// back from shot 1 or the defaults.
TEST(ReviewSelection, MixedDoublesStonesThatLeftPlayStayGone) {
  auto shots = std::make_shared<std::vector<ShotRecord>>(
      std::vector{shot(1, 1, "red"), shot(1, 2, "yellow"), shot(1, 3, "red")});
  ReviewSelection s(rulesOf(true), game(), shots);
  s.open(false);
  // Shot 1 has both unnumbered stones stored and shot 2 has neither. The test on older data below
  // differs in that no snapshot of the end holds an unnumbered stone.
  s.setGamePositions({stone(1, 1, "red", 1), stone(1, 1, "red", std::nullopt),
                      stone(1, 1, "yellow", std::nullopt), stone(1, 2, "yellow", 1),
                      stone(1, 2, "red", 1)});
  s.selectShot(2, QSizeF(400, 600));
  EXPECT_EQ(teamsAndNumbers(s.shown()), (Stones{{"red", 1}, {"yellow", 1}}));
  EXPECT_TRUE(s.staticStones().empty());
  // Shot 3 stored no stone: it left the sheet empty, and nothing is filled in.
  s.selectShot(3, QSizeF(400, 600));
  EXPECT_TRUE(s.shown().empty());
  EXPECT_TRUE(s.staticStones().empty());
}

// The end's last delivery cleared every stone, both pre-placed ones included: it shows an empty
// sheet. An end for which nothing was stored at all still shows the default pre-placed stones.
TEST(ReviewSelection, MixedDoublesClearedDeliveryShowsAnEmptySheet) {
  auto shots = std::make_shared<std::vector<ShotRecord>>();
  std::vector<StonePosition> positions;
  for (std::int64_t n = 1; n <= 10; ++n) {
    shots->push_back(shot(1, n, n % 2 ? "red" : "yellow"));
    shots->push_back(shot(2, n, n % 2 ? "red" : "yellow"));
    // Delivery 10 of end 1 gets a shot record but no positions, and end 2 gets no positions at
    // all. Those are the two situations the test tells apart.
    if (n == 10) continue;
    positions.push_back(stone(1, n, "red", std::nullopt, 0.5, 0.17));
    positions.push_back(stone(1, n, "yellow", std::nullopt, 0.5, 0.66));
    positions.push_back(stone(1, n, "red", 1, 0.4, 0.3));
  }
  ReviewSelection s(rulesOf(true), game(), shots);
  s.open(false);
  s.setGamePositions(positions);
  s.selectShot(10, QSizeF(400, 600));
  EXPECT_TRUE(s.shown().empty());
  EXPECT_TRUE(s.staticStones().empty());
  // The earlier stones are those of shot 9: two pre-placed and one numbered.
  EXPECT_EQ(s.previous().size(), 3u);
  s.selectShot(9, QSizeF(400, 600));
  EXPECT_EQ(s.staticStones().size(), 2u);

  // Red threw first in end 2, so yellow has the hammer and the house stone. The list is sorted red
  // first here, which reverses the builder's order.
  s.selectEnd(2, QSizeF(400, 600));
  s.selectShot(10, QSizeF(400, 600));
  const std::vector<DmStaticStone> defaults = buildDefaultStaticStones(*shots, 2, game(), QSizeF(400, 600));
  ASSERT_EQ(s.staticStones().size(), 2u);
  EXPECT_EQ(s.staticStones()[0], defaults[1]);  // red's guard
  EXPECT_EQ(s.staticStones()[1], defaults[0]);  // yellow's house stone
}

// Data stored before the board kept its pre-placed stones: they are filled in.
TEST(ReviewSelection, MixedDoublesOlderDataGetsThePreplacedStonesFilledIn) {
  auto shots = std::make_shared<std::vector<ShotRecord>>(
      std::vector{shot(1, 1, "red"), shot(1, 2, "yellow")});
  ReviewSelection s(rulesOf(true), game(), shots);
  s.open(false);
  s.setGamePositions({stone(1, 1, "red", 1), stone(1, 2, "red", 1), stone(1, 2, "yellow", 1)});
  s.selectShot(2, QSizeF(400, 600));
  // Within a side, a stone without a number sorts after the numbered ones.
  EXPECT_EQ(teamsAndNumbers(s.shown()),
            (Stones{{"red", 1}, {"red", std::nullopt}, {"yellow", 1}, {"yellow", std::nullopt}}));
  EXPECT_EQ(s.staticStones().size(), 2u);
}

TEST(ReviewSelection, AnEditReplacesTheRecordInTheSharedList) {
  auto shots = std::make_shared<std::vector<ShotRecord>>(
      std::vector{shot(1, 1, "red"), shot(1, 2, "yellow")});
  ReviewSelection s(rulesOf(false), game(), shots);
  s.open(false);
  ShotRecord edited = (*shots)[0];
  edited.note = QStringLiteral("wide");
  // The record is found by its end and shot number, so the edit lands in the shared list and shows
  // through selectedRecord() and the note queries at once.
  EXPECT_TRUE(s.replaceShot(edited));
  EXPECT_EQ((*shots)[0].note, QStringLiteral("wide"));
  EXPECT_EQ(s.selectedRecord()->note, QStringLiteral("wide"));
  EXPECT_TRUE(s.shotHasNote(1, 1));
  EXPECT_TRUE(s.endHasNote(1));
  EXPECT_FALSE(s.shotHasNote(1, 2));
  // No record has shot number 9, so the replacement is refused instead of being added to the list.
  edited.shotNumber = 9;
  EXPECT_FALSE(s.replaceShot(edited));
}

// The expected values follow current spacer + (target - measured position), held between 8 and 48.
// For example 20 + (600 - 590) = 30, 20 + 600 is cut to 48, and 20 - 100 is raised to 8. No value
// means the spacer can stay: the change is just 0.4 px in the fourth line, and the spacer is
// already at its maximum in the last.
TEST(ReviewBottomSpacer, BringsTheBoardToTheTarget) {
  EXPECT_EQ(reviewBottomSpacer(20, 0, 600), 48.0);
  EXPECT_EQ(reviewBottomSpacer(20, 590, 600), 30.0);
  EXPECT_EQ(reviewBottomSpacer(20, 700, 600), 8.0);
  EXPECT_EQ(reviewBottomSpacer(20, 599.6, 600), std::nullopt);
  EXPECT_EQ(reviewBottomSpacer(48, 0, 640), std::nullopt);
}

TEST(ReviewSwipe, StepsAboveTwoHundredFiftyPixelsASecond) {
  // Press and release are 500 ms apart, but the movement happens in the last 100 ms, so the speed
  // is dx * 10 px/s. Measured over the whole gesture, 25.1 px would be about 50 px/s and no step
  // would result. Exactly 250 px/s is not enough.
  const auto swipe = [](double dx) {
    ReviewSwipe s;
    s.press(100, 1000);
    s.move(100, 1400);  // a pause first: only the last 100 ms count
    s.move(100 + dx / 2, 1450);
    return s.release(100 + dx, 1500);
  };
  EXPECT_EQ(swipe(25.1), -1);  // 251 px/s to the right: the previous shot
  EXPECT_EQ(swipe(-25.1), 1);
  EXPECT_EQ(swipe(25.0), std::nullopt);
  EXPECT_EQ(swipe(-25.0), std::nullopt);
  ReviewSwipe idle;
  // A release without a press has nothing to measure and gives no step.
  EXPECT_EQ(idle.release(500, 10), std::nullopt);
}

TEST(ReviewTitle, NamesTheThrowerAndTheirFirstOrSecondShot) {
  Game g = game();
  std::vector<Team> teams = {
      {.name = "Vega",
       .players = {{"Ann", "A", 1}, {"Bea", "B", 2}, {"Cat", "C", 3}, {"Dora", "D", 4}}},
      {.name = "Lyra",
       .players = {{"Eve", "E", 1}, {"Fay", "F", 2}, {"Gil", "G", 3}, {"Hal", "H", 4}}}};
  std::vector<ShotRecord> shots;
  // Red throws the odd shots, so indices 0, 2 and 4 are red's first three deliveries. The first
  // two belong to one player and the third to the next.
  for (int n = 1; n <= 6; ++n) shots.push_back(shot(1, n, n % 2 ? "red" : "yellow"));
  const ReviewTitleTexts texts{.review = "Review", .firstThrow = "first shot",
                               .secondThrow = "second shot"};
  const QString lead = reviewThrowerName(g, shots, teams, shots[0]);
  EXPECT_EQ(reviewShotTitle(g, shots, teams, &shots[0], texts), lead + " — first shot");
  EXPECT_EQ(reviewShotTitle(g, shots, teams, &shots[2], texts), lead + " — second shot");
  EXPECT_NE(reviewThrowerName(g, shots, teams, shots[4]), lead);
  EXPECT_EQ(reviewShotTitle(g, shots, teams, nullptr, texts), "Review: Vega vs Lyra");
  // A marker has no thrower, so it gets the same general title as no record at all.
  const ShotRecord pp = marker(1, "red");
  EXPECT_EQ(reviewShotTitle(g, shots, teams, &pp, texts), "Review: Vega vs Lyra");
}

}  // namespace
}  // namespace brumora
