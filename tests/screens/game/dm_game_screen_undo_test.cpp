// Mixed doubles: undo back across an end and within a power-play end, through the real screen
// over the real mixed-doubles store, also with the game closed and read again in between.

#include "dm_game_screen_fixture.h"
#include "support/event_loop.h"

#include <map>

namespace brumora::testing {
namespace {

class DmUndoTest : public DmGameScreenTest, public ::testing::WithParamInterface<bool> {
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
};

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
