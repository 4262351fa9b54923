/*
 * Checks the notices a store sends through its StoreChanges: which list changed, under which keys,
 * for which discipline, and whether the write happened inside a SyncWrites span. A table of single
 * operations runs twice, once plainly and once inside a span, over a store that was seeded before
 * the log was cleared. The remaining tests cover the life of spans and subscriptions: nesting,
 * leaving during a call, failed writes and the end of the store.
 */
#include "records.h"
#include "storage/local_storage.h"
#include "storage_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace brumora {
namespace {

// What one notice says, without the discipline and the marker.
struct Notice {
  StoreList list;
  QStringList keys;
  // Lets EXPECT_EQ compare whole vectors, so a missing, extra or reordered notice fails the test.
  friend bool operator==(const Notice&, const Notice&) = default;
};

// GoogleTest finds this through argument-dependent lookup and uses it in failure messages. The
// list is shown as its enum number, followed by the keys joined with commas.
void PrintTo(const Notice& n, std::ostream* os) {
  *os << static_cast<int>(n.list) << ":" << n.keys.join(',').toStdString();
}

struct NoticeCase {
  const char* name;
  std::function<void(LocalStorage&)> run;
  // In the order in which they are sent; empty when the operation must stay silent.
  std::vector<Notice> expected;
};

void PrintTo(const NoticeCase& c, std::ostream* os) { *os << c.name; }

// Must stand above the table: both are initialised at run time, in the order they appear in this
// source.
const QStringList kG{"g"};

// An empty key list is expected where a whole list is saved, since no single record can be named;
// operations on particular records name their ids. Deleting a shot sends two notices because its
// stone positions go with it. Saving the locale and marking a game deleted are writes too, but
// they belong to no announced list and expect nothing.
const NoticeCase kNoticeCases[] = {
    {"SaveGames", [](LocalStorage& s) { s.games().save({test::game("n")}); }, {{StoreList::games, {}}}},
    {"AddGame", [](LocalStorage& s) { s.gameStore().addGame(test::game("n")); }, {{StoreList::games, {"n"}}}},
    {"UpdateGame", [](LocalStorage& s) { s.games().update(test::game("g")); }, {{StoreList::games, kG}}},
    {"AddShot", [](LocalStorage& s) { s.deliveries().addShot(test::shot("g", 1, 2)); }, {{StoreList::shots, kG}}},
    {"DeleteShot", [](LocalStorage& s) { s.deliveries().deleteShot("g", 1, 1); },
     {{StoreList::shots, kG}, {StoreList::stonePositions, kG}}},
    {"ReplaceStones",
     [](LocalStorage& s) { s.deliveries().replaceStonePositions("g", 1, 1, {test::stone("g", 1, 1, 0.5)}); },
     {{StoreList::stonePositions, kG}}},
    {"AddStones",
     [](LocalStorage& s) {
       // Two of these stones belong to game g, yet the notice names g once.
       s.deliveries().addStonePositions({test::stone("g", 1, 2, 0.5), test::stone("h", 1, 1, 0.2),
                            test::stone("g", 1, 2, 0.7)});
     },
     {{StoreList::stonePositions, {"g", "h"}}}},
    {"SaveStones", [](LocalStorage& s) { s.deliveries().saveStonePositions({}); }, {{StoreList::stonePositions, {}}}},
    {"UpsertEndScore", [](LocalStorage& s) { s.endScores().upsert({"g", 2, 1, 0}); },
     {{StoreList::endScores, kG}}},
    {"SaveLineups", [](LocalStorage& s) { s.lineups().saveClassic("g", {}); },
     {{StoreList::lineups, kG}}},
    {"DeleteLineups", [](LocalStorage& s) { s.lineups().remove("g"); },
     {{StoreList::lineups, kG}}},
    {"AddTournament", [](LocalStorage& s) { s.tournaments().add(test::tournament("t2")); },
     {{StoreList::tournaments, {"t2"}}}},
    {"SaveTournaments", [](LocalStorage& s) { s.tournaments().save({}); }, {{StoreList::tournaments, {}}}},
    {"AddBoard", [](LocalStorage& s) { s.tacticBoards().add(test::board("b2")); },
     {{StoreList::tacticBoards, {"b2"}}}},
    {"DeleteBoard", [](LocalStorage& s) { s.tacticBoards().remove("b1"); },
     {{StoreList::tacticBoards, {"b1"}}}},
    {"SaveTeams", [](LocalStorage& s) { s.teams().save({Team{{}, "A", {}}}); }, {{StoreList::teams, {}}}},
    {"DeleteGame", [](LocalStorage& s) { s.gameStore().deleteGame("g"); },
     {{StoreList::games, kG},
      {StoreList::shots, kG},
      {StoreList::stonePositions, kG},
      {StoreList::endScores, kG},
      {StoreList::lineups, kG}}},
    {"DeleteTournamentWithGames",
     [](LocalStorage& s) {
       // The first expected notice comes from this addGame. The deletion then sends five for game
       // h, one per list that held its data, and the tournament's own notice comes last.
       s.gameStore().addGame(test::game("h", "t1"));
       s.gameStore().deleteTournamentWithGames("t1");
     },
     {{StoreList::games, {"h"}},
      {StoreList::games, {"h"}},
      {StoreList::shots, {"h"}},
      {StoreList::stonePositions, {"h"}},
      {StoreList::endScores, {"h"}},
      {StoreList::lineups, {"h"}},
      {StoreList::tournaments, {"t1"}}}},
    {"SaveLocale", [](LocalStorage& s) { s.saveLocale("en"); }, {}},
    {"MarkGameDeleted", [](LocalStorage& s) { s.deletions().markGameDeleted("x"); }, {}},
};

class StoreNoticeTest : public test::StoreFixture, public ::testing::WithParamInterface<NoticeCase> {
 protected:
  // The base SetUp has to run first because it creates _store. The seed gives the update and
  // delete cases something to act on, and clearing the log afterwards leaves only the notices of
  // the operation under test.
  void SetUp() override {
    StoreFixture::SetUp();
    _store->games().save({test::game("g")});
    _store->deliveries().addShot(test::shot("g", 1, 1));
    _store->deliveries().addStonePositions({test::stone("g", 1, 1, 0.1)});
    _store->tacticBoards().add(test::board("b1"));
    _store->tournaments().save({test::tournament("t1")});
    _store->endScores().upsert({"g", 1, 1, 0});
    _store->lineups().saveClassic("g", {});
    _changes.clear();
  }

  // Reduces the logged changes to list and keys, so the same expected values serve inside and
  // outside a sync span; the tests check the discipline and the marker separately.
  [[nodiscard]] std::vector<Notice> notices() const {
    std::vector<Notice> out;
    for (const StoreChange& c : _changes.changes()) out.push_back({c.list, c.keys});
    return out;
  }
};

TEST_P(StoreNoticeTest, EachWriteIsAnnouncedWithItsListAndKeys) {
  GetParam().run(*_store);
  EXPECT_EQ(notices(), GetParam().expected);
  for (const StoreChange& c : _changes.changes()) {
    EXPECT_EQ(c.discipline, GameDiscipline::classic);
    EXPECT_FALSE(c.bySync);
  }
}

TEST_P(StoreNoticeTest, WritesInsideASyncSpanAreMarkedAsTheSynchronisations) {
  {
    // The guard marks writes for as long as it lives, so the inner block decides where the span
    // ends.
    const StoreChanges::SyncWrites marked(_store->changes());
    GetParam().run(*_store);
  }
  EXPECT_EQ(notices(), GetParam().expected);
  for (const StoreChange& c : _changes.changes()) EXPECT_TRUE(c.bySync);
  // After the span the store's writes are the user's again.
  _store->gameStore().addGame(test::game("later"));
  // back() is the notice of the game just added, which also gives the cases that expect no notices
  // something to check here.
  EXPECT_FALSE(_changes.changes().back().bySync);
}

// The case name becomes part of the test name, so it must be unique in the table and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, StoreNoticeTest, ::testing::ValuesIn(kNoticeCases),
                         [](const auto& info) { return std::string(info.param.name); });

using StoreChangesTest = test::StoreFixture;

TEST_F(StoreChangesTest, TheMixedDoublesStoreAnnouncesItsDiscipline) {
  LocalStorage dm(GameDiscipline::doubleMixed, DataPaths(_dir.path()), _prefs);
  _changes.watch(dm.changes());
  dm.gameStore().addGame(test::game("d"));
  // No lineup was saved for "d", yet the removal is still announced, which makes two notices in
  // total.
  dm.lineups().remove("d");
  ASSERT_EQ(_changes.changes().size(), 2u);
  for (const StoreChange& c : _changes.changes()) {
    EXPECT_EQ(c.discipline, GameDiscipline::doubleMixed);
    EXPECT_EQ(c.keys, QStringList{"d"});
  }
  EXPECT_EQ(_changes.changes()[1].list, StoreList::lineups);
}

// The end of the inner span must leave the outer one active. The exception then unwinds the outer
// guard, so the marker is off again although the work never finished.
TEST_F(StoreChangesTest, SyncSpansNestAndEndAlsoWhenTheWorkThrows) {
  StoreChanges& changes = _store->changes();
  EXPECT_THROW(
      {
        const StoreChanges::SyncWrites outer(changes);
        {
          const StoreChanges::SyncWrites inner(changes);
          EXPECT_TRUE(changes.syncWrites());
        }
        EXPECT_TRUE(changes.syncWrites());
        throw std::runtime_error("apply failed");
      },
      std::runtime_error);
  EXPECT_FALSE(changes.syncWrites());
}

TEST_F(StoreChangesTest, ListenersMayLeaveWhileCalledAndHearNothingAfterwards) {
  StoreChanges& changes = _store->changes();
  int first = 0;
  int second = 0;
  // Declared before subscribe() because the listener captures it by reference. By the time the
  // first notice arrives it holds the real id, which the listener uses to remove itself.
  StoreChanges::Subscription firstId = 0;
  firstId = changes.subscribe([&](const StoreChange&) {
    ++first;
    changes.unsubscribe(firstId);
  });
  const StoreChanges::Subscription secondId =
      changes.subscribe([&](const StoreChange&) { ++second; });
  // Both listeners hear "a", and the first leaves during that call without costing the second its
  // notice. Only the second hears "b", giving 1 and 2; after it unsubscribes, "c" reaches neither.
  _store->gameStore().addGame(test::game("a"));
  _store->gameStore().addGame(test::game("b"));
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
  changes.unsubscribe(secondId);
  _store->gameStore().addGame(test::game("c"));
  EXPECT_EQ(second, 2);
}

TEST_F(StoreChangesTest, AFailedWriteAnnouncesNothing) {
  // Tournaments live in the preferences under this key, so only their write is made to fail. The
  // notice has to follow a successful write; sent earlier, it would report a change that was never
  // stored.
  _prefs.setWriteFailure([](const QString& key) { return key == "tournaments"; });
  EXPECT_ANY_THROW(_store->tournaments().add(test::tournament("t")));
  EXPECT_TRUE(_changes.changes().empty());
}

TEST(StoreChangesEnd, OnlyTheSubscribersStillThereAreToldOnceThatTheStoreWent) {
  // The counters are declared outside the block because the end callbacks write to them while
  // StoreChanges is being destroyed.
  int leftEnded = 0;
  int stayedEnded = 0;
  {
    StoreChanges changes(GameDiscipline::classic);
    const StoreChanges::Subscription left =
        changes.subscribe([](const StoreChange&) {}, [&leftEnded] { ++leftEnded; });
    changes.subscribe([](const StoreChange&) {}, [&stayedEnded] { ++stayedEnded; });
    changes.subscribe([](const StoreChange&) {});  // need not know
    // Leaving drops both callbacks of a subscription, so this subscriber is not told about the end
    // either.
    changes.unsubscribe(left);
    EXPECT_EQ(stayedEnded, 0);
  }
  EXPECT_EQ(leftEnded, 0);
  EXPECT_EQ(stayedEnded, 1);
}

}  // namespace
}  // namespace brumora
