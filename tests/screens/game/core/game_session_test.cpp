/*
 * Runs a GameSession on an in-memory store and checks that session, store and observer notices
 * agree after every kind of operation. A test first puts rows straight into the store, then opens
 * the session, which reads them and works out the position, and then performs one operation.
 * Failures are arranged with failNext, which names the store call that is to fail with "disk
 * full". Two rules run through the tests: a failed write leaves the game open with what the store
 * holds, and a failed read closes it until it is opened again.
 */
#include "screens/game/core/game_session.h"

#include "support/memory_game_storage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brumora {
namespace {

using testing::MemoryGameStorage;

const QString kGame = QStringLiteral("g1");

// Yellow has the hammer, so red delivers first in end 1 and takes its odd deliveries.
Game game() {
  Game g;
  g.id = kGame;
  g.redTeamName = QStringLiteral("Comets");
  g.yellowTeamName = QStringLiteral("Falcons");
  g.ends = 8;
  g.hammerTeamColor = QStringLiteral("yellow");
  return g;
}

// Five players a side: each side may substitute.
std::vector<Team> teams() {
  Team red{.name = QStringLiteral("Comets")};
  Team yellow{.name = QStringLiteral("Falcons")};
  // The fifth player is the reserve that the substitution tests bring in.
  for (int i = 1; i <= 5; ++i) {
    red.players << Player{QStringLiteral("Red"), QStringLiteral("R%1").arg(i), i};
    yellow.players << Player{QStringLiteral("Yellow"), QStringLiteral("Y%1").arg(i), i};
  }
  return {red, yellow};
}

ShotRecord shot(std::int64_t end, std::int64_t number, const QString& team) {
  ShotRecord s;
  s.gameId = kGame;
  s.endNumber = end;
  s.shotNumber = number;
  s.team = team;
  return s;
}

// A snapshot in these tests holds one stone, so stoneNumber can stay 1. The shot number and x tell
// which delivery a snapshot belongs to.
StonePosition stone(std::int64_t end, std::int64_t number, const QString& team, double x) {
  StonePosition p;
  p.gameId = kGame;
  p.endNumber = end;
  p.shotNumber = number;
  p.team = team;
  p.stoneNumber = 1;
  p.x = x;
  p.y = 0.5;
  return p;
}

EndScore score(std::int64_t end, std::int64_t red, std::int64_t yellow) {
  EndScore e;
  e.gameId = kGame;
  e.endNumber = end;
  e.redScore = red;
  e.yellowScore = yellow;
  return e;
}

// What the session told, in order: "changed:<flags>", "delivery e.s", "scored e",
// "undone e.s", "shotsRead n", "stonesRead n".
class NoticeLog : public GameSessionObserver {
 public:
  // The flags add up over all notices since clear(), so a test can ask whether a change was told
  // at all, while the log keeps the order.
  void sessionChanged(SessionChanges what) override {
    changes |= what;
    log.push_back("changed:" + std::to_string(what.toInt()));
  }
  void deliveryAdded(const ShotRecord& s) override {
    log.push_back("delivery " + std::to_string(s.endNumber) + "." + std::to_string(s.shotNumber));
  }
  void endScored(const EndScore& e) override {
    log.push_back("scored " + std::to_string(e.endNumber));
  }
  void deliveryUndone(const ShotRecord& s) override {
    log.push_back("undone " + std::to_string(s.endNumber) + "." + std::to_string(s.shotNumber));
  }
  void shotsRead(const std::vector<ShotRecord>& shots) override {
    log.push_back("shotsRead " + std::to_string(shots.size()));
  }
  void stonesRead(const std::vector<StonePosition>& stones) override {
    log.push_back("stonesRead " + std::to_string(stones.size()));
  }

  // The named notices only, without the change flags.
  [[nodiscard]] std::vector<std::string> events() const {
    std::vector<std::string> out;
    for (const std::string& e : log) {
      // rfind with position 0 can match only at the start of the string, so this is a prefix test.
      if (e.rfind("changed:", 0) != 0) out.push_back(e);
    }
    return out;
  }
  // Both parts are reset together; flags left from the opening would otherwise make later flag
  // checks pass wrongly.
  void clear() {
    log.clear();
    changes = {};
  }

  std::vector<std::string> log;
  SessionChanges changes;
};

class GameSessionTest : public ::testing::Test {
 protected:
  GameSession& open(SessionRules rules = {}) {
    // The store is a member of the fixture, so the shared_ptr gets a deleter that does nothing;
    // the default one would delete an object that was not made with new.
    session = std::make_unique<GameSession>(
        std::shared_ptr<GameStore>(&storage, [](GameStore*) {}), game(), teams(), rules);
    session->addObserver(&notices);
    session->open();
    // Opening sends notices and calls the store itself. Both records are emptied here, so a test
    // sees only what its own operation caused. Rows must be in the store before this helper runs,
    // and failNext is called after it, or the failure would hit the opening.
    notices.clear();
    storage.clearCalls();
    return *session;
  }
  // Stores every delivery of an end up to `last` (red delivers first: yellow has the hammer).
  void storeEnd(std::int64_t end, std::int64_t last) {
    // With last = 0 nothing is stored, which gives the case of a game's first delivery.
    for (std::int64_t n = 1; n <= last; ++n) {
      storage.shots.push_back(
          shot(end, n, n % 2 == 1 ? QStringLiteral("red") : QStringLiteral("yellow")));
      // Every delivery gets a snapshot of its own, with x growing by 0.1, so the board after any
      // delivery can be told from the others.
      storage.positions.push_back(stone(end, n, QStringLiteral("red"), 0.1 * static_cast<double>(n)));
    }
  }
  // Records the delivery in play with one stone at `x`.
  std::optional<QString> record(double x = 0.5) {
    // The state is a reference that moves on with the recording, but shot and stone are both built
    // from it before the call. The result is empty on success and holds the error text on failure,
    // hence the ASSERT_FALSE(record()) in the tests.
    const GameState& at = session->state();
    ShotRecord r = shot(at.currentEnd, at.currentShotNumber, at.currentTeam);
    return session->recordDelivery(r, {stone(at.currentEnd, at.currentShotNumber, at.currentTeam, x)});
  }

  // Members are destroyed in reverse order: the session goes first, while the store and the
  // observer it points to still exist. Keep it declared last.
  MemoryGameStorage storage;
  NoticeLog notices;
  std::unique_ptr<GameSession> session;
};

// ---- Opening ----

TEST_F(GameSessionTest, OpeningReadsThePositionItsStonesScoresAndLineups) {
  storeEnd(1, 16);
  storage.endScores.push_back(score(1, 2, 0));  // red scored: red delivers first in end 2
  storeEnd(2, 3);
  // The stored lineup is the fifth player alone. It differs from the lineup the team opens with,
  // so red counts as substituted.
  storage.lineups[kGame] = {{QStringLiteral("red"), {teams()[0].players[4]}}};
  GameSession& s = open();

  EXPECT_TRUE(s.isOpened());
  EXPECT_TRUE(s.canRecord());
  // 16 deliveries of end 1 and 3 of end 2. End 1 has its score, so play stands at delivery 4 of
  // end 2, an even one, which belongs to yellow because red delivers first.
  EXPECT_EQ(s.shots().size(), 19U);
  EXPECT_EQ(s.state().currentEnd, 2);
  EXPECT_EQ(s.state().currentShotNumber, 4);
  EXPECT_EQ(s.state().currentTeam, QStringLiteral("yellow"));
  EXPECT_EQ(s.redTotal(), 2);
  // The board stands on the stones stored after the last delivery of the end in play.
  ASSERT_EQ(s.positions().list.size(), 1U);
  EXPECT_EQ(s.positions().list.front().shotNumber, 3);
  EXPECT_EQ(s.lineups().activeRed.size(), 1);
  EXPECT_TRUE(s.lineups().redSubstituted);
}

TEST_F(GameSessionTest, AFailedReadKeepsTheGameClosedUntilItOpensAgain) {
  storeEnd(1, 2);
  storage.failNext("loadShots");
  // Built by hand because the open() helper clears the notices, and the opening flag checked below
  // would be lost.
  session = std::make_unique<GameSession>(
      std::shared_ptr<GameStore>(&storage, [](GameStore*) {}), game(), teams(), SessionRules{});
  session->addObserver(&notices);
  session->open();

  EXPECT_FALSE(session->isOpened());
  EXPECT_EQ(session->openError(), QStringLiteral("disk full"));
  EXPECT_FALSE(session->canRecord());
  EXPECT_TRUE(notices.changes.testFlag(SessionChange::opening));

  // Drops the error before the second try. The arranged failure was used up by the first try, so
  // this time the shots are read.
  session->prepareReopen();
  EXPECT_FALSE(session->openError());
  session->open();
  EXPECT_TRUE(session->canRecord());
  EXPECT_EQ(session->shots().size(), 2U);
  EXPECT_EQ(session->state().currentShotNumber, 3);
}

// ---- Recording ----

struct RecordCase {
  const char* name;
  std::int64_t shotsPerEnd;
  std::int64_t storedBefore;  // deliveries of end 1 already stored
  // The position expected after the delivery.
  std::int64_t endAfter;
  std::int64_t shotAfter;
};

class RecordTest : public GameSessionTest, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(RecordTest, ADeliveryIsStoredWithItsSnapshotAndThePositionMovesOn) {
  const RecordCase& c = GetParam();
  storeEnd(1, c.storedBefore);
  GameSession& s = open({.shotsPerEnd = c.shotsPerEnd});
  // Kept to show that the board was set anew: the revision must grow with the recording.
  const std::uint64_t revision = s.positions().revision;

  ASSERT_FALSE(record(0.7));

  // The shot is written before its stones. If the second write fails, the store keeps a shot
  // without a snapshot, a state that recording the delivery again has to repair.
  EXPECT_EQ(storage.writes(), std::vector<std::string>({"addShot", "replaceStonePositions"}));
  EXPECT_EQ(storage.snapshotOf(kGame, 1, c.storedBefore + 1).size(), 1U);
  EXPECT_EQ(s.shots().size(), static_cast<std::size_t>(c.storedBefore + 1));
  EXPECT_EQ(s.state().currentEnd, c.endAfter);
  EXPECT_EQ(s.state().currentShotNumber, c.shotAfter);
  EXPECT_GT(s.positions().revision, revision);
  EXPECT_DOUBLE_EQ(s.positions().list.front().x, 0.7);
  EXPECT_EQ(notices.events(),
            std::vector<std::string>({"delivery 1." + std::to_string(c.storedBefore + 1)}));
  EXPECT_TRUE(notices.changes.testFlag(SessionChange::shots));
  EXPECT_TRUE(notices.changes.testFlag(SessionChange::stones));
  // With 6 stored, delivery 7 moves the position to 8 and the flag is set. With 15 stored,
  // delivery 16 leaves it at 16, and the flag must stay away.
  EXPECT_EQ(notices.changes.testFlag(SessionChange::position), c.shotAfter != c.storedBefore + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordTest,
    ::testing::Values(RecordCase{"FirstDelivery", 16, 0, 1, 2},
                      RecordCase{"MidEnd", 16, 6, 1, 8},
                      // The end's last delivery: the position waits for the end's score.
                      RecordCase{"LastOfClassicEnd", 16, 15, 1, 16},
                      RecordCase{"LastOfMixedDoublesEnd", 10, 9, 1, 10}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameSessionTest, ScoringTheEndMovesToTheNextEndWithTheScorerDeliveringFirst) {
  storeEnd(1, 16);
  GameSession& s = open();
  // All 16 deliveries are stored but the end has no score, so the position is held at the last one
  // until scoreEnd.
  ASSERT_EQ(s.state().currentShotNumber, 16);

  ASSERT_FALSE(s.scoreEnd(score(1, 0, 3)));

  EXPECT_EQ(storage.endScores.size(), 1U);
  EXPECT_EQ(s.yellowTotal(), 3);
  EXPECT_EQ(s.state().currentEnd, 2);
  EXPECT_EQ(s.state().currentShotNumber, 1);
  EXPECT_EQ(s.state().currentTeam, QStringLiteral("yellow"));
  EXPECT_EQ(notices.events(), std::vector<std::string>({"scored 1"}));
  EXPECT_TRUE(notices.changes.testFlag(SessionChange::endScores));
  EXPECT_TRUE(notices.changes.testFlag(SessionChange::position));
}

// End 1 corrected while end 2 is under way at shot 4 (red scored end 1, so red delivered first).
struct CorrectionCase {
  const char* name;
  EndScore corrected;
  // The side expected to throw delivery 4 of end 2 once the score is corrected.
  const char* toDeliver;
  bool stonesRead;
};

class EarlierEndCorrectionTest : public GameSessionTest,
                                 public ::testing::WithParamInterface<CorrectionCase> {};

TEST_P(EarlierEndCorrectionTest, StonesAreReadAgainWhenTheSideToDeliverChanges) {
  const CorrectionCase& c = GetParam();
  storeEnd(1, 16);
  storage.endScores.push_back(score(1, 2, 0));
  storeEnd(2, 3);
  GameSession& s = open();
  ASSERT_EQ(s.state().currentTeam, QStringLiteral("yellow"));
  const std::uint64_t revision = s.positions().revision;

  // End 1 already has a score, so this replaces it; the end in play and its delivery number must
  // not move.
  ASSERT_FALSE(s.scoreEnd(c.corrected));

  EXPECT_EQ(s.state().currentEnd, 2);
  EXPECT_EQ(s.state().currentShotNumber, 4);
  // Delivery 4 belongs to the side that does not start the end. Corrected to 0:1, yellow scored
  // end 1 and starts end 2, so the even deliveries pass to red.
  EXPECT_EQ(s.state().currentTeam, QString::fromLatin1(c.toDeliver));
  std::vector<std::string> expected{"scored 1"};
  if (c.stonesRead) expected.push_back("stonesRead 1");
  EXPECT_EQ(notices.events(), expected);
  // The revision changes exactly when the stones are read again. The list itself looks the same in
  // both cases, so only the revision and the notice tell them apart.
  EXPECT_EQ(s.positions().revision != revision, c.stonesRead);
  ASSERT_EQ(s.positions().list.size(), 1U);
  EXPECT_EQ(s.positions().list[0].shotNumber, 3);
  EXPECT_EQ(s.shots().size(), 19U);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EarlierEndCorrectionTest,
    ::testing::Values(CorrectionCase{"HammerPasses", score(1, 0, 1), "red", true},
                      // A blank end keeps the hammer in classic play: red delivers first in
                      // end 2 as it did in end 1, as when it scored.
                      CorrectionCase{"BlankEnd", score(1, 0, 0), "yellow", false},
                      CorrectionCase{"SameScorer", score(1, 3, 0), "yellow", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameSessionTest, StonesNotReadAfterACorrectionCloseTheGame) {
  storeEnd(1, 16);
  storage.endScores.push_back(score(1, 2, 0));
  storeEnd(2, 3);
  GameSession& s = open();
  // The corrected score is written before this read fails. scoreEnd therefore reports no error,
  // and the failure shows in openError and canRecord instead.
  storage.failNext("loadStonePositions");

  EXPECT_FALSE(s.scoreEnd(score(1, 0, 1)));
  EXPECT_EQ(storage.endScores.back().yellowScore, 1);
  EXPECT_FALSE(s.canRecord());
  EXPECT_EQ(s.openError(), QStringLiteral("disk full"));
}

TEST_F(GameSessionTest, AScoreStoredButNotReadBackClosesTheGame) {
  storeEnd(1, 16);
  GameSession& s = open();
  // As with the stones above, the write went through, so scoreEnd returns no error. The session
  // cannot tell the totals and position without the scores, and it closes.
  storage.failNext("loadEndScores");

  EXPECT_FALSE(s.scoreEnd(score(1, 1, 0)));
  EXPECT_EQ(storage.endScores.size(), 1U);
  EXPECT_FALSE(s.canRecord());
  EXPECT_EQ(s.openError(), QStringLiteral("disk full"));
}

// A delivery recorded again after a failed write replaces the shot the store kept.
TEST_F(GameSessionTest, ADeliveryRecordedAgainReplacesTheOneTheStoreKept) {
  storeEnd(1, 4);
  GameSession& s = open();
  // Lets addShot through and stops the second write, which leaves delivery 5 in the store without
  // stones.
  storage.failNext("replaceStonePositions");

  EXPECT_EQ(record(0.2), QStringLiteral("disk full"));
  // The store holds the shot without its snapshot: the list shows it, the position stays.
  EXPECT_EQ(s.shots().size(), 5U);
  EXPECT_EQ(s.state().currentShotNumber, 5);

  // The position stayed at 5, so this records the same delivery. Both lists still hold 5 shots
  // afterwards: it was replaced, not added a second time.
  ASSERT_FALSE(record(0.3));
  EXPECT_EQ(storage.shots.size(), 5U);
  EXPECT_EQ(s.shots().size(), 5U);
  EXPECT_EQ(storage.snapshotOf(kGame, 1, 5).size(), 1U);
  EXPECT_EQ(s.state().currentShotNumber, 6);
}

// ---- Failed writes keep what is stored ----

struct FailedWriteCase {
  const char* name;
  const char* failing;
  // 0: record the delivery in play, 1: score end 1, 2: undo the last delivery
  int operation;
  // What the session must hold after the failure: its shots, its end scores and the delivery
  // number in play.
  std::size_t shotsAfter;
  std::size_t scoresAfter;
  std::int64_t shotAfter;
};

class FailedWriteTest : public GameSessionTest,
                        public ::testing::WithParamInterface<FailedWriteCase> {};

TEST_P(FailedWriteTest, TheSessionHoldsWhatTheStoreHolds) {
  const FailedWriteCase& c = GetParam();
  storeEnd(1, 16);
  // Undo needs the score as well, because it then has two things to remove and can fail halfway.
  // Scoring needs it absent. For a recording, the score moves play to end 2, where three more
  // deliveries make 19 shots with delivery 4 next.
  if (c.operation == 0 || c.operation == 2) storage.endScores.push_back(score(1, 1, 0));
  if (c.operation == 0) storeEnd(2, 3);
  GameSession& s = open();
  // Set only after opening, so that the failure meets the operation and not a read or write before
  // it.
  storage.failNext(c.failing);

  std::optional<QString> failed;
  switch (c.operation) {
    case 0: failed = record(); break;
    case 1: failed = s.scoreEnd(score(1, 1, 0)); break;
    default: failed = s.undoLastDelivery(); break;
  }

  EXPECT_EQ(failed, QStringLiteral("disk full"));
  // A failed write does not close the game, unlike a failed read: the user can try again.
  EXPECT_TRUE(s.canRecord());
  EXPECT_EQ(s.shots().size(), c.shotsAfter);
  EXPECT_EQ(s.endScores().size(), c.scoresAfter);
  // For both undo cases this is 1: the score is in place again or was never removed, so play still
  // stands at the first delivery of end 2.
  EXPECT_EQ(s.state().currentShotNumber, c.shotAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedWriteTest,
    ::testing::Values(FailedWriteCase{"DeliveryNotStored", "addShot", 0, 19, 1, 4},
                      FailedWriteCase{"ScoreNotStored", "upsertEndScore", 1, 16, 0, 16},
                      // The undo of an end's last delivery is one step: the score taken
                      // first is put back when the shot stays, and nothing goes when the score
                      // cannot.
                      FailedWriteCase{"ShotNotRemoved", "deleteShot", 2, 16, 1, 1},
                      FailedWriteCase{"ScoreNotRemoved", "deleteEndScore", 2, 16, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Undo ----

struct UndoCase {
  const char* name;
  std::int64_t stored;  // deliveries of end 1
  bool scored;          // end 1 has its score
  // The delivery to be played again after the undo.
  std::int64_t shotAfter;
  std::size_t stonesAfter;
};

class UndoTest : public GameSessionTest, public ::testing::WithParamInterface<UndoCase> {};

TEST_P(UndoTest, TheLastDeliveryGoesAndTheBoardStandsOnTheOneBefore) {
  const UndoCase& c = GetParam();
  storeEnd(1, c.stored);
  if (c.scored) storage.endScores.push_back(score(1, 0, 1));
  GameSession& s = open();

  ASSERT_FALSE(s.undoLastDelivery());

  EXPECT_EQ(storage.shots.size(), static_cast<std::size_t>(c.stored - 1));
  // In the scored case the end's score must go with its last delivery, which brings play back from
  // end 2 to delivery 16 of end 1.
  EXPECT_TRUE(storage.endScores.empty());
  EXPECT_EQ(s.endScores().size(), 0U);
  EXPECT_EQ(s.state().currentEnd, 1);
  EXPECT_EQ(s.state().currentShotNumber, c.shotAfter);
  // Undoing the game's first delivery leaves an empty board; otherwise the one stone of the
  // delivery before is shown.
  EXPECT_EQ(s.positions().list.size(), c.stonesAfter);
  const std::string undone = "undone 1." + std::to_string(c.stored);
  // The removed delivery is told first, then the lists as read again, so an observer learns what
  // went before it gets the new state.
  EXPECT_EQ(notices.events(),
            std::vector<std::string>({undone, "shotsRead " + std::to_string(c.stored - 1),
                                      "stonesRead " + std::to_string(c.stonesAfter)}));
}

INSTANTIATE_TEST_SUITE_P(Cases, UndoTest,
                         ::testing::Values(UndoCase{"MidEnd", 5, false, 5, 1},
                                           UndoCase{"FirstOfTheGame", 1, false, 1, 0},
                                           UndoCase{"LastOfAScoredEnd", 16, true, 16, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Shots edited elsewhere ----

TEST_F(GameSessionTest, ShotsEditedElsewhereAreReadAgainAndThePositionFollows) {
  storeEnd(1, 4);
  GameSession& s = open();
  // Changes the rows behind the session's back: delivery 4 goes and delivery 3 gets a note. Until
  // rereadAfterEdit the session still holds the four shots it read at opening.
  storage.shots.pop_back();
  storage.shots.back().note = QStringLiteral("edited");

  s.rereadAfterEdit();

  EXPECT_EQ(s.shots().size(), 3U);
  EXPECT_EQ(s.shots().back().note, QStringLiteral("edited"));
  EXPECT_EQ(s.state().currentShotNumber, 4);
  EXPECT_EQ(notices.events(), std::vector<std::string>({"shotsRead 3", "stonesRead 1"}));
}

// ---- Substitutions ----

struct SubstitutionCase {
  const char* name;
  // Passed straight to substitute. Every case opens an unplayed game, so this argument, not the
  // position, decides whether the change waits.
  bool midEnd;
  bool saveFails;
  bool activeChanged;
  bool pending;
  // The store calls expected. A call that failed is listed too, as the last case shows.
  std::vector<std::string> writes;
};

class SubstitutionTest : public GameSessionTest,
                         public ::testing::WithParamInterface<SubstitutionCase> {};

TEST_P(SubstitutionTest, ASubstitutionAppliesAtAnEndsStartAndWaitsMidEnd) {
  const SubstitutionCase& c = GetParam();
  GameSession& s = open();
  ASSERT_TRUE(s.canSubstitute());
  if (c.saveFails) storage.failNext("saveActiveLineups");
  // Players 2 to 5: the first one leaves, the reserve comes in, and the side still has four.
  QList<Player> red = teams()[0].players.mid(1, 4);

  const std::optional<QString> failed =
      s.substitute({{QStringLiteral("red"), red}}, c.midEnd);

  EXPECT_EQ(failed.has_value(), c.saveFails);
  EXPECT_EQ(storage.writes(), c.writes);
  // When saving fails, the active lineup must stay as it was and nothing may be left pending, so
  // the screen does not show a change the store lacks.
  EXPECT_EQ(s.lineups().activeRed == red, c.activeChanged);
  EXPECT_EQ(s.lineups().redSubstituted, c.activeChanged);
  EXPECT_EQ(s.lineups().pendingRed.has_value(), c.pending);
  // Expected in all three cases, even when saving failed and the lineups are unchanged.
  EXPECT_TRUE(notices.changes.testFlag(SessionChange::lineups));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SubstitutionTest,
    ::testing::Values(
        SubstitutionCase{"AtTheEndsStart", false, false, true, false, {"saveActiveLineups"}},
        SubstitutionCase{"MidEndWaits", true, false, false, true, {}},
        // What is shown is what is stored.
        SubstitutionCase{"NotStored", false, true, false, false, {"saveActiveLineups"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameSessionTest, AScheduledSubstitutionIsStoredWhenTheNextEndStarts) {
  storeEnd(1, 16);
  GameSession& s = open();
  QList<Player> yellow = teams()[1].players.mid(1, 4);
  ASSERT_FALSE(s.substitute({{QStringLiteral("yellow"), yellow}}, true));
  // Scoring moves play to end 2 but leaves the change pending. Applying it is a separate call that
  // the session's user makes when the next end starts.
  ASSERT_FALSE(s.scoreEnd(score(1, 1, 0)));
  storage.clearCalls();

  std::optional<QString> failed;
  // The return value tells whether a scheduled change was there to apply; a failure to store it
  // comes back through the argument.
  EXPECT_TRUE(s.applyPendingSubstitutions(&failed));
  EXPECT_FALSE(failed);
  EXPECT_EQ(s.lineups().activeYellow, yellow);
  EXPECT_FALSE(s.lineups().hasPending());
  EXPECT_EQ(storage.lineups[kGame][QStringLiteral("yellow")], yellow);
  // Nothing scheduled: nothing stored.
  storage.clearCalls();
  EXPECT_FALSE(s.applyPendingSubstitutions(&failed));
  EXPECT_TRUE(storage.writes().empty());
}

// ---- Finishing ----

TEST_F(GameSessionTest, FinishingStoresTheGameCompletedWithItsFinalScore) {
  // finish updates the stored game, so the game is put there first. The count of 1 below shows
  // that no second one was added.
  storage.games.push_back(game());
  storage.endScores = {score(1, 2, 0), score(2, 0, 1)};
  GameSession& s = open();

  Game finished;
  ASSERT_FALSE(s.finish(&finished));

  ASSERT_EQ(storage.games.size(), 1U);
  EXPECT_EQ(storage.games.front().status, GameStatus::completed);
  EXPECT_EQ(finished.status, GameStatus::completed);
  // Only the stored game and the returned copy are completed. The session's own game keeps its
  // status.
  EXPECT_EQ(s.game().status, game().status);

  storage.failNext("updateGame");
  // The argument is optional, and finishing again is allowed. The failed update comes back as the
  // error text.
  EXPECT_EQ(s.finish(), QStringLiteral("disk full"));
}

}  // namespace
}  // namespace brumora
