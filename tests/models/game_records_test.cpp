/*
 * Checks the JSON form of the records a game consists of: Game, ShotRecord, StonePosition and
 * EndScore. Each is read by fromJson and written by toJson, and many tests compare the text after
 * such a round trip. Missing keys mostly take defaults, whereas a value of the wrong type raises
 * json::TypeError with the name of its key. copyWith returns a changed copy in which a field that
 * isn't given keeps its value.
 */
#include "json/json.h"
#include "models/dm_guard_placement.h"
#include "models/end_score.h"
#include "models/game.h"
#include "models/shot_record.h"
#include "models/stone_position.h"

#include <gtest/gtest.h>

namespace brumora {
namespace {

// Returns the object by value, since the parsed document it comes from is gone at the end of the
// statement.
json::Object obj(const char* text) { return json::parse(text).get_object(); }

TEST(GameRecord, EmptyObjectTakesDefaultsAndWritesAllKeys) {
  // Taken before reading, so that a creation time filled in by the reader can't be earlier.
  const DateTime before = DateTime::now();
  const Game g = Game::fromJson({});
  EXPECT_TRUE(g.id.isEmpty());
  EXPECT_EQ(g.redTeamName, QStringLiteral("RED"));
  EXPECT_EQ(g.yellowTeamName, QStringLiteral("YEL"));
  EXPECT_GE(g.createdAt, before);
  EXPECT_EQ(g.ends, 10);
  EXPECT_EQ(g.status, GameStatus::ongoing);
  EXPECT_EQ(g.hammerTeamColor, QStringLiteral("yellow"));
  EXPECT_EQ(g.buttonRadiusFeet, 1.6);
  // Tests presence and not value: an optional score of 0 would count as set here.
  EXPECT_FALSE(g.tournamentId || g.winnerTeamName || g.finalRedScore || g.finalYellowScore ||
               g.dmGuardPlacementIndex);

  json::Object written = g.toJson();
  // The default creation time differs on every run, so a fixed text replaces it before the
  // comparison. The key keeps its place in the order.
  written["createdAt"] = "T";
  EXPECT_EQ(json::write(written),
            R"({"id":"","redTeamName":"RED","yellowTeamName":"YEL","createdAt":"T","ends":10,)"
            R"("tournamentId":null,"status":"ongoing","winnerTeamName":null,"finalRedScore":null,)"
            R"("finalYellowScore":null,"hammerTeamColor":"yellow","dmGuardPlacementIndex":null,)"
            R"("team1Color":"red","team2Color":"yellow","buttonRadiusFeet":1.6})");
}

TEST(GameRecord, FullObjectRoundTripsExactly) {
  // The guard index 9 lies outside the placement table and must still come back unchanged, as must
  // the milliseconds and the decimals of 2.0.
  const char* text =
      R"({"id":"g1","redTeamName":"Сборная","yellowTeamName":"B","createdAt":"2026-03-05T14:07:09.250",)"
      R"("ends":8,"tournamentId":"t1","status":"completed","winnerTeamName":"B","finalRedScore":3,)"
      R"("finalYellowScore":5,"hammerTeamColor":"red","dmGuardPlacementIndex":9,"team1Color":"blue",)"
      R"("team2Color":"green","buttonRadiusFeet":2.0})";
  EXPECT_EQ(json::write(Game::fromJson(obj(text)).toJson()), text);
}

TEST(GameRecord, ReaderRules) {
  // The status is matched with regard to letter case, and "Completed" falls back to ongoing
  // without an error.
  EXPECT_EQ(Game::fromJson(obj(R"({"status":"Completed"})")).status, GameStatus::ongoing);
  EXPECT_EQ(Game::fromJson(obj(R"({"status":"completed"})")).status, GameStatus::completed);
  // A date without a time means midnight in local time, not in UTC.
  const Game dateOnly = Game::fromJson(obj(R"({"createdAt":"2024-01-15"})"));
  EXPECT_EQ(dateOnly.createdAt, DateTime::local(2024, 1, 15));
  // The radius is held as a floating-point number, so the integer 2 is accepted but written as
  // 2.0.
  EXPECT_EQ(json::write(Game::fromJson(obj(R"({"buttonRadiusFeet":2})")).toJson().at("buttonRadiusFeet")),
            "2.0");
  // Unknown keys are dropped at the next write.
  EXPECT_FALSE(Game::fromJson(obj(R"({"extra":1})")).toJson().contains("extra"));
}

TEST(GameRecord, GuardPlacementIndexIsKeptButReadSafely) {
  // The stored number and its meaning are kept apart: 9 is past the eight placements, so
  // dmGuardPlacement() answers point2Below, while toJson still writes 9. A missing index gives the
  // same placement.
  const Game nine = Game::fromJson(obj(R"({"dmGuardPlacementIndex":9})"));
  EXPECT_EQ(nine.dmGuardPlacement(), DmGuardPlacement::point2Below);
  EXPECT_EQ(json::write(nine.toJson().at("dmGuardPlacementIndex")), "9");
  EXPECT_EQ(Game::fromJson(obj(R"({"dmGuardPlacementIndex":0})")).dmGuardPlacement(),
            DmGuardPlacement::point1Above);
  EXPECT_EQ(Game::fromJson({}).dmGuardPlacement(), DmGuardPlacement::point2Below);
}

TEST(GameRecord, UnreadableCreationTimeIsTheReadingTime) {
  const DateTime before = DateTime::now();
  // Text that is no date raises no error here; the game takes the current local time, as it does
  // without the key.
  const Game g = Game::fromJson(obj(R"({"createdAt":"not a date"})"));
  EXPECT_GE(g.createdAt, before);
  EXPECT_FALSE(g.createdAt.isUtc());
}

TEST(GameRecord, CopyWithSetsButNeverClears) {
  Game g = Game::fromJson(obj(R"({"winnerTeamName":"A","finalRedScore":4})"));
  // Fields not named in the initializer are empty, and empty means keep. So copyWith can replace
  // the winner or the score but can't remove them.
  const Game done = g.copyWith({.status = GameStatus::completed});
  EXPECT_EQ(done.status, GameStatus::completed);
  EXPECT_EQ(done.winnerTeamName, QStringLiteral("A"));
  EXPECT_EQ(done.finalRedScore, 4);
  EXPECT_EQ(g.copyWith({.winnerTeamName = QStringLiteral("B")}).winnerTeamName, QStringLiteral("B"));
}

// One faulty record: the reader to call, its input and the key that the error must name.
struct TypeCase {
  const char* name;
  void (*read)(const json::Object&);
  const char* json;
  const char* key;
};

// These wrappers give the four readers one signature, so that a plain function pointer can hold
// any of them. Only the exception matters, so the record is dropped.
void readGame(const json::Object& o) { (void)Game::fromJson(o); }
void readShot(const json::Object& o) { (void)ShotRecord::fromJson(o); }
void readStone(const json::Object& o) { (void)StonePosition::fromJson(o); }
void readEndScore(const json::Object& o) { (void)EndScore::fromJson(o); }

void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.name; }

class RecordTypeErrors : public ::testing::TestWithParam<TypeCase> {};

TEST_P(RecordTypeErrors, ReachTheCaller) {
  // Parsed outside the try block, so that only errors of the reader itself are caught.
  const json::Object o = obj(GetParam().json);
  try {
    GetParam().read(o);
    FAIL() << "accepted";
  } catch (const json::TypeError& e) {
    EXPECT_EQ(e.key(), GetParam().key);
  }
}

// Nothing is converted: 10.0 is refused as an integer though it is whole, and "3" is refused as a
// number. EndScore has no default for a missing score and reports it as the same kind of error.
INSTANTIATE_TEST_SUITE_P(
    Records, RecordTypeErrors,
    ::testing::Values(TypeCase{"gameEndsReal", readGame, R"({"ends":10.0})", "ends"},
                      TypeCase{"gameIdNumber", readGame, R"({"id":5})", "id"},
                      TypeCase{"gameStatusNumber", readGame, R"({"status":1})", "status"},
                      TypeCase{"gameRadiusText", readGame, R"({"buttonRadiusFeet":"3"})", "buttonRadiusFeet"},
                      TypeCase{"shotDifficultyReal", readShot, R"({"difficulty":2.5})", "difficulty"},
                      TypeCase{"shotNoteNumber", readShot, R"({"note":5})", "note"},
                      TypeCase{"shotMetresText", readShot, R"({"targetXm":"3"})", "targetXm"},
                      TypeCase{"stoneNumberText", readStone, R"({"x":0.5,"stoneNumber":"3"})", "stoneNumber"},
                      TypeCase{"endScoreMissing", readEndScore, R"({"gameId":"g","endNumber":1,"redScore":0})",
                               "yellowScore"},
                      TypeCase{"endScoreReal", readEndScore, R"({"gameId":"g","endNumber":1.0,"redScore":0,"yellowScore":0})",
                               "endNumber"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShotRecord, EmptyObjectWritesTheFirst23Keys) {
  const ShotRecord s = ShotRecord::fromJson({});
  EXPECT_EQ(s.endNumber, 1);
  EXPECT_EQ(s.shotCategory, QStringLiteral("draw_guard"));
  // These 23 keys are written even when they hold nothing, as null. The metre keys follow only
  // when they are set, which is why none appear here.
  EXPECT_EQ(json::write(s.toJson()),
            R"({"gameId":"","endNumber":1,"shotNumber":1,"team":"red","shotCategory":"draw_guard",)"
            R"("difficulty":1,"scorePercent":null,"turn":"in","playerName":"","note":null,)"
            R"("tacticNote":null,"teamNote":null,"targetX":null,"targetY":null,"broomX":null,)"
            R"("broomY":null,"firstContactX":null,"firstContactY":null,"contactShiftsJson":null,)"
            R"("stoneEndX":null,"stoneEndY":null,"stoneOutsJson":null,"throwingStoneNumber":null})");
}

TEST(ShotRecord, FullObjectRoundTripsExactly) {
  // The two stone and contact lists are plain text to this record: "broken[" is not valid JSON and
  // still passes through unchanged.
  const char* text =
      R"({"gameId":"g","endNumber":3,"shotNumber":16,"team":"yellow","shotCategory":"hit",)"
      R"("difficulty":4,"scorePercent":75,"turn":"out","playerName":"Иван","note":"n",)"
      R"("tacticNote":"t","teamNote":"m","targetX":0.5,"targetY":0.25,"broomX":0.4,"broomY":0.1,)"
      R"("firstContactX":0.51,"firstContactY":0.3,"contactShiftsJson":"[{\"x\":1}]","stoneEndX":1.0,)"
      R"("stoneEndY":0.0,"stoneOutsJson":"broken[","throwingStoneNumber":8,"targetXm":0.1,)"
      R"("targetYm":-0.2,"broomXm":0.3,"broomYm":0.4,"firstContactXm":0.5,"firstContactYm":0.6,)"
      R"("stoneEndXm":0.7,"stoneEndYm":0.8})";
  EXPECT_EQ(json::write(ShotRecord::fromJson(obj(text)).toJson()), text);
}

TEST(ShotRecord, TechniqueNoteAliasAndMetreKeys) {
  // techniqueNote is an older name for tacticNote. It is still read, but written only under the
  // new name, and tacticNote wins when both are present.
  const ShotRecord legacy = ShotRecord::fromJson(obj(R"({"techniqueNote":"old"})"));
  EXPECT_EQ(legacy.tacticNote, QStringLiteral("old"));
  const std::string written = json::write(legacy.toJson());
  EXPECT_NE(written.find(R"("tacticNote":"old")"), std::string::npos);
  EXPECT_EQ(written.find("techniqueNote"), std::string::npos);
  EXPECT_EQ(ShotRecord::fromJson(obj(R"({"techniqueNote":"old","tacticNote":"new"})")).tacticNote,
            QStringLiteral("new"));

  // Each metre key is written on its own, so stoneEndXm appears without its Y partner, and the
  // integer 1 becomes 1.0.
  const std::string onlyEnd = json::write(ShotRecord::fromJson(obj(R"({"stoneEndXm":1})")).toJson());
  EXPECT_TRUE(onlyEnd.ends_with(R"("throwingStoneNumber":null,"stoneEndXm":1.0})")) << onlyEnd;
}

TEST(ShotRecord, CopyWithKeepsWhatIsNotGiven) {
  const ShotRecord s = ShotRecord::fromJson(obj(R"({"targetXm":0.5,"targetX":0.1})"));
  // An explicit nullopt is the same as leaving the field out, so targetXm stays 0.5 while targetX
  // changes to 0.2.
  const ShotRecord c = s.copyWith({.targetX = 0.2, .targetXm = std::nullopt});
  EXPECT_EQ(c.targetXm, 0.5);
  EXPECT_EQ(c.targetX, 0.2);
}

TEST(ShotRecord, NoteTests) {
  struct Row {
    const char* json;
    bool general, tactic, team, any;
  } rows[] = {
      {R"({})", false, false, false, false},
      {R"({"note":"   "})", false, false, false, false},
      {R"({"note":" x "})", true, false, false, true},
      {R"({"techniqueNote":"t"})", false, true, false, true},
      {R"({"teamNote":"\n"})", false, false, false, false},
      {R"({"teamNote":"ok"})", false, false, true, true},
  };
  for (const Row& r : rows) {
    const ShotRecord s = ShotRecord::fromJson(obj(r.json));
    EXPECT_EQ(s.hasGeneralNote(), r.general) << r.json;
    EXPECT_EQ(s.hasTacticNote(), r.tactic) << r.json;
    EXPECT_EQ(s.hasTeamNote(), r.team) << r.json;
    EXPECT_EQ(s.hasAnyNote(), r.any) << r.json;
  }
}

TEST(StonePosition, WritesOptionalKeysOnlyWhenPresent) {
  // stoneNumber, xm and ym are left out when unset instead of being written as null, unlike the
  // first keys of a shot. The integer 1 is written as 1.0 and a missing y as 0.0.
  EXPECT_EQ(json::write(StonePosition::fromJson(obj(R"({"x":1})")).toJson()),
            R"({"gameId":"","endNumber":1,"shotNumber":1,"team":"red","x":1.0,"y":0.0})");
  const char* full =
      R"({"gameId":"g","endNumber":2,"shotNumber":5,"team":"yellow","x":0.5,"y":0.25,)"
      R"("stoneNumber":3,"xm":-0.4,"ym":1.25})";
  EXPECT_EQ(json::write(StonePosition::fromJson(obj(full)).toJson()), full);
  // Only the game id changes; the optional metre value has to be carried over into the copy.
  const StonePosition p = StonePosition::fromJson(obj(full)).copyWith({.gameId = QStringLiteral("h")});
  EXPECT_EQ(p.gameId, QStringLiteral("h"));
  EXPECT_EQ(p.xm, -0.4);
}

TEST(EndScore, RoundTrip) {
  // End 11 lies beyond the default of 10 ends for a game, and an end score accepts it as it is.
  const char* text = R"({"gameId":"g","endNumber":11,"redScore":0,"yellowScore":2})";
  EXPECT_EQ(json::write(EndScore::fromJson(obj(text)).toJson()), text);
}

}  // namespace
}  // namespace brumora
