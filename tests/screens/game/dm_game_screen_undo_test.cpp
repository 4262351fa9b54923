// Mixed doubles: undo back across an end and within a power-play end, through the real screen
// over the real mixed-doubles store, also with the game closed and read again in between.

#include "dm_game_screen_fixture.h"
#include "support/event_loop.h"

#include "support/event_loop.h"

#include <cmath>
#include <map>

namespace brumora::testing {
namespace {

class DmUndoFixture : public DmGameScreenTest {
 protected:
  // Leaves the screen and opens the game again over a fresh store on the same folder.
  void closeAndReopen() {
    click(screen->backButton());
    ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(dm == nullptr); }));
    store.reset();
    dmStorage = freshStore();
    store = std::make_shared<FlakyDmStore>(dmStorage->gameStore());
    openDm();
  }
  void undo(int times) {
    for (int k = 0; k < times; ++k) {
      click(screen->undoButton());
      settle();
    }
    waitForDmBoard();
  }
  [[nodiscard]] std::optional<ShotRecord> storedShot(std::int64_t end, std::int64_t shot) {
    for (const ShotRecord& r : freshStore()->gameStore().loadShotsOfGames({game.id})) {
      if (r.endNumber == end && r.shotNumber == shot) return r;
    }
    return std::nullopt;
  }
  [[nodiscard]] std::optional<DmActiveLineup> storedLineup() {
    return freshStore()->lineups().loadDm(game.id);
  }
  [[nodiscard]] bool stonesAt(double houseXm, double houseYm, double guardXm, double guardYm) const {
    const QPointF house = meters(staticStone(0).position);
    const QPointF guard = meters(staticStone(1).position);
    return std::abs(house.x() - houseXm) < 0.02 && std::abs(house.y() - houseYm) < 0.02 &&
           std::abs(guard.x() - guardXm) < 0.02 && std::abs(guard.y() - guardYm) < 0.02;
  }
};

class DmUndoTest : public DmUndoFixture, public ::testing::WithParamInterface<bool> {};

// Yellow's roles exchanged during end 1 take over in end 2; yellow's lead throws end 1's last
// delivery, also when it is recorded again after an undo.
TEST_P(DmUndoTest, TheLastDeliveryOfAnEndRecordedAgainIsNamedAfterThatEndsPairs) {
  const AppStrings s = AppLocale::s();
  const bool reopen = GetParam();
  openDm();
  for (int shot = 1; shot <= 10; ++shot) {
    if (shot == 3) exchange({QStringLiteral("yellow")});
    recordDmDelivery(shot);
  }
  answerPowerPlay(s.skip());
  ASSERT_EQ(screen->state().currentEnd, 2);
  ASSERT_EQ(dm->pairs()->yellow().lead.lastName, QStringLiteral("Sokolov"));
  ASSERT_EQ(storedShot(1, 10)->playerName, QStringLiteral("Kuznetsova E."));
  if (reopen) {
    closeAndReopen();
    answerPowerPlay(s.skip());
    ASSERT_EQ(dm->pairs()->yellow().lead.lastName, QStringLiteral("Sokolov"));
  }

  undo(1);
  ASSERT_EQ(screen->state().currentEnd, 1);
  ASSERT_EQ(screen->state().currentShotNumber, 10);
  EXPECT_EQ(dm->pairs()->yellow().lead.lastName, QStringLiteral("Kuznetsova"));
  EXPECT_EQ(freshStore()->lineups().loadDm(game.id)->yellow.lead.lastName,
            QStringLiteral("Kuznetsova"));
  recordDmDelivery(10);
  EXPECT_EQ(storedShot(1, 10)->playerName, QStringLiteral("Kuznetsova E."));

  // End 2 begins again with the exchange in force.
  answerPowerPlay(s.skip());
  ASSERT_EQ(screen->state().currentEnd, 2);
  EXPECT_EQ(dm->pairs()->yellow().lead.lastName, QStringLiteral("Sokolov"));
  EXPECT_EQ(freshStore()->lineups().loadDm(game.id)->yellow.lead.lastName,
            QStringLiteral("Sokolov"));
}

// Red calls its power play to the right in end 2. Undo back to shot 1 of that end, from end 3
// or after the game was closed in the middle of end 2: the pre-placed stones stand where the
// call puts them, and shot 1 recorded again stores them there.
TEST_P(DmUndoTest, BackAtShotOneOfAPowerPlayEndItsStonesStandWhereTheCallPutsThem) {
  const AppStrings s = AppLocale::s();
  const bool reopen = GetParam();
  storeEnds({score(1, 0, 1)}, 0);  // red holds the hammer in end 2
  openDm();
  answerPowerPlay(s.rightSide());
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(meters(staticStone(0).position).x() > 1.2); }));
  if (reopen) {
    for (int shot = 1; shot <= 4; ++shot) recordDmDelivery(shot);
    closeAndReopen();
    EXPECT_FALSE(askedAfterFrames());
    undo(4);
  } else {
    for (int shot = 1; shot <= 10; ++shot) recordDmDelivery(shot);
    answerPowerPlay(s.skip());
    ASSERT_EQ(screen->state().currentEnd, 3);
    undo(10);
  }
  ASSERT_EQ(screen->state().currentEnd, 2);
  ASSERT_EQ(screen->state().currentShotNumber, 1);
  EXPECT_EQ(dm->pairs()->powerPlaySide(), DmPowerPlaySide::right);
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(meters(staticStone(0).position).x() > 1.2); }));
  EXPECT_NEAR(meters(staticStone(0).position).x(), 1.22, 0.02);
  EXPECT_NEAR(meters(staticStone(1).position).x(), 1.1, 0.02);

  recordDmDelivery(1);
  int prePlaced = 0;
  for (const StonePosition& p : freshStore()->gameStore().loadStonePositionsOfGame(game.id)) {
    if (p.endNumber != 2 || p.shotNumber != 1 || p.stoneNumber) continue;
    ++prePlaced;
    ASSERT_TRUE(p.xm.has_value());
    EXPECT_GT(*p.xm, 0.5) << p.team.toStdString();
  }
  EXPECT_EQ(prePlaced, 2);
}

// Red calls its power play to the right in end 2; the coach drags the house stone left of the
// centre line before shot 1 is recorded, the guard staying where the call put it. Closed, opened
// again and undone to shot 1: both stones stand on the right again, where the call put them (not
// where shot 1 left the house stone), and shot 1 recorded again stores them there.
TEST_F(DmUndoFixture, AfterReopeningThePowerPlaySideIsWhereTheCallPutTheStones) {
  const AppStrings s = AppLocale::s();
  storeEnds({score(1, 0, 1)}, 0);  // red holds the hammer in end 2
  openDm();
  answerPowerPlay(s.rightSide());
  ASSERT_TRUE(test::waitUntil([&] { return stonesAt(1.22, 0.14547, 1.1, 3.95647); }));
  dragDm(staticStone(0).position, geometry().toPixels(-1.5, 0.3));
  recordDmDelivery(1);
  closeAndReopen();
  EXPECT_FALSE(askedAfterFrames());
  ASSERT_EQ(screen->state().currentShotNumber, 2);

  undo(1);
  ASSERT_EQ(screen->state().currentShotNumber, 1);
  EXPECT_EQ(dm->pairs()->powerPlaySide(), DmPowerPlaySide::right);
  ASSERT_TRUE(test::waitUntil([&] { return stonesAt(1.22, 0.14547, 1.1, 3.95647); }))
      << "house stone at " << meters(staticStone(0).position).x() << ", guard at "
      << meters(staticStone(1).position).x();

  recordDmDelivery(1);
  int prePlaced = 0;
  for (const StonePosition& p : freshStore()->gameStore().loadStonePositionsOfGame(game.id)) {
    if (p.endNumber != 2 || p.shotNumber != 1 || p.stoneNumber) continue;
    ++prePlaced;
    ASSERT_TRUE(p.xm.has_value());
    EXPECT_GT(*p.xm, 1.0) << p.team.toStdString();
  }
  EXPECT_EQ(prePlaced, 2);
}

// Red calls its power play to the right in end 2, and the coach drags both pre-placed stones left
// of the centre line before shot 1 is recorded: no stored stone stands where the call put them.
// End 2 played out, undone back to its shot 1 on the same screen: the stones stand on the right,
// as called.
TEST_F(DmUndoFixture, BackInAnEndLeftOnThisScreenThePowerPlaySideIsAsCalled) {
  const AppStrings s = AppLocale::s();
  storeEnds({score(1, 0, 1)}, 0);  // red holds the hammer in end 2
  openDm();
  answerPowerPlay(s.rightSide());
  ASSERT_TRUE(test::waitUntil([&] { return stonesAt(1.22, 0.14547, 1.1, 3.95647); }));
  dragDm(staticStone(0).position, geometry().toPixels(-1.5, 0.3));
  dragDm(staticStone(1).position, geometry().toPixels(-1.4, 3.9));
  for (int shot = 1; shot <= 10; ++shot) recordDmDelivery(shot);
  answerPowerPlay(s.skip());
  ASSERT_EQ(screen->state().currentEnd, 3);

  undo(10);
  ASSERT_EQ(screen->state().currentEnd, 2);
  ASSERT_EQ(screen->state().currentShotNumber, 1);
  EXPECT_EQ(dm->pairs()->powerPlaySide(), DmPowerPlaySide::right);
  ASSERT_TRUE(test::waitUntil([&] { return stonesAt(1.22, 0.14547, 1.1, 3.95647); }))
      << "house stone at " << meters(staticStone(0).position).x() << ", guard at "
      << meters(staticStone(1).position).x();
}

// An undo gives the pairs back as they were before the undone delivery: an exchange scheduled
// after it goes with it, whether the delivery was recorded on this screen or before the game was
// opened, and also after the game was closed and opened again with the exchange stored.
TEST_F(DmUndoFixture, AnExchangeScheduledAfterTheUndoneDeliveryGoesWithIt) {
  storeEnds({score(1, 1, 0)}, 1);  // end 2, its first delivery recorded
  openDm();
  ASSERT_EQ(screen->state().currentShotNumber, 2);
  exchange({QStringLiteral("red")});
  ASSERT_TRUE(pendingShown());
  undo(1);
  ASSERT_EQ(screen->state().currentShotNumber, 1);
  EXPECT_FALSE(pendingShown());
  ASSERT_TRUE(storedLineup().has_value());
  EXPECT_FALSE(storedLineup()->pendingRed.has_value());
  EXPECT_FALSE(storedLineup()->pendingYellow.has_value());

  recordDmDelivery(1);
  exchange({QStringLiteral("red")});
  recordDmDelivery(2);
  ASSERT_TRUE(pendingShown());
  undo(1);
  // Scheduled before delivery 2: still scheduled once it is undone.
  EXPECT_TRUE(pendingShown());
  undo(1);
  EXPECT_FALSE(pendingShown());
  EXPECT_EQ(dm->pairs()->red().lead.lastName, QStringLiteral("Petrova"));
}

TEST_F(DmUndoFixture, AnExchangeStoredBeforeReopeningGoesWithTheEndUndone) {
  storeEnds({score(1, 1, 0)}, 1);  // end 2, its first delivery recorded
  openDm();
  exchange({QStringLiteral("red")});
  ASSERT_TRUE(pendingShown());
  closeAndReopen();
  ASSERT_TRUE(pendingShown());
  ASSERT_TRUE(storedLineup()->pendingRed.has_value());

  undo(2);  // end 2's delivery, then end 1's last
  ASSERT_EQ(screen->state().currentEnd, 1);
  ASSERT_EQ(screen->state().currentShotNumber, 10);
  EXPECT_FALSE(pendingShown());
  EXPECT_FALSE(storedLineup()->pendingRed.has_value());
  EXPECT_FALSE(storedLineup()->pendingYellow.has_value());
  EXPECT_EQ(dm->pairs()->red().lead.lastName, QStringLiteral("Petrova"));
  EXPECT_EQ(storedLineup()->red.lead.lastName, QStringLiteral("Petrova"));
}

INSTANTIATE_TEST_SUITE_P(Openings, DmUndoTest, ::testing::Values(false, true),
                         [](const auto& info) {
                           return std::string(info.param ? "reopened" : "sameScreen");
                         });

// Red called its power play in end 3, holding the hammer. End 2 is then corrected on the
// scoreboard so that yellow holds the hammer in end 3: the coach is told before anything is
// stored, and chooses.
struct ScoreCorrectionCase {
  const char* name;
  bool yellowCalledInEnd2;
  const char* answer;  // the button's object name; none: Cancel
  bool moveOffered;
  bool stored;
  std::map<std::int64_t, QString> callsAfter;
};

class DmScoreCorrectionTest : public DmGameScreenTest,
                              public ::testing::WithParamInterface<ScoreCorrectionCase> {};

TEST_P(DmScoreCorrectionTest, APowerPlayLeftWithoutItsHammerIsSettledFirst) {
  const ScoreCorrectionCase& c = GetParam();
  storeEnds({score(1, 1, 0), score(2, 0, 1)}, 3);
  dmStorage->deliveries().addShot(dmPowerPlayMarker(game.id, 3, QStringLiteral("red")));
  if (c.yellowCalledInEnd2) {
    dmStorage->deliveries().addShot(dmPowerPlayMarker(game.id, 2, QStringLiteral("yellow")));
  }
  openDm();
  ASSERT_EQ(screen->state().currentEnd, 3);
  ASSERT_EQ(screen->session().hammerTeam(), QStringLiteral("red"));

  dialogs.endScoreAnswers.push_back(score(2, 1, 0));
  tapScoreboardEnd(2);
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(popup() != nullptr && popup()->name() == QStringLiteral("powerPlayConflictDialog")); }));
  // QTRY_VERIFY only ends the test quietly: the question must be there.
  ASSERT_TRUE(popup() != nullptr && popup()->name() == QStringLiteral("powerPlayConflictDialog"));
  // Nothing is stored while the coach is asked.
  EXPECT_EQ(freshStore()->endScores().load().at(1).yellowScore, 1);
  const QString text =
      popup()->view()->findChild<QLabel*>(QStringLiteral("dialogMessage"))->text();
  EXPECT_TRUE(text.contains(QStringLiteral("Comets")) && text.contains(QLatin1Char('3')))
      << text.toStdString();
  auto* move = popup()->view()->findChild<QPushButton*>(QStringLiteral("movePowerPlay"));
  EXPECT_EQ(move != nullptr, c.moveOffered);
  if (c.moveOffered) {
    EXPECT_TRUE(move->text().contains(QStringLiteral("Falcons")));
  }
  QPushButton* answer = nullptr;
  for (auto* b : popup()->view()->findChildren<QPushButton*>()) {
    if (c.answer != nullptr ? b->objectName() == QLatin1String(c.answer)
                            : b->text() == AppLocale::s().cancel()) {
      answer = b;
    }
  }
  ASSERT_NE(answer, nullptr);
  click(answer);
  settle();
  closeScoreboard();

  std::unique_ptr<LocalStorage> fresh = freshStore();
  const EndScore end2 = fresh->endScores().load().at(1);
  EXPECT_EQ(end2.redScore, c.stored ? 1 : 0);
  EXPECT_EQ(end2.yellowScore, c.stored ? 0 : 1);
  EXPECT_EQ(dmPowerPlayEnds(fresh->deliveries().loadShots()), c.callsAfter);
  EXPECT_EQ(dm->pairs()->powerPlayByEnd(), c.callsAfter);
  EXPECT_EQ(screen->session().hammerTeam(),
            c.stored ? QStringLiteral("yellow") : QStringLiteral("red"));
}

const QString kCorrectionRed = QStringLiteral("red");
const QString kCorrectionYellow = QStringLiteral("yellow");

INSTANTIATE_TEST_SUITE_P(
    Answers, DmScoreCorrectionTest,
    ::testing::Values(
        ScoreCorrectionCase{"cancelled", false, nullptr, true, false, {{3, kCorrectionRed}}},
        ScoreCorrectionCase{"callRemoved", false, "removePowerPlay", true, true, {}},
        ScoreCorrectionCase{"callMoved", false, "movePowerPlay", true, true, {{3, kCorrectionYellow}}},
        ScoreCorrectionCase{"yellowCalledAlreadySoOnlyRemoved", true, "removePowerPlay", false, true,
                            {{2, kCorrectionYellow}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora::testing
