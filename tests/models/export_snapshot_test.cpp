/*
 * Checks the export document as a whole: text becomes a JSON object in decodeExportJson, records
 * in ExportSnapshot::fromJson, and JSON again in toJson or writeJson. toJson builds the complete
 * object, while writeJson hands the text to a sink piece by piece, and both must give the same
 * bytes. Unusable text yields an empty optional, but a wrong type inside a readable object is
 * thrown to the caller.
 */
#include "models/export_snapshot.h"

#include "models/json_fixtures.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace brumora {
namespace {

using test::keysOf;
using test::object;

// One record of every kind, each in the exact form its writer gives.
constexpr const char* kDocument =
    R"({"version":2,)"
    R"("teams":[{"id":"t1","name":"Ёлки","players":[{"firstName":"Анна","lastName":"Петрова","positionNumber":1}]}],)"
    R"("games":[{"id":"g1","redTeamName":"Ёлки","yellowTeamName":"B","createdAt":"2026-03-05T14:07:09.250",)"
    R"("ends":8,"tournamentId":"tr1","status":"completed","winnerTeamName":"B","finalRedScore":3,)"
    R"("finalYellowScore":5,"hammerTeamColor":"red","dmGuardPlacementIndex":null,"team1Color":"blue",)"
    R"("team2Color":"yellow","buttonRadiusFeet":2.0}],)"
    R"("shots":[{"gameId":"g1","endNumber":1,"shotNumber":2,"team":"yellow","shotCategory":"hit",)"
    R"("difficulty":3,"scorePercent":75,"turn":"out","playerName":"Анна Петрова","note":null,)"
    R"("tacticNote":"x","teamNote":null,"targetX":0.5,"targetY":0.25,"broomX":null,"broomY":null,)"
    R"("firstContactX":null,"firstContactY":null,"contactShiftsJson":"[]","stoneEndX":null,)"
    R"("stoneEndY":null,"stoneOutsJson":null,"throwingStoneNumber":1,"targetXm":0.1,"targetYm":-1.5}],)"
    R"("stones":[{"gameId":"g1","endNumber":1,"shotNumber":2,"team":"red","x":0.5,"y":0.75,"stoneNumber":1}],)"
    R"("endScores":[{"gameId":"g1","endNumber":1,"redScore":0,"yellowScore":2}],)"
    R"("tournaments":[{"id":"tr1","name":"Cup","createdAt":"2026-03-01T09:00:00.000","location":null,)"
    R"("trackedTeamName":"Ёлки","defaultButtonRadiusFeet":1.6,"defaultTeam1Color":"red",)"
    R"("defaultTeam2Color":"yellow"}],)"
    R"("discipline":"double_mixed",)"
    R"("dmTeams":[{"id":"p1","name":"Pair","lead":{"firstName":"A","lastName":"L"},)"
    R"("second":{"firstName":"B","lastName":"S"}}],)"
    R"("lineups":{"g2":{"red":{"id":"p1","name":"Pair"}},"g1":{"red":[],"yellow":[]}}})";

TEST(ExportSnapshotTest, FixtureDocumentRoundTrips) {
  const ExportSnapshot s = ExportSnapshot::fromJson(object(kDocument));
  EXPECT_EQ(s.teams.size(), 1);
  EXPECT_EQ(s.games.size(), 1);
  EXPECT_EQ(s.shots.size(), 1);
  EXPECT_EQ(s.stones.size(), 1);
  EXPECT_EQ(s.endScores.size(), 1);
  EXPECT_EQ(s.tournaments.size(), 1);
  EXPECT_EQ(s.discipline, QStringLiteral("double_mixed"));
  ASSERT_EQ(s.dmTeams.size(), 1);
  // The document names g2 before g1, so a container sorted by id would fail the next lines. The
  // size is asserted because they index the list.
  ASSERT_EQ(s.lineups.size(), 2);
  EXPECT_EQ(s.lineups[0].gameId, QStringLiteral("g2"));  // document order kept
  EXPECT_EQ(s.lineups[1].gameId, QStringLiteral("g1"));

  const std::string written = json::write(s.toJson());
  // The comparison is byte for byte, so key order, the decimals of 2.0 and the leaving out of
  // unset optional keys are all part of the format.
  EXPECT_EQ(written, kDocument);
  EXPECT_EQ(written.rfind(R"({"version":2,"teams":)", 0), 0u);
}

TEST(ExportSnapshotTest, WrittenFromRecordsBeginsWithTheVersion) {
  ExportSnapshot s;
  // This team has no id. The writer supplies one that starts with legacy_, and it has to be the
  // same on each run to match the literal text below.
  Team team;
  team.name = QStringLiteral("Team A");
  s.teams.append(team);
  s.lineups.append({QStringLiteral("g1"), object(R"({"red":[],"yellow":[]})")});
  const json::Object o = s.toJson();
  // keysOf gives the keys in written order, so moving a part within the document fails here.
  EXPECT_EQ(keysOf(o), (std::vector<std::string>{"version", "teams", "games", "shots", "stones",
                                                "endScores", "tournaments", "discipline",
                                                "dmTeams", "lineups"}));
  EXPECT_EQ(json::write(o),
            R"({"version":2,"teams":[{"id":"legacy_953a0b4eb2f7a040a463","name":"Team A",)"
            R"("players":[]}],"games":[],"shots":[],"stones":[],"endScores":[],"tournaments":[],)"
            R"("discipline":"classic","dmTeams":[],"lineups":{"g1":{"red":[],"yellow":[]}}})");

  // Parts without records are still written, the lists as [] and the lineups as {}.
  EXPECT_EQ(json::write(ExportSnapshot{}.toJson()),
            R"({"version":2,"teams":[],"games":[],"shots":[],"stones":[],"endScores":[],)"
            R"("tournaments":[],"discipline":"classic","dmTeams":[],"lineups":{}})");
}

TEST(ExportSnapshotTest, MissingPartsAndNonObjectLineups) {
  // Another version number is accepted, and null counts as a missing part.
  const ExportSnapshot empty = ExportSnapshot::fromJson(object(R"({"version":7,"teams":null})"));
  EXPECT_TRUE(empty.teams.isEmpty());
  EXPECT_TRUE(empty.games.isEmpty());
  EXPECT_EQ(empty.discipline, QStringLiteral("classic"));
  EXPECT_TRUE(empty.lineups.isEmpty());

  // Lineup entries that are not objects are dropped without an error, so only g2 remains of five.
  // A discipline the program doesn't know is kept as read.
  const ExportSnapshot s = ExportSnapshot::fromJson(object(
      R"({"discipline":"something","lineups":{"g1":5,"g2":{"red":[]},"g3":[],"g4":null,"g5":"x"}})"));
  EXPECT_EQ(s.discipline, QStringLiteral("something"));
  ASSERT_EQ(s.lineups.size(), 1);
  EXPECT_EQ(s.lineups[0].gameId, QStringLiteral("g2"));
  EXPECT_EQ(json::write(s.toJson().at("lineups")), R"({"g2":{"red":[]}})");

  EXPECT_TRUE(ExportSnapshot::fromJson(object(R"({"lineups":{"g1":1}})")).lineups.isEmpty());
}

TEST(ExportSnapshotTest, RejectedRecordsReachTheCaller) {
  // Each text has a value of the wrong type or lacks a required one. Unlike null, an empty list in
  // place of an object, or the reverse, is an error, and so is a tournament without createdAt.
  const char* typeErrors[] = {
      R"({"teams":{}})",
      R"({"games":[1]})",
      R"({"shots":[{"endNumber":"1"}]})",
      R"({"endScores":[{"gameId":"g"}]})",
      R"({"dmTeams":[{"lead":"A"}]})",
      R"({"tournaments":[{"id":"t","name":"n"}]})",
      R"({"discipline":2})",
      R"({"lineups":[]})",
  };
  for (const char* text : typeErrors) {
    EXPECT_THROW(ExportSnapshot::fromJson(object(text)), json::TypeError) << text;
  }
  // Here the type is right but the text is no date, which gives FormatError instead of TypeError.
  // A game with such a text is accepted and takes the time of reading.
  EXPECT_THROW(ExportSnapshot::fromJson(
                   object(R"({"tournaments":[{"id":"t","name":"n","createdAt":"soon"}]})")),
               json::FormatError);
}

// The text written record by record in pieces is the text of the whole document, whatever the
// piece size; empty lists and repeated lineup ids included.
struct PieceCase {
  const char* name;
  // Passed to writeJson as the wanted size of a piece; 1 is the extreme case.
  std::size_t pieceBytes;
  bool manyShots;
};

void PrintTo(const PieceCase& c, std::ostream* out) { *out << c.name; }

class ExportSnapshotPieces : public ::testing::TestWithParam<PieceCase> {};

TEST_P(ExportSnapshotPieces, JoinToTheWholeText) {
  ExportSnapshot s = ExportSnapshot::fromJson(object(kDocument));
  if (GetParam().manyShots) {
    for (int i = 0; i < 1000; ++i) {
      ShotRecord shot = s.shots.front();
      shot.shotNumber = i;
      // The quote must be escaped and the last letter takes two bytes in UTF-8, so the joined text
      // covers both at small piece sizes.
      shot.note = QStringLiteral("n\"%1\u00e9").arg(i);
      s.shots.append(shot);
    }
    // The document already has a lineup for g1. Both ways of writing must treat the repeated id
    // alike.
    s.lineups.append({QStringLiteral("g1"), object(R"({"red":[{"firstName":"Z"}]})")});
  } else {
    // Empties the first list and one in the middle, where a separator could go missing or be
    // doubled.
    s.teams.clear();
    s.stones.clear();
  }
  std::vector<std::string> pieces;
  // The sink copies each view into a string of its own, so the joining below doesn't rely on the
  // writer's buffer. The empty second argument means that no stop is asked for.
  s.writeJson([&pieces](std::string_view piece) { pieces.emplace_back(piece); }, {}, GetParam().pieceBytes);
  std::string joined;
  for (const std::string& piece : pieces) joined += piece;
  EXPECT_EQ(joined, json::write(s.toJson()));
  // Joining alone would also succeed if the size were ignored and all came at once. With over a
  // thousand shots, pieces below 1024 bytes must number more than ten.
  if (GetParam().manyShots && GetParam().pieceBytes < 1024) {
    EXPECT_GT(pieces.size(), 10u);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ExportSnapshotPieces,
                         ::testing::Values(PieceCase{"OnePieceEmptyLists", std::size_t{1} << 20, false},
                                           PieceCase{"OnePieceManyShots", std::size_t{1} << 24, true},
                                           PieceCase{"SmallPiecesManyShots", 512, true},
                                           PieceCase{"PieceOfOneByte", 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A stop asked for while the long lists are encoded ends the writing there: nothing more is made.
TEST(ExportSnapshotTest, WritingStopsWhereItIsAsked) {
  ExportSnapshot s = ExportSnapshot::fromJson(object(kDocument));
  for (int i = 0; i < 5000; ++i) s.shots.append(s.shots.front());
  // A local type that only the callback below throws, so catching it proves that writeJson lets
  // the caller's exception through unchanged.
  struct Stop {};
  int asked = 0;
  std::size_t handed = 0;
  EXPECT_THROW(s.writeJson([&handed](std::string_view piece) { handed += piece.size(); },
                           [&asked] {
                             if (++asked == 3) throw Stop{};
                           }),
               Stop);
  // The callback throws at its third call, and a higher count would mean that the writer went on
  // after the stop.
  EXPECT_EQ(asked, 3);
  // The pieces are 1 MiB by default: the stop came from the records, before any was handed on.
  EXPECT_EQ(handed, 0u);
}

TEST(DecodeExportJsonTest, TextToObject) {
  struct Case {
    const char* name;
    QString text;
    std::optional<std::string> object;  // written form of the result
  };
  const QChar bom(0xFEFF);
  // Blanks and byte order marks are removed at both ends in any mix, so two marks, "{}" and
  // another mark give "{}". Only an object is a result: arrays, plain values, broken text and text
  // after the object all give none.
  const Case cases[] = {
      {"empty", QString(), std::nullopt},
      {"blank", QStringLiteral(" \n\t\r "), std::nullopt},
      {"bom only", QString(bom), std::nullopt},
      {"bom and blanks", QStringLiteral(" ") + bom + QStringLiteral(" \n"), std::nullopt},
      {"object", QStringLiteral(R"({"version":2})"), R"({"version":2})"},
      {"padded", QStringLiteral("\n  {\"a\":1}  \n"), R"({"a":1})"},
      {"bom", bom + QStringLiteral(R"({"a":"б"})"), R"({"a":"б"})"},
      {"blank then bom", QStringLiteral("  ") + bom + QStringLiteral("\n{\"a\":1}\n"), R"({"a":1})"},
      {"array", QStringLiteral("[1,2]"), std::nullopt},
      {"bom array", bom + QStringLiteral("[{}]"), std::nullopt},
      {"string", QStringLiteral("\"text\""), std::nullopt},
      {"number", QStringLiteral("2"), std::nullopt},
      {"null", QStringLiteral("null"), std::nullopt},
      {"broken", QStringLiteral(R"({"a":)"), std::nullopt},
      {"trailing text", QStringLiteral(R"({"a":1} x)"), std::nullopt},
      {"two boms", QString(2, bom) + QStringLiteral("{}") + bom, "{}"},
      {"too deep", QString(200, u'[') + QString(200, u']'), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<json::Object> decoded;
    // Unlike ExportSnapshot::fromJson, this function reports bad text by its empty result, so no
    // parser exception may leave it.
    EXPECT_NO_THROW(decoded = decodeExportJson(c.text));
    // Asserted so that the expected text is only read when both sides hold a value.
    ASSERT_EQ(decoded.has_value(), c.object.has_value());
    if (decoded) {
      EXPECT_EQ(json::write(*decoded), *c.object);
    }
  }
}

}  // namespace
}  // namespace brumora
