#include "models/legacy_team_id.h"
#include "services/sync/protocol/sync_keys.h"
#include "support/sync_fixture_data.h"
#include "support/pipe_watchdog.h"
#include "support/two_device_harness.h"

#include <QFile>
#include <QSet>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <type_traits>

#include <sys/stat.h>

namespace brumora::test {
namespace {

std::string describe(const SyncReport& r) {
  return "{pushed " + std::to_string(r.pushed) + ", pulled " + std::to_string(r.pulled) +
         ", deleted " + std::to_string(r.deleted) + ", stale " + std::to_string(r.stale) +
         ", tooLarge " + std::to_string(r.tooLarge) + ", invalid " + std::to_string(r.invalid) +
         ", result " + r.result.value_or(QStringLiteral("none")).toStdString() + "}";
}

QByteArray readBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  ASSERT_EQ(file.write(bytes), bytes.size());
}

// A few small games (one end of three deliveries), one team of each discipline, one tournament
// and one board: enough for a case, cheap to run.
SyncFixtureShape smallShape(int games, int dmEvery) {
  SyncFixtureShape shape;
  shape.games = games;
  shape.dmEvery = dmEvery;
  shape.ends = 1;
  shape.deliveriesPerEnd = 3;
  shape.teams = 1;
  shape.tournaments = 1;
  shape.tactics = 1;
  shape.previewBytes = 16;
  return shape;
}

// Base of the two-device fixtures (plain and parameterised).
template <class Base>
class TwoDevicesOf : public Base {
 protected:

  // Both devices and the back end hold the same keys with equal digests, none dirty.
  void expectConverged() {
    const QMap<QString, QString> a = deviceA.digests();
    const QMap<QString, QString> b = deviceB.digests();
    EXPECT_EQ(a, b);
    EXPECT_EQ(liveOnBackEnd(), a);
    for (SyncDevice* d : {&deviceA, &deviceB})
      for (const auto& [key, entry] : d->state().items) EXPECT_FALSE(entry.dirty) << key.toStdString();
    EXPECT_TRUE(backend.etagMismatches.isEmpty());
  }

  // Key -> etag of the account's live items on the back end.
  QMap<QString, QString> liveOnBackEnd() const { return backend.liveEtags(kHarnessAccount); }

  // expectConverged() as a question, for loops that count the runs it takes.
  bool converged() {
    const QMap<QString, QString> a = deviceA.digests();
    if (a != deviceB.digests() || a != liveOnBackEnd()) return false;
    for (SyncDevice* d : {&deviceA, &deviceB})
      for (const auto& [key, entry] : d->state().items)
        if (entry.dirty) return false;
    return true;
  }

  // The account's items on the back end, each as its JSON text.
  QMap<QString, std::string> accountOnBackEnd() const {
    QMap<QString, std::string> out;
    const QMap<QString, json::Object> account = backend.entities.value(kHarnessAccount);
    for (auto it = account.cbegin(); it != account.cend(); ++it)
      out.insert(it.key(), json::write(*it));
    return out;
  }

  int requestsTo(const QString& path) const { return static_cast<int>(server.requestsTo(path).size()); }

  FakeHttpServer server;
  FakeBackend backend{server};
  SyncDevice deviceA{server, backend, QStringLiteral("device-a")};
  SyncDevice deviceB{server, backend, QStringLiteral("device-b")};
};

using TwoDevices = TwoDevicesOf<::testing::Test>;

TEST_F(TwoDevices, ConvergeThroughTheBackEnd) {
  SyncFixtureShape shape;
  shape.games = 6;
  shape.dmEvery = 3;
  shape.ends = 2;
  shape.deliveriesPerEnd = 4;
  shape.teams = 3;        // the third of each discipline stored without an id
  shape.tournaments = 3;  // the third is a mixed-doubles one
  shape.tactics = 2;
  shape.previewBytes = 64;
  const SyncFixtureData data = SyncFixtureGenerator(7).make(shape);
  ASSERT_FALSE(data.dm.games.empty());
  ASSERT_FALSE(data.dm.tournaments.empty());
  ASSERT_FALSE(data.classicTeams.back().id.has_value());
  ASSERT_FALSE(data.dmTeams.back().storedId.has_value());
  storeFixture(data, deviceA.classic(), deviceA.dm());
  const qsizetype total = deviceA.digests().size();
  ASSERT_GT(total, 10);

  const SyncReport first = deviceA.run();
  EXPECT_EQ(first.result, std::nullopt);
  EXPECT_EQ(first.pushed, total);
  EXPECT_TRUE(deviceA.state().migrated);

  // An empty device's first run pulls everything.
  const SyncReport pulled = deviceB.run();
  EXPECT_EQ(pulled.result, std::nullopt);
  EXPECT_EQ(pulled.pulled, total);
  EXPECT_EQ(pulled.pushed, 0);
  expectConverged();
  // Every kind arrived where it belongs; a team stored without an id travels under the legacy id
  // of its name and keeps that id on the other device.
  EXPECT_EQ(deviceB.classic().games().load().size(), data.classic.games.size());
  EXPECT_EQ(deviceB.dm().games().load().size(), data.dm.games.size());
  EXPECT_EQ(deviceB.classic().tournaments().load().size(), data.classic.tournaments.size());
  EXPECT_EQ(deviceB.dm().tournaments().load().size(), data.dm.tournaments.size());
  EXPECT_EQ(deviceB.classic().tacticBoards().load().size(), data.tactics.size());
  const QString legacyClassic = legacyTeamId(kClassicDisciplineWord, data.classicTeams.back().name);
  const QString legacyDm = legacyTeamId(kDmDisciplineWord, data.dmTeams.back().name);
  EXPECT_TRUE(deviceB.digests().contains(QStringLiteral("team:classic:") + legacyClassic));
  EXPECT_TRUE(deviceB.digests().contains(QStringLiteral("team:dm:") + legacyDm));
  QSet<QString> classicIds;
  for (const Team& t : deviceB.classic().teams().loadClassic()) classicIds.insert(t.id.value_or(QString()));
  QSet<QString> dmIds;
  for (const DmTeam& t : deviceB.dm().teams().loadDm()) dmIds.insert(t.id());
  EXPECT_TRUE(classicIds.contains(legacyClassic));
  EXPECT_TRUE(dmIds.contains(legacyDm));

  // Edits of different entities on both sides, and a deletion.
  std::vector<Tournament> tournaments = deviceA.classic().tournaments().load();
  ASSERT_FALSE(tournaments.empty());
  tournaments.front().name = QStringLiteral("Renamed on A");
  deviceA.classic().tournaments().save(tournaments);
  const std::vector<Game> gamesB = deviceB.classic().games().load();
  ASSERT_FALSE(gamesB.empty());
  deviceB.classic().gameStore().deleteGame(gamesB.front().id);

  EXPECT_EQ(deviceA.run().pushed, 1);
  const SyncReport b = deviceB.run();
  EXPECT_EQ(b.result, std::nullopt);
  EXPECT_EQ(b.pushed, 1);
  EXPECT_EQ(b.pulled, 1);
  const SyncReport a = deviceA.run();
  EXPECT_EQ(a.deleted, 1);
  expectConverged();
  EXPECT_FALSE(deviceA.digests().contains(QStringLiteral("game:") + gamesB.front().id));

  // Nothing changed: one manifest request and one report, nothing pushed or fetched.
  deviceA.settleReports();
  deviceB.settleReports();
  server.clearRequests();
  EXPECT_EQ(deviceA.run(), SyncReport{});
  deviceA.settleReports();
  EXPECT_EQ(requestsTo(QStringLiteral("/sync/v3/manifest")), 1);
  EXPECT_EQ(requestsTo(QStringLiteral("/sync/v3/report")), 1);
  EXPECT_EQ(requestsTo(QStringLiteral("/sync/v3/push")), 0);
  EXPECT_EQ(requestsTo(QStringLiteral("/sync/v3/get")), 0);
}

TEST_F(TwoDevices, SameEntityEditedOnBothLaterVersionWins) {
  SyncFixtureShape shape;
  shape.games = 2;
  shape.teams = 1;
  shape.tournaments = 1;
  shape.tactics = 1;
  shape.previewBytes = 64;
  storeFixture(SyncFixtureGenerator(3).make(shape), deviceA.classic(), deviceA.dm());
  (void)deviceA.run();
  (void)deviceB.run();

  auto rename = [](SyncDevice& d, const QString& name) {
    std::vector<Tournament> t = d.classic().tournaments().load();
    t.front().name = name;
    d.classic().tournaments().save(t);
  };
  rename(deviceA, QStringLiteral("A's name"));
  QCoro::Task<> detectA = deviceA.engine.detectOnly();
  awaitTask(std::move(detectA));
  deviceB.clockOffsetMs = 5000;  // B's edit is stamped later
  rename(deviceB, QStringLiteral("B's name"));
  EXPECT_EQ(deviceB.run().pushed, 1);
  const SyncReport a = deviceA.run();
  EXPECT_EQ(a.stale, 1);
  EXPECT_EQ(a.pushed, 0);
  (void)deviceB.run();
  expectConverged();
  EXPECT_EQ(deviceA.classic().tournaments().load().front().name, QStringLiteral("B's name"));
}

TEST_F(TwoDevices, SessionEndedByTheOtherDeviceSeesUnauthorizedAndLosesNothing) {
  SyncFixtureShape shape;
  shape.games = 2;
  shape.teams = 1;
  shape.tournaments = 1;
  shape.tactics = 1;
  storeFixture(SyncFixtureGenerator(5).make(shape), deviceA.classic(), deviceA.dm());
  const QMap<QString, QString> before = deviceA.digests();

  deviceA.signIn();
  deviceB.signIn();  // ends A's session
  const qsizetype reports = backend.reports.size();
  const SyncReport ended = deviceA.runAsIs();
  deviceA.settleReports();
  EXPECT_EQ(ended.result, syncresult::unauthorized);
  EXPECT_EQ(ended.counts(), SyncCounts{});
  EXPECT_EQ(backend.reports.size(), reports);
  EXPECT_EQ(deviceA.digests(), before);
  EXPECT_TRUE(backend.entities.value(kHarnessAccount).isEmpty());

  // Signed in again, the device's data goes up as if nothing had happened.
  EXPECT_EQ(deviceA.run().pushed, before.size());
  (void)deviceB.run();
  expectConverged();
}

// ---- Deletions

QString firstGameKey(std::vector<Game> games) {
  if (games.empty()) {
    ADD_FAILURE() << "no game to delete";
    return {};
  }
  return SyncKeys::game(games.front().id);
}

// Removes the team stored under the legacy id of its name, as the teams screen does (the list
// saved without it); answers its key.
template <class T, class Store>
QString removeLegacyTeam(Store& store, QStringView word, const QString& prefix) {
  std::vector<T> teams;
  if constexpr (std::is_same_v<T, Team>) {
    teams = store.teams().loadClassic();
  } else {
    teams = store.teams().loadDm();
  }
  const auto idOf = [](const T& t) {
    if constexpr (std::is_same_v<T, Team>) {
      return t.id.value_or(QString());
    } else {
      return t.id();
    }
  };
  const auto legacy = std::find_if(teams.begin(), teams.end(), [&](const T& t) {
    return idOf(t) == legacyTeamId(word, t.name);
  });
  if (legacy == teams.end()) {
    ADD_FAILURE() << "no team stored without an id";
    return {};
  }
  const QString key = prefix + idOf(*legacy);
  teams.erase(legacy);
  store.teams().save(teams);
  return key;
}

// One entity deleted on a device as its user would delete it; answers the entity's key.
struct Deletion {
  const char* name;
  std::function<QString(SyncDevice&)> remove;
};

const Deletion kDeletions[] = {
    {"ClassicGame",
     [](SyncDevice& d) {
       const QString key = firstGameKey(d.classic().games().load());
       d.classic().gameStore().deleteGame(SyncKeys::idOf(key));
       return key;
     }},
    {"MixedDoublesGame",
     [](SyncDevice& d) {
       const QString key = firstGameKey(d.dm().games().load());
       d.dm().gameStore().deleteGame(SyncKeys::idOf(key));
       return key;
     }},
    {"ClassicTeamByLegacyId",
     [](SyncDevice& d) {
       return removeLegacyTeam<Team>(d.classic(), kClassicDisciplineWord,
                                     QStringLiteral("team:classic:"));
     }},
    {"MixedDoublesTeamByLegacyId",
     [](SyncDevice& d) {
       return removeLegacyTeam<DmTeam>(d.dm(), kDmDisciplineWord, QStringLiteral("team:dm:"));
     }},
    {"Tournament",
     [](SyncDevice& d) {
       const QString id = d.classic().tournaments().load().front().id;
       d.classic().tournaments().remove(id);
       return SyncKeys::tournament(id);
     }},
    {"TacticsBoard",
     [](SyncDevice& d) {
       const QString id = d.classic().tacticBoards().load().front().id;
       d.classic().tacticBoards().remove(id);
       return QStringLiteral("tactic:") + id;
     }},
};

enum class DeletedWhen {
  AfterSyncOnA,
  AfterSyncOnB,
  // On A before its account's first run, while B has put the same data on the back end: A's
  // deletion record is all that tells its first run the entity was deleted, not never held.
  BeforeFirstRunOnA,
};

class Deletions
    : public TwoDevicesOf<::testing::TestWithParam<std::tuple<Deletion, DeletedWhen>>> {};

TEST_P(Deletions, ReachTheOtherDeviceAndStay) {
  const auto& [deletion, when] = GetParam();
  SyncFixtureShape shape = smallShape(4, 2);
  shape.teams = 3;  // the third stored without an id
  shape.tactics = 2;
  const SyncFixtureData data = SyncFixtureGenerator(13).make(shape);
  storeFixture(data, deviceA.classic(), deviceA.dm());
  SyncDevice* deleter = &deviceA;
  SyncDevice* other = &deviceB;
  if (when == DeletedWhen::BeforeFirstRunOnA) {
    storeFixture(data, deviceB.classic(), deviceB.dm());
    ASSERT_EQ(deviceB.run().pushed, deviceB.digests().size());
  } else {
    ASSERT_EQ(deviceA.run().result, std::nullopt);
    ASSERT_EQ(deviceB.run().result, std::nullopt);
    expectConverged();
    if (when == DeletedWhen::AfterSyncOnB) std::swap(deleter, other);
  }
  const QString key = deletion.remove(*deleter);
  ASSERT_FALSE(deleter->digests().contains(key));
  ASSERT_TRUE(other->digests().contains(key));

  const SyncReport pushed = deleter->run();
  EXPECT_EQ(pushed, (SyncReport{.pushed = 1})) << describe(pushed);
  const json::Object* stored = backend.stored(kHarnessAccount, key);
  ASSERT_NE(stored, nullptr);
  EXPECT_TRUE(stored->at("deleted").as_bool());
  const SyncReport applied = other->run();
  EXPECT_EQ(applied, (SyncReport{.deleted = 1})) << describe(applied);
  expectConverged();
  EXPECT_FALSE(other->digests().contains(key));
  // Nothing brings it back.
  for (SyncDevice* d : {deleter, other, deleter}) {
    const SyncReport again = d->run();
    EXPECT_EQ(again, SyncReport{}) << describe(again);
  }
  EXPECT_FALSE(deleter->digests().contains(key));
  EXPECT_FALSE(other->digests().contains(key));
}

INSTANTIATE_TEST_SUITE_P(
    BothWays, Deletions,
    ::testing::Combine(::testing::ValuesIn(kDeletions),
                       ::testing::Values(DeletedWhen::AfterSyncOnA, DeletedWhen::AfterSyncOnB,
                                         DeletedWhen::BeforeFirstRunOnA)),
    [](const auto& info) {
      const DeletedWhen when = std::get<1>(info.param);
      const char* suffix = when == DeletedWhen::AfterSyncOnA   ? "OnA"
                           : when == DeletedWhen::AfterSyncOnB ? "OnB"
                                                               : "OnABeforeItsFirstRun";
      return std::string(std::get<0>(info.param).name) + suffix;
    });

// ---- A clock hours behind

constexpr std::int64_t kThreeHoursMs = 3LL * 3600 * 1000;

void renameTournament(SyncDevice& d, const QString& id, const QString& name) {
  std::vector<Tournament> tournaments = d.classic().tournaments().load();
  for (Tournament& t : tournaments)
    if (t.id == id) t.name = name;
  d.classic().tournaments().save(tournaments);
}

QString tournamentName(SyncDevice& d, const QString& id) {
  for (const Tournament& t : d.classic().tournaments().load())
    if (t.id == id) return t.name;
  return {};
}

TEST_F(TwoDevices, ClockHoursBehindConvergesWithinTwoRounds) {
  deviceB.clockOffsetMs = -kThreeHoursMs;
  SyncFixtureShape shape = smallShape(4, 2);
  shape.teams = 2;
  shape.tournaments = 2;
  const SyncFixtureData data = SyncFixtureGenerator(19).make(shape);
  storeFixture(data, deviceA.classic(), deviceA.dm());
  ASSERT_EQ(deviceA.run().result, std::nullopt);
  ASSERT_EQ(deviceB.run().result, std::nullopt);
  expectConverged();
  ASSERT_EQ(data.classic.tournaments.size(), 2U);
  const QString x = data.classic.tournaments[0].id;
  const QString y = data.classic.tournaments[1].id;

  // Rounds of B's run then A's, until both devices and the back end agree with nothing dirty.
  const auto roundsToConverge = [&] {
    for (int round = 1; round <= 3; ++round) {
      EXPECT_EQ(deviceB.run().result, std::nullopt);
      EXPECT_EQ(deviceA.run().result, std::nullopt);
      if (converged()) return round;
    }
    return 99;
  };

  // Different entities: B renames one tournament, adds a board and deletes a game; A renames the
  // other tournament.
  renameTournament(deviceB, x, QStringLiteral("X by B"));
  TacticBoard board = SyncFixtureGenerator(23).tactic(7, 16);
  board.id = QStringLiteral("board-of-b");
  deviceB.classic().tacticBoards().add(board);
  const QString dmGame = data.dm.games.front().id;
  deviceB.dm().gameStore().deleteGame(dmGame);
  renameTournament(deviceA, y, QStringLiteral("Y by A"));
  EXPECT_LE(roundsToConverge(), 2);
  expectConverged();
  EXPECT_EQ(tournamentName(deviceA, x), QStringLiteral("X by B"));
  EXPECT_EQ(tournamentName(deviceB, y), QStringLiteral("Y by A"));
  EXPECT_TRUE(deviceA.digests().contains(QStringLiteral("tactic:board-of-b")));
  EXPECT_FALSE(deviceA.digests().contains(SyncKeys::game(dmGame)));

  // The same entity on both before either runs, and a game A edits while B deletes it: B's
  // version times are its last seen ones plus one, A's are its own clock, hours later, so A's
  // versions win on both.
  renameTournament(deviceA, x, QStringLiteral("X by A"));
  renameTournament(deviceB, x, QStringLiteral("X by B again"));
  Game game = data.classic.games.front();
  game.redTeamName = QStringLiteral("Red by A");
  deviceA.classic().games().update(game);
  deviceB.classic().gameStore().deleteGame(game.id);
  EXPECT_LE(roundsToConverge(), 2);
  expectConverged();
  EXPECT_EQ(tournamentName(deviceB, x), QStringLiteral("X by A"));
  const std::vector<Game> gamesOnB = deviceB.classic().games().load();
  const auto kept = std::find_if(gamesOnB.begin(), gamesOnB.end(),
                                 [&](const Game& g) { return g.id == game.id; });
  ASSERT_NE(kept, gamesOnB.end());
  EXPECT_EQ(kept->redTeamName, QStringLiteral("Red by A"));

  // A's newer version already on the back end when B pushes its own: refused as stale once, and
  // A's is fetched.
  renameTournament(deviceA, y, QStringLiteral("Y by A again"));
  ASSERT_EQ(deviceA.run().pushed, 1);
  renameTournament(deviceB, y, QStringLiteral("Y by B"));
  const SyncReport b = deviceB.run();
  EXPECT_EQ(b, (SyncReport{.pulled = 1, .stale = 1})) << describe(b);
  EXPECT_TRUE(converged());
  EXPECT_EQ(tournamentName(deviceB, y), QStringLiteral("Y by A again"));

  // B's edits alone, run after run: each is pushed by B's next run and reaches A by A's next.
  for (int i = 0; i < 3; ++i) {
    const QString name = QStringLiteral("X by B, edit %1").arg(i);
    renameTournament(deviceB, x, name);
    EXPECT_EQ(deviceB.run().pushed, 1);
    EXPECT_EQ(deviceA.run().pulled, 1);
    EXPECT_EQ(tournamentName(deviceA, x), name);
  }
  expectConverged();
}

TEST_F(TwoDevices, FirstRunWithTheClockHoursBehindPushesWhatTheDeviceWins) {
  const SyncFixtureShape shape = smallShape(2, 0);
  const SyncFixtureData data = SyncFixtureGenerator(31).make(shape);
  storeFixture(data, deviceA.classic(), deviceA.dm());
  ASSERT_EQ(deviceA.run().result, std::nullopt);

  // B holds the same data, with its own version of the team and the board and one delivery more
  // in a game; its clock is hours behind the back end's version times.
  storeFixture(data, deviceB.classic(), deviceB.dm());
  std::vector<Team> teams = deviceB.classic().teams().loadClassic();
  teams.front().players.front().firstName = QStringLiteral("Renamed on B");
  deviceB.classic().teams().save(teams);
  std::vector<TacticBoard> boards = deviceB.classic().tacticBoards().load();
  boards.front().name = QStringLiteral("Board of B");
  deviceB.classic().tacticBoards().save(boards);
  const QString game = data.classic.games.front().id;
  SyncFixtureGenerator more(37);
  deviceB.classic().deliveries().addShot(more.shot(game, 1, shape.deliveriesPerEnd + 1));
  const QMap<QString, QString> onB = deviceB.digests();
  deviceB.clockOffsetMs = -kThreeHoursMs;

  const SyncReport first = deviceB.run();
  EXPECT_EQ(first, (SyncReport{.pushed = 3})) << describe(first);
  EXPECT_EQ(deviceB.digests(), onB);
  EXPECT_EQ(deviceA.run().pulled, 3);
  expectConverged();
  EXPECT_EQ(deviceA.classic().deliveries().loadShots().size(), data.classic.shots.size() + 1);
  EXPECT_EQ(deviceA.classic().tacticBoards().load().front().name, QStringLiteral("Board of B"));
}

TEST_F(TwoDevices, FirstRunWhoseWinningServerGameCannotBeWrittenPushesNothingOverIt) {
  const SyncFixtureShape shape = smallShape(2, 0);
  const SyncFixtureData data = SyncFixtureGenerator(53).make(shape);
  storeFixture(data, deviceA.classic(), deviceA.dm());
  ASSERT_EQ(deviceA.run().result, std::nullopt);
  const QMap<QString, QString> onA = deviceA.digests();

  // B holds the same data with one delivery fewer in a game: the back end's version wins, but B
  // cannot read it (a newer application's record, say) until the answer is mended.
  storeFixture(data, deviceB.classic(), deviceB.dm());
  const QString game = data.classic.games.front().id;
  deviceB.classic().deliveries().deleteShot(game, 1, shape.deliveriesPerEnd);
  const QString key = SyncKeys::game(game);
  backend.alterReply = [&](const FakeRequest& request, FakeReply& reply) {
    if (request.path != QStringLiteral("/sync/v3/get")) return;
    json::Value body = json::parse(reply.body.toStdString(), "get");
    for (json::Value& item : body.as_object().at("items").as_array()) {
      if (item.as_object().at("key").as_string() == key.toStdString())
        item.as_object().at("data").as_object()["ends"] = "ten";
    }
    reply.body = QByteArray::fromStdString(json::write(body));
  };
  for (int i = 0; i < 2; ++i) {
    const SyncReport first = deviceB.run();
    EXPECT_EQ(first, SyncReport{}) << describe(first);
    EXPECT_EQ(liveOnBackEnd(), onA);
    const SyncReport a = deviceA.run();
    EXPECT_EQ(a, SyncReport{}) << describe(a);
    EXPECT_EQ(deviceA.digests(), onA);
  }

  backend.alterReply = nullptr;
  const SyncReport mended = deviceB.run();
  EXPECT_EQ(mended, (SyncReport{.pulled = 1})) << describe(mended);
  expectConverged();
  EXPECT_EQ(deviceB.digests(), onA);
}

TEST_F(TwoDevices, FirstRunWhoseServerDeletionCannotBeAppliedPushesNothingOverIt) {
  const SyncFixtureShape shape = smallShape(2, 0);
  const SyncFixtureData data = SyncFixtureGenerator(59).make(shape);
  storeFixture(data, deviceA.classic(), deviceA.dm());
  ASSERT_EQ(deviceA.run().result, std::nullopt);
  const QString game = data.classic.games.front().id;
  deviceA.classic().gameStore().deleteGame(game);
  ASSERT_EQ(deviceA.run().pushed, 1);
  const QMap<QString, QString> onA = deviceA.digests();

  // B still holds the game the back end holds as deleted; the first manifest B reads names the
  // deletion under a kind that does not match its key, so B cannot apply it from there.
  storeFixture(data, deviceB.classic(), deviceB.dm());
  const std::string key = SyncKeys::game(game).toStdString();
  bool spoiled = false;
  backend.alterReply = [&](const FakeRequest& request, FakeReply& reply) {
    if (request.path != QStringLiteral("/sync/v3/manifest") || spoiled) return;
    spoiled = true;
    json::Value body = json::parse(reply.body.toStdString(), "manifest");
    for (json::Value& item : body.as_object().at("items").as_array()) {
      if (item.as_object().at("key").as_string() == key) item.as_object()["kind"] = "team";
    }
    reply.body = QByteArray::fromStdString(json::write(body));
  };
  const SyncReport first = deviceB.run();
  ASSERT_TRUE(spoiled);
  EXPECT_EQ(first, (SyncReport{.deleted = 1})) << describe(first);
  EXPECT_EQ(liveOnBackEnd(), onA);
  const SyncReport a = deviceA.run();
  EXPECT_EQ(a, SyncReport{}) << describe(a);
  expectConverged();
  EXPECT_EQ(deviceB.digests(), onA);
}

// A pipe where the apply marker belongs (left by a sync tool or a mistake): every run reads the
// marker first, and an open that waits on the pipe would hold the run, and the window, for ever.
// It reads as no marker: the run pulls what the other device pushed and puts a marker of its own
// in the pipe's place.
TEST_F(TwoDevices, ApplyMarkerThatIsAPipeIsPassedOverWithoutWaiting) {
  storeFixture(SyncFixtureGenerator(61).make(smallShape(2, 0)), deviceA.classic(), deviceA.dm());
  ASSERT_EQ(deviceA.run().result, std::nullopt);
  const QString marker = deviceB.marker.path();
  ASSERT_EQ(::mkfifo(QFile::encodeName(marker).constData(), 0600), 0);
  SyncReport pulled;
  {
    const PipeWatchdog watchdog(marker);
    pulled = deviceB.run();
    EXPECT_FALSE(watchdog.helped()) << "the run waited on the pipe";
  }
  EXPECT_EQ(pulled.result, std::nullopt) << describe(pulled);
  EXPECT_EQ(pulled.pulled, deviceA.digests().size()) << describe(pulled);
  expectConverged();
  EXPECT_FALSE(QFile::exists(marker));
}

// ---- An edit while a run waits for the back end

struct MidRunCase {
  const char* name;
  const char* path;  // the request whose slow answer the edit is made during
};

class EditDuringRun : public TwoDevicesOf<::testing::TestWithParam<MidRunCase>> {
 protected:
  static void setRed(SyncDevice& d, const QString& gameId, const QString& name) {
    for (Game g : d.classic().games().load()) {
      if (g.id != gameId) continue;
      g.redTeamName = name;
      d.classic().games().update(g);
    }
  }
  static QString redOf(SyncDevice& d, const QString& gameId) {
    for (const Game& g : d.classic().games().load())
      if (g.id == gameId) return g.redTeamName;
    return {};
  }
};

TEST_P(EditDuringRun, SurvivesTheRunAndIsPushedByTheNext) {
  const SyncFixtureShape shape = smallShape(2, 0);
  const SyncFixtureData data = SyncFixtureGenerator(41).make(shape);
  storeFixture(data, deviceA.classic(), deviceA.dm());
  ASSERT_EQ(deviceA.run().result, std::nullopt);
  ASSERT_EQ(deviceB.run().result, std::nullopt);
  const QString tournament = data.classic.tournaments.front().id;
  const QString game = data.classic.games.front().id;

  // A renames the tournament, so B's run fetches it; B has a change of its own to push.
  renameTournament(deviceA, tournament, QStringLiteral("A's name"));
  ASSERT_EQ(deviceA.run().pushed, 1);
  setRed(deviceB, game, QStringLiteral("Before the run"));

  // The user edits both while B's run waits for a slow answer.
  bool edited = false;
  int seen = 0;
  const QString path = QString::fromLatin1(GetParam().path);
  backend.alterReply = [&](const FakeRequest& request, FakeReply& reply) {
    if (request.path != path || seen++ > 0) return;
    reply.delayBeforeHeadersMs = 200;
    QTimer::singleShot(50, &server, [&] {
      renameTournament(deviceB, tournament, QStringLiteral("B's name, during the run"));
      setRed(deviceB, game, QStringLiteral("During the run"));
      edited = true;
    });
  };
  const SyncReport during = deviceB.run();
  backend.alterReply = nullptr;
  ASSERT_TRUE(edited);
  EXPECT_EQ(during, (SyncReport{.pushed = 1})) << describe(during);
  EXPECT_EQ(tournamentName(deviceB, tournament), QStringLiteral("B's name, during the run"));
  EXPECT_EQ(redOf(deviceB, game), QStringLiteral("During the run"));

  const SyncReport next = deviceB.run();
  EXPECT_EQ(next, (SyncReport{.pushed = 2})) << describe(next);
  const SyncReport onA = deviceA.run();
  EXPECT_EQ(onA, (SyncReport{.pulled = 2})) << describe(onA);
  expectConverged();
  EXPECT_EQ(tournamentName(deviceA, tournament), QStringLiteral("B's name, during the run"));
  EXPECT_EQ(redOf(deviceA, game), QStringLiteral("During the run"));
}

INSTANTIATE_TEST_SUITE_P(SlowAnswers, EditDuringRun,
                         ::testing::Values(MidRunCase{"Push", "/sync/v3/push"},
                                           MidRunCase{"Manifest", "/sync/v3/manifest"},
                                           MidRunCase{"Get", "/sync/v3/get"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Data gone behind the stores' back

const QStringList kGameFiles = {QStringLiteral("games.json"), QStringLiteral("dm_games.json"),
                                QStringLiteral("shots.json"), QStringLiteral("dm_shots.json")};

// Rewrites a list file without the elements `drop` selects, as a damaged copy would leave it.
void dropFromList(const QString& path, const std::function<bool(const json::Object&)>& drop) {
  const json::Value value = json::parse(readBytes(path).toStdString(), "list");
  json::Array kept;
  for (const json::Value& element : value.as_array())
    if (!drop(element.as_object())) kept.push_back(element);
  writeBytes(path, QByteArray::fromStdString(json::write(kept)));
}

struct LossCase {
  const char* name;
  std::function<void(const DataPaths&)> lose;  // five of the ten games, no deletion recorded
};

class DataLoss : public TwoDevicesOf<::testing::TestWithParam<LossCase>> {};

TEST_P(DataLoss, EndsSuspiciousRunAfterRunAndTheAccountStaysWhole) {
  const SyncFixtureShape shape = smallShape(10, 2);
  storeFixture(SyncFixtureGenerator(43).make(shape), deviceA.classic(), deviceA.dm());
  ASSERT_EQ(deviceA.run().result, std::nullopt);
  ASSERT_EQ(deviceB.run().result, std::nullopt);
  deviceA.settleReports();
  deviceB.settleReports();
  ASSERT_EQ(deviceB.classic().games().load().size() + deviceB.dm().games().load().size(), 10U);

  const QMap<QString, std::string> account = accountOnBackEnd();
  const QMap<QString, QString> onA = deviceA.digests();
  const QByteArray stateOfB = readBytes(deviceB.stateFile());
  const DataPaths& paths = deviceB.classic().paths();
  QMap<QString, QByteArray> files;
  for (const QString& name : kGameFiles) files.insert(name, readBytes(paths.filePath(name)));

  GetParam().lose(paths);
  for (int i = 0; i < 2; ++i) {
    server.clearRequests();
    const SyncReport b = deviceB.run();
    deviceB.settleReports();
    EXPECT_EQ(b, (SyncReport{.result = syncresult::suspiciousSnapshot})) << describe(b);
    EXPECT_EQ(requestsTo(QStringLiteral("/sync/v3/push")), 0);
    EXPECT_EQ(requestsTo(QStringLiteral("/sync/v3/get")), 0);
    EXPECT_EQ(readBytes(deviceB.stateFile()), stateOfB);
    ASSERT_FALSE(backend.reports.isEmpty());
    EXPECT_EQ(backend.reports.back().at("result").as_string(), "suspicious_snapshot");
    EXPECT_FALSE(backend.reports.back().contains("counts"));
    EXPECT_EQ(accountOnBackEnd(), account);
    const SyncReport a = deviceA.run();
    EXPECT_EQ(a, SyncReport{}) << describe(a);
    EXPECT_EQ(deviceA.digests(), onA);
  }

  // The files back as they were: nothing changed since the last good run.
  for (auto it = files.cbegin(); it != files.cend(); ++it)
    writeBytes(paths.filePath(it.key()), *it);
  const SyncReport back = deviceB.run();
  EXPECT_EQ(back, SyncReport{}) << describe(back);
  expectConverged();
  EXPECT_EQ(deviceA.digests(), onA);
}

INSTANTIATE_TEST_SUITE_P(
    FiveOfTenGames, DataLoss,
    ::testing::Values(
        LossCase{"DroppedFromBothGameLists",
                 [](const DataPaths& paths) {
                   int classic = 0;
                   dropFromList(paths.filePath(QStringLiteral("games.json")),
                                [&](const json::Object&) { return classic++ < 3; });
                   int dm = 0;
                   dropFromList(paths.filePath(QStringLiteral("dm_games.json")),
                                [&](const json::Object&) { return dm++ < 2; });
                 }},
        LossCase{"MixedDoublesGamesFileLost",
                 [](const DataPaths& paths) {
                   ASSERT_TRUE(QFile::remove(paths.filePath(QStringLiteral("dm_games.json"))));
                 }},
        LossCase{"ClassicShotsWiped",
                 [](const DataPaths& paths) {
                   writeBytes(paths.filePath(QStringLiteral("shots.json")), "[]");
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- A damaged shots file

class DamagedShots : public TwoDevicesOf<::testing::TestWithParam<const char*>> {};

TEST_P(DamagedShots, EndsStorageAndLosesNothing) {
  const SyncFixtureShape shape = smallShape(4, 2);
  storeFixture(SyncFixtureGenerator(47).make(shape), deviceA.classic(), deviceA.dm());
  ASSERT_EQ(deviceA.run().result, std::nullopt);
  ASSERT_EQ(deviceB.run().result, std::nullopt);
  deviceA.settleReports();
  deviceB.settleReports();

  const QMap<QString, std::string> account = accountOnBackEnd();
  const QMap<QString, QString> onA = deviceA.digests();
  const QByteArray stateOfB = readBytes(deviceB.stateFile());
  const QString path = deviceB.classic().paths().filePath(QString::fromLatin1(GetParam()));
  const QByteArray good = readBytes(path);
  const QByteArray garbage = QByteArray::fromHex("00ff13fe") + "[{\"gameId\": garbage";
  writeBytes(path, garbage);

  server.clearRequests();
  const SyncReport b = deviceB.run();
  deviceB.settleReports();
  EXPECT_EQ(b, (SyncReport{.result = syncresult::storage})) << describe(b);
  EXPECT_EQ(requestsTo(QStringLiteral("/sync/v3/push")), 0);
  EXPECT_EQ(requestsTo(QStringLiteral("/sync/v3/get")), 0);
  EXPECT_EQ(readBytes(deviceB.stateFile()), stateOfB);
  EXPECT_EQ(readBytes(path), garbage);
  ASSERT_FALSE(backend.reports.isEmpty());
  EXPECT_EQ(backend.reports.back().at("result").as_string(), "storage");
  EXPECT_EQ(accountOnBackEnd(), account);
  const SyncReport a = deviceA.run();
  EXPECT_EQ(a, SyncReport{}) << describe(a);
  EXPECT_EQ(deviceA.digests(), onA);

  // Mended, the file holds what it held: B converges with nothing to do.
  writeBytes(path, good);
  const SyncReport mended = deviceB.run();
  EXPECT_EQ(mended, SyncReport{}) << describe(mended);
  expectConverged();
}

INSTANTIATE_TEST_SUITE_P(ShotsFiles, DamagedShots, ::testing::Values("shots.json", "dm_shots.json"),
                         [](const auto& info) {
                           return std::string(info.param) == "shots.json" ? "Classic"
                                                                          : "MixedDoubles";
                         });

}  // namespace
}  // namespace brumora::test
