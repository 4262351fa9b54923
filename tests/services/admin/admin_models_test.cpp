/*
 * Pins down how the administrator's models are read from JSON: which keys are tried and in what
 * order, what fills the gaps, and which values fail the read. Most tests turn a short text into an
 * object with obj(), hand it to a model and compare its fields; they share no state. A missing or
 * null key usually takes a default, while a value of the wrong type throws. Elements inside lists
 * are often treated more leniently, being turned into text or skipped. The last tests read whole
 * team and game packages.
 */
#include "services/admin/admin_models.h"

#include "models/dm_team.h"

#include <gtest/gtest.h>

#include <string>

namespace brumora {
namespace {

// The text must have an object at its top level, since the models read from objects.
json::Object obj(const char* text) { return json::asObject(json::parse(text)); }

// --- AdminUser ---------------------------------------------------------------------------------

TEST(AdminUserRead, MissingAndNullKeysTakeTheDefaults) {
  // An empty object and one whose keys are all null must read alike, so both go through the same
  // checks.
  for (const char* text : {"{}", R"({"tg_user_id":null,"username":null,"full_name":null,"team_names":null,
        "tournament_names":null,"recent_match":null,"provider":null,"games_count":null})"}) {
    const AdminUser user = AdminUser::fromJson(obj(text));
    EXPECT_EQ(user.tgUserId, "") << text;
    EXPECT_EQ(user.username, "");
    EXPECT_EQ(user.fullName, "");
    EXPECT_TRUE(user.teamNames.isEmpty());
    EXPECT_TRUE(user.tournamentNames.isEmpty());
    // The recent match and provider stay absent instead of becoming empty text, unlike the id and
    // names above.
    EXPECT_EQ(user.recentMatch, std::nullopt);
    EXPECT_EQ(user.provider, std::nullopt);
    EXPECT_EQ(user.gamesCount, 0);
  }
}

TEST(AdminUserRead, NumbersAreTruncatedAndListElementsBecomeTextWithoutEmptyOnes) {
  // Of the six team entries, the empty text and the null are dropped; 1, 2.5 and true become "1",
  // "2.5" and "true".
  const AdminUser user = AdminUser::fromJson(obj(
      R"({"games_count":3.7,"team_names":[1,"","Lions",null,2.5,true],"tournament_names":["Cup",""]})"));
  EXPECT_EQ(user.gamesCount, 3);
  EXPECT_EQ(user.teamNames, (QStringList{"1", "Lions", "2.5", "true"}));
  EXPECT_EQ(user.tournamentNames, QStringList{"Cup"});
  // The fraction is cut toward zero: -2.9 gives -2, where rounding down would give -3.
  EXPECT_EQ(AdminUser::fromJson(obj(R"({"games_count":-2.9})")).gamesCount, -2);
}

TEST(AdminUserRead, AValueOfTheWrongTypeFailsTheRead) {
  // Unlike list elements, a single field is not converted: 42 is no id and "3" no count. 1e300 is
  // a number but fits no integer, so it fails in the same way.
  for (const char* text :
       {R"({"tg_user_id":42})", R"({"username":[]})", R"({"full_name":{}})", R"({"team_names":"Lions"})",
        R"({"recent_match":1})", R"({"provider":true})", R"({"games_count":"3"})", R"({"games_count":1e300})"}) {
    EXPECT_THROW((void)AdminUser::fromJson(obj(text)), json::TypeError) << text;
  }
}

// One JSON entry with the name it should be shown by. `name` becomes part of the test's name, so
// it must be unique and hold only letters, digits and underscores.
struct NameCase {
  const char* name;
  const char* json;
  const char* shown;
};

class AdminUserDisplayName : public ::testing::TestWithParam<NameCase> {};

// The rules run from the most personal to the least: full name, with the handle if there is one,
// then the handle alone, the first team, the recent match, and last a label made from the account
// id.
TEST_P(AdminUserDisplayName, FollowsTheFirstRuleThatApplies) {
  EXPECT_EQ(AdminUser::fromJson(obj(GetParam().json)).displayName(), QString::fromUtf8(GetParam().shown));
}

// A user name that starts with the account id counts as generated and is no handle: "vk_7_user"
// starts with "vk_7", and "7x" with "7". An Apple label drops the "apple_" prefix and keeps at
// most the last six characters, so "apple_000123456789" gives 456789, while "x9" and "vk_42" are
// short enough to stay whole.
INSTANTIATE_TEST_SUITE_P(
    Rules, AdminUserDisplayName,
    ::testing::Values(
        NameCase{"FullNameAndHandle", R"({"tg_user_id":"7","full_name":"Anna","username":"anna_k"})",
                 "Anna (@anna_k)"},
        NameCase{"HandleKeepsItsAt", R"({"tg_user_id":"7","full_name":"Anna","username":"@anna_k"})",
                 "Anna (@anna_k)"},
        NameCase{"UsernameFromTheIdIsNoHandle",
                 R"({"tg_user_id":"vk_7","full_name":"Anna","username":"vk_7_user"})", "Anna"},
        NameCase{"AppleStandInIsNoHandle", R"({"tg_user_id":"7","full_name":"Anna","username":"Apple User 3"})",
                 "Anna"},
        NameCase{"FullNameAlone", R"({"tg_user_id":"7","full_name":"Anna"})", "Anna"},
        NameCase{"HandleAlone", R"({"tg_user_id":"7","username":"bob","team_names":["Lions"]})", "@bob"},
        NameCase{"UsernameFromTheIdFallsThrough", R"({"tg_user_id":"7","username":"7x","team_names":["Lions"]})",
                 "Команда «Lions»"},
        NameCase{"FirstTeam", R"({"tg_user_id":"7","team_names":["Lions","Bears"],"recent_match":"A - B"})",
                 "Команда «Lions»"},
        NameCase{"RecentMatch", R"({"tg_user_id":"7","recent_match":"A - B"})", "A - B"},
        NameCase{"EmptyRecentMatchFallsThrough", R"({"tg_user_id":"7","recent_match":""})", "Telegram 7"},
        NameCase{"AppleLastSixDigits", R"({"tg_user_id":"apple_000123456789"})", "Apple ID (…456789)"},
        NameCase{"AppleShortId", R"({"tg_user_id":"apple_42"})", "Apple ID (…42)"},
        NameCase{"AppleByProvider", R"({"tg_user_id":"x9","provider":"apple"})", "Apple ID (…x9)"},
        NameCase{"Vk", R"({"tg_user_id":"vk_42"})", "VK vk_42"},
        NameCase{"VkByProvider", R"({"tg_user_id":"42","provider":"vk"})", "VK 42"},
        // Apple and VK both: the Apple rule comes first.
        NameCase{"AppleByProviderBeforeAVkId", R"({"tg_user_id":"vk_42","provider":"apple"})", "Apple ID (…vk_42)"},
        NameCase{"AppleIdBeforeTheProviderVk", R"({"tg_user_id":"apple_42","provider":"vk"})", "Apple ID (…42)"},
        NameCase{"Telegram", R"({"tg_user_id":"1001"})", "Telegram 1001"},
        // An empty account id is no prefix of every user name.
        NameCase{"EmptyIdKeepsTheHandle", R"({"full_name":"Anna","username":"anna_k"})", "Anna (@anna_k)"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

// Apple: the id begins with "apple" or the provider is "apple". VK: the id begins with "vk_" or the
// provider is "vk". Each is judged alone, so an account may be both; Telegram is neither.
TEST(AdminUserProvider, AppleAndVkEachByIdOrProviderTelegramNeither) {
  struct Case {
    const char* json;
    bool apple, vk;
  };
  // The two prefixes differ: "appleseed" is Apple because no underscore is needed, but "vk1" is
  // not VK. Case counts as well, so "Apple_1" and the provider "VK" match neither rule.
  for (const Case& c : {Case{R"({"tg_user_id":"apple_1"})", true, false},
                        Case{R"({"tg_user_id":"appleseed"})", true, false},
                        Case{R"({"tg_user_id":"1","provider":"apple"})", true, false},
                        Case{R"({"tg_user_id":"apple_1","provider":"apple"})", true, false},
                        Case{R"({"tg_user_id":"vk_1"})", false, true},
                        Case{R"({"tg_user_id":"1","provider":"vk"})", false, true},
                        Case{R"({"tg_user_id":"vk_1","provider":"vk"})", false, true},
                        Case{R"({"tg_user_id":"vk_1","provider":"apple"})", true, true},
                        Case{R"({"tg_user_id":"apple_1","provider":"vk"})", true, true},
                        Case{R"({"tg_user_id":"vk1","provider":"apple"})", true, false},
                        Case{R"({"tg_user_id":"vk1"})", false, false},
                        Case{R"({"tg_user_id":"Apple_1","provider":"VK"})", false, false},
                        Case{R"({"tg_user_id":"1","provider":"telegram"})", false, false},
                        Case{R"({"tg_user_id":"","provider":null})", false, false}}) {
    const AdminUser user = AdminUser::fromJson(obj(c.json));
    EXPECT_EQ(user.isApple(), c.apple) << c.json;
    EXPECT_EQ(user.isVk(), c.vk) << c.json;
    // Telegram is whatever the other two rules leave, so it needs no provider of its own; even an
    // empty id without a provider counts.
    EXPECT_EQ(user.isTelegram(), !c.apple && !c.vk) << c.json;
  }
}

// --- AdminGame ---------------------------------------------------------------------------------

TEST(AdminGameRead, DefaultsOfAnEmptyEntry) {
  const AdminGame game = AdminGame::fromJson(obj("{}"));
  EXPECT_EQ(game.id, "");
  EXPECT_EQ(game.redTeamName, "");
  EXPECT_EQ(game.yellowTeamName, "");
  EXPECT_EQ(game.discipline, "classic");
  EXPECT_FALSE(game.isDoubleMixed());
  EXPECT_EQ(game.createdAt, std::nullopt);
  // A game without a number of ends is taken to have eight.
  EXPECT_EQ(game.ends, 8);
  // Missing scores stay absent, so a game without a result is not mistaken for one that ended 0 to
  // 0.
  EXPECT_EQ(game.finalRedScore, std::nullopt);
  EXPECT_EQ(game.finalYellowScore, std::nullopt);
  EXPECT_EQ(game.tournamentId, std::nullopt);
  EXPECT_FALSE(game.deleted);
}

TEST(AdminGameRead, CamelCaseFirstThenSnakeCase) {
  // Only snake-case keys here, to show that each one is understood by itself. The score 3.9 is cut
  // to 3.
  const AdminGame snake = AdminGame::fromJson(obj(
      R"({"red_team_name":"R","yellow_team_name":"Y","created_at":"2026-01-02T10:00:00","ends_count":6,
          "final_red_score":5,"final_yellow_score":3.9,"tournament_id":"t1"})"));
  EXPECT_EQ(snake.redTeamName, "R");
  EXPECT_EQ(snake.yellowTeamName, "Y");
  EXPECT_EQ(snake.createdAt, "2026-01-02T10:00:00");
  EXPECT_EQ(snake.ends, 6);
  EXPECT_EQ(snake.finalRedScore, 5);
  EXPECT_EQ(snake.finalYellowScore, 3);
  EXPECT_EQ(snake.tournamentId, "t1");

  // A null camel-case key counts as missing, so yellowTeamName falls back to "fallback" and the
  // red score to 2. Where both keys have a value the camel-case side wins: "Camel" over "snake",
  // and 10 ends over 6.
  const AdminGame both = AdminGame::fromJson(obj(
      R"({"redTeamName":"Camel","red_team_name":"snake","ends":10,"ends_count":6,"yellowTeamName":null,
          "yellow_team_name":"fallback","finalRedScore":null,"final_red_score":2})"));
  EXPECT_EQ(both.redTeamName, "Camel");
  EXPECT_EQ(both.ends, 10);
  EXPECT_EQ(both.yellowTeamName, "fallback");
  EXPECT_EQ(both.finalRedScore, 2);
}

TEST(AdminGameRead, IdFromTheKeyDisciplineAndDeleted) {
  struct Case {
    const char* json;
    const char* id;
    const char* discipline;
    bool deleted;
  };
  // Without an id, or with a null one, the id comes from the key with its leading "game:" removed:
  // "game:a:b" gives "a:b", and "plain" stays whole. An empty discipline means classic. Only a
  // JSON true marks a game as deleted; "true" and 1 read as false without failing.
  for (const Case& c : {Case{R"({"key":"game:abc"})", "abc", "classic", false},
                        Case{R"({"key":"game:a:b","discipline":"double_mixed","deleted":true})", "a:b",
                             "double_mixed", true},
                        Case{R"({"key":"plain","discipline":""})", "plain", "classic", false},
                        Case{R"({"id":"own","key":"game:abc","deleted":"true"})", "own", "classic", false},
                        Case{R"({"id":null,"key":"game:k","deleted":1})", "k", "classic", false}}) {
    const AdminGame game = AdminGame::fromJson(obj(c.json));
    EXPECT_EQ(game.id, c.id) << c.json;
    EXPECT_EQ(game.discipline, c.discipline) << c.json;
    EXPECT_EQ(game.isDoubleMixed(), QLatin1String(c.discipline) == QLatin1String("double_mixed"));
    EXPECT_EQ(game.deleted, c.deleted) << c.json;
  }
}

TEST(AdminGameRead, AValueOfTheWrongTypeFailsTheRead) {
  // The snake-case spelling is checked as strictly as the camel-case one. `deleted` is not in this
  // list because a wrong type there reads as false.
  for (const char* text :
       {R"({"key":5})", R"({"winnerTeamName":1})", R"({"hammerTeamColor":[]})", R"({"dmGuardPlacementIndex":"2"})",
        R"({"redTeamName":3})", R"({"red_team_name":3})", R"({"ends":"8"})", R"({"finalYellowScore":true})",
        R"({"createdAt":12})", R"({"discipline":0})", R"({"id":7})"}) {
    EXPECT_THROW((void)AdminGame::fromJson(obj(text)), json::TypeError) << text;
  }
  // Checked, but not kept.
  EXPECT_NO_THROW((void)AdminGame::fromJson(
      obj(R"({"winnerTeamName":"R","hammerTeamColor":"red","dmGuardPlacementIndex":2.0})")));
}

// --- AdminTeam and AdminTournament -------------------------------------------------------------

TEST(AdminTeamRead, PlayersFromEveryFormInOrder) {
  // Names are gathered in a fixed order: the players list, then lead, second, player1 and player2.
  // A team may use several of these forms at once, and the results are joined into one list.
  struct Case {
    const char* json;
    QStringList players;
  };
  // First and last name are joined before trimming, so " Bo " and "Lee" give "Bo  Lee" with two
  // inner spaces. An empty or missing name falls back to playerName. Numbers are treated by place:
  // 7 in the list and 3 under second are skipped, but 5 under player1 becomes "5". Repeated names
  // are kept, as the case with "Same" twice shows.
  for (const Case& c : {
           Case{R"({"players":[{"name":"X"}],"lead":"Lead"})", {"X", "Lead"}},
           Case{R"({"players":["Ann","",{"firstName":" Bo ","lastName":"Lee"},{"lastName":"Solo"},
                   {"firstName":"","playerName":"Alias"},{"name":null,"playerName":"P"},{"name":""},7,null]})",
                {"Ann", "Bo  Lee", "Solo", "Alias", "P"}},
           Case{R"({"lead":{"firstName":"L","lastName":"One"},"second":"Sec","player1":5,"player2":"",
                   "players":null})",
                {"L One", "Sec", "5"}},
           Case{R"({"lead":{},"second":3,"player1":null,"player2":"P2"})", {"P2"}},
           Case{R"({"players":["Same"],"lead":"Same"})", {"Same", "Same"}},
       }) {
    EXPECT_EQ(AdminTeam::fromJson(obj(c.json)).players, c.players) << c.json;
  }
}

TEST(AdminTeamRead, DefaultsAndTypeChecks) {
  const AdminTeam team = AdminTeam::fromJson(obj(R"({"id":"t1"})"));
  // A team without a name gets a text fit for display, not an empty string.
  EXPECT_EQ(team.name, "Без названия");
  EXPECT_EQ(team.discipline, "classic");
  EXPECT_TRUE(team.players.isEmpty());
  EXPECT_TRUE(AdminTeam::fromJson(obj(R"({"discipline":"double_mixed"})")).isDoubleMixed());
  // team_id matters only while id is missing or null, so a list there fails the read in the third
  // case.
  for (const char* text : {R"({"id":5})", R"({"team_id":5})", R"({"id":null,"team_id":[]})", R"({"name":1})",
                           R"({"discipline":{}})", R"({"players":"Ann"})"}) {
    EXPECT_THROW((void)AdminTeam::fromJson(obj(text)), json::TypeError) << text;
  }
  // With a usable id, team_id is not looked at, and its wrong type does no harm.
  EXPECT_NO_THROW((void)AdminTeam::fromJson(obj(R"({"id":"a","team_id":5})")));
}

TEST(AdminTournamentRead, IdsTeamsAndGameIds) {
  const AdminTournament plain = AdminTournament::fromJson(obj("{}"));
  EXPECT_EQ(plain.id, "");
  EXPECT_EQ(plain.name, "Турнир");
  EXPECT_EQ(plain.discipline, "classic");
  EXPECT_EQ(plain.date, std::nullopt);
  EXPECT_TRUE(plain.teams.isEmpty());
  EXPECT_TRUE(plain.gameIds.isEmpty());

  // Of the eight team entries three survive: the text "A" and the names "B" and 7, the last turned
  // into text. The empty names, the bare 5, the object without a name and the null are skipped.
  // Numeric game ids become text too.
  const AdminTournament t = AdminTournament::fromJson(obj(
      R"({"tournament_id":"t9","date":"2026-02-01","discipline":"double_mixed","game_ids":[1,2],
          "teams":["A","",{"name":"B"},{"name":""},{"name":7},5,{"x":1},null]})"));
  EXPECT_EQ(t.id, "t9");
  EXPECT_EQ(t.date, "2026-02-01");
  EXPECT_TRUE(t.isDoubleMixed());
  EXPECT_EQ(t.gameIds, (QStringList{"1", "2"}));
  EXPECT_EQ(t.teams, (QStringList{"A", "B", "7"}));

  // When both spellings are present the first one wins outright; the two lists of game ids are not
  // merged.
  const AdminTournament camel =
      AdminTournament::fromJson(obj(R"({"id":"t1","tournament_id":"t2","gameIds":["g"],"game_ids":["h"]})"));
  EXPECT_EQ(camel.id, "t1");
  EXPECT_EQ(camel.gameIds, QStringList{"g"});
  // Leniency covers only what is inside a list: text or an object in place of the list itself
  // fails the read.
  for (const char* text : {R"({"id":1})", R"({"gameIds":"g"})", R"({"teams":{}})", R"({"date":20260201})"}) {
    EXPECT_THROW((void)AdminTournament::fromJson(obj(text)), json::TypeError) << text;
  }
}

// --- item headers, tactic boards, team items ---------------------------------------------------

TEST(AdminItemHeaderRead, KeepsTheKeyAndTheWholeEntry) {
  // The entry carries a key the header does not know, "x", to show that `raw` keeps the fields
  // that were not read.
  const json::Object entry = obj(R"({"key":"game:g1","kind":"game","discipline":"classic","deleted":true,"x":1})");
  const AdminItemHeader header = AdminItemHeader::fromJson(entry);
  EXPECT_EQ(header.key, "game:g1");
  EXPECT_EQ(header.raw, entry);
  EXPECT_EQ(AdminItemHeader::fromJson(obj("{}")).key, "");
  // The kind and discipline are checked for type as well, even when the entry has no key.
  for (const char* text : {R"({"key":1})", R"({"kind":1})", R"({"discipline":[]})"}) {
    EXPECT_THROW((void)AdminItemHeader::fromJson(obj(text)), json::TypeError) << text;
  }
}

TEST(AdminTacticBoardRead, TheEntryIsAWholeBoard) {
  // The row repeats the board's name and creation time beside the board itself. The .250 shows
  // that milliseconds survive the reading.
  const AdminTacticBoard row = AdminTacticBoard::fromJson(obj(
      R"({"id":"b1","name":"Guard","createdAt":"2026-03-05T14:07:09.250","stones":[{"x":0.5,"y":0.25,"color":"red"}],
          "strokes":[],"preview":""})"));
  EXPECT_EQ(row.name, "Guard");
  EXPECT_EQ(row.board.id, "b1");
  EXPECT_EQ(row.createdAt, row.board.createdAt);
  EXPECT_EQ(row.createdAt.toIso8601(), "2026-03-05T14:07:09.250");
  ASSERT_EQ(row.board.stones.size(), 1);
  EXPECT_EQ(row.board.stones[0].color, "red");
  // A board has no default id, so an entry without one fails. The test does not tie the failure to
  // one exception type.
  EXPECT_ANY_THROW((void)AdminTacticBoard::fromJson(obj(R"({"name":"No id","createdAt":"2026-03-05"})")));
}

TEST(AdminTeamFullRead, MixedDoublesPairsBecomeTwoPlayerTeams) {
  // The middle part of the package key chooses the format: "dm" expects a lead and a second,
  // "classic" a list of players.
  const auto dm = AdminTeamFull::fromPackage(
      "team:dm:p1", obj(R"({"id":"p1","name":"Pair","lead":{"firstName":"L","lastName":"A"},
                           "second":{"firstName":"S","lastName":"B"}})"));
  ASSERT_TRUE(dm);
  EXPECT_TRUE(dm->isDm);
  EXPECT_EQ(dm->team.name, "Pair");
  EXPECT_EQ(dm->team.id, "p1");
  // A pair has no position numbers of its own, so the lead gets 1 and the second gets 2.
  EXPECT_EQ(dm->team.players, (QList<Player>{{"L", "A", 1}, {"S", "B", 2}}));

  const auto classic = AdminTeamFull::fromPackage(
      "team:classic:c1", obj(R"({"id":"c1","name":"Four","players":[{"firstName":"A","lastName":"B","positionNumber":3}]})"));
  ASSERT_TRUE(classic);
  EXPECT_FALSE(classic->isDm);
  // Here the position comes from the package: the only player keeps number 3, not its place in the
  // list.
  EXPECT_EQ(classic->team.players, (QList<Player>{{"A", "B", 3}}));

  // An unreadable team gives an empty result instead of an exception, unlike the fromJson()
  // readers, so callers must check it.
  EXPECT_EQ(AdminTeamFull::fromPackage("team:classic:c1", obj(R"({"name":5})")), std::nullopt);
  EXPECT_EQ(AdminTeamFull::fromPackage("team:dm:p1", obj(R"({"name":"P","lead":"not a player"})")), std::nullopt);
}

// --- game packages -----------------------------------------------------------------------------

json::Object packageOf(const char* discipline, bool withEndScores) {
  Game game;
  game.id = QStringLiteral("g1");
  game.redTeamName = QStringLiteral("Red");
  game.yellowTeamName = QStringLiteral("Yellow");
  game.ends = 6;
  // A package is the game's own JSON with its discipline and lists added beside the game's fields.
  json::Object package = game.toJson();
  package["discipline"] = discipline;
  json::Array shots;
  json::Array stones;
  // Shot 2 goes in before shot 1, so a reader that sorted the shots would be noticed.
  for (int n : {2, 1}) {
    ShotRecord shot;
    shot.gameId = game.id;
    shot.endNumber = 1;
    shot.shotNumber = n;
    shots.push_back(shot.toJson());
    StonePosition stone;
    stone.gameId = game.id;
    stone.endNumber = 1;
    stone.shotNumber = n;
    stones.push_back(stone.toJson());
  }
  package["shots"] = std::move(shots);
  package["stones"] = std::move(stones);
  // Without end scores the key is left out entirely, not set to an empty list.
  if (withEndScores) {
    EndScore score{.gameId = game.id, .endNumber = 1, .redScore = 2, .yellowScore = 0};
    package["endScores"] = json::Array{score.toJson()};
  }
  return package;
}

TEST(FullGameInspection, PackagesOfBothDisciplines) {
  // The mixed-doubles flag comes from the package's discipline, while the deleted flag is the
  // second argument and is not read from the package.
  const FullGameInspectionResult classic = FullGameInspectionResult::fromPackage(packageOf("classic", true), false);
  EXPECT_EQ(classic.game.id, "g1");
  EXPECT_EQ(classic.game.redTeamName, "Red");
  EXPECT_EQ(classic.game.ends, 6);
  EXPECT_FALSE(classic.isDm);
  EXPECT_FALSE(classic.deleted);
  ASSERT_EQ(classic.shots.size(), 2);
  EXPECT_EQ(classic.shots[0].shotNumber, 2);  // package order
  EXPECT_EQ(classic.stones.size(), 2);
  ASSERT_EQ(classic.endScores.size(), 1);
  EXPECT_EQ(classic.endScores[0].redScore, 2);

  const FullGameInspectionResult dm = FullGameInspectionResult::fromPackage(packageOf("double_mixed", false), true);
  EXPECT_TRUE(dm.isDm);
  EXPECT_TRUE(dm.deleted);
  EXPECT_TRUE(dm.endScores.isEmpty());

  // An id is enough for a package: the null shots and the missing stones both read as empty lists.
  json::Object bare = obj(R"({"id":"g2","shots":null})");
  const FullGameInspectionResult empty = FullGameInspectionResult::fromPackage(bare, false);
  EXPECT_EQ(empty.game.id, "g2");
  EXPECT_TRUE(empty.shots.isEmpty());
  EXPECT_TRUE(empty.stones.isEmpty());
}

TEST(FullGameInspection, AListOfTheWrongShapeFailsTheRead) {
  // One bad list fails the whole package, with no partial result. The expected type is JsonError,
  // not TypeError, because the cases differ in kind: the end score holding only a gameId is a
  // proper object that lacks the rest of its fields.
  for (const char* text : {R"({"id":"g","shots":{}})", R"({"id":"g","stones":[1]})", R"({"id":"g","endScores":"x"})",
                           R"({"id":"g","endScores":[{"gameId":"g"}]})", R"({"id":7})"}) {
    EXPECT_THROW((void)FullGameInspectionResult::fromPackage(obj(text), false), json::JsonError) << text;
  }
}

}  // namespace
}  // namespace brumora
