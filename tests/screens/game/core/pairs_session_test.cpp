/*
 * Drives a PairsSession for one mixed-doubles game over an in-memory store and checks that what
 * the session shows stays in step with what the store holds, also when a read or write fails. The
 * fixture shares the store with the session, so a test can make an operation fail after the
 * session is open. A test restores the lineup first, then feeds positions through onPosition and
 * runs the step it asks for, markStarted or beginEnd, by its own call. Exchanges and power play
 * answers go through the same session and are compared with the store afterwards.
 */
#include "screens/game/core/pairs_session.h"

#include "models/dm_power_play.h"
#include "screens/game/core/dm_lineups.h"
#include "models/shot_record.h"
#include "storage/memory_game_store.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

namespace brumora {
namespace {

const QString kPairsGame = QStringLiteral("dm1");
const QString kRed = QStringLiteral("red");
const QString kYellow = QStringLiteral("yellow");

// A mixed-doubles store in memory whose named operations fail.
class FailingStore : public MemoryGameStore {
 public:
  FailingStore() : MemoryGameStore(GameDiscipline::doubleMixed) {}
  // Names passed to check() that throw from now on. Assigning a new set replaces the old one, and
  // a name that no override checks has no effect.
  std::set<std::string> failing;
  // Counts writes that got past the check, so a failed save leaves it unchanged.
  int lineupSaves = 0;

  std::optional<DmActiveLineup> loadDmActiveLineup(const QString& gameId) override {
    // In these overrides the check comes before the base call, so a failing operation leaves the
    // stored data as it was.
    check("loadLineup");
    return MemoryGameStore::loadDmActiveLineup(gameId);
  }
  void saveDmActiveLineup(const QString& gameId, const DmActiveLineup& lineup) override {
    check("saveLineup");
    ++lineupSaves;
    MemoryGameStore::saveDmActiveLineup(gameId, lineup);
  }
  void addShot(const ShotRecord& shot) override {
    check("addShot");
    MemoryGameStore::addShot(shot);
  }
  void deletePowerPlayMarker(const QString& gameId, std::int64_t endNumber) override {
    check("deleteMarker");
    MemoryGameStore::deletePowerPlayMarker(gameId, endNumber);
  }

 private:
  void check(const std::string& op) const {
    // Tests compare this text with the error the session hands back, so the two have to change
    // together.
    if (failing.contains(op)) throw std::runtime_error("disk full");
  }
};

DmTeam pair(const QString& name, const QString& lead, const QString& second) {
  return DmTeam{.name = name,
                .lead = DmPlayer{lead, QStringLiteral("L")},
                .second = DmPlayer{second, QStringLiteral("S")}};
}

ShotRecord delivery(std::int64_t end, std::int64_t number, const QString& player = {}) {
  ShotRecord s;
  s.gameId = kPairsGame;
  s.endNumber = end;
  s.shotNumber = number;
  // Odd stones are red and even ones yellow: of shots 1 to 10, red gets 1, 3, 5, 7 and 9.
  s.team = number % 2 == 1 ? kRed : kYellow;
  s.playerName = player;
  s.shotCategory = QStringLiteral("draw");
  return s;
}

// A pair as the tests compare it: its name and who plays lead and second.
QString roles(const DmTeam& t) {
  // The order matters: a pair with its roles exchanged gives a different string although the
  // players are the same.
  return t.name + QLatin1Char(':') + t.lead.fullName() + QLatin1Char('/') + t.second.fullName();
}
std::optional<QString> roles(const std::optional<DmTeam>& t) {
  // An absent pair stays absent, so it does not compare equal to a present one.
  return t ? std::optional<QString>(roles(*t)) : std::nullopt;
}

class PairsSessionTest : public ::testing::Test {
 protected:
  PairsSession open() {
    PairsSession s(store, kPairsGame, cardRed, cardYellow);
    // Restoring must report no error here, so the test that fails the read builds its session by
    // hand instead of calling open().
    EXPECT_FALSE(s.restoreLineup().has_value());
    return s;
  }

  std::shared_ptr<FailingStore> store = std::make_shared<FailingStore>();
  DmTeam cardRed = pair(QStringLiteral("Comets"), QStringLiteral("Anna"), QStringLiteral("Ivan"));
  DmTeam cardYellow = pair(QStringLiteral("Falcons"), QStringLiteral("Elena"), QStringLiteral("Pavel"));
};

TEST_F(PairsSessionTest, StoredLineupWithTheCardsPlayersIsTakenAsStored) {
  const DmActiveLineup stored{.red = swapDmRoles(cardRed),
                              .yellow = cardYellow,
                              .pendingYellow = swapDmRoles(cardYellow)};
  // Stored before open(), because the session reads it in restoreLineup().
  store->saveDmActiveLineup(kPairsGame, stored);
  PairsSession s = open();
  EXPECT_TRUE(s.isLineupReady());
  EXPECT_EQ(roles(s.red()), roles(stored.red));
  EXPECT_EQ(roles(s.pendingYellow()), roles(stored.pendingYellow));
  EXPECT_TRUE(s.substitutionPending());
  // The exchanged lead throws the second's stones now.
  EXPECT_EQ(s.playerName(kRed, 3), dmPlayerNameForShot(swapDmRoles(cardRed), 3));
  // Yellow is not listed: its exchange is still pending, and its current pair matches the card.
  EXPECT_EQ(s.swappedTeamNames(), QStringList{QStringLiteral("Comets")});
}

TEST_F(PairsSessionTest, FailedLineupReadOpensWithTheCard) {
  // The stored red pair differs from the card, so the checks below can tell a fall back to the
  // card from a successful read.
  store->saveDmActiveLineup(kPairsGame, {.red = swapDmRoles(cardRed), .yellow = cardYellow});
  store->failing = {"loadLineup"};
  PairsSession s(store, kPairsGame, cardRed, cardYellow);
  // A failed read is returned as text and does not throw; the session becomes ready all the same.
  const std::optional<QString> error = s.restoreLineup();
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(*error, QStringLiteral("disk full"));
  EXPECT_TRUE(s.isLineupReady());
  EXPECT_EQ(roles(s.red()), roles(cardRed));
  EXPECT_FALSE(s.substitutionPending());
}

struct ExchangeCase {
  const char* name;
  bool immediate;
  bool failing;
};

class PairsExchangeTest : public PairsSessionTest,
                          public ::testing::WithParamInterface<ExchangeCase> {};

// At once the pairs change, else they wait for the next end; a failed write changes neither.
TEST_P(PairsExchangeTest, ExchangeIsStoredFirst) {
  const ExchangeCase& c = GetParam();
  PairsSession s = open();
  if (c.failing) store->failing = {"saveLineup"};
  const DmTeam swapped = swapDmRoles(cardRed);
  if (c.failing) {
    EXPECT_THROW(s.exchange(swapped, cardYellow, c.immediate), std::runtime_error);
  } else {
    s.exchange(swapped, cardYellow, c.immediate);
  }
  const bool changed = !c.failing;
  // The pair in play changes only for an immediate exchange that was stored. In atOnceFailed,
  // changed is false, so red must still be the card's pair.
  EXPECT_EQ(roles(s.red()), roles(changed && c.immediate ? swapped : cardRed));
  EXPECT_EQ(s.pendingRed().has_value(), changed && !c.immediate);
  // Just saveLineup is made to fail, so this read works in the failed cases too.
  const std::optional<DmActiveLineup> stored = store->loadDmActiveLineup(kPairsGame);
  // The store starts empty and restoring leaves it so, which means a lineup found here comes from
  // the exchange.
  EXPECT_EQ(stored.has_value(), changed);
  if (stored) {
    EXPECT_EQ(roles(stored->red), roles(s.red()));
    EXPECT_EQ(roles(stored->pendingRed), roles(s.pendingRed()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Exchanges, PairsExchangeTest,
    ::testing::Values(ExchangeCase{"atOnce", true, false}, ExchangeCase{"nextEnd", false, false},
                      ExchangeCase{"atOnceFailed", true, true},
                      ExchangeCase{"nextEndFailed", false, true}),
    [](const ::testing::TestParamInfo<ExchangeCase>& info) { return std::string(info.param.name); });

TEST_F(PairsSessionTest, PendingPairsTakeOverWhenTheNextEndBeginsOnce) {
  PairsSession s = open();
  // The session asks for the start to be marked; the caller confirms it with markStarted().
  EXPECT_TRUE(s.onPosition(1, 2).markStarted);
  s.markStarted();
  s.exchange(swapDmRoles(cardRed), cardYellow, /*immediate=*/false);
  // Moving on reports the change of end, and the waiting pairs take over in the beginEnd() call
  // that follows.
  const DmEndSteps steps = s.onPosition(2, 1);
  EXPECT_TRUE(steps.endChange);
  const PairsSession::EndBegun begun = s.beginEnd(2);
  EXPECT_TRUE(begun.begun);
  EXPECT_TRUE(begun.pairsApplied);
  EXPECT_EQ(roles(s.red()), roles(swapDmRoles(cardRed)));
  EXPECT_FALSE(s.substitutionPending());
  // The new end begins unmarked, although end 1 had been marked as started.
  EXPECT_FALSE(s.endStarted());
  EXPECT_EQ(roles(store->loadDmActiveLineup(kPairsGame)->red), roles(swapDmRoles(cardRed)));
  // A second change to the same end before its step ran: nothing twice.
  const int saves = store->lineupSaves;
  EXPECT_FALSE(s.beginEnd(2).begun);
  EXPECT_EQ(store->lineupSaves, saves);
}

TEST_F(PairsSessionTest, FailedLineupWriteAtTheEndKeepsThePairsScheduled) {
  PairsSession s = open();
  (void)s.onPosition(1, 2);
  s.markStarted();
  s.exchange(cardRed, swapDmRoles(cardYellow), /*immediate=*/false);
  // Set after exchange(), whose own write has to succeed for the pair to be waiting.
  store->failing = {"saveLineup"};
  (void)s.onPosition(2, 1);
  const PairsSession::EndBegun begun = s.beginEnd(2);
  // Unlike exchange(), beginEnd() does not throw on a failed write: the end begins, the error is
  // returned as text and the pair stays pending instead of taking over.
  EXPECT_TRUE(begun.begun);
  EXPECT_FALSE(begun.pairsApplied);
  EXPECT_EQ(begun.saveError, QStringLiteral("disk full"));
  EXPECT_EQ(roles(s.yellow()), roles(cardYellow));
  EXPECT_EQ(roles(s.pendingYellow()), roles(swapDmRoles(cardYellow)));
}

TEST_F(PairsSessionTest, CalledPowerPlayIsStoredAndDeclinedAgainDeletesTheMarker) {
  PairsSession s = open();
  // Ten deliveries in end 1 and no marker, so the power play found later comes from the call.
  for (int shot = 1; shot <= 10; ++shot) store->addShot(delivery(1, shot));
  (void)s.onPosition(2, 1);
  (void)s.beginEnd(2);
  PowerPlayQuestion q = s.powerPlayQuestion(2, kYellow, 8);
  EXPECT_TRUE(q.ask);
  EXPECT_FALSE(q.markerStored);
  s.callPowerPlay(2, kYellow, DmPowerPlaySide::left);
  EXPECT_EQ(s.powerPlaySide(), DmPowerPlaySide::left);
  EXPECT_EQ(s.powerPlayByEnd(), (std::map<std::int64_t, QString>{{2, kYellow}}));
  // Read back from the stored shots, which proves that the marker was written and not just
  // remembered; at() throws if end 2 is missing.
  EXPECT_EQ(dmPowerPlayEnds(store->loadShots()).at(2), kYellow);

  // Answered again in the same end (the game reopened there): no power play after all.
  q = s.powerPlayQuestion(2, kYellow, 8);
  EXPECT_TRUE(q.ask);
  EXPECT_TRUE(q.markerStored);
  // The caller passes on the markerStored flag from the question, here true, and the stored marker
  // must be gone afterwards.
  s.declinePowerPlay(2, q.markerStored);
  EXPECT_FALSE(s.powerPlaySide().has_value());
  EXPECT_TRUE(s.powerPlayByEnd().empty());
  EXPECT_TRUE(dmPowerPlayEnds(store->loadShots()).empty());
}

TEST_F(PairsSessionTest, FailedMarkerWritesKeepWhatWasShown) {
  PairsSession s = open();
  store->failing = {"addShot"};
  // The marker write fails, so neither the side nor the map of ends may show the call.
  EXPECT_THROW(s.callPowerPlay(2, kYellow, DmPowerPlaySide::right), std::runtime_error);
  EXPECT_FALSE(s.powerPlaySide().has_value());
  EXPECT_TRUE(s.powerPlayByEnd().empty());

  // The call has to succeed now, so that there is a marker whose deletion can fail.
  store->failing.clear();
  s.callPowerPlay(2, kYellow, DmPowerPlaySide::right);
  store->failing = {"deleteMarker"};
  EXPECT_THROW(s.declinePowerPlay(2, /*markerStored=*/true), std::runtime_error);
  EXPECT_EQ(s.powerPlayByEnd().count(2), 1U);
  EXPECT_EQ(s.powerPlaySide(), DmPowerPlaySide::right);
}

TEST_F(PairsSessionTest, UndoneMarkerOfTheEndInPlayClearsTheSide) {
  PairsSession s = open();
  (void)s.onPosition(2, 1);
  (void)s.beginEnd(2);
  s.callPowerPlay(2, kYellow, DmPowerPlaySide::left);
  // The shots read again hold a marker of another end only.
  s.shotsLoaded({dmPowerPlayMarker(kPairsGame, 5, kRed)});
  // End 2 is being tracked but has no marker in the new list, so its side goes too. The map is
  // replaced, not merged, and holds just end 5.
  EXPECT_FALSE(s.powerPlaySide().has_value());
  EXPECT_EQ(s.powerPlayByEnd(), (std::map<std::int64_t, QString>{{5, kRed}}));
}

TEST_F(PairsSessionTest, OpenedInTheMiddleOfAnotherEndDropsTheSide) {
  PairsSession s = open();
  (void)s.onPosition(2, 1);
  (void)s.beginEnd(2);
  s.callPowerPlay(2, kYellow, DmPowerPlaySide::left);
  // The session jumps from end 2 to shot 6 of end 4. It takes over that position at once, without
  // beginEnd(), and the side called for end 2 must not carry over.
  const DmEndSteps steps = s.onPosition(4, 6);
  EXPECT_TRUE(steps.tookOver);
  EXPECT_FALSE(steps.endChange);
  EXPECT_EQ(s.trackedEnd(), 4);
  EXPECT_FALSE(s.powerPlaySide().has_value());
}

}  // namespace
}  // namespace brumora
