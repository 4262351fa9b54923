/*
 * Checks how tournaments and tactic boards turn from JSON objects into values and back. The tests
 * hand a parsed literal to fromJson, then look at fields, compare the text that json::write makes
 * of toJson, or expect a throw. Texts are compared whole, so key order, number form and explicit
 * nulls all count. A throw is json::TypeError where a value is missing or of the wrong type, and
 * json::FormatError where the creation time is a string that cannot be read as one.
 */
#include "models/tactic_board.h"
#include "models/tournament.h"

#include "models/json_fixtures.h"

#include <gtest/gtest.h>

namespace brumora {
namespace {

using test::keysOf;
using test::object;

TEST(TournamentTest, DefaultsAndAllKeysWritten) {
  // The three keys given are the required ones; everything else has to come from defaults. The
  // time names no zone and is read as local time, its three decimals as milliseconds.
  const Tournament t = Tournament::fromJson(
      object(R"({"id":"t1","name":"Кубок","createdAt":"2026-01-02T10:11:12.500"})"));
  EXPECT_EQ(t.createdAt, DateTime::local(2026, 1, 2, 10, 11, 12, 500));
  EXPECT_EQ(t.location, std::nullopt);
  EXPECT_EQ(t.trackedTeamName, std::nullopt);
  EXPECT_EQ(t.defaultButtonRadiusFeet, 1.6);
  EXPECT_EQ(t.defaultTeam1Color, QStringLiteral("red"));
  EXPECT_EQ(t.defaultTeam2Color, QStringLiteral("yellow"));
  // Absent optionals are written as null instead of being left out, and the defaults are written
  // as if they had been given. The local time comes back without a zone suffix.
  EXPECT_EQ(json::write(t.toJson()),
            R"({"id":"t1","name":"Кубок","createdAt":"2026-01-02T10:11:12.500","location":null,)"
            R"("trackedTeamName":null,"defaultButtonRadiusFeet":1.6,"defaultTeam1Color":"red",)"
            R"("defaultTeam2Color":"yellow"})");
}

TEST(TournamentTest, FullObjectRoundTrips) {
  // The keys stand in the order toJson writes them and the radius is already 2.0, so the output
  // can be compared with the input itself. The trailing Z has to survive, which means a UTC time
  // is not turned into a local one.
  const std::string text =
      R"({"id":"t1","name":"Cup","createdAt":"2026-01-02T10:11:12.000Z","location":"Sochi",)"
      R"("trackedTeamName":"Team A","defaultButtonRadiusFeet":2.0,"defaultTeam1Color":"blue",)"
      R"("defaultTeam2Color":"green"})";
  EXPECT_EQ(json::write(Tournament::fromJson(object(text)).toJson()), text);
  // An integer radius is a real from then on.
  const Tournament t = Tournament::fromJson(
      object(R"({"id":"t","name":"n","createdAt":"2026-01-02","defaultButtonRadiusFeet":1})"));
  EXPECT_EQ(json::write(t.toJson().at("defaultButtonRadiusFeet")), "1.0");
}

// withTrackedTeam returns a tournament with one field changed and the others carried over. Passing
// nullopt clears the name; it does not mean "leave as it is", as the step from "A" to null shows.
TEST(TournamentTest, WithTrackedTeamSetsAndClears) {
  const Tournament t = Tournament::fromJson(object(
      R"({"id":"t1","name":"Cup","createdAt":"2026-01-02","location":"Sochi","trackedTeamName":"A"})"));
  const Tournament b = t.withTrackedTeam(QStringLiteral("B"));
  EXPECT_EQ(b.trackedTeamName, QStringLiteral("B"));
  EXPECT_EQ(b.location, t.location);
  EXPECT_EQ(b.createdAt, t.createdAt);

  const Tournament none = t.withTrackedTeam(std::nullopt);
  EXPECT_EQ(none.trackedTeamName, std::nullopt);
  EXPECT_TRUE(none.toJson().at("trackedTeamName").is_null());
  // Clearing the name must not drop its key: all eight keys are still written.
  EXPECT_EQ(keysOf(none.toJson()).size(), 8u);
}

TEST(TournamentTest, RequiredFieldsAndStrictCreationTime) {
  struct Case {
    const char* json;
    // Picks the exception expected: true for FormatError, false for TypeError.
    bool formatError;
  };
  // The rows with false lack a required key or hold a value of the wrong type; a null creation
  // time counts among them. The empty string and "yesterday" have the right type but are no time,
  // so they are format errors.
  const Case cases[] = {
      {R"({"name":"n","createdAt":"2026-01-02"})", false},
      {R"({"id":"t","createdAt":"2026-01-02"})", false},
      {R"({"id":"t","name":"n"})", false},
      {R"({"id":"t","name":"n","createdAt":null})", false},
      {R"({"id":"t","name":"n","createdAt":5})", false},
      {R"({"id":"t","name":"n","createdAt":"2026-01-02","location":7})", false},
      {R"({"id":"t","name":"n","createdAt":"2026-01-02","defaultButtonRadiusFeet":"2"})", false},
      {R"({"id":"t","name":"n","createdAt":""})", true},
      {R"({"id":"t","name":"n","createdAt":"yesterday"})", true},
  };
  for (const Case& c : cases) {
    if (c.formatError) {
      EXPECT_THROW(Tournament::fromJson(object(c.json)), json::FormatError) << c.json;
    } else {
      EXPECT_THROW(Tournament::fromJson(object(c.json)), json::TypeError) << c.json;
    }
  }
}

TEST(TacticBoardTest, ReadsAndWritesInOrder) {
  // Integers in the input (y 1, width 3) come back as 1.0 and 3.0, the key "unknown" is dropped,
  // and the second stroke, which has no isArrow, gets an explicit false. A stroke without points
  // is accepted.
  const TacticBoard b = TacticBoard::fromJson(object(
      R"({"id":"1767340800000","name":"Draw","createdAt":"2026-01-02T08:00:00.000",
          "stones":[{"x":0.25,"y":1,"color":"red"}],
          "strokes":[{"pts":[{"x":0,"y":0.5},{"x":0.75,"y":0.125}],"color":"#ff112233",
                      "width":3,"isArrow":true},
                     {"pts":[],"color":"#80000000","width":2.5}],
          "preview":"iVBORw0KGgo=","unknown":1})"));
  // ASSERT and not EXPECT, because the next line indexes the list and must not run on an empty
  // one.
  ASSERT_EQ(b.stones.size(), 1);
  EXPECT_EQ(b.stones[0].y, 1.0);
  ASSERT_EQ(b.strokes.size(), 2);
  // The parentheses around the braced list are needed: the preprocessor would otherwise split the
  // macro's arguments at the commas inside the braces.
  EXPECT_EQ(b.strokes[0].pts, (QList<QPointF>{QPointF(0, 0.5), QPointF(0.75, 0.125)}));
  EXPECT_TRUE(b.strokes[0].isArrow);
  EXPECT_FALSE(b.strokes[1].isArrow);

  EXPECT_EQ(json::write(b.toJson()),
            R"({"id":"1767340800000","name":"Draw","createdAt":"2026-01-02T08:00:00.000",)"
            R"("stones":[{"x":0.25,"y":1.0,"color":"red"}],)"
            R"("strokes":[{"pts":[{"x":0.0,"y":0.5},{"x":0.75,"y":0.125}],"color":"#ff112233",)"
            R"("width":3.0,"isArrow":true},{"pts":[],"color":"#80000000","width":2.5,)"
            R"("isArrow":false}],"preview":"iVBORw0KGgo="})");
}

// A list given as null (stones) and a list not given at all (strokes) both read as empty, unlike a
// stroke's own pts, which must be there.
TEST(TacticBoardTest, MissingListsAreEmptyAndPreviewWrittenAsNull) {
  const TacticBoard b = TacticBoard::fromJson(
      object(R"({"id":"b","name":"n","createdAt":"2026-01-02","stones":null})"));
  EXPECT_TRUE(b.stones.isEmpty());
  EXPECT_TRUE(b.strokes.isEmpty());
  EXPECT_EQ(b.preview, std::nullopt);
  const json::Object written = b.toJson();
  EXPECT_EQ(keysOf(written), (std::vector<std::string>{"id", "name", "createdAt", "stones",
                                                      "strokes", "preview"}));
  EXPECT_TRUE(written.at("preview").is_null());
}

TEST(TacticBoardTest, BadElementsFail) {
  // Left open after a comma on purpose: each tail below adds one member and the closing brace, so
  // a row differs from a valid board only by its own fault.
  const std::string head = R"({"id":"b","name":"n","createdAt":"2026-01-02",)";
  const char* typeErrors[] = {
      R"("stones":[1]})",
      R"("stones":[{"x":0.5,"color":"red"}]})",
      R"("stones":[{"x":0.5,"y":"0.5","color":"red"}]})",
      R"("stones":[{"x":0.5,"y":0.5}]})",
      R"("stones":{}})",
      R"("strokes":[{"color":"#ff000000","width":1}]})",
      R"("strokes":[{"pts":[{"x":1}],"color":"#ff000000","width":1}]})",
      R"("strokes":[{"pts":[[1,2]],"color":"#ff000000","width":1}]})",
      R"("strokes":[{"pts":[],"width":1}]})",
      R"("strokes":[{"pts":[],"color":"#ff000000"}]})",
      R"("strokes":[{"pts":[],"color":"#ff000000","width":1,"isArrow":"yes"}]})",
      R"("preview":false})",
  };
  for (const char* tail : typeErrors) {
    EXPECT_THROW(TacticBoard::fromJson(object(head + tail)), json::TypeError) << tail;
  }
  // The time is a string here, only with slashes for dashes, so the fault is one of format and not
  // of type.
  EXPECT_THROW(TacticBoard::fromJson(object(R"({"id":"b","name":"n","createdAt":"2026/01/02"})")),
               json::FormatError);
}

}  // namespace
}  // namespace brumora
