/*
 * Checks that LegacyPullReader, which takes a data set's JSON text in pieces, gives the same
 * result as parsing the whole text with json::parse and handing the object to
 * LegacyPullSet::fromAnswer. A helper reduces either result to one line of text, and the lines are
 * compared for several piece sizes, so a token mishandled at a cut shows up as a difference. Text
 * that is no data set must end in json::JsonError, whether a write or the finish raises it. A
 * reader serves one text: the pieces go in front to back, then finish is called once.
 */
#include "services/sync/service/legacy_pull_reader.h"

#include "json/json.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace brumora {
namespace {

// The first key spells "games" with an escape, so keys must be decoded before they are matched.
// The note holds brackets and an escaped quote inside a string, which must not end the element.
// The "games" and "teams" inside "extra" lie deeper than the top level and must not be taken for
// the lists.
const std::string kDataSet = R"( {"version":2,
  "g\u0061mes":[ {"id":"g1","createdAt":"2024-05-01T10:00:00.000Z","shots":[{"gameId":"g1","note":"a ] , \" } ["}],
                  "stones":[{"gameId":"other"}]},
                 {"id":"d1","discipline":"double_mixed","createdAt":"2024-05-01T10:00:00.000Z","endScores":[{"gameId":"d1","endNumber":1,"redScore":2,"yellowScore":0}]},
                 {"id":7},
                 {"id":"g3","discipline":5},
                 {"id":"g4","shots":[{"gameId":"g4","shotNumber":"two"}]} ],
  "teams":[{"name":"Gamma"},{"name":["bad"]},{"name":"After the bad one"}],
  "dm_teams":null,
  "extra":{"games":[1,2,3],"nested":[[{"teams":"x"}]]},
  "tournaments":[{"id":"t1","name":"Cup","createdAt":"2024-05-01T10:00:00.000Z","discipline":"double_mixed"}],
  "tactics":[]
} )";

// What a set holds, in a line that shows a difference.
std::string summary(const LegacyPullSet& set) {
  std::string text;
  for (const LegacyPulledGame& g : set.games) {
    // The three counts stand side by side without a separator, so they read clearly only below
    // ten: "100" is one shot, no stones and no end scores.
    text += g.id.toStdString() + "/" + std::to_string(static_cast<int>(g.fault)) + "/" + (g.doubleMixed ? "dm" : "c") +
            "/" + std::to_string(g.shots.size()) + std::to_string(g.stones.size()) + std::to_string(g.endScores.size()) +
            " ";
  }
  text += "| teams " + std::to_string(set.teams.records.size()) + (set.teams.error ? "+error" : "");
  text += " | pairs " + std::to_string(set.dmTeams.records.size());
  text += " | cups " + std::to_string(set.tournaments.records.size());
  if (!set.tournaments.records.empty()) text += set.tournaments.records.front().doubleMixed ? " dm" : " c";
  text += " | boards " + std::to_string(set.tactics.records.size());
  return text;
}

// The piece size must be above zero, or the loop would never advance. The last piece may be
// shorter, since substr stops at the end of the text.
LegacyPullSet readInPieces(const std::string& text, std::size_t piece) {
  LegacyPullReader reader;
  for (std::size_t at = 0; at < text.size(); at += piece) reader.write(std::string_view(text).substr(at, piece));
  return reader.finish();
}

TEST(LegacyPullReader, ReadsRecordByRecordWhateverThePiecesAsTheWholeValueReads) {
  const std::string expected = summary(LegacyPullSet::fromAnswer(json::asObject(json::parse(kDataSet))));
  // The literal keeps the two readers from agreeing on a wrong answer. A bad game stays in the
  // list with its fault number: the id 7 gives "/1/c/000", with no id. A bad team instead leaves 1
  // of 3 teams and an error. The stone of g1 names another game and is not counted.
  EXPECT_EQ(expected, "g1/0/c/100 d1/0/dm/001 /1/c/000 g3/2/c/000 g4/3/c/000 | teams 1+error | pairs 0 | cups 1 dm "
                      "| boards 0");
  for (const std::size_t piece : {std::size_t(1), std::size_t(7), std::size_t(4096)}) {
    EXPECT_EQ(summary(readInPieces(kDataSet, piece)), expected) << piece;
  }
}

// A key given twice: both readers take its last value, as json::parse does.
TEST(LegacyPullReader, KeyGivenTwiceTakesItsLastValueAsTheWholeValueReads) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // The summary only counts teams, so the names go in front; otherwise keeping A instead of B
  // would look the same.
  const auto teamNames = [](const LegacyPullSet& set) {
    std::string names;
    for (const Team& team : set.teams.records) names += team.name.toStdString() + " ";
    return names + summary(set);
  };
  // The later value replaces the earlier one whole. In the second case the error of the first list
  // must go with it, so no "+error" is expected; in the third the escaped key counts as the same
  // key; in the fourth a null empties the list read before.
  for (const Case& c : {
           Case{R"({"teams":[{"name":"A"}],"teams":[{"name":"B"}]})", "B | teams 1 | pairs 0 | cups 0 | boards 0"},
           Case{R"({"teams":[{"name":"A"},{"name":["bad"]}],"teams":[{"name":"B"}]})",
                "B | teams 1 | pairs 0 | cups 0 | boards 0"},
           Case{R"({"te\u0061ms":[{"name":"A"}],"tactics":[],"teams":[{"name":"B"}]})",
                "B | teams 1 | pairs 0 | cups 0 | boards 0"},
           Case{R"({"teams":[{"name":"A"}],"teams":null})", "| teams 0 | pairs 0 | cups 0 | boards 0"},
           Case{R"({"games":[{"id":"g1"}],"games":[{"id":"g2","createdAt":"2024-05-01T10:00:00.000Z"}]})",
                "g2/0/c/000 | teams 0 | pairs 0 | cups 0 | boards 0"},
       }) {
    EXPECT_EQ(teamNames(LegacyPullSet::fromAnswer(json::asObject(json::parse(c.text)))), c.expected) << c.text;
    for (const std::size_t piece : {std::size_t(1), std::size_t(4096)}) {
      EXPECT_EQ(teamNames(readInPieces(c.text, piece)), c.expected) << c.text << " in pieces of " << piece;
    }
  }
}

// Blanks outside the lists' elements: the streaming reader takes and refuses what the whole
// value's reader does, whatever the pieces.
TEST(LegacyPullReader, BlanksBetweenTwoTokensKeepThemApartAsTheWholeValueReads) {
  struct Case {
    const char* text;
    bool refused;
  };
  // An empty optional stands for a refusal, so refusals can be compared like results. Any other
  // exception passes through and fails the test.
  const auto treeRead = [](const std::string& text) -> std::optional<std::string> {
    try {
      return summary(LegacyPullSet::fromAnswer(json::asObject(json::parse(text))));
    } catch (const json::JsonError&) {
      return std::nullopt;
    }
  };
  const auto streamRead = [](const std::string& text, std::size_t piece) -> std::optional<std::string> {
    try {
      return summary(readInPieces(text, piece));
    } catch (const json::JsonError&) {
      return std::nullopt;
    }
  };
  // A reader that simply dropped blanks would turn "1 2" into 12 and "tr ue" into true, and so
  // accept text that must be refused.
  for (const Case& c : {
           // Two tokens apart only by blanks are two tokens, not one.
           Case{R"({"x":[1 2]})", true},
           Case{R"({"x":1 2})", true},
           Case{"{\"x\":[1\n\t2],\"teams\":[]}", true},
           Case{R"({"x":tr ue})", true},
           Case{R"({"x":{"y":[true false]}})", true},
           Case{R"({"x":1 .5})", true},
           Case{R"({"x":- 1})", true},
           Case{R"({"x":1 e5})", true},
           Case{R"({"games":[],"version":2 3,"teams":[{"name":"A"}]})", true},
           Case{R"({"x":"a" "b"})", true},
           // Blanks wherever JSON allows them.
           Case{R"( { "version" : 2 , "x" : [ 1 , 2.5 , -3 , true , null ] , "teams" : [ { "name" : "A" } ] } )",
                false},
           Case{"{\r\n\t\"teams\" :\n [\n  {\"name\": \"A  B\"} ,\n\t{ \"name\":\"C\" }\n ],\n \"y\": { \"z\" : [ ] }\n}\n",
                false},
           Case{R"({"x":"1 2","games" : [ ] , "tactics":[ ]})", false},
           Case{R"({"x":[1,2],"y":{"z":12}})", false},
       }) {
    const std::optional<std::string> tree = treeRead(c.text);
    // The whole-value reader is held to the table first, since its answer is then the measure for
    // the streaming one.
    EXPECT_EQ(!tree.has_value(), c.refused) << c.text;
    for (const std::size_t piece : {std::size_t(1), std::size_t(3), std::size_t(4096)}) {
      EXPECT_EQ(streamRead(c.text, piece), tree) << c.text << " in pieces of " << piece;
    }
  }
}

struct BadText {
  const char* name;
  const char* text;
};

class LegacyPullReaderRefuses : public ::testing::TestWithParam<BadText> {};

TEST_P(LegacyPullReaderRefuses, TextThatIsNotADataSet) {
  // The reader is made, fed and finished inside the statement because the refusal may come at any
  // of these steps.
  EXPECT_THROW(
      {
        LegacyPullReader reader;
        reader.write(GetParam().text);
        (void)reader.finish();
      },
      json::JsonError);
}

// The two cut texts are sound as far as they go, so only the missing rest gives them away. An
// object in place of the games list is valid JSON and must still be refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, LegacyPullReaderRefuses,
    ::testing::Values(BadText{"Empty", ""}, BadText{"CutInAList", R"({"games":[{"id":"g1"},)"},
                      BadText{"CutInAString", R"({"games":[{"id":"g1)"}, BadText{"EmptyElement", R"({"games":[,]})"},
                      BadText{"TrailingComma", R"({"teams":[{"name":"a"},]})"},
                      BadText{"BadElement", R"({"games":[{"id":}]})"},
                      BadText{"WrongBracket", R"({"games":[{"id":"g1"}}})"},
                      BadText{"NotAnObject", R"([{"games":[]}])"}, BadText{"TextAfterTheObject", R"({"games":[]} {})"},
                      BadText{"ListOfTheWrongType", R"({"tactics":[],"games":{}})"},
                      BadText{"MissingColon", R"({"games" []})"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora
