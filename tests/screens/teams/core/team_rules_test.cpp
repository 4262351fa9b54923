/*
 * Pins down the plain rules behind the team screens: how stored players become text rows and rows
 * become players again, which id a saved team gets, how built-in teams are suggested and what the
 * cards say. No widget takes part; values go into free functions and their results are compared.
 * The central round trip is initialPlayerRows or playerRowText, which show the last name first,
 * followed by splitPlayerRow or playerFromRow, which read it in that order.
 */
#include "screens/teams/core/team_rules.h"

#include "models/legacy_team_id.h"

#include <QSet>

#include <gtest/gtest.h>

namespace brumora::team_rules {
namespace {

Player player(const char* first, const char* last, int position) {
  return {.firstName = QString::fromUtf8(first), .lastName = QString::fromUtf8(last), .positionNumber = position};
}

// Numbers the players from 1, so that a test can tell from the text alone which of them were kept,
// dropped or padded.
PredefinedTeam predefined(const char* name, int playerCount) {
  PredefinedTeam t{.name = QString::fromUtf8(name)};
  for (int i = 1; i <= playerCount; ++i) t.players.append({QStringLiteral("Player %1").arg(i)});
  return t;
}

// The stored order is 2, 1, 5 and the rows come out as 1, 2, 5. The gap between 2 and 5 closes, so
// Solo takes the third row, and an empty fourth row without an original player fills up the
// minimum.
TEST(TeamRules, RowsFollowPositionNumbersTrimmedAndPadToFour) {
  Team team{.name = QStringLiteral("Rink")};
  team.players = {player("Anna", "De Luca", 2), player(" Li ", "  ", 1), player("", "Solo", 5)};
  const std::vector<PlayerRowSeed> rows = initialPlayerRows(team);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].text, QStringLiteral("Li")) << "blank last name: trimmed";
  EXPECT_EQ(rows[1].text, QStringLiteral("De Luca Anna"));
  EXPECT_EQ(rows[2].text, QStringLiteral("Solo"));
  EXPECT_TRUE(rows[3].text.isEmpty());
  EXPECT_FALSE(rows[3].original);
  EXPECT_EQ(initialPlayerRows(std::nullopt).size(), 4u);

  Team six{.name = QStringLiteral("Six")};
  // Appended from 6 down to 1, so that the expected order can come only from the position numbers,
  // not from the list. The digit is the last name and is therefore shown first.
  for (int i = 6; i >= 1; --i) six.players.append(player("F", qPrintable(QString::number(i)), i));
  const std::vector<PlayerRowSeed> many = initialPlayerRows(six);
  ASSERT_EQ(many.size(), 6u) << "a stored sixth player stays a row";
  EXPECT_EQ(many[0].text, QStringLiteral("1 F"));
  EXPECT_EQ(many[5].text, QStringLiteral("6 F"));
}

struct SplitCase {
  const char* name;
  const char* text;
  const char* lastName;
  const char* firstName;
};

class RowSplit : public ::testing::TestWithParam<SplitCase> {};

// Blanks around the text are dropped, then it is cut at the first blank and the rest is kept as
// typed. Hence "Smith  John" gives the first name " John", whose second blank belongs to the rest,
// and a single word leaves the first name empty.
TEST_P(RowSplit, FirstPieceIsTheLastName) {
  const Player p = splitPlayerRow(QString::fromUtf8(GetParam().text), 3);
  EXPECT_EQ(p.lastName, QString::fromUtf8(GetParam().lastName));
  EXPECT_EQ(p.firstName, QString::fromUtf8(GetParam().firstName));
  EXPECT_EQ(p.positionNumber, 3);
}

INSTANTIATE_TEST_SUITE_P(
    TeamRules, RowSplit,
    ::testing::Values(SplitCase{"threeWords", "Smith John Paul", "Smith", "John Paul"},
                      SplitCase{"oneWord", "Smith", "Smith", ""},
                      SplitCase{"surroundingBlanks", "  Smith John  ", "Smith", "John"},
                      SplitCase{"twoBlanksBetweenFirstNames", "Smith John  Paul", "Smith", "John  Paul"},
                      SplitCase{"twoBlanksAfterLastName", "Smith  John", "Smith", " John"},
                      SplitCase{"cyrillic", "Иванов Пётр", "Иванов", "Пётр"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TeamRules, UnchangedRowKeepsItsStoredNamesAndTakesItsPlace) {
  const Player stored = player("Anna", "De Luca", 1);
  // The seed pairs the text first shown with the player it came from; comparing a row with that
  // text tells whether it was edited.
  const PlayerRowSeed seed{playerRowText(stored), stored};
  ASSERT_EQ(seed.text, QStringLiteral("De Luca Anna"));

  // Splitting this text would give "De" and "Luca Anna", so the right names can come only from the
  // stored player.
  const Player kept = playerFromRow(QStringLiteral("De Luca Anna"), seed, 3);
  EXPECT_EQ(kept.lastName, QStringLiteral("De Luca"));
  EXPECT_EQ(kept.firstName, QStringLiteral("Anna"));
  EXPECT_EQ(kept.positionNumber, 3) << "the number follows the row's place";
  // Blanks around the text do not count as an edit.
  EXPECT_EQ(playerFromRow(QStringLiteral(" De Luca Anna "), seed, 1).lastName, QStringLiteral("De Luca"));

  // A real edit gives up the stored names, and the text is cut at its first blank even where the
  // last name has two words.
  const Player edited = playerFromRow(QStringLiteral("De Luca Anna Maria"), seed, 1);
  EXPECT_EQ(edited.lastName, QStringLiteral("De"));
  EXPECT_EQ(edited.firstName, QStringLiteral("Luca Anna Maria"));

  const Player fresh = playerFromRow(QStringLiteral("Smith John"), PlayerRowSeed{}, 5);
  EXPECT_EQ(fresh.lastName, QStringLiteral("Smith"));
  EXPECT_EQ(fresh.positionNumber, 5);
}

TEST(TeamRules, TeamIds) {
  int made = 0;
  // Counts its calls: the final total of 2 shows that neither the team with an id nor the one
  // without asked for a new one.
  const auto newId = [&made] { return QStringLiteral("new-%1").arg(++made); };
  const Team stored{.id = QStringLiteral("abc"), .name = QStringLiteral("Old")};
  EXPECT_EQ(builtTeamId(stored, newId), QStringLiteral("abc"));
  const Team legacy{.name = QStringLiteral("Old name")};
  // A stored team without an id gets one derived from its kind and name, so the same name leads to
  // the same id again.
  EXPECT_EQ(builtTeamId(legacy, newId), legacyTeamId(u"classic", QStringLiteral("Old name")));
  EXPECT_EQ(builtTeamId(std::nullopt, newId), QStringLiteral("new-1"));
  EXPECT_EQ(builtTeamId(std::nullopt, newId), QStringLiteral("new-2")) << "fresh at every save";
  EXPECT_EQ(made, 2);

  QSet<QString> uuids;
  for (int i = 0; i < 3; ++i) uuids.insert(newTeamUuid());
  EXPECT_EQ(uuids.size(), 3);
  // 32 hex digits and four dashes, without braces.
  EXPECT_EQ(newTeamUuid().size(), 36);
  // Index 14 opens the third group: 8 digits, a dash, 4 digits and a dash come before it.
  EXPECT_EQ(newTeamUuid().at(14), u'4') << "version 4";

  EXPECT_EQ(classicTeamId(stored), QStringLiteral("abc"));
  EXPECT_EQ(classicTeamId(legacy), legacyTeamId(u"classic", QStringLiteral("Old name")));
}

// With four rows the next one would be the fifth, which is the alternate's. The tooltip takes the
// number of rows, while playerRowLabel takes a row index from 0, so 4 there means the fifth row
// itself.
TEST(TeamRules, AddTooltipNamesTheAlternateAtFourRowsOnly) {
  const QString add = QStringLiteral("Add player");
  const QString alt = QStringLiteral("Alternate");
  EXPECT_EQ(addPlayerTooltip(4, add, alt), QStringLiteral("Add player (Alternate)"));
  EXPECT_EQ(addPlayerTooltip(5, add, alt), add);
  EXPECT_EQ(addPlayerTooltip(3, add, alt), add);
  EXPECT_EQ(playerRowLabel(4, QStringLiteral("Player"), alt), QStringLiteral("Player (Alternate)"));
  EXPECT_EQ(playerRowLabel(3, QStringLiteral("Player"), alt), QStringLiteral("Player"));
}

TEST(TeamRules, Suggestions) {
  const QList<PredefinedTeam> teams = {predefined("Alpha North", 4), predefined("Beta", 4),
                                       predefined("Kalpak", 4), predefined("Сборная Москвы", 4)};
  // An empty or blank query offers nothing, although an empty text is contained in every name.
  EXPECT_TRUE(suggestTeams(teams, QString()).isEmpty());
  EXPECT_TRUE(suggestTeams(teams, QStringLiteral("   ")).isEmpty());
  const QList<PredefinedTeam> upper = suggestTeams(teams, QStringLiteral("ALP"));
  const QList<PredefinedTeam> lower = suggestTeams(teams, QStringLiteral(" alp "));
  ASSERT_EQ(upper.size(), 2) << "anywhere in the name, in list order";
  EXPECT_EQ(upper[0].name, QStringLiteral("Alpha North"));
  EXPECT_EQ(upper[1].name, QStringLiteral("Kalpak"));
  ASSERT_EQ(lower.size(), upper.size());
  for (qsizetype i = 0; i < lower.size(); ++i) EXPECT_EQ(lower[i].name, upper[i].name);
  // Ignoring case has to work for Cyrillic too: the capitals match "Москвы".
  EXPECT_EQ(suggestTeams(teams, QStringLiteral("МОСК")).size(), 1);
  EXPECT_EQ(suggestionPlayersLine(predefined("X", 3)), QStringLiteral("Player 1, Player 2, Player 3"));
}

// A built-in team gives between four and five rows here: of six players the last is dropped, and
// three players are followed by one empty row.
TEST(TeamRules, ChosenBuiltInTeamFillsRows) {
  const QStringList six = rowsFromPredefined(predefined("Six", 6));
  ASSERT_EQ(six.size(), 5);
  EXPECT_EQ(six[4], QStringLiteral("Player 5"));
  const QStringList three = rowsFromPredefined(predefined("Three", 3));
  EXPECT_EQ(three, (QStringList{QStringLiteral("Player 1"), QStringLiteral("Player 2"),
                                QStringLiteral("Player 3"), QString()}));
}

// Slots are the gaps between rows, counted with the dragged row still in place. Slot 3 lies below
// the third row; taking row 0 out shifts the later rows up by one, so the target is 3 - 1 = 2. A
// move upward needs no such correction.
TEST(TeamRules, ReorderTargetCountsSlotsBeforeTheMove) {
  EXPECT_EQ(reorderTarget(0, 3), 2) << "row 1 dropped below row 3 becomes the third";
  EXPECT_EQ(reorderTarget(2, 0), 0);
  EXPECT_EQ(reorderTarget(1, 1), 1);
}

// Cards put the first name first, the reverse of the editing rows, and position 5 alone of the two
// shown here carries the alternate's mark.
TEST(TeamRules, CardTexts) {
  EXPECT_EQ(playerLine(player("John", "Smith", 4), QStringLiteral("Alternate")), QStringLiteral("4. John Smith"));
  EXPECT_EQ(playerLine(player("Ann", "Lee", 5), QStringLiteral("Alternate")),
            QStringLiteral("5. Ann Lee (Alternate)"));
  EXPECT_EQ(dmPlayerLine(QStringLiteral("Lead"), DmPlayer{QStringLiteral("Anna"), QStringLiteral("Rossi")}),
            QStringLiteral("Lead: Anna Rossi"));
  EXPECT_EQ(deleteTeamTitle(QStringLiteral("Delete"), QStringLiteral("Rink")), QStringLiteral("Delete «Rink»?"));
}

}  // namespace
}  // namespace brumora::team_rules
