/*
 * Stores games, shots, stones, end scores, lineups, teams, tournaments and tactic boards through
 * the classic and mixed-doubles stores, then checks the packages that a device snapshot builds
 * from them. Most tests take the same path: save through `_classic` or `_dm`, call
 * `device().snapshot()`, look an entity up by its key and compare its JSON, etag or discipline.
 * The exact text matters because the etag is a digest of the canonical form, so list order and
 * number spelling are tested as strictly as the values. The last suite overwrites one stored list
 * with broken JSON and expects the snapshot to throw.
 */
#include "services/sync/engine/sync_packages.h"
#include "services/sync/engine/sync_storage_exception.h"
#include "sync/engine/sync_core_fixture.h"

#include "models/dm_active_lineup.h"
#include "models/legacy_team_id.h"

#include <QRegularExpression>

namespace brumora::test {
namespace {

class SyncPackagesTest : public SyncCoreFixture {
 protected:
  // The creation time carries 250 ms so that the golden text can show the fraction being kept: it
  // must come out as "14:07:09.250Z".
  static Game plainGame(const QString& id) {
    Game g;
    g.id = id;
    g.createdAt = DateTime::utc(2026, 3, 5, 14, 7, 9, 250);
    return g;
  }

  // Passing `std::nullopt` as the number gives a stone without one, which the package writes by
  // omitting `stoneNumber`, not by writing null.
  static StonePosition stoneAt(const QString& gameId, int end, int shot, double x, double y,
                               std::optional<std::int64_t> number) {
    StonePosition p;
    p.gameId = gameId;
    p.endNumber = end;
    p.shotNumber = shot;
    p.x = x;
    p.y = y;
    p.stoneNumber = number;
    return p;
  }

  // A missing key is reported with EXPECT because ASSERT can't be used in a function that returns
  // a value. The test then goes on with an empty static entity, so the returned reference stays
  // valid. Keep the snapshot in a named variable while the result is in use, since the entity is
  // found inside it.
  [[nodiscard]] const LocalEntity& entity(const SyncEntities& all, const QString& key) {
    const LocalEntity* e = all.find(key);
    EXPECT_NE(e, nullptr) << key.toStdString();
    static const LocalEntity none;
    return e != nullptr ? *e : none;
  }
};

// One classic and one mixed-doubles game whose packages are written out by hand in canonical
// form; the etags are `sha256sum` of those texts cut to 32 digits.
TEST_F(SyncPackagesTest, GoldenPackagesOfBothDisciplines) {
  // Fields left unset here still reach the package with their defaults, such as `buttonRadiusFeet`
  // 1.6 and the yellow hammer, so changing a default in the model breaks the golden text and its
  // etag.
  Game c = plainGame("g1");
  c.redTeamName = "A";
  c.yellowTeamName = "B";
  c.ends = 8;
  c.tournamentId = "t1";
  c.status = GameStatus::completed;
  c.winnerTeamName = "A";
  c.finalRedScore = 5;
  c.finalYellowScore = 3;
  ShotRecord s;
  s.gameId = "g1";
  s.endNumber = 1;
  s.shotNumber = 2;
  s.shotCategory = "draw";
  s.difficulty = 2;
  s.scorePercent = 75;
  s.playerName = "Ivanova";
  s.targetX = 0.5;
  s.targetY = 0.25;
  s.throwingStoneNumber = 1;
  // Only the X value in metres is set. The expected text has `targetXm` but no Y counterpart,
  // while an unset `broomX` is written as null: the two kinds of optional field are packaged
  // differently.
  s.targetXm = 1.0;
  StonePosition p = stoneAt("g1", 1, 2, 0.125, 1.0, 3);
  p.team = "yellow";
  p.xm = 0.5;
  p.ym = 2.0;
  _classic->games().save({c});
  _classic->deliveries().saveShots({s});
  _classic->deliveries().saveStonePositions({p});
  // The order is game, end, red, yellow, so this is a 0:2 end and must come out as `redScore` 0
  // and `yellowScore` 2.
  _classic->endScores().save({EndScore{"g1", 1, 0, 2}});
  // Yellow is present with no players and must appear as an empty list. That differs from a game
  // with no lineup at all, where the whole `lineups` key is absent.
  _classic->lineups().saveClassic("g1", {{"red", {Player{"Anna", "Ivanova", 1}}}, {"yellow", {}}});

  Game d = plainGame("g2");
  d.redTeamName = "Pair";
  d.yellowTeamName = "Duo";
  // No milliseconds are given here, yet the text must still end in ".000Z": the fraction has a
  // fixed width, so equal times give equal digests.
  d.createdAt = DateTime::utc(2026, 1, 2, 3, 4, 5);
  d.ends = 8;
  d.hammerTeamColor = "red";
  d.dmGuardPlacementIndex = 4;
  d.buttonRadiusFeet = 2.0;
  _dm->games().save({d});
  // One last name is Cyrillic to show that canonical JSON keeps such letters as they are instead
  // of escaping them. The two trailing empty optionals leave no trace in the package.
  _dm->lineups().saveDm(
      "g2", DmActiveLineup{DmTeam{"p1", "Pair", {"L", "One"}, {"S", "Two"}},
                           DmTeam{"p2", "Duo", {"M", "Три"}, {"N", "Four"}}, std::nullopt,
                           std::nullopt});

  const SyncEntities all = device().snapshot();
  ASSERT_EQ(all.size(), 2);
  const LocalEntity& classic = entity(all, "game:g1");
  EXPECT_EQ(classic.discipline, "classic");
  EXPECT_EQ(json::canonicalJson(classic.data()),
            R"({"buttonRadiusFeet":1.6,"createdAt":"2026-03-05T14:07:09.250Z","discipline":"classic","dmGuardPlacementIndex":null,"endScores":[{"endNumber":1,"gameId":"g1","redScore":0,"yellowScore":2}],"ends":8,"finalRedScore":5,"finalYellowScore":3,"hammerTeamColor":"yellow","id":"g1","lineups":{"red":[{"firstName":"Anna","lastName":"Ivanova","positionNumber":1}],"yellow":[]},"redTeamName":"A","shots":[{"broomX":null,"broomY":null,"contactShiftsJson":null,"difficulty":2,"endNumber":1,"firstContactX":null,"firstContactY":null,"gameId":"g1","note":null,"playerName":"Ivanova","scorePercent":75,"shotCategory":"draw","shotNumber":2,"stoneEndX":null,"stoneEndY":null,"stoneOutsJson":null,"tacticNote":null,"targetX":0.5,"targetXm":1.0,"targetY":0.25,"team":"red","teamNote":null,"throwingStoneNumber":1,"turn":"in"}],"status":"completed","stones":[{"endNumber":1,"gameId":"g1","shotNumber":2,"stoneNumber":3,"team":"yellow","x":0.125,"xm":0.5,"y":1.0,"ym":2.0}],"team1Color":"red","team2Color":"yellow","tournamentId":"t1","winnerTeamName":"A","yellowTeamName":"B"})");
  // The digest covers the whole canonical text, so adding, renaming or reformatting one field
  // gives a game a new etag, and change detection then treats that game as edited.
  EXPECT_EQ(classic.etag(), "035a16ee7c5e5dc61554ceb57a93a01e");
  // Counts shot records, not stones; the snapshot guard uses this number to notice games that lost
  // their shots.
  EXPECT_EQ(classic.shots(), 1);

  const LocalEntity& dm = entity(all, "game:g2");
  EXPECT_EQ(dm.discipline, "double_mixed");
  EXPECT_EQ(json::canonicalJson(dm.data()),
            R"({"buttonRadiusFeet":2.0,"createdAt":"2026-01-02T03:04:05.000Z","discipline":"double_mixed","dmGuardPlacementIndex":4,"endScores":[],"ends":8,"finalRedScore":null,"finalYellowScore":null,"hammerTeamColor":"red","id":"g2","lineups":{"red":{"id":"p1","lead":{"firstName":"L","lastName":"One"},"name":"Pair","second":{"firstName":"S","lastName":"Two"}},"yellow":{"id":"p2","lead":{"firstName":"M","lastName":"Три"},"name":"Duo","second":{"firstName":"N","lastName":"Four"}}},"redTeamName":"Pair","shots":[],"status":"ongoing","stones":[],"team1Color":"red","team2Color":"yellow","tournamentId":null,"winnerTeamName":null,"yellowTeamName":"Duo"})");
  EXPECT_EQ(dm.etag(), "a62607d2b9a7931b5feb5471c02fd069");
  EXPECT_EQ(dm.shots(), 0);

  // Reused digests come with the same data, built on demand.
  const SyncEntities again = device().snapshot();
  EXPECT_EQ(entity(again, "game:g1").etag(), classic.etag());
  EXPECT_EQ(entity(again, "game:g1").data(), classic.data());
}

TEST_F(SyncPackagesTest, RealAndIntegerNumbersDigestApart) {
  // The digest is taken over text, where 1.0 and 1 are different. A real that happens to be whole
  // must therefore keep its ".0", or the same record would get two etags.
  EXPECT_NE(json::etagOf(json::parse(R"({"x":1.0})")), json::etagOf(json::parse(R"({"x":1})")));
  EXPECT_EQ(json::etagOf(json::parse(R"({"x":1.0})")).size(), 32u);
}

TEST_F(SyncPackagesTest, GameWithoutRecordsHasEmptyListsAndNoLineups) {
  _classic->games().save({plainGame("g")});
  const SyncEntities all = device().snapshot();
  const json::Object& data = entity(all, "game:g").data();
  EXPECT_EQ(data.at("shots"), json::Array());
  EXPECT_EQ(data.at("stones"), json::Array());
  EXPECT_EQ(data.at("endScores"), json::Array());
  // Lists are written even when empty, but a missing lineup is left out.
  EXPECT_FALSE(data.contains("lineups"));
}

TEST_F(SyncPackagesTest, ListsSortNumericallyAndByEveryKey) {
  _classic->games().save({plainGame("g")});
  std::vector<ShotRecord> shots;
  // End 10 is stored before end 9, and as text "10" would also sort before "9", so only a numeric
  // sort gives the expected 9, 10.
  for (int end : {10, 9}) {
    ShotRecord s;
    s.gameId = "g";
    s.endNumber = end;
    s.shotNumber = 1;
    shots.push_back(s);
  }
  _classic->deliveries().saveShots(shots);
  // Worked order: the three stones of end 1 come before the one of end 2. Within end 1 the stone
  // without a number leads although its coordinates are the largest. The other two share number 1
  // and x 0.5, so y decides, 0.25 before 0.75, the reverse of the stored order.
  _classic->deliveries().saveStonePositions({stoneAt("g", 1, 1, 0.5, 0.75, 1), stoneAt("g", 1, 1, 0.5, 0.25, 1),
                                stoneAt("g", 1, 1, 0.9, 0.9, std::nullopt),
                                stoneAt("g", 2, 1, 0.1, 0.1, std::nullopt)});
  _classic->endScores().save({EndScore{"g", 10, 1, 0}, EndScore{"g", 2, 0, 1}});
  const SyncEntities all = device().snapshot();
  const json::Object& data = entity(all, "game:g").data();
  const json::Array& s = data.at("shots").as_array();
  EXPECT_EQ(s[0].as_object().at("endNumber"), 9);
  EXPECT_EQ(s[1].as_object().at("endNumber"), 10);
  const json::Array& st = data.at("stones").as_array();
  ASSERT_EQ(st.size(), 4u);
  EXPECT_FALSE(st[0].as_object().contains("stoneNumber"));  // stone number 0 sorts first
  EXPECT_EQ(st[1].as_object().at("y"), 0.25);
  EXPECT_EQ(st[2].as_object().at("y"), 0.75);
  // This stone has no number either, but the end is compared before the number, so it stays last.
  EXPECT_EQ(st[3].as_object().at("endNumber"), 2);
  const json::Array& e = data.at("endScores").as_array();
  EXPECT_EQ(e[0].as_object().at("endNumber"), 2);
}

// The order must not depend on locale or on how strings are encoded in memory. In UTF-8 the lead
// byte F0 is above EF, so comparing bytes would reverse the surrogate pair case below, where D800
// is less than FFFD.
TEST_F(SyncPackagesTest, CompareKeysByCodeUnitsAndNumbers) {
  using V = std::vector<json::Value>;
  // "B" is 0x42 and "a" is 0x61; a comparison that ignores case would give the opposite answer.
  EXPECT_LT(SyncPackages::compareKeys(V{json::Value("B")}, V{json::Value("a")}), 0);
  EXPECT_LT(SyncPackages::compareKeys(V{json::Value(2)}, V{json::Value(10.5)}), 0);
  // Sorting sees 2 and 2.0 as equal, although their digests differ.
  EXPECT_EQ(SyncPackages::compareKeys(V{json::Value(2)}, V{json::Value(2.0)}), 0);
  // U+10000 is a surrogate pair in UTF-16 and sorts before U+FFFD.
  EXPECT_LT(SyncPackages::compareKeys(V{json::Value("\xF0\x90\x80\x80")},
                                      V{json::Value("\xEF\xBF\xBD")}),
            0);
  EXPECT_LT(SyncPackages::compareKeys(V{json::Value()}, V{json::Value("a")}), 0);
  // When one key list is a prefix of the other, the shorter one comes first.
  EXPECT_LT(SyncPackages::compareKeys(V{json::Value(1)}, V{json::Value(1), json::Value(0)}), 0);
}

// Game keys carry no discipline, unlike team keys, so both games claim "game:g" and just one can
// stay in the snapshot.
TEST_F(SyncPackagesTest, SameIdInBothDisciplinesGivesTheMixedDoublesGame) {
  _classic->games().save({plainGame("g")});
  _dm->games().save({plainGame("g")});
  const SyncEntities all = device().snapshot();
  ASSERT_EQ(all.size(), 1);
  EXPECT_EQ(entity(all, "game:g").discipline, "double_mixed");
}

TEST_F(SyncPackagesTest, TeamsTournamentsTacticsAndCounts) {
  SyncFixtureGenerator gen(3);
  SyncFixtureShape shape;
  shape.games = 0;
  shape.teams = 3;
  shape.tournaments = 3;
  shape.tactics = 2;
  storeFixture(gen.make(shape), *_classic, *_dm);
  const SyncEntities all = device().snapshot();
  // The id is worked out from the discipline and the team name, so the test can compute the key of
  // a generated team instead of reading it back.
  const QString legacy = legacyTeamId(u"classic", "Classic 2");
  EXPECT_TRUE(QRegularExpression("^legacy_[0-9a-f]{20}$").match(legacy).hasMatch());
  const LocalEntity& team = entity(all, "team:classic:" + legacy);
  EXPECT_EQ(team.data().at("id"), json::str(legacy));
  EXPECT_EQ(team.data().at("players").as_array().size(), 5u);
  const LocalEntity& pair = entity(all, "team:dm:" + legacyTeamId(u"dm", "Pair 2"));
  EXPECT_TRUE(pair.data().contains("lead"));
  EXPECT_EQ(pair.discipline, "double_mixed");
  // Three tournaments are split over the stores, two classic and one mixed doubles, and this is
  // the latter. Its discipline must agree on the entity and inside the data.
  const LocalEntity& dmTour = entity(all, "tournament:tour-2");
  EXPECT_EQ(dmTour.discipline, "double_mixed");
  EXPECT_EQ(dmTour.data().at("discipline"), "double_mixed");
  // Tactic boards belong to no discipline, so theirs is an empty string and they share one counter
  // below.
  EXPECT_EQ(entity(all, "tactic:tactic-1").discipline, "");
  EXPECT_EQ(json::write(deviceCounts(all)),
            R"({"game_classic":0,"game_dm":0,"team_classic":3,"team_dm":3,"tournament_classic":2,"tournament_dm":1,"tactic":2})");
}

TEST_F(SyncPackagesTest, CountsOfTheWorkedExample) {
  _classic->games().save({plainGame("a"), plainGame("b")});
  Tournament t;
  t.id = "t";
  t.name = "Cup";
  // The test sets no discipline on the tournament; saving it through the mixed-doubles store is
  // enough for it to count as `tournament_dm`.
  _dm->tournaments().save({t});
  _classic->tacticBoards().save({SyncFixtureGenerator(1).tactic(1, 4), SyncFixtureGenerator(1).tactic(2, 4),
                              SyncFixtureGenerator(1).tactic(3, 4)});
  EXPECT_EQ(json::write(deviceCounts(device().snapshot())),
            R"({"game_classic":2,"game_dm":0,"team_classic":0,"team_dm":0,"tournament_classic":0,"tournament_dm":1,"tactic":3})");
}

class DamagedListTest : public SyncPackagesTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DamagedListTest, FailsTheSnapshotInsteadOfLosingRecords) {
  _classic->games().save({plainGame("g")});
  _classic->deliveries().saveShots({});
  QFile f(path(GetParam()));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  // The text stops in the middle of an object, so it can't be parsed as a list.
  f.write("[{\"gameId\":");
  f.close();
  // Reading a broken list as empty would make its records look removed, and change detection turns
  // vanished entities into deletions to be pushed. Throwing stops that before a snapshot exists.
  EXPECT_THROW((void)device().snapshot(), SyncStorageException);
  // A lenient read that found the damage first does not make a strict one trust its memory.
  (void)_classic->deliveries().loadShots();
  (void)_classic->deliveries().loadStonePositions();
  (void)_classic->games().load();
  (void)_classic->tacticBoards().load();
  (void)_dm->deliveries().loadShots();
  EXPECT_THROW((void)device().snapshot(), SyncStorageException);
}

// The stored game is classic, yet a damaged `dm_shots.json` must fail too: one snapshot reads both
// disciplines.
INSTANTIATE_TEST_SUITE_P(Lists, DamagedListTest,
                         ::testing::Values("shots.json", "stones.json", "games.json", "teams.json",
                                           "dm_shots.json", "tactic_boards.json"),
                         [](const auto& info) {
                           // Test names can't contain a dot, so "dm_shots.json" becomes
                           // "dm_shots_json".
                           QString name = QString::fromLatin1(info.param);
                           return name.replace('.', '_').toStdString();
                         });

}  // namespace
}  // namespace brumora::test
