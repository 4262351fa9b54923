// The window's thread goes on while a run reads the device and the fetched entities on worker
// threads: what the user does meanwhile must survive the run, and a session ended meanwhile must
// end the run before it writes.

#include "services/sync/protocol/sync_keys.h"
#include "support/sync_fixture_data.h"
#include "support/two_device_harness.h"

#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <tuple>

namespace brumora::test {
namespace {

// The end number a delivery recorded on device B carries, and one recorded on device A.
constexpr int kEndOfB = 98;
constexpr int kEndOfA = 99;

SyncFixtureShape threeClassicGames() {
  SyncFixtureShape shape;
  shape.games = 3;
  shape.dmEvery = 0;
  shape.ends = 1;
  shape.deliveriesPerEnd = 3;
  shape.teams = 1;
  shape.tournaments = 1;
  shape.tactics = 1;
  shape.previewBytes = 16;
  return shape;
}

ShotRecord deliveryOf(const QString& gameId, int end) {
  return SyncFixtureGenerator(41).shot(gameId, end, 1);
}

bool holdsDelivery(LocalStorage& store, const QString& gameId, int end) {
  const std::vector<ShotRecord> shots = store.deliveries().loadShots(true);
  return std::any_of(shots.cbegin(), shots.cend(), [&](const ShotRecord& s) {
    return s.gameId == gameId && s.endNumber == end;
  });
}

bool backEndHoldsDelivery(const FakeBackend& backend, const QString& gameId, int end) {
  const json::Object item = backend.entities.value(kHarnessAccount).value(SyncKeys::game(gameId));
  const json::Value* data = item.if_contains("data");
  if (data == nullptr || !data->is_object()) return false;
  const json::Value* shots = data->get_object().if_contains("shots");
  if (shots == nullptr || !shots->is_array()) return false;
  for (const json::Value& s : shots->get_array()) {
    const json::Value* number = s.get_object().if_contains("endNumber");
    if (number != nullptr && number->is_int64() && number->get_int64() == end) return true;
  }
  return false;
}

// The user's delivery in `game`, stored on device B during a pull, goes up with B's next run
// and stays there; device A then holds what B holds.
// The one write the user made during B's pull goes up with B's next run; both devices end alike.
void expectWriteGoesUpNext(SyncDevice& deviceA, SyncDevice& deviceB) {
  const SyncReport next = deviceB.run();
  EXPECT_EQ(next.result, std::nullopt);
  EXPECT_EQ(next.pushed, 1);
  (void)deviceA.run();
  EXPECT_EQ(deviceA.digests(), deviceB.digests());
}

void expectDeliveryGoesUpNext(SyncDevice& deviceA, SyncDevice& deviceB, const FakeBackend& backend,
                              const QString& game, int end) {
  expectWriteGoesUpNext(deviceA, deviceB);
  EXPECT_TRUE(backEndHoldsDelivery(backend, game, end));
  EXPECT_TRUE(holdsDelivery(deviceB.classic(), game, end));
}

// The sign-out's own change, made once the run has ended.
QCoro::Task<> signOut(bool* done) {
  *done = true;
  co_return;
}

class WorkerHandoff : public ::testing::Test {
 protected:
  // Both devices hold the three games; then A records a delivery in the first two and sends them.
  void SetUp() override {
    storeFixture(SyncFixtureGenerator(17).make(threeClassicGames()), deviceA.classic(),
                 deviceA.dm());
    ASSERT_EQ(deviceA.run().result, std::nullopt);
    ASSERT_EQ(deviceB.run().result, std::nullopt);
    for (const Game& g : deviceA.classic().games().load()) games.append(g.id);
    ASSERT_EQ(games.size(), 3);
    deviceA.classic().deliveries().addShot(deliveryOf(games[0], kEndOfA));
    deviceA.classic().deliveries().addShot(deliveryOf(games[1], kEndOfA));
    const SyncReport sent = deviceA.run();
    ASSERT_EQ(sent.pushed, 2);
  }

  FakeHttpServer server;
  FakeBackend backend{server};
  SyncDevice deviceA{server, backend, QStringLiteral("device-a")};
  SyncDevice deviceB{server, backend, QStringLiteral("device-b")};
  QStringList games;
};

struct DeliveryCase {
  const char* name;
  int game;    // where B's user records a delivery while B's run reads what it fetched
  int pulled;  // what the run writes: the fetched games the user did not touch
};

class DeliveryDuringPull : public WorkerHandoff,
                           public ::testing::WithParamInterface<DeliveryCase> {};

TEST_P(DeliveryDuringPull, KeepsTheDeliveryAndThePull) {
  const DeliveryCase& c = GetParam();
  const QString touched = games[c.game];
  deviceB.localFaults.whilePreparing = [&] {
    deviceB.classic().deliveries().addShot(deliveryOf(touched, kEndOfB));
  };
  const SyncReport pull = deviceB.run();
  ASSERT_EQ(pull.result, std::nullopt);
  EXPECT_EQ(pull.pulled, c.pulled);
  EXPECT_TRUE(holdsDelivery(deviceB.classic(), touched, kEndOfB));
  // The fetched games the user left alone came down whole.
  for (int i : {0, 1}) {
    if (games[i] != touched) {
      EXPECT_TRUE(holdsDelivery(deviceB.classic(), games[i], kEndOfA)) << i;
    }
  }
  EXPECT_FALSE(QFile::exists(deviceB.marker.path()));

  // The user's delivery goes up with the next run, and stays on the device.
  expectDeliveryGoesUpNext(deviceA, deviceB, backend, touched, kEndOfB);
  EXPECT_TRUE(holdsDelivery(deviceA.classic(), touched, kEndOfB));
}

INSTANTIATE_TEST_SUITE_P(
    WorkerHandoff, DeliveryDuringPull,
    ::testing::Values(DeliveryCase{"InAGameBeingPulled", 0, 1},
                      DeliveryCase{"InAGameNotPulled", 2, 2}),
    [](const ::testing::TestParamInfo<DeliveryCase>& info) { return std::string(info.param.name); });

// The whole record lists a pull writes are merged on the worker with what is stored then; a
// write the user makes after that, before the lists are written, must survive them.
struct LateWriteCase {
  const char* name;
  void (*write)(LocalStorage& store, const QString& gameId);
  bool (*holds)(LocalStorage& store, const QString& gameId);
};

void PrintTo(const LateWriteCase& c, std::ostream* os) { *os << c.name; }

class WriteAfterTheListsWereMerged : public WorkerHandoff,
                                     public ::testing::WithParamInterface<LateWriteCase> {};

// The write is in the files, as the next start reads them, as soon as it is made and after the
// pass (a file written ahead of the pass must never be put in place of it).
void expectFilesHold(const LateWriteCase& c, SyncDevice& device, const QString& gameId) {
  LocalStorage again(GameDiscipline::classic, DataPaths(device.folder()), device.prefs);
  EXPECT_TRUE(c.holds(again, gameId));
}

TEST_P(WriteAfterTheListsWereMerged, KeepsTheWriteAndThePull) {
  const LateWriteCase& c = GetParam();
  const QString untouched = games[2];
  ASSERT_FALSE(c.holds(deviceB.classic(), untouched));
  deviceB.localFaults.beforeWrite = [&] {
    c.write(deviceB.classic(), untouched);
    expectFilesHold(c, deviceB, untouched);
  };
  const SyncReport pull = deviceB.run();
  ASSERT_EQ(pull.result, std::nullopt);
  EXPECT_EQ(pull.pulled, 2);
  EXPECT_TRUE(c.holds(deviceB.classic(), untouched));
  for (int i : {0, 1}) EXPECT_TRUE(holdsDelivery(deviceB.classic(), games[i], kEndOfA)) << i;
  expectFilesHold(c, deviceB, untouched);

  expectWriteGoesUpNext(deviceA, deviceB);
  EXPECT_TRUE(c.holds(deviceA.classic(), untouched));
}

constexpr std::int64_t kLateStoneNumber = 7;

const LateWriteCase kLateWrites[] = {
    LateWriteCase{"ADelivery",
                  [](LocalStorage& store, const QString& gameId) {
                    store.deliveries().addShot(deliveryOf(gameId, kEndOfB));
                  },
                  [](LocalStorage& store, const QString& gameId) {
                    return holdsDelivery(store, gameId, kEndOfB);
                  }},
    LateWriteCase{"StonePositions",
                  [](LocalStorage& store, const QString& gameId) {
                    store.deliveries().addStonePositions(
                        SyncFixtureGenerator(43).stones(gameId, kEndOfB, 1, kLateStoneNumber));
                  },
                  [](LocalStorage& store, const QString& gameId) {
                    const std::vector<StonePosition> stones = store.deliveries().loadStonePositions(true);
                    return std::count_if(stones.cbegin(), stones.cend(),
                                         [&](const StonePosition& p) {
                                           return p.gameId == gameId && p.endNumber == kEndOfB;
                                         }) == kLateStoneNumber;
                  }},
};

// Writes of the lists a pull merges with the steps on the worker before it writes them: the
// games and the end scores.
const LateWriteCase kLateGameWrites[] = {
    LateWriteCase{"AGameRenamed",
                  [](LocalStorage& store, const QString& gameId) {
                    for (Game g : store.games().load()) {
                      if (g.id != gameId) continue;
                      g.redTeamName = QStringLiteral("Renamed on B");
                      store.games().update(g);
                    }
                  },
                  [](LocalStorage& store, const QString& gameId) {
                    const std::vector<Game> games = store.games().load(true);
                    return std::any_of(games.cbegin(), games.cend(), [&](const Game& g) {
                      return g.id == gameId && g.redTeamName == QStringLiteral("Renamed on B");
                    });
                  }},
    LateWriteCase{"AnEndScore",
                  [](LocalStorage& store, const QString& gameId) {
                    store.endScores().upsert(EndScore{gameId, kEndOfB, 3, 1});
                  },
                  [](LocalStorage& store, const QString& gameId) {
                    const std::vector<EndScore> scores = store.endScores().load();
                    return std::any_of(scores.cbegin(), scores.cend(), [&](const EndScore& e) {
                      return e.gameId == gameId && e.endNumber == kEndOfB && e.redScore == 3;
                    });
                  }},
};

INSTANTIATE_TEST_SUITE_P(WorkerHandoff, WriteAfterTheListsWereMerged, ::testing::ValuesIn(kLateWrites),
                         [](const ::testing::TestParamInfo<LateWriteCase>& info) {
                           return std::string(info.param.name);
                         });
INSTANTIATE_TEST_SUITE_P(GameLists, WriteAfterTheListsWereMerged,
                         ::testing::ValuesIn(kLateGameWrites),
                         [](const ::testing::TestParamInfo<LateWriteCase>& info) {
                           return std::string(info.param.name);
                         });

// The long lists a pull writes are saved on a worker before the rest of its write, each only
// while nobody stored anything in it since the worker read it: a write the user makes just
// before (the list is then merged anew where the rest is written) or while they are saved (it
// waits for the list or lands after it) must survive.
enum class SaveMoment { before, during };

struct SaveMomentCase {
  const char* name;
  SaveMoment moment;
};

void PrintTo(const SaveMomentCase& c, std::ostream* os) { *os << c.name; }

const SaveMomentCase kSaveMoments[] = {{"BeforeTheListsAreSaved", SaveMoment::before},
                                       {"WhileTheListsAreSaved", SaveMoment::during}};

class WriteWhileTheListsAreSaved
    : public WorkerHandoff,
      public ::testing::WithParamInterface<std::tuple<LateWriteCase, SaveMomentCase>> {};

TEST_P(WriteWhileTheListsAreSaved, KeepsTheWriteAndThePull) {
  const auto& [c, when] = GetParam();
  const QString untouched = games[2];
  ASSERT_FALSE(c.holds(deviceB.classic(), untouched));
  std::function<void()> write = [&, c = c] {
    c.write(deviceB.classic(), untouched);
    expectFilesHold(c, deviceB, untouched);
  };
  (when.moment == SaveMoment::before ? deviceB.localFaults.beforeSavingAhead
                                     : deviceB.localFaults.whileSavingAhead) = write;
  const SyncReport pull = deviceB.run();
  ASSERT_EQ(pull.result, std::nullopt);
  EXPECT_EQ(pull.pulled, 2);
  EXPECT_TRUE(c.holds(deviceB.classic(), untouched));
  for (int i : {0, 1}) EXPECT_TRUE(holdsDelivery(deviceB.classic(), games[i], kEndOfA)) << i;
  expectFilesHold(c, deviceB, untouched);
  EXPECT_FALSE(QFile::exists(deviceB.marker.path()));

  expectWriteGoesUpNext(deviceA, deviceB);
  EXPECT_TRUE(c.holds(deviceA.classic(), untouched));
}

std::string lateWriteAndMoment(
    const ::testing::TestParamInfo<std::tuple<LateWriteCase, SaveMomentCase>>& info) {
  return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(
    WorkerHandoff, WriteWhileTheListsAreSaved,
    ::testing::Combine(::testing::ValuesIn(kLateWrites), ::testing::ValuesIn(kSaveMoments)),
    lateWriteAndMoment);
// The games file is also written ahead there, from the games merged then: a game renamed (or an
// end score stored) just before or meanwhile must not be written over by it.
INSTANTIATE_TEST_SUITE_P(
    GameLists, WriteWhileTheListsAreSaved,
    ::testing::Combine(::testing::ValuesIn(kLateGameWrites), ::testing::ValuesIn(kSaveMoments)),
    lateWriteAndMoment);

bool holdsBoard(LocalStorage& store, const QString& id, const QString& name) {
  const std::vector<TacticBoard> boards = store.tacticBoards().load(true);
  return std::any_of(boards.cbegin(), boards.cend(),
                     [&](const TacticBoard& b) { return b.id == id && b.name == name; });
}

// The tactics boards a pull writes are saved on a worker too, only while nobody stored a board
// since the worker read them: a board the user draws just before or while they are saved stays
// beside the pulled one and goes up with the next run.
class BoardWhileTheListsAreSaved : public WorkerHandoff,
                                   public ::testing::WithParamInterface<SaveMomentCase> {};

TEST_P(BoardWhileTheListsAreSaved, KeepsTheUsersBoardAndThePulledOne) {
  std::vector<TacticBoard> boards = deviceA.classic().tacticBoards().load(true);
  ASSERT_EQ(boards.size(), 1U);
  const QString pulled = boards[0].id;
  boards[0].name = QStringLiteral("Renamed on A");
  deviceA.classic().tacticBoards().save(boards);
  ASSERT_EQ(deviceA.run().pushed, 1);

  TacticBoard mine = SyncFixtureGenerator(44).tactic(5, 16);
  mine.id = QStringLiteral("drawn-on-b");
  mine.name = QStringLiteral("Drawn on B");
  std::function<void()> draw = [&] { deviceB.classic().tacticBoards().add(mine); };
  (GetParam().moment == SaveMoment::before ? deviceB.localFaults.beforeSavingAhead
                                           : deviceB.localFaults.whileSavingAhead) = draw;
  const SyncReport pull = deviceB.run();
  ASSERT_EQ(pull.result, std::nullopt);
  EXPECT_EQ(pull.pulled, 3);
  EXPECT_TRUE(holdsBoard(deviceB.classic(), pulled, "Renamed on A"));
  EXPECT_TRUE(holdsBoard(deviceB.classic(), mine.id, mine.name));
  for (int i : {0, 1}) EXPECT_TRUE(holdsDelivery(deviceB.classic(), games[i], kEndOfA)) << i;
  EXPECT_FALSE(QFile::exists(deviceB.marker.path()));

  expectWriteGoesUpNext(deviceA, deviceB);
  EXPECT_TRUE(holdsBoard(deviceA.classic(), mine.id, mine.name));
}

INSTANTIATE_TEST_SUITE_P(WorkerHandoff, BoardWhileTheListsAreSaved, ::testing::ValuesIn(kSaveMoments),
                         [](const ::testing::TestParamInfo<SaveMomentCase>& info) {
                           return std::string(info.param.name);
                         });

// A delivery in a game the pull writes, made while its lists are saved (it lands before or after
// the save): the delivery stays and goes up with the next run, the other pulled game comes down.
TEST_F(WorkerHandoff, DeliveryInAPulledGameWhileItsListsAreSavedStays) {
  const QString pulled = games[0];
  deviceB.localFaults.whileSavingAhead = [&] {
    deviceB.classic().deliveries().addShot(deliveryOf(pulled, kEndOfB));
  };
  const SyncReport pull = deviceB.run();
  ASSERT_EQ(pull.result, std::nullopt);
  EXPECT_TRUE(holdsDelivery(deviceB.classic(), pulled, kEndOfB));
  EXPECT_TRUE(holdsDelivery(deviceB.classic(), games[1], kEndOfA));
  EXPECT_FALSE(QFile::exists(deviceB.marker.path()));

  expectDeliveryGoesUpNext(deviceA, deviceB, backend, pulled, kEndOfB);
}

TEST_F(WorkerHandoff, SignOutWhileThePullIsReadEndsTheRunBeforeItWrites) {
  const QMap<QString, QString> before = deviceB.digests();
  bool signedOut = false;
  std::optional<QCoro::Task<>> switching;
  deviceB.localFaults.whilePreparing = [&] {
    switching.emplace(deviceB.engine.switchSession([&signedOut] { return signOut(&signedOut); }));
  };
  const SyncReport ended = deviceB.run();
  EXPECT_EQ(ended.result, syncresult::unauthorized);
  EXPECT_EQ(ended.pulled, 0);
  ASSERT_TRUE(switching.has_value());
  awaitTask(std::move(*switching));
  EXPECT_TRUE(signedOut);
  // Nothing of the fetched games was written, and nothing is left to recover.
  EXPECT_EQ(deviceB.digests(), before);
  EXPECT_FALSE(QFile::exists(deviceB.marker.path()));

  // Signed in again, the run fetches what it left.
  const SyncReport again = deviceB.run();
  EXPECT_EQ(again.result, std::nullopt);
  EXPECT_EQ(again.pulled, 2);
  EXPECT_EQ(deviceB.digests(), deviceA.digests());
}


// Whether `boards` is one whole list the store held: between `least` and `most` boards, each read
// whole, none twice.
bool wholeBoards(const std::vector<TacticBoard>& boards, size_t least, size_t most) {
  if (boards.size() < least || boards.size() > most) return false;
  QSet<QString> ids;
  for (const TacticBoard& b : boards) {
    if (!b.id.startsWith(QStringLiteral("tactic-")) || !b.name.startsWith(QStringLiteral("Board ")) ||
        b.strokes.size() != 1 || !b.preview || b.preview->isEmpty()) {
      return false;
    }
    ids.insert(b.id);
  }
  return ids.size() == static_cast<qsizetype>(boards.size());
}

// The boards are read while pulls save them ahead on the worker, for a few seconds: on the
// window's thread while the worker saves them (as the tactics screen does), and all along on a
// thread of their own. Every read is a whole list the store held, never one half replaced (nor
// memory the save has already given back).
TEST_F(WorkerHandoff, BoardsReadWhilePullsSaveThemAreWholeLists) {
  constexpr int kBoards = 2000;
  constexpr int kMostRounds = 40;
  const auto readFor = std::chrono::seconds(3);
  SyncFixtureGenerator made(45);
  std::vector<TacticBoard> boards = deviceA.classic().tacticBoards().load(true);
  for (int i = static_cast<int>(boards.size()); i < kBoards; ++i) boards.push_back(made.tactic(i, 8));
  deviceA.classic().tacticBoards().save(boards);
  ASSERT_EQ(deviceA.run().result, std::nullopt);
  ASSERT_EQ(deviceB.run().result, std::nullopt);
  ASSERT_EQ(deviceB.classic().tacticBoards().load().size(), boards.size());

  TacticBoardsTable& onB = deviceB.classic().tacticBoards();
  const size_t first = boards.size();
  std::atomic<size_t> most{first};
  std::atomic<bool> done{false};
  std::atomic<int> broken{0};
  std::atomic<int> reads{0};
  std::thread reader([&] {
    size_t last = first;
    while (!done.load()) {
      const std::vector<TacticBoard> seen = onB.load();
      if (!wholeBoards(seen, last, most.load()) || seen.size() < last) broken.fetch_add(1);
      last = std::max(last, seen.size());
      reads.fetch_add(1);
    }
  });
  int windowReads = 0;
  const auto until = std::chrono::steady_clock::now() + readFor;
  for (int round = 0; round < kMostRounds && std::chrono::steady_clock::now() < until; ++round) {
    // A draws one more board and renames another; B's pull saves its whole list ahead.
    const size_t before = boards.size();
    boards.push_back(made.tactic(kBoards + round, 8));
    boards[static_cast<size_t>(round)].name = QStringLiteral("Board renamed %1").arg(round);
    deviceA.classic().tacticBoards().save(boards);
    ASSERT_EQ(deviceA.run().result, std::nullopt);
    most = before + 1;
    deviceB.localFaults.whileSavingAhead = [&] {
      // Until a read shows the pulled list (the save is done), a few seconds at most.
      const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (std::chrono::steady_clock::now() < limit) {
        const std::vector<TacticBoard> seen = onB.load();
        ++windowReads;
        if (!wholeBoards(seen, before, before + 1)) broken.fetch_add(1);
        if (seen.size() == before + 1) break;
      }
    };
    const SyncReport pull = deviceB.run();
    ASSERT_EQ(pull.result, std::nullopt);
    EXPECT_TRUE(wholeBoards(onB.load(true), before + 1, before + 1)) << "round " << round;
  }
  done = true;
  reader.join();
  EXPECT_EQ(broken.load(), 0);
  EXPECT_GT(reads.load(), 0);
  EXPECT_GT(windowReads, 0);
}

}  // namespace
}  // namespace brumora::test
