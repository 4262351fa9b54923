// A whole mixed-doubles game recorded through the real screen over the real mixed-doubles store,
// then read back by fresh store instances on the same folder.

#include "dm_game_screen_fixture.h"

#include "screens/game/core/dm_lineups.h"
#include "support/event_loop.h"

namespace brumora::testing {
namespace {

TEST_F(DmGameScreenTest, WholeGameWithPowerPlaysExchangesAndPreplacedStones) {
  const AppStrings s = AppLocale::s();
  // Who scores each end: the side that does not score takes the hammer; a blank passes it.
  const std::vector<std::pair<int, int>> scores = {{1, 0}, {0, 1}, {0, 1}, {0, 1},
                                                   {1, 0}, {1, 0}, {0, 0}, {1, 0}};
  for (std::size_t i = 0; i < scores.size(); ++i) {
    dialogs.endScoreAnswers.push_back(
        EndScore{game.id, std::int64_t(i + 1), scores[i].first, scores[i].second});
  }
  // The side asked at shot 1 of each end (none: not asked) and the answer.
  const std::map<int, std::pair<QString, QString>> questions = {
      {2, {QStringLiteral("Falcons"), s.skip()}},
      {3, {QStringLiteral("Comets"), s.rightSide()}},
      {6, {QStringLiteral("Falcons"), s.skip()}},
      {7, {QStringLiteral("Falcons"), s.skip()}}};
  openDm();

  for (int end = 1; end <= 8; ++end) {
    SCOPED_TRACE(::testing::Message() << "end " << end);
    ASSERT_EQ(screen->state().currentEnd, end);
    ASSERT_EQ(screen->state().currentShotNumber, 1);
    if (const auto q = questions.find(end); q != questions.end()) {
      ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(powerPlayAsked()); }));
      EXPECT_TRUE(popup()->view()->findChild<QLabel*>(QStringLiteral("powerPlayText"))
                      ->text()
                      .contains(q->second.first));
      answerPowerPlay(q->second.second);
      // Neither a rebuild nor a resize asks again.
      screen->refresh();
      EXPECT_FALSE(askedAfterFrames());
    } else {
      EXPECT_FALSE(askedAfterFrames());
    }
    if (end == 3) {
      ASSERT_EQ(dm->pairs()->powerPlaySide(), DmPowerPlaySide::right);
      EXPECT_EQ(dm->pairs()->powerPlayByEnd(),
                (std::map<std::int64_t, QString>{{3, QStringLiteral("red")}}));
      ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(meters(staticStone(0).position).x() > 1.2); }));
      EXPECT_NEAR(meters(staticStone(0).position).x(), 1.22, 0.02);
      EXPECT_NEAR(meters(staticStone(1).position).x(), 1.1, 0.02);
    } else {
      EXPECT_NEAR(meters(staticStone(0).position).x(), 0, 0.02);
    }
    if (end == 5) {
      // The exchange scheduled in end 4 took effect at shot 1, was stored and announced.
      EXPECT_EQ(dm->pairs()->red().lead.lastName, QStringLiteral("Smirnov"));
      EXPECT_FALSE(pendingShown());
      EXPECT_EQ(snack(), s.substitutionDone() + QStringLiteral(": Comets"));
    }

    for (int shot = 1; shot <= 10; ++shot) {
      SCOPED_TRACE(::testing::Message() << "shot " << shot);
      ASSERT_EQ(screen->state().currentShotNumber, shot);
      if (end == 1 && shot == 1) {
        // Delivered straight up the centre line: the guard is pushed toward the house.
        const QPointF guard = staticStone(1).position;
        dragDm(activeDmStone(), guard + QPointF(0, dmDiameter() * 0.5));
        EXPECT_LT(staticStone(1).position.y(), guard.y() - 1);
        click(screen->nextShotButton());
        waitForDmBoard();
        continue;
      }
      if (end == 2 && shot == 3) {
        // The guard taken out over the side line.
        const QPointF guard = staticStone(1).position;
        dragDm(guard, QPointF(1, guard.y()));
        ASSERT_FALSE(dialogs.stoneOutRequests.empty());
        EXPECT_TRUE(dialogs.stoneOutRequests.back().isStatic);
        EXPECT_TRUE(staticStone(1).hidden);
      }
      if (end == 4 && shot == 2) {
        exchange({QStringLiteral("red")});
        EXPECT_TRUE(pendingShown());
        EXPECT_EQ(dm->pairs()->red().lead.lastName, QStringLiteral("Petrova"));
      }
      recordDmDelivery(shot);
    }
  }
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(dialogs.endScoreRequests.size() == 8u); }));

  // Deliveries credited to the roles of their end: red, holding the hammer, throws 2 (a lead
  // stone) and 4 in end 4 as on the card and in end 5 exchanged.
  auto requestOf = [this](int end, int shot) {
    for (const ShotDialogRequest& r : dialogs.shotRequests) {
      if (r.endNumber == end && r.shotNumber == shot) return r;
    }
    return ShotDialogRequest{};
  };
  EXPECT_EQ(requestOf(4, 1).playerName, QStringLiteral("Kuznetsova E."));
  EXPECT_EQ(requestOf(4, 2).playerName, QStringLiteral("Petrova A."));
  EXPECT_EQ(requestOf(4, 4).playerName, QStringLiteral("Smirnov I."));
  EXPECT_EQ(requestOf(5, 2).playerName, QStringLiteral("Smirnov I."));
  EXPECT_EQ(requestOf(5, 4).playerName, QStringLiteral("Petrova A."));

  // A fresh start of the application finds everything.
  store.reset();
  dm = nullptr;
  screen = nullptr;
  std::unique_ptr<LocalStorage> fresh = freshStore();
  const std::vector<ShotRecord> shots = fresh->deliveries().loadShots();
  int deliveries = 0;
  for (const ShotRecord& r : shots) deliveries += r.gameId == game.id && r.shotNumber > 0;
  EXPECT_EQ(deliveries, 80);
  const std::map<std::int64_t, QString> markers = dmPowerPlayEnds(shots);
  EXPECT_EQ(markers, (std::map<std::int64_t, QString>{{3, QStringLiteral("red")}}));
  EXPECT_EQ(fresh->endScores().load().size(), 8u);
  const std::vector<StonePosition> positions = fresh->deliveries().loadStonePositionsOfGame(game.id);
  std::set<std::pair<std::int64_t, std::int64_t>> snapshots;
  for (const StonePosition& p : positions) snapshots.emplace(p.endNumber, p.shotNumber);
  EXPECT_EQ(snapshots.size(), 80u);
  const std::optional<DmActiveLineup> lineup = fresh->lineups().loadDm(game.id);
  ASSERT_TRUE(lineup.has_value());
  EXPECT_EQ(lineup->red.lead.lastName, QStringLiteral("Smirnov"));
  EXPECT_EQ(lineup->yellow.lead.lastName, QStringLiteral("Kuznetsova"));
  EXPECT_FALSE(lineup->pendingRed.has_value());
}

}  // namespace
}  // namespace brumora::testing
