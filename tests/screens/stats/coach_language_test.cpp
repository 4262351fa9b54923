// Coach analytics opened from the statistics menu follows a switch of the interface language:
// every text changes, the figures, the chosen filters, the tab and the game stay.
#include "l10n/app_locale.h"
#include "screens/stats/coach/coach_analytics_screen.h"
#include "screens/stats/coach/coach_combo_box.h"
#include "screens/stats/coach/coach_hammer_tab.h"
#include "screens/stats/coach/coach_player_shot_tab.h"
#include "support/test_theme.h"

#include "stats_screens_support.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTabBar>

namespace brumora {
namespace {

using test::GameFixture;
using test::StatsDataFolder;
using test::StatsWindow;

// Two games of a tracked team with named players, varied shots and end scores.
GameFixture coachLanguageGame(const QString& id, const QString& yellow, int shift) {
  GameFixture g(id, QStringLiteral("Red Lions"), yellow);
  // Draw stands twice, so that five entries match the k % 5 used below.
  const char* categories[] = {"draw", "guard", "tap", "hit", "draw"};
  // Runs on through the ends without a reset. A different shift starts the second game elsewhere
  // in the pattern, so the two games have different figures.
  int k = shift;
  for (int end = 1; end <= 4; ++end) {
    for (int shot = 1; shot <= 8; ++shot, ++k) {
      // Category and percent both depend on k % 5 and so go together: guard gets 75, tap 25, hit
      // 100, and draw 0 or 50. No name is given, so players have to come from the rosters written
      // in SetUp.
      g.add({.end = end, .shot = shot, .team = shot % 2 == 1 ? "red" : "yellow",
             .percent = 25 * ((k * 3) % 5), .category = categories[k % 5],
             .difficulty = 1 + k % 4, .turn = k % 3 == 0 ? "out" : "in"});
    }
  }
  return g;
}

class CoachLanguageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so nothing works on a folder that
    // could not be made.
    ASSERT_TRUE(folder.isValid());
    folder
        .writeTeams({test::team("Red Lions", {test::player("Ann", "Lee", 1), test::player("Bea", "Moss", 2),
                                              test::player("Cat", "Noor", 3), test::player("Dee", "Ott", 4)}),
                     test::team("Comets", {test::player("Eve", "Park", 1), test::player("Fay", "Quin", 2)})})
        .write(coachLanguageGame("g1", "Comets", 0))
        .write(coachLanguageGame("g2", "Bears", 3))
        .writeEndScores({test::score("g1", 1, 2, 0), test::score("g1", 2, 0, 1), test::score("g1", 3, 0, 0),
                         test::score("g2", 1, 0, 3), test::score("g2", 2, 1, 0)});
    // Loads only after all writes, so that the teams, both games and the end scores are in the
    // data handed to the menu.
    data = folder.load();
  }

  // The menu of the tracked team's two games, then its coach analytics.
  CoachAnalyticsScreen* openCoach(StatsWindow& window) {
    StatsMenuScreen* menu = window.openMenu({.endScores = data.endScores,
                                             .shots = data.shots,
                                             .teams = data.teams,
                                             .games = data.games,
                                             .title = "Spring Cup",
                                             .trackedTeamName = "Red Lions",
                                             .trackedTeamOnly = false});
    // A menu that did not open is passed on as a null screen, so callers need just one check.
    return menu != nullptr ? window.tap<CoachAnalyticsScreen>(menu, 3) : nullptr;
  }

  // The player tab with Ann Lee, a turn and the second game chosen as a user chooses them.
  static void chooseFilters(CoachAnalyticsScreen& coach) {
    // The player tab has to be the current one first, because a widget on a hidden page cannot
    // take the keyboard focus.
    coach.tabBar()->setCurrentIndex(1);
    test::settle();
    CoachFiltersBar* bar = coach.playerTab()->filtersBar();
    const int ann = int(bar->playerField()->optionTexts().indexOf(QStringLiteral("#1 Ann Lee")));
    // indexOf gives -1 for a missing label, and index 0 is the entry for "all", so only a positive
    // index means that Ann was found. The assertion leaves this function alone, which is why
    // callers wrap it in ASSERT_NO_FATAL_FAILURE.
    ASSERT_GT(ann, 0) << bar->playerField()->optionTexts().join(", ").toStdString();
    // Index 0 means no filter, so turn index 1 is the first turn and game index 2 the second game.
    for (auto [field, index] : {std::pair{bar->playerField(), ann}, std::pair{bar->turnField(), 1},
                                std::pair{bar->gameField(), 2}}) {
      QComboBox* combo = field->comboBox();
      // The key presses below need the focus. They are used because a combo box emits activated
      // for a user's choice but not for setCurrentIndex. The wanted index must exist, as the loop
      // ends only when it is reached.
      combo->setFocus();
      while (combo->currentIndex() < index) QTest::keyClick(combo, Qt::Key_Down);
      test::settle();
    }
  }

  // googletest makes a new fixture object for each test, so no test sees another's folder or data.
  StatsDataFolder folder;
  StatsDataFolder::Loaded data;
};

// Returns copies of the rows, so the English ones can still be compared after the cards have
// changed their language.
QList<QList<CoachKv>> hammerRows(const CoachHammerTab& tab) {
  QList<QList<CoachKv>> rows;
  for (const CoachHammerCard* card : tab.cards()) rows.append(card->rows());
  return rows;
}

// Labels and values are gathered apart because a change of language must alter the first and leave
// the second. Both are flattened in card order, so a card that moved would show up.
QStringList labelsOf(const QList<QList<CoachKv>>& cards) {
  QStringList labels;
  for (const QList<CoachKv>& card : cards)
    for (const CoachKv& kv : card) labels.append(kv.label);
  return labels;
}

QStringList valuesOf(const QList<QList<CoachKv>>& cards) {
  QStringList values;
  for (const QList<CoachKv>& card : cards)
    for (const CoachKv& kv : card) values.append(kv.value);
  return values;
}

TEST_F(CoachLanguageTest, ASwitchToRussianChangesEveryTextAndKeepsFiguresAndFilters) {
  StatsWindow window(QStringLiteral("en"), {1100, 760});
  CoachAnalyticsScreen* coach = openCoach(window);
  ASSERT_NE(coach, nullptr);
  ASSERT_TRUE(coach->isLoaded());
  ASSERT_NO_FATAL_FAILURE(chooseFilters(*coach));
  CoachPlayerShotTypeTab* players = coach->playerTab();
  CoachFiltersBar* bar = players->filtersBar();
  const CoachFilters filters = coach->filters();
  // Without this check, filters that were never set would be equal before and after the switch,
  // and the comparisons below would prove nothing.
  ASSERT_TRUE(filters.player && filters.turn && filters.gameId) << "the filters were chosen";
  const QList<QStringList> cells = players->table()->cells();
  // Guards the later comparison in the same way: two empty tables would be equal too.
  ASSERT_FALSE(cells.isEmpty());
  const QList<QList<CoachKv>> englishHammer = hammerRows(*coach->hammerTab());
  ASSERT_FALSE(englishHammer.isEmpty());
  // The value behind the chosen entry, not its text. It must survive the switch, while the texts
  // are replaced.
  const QVariant player = bar->playerField()->value();
  const QVariant game = bar->gameField()->value();
  // Copied before the switch, as the proof that the language changed needs the old word.
  const QString englishAll = AppLocale::s().all();

  window.changeLanguage("ru");
  test::settle();
  // Fetched after the switch, so the expected texts below are the Russian ones.
  const AppStrings& s = AppLocale::s();
  // If the switch had no effect, screen and expected texts would both be English and the checks
  // below would pass for nothing.
  ASSERT_NE(s.all(), englishAll) << "the interface speaks Russian";

  EXPECT_EQ(coach->title(), s.coachAnalytics());
  EXPECT_EQ(coach->backButton()->toolTip(), s.back());
  EXPECT_EQ(coach->tabBar()->tabText(0), s.hammerTab());
  EXPECT_EQ(coach->tabBar()->tabText(1), s.playerByShotTab());
  EXPECT_EQ(coach->tabBar()->currentIndex(), 1);
  // The checks below also read through pointers fetched before the switch, so the tab must still
  // be the same object.
  EXPECT_EQ(coach->playerTab(), players) << "the tab was not made anew";

  const std::pair<CoachFilterDropdown*, QString> fields[] = {{bar->playerField(), s.player()},
                                                             {bar->turnField(), s.turnLabel()},
                                                             {bar->difficultyField(), s.difficulty()},
                                                             {bar->endField(), s.endLabel()},
                                                             {bar->gameField(), s.gameLabel()}};
  for (const auto& [field, label] : fields) {
    EXPECT_EQ(field->label(), label);
    EXPECT_EQ(field->comboBox()->accessibleName(), label);
    // The field's own list of texts and the items in its combo box are checked separately, since
    // one could be translated without the other.
    EXPECT_EQ(field->optionTexts().first(), s.all()) << label.toStdString();
    EXPECT_EQ(field->comboBox()->itemText(0), s.all()) << label.toStdString();
  }
  // The screen and the bar are both asked for the filters, and they must agree after the switch.
  EXPECT_EQ(coach->filters(), filters);
  EXPECT_EQ(bar->filters(), filters);
  EXPECT_EQ(bar->playerField()->value(), player);
  // The stored value stays the code word "in", whatever text the entry shows.
  EXPECT_EQ(bar->turnField()->value(), QVariant(QStringLiteral("in")));
  EXPECT_EQ(bar->gameField()->value(), game);
  EXPECT_EQ(players->table()->header(),
            (QStringList{s.player(), s.shotDraw(), s.shotGuard(), s.shotTap(), s.shotHit(), s.all()}));
  // The cells hold names and figures without translated words, so they must be identical; the
  // words of the header were checked just above.
  EXPECT_EQ(players->table()->cells(), cells);
  // Checked although the table has rows: the message must already be in the new language if a
  // later filter leaves no shots.
  EXPECT_EQ(players->emptyMessage()->text(), s.noShotsFiltered());

  // The hammer tab: the chosen game still selected, its figures as they were, its words Russian.
  const QList<QList<CoachKv>> russianHammer = hammerRows(*coach->hammerTab());
  EXPECT_EQ(valuesOf(russianHammer), valuesOf(englishHammer));
  QStringList expected;
  for (const CoachHammerCard* card : coach->hammerTab()->cards()) {
    // The expected labels are built anew from the card's own result and the Russian strings,
    // hammer rows before steal rows, which is the order the card lists them in.
    const CoachHammerCardRows rows = hammerCardRows(card->result(), s);
    for (const CoachKv& kv : rows.hammer) expected.append(kv.label);
    for (const CoachKv& kv : rows.steal) expected.append(kv.label);
  }
  EXPECT_EQ(labelsOf(russianHammer), expected);
  // Rules out that the labels match only because they never changed.
  EXPECT_NE(labelsOf(russianHammer), labelsOf(englishHammer));
  ASSERT_NE(coach->hammerTab()->gameSelector(), nullptr);
  // The game was chosen on the player tab, so this also shows that both tabs share it.
  EXPECT_EQ(coach->hammerTab()->gameSelector()->currentData(), game);
  EXPECT_EQ(coach->hammerTab()->gameSelector()->itemText(0), s.all());

  // And back.
  window.changeLanguage("en");
  test::settle();
  EXPECT_EQ(coach->title(), AppLocale::s().coachAnalytics());
  // Compared with the copies taken at the start, so going to Russian and back must leave no trace
  // in the labels.
  EXPECT_EQ(labelsOf(hammerRows(*coach->hammerTab())), labelsOf(englishHammer));
  EXPECT_EQ(coach->filters(), filters);
}

// The screen in Russian after a switch from English, both tabs with the filters chosen, both
// themes, narrow and wide: build/tests/screens/stats/coach_switched_<tab>_ru_<theme>_<width>.png
TEST_F(CoachLanguageTest, RendersInRussianAfterASwitch) {
  const QString out = QCoreApplication::applicationDirPath();
  QDir().mkpath(out);
  // Moves the pointer away from the windows, so that no widget is drawn as hovered in the images.
  QCursor::setPos(5000, 5000);
  for (Brightness brightness : {Brightness::light, Brightness::dark}) {
    for (const auto& [width, size] : {std::pair{QStringLiteral("narrow"), QSize(400, 780)},
                                      std::pair{QStringLiteral("wide"), QSize(1100, 720)}}) {
      // A new window in English for each combination, because the images are to show a screen that
      // was switched, not one opened in Russian.
      StatsWindow window(QStringLiteral("en"), size);
      TestTheme theme(brightness);
      theme.on(window.root());
      CoachAnalyticsScreen* coach = openCoach(window);
      ASSERT_NE(coach, nullptr);
      ASSERT_NO_FATAL_FAILURE(chooseFilters(*coach));
      window.changeLanguage("ru");
      test::settle();
      const QString suffix = QStringLiteral("ru_%1_%2").arg(
          brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light"), width);
      window.root().grab().save(out + QStringLiteral("/coach_switched_players_%1.png").arg(suffix));
      // chooseFilters left the player tab in front, so that tab is pictured first and the hammer
      // tab second.
      coach->tabBar()->setCurrentIndex(0);
      test::settle();
      window.root().grab().save(out + QStringLiteral("/coach_switched_hammer_%1.png").arg(suffix));
    }
  }
  // Two themes, two widths and two tabs make eight images; this is the last one written.
  EXPECT_TRUE(QFile::exists(out + QStringLiteral("/coach_switched_hammer_ru_dark_wide.png")));
}

}  // namespace
}  // namespace brumora
