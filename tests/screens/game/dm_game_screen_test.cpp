// The mixed-doubles live screen: opening, the pre-placed stones and the power-play question,
// the pairs' exchanges, and the failures of its own writes.

#include "dm_game_screen_fixture.h"

#include "screens/game/core/dm_lineups.h"
#include "screens/game/live_board.h"
#include "screens/review/review_screen.h"
#include "screens/game/widgets/compact_top_bar.h"
#include "screens/game/widgets/game_bar_button.h"
#include "screens/match_summary/match_summary_screen.h"
#include "screens/match_summary/match_summary_sections.h"
#include "board/curling_scoreboard.h"
#include "support/event_loop.h"

#include <map>

namespace brumora::testing {
namespace {

constexpr double kTol = 0.02;  // metres; a pixel on these boards is about 1.4 cm

#define EXPECT_METRES(point, xm, ym)        \
  do {                                      \
    const QPointF m_ = meters(point);       \
    EXPECT_NEAR(m_.x(), (xm), kTol);        \
    EXPECT_NEAR(m_.y(), (ym), kTol);        \
  } while (0)

TEST_F(DmGameScreenTest, NewGameShowsLoadingThenEndOneWithHouseStoneAndGuardAndNoQuestion) {
  dm = GameScreen::push(root->navigator(), dmParams(), env());
  // Before the event loop ran: only the progress indicator.
  EXPECT_FALSE(dm->isBuilt());
  EXPECT_FALSE(dm->pairs()->isLineupReady());
  openDm();
  EXPECT_TRUE(dm->pairs()->isLineupReady());
  EXPECT_EQ(screen->state().currentEnd, 1);
  EXPECT_EQ(screen->state().currentShotNumber, 1);
  EXPECT_EQ(staticStone(0).team, QStringLiteral("yellow"));  // the hammer side, in the house
  EXPECT_METRES(staticStone(0).position, 0, -0.46453);
  EXPECT_EQ(staticStone(1).team, QStringLiteral("red"));  // point2Below
  EXPECT_METRES(staticStone(1).position, 0, 3.95647);
  EXPECT_FALSE(askedAfterFrames());
  // The thrower rule of the pairs: the lead throws delivery 1.
  ASSERT_NE(qobject_cast<CompactTopBar*>(screen->topBar()), nullptr);
  recordDmDelivery(1);
  ASSERT_EQ(dialogs.shotRequests.size(), 1u);
  EXPECT_EQ(dialogs.shotRequests[0].playerName, QStringLiteral("Petrova A."));
  // 1.3 stone diameters below the hog line.
  const QSizeF size = dmBoard()->size();
  EXPECT_NEAR(screen->liveBoard().deliveryPoint(size).y(), size.height() - 0.9 * dmDiameter(), 0.5);
}

TEST_F(DmGameScreenTest, TapsOnTheBoardReachTheShotCallAndTheActiveStone) {
  openDm();
  BoardWidget* b = dmBoard();
  const QPointF broom = geometry().toPixels(-0.5, 0.2);
  QTest::mouseClick(b, Qt::LeftButton, {}, b->toWidget(broom).toPoint());
  QTest::qWait(kDoubleClickMs + 40);
  settle();
  ASSERT_TRUE(screen->delivery().broom().has_value());
  EXPECT_NEAR(screen->delivery().broom()->x(), broom.x(), 1.5);
  // A double tap sends the active stone there.
  const QPointF to = geometry().toPixels(0.3, 1.0);
  QTest::mouseDClick(b, Qt::LeftButton, {}, b->toWidget(to).toPoint());
  settle();
  EXPECT_TRUE(dmBoard()->hasActiveStoneMoved());
}

TEST_F(DmGameScreenTest, ReopenedMidEndAsksNothingAndAppliesNothingPending) {
  storeEnds({score(1, 1, 0), score(2, 1, 0), score(3, 1, 0)}, 5);
  dmStorage->lineups().saveDm(
      game.id, {.red = cardRed, .yellow = cardYellow, .pendingRed = swapDmRoles(cardRed)});
  openDm();
  EXPECT_EQ(screen->state().currentEnd, 4);
  EXPECT_EQ(screen->state().currentShotNumber, 6);
  EXPECT_FALSE(askedAfterFrames());
  EXPECT_TRUE(dm->pairs()->pendingRed().has_value());
  EXPECT_EQ(dm->pairs()->red().lead.lastName, QStringLiteral("Petrova"));
  EXPECT_TRUE(dm->pairs()->endStarted());
  EXPECT_TRUE(qobject_cast<CompactTopBar*>(screen->topBar())->values().substitutionPending);
}

TEST_F(DmGameScreenTest, ReopenedAtShotOneOfALaterEndAsksTheHammerSide) {
  storeEnds({score(1, 1, 0), score(2, 1, 0), score(3, 1, 0)}, 0);
  openDm();
  EXPECT_EQ(screen->state().currentEnd, 4);
  EXPECT_EQ(screen->state().currentShotNumber, 1);
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(powerPlayAsked()); }));
  EXPECT_TRUE(popup()->view()->findChild<QLabel*>(QStringLiteral("powerPlayText"))
                  ->text()
                  .contains(QStringLiteral("Falcons")));
  answerPowerPlay(AppLocale::s().leftSide());
  EXPECT_EQ(dm->pairs()->powerPlaySide(), DmPowerPlaySide::left);
  // point2Below: the guard 1.1 m left, the house stone on the eight-foot ring.
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(std::abs(meters(staticStone(0).position).x() + 1.22) < kTol); }));
  EXPECT_METRES(staticStone(0).position, -1.22, 0.14547);
  EXPECT_METRES(staticStone(1).position, -1.1, 3.95647);
}

TEST_F(DmGameScreenTest, ReopenedInTheEndOfItsMarkerAsksAgainAndSkipDeletesTheMarker) {
  storeEnds({score(1, 0, 1), score(2, 0, 1)}, 0);  // red holds the hammer in end 3
  dmStorage->deliveries().addShot(dmPowerPlayMarker(game.id, 3, QStringLiteral("red")));
  openDm();
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(powerPlayAsked()); }));
  answerPowerPlay(AppLocale::s().skip());
  EXPECT_FALSE(dm->pairs()->powerPlayByEnd().contains(3));
  EXPECT_TRUE(dmPowerPlayEnds(freshStore()->deliveries().loadShots()).empty());
  EXPECT_FALSE(dm->pairs()->powerPlaySide().has_value());
}

TEST_F(DmGameScreenTest, TwoEndChangesBeforeTheStepRunsAskOnce) {
  storeEnds({score(1, 1, 0)}, 0);
  dm = GameScreen::push(root->navigator(), dmParams(), env());
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(dm->isBuilt()); }));
  screen = dm;
  Q_EMIT screen->livePositionChanged(2, 1);
  Q_EMIT screen->livePositionChanged(2, 1);
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(powerPlayAsked()); }));
  answerPowerPlay(AppLocale::s().skip());
  EXPECT_FALSE(askedAfterFrames());
  // Rebuilds and resizes in the same end do not ask again.
  screen->refresh();
  root->resize(800, 600);
  EXPECT_FALSE(askedAfterFrames());
}

// A window resize keeps every stone where it lies on the ice, the pre-placed ones included.
TEST_F(DmGameScreenTest, ResizeKeepsDraggedStonesInPlace) {
  openDm();
  const QPointF into = geometry().toPixels(0.4, 0.3);
  dragDm(activeDmStone(), into);
  const QPointF guardTo = geometry().toPixels(-0.8, 2.5);
  dragDm(staticStone(1).position, guardTo);
  const std::vector<DmStaticStone> before = dmContainer()->statics();
  root->resize(700, 900);
  settle();
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(dmBoard()->width() > 600); }));
  EXPECT_FALSE(dmContainer()->statics() == before);  // worked out for the new size
  EXPECT_METRES(activeDmStone(), 0.4, 0.3);
  EXPECT_METRES(staticStone(1).position, -0.8, 2.5);
  EXPECT_METRES(staticStone(0).position, 0, -0.46453);
  EXPECT_TRUE(dmBoard()->hasActiveStoneMoved());
}

// An undo sets every stone back where the store holds it before the undone delivery, the
// pre-placed ones too: red's guard dragged during the undone delivery 2 and yellow's house stone
// dragged in delivery 3, which was under way. Delivery 2 recorded again stores them there.
TEST_F(DmGameScreenTest, UndoPutsDraggedPrePlacedStonesBackWhereTheStoreHoldsThem) {
  openDm();
  recordDmDelivery(1);
  dragDm(staticStone(1).position, geometry().toPixels(0.8, 2.5));
  recordDmDelivery(2);
  EXPECT_METRES(staticStone(1).position, 0.8, 2.5);
  dragDm(staticStone(0).position, geometry().toPixels(0.9, 0.6));
  EXPECT_METRES(staticStone(0).position, 0.9, 0.6);

  click(screen->undoButton());
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return (screen->state().currentShotNumber) == (2); })) << "screen->state().currentShotNumber == 2";
  waitForDmBoard();
  EXPECT_METRES(staticStone(0).position, 0, -0.46453);
  EXPECT_METRES(staticStone(1).position, 0, 3.95647);

  recordDmDelivery(2);
  std::map<QString, QPointF> stored;
  for (const StonePosition& p : freshStore()->gameStore().loadStonePositionsOfGame(game.id)) {
    if (p.endNumber != 1 || p.shotNumber != 2 || p.stoneNumber) continue;
    ASSERT_TRUE(p.xm && p.ym);
    stored[p.team] = QPointF(*p.xm, *p.ym);
  }
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_NEAR(stored["yellow"].x(), 0, kTol);
  EXPECT_NEAR(stored["yellow"].y(), -0.46453, kTol);
  EXPECT_NEAR(stored["red"].x(), 0, kTol);
  EXPECT_NEAR(stored["red"].y(), 3.95647, kTol);
}

TEST_F(DmGameScreenTest, UndoingTheMarkerClearsTheSide) {
  storeEnds({score(1, 0, 1), score(2, 0, 1)}, 0);
  openDm();
  answerPowerPlay(AppLocale::s().rightSide());
  ASSERT_EQ(dm->pairs()->powerPlaySide(), DmPowerPlaySide::right);
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(meters(staticStone(0).position).x() > 1); }));
  recordDmDelivery(1);
  dialogs.undoAnswer = true;
  click(screen->undoButton());  // delivery 1
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return (screen->state().currentShotNumber) == (1); })) << "screen->state().currentShotNumber == 1";
  EXPECT_EQ(dm->pairs()->powerPlaySide(), DmPowerPlaySide::right);
  click(screen->undoButton());  // the marker
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(!dm->pairs()->powerPlaySide().has_value()); }));
  EXPECT_FALSE(dm->pairs()->powerPlayByEnd().contains(3));
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(std::abs(meters(staticStone(0).position).x()) < kTol); }));
  EXPECT_EQ(screen->state().currentEnd, 3);
}

TEST_F(DmGameScreenTest, ReviewOpensTheMixedDoublesReview) {
  storeEnds({}, 3);
  openDm();
  click(qobject_cast<CompactTopBar*>(screen->topBar())->reviewButton());
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(root->findChild<GameReviewScreen*>() != nullptr); }));
  EXPECT_EQ(root->findChild<GameReviewScreen*>()->discipline(), GameDiscipline::doubleMixed);
}

// ---- The pairs ----

TEST_F(DmGameScreenTest, StoredExchangedLineupIsUsedAsStored) {
  dmStorage->lineups().saveDm(game.id, {.red = swapDmRoles(cardRed), .yellow = cardYellow});
  openDm();
  EXPECT_EQ(dm->pairs()->red().lead.lastName, QStringLiteral("Smirnov"));
  EXPECT_EQ(dm->pairs()->yellow().lead.lastName, QStringLiteral("Kuznetsova"));
  // Opening never writes the lineup back.
  EXPECT_EQ(store->lineupSaves, 0);
}

TEST_F(DmGameScreenTest, WithoutStoredLineupTheLastEndsNamesDecide) {
  storeEnds({score(1, 1, 0)}, 0);
  storeShot(2, 1, QStringLiteral("Smirnov I."));  // the card's second threw red's lead stone
  openDm();
  EXPECT_EQ(dm->pairs()->red().lead.lastName, QStringLiteral("Smirnov"));
  EXPECT_EQ(dm->pairs()->yellow().lead.lastName, QStringLiteral("Kuznetsova"));
}

TEST_F(DmGameScreenTest, ExchangeBeforeTheFirstDeliveryTakesEffectAtOnce) {
  openDm();
  exchange({QStringLiteral("yellow")});
  EXPECT_EQ(dm->pairs()->yellow().lead.lastName, QStringLiteral("Sokolov"));
  EXPECT_FALSE(pendingShown());
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return (snack()) == (AppLocale::s().substitutionDone() + QStringLiteral(": Falcons")); })) << "snack() == AppLocale::s().substitutionDone() + QStringLiteral(\": Falcons\")";
  EXPECT_EQ(freshStore()->lineups().loadDm(game.id)->yellow.lead.lastName,
            QStringLiteral("Sokolov"));
  // Red throws 1, yellow 2 with its new lead.
  recordDmDelivery(1);
  recordDmDelivery(2);
  EXPECT_EQ(dialogs.shotRequests.at(1).playerName, QStringLiteral("Sokolov P."));

  // Exchanged back (now mid-end, so scheduled), then in force at the next end: no notice, as no
  // side differs from the card.
  root->snackBars().hideCurrentSnackBar();
  settle();
  exchange({QStringLiteral("yellow")});
  EXPECT_TRUE(pendingShown());
  for (int shot = 3; shot <= 10; ++shot) recordDmDelivery(shot);
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return (screen->state().currentEnd) == (2); })) << "screen->state().currentEnd == 2";
  QTest::qWait(80);
  settle();
  EXPECT_EQ(dm->pairs()->yellow().lead.lastName, QStringLiteral("Kuznetsova"));
  EXPECT_FALSE(pendingShown());
  EXPECT_TRUE(snack().isEmpty()) << snack().toStdString();
}

// ---- The power play after its call ----

// The game's last end with a power play: the summary that takes the screen's place outlines
// that end as the live scoreboard does.
TEST_F(DmGameScreenTest, SummaryAfterTheLastEndOutlinesItsPowerPlayAsTheLiveScoreboard) {
  // Red scores every end: yellow keeps the hammer into end 8.
  std::vector<EndScore> scores;
  for (int end = 1; end <= 7; ++end) scores.push_back(score(end, 1, 0));
  storeEnds(scores, 0);
  openDm();
  ASSERT_EQ(screen->state().currentEnd, 8);
  answerPowerPlay(AppLocale::s().rightSide());
  const std::map<int, QString> called{{8, QStringLiteral("yellow")}};
  openScoreboard();
  auto* live = root->navigator().currentRoute()->view()->findChild<ScoreboardCard*>();
  ASSERT_NE(live, nullptr);
  EXPECT_EQ(live->scoreboard()->values().powerPlayEnds, called);
  closeScoreboard();

  for (int shot = 1; shot <= 10; ++shot) recordDmDelivery(shot);
  MatchSummaryScreen* summary = nullptr;
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>((summary = qobject_cast<MatchSummaryScreen*>(
                   root->navigator().currentRoute()->view())) != nullptr); }));
  ASSERT_NE(summary->scoreboardSection(), nullptr);
  EXPECT_EQ(summary->scoreboardSection()->scoreboard()->values().powerPlayEnds, called);
}

// Right after the call the marker is the game's last record: undo takes it, not the previous
// end's last delivery and score.
TEST_F(DmGameScreenTest, UndoRightAfterTheCallTakesTheMarker) {
  storeEnds({score(1, 0, 1), score(2, 0, 1)}, 0);  // red holds the hammer in end 3
  openDm();
  answerPowerPlay(AppLocale::s().rightSide());
  ASSERT_EQ(dm->pairs()->powerPlaySide(), DmPowerPlaySide::right);
  dialogs.undoAnswer = true;
  click(screen->undoButton());
  ASSERT_FALSE(dialogs.undoRequests.empty());
  EXPECT_EQ(dialogs.undoRequests.back().endNumber, 3);
  EXPECT_EQ(dialogs.undoRequests.back().shotNumber, 0);
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(!dm->pairs()->powerPlaySide().has_value()); }));
  std::unique_ptr<LocalStorage> fresh = freshStore();
  EXPECT_TRUE(dmPowerPlayEnds(fresh->deliveries().loadShots()).empty());
  EXPECT_EQ(fresh->endScores().load().size(), 2u);
  EXPECT_EQ(fresh->deliveries().loadShots().size(), 20u);
}

// ---- Failures of the screen's own writes ----

TEST_F(DmGameScreenTest, FailedMarkerWriteKeepsThePlacement) {
  storeEnds({score(1, 0, 1), score(2, 0, 1)}, 0);
  store->failing.insert("addMarker");
  openDm();
  answerPowerPlay(AppLocale::s().rightSide());
  EXPECT_FALSE(dm->pairs()->powerPlaySide().has_value());
  EXPECT_TRUE(dm->pairs()->powerPlayByEnd().empty());
  EXPECT_TRUE(snack().startsWith(AppLocale::s().saveFailed())) << snack().toStdString();
  settle();
  EXPECT_METRES(staticStone(0).position, 0, -0.46453);
}

TEST_F(DmGameScreenTest, FailedMarkerDeleteKeepsTheMarkerAndTheMap) {
  storeEnds({score(1, 0, 1), score(2, 0, 1)}, 0);
  dmStorage->deliveries().addShot(dmPowerPlayMarker(game.id, 3, QStringLiteral("red")));
  store->failing.insert("deletePowerPlayMarker");
  openDm();
  answerPowerPlay(AppLocale::s().skip());
  EXPECT_TRUE(dm->pairs()->powerPlayByEnd().contains(3));
  EXPECT_TRUE(snack().startsWith(AppLocale::s().deleteFailed())) << snack().toStdString();
  EXPECT_EQ(dmPowerPlayEnds(freshStore()->deliveries().loadShots()).size(), 1u);
}

TEST_F(DmGameScreenTest, FailedLineupLoadOpensWithTheCard) {
  dmStorage->lineups().saveDm(game.id, {.red = swapDmRoles(cardRed), .yellow = cardYellow});
  store->failing.insert("loadDmActiveLineup");
  openDm();
  EXPECT_EQ(dm->pairs()->red().lead.lastName, QStringLiteral("Petrova"));
  EXPECT_FALSE(askedAfterFrames());
}

TEST_F(DmGameScreenTest, FailedLineupSaveKeepsThePairs) {
  openDm();
  store->failing.insert("saveDmActiveLineup");
  exchange({QStringLiteral("red")});
  EXPECT_EQ(dm->pairs()->red().lead.lastName, QStringLiteral("Petrova"));
  EXPECT_TRUE(snack().startsWith(AppLocale::s().saveFailed())) << snack().toStdString();
  EXPECT_FALSE(freshStore()->lineups().loadDm(game.id).has_value());
}

}  // namespace
}  // namespace brumora::testing
