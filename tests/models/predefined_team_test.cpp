/*
 * Checks the reading of predefined team lists from JSON text, from files and from the lists built
 * into the program. Parsing is all or nothing: a list either gives its teams with their players or
 * throws. The exception type tells the cause: FormatError for text that isn't valid JSON,
 * TypeError for valid JSON of the wrong shape, and AssetError for a file that can't be read.
 */
#include "models/predefined_team.h"

#include "json/json.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace brumora {
namespace {

TEST(PredefinedTeamTest, ParsesTeamsAndDropsCoaches) {
  // Unknown keys such as "extra" are ignored, and a team without players is kept as an entry.
  const QList<PredefinedTeam> teams = parsePredefinedTeams(R"([
      {"name":"Сборная Москвы","players":[{"fullName":"Анна Петрова"},{"fullName":"Ivan X"}],
       "coaches":[{"fullName":"Coach"}]},
      {"name":"Empty","players":[],"coaches":[],"extra":true}])");
  ASSERT_EQ(teams.size(), 2);
  EXPECT_EQ(teams[0].name, QStringLiteral("Сборная Москвы"));
  ASSERT_EQ(teams[0].players.size(), 2);
  EXPECT_EQ(teams[0].players[0].fullName, QStringLiteral("Анна Петрова"));
  EXPECT_EQ(teams[0].players[1].fullName, QStringLiteral("Ivan X"));
  EXPECT_EQ(teams[1].name, QStringLiteral("Empty"));
  EXPECT_TRUE(teams[1].players.isEmpty());
  EXPECT_TRUE(parsePredefinedTeams("[]").isEmpty());
}

TEST(PredefinedTeamTest, OneBadEntryFailsTheWholeList) {
  // These rows are valid JSON with a missing or mistyped part. "coaches" must be a list even
  // though the parsed teams don't carry it. In the last row the complete team A doesn't rescue the
  // list, because team B lacks "coaches".
  const char* typeErrors[] = {
      R"({})",
      R"([1])",
      R"([{"players":[],"coaches":[]}])",
      R"([{"name":null,"players":[],"coaches":[]}])",
      R"([{"name":"A","coaches":[]}])",
      R"([{"name":"A","players":{},"coaches":[]}])",
      R"([{"name":"A","players":[{}],"coaches":[]}])",
      R"([{"name":"A","players":["Anna"],"coaches":[]}])",
      R"([{"name":"A","players":[]}])",
      R"([{"name":"A","players":[],"coaches":null}])",
      R"([{"name":"A","players":[],"coaches":"none"}])",
      R"([{"name":"A","players":[],"coaches":[]},{"name":"B","players":[]}])",
  };
  for (const char* text : typeErrors) {
    EXPECT_THROW((void)parsePredefinedTeams(text), json::TypeError) << text;
  }
  // The last text holds two complete values. Content after the first one makes the whole text
  // malformed.
  for (const char* text : {"", "[", "[{]", "[] []"}) {
    EXPECT_THROW((void)parsePredefinedTeams(text), json::FormatError) << text;
  }
}

TEST(PredefinedTeamTest, ReadsFilesAndReportsUnreadableOnes) {
  // The directory and its contents are removed when this object goes out of scope, so the test
  // leaves no files behind.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("teams.json"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(R"([{"name":"A","players":[{"fullName":"Б В"}],"coaches":[]}])");
  // Closing flushes the buffered bytes. Without it the read by path below could see an incomplete
  // file.
  file.close();

  const QList<PredefinedTeam> teams = readPredefinedTeams(path);
  ASSERT_EQ(teams.size(), 1);
  EXPECT_EQ(teams[0].players[0].fullName, QStringLiteral("Б В"));

  EXPECT_THROW((void)readPredefinedTeams(dir.filePath(QStringLiteral("missing.json"))), AssetError);
  // The ":/" prefix addresses Qt's compiled-in resources. A missing resource is reported like a
  // missing file on disk.
  EXPECT_THROW((void)readPredefinedTeams(QStringLiteral(":/assets/missing.json")), AssetError);
}

// The built-in lists ship empty in this build; they must still be present and well formed.
TEST(PredefinedTeamTest, BuiltInListsAreCompiledIn) {
  // An empty result alone wouldn't show that the resource is there, so presence is checked
  // separately from content.
  EXPECT_TRUE(QFile::exists(QStringLiteral(":/assets/teams_russia_2026.json")));
  EXPECT_TRUE(QFile::exists(QStringLiteral(":/assets/teams_russia_2026_women.json")));
  EXPECT_NO_THROW({
    EXPECT_TRUE(loadPredefinedTeams().isEmpty());
    EXPECT_TRUE(loadPredefinedTeamsWomen().isEmpty());
    EXPECT_TRUE(loadAllPredefinedTeams().isEmpty());
  });
}

}  // namespace
}  // namespace brumora
