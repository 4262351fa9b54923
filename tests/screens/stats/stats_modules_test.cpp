/*
 * Checks the difficulty and turn screens of the statistics menu, plus the message shown when a
 * game has no scored shots. Each test builds shots in a GameFixture, writes them through the
 * folder, loads them back and taps a menu item, so the storage round trip is exercised along with
 * the display. Writing has to come before folder.load(), because the menu receives only what was
 * loaded.
 */
#include "screens/stats/stats_difficulty_screen.h"
#include "screens/stats/stats_table.h"
#include "screens/stats/stats_turn_screen.h"

#include "stats_screens_support.h"

#include <QLabel>

namespace brumora {
namespace {

using test::GameFixture;
using test::StatsDataFolder;
using test::StatsWindow;

// Row 0 is the header, so data starts at row 1. The cell has to be a QLabel, as the cast result is
// used directly.
QString textAt(StatsTable* table, int row, int column) {
  return qobject_cast<QLabel*>(table->cell(row, column))->text();
}

QStringList rowTexts(StatsTable* table, int row) {
  QStringList texts;
  for (int c = 0; c < table->columnCount(); ++c) texts.append(textAt(table, row, c));
  return texts;
}

class StatsModulesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder.isValid()); }

  // Members are destroyed in reverse order, so the window and its screens go before the data
  // folder.
  StatsDataFolder folder;
  StatsWindow window;
};

TEST_F(StatsModulesTest, DifficultyTableByPlayer) {
  GameFixture g("g1", "Red Lions", "Comets");
  // The two red shots of difficulty 3 average (50 + 75) / 2 = 62.5 and appear as "2 / 63%", count
  // first. Ann carries her number in the recorded name, while John's comes from the roster.
  g.add({.end = 1, .shot = 1, .team = "red", .name = "John Smith", .percent = 50, .difficulty = 3})
      .add({.end = 1, .shot = 2, .team = "yellow", .name = "John Smith", .percent = 90,
            .difficulty = 5})
      .add({.end = 1, .shot = 3, .team = "red", .name = "John Smith", .percent = 75,
            .difficulty = 3})
      .add({.end = 1, .shot = 5, .team = "red", .name = "#4 Ann Lee", .percent = 60,
            .difficulty = 1});
  folder.writeTeams({test::team("Red Lions", {test::player("John", "Smith", 2)})}).write(g);
  StatsMenuScreen* menu = window.openMenu(test::liveGameInputs(folder.load(), "g1"));
  auto* screen = window.tap<StatsDifficultyScreen>(menu, 1);
  // A null here means that the item opened nothing or a page of another type.
  ASSERT_NE(screen, nullptr);
  StatsTable* table = screen->table();
  ASSERT_NE(table, nullptr);
  // The Comets' John Smith has no roster: his number is looked up in every team's.
  EXPECT_EQ(rowTexts(table, 0),
            QStringList({"Diff", "#2 John S. (Comets)", "#2 John S. (Red Lions)", "#4 Ann L."}));
  EXPECT_EQ(rowTexts(table, 1), QStringList({"1", "-", "-", "1 / 60%"}));
  EXPECT_EQ(rowTexts(table, 2), QStringList({"2", "-", "-", "-"}));
  EXPECT_EQ(rowTexts(table, 3), QStringList({"3", "-", "2 / 63%", "-"}));
  EXPECT_EQ(rowTexts(table, 4), QStringList({"4", "-", "-", "-"}));
}

TEST_F(StatsModulesTest, TurnCardsByPlayer) {
  GameFixture g("g1", "Red Lions", "Comets");
  // " IN " must land in the same column as "in", whatever its case and outer spaces. Ann's three
  // hits then give (50 + 75 + 75) / 3 = 66.7, shown as "3 / 67%".
  g.add({.end = 1, .shot = 1, .team = "red", .name = "Ann Lee", .percent = 50, .category = "hit",
         .turn = " IN "})
      .add({.end = 1, .shot = 3, .team = "red", .name = "Ann Lee", .percent = 75,
            .category = "hit", .turn = "in"})
      .add({.end = 1, .shot = 5, .team = "red", .name = "Ann Lee", .percent = 75,
            .category = "hit", .turn = "in"})
      .add({.end = 1, .shot = 2, .team = "yellow", .name = "Bo Ray", .percent = 30,
            .category = "draw", .turn = "out"});
  folder.write(g);
  StatsMenuScreen* menu = window.openMenu(test::liveGameInputs(folder.load(), "g1"));
  auto* screen = window.tap<StatsTurnScreen>(menu, 2);
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(screen->cards().size(), 2);
  // Comets before Red Lions.
  StatsTable* bo = screen->cards()[0]->table();
  StatsTable* ann = screen->cards()[1]->table();
  EXPECT_EQ(rowTexts(ann, 0), QStringList({"Type", "In-turn", "Out-turn"}));
  EXPECT_EQ(rowTexts(ann, 1), QStringList({"Draw", "-", "-"}));
  EXPECT_EQ(rowTexts(ann, 4), QStringList({"Hit", "3 / 67%", "-"}));
  EXPECT_EQ(rowTexts(bo, 1), QStringList({"Draw", "-", "1 / 30%"}));
  EXPECT_EQ(screen->figures()[1].playerName, "Ann Lee");
  EXPECT_EQ(screen->figures()[1].teamName, "Red Lions");
  // The three columns share the card's width.
  EXPECT_NEAR(ann->cell(1, 1)->width(), ann->cell(1, 2)->width(), 1);
  EXPECT_NEAR(ann->cell(1, 0)->width(), ann->cell(1, 2)->width(), 1);
}

struct EmptyCase {
  const char* name;
  int item;
};
// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const EmptyCase& c, std::ostream* os) { *os << c.name; }
class StatsModulesEmptyTest : public StatsModulesTest,
                              public ::testing::WithParamInterface<EmptyCase> {};

TEST_P(StatsModulesEmptyTest, GameWithoutScoredShotsShowsNoRecordedShots) {
  GameFixture g("g1");
  g.end(1, 1, 6, "red", std::nullopt);
  folder.write(g);
  StatsMenuScreen* menu = window.openMenu(test::liveGameInputs(folder.load(), "g1"));
  // Asking for the common StatsPage type lets one test body serve all three menu items.
  auto* page = window.tap<StatsPage>(menu, GetParam().item);
  ASSERT_NE(page, nullptr);
  auto* message = qobject_cast<QLabel*>(page->body());
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->text(), "No recorded shots yet");
}

// The lambda supplies the suffix of each test's name, so the case names must be unique and free of
// spaces.
INSTANTIATE_TEST_SUITE_P(Modules, StatsModulesEmptyTest,
                         ::testing::Values(EmptyCase{"game", 0}, EmptyCase{"difficulty", 1},
                                           EmptyCase{"turn", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora
