/*
 * Checks the shots CSV from three sides: the whole text against a golden file, single columns for
 * chosen inputs, and the loading of the input from a store. Most tests fill a CsvExportInput by
 * hand, pass it to buildShotsCsv and split the result with table(), which is enough as long as no
 * field holds a comma or a line break. Columns are addressed by their number in the header, so a
 * new column in the middle shifts the numbers used here. The context of an end, meaning first
 * stone, hammer and result, is derived by walking the earlier ends, and a table of cases covers
 * that walk.
 */
#include "golden.h"
#include "models/dm_power_play.h"
#include "services/export/shots_csv.h"
#include "storage/local_storage.h"
#include "storage/memory_preference_store.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

namespace brumora {
namespace {

Game game(const QString& id, const QString& red, const QString& yellow, DateTime createdAt,
          const QString& hammer = QStringLiteral("yellow")) {
  Game g;
  g.id = id;
  g.redTeamName = red;
  g.yellowTeamName = yellow;
  g.createdAt = createdAt;
  g.hammerTeamColor = hammer;
  return g;
}

ShotRecord csvShot(const QString& gameId, std::int64_t end, std::int64_t number, const QString& team,
                const QString& player = {}) {
  ShotRecord s;
  s.gameId = gameId;
  s.endNumber = end;
  s.shotNumber = number;
  s.team = team;
  s.shotCategory = QStringLiteral("draw");
  s.difficulty = 2;
  s.playerName = player;
  return s;
}

Team team(const QString& name, QList<Player> players) { return Team{std::nullopt, name, players}; }

// Lines of a CSV without quoted line breaks, split into fields at every comma.
std::vector<std::vector<std::string>> table(const std::string& csv) {
  std::vector<std::vector<std::string>> rows;
  std::size_t start = 0;
  // Relies on a line feed closing each row, the last one included, since start moves to the place
  // after it.
  while (start < csv.size()) {
    const std::size_t end = csv.find('\n', start);
    const std::string line = csv.substr(start, end - start);
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (;;) {
      const std::size_t comma = line.find(',', from);
      // At the last field comma is npos; the length is then larger than what is left and substr
      // stops at the end of the line. A trailing comma therefore still yields an empty last field.
      fields.push_back(line.substr(from, comma - from));
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
    rows.push_back(std::move(fields));
    start = end + 1;
  }
  return rows;
}

// Column numbers as the header counts them, from 1.
std::string column(const std::vector<std::string>& row, int number) { return row.at(number - 1); }

// ---- The whole file ----

CsvExportInput goldenInput() {
  CsvExportInput in;
  in.teams = {team("Сборная Москвы", {Player{"Иван", "Петров", 1}, Player{"Олег", "Сидоров", 2},
                                       Player{"Anna", "Lee", 3}, Player{"Mark", "Stone", 4}}),
              team("Red Lions", {Player{"Tom", "Hart", 1}, Player{"Sam", "Cole", 2},
                                 Player{"Joe", "Park", 3}, Player{"Max", "Reed", 4}})};
  in.tournaments = {Tournament{"t1", "Кубок, осень", DateTime::utc(2026, 1, 2)}};

  // Sorted before "a-classic": "B" is a lower code unit than "a".
  Game dm = game("B-dm", "Red Lions", "Сборная Москвы", DateTime::local(2026, 3, 5, 9, 5, 7, 123, 456),
                 "red");
  dm.dmGuardPlacementIndex = 3;
  dm.ends = 8;
  // The two games differ in the kind of time as well: local with microseconds above, UTC with
  // milliseconds here.
  Game classic = game("a-classic", "Сборная Москвы", "Red Lions", DateTime::utc(2026, 3, 5, 14, 7, 9, 250));
  classic.tournamentId = QStringLiteral("t1");
  classic.status = GameStatus::completed;
  classic.finalRedScore = 5;
  classic.finalYellowScore = 3;
  in.games = {classic, dm};

  // Stored out of order on purpose.
  ShotRecord c2 = csvShot("a-classic", 1, 2, "yellow", "  Sam Cole ");
  c2.note = QStringLiteral("=SUM(A1)");
  c2.scorePercent = 75;
  ShotRecord c1 = csvShot("a-classic", 1, 1, "red");
  // The three notes bring the characters that force quoting: a comma, double quotes, and both a
  // line feed and a carriage return. Because of them this file cannot be split with table().
  c1.note = QStringLiteral("Draw, then hit");
  c1.tacticNote = QStringLiteral("He said \"in\"");
  c1.teamNote = QStringLiteral("line one\nline two\rend");
  c1.scorePercent = 100;
  c1.turn = QStringLiteral("out");
  c1.targetX = 1.0;
  c1.targetY = 0.5;
  c1.broomX = 1e-7;
  // The sum is the double 0.30000000000000004, so output rounded to fewer digits would differ from
  // the golden file.
  c1.broomY = 0.1 + 0.2;
  ShotRecord c3 = csvShot("a-classic", 1, 3, "red");
  c3.targetX = 523.7;  // a legacy pixel value, written as stored
  c3.targetY = 1180.0;
  ShotRecord c4 = csvShot("a-classic", 2, 1, "red", "Иван Петров");
  c4.shotCategory = QStringLiteral("hit");
  c4.difficulty = 4;

  ShotRecord d1 = csvShot("B-dm", 1, 1, "yellow");
  ShotRecord d2 = csvShot("B-dm", 1, 2, "red", "Tom Hart");
  ShotRecord marker = dmPowerPlayMarker("B-dm", 2, "red");
  ShotRecord d3 = csvShot("B-dm", 2, 1, "yellow");

  // No game with this id is in the input. Ends 1 and 2 have scores and end 3 has none, so a
  // deleted game is covered with and without a result.
  ShotRecord gone1 = csvShot("deleted-game", 1, 1, "red", " Stored Name");
  ShotRecord gone2 = csvShot("deleted-game", 2, 1, "yellow");
  ShotRecord gone3 = csvShot("deleted-game", 3, 1, "yellow");

  // Eleven records, of which the marker gets no row.
  in.shots = {c2, gone1, d1, c1, marker, c4, d2, c3, gone2, d3, gone3};
  // Yellow has the hammer at the start of a-classic and scores 2 in end 1, so red holds it in end
  // 2, where c4 is red's delivery.
  in.endScores = {{"a-classic", 1, 0, 2}, {"B-dm", 1, 0, 0}, {"deleted-game", 1, 2, 0},
                  {"deleted-game", 2, 0, 0}};
  return in;
}

TEST(ShotsCsv, MatchesTheGoldenFileByteForByte) {
  const std::string csv = buildShotsCsv(goldenInput());
  test::expectGolden("shots.csv", QByteArray::fromStdString(csv));
}

TEST(ShotsCsv, WithoutShotsIsTheHeaderAlone) {
  CsvExportInput in = goldenInput();
  in.shots.clear();
  const std::string csv = buildShotsCsv(in);
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1);
  EXPECT_EQ(table(csv).at(0).size(), 31u);
  EXPECT_EQ(csv.rfind("game_id,game_date,", 0), 0u);
  EXPECT_TRUE(csv.ends_with(",end_result_type\n"));
}

TEST(ShotsCsv, EveryDeliveryOnceAndNoPowerPlayMarker) {
  // A shot numbered 0 of another category is kept: only power-play markers are left out.
  ShotRecord zero = csvShot("g", 2, 0, "red");
  // Four records give three rows and the header. Rows are ordered by end and then by number, so 1
  // and 2 of end 1 come before the 0 of end 2, although 2 was stored first.
  const auto rows = table(buildShotsCsv({.shots = {csvShot("g", 1, 2, "red"), csvShot("g", 1, 1, "red"),
                                                    dmPowerPlayMarker("g", 1, "red"), zero}}));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(column(rows[1], 10), "1");
  EXPECT_EQ(column(rows[2], 10), "2");
  EXPECT_EQ(column(rows[3], 10), "0");
  EXPECT_EQ(column(rows[3], 14), "") << "no position for a shot numbered 0";
}

TEST(ShotsCsv, NonFiniteRealsAreNamed) {
  ShotRecord s = csvShot("g", 1, 1, "red");
  s.targetX = std::numeric_limits<double>::quiet_NaN();
  s.targetY = std::numeric_limits<double>::infinity();
  s.broomX = -std::numeric_limits<double>::infinity();
  // Columns 19 to 22 are targetX, targetY, broomX and broomY. The last was not set and stays
  // empty, which keeps a missing value apart from NaN.
  const auto rows = table(buildShotsCsv({.shots = {s}}));
  EXPECT_EQ(column(rows[1], 19), "NaN");
  EXPECT_EQ(column(rows[1], 20), "Infinity");
  EXPECT_EQ(column(rows[1], 21), "-Infinity");
  EXPECT_EQ(column(rows[1], 22), "");
}

// ---- The end's context: first stone, hammer, result ----

struct EndCase {
  const char* name;
  bool mixedDoubles;
  const char* hammerAtStart;
  std::vector<EndScore> scores;  // of game "g"
  std::int64_t end;
  const char* team;
  const char* firstStone;   // 26
  const char* hammer;       // 27
  const char* hasHammer;    // 28
  const char* resultType;   // 31
};

class ShotsCsvEnds : public ::testing::TestWithParam<EndCase> {};

TEST_P(ShotsCsvEnds, WalksTheHammer) {
  const EndCase& c = GetParam();
  Game g = game("g", "R", "Y", DateTime::utc(2026, 1, 1), c.hammerAtStart);
  // Having a value is what marks the game as mixed doubles; 0 counts as one.
  if (c.mixedDoubles) g.dmGuardPlacementIndex = 0;
  CsvExportInput in{.shots = {csvShot("g", c.end, 1, c.team)}, .games = {g}, .endScores = c.scores};
  const auto rows = table(buildShotsCsv(in));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(column(rows[1], 26), c.firstStone);
  EXPECT_EQ(column(rows[1], 27), c.hammer);
  EXPECT_EQ(column(rows[1], 28), c.hasHammer);
  EXPECT_EQ(column(rows[1], 31), c.resultType);
}

// The scoring side gives up the hammer. A blank or unrecorded end leaves it in classic and passes
// it on in mixed doubles. In laterEndAfterGaps yellow starts with it, keeps it through end 1 and
// through red's 3 in end 2, loses it by scoring in end 5, and so red has it in end 7. One point
// with the hammer is a force, two a score with hammer, any without it a steal. A 1:1 end counts as
// yellow's.
INSTANTIATE_TEST_SUITE_P(
    Export, ShotsCsvEnds,
    ::testing::Values(
        EndCase{"firstEndYellowHammer", false, "yellow", {}, 1, "yellow", "red", "yellow", "true", ""},
        EndCase{"firstEndRedHammer", false, "red", {}, 1, "yellow", "yellow", "red", "false", ""},
        EndCase{"scorerGivesUpHammer", false, "yellow", {{"g", 1, 0, 2}}, 2, "red", "yellow", "red",
                "true", ""},
        EndCase{"classicBlankKeeps", false, "yellow", {{"g", 1, 0, 0}}, 2, "red", "red", "yellow",
                "false", ""},
        EndCase{"classicMissingKeeps", false, "yellow", {}, 3, "red", "red", "yellow", "false", ""},
        EndCase{"mixedBlankPasses", true, "yellow", {{"g", 1, 0, 0}}, 2, "red", "yellow", "red",
                "true", ""},
        EndCase{"mixedMissingPasses", true, "yellow", {}, 2, "red", "yellow", "red", "true", ""},
        EndCase{"mixedTwoMissingPassBack", true, "yellow", {{"g", 3, 1, 0}}, 3, "red", "red",
                "yellow", "false", "steal"},
        EndCase{"blankResult", false, "yellow", {{"g", 1, 0, 0}}, 1, "red", "red", "yellow", "false",
                "blank"},
        EndCase{"force", false, "yellow", {{"g", 1, 0, 1}}, 1, "red", "red", "yellow", "false",
                "force"},
        EndCase{"steal", false, "yellow", {{"g", 1, 2, 0}}, 1, "red", "red", "yellow", "false",
                "steal"},
        EndCase{"scoreWithHammer", false, "yellow", {{"g", 1, 0, 2}}, 1, "red", "red", "yellow",
                "false", "score_with_hammer"},
        EndCase{"tieCountsYellowForce", false, "yellow", {{"g", 1, 1, 1}}, 1, "red", "red", "yellow",
                "false", "force"},
        EndCase{"tieCountsYellowSteal", false, "red", {{"g", 1, 1, 1}}, 1, "red", "yellow", "red",
                "true", "steal"},
        EndCase{"afterTieYellowGivesUp", false, "yellow", {{"g", 1, 1, 1}}, 2, "red", "yellow", "red",
                "true", ""},
        EndCase{"laterEndAfterGaps", false, "yellow", {{"g", 2, 3, 0}, {"g", 5, 0, 2}}, 7, "yellow",
                "yellow", "red", "false", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShotsCsv, DeletedGameKeepsShotFieldsAndEndScores) {
  ShotRecord s = csvShot("gone", 1, 3, "red", " Kept As Stored ");
  s.scorePercent = 50;
  CsvExportInput in{.shots = {s, csvShot("gone", 2, 1, "yellow")},
                    .endScores = {{"gone", 1, 1, 0}, {"gone", 2, 0, 0}}};
  const auto rows = table(buildShotsCsv(in));
  ASSERT_EQ(rows.size(), 3u);
  // These columns need the game itself, so they stay empty: without its starting hammer the walk
  // cannot begin.
  for (int c : {2, 3, 4, 5, 6, 7, 8, 12, 26, 27, 28}) EXPECT_EQ(column(rows[1], c), "") << c;
  EXPECT_EQ(column(rows[1], 1), "gone");
  EXPECT_EQ(column(rows[1], 13), " Kept As Stored ");
  // Shot 3 is red's second stone, still position 1. It follows from the shot number and so
  // survives the deletion of the game.
  EXPECT_EQ(column(rows[1], 14), "1");
  EXPECT_EQ(column(rows[1], 17), "50");
  EXPECT_EQ(column(rows[1], 29), "1");
  // Red scored, but with the hammer unknown it cannot be told whether this was a force or a steal,
  // so the plain word is written. A blank end needs no hammer to be recognised, as the next row
  // shows.
  EXPECT_EQ(column(rows[1], 31), "score");
  EXPECT_EQ(column(rows[2], 31), "blank");
}

// ---- Player positions ----

TEST(ShotsCsv, ClassicPositionsGoTwoStonesAPlayer) {
  CsvExportInput in{.games = {game("g", "R", "Y", DateTime::utc(2026, 1, 1))}};
  // Odd numbers are red, so red delivers 1, 3, 5 up to 15. Shots 1 and 3 belong to position 1, 5
  // and 7 to position 2, and so on up to 13 and 15 for position 4.
  for (int n = 1; n <= 16; ++n) in.shots.push_back(csvShot("g", 1, n, n % 2 ? "red" : "yellow"));
  const auto rows = table(buildShotsCsv(in));
  std::vector<std::string> red;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    if (column(rows[i], 11) == "red") red.push_back(column(rows[i], 14));
  }
  EXPECT_EQ(red, (std::vector<std::string>{"1", "1", "2", "2", "3", "3", "4", "4"}));
}

TEST(ShotsCsv, MixedDoublesPositionsLeadFirstAndLast) {
  // Known as mixed doubles by the pairs alone: the game is not in the input.
  CsvExportInput in{.teams = {team("R", {Player{"A", "B", 1}, Player{"C", "D", 2}})}};
  // Red has shots 1, 3, 5, 7 and 9. Position 1 delivers the first and the last, position 2 the
  // three between, unlike classic, where 3 would be position 1 and 9 position 3.
  for (int n = 1; n <= 10; ++n) in.shots.push_back(csvShot("g", 1, n, n % 2 ? "red" : "yellow"));
  in.shots.push_back(dmPowerPlayMarker("g", 1, "red"));
  const auto rows = table(buildShotsCsv(in));
  std::vector<std::string> red;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    if (column(rows[i], 11) == "red") red.push_back(column(rows[i], 14));
  }
  EXPECT_EQ(red, (std::vector<std::string>{"1", "2", "2", "2", "1"}));
}

// ---- Fields ----

struct EscapeCase {
  const char* name;
  std::string_view field;
  std::string_view written;
};

class CsvEscape : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(CsvEscape, QuotesOnlyWhatNeedsIt) {
  EXPECT_EQ(csvEscape(GetParam().field), GetParam().written);
}

// A comma, a double quote, a line feed or a carriage return puts the field in quotes, and inner
// quotes are doubled. Leading spaces and a leading equals sign pass through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Export, CsvEscape,
    ::testing::Values(EscapeCase{"plain", "draw", "draw"}, EscapeCase{"empty", "", ""},
                      EscapeCase{"comma", "a,b", "\"a,b\""},
                      EscapeCase{"quote", "say \"hi\"", "\"say \"\"hi\"\"\""},
                      EscapeCase{"lineFeed", "a\nb", "\"a\nb\""},
                      EscapeCase{"carriageReturn", "a\rb", "\"a\rb\""},
                      EscapeCase{"formulaKept", "=SUM(A1)", "=SUM(A1)"},
                      EscapeCase{"leadingSpaces", "  x ", "  x "}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Loading ----

class CsvInputLoad : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(_dir.isValid()); }
  QTemporaryDir _dir;
  MemoryPreferenceStore _prefs;
};

TEST_F(CsvInputLoad, MixedDoublesPairsBecomeTwoPlayerTeams) {
  LocalStorage store(GameDiscipline::doubleMixed, DataPaths(_dir.path()), _prefs);
  store.teams().save({DmTeam{std::nullopt, "Pair", DmPlayer{"Lea", "Lead"}, DmPlayer{"Sec", "Ond"}}});
  store.deliveries().addShot(csvShot("g", 1, 1, "red"));
  const CsvExportInput in = loadCsvExportInput(store.gameStore());
  ASSERT_EQ(in.teams.size(), 1u);
  ASSERT_EQ(in.teams[0].players.size(), 2);
  // The first of the pair takes position 1 and the second follows, the order the mixed doubles
  // positions are counted by.
  EXPECT_EQ(in.teams[0].players[0].positionNumber, 1);
  EXPECT_EQ(in.teams[0].players[1].lastName, "Ond");
  EXPECT_EQ(in.shots.size(), 1u);
}

TEST_F(CsvInputLoad, ADamagedListFailsInsteadOfLeavingRowsOut) {
  LocalStorage store(GameDiscipline::classic, DataPaths(_dir.path()), _prefs);
  store.deliveries().addShot(csvShot("g", 1, 1, "red"));
  QFile games(_dir.path() + "/games.json");
  ASSERT_TRUE(games.open(QIODevice::WriteOnly));
  // The JSON breaks off in the middle of the record, while the shots list stays intact. Reading
  // the games as empty would make this shot look like one of a deleted game, with blank columns
  // and no error.
  games.write("[{\"id\": 1");
  games.close();
  EXPECT_ANY_THROW((void)loadCsvExportInput(store.gameStore()));
}

}  // namespace
}  // namespace brumora
