// Renders every game dialog and sheet in both themes, both languages, narrow, wide and short, for a
// look at them: build/tests/screens/game/dialogs/screens/*.png
#include "screens/game/dialogs/end_score_dialog.h"
#include "screens/game/dialogs/game_dialogs.h"
#include "screens/game/dialogs/power_play_dialog.h"
#include "screens/game/dialogs/stone_out_sheet.h"
#include "screens/game/dialogs/substitution_sheet.h"

#include "game_dialog_fixture.h"

#include <QFile>

#include <functional>

namespace brumora {
namespace {

using test::GameDialogFixture;
using test::settle;

// One picture to take: name becomes the first part of the file name, and open pushes the dialog on
// the navigator it is given.
struct Shot {
  const char* name;
  // Opens the dialog and returns what must stay alive while it shows.
  std::function<std::shared_ptr<void>(AppNavigator&)> open;
};

// Hides the result type. The dialogs' tasks yield different types, yet Shot::open needs one
// signature; the shared_ptr<void> still destroys the real QCoro::Task<T>, because make_shared
// fixed the deleter when it was created.
template <class T>
std::shared_ptr<void> keep(QCoro::Task<T> task) {
  // A QCoro task can be moved but not copied, hence the move into the shared object.
  return std::make_shared<QCoro::Task<T>>(std::move(task));
}

// Splits each entry at its spaces and keeps the first two parts as the player's name; value()
// gives an empty string where a part is missing, so a single word does no harm.
Team sampleTeam(const QString& name, const QStringList& players) {
  Team t{.id = std::nullopt, .name = name, .players = {}};
  std::int64_t position = 1;
  for (const QString& p : players) {
    const QStringList parts = p.split(QLatin1Char(' '));
    // position counts on past 5 while qMin caps what is stored, so the six players of the red
    // sample get 1, 2, 3, 4, 5, 5.
    t.players << Player{parts.value(0), parts.value(1), qMin<std::int64_t>(position++, 5)};
  }
  return t;
}

// Red has six players and a long name, yellow five and a short one, so one picture holds both
// extremes.
SubstitutionDialogOptions substitutionSample(bool midEnd, bool redUsed) {
  const Team red = sampleTeam(QStringLiteral("Северные медведи Красноярского края"),
                              {"Иван Петров", "Олег Сидоров", "Анна Орлова", "Максим Волков",
                               "Лев Зайцев", "Ян Кузнецов"});
  const Team yellow = sampleTeam(QStringLiteral("Ice Foxes"),
                                 {"Eva Lis", "Tom Berg", "Kim Rand", "Ada Holm", "Uma Frost"});
  // A separate list, so the change below leaves red itself, passed on as redTeam, as it was.
  QList<Player> redLineup = red.startingPlayers();
  // Puts the fifth player, Лев Зайцев, at index 1 to stand for an earlier substitution. The lineup
  // must have at least two entries for this index to exist.
  redLineup[1] = red.players[4];
  return {.activeRedLineup = redLineup,
          .activeYellowLineup = yellow.startingPlayers(),
          .isMidEnd = midEnd,
          .redAlreadySubstituted = redUsed,
          .redTeam = red,
          .yellowTeam = yellow};
}

// Leaves apply unset, as the pictures never confirm the swap.
PairSwapOptions dmSample(bool midEnd) {
  return {.red = {.storedId = std::nullopt,
                  .name = QStringLiteral("Орловы — Петровы, Красноярский край"),
                  .lead = {QStringLiteral("Анна"), QStringLiteral("Орлова")},
                  .second = {QStringLiteral("Иван"), QStringLiteral("Петров")}},
          .yellow = {.storedId = std::nullopt,
                     .name = QStringLiteral("Lis / Berg"),
                     .lead = {QStringLiteral("Eva"), QStringLiteral("Lis")},
                     .second = {QStringLiteral("Tom"), QStringLiteral("Berg")}},
          .isMidEnd = midEnd};
}

// The lambdas capture nothing and receive the navigator when called, so building the list opens no
// dialog. The test builds it afresh for each window size.
std::vector<Shot> shots() {
  return {
      {"end_score",
       [](AppNavigator& n) {
         return keep(showEditScoreDialog(
             n, {.endNumber = 3,
                 .storedScore = EndScore{.gameId = "g", .endNumber = 3, .redScore = 0, .yellowScore = 2},
                 .gameId = QStringLiteral("g"),
                 .redName = QStringLiteral("Северные медведи Красноярска"),
                 .yellowName = QStringLiteral("Ice Foxes")}));
       }},
      {"exit_game", [](AppNavigator& n) { return keep(showExitGameDialog(n)); }},
      {"undo_shot",
       [](AppNavigator& n) {
         return keep(showUndoShotDialog(n, {.endNumber = 3, .shotNumber = 16, .withEndScore = true}));
       }},
      {"tied_after_ends", [](AppNavigator& n) { return keep(showTiedAfterEndsDialog(n)); }},
      {"finish_game", [](AppNavigator& n) { return keep(showFinishGameDialog(n)); }},
      {"power_play",
       [](AppNavigator& n) { return keep(showPowerPlayDialog(n, {.teamName = QStringLiteral("Ice Foxes")})); }},
      {"power_play_conflict",
       [](AppNavigator& n) {
         return keep(showPowerPlayConflictDialog(
             n, {.calls = {{.teamName = QStringLiteral("Северные медведи Красноярского края"), .end = 3}},
                 .moveTo = QStringLiteral("Ice Foxes")}));
       }},
      {"power_play_conflict_long_names",
       [](AppNavigator& n) {
         // One long name with "&" and a line break goes in twice, as the team of the call and as
         // moveTo, to try both places at once.
         const QString name = QStringLiteral("Rock & Roll Curling Club of the Northern\nLake and its Surroundings");
         return keep(showPowerPlayConflictDialog(n, {.calls = {{.teamName = name, .end = 3}}, .moveTo = name}));
       }},
      {"stone_out",
       [](AppNavigator& n) {
         return keep(StoneOutSheet::show(
             n, {.stoneColor = QColor::fromRgba(CurlingStoneColors::kYellow),
                 .stoneNumber = 3,
                 .teamName = QStringLiteral("Ice Foxes")}));
       }},
      {"substitution",
       [](AppNavigator& n) { return keep(SubstitutionSheet::show(n, substitutionSample(true, false))); }},
      {"substitution_locked",
       [](AppNavigator& n) { return keep(SubstitutionSheet::show(n, substitutionSample(false, true))); }},
      {"dm_substitution",
       [](AppNavigator& n) { return keep(SubstitutionSheet::show(n, dmSample(true))); }},
      {"dm_substitution_swapped",
       [](AppNavigator& n) {
         auto alive = keep(SubstitutionSheet::show(n, dmSample(false)));
         // Works without a settle() because the sheet is already under the navigator when show()
         // returns. The click puts only the yellow pair in its swapped state before the picture is
         // taken.
         n.findChild<SubstitutionSheet*>()->pairs()->swapToggle(QStringLiteral("yellow"))->click();
         return alive;
       }},
      {"stone_out_preplaced",
       [](AppNavigator& n) {
         // Unlike the stone_out entry, this one sets isStatic and gives no stoneNumber.
         return keep(StoneOutSheet::show(
             n, {.stoneColor = QColor::fromRgba(CurlingStoneColors::kRed),
                 .teamName = QStringLiteral("Северные медведи Красноярского края и Хакасии"),
                 .isStatic = true}));
       }},
  };
}

class GameDialogScreens : public GameDialogFixture {};

// Two languages, two themes and three sizes make 12 passes over 14 dialogs, so 168 pictures in one
// run. Each name carries its whole combination, which keeps one pass from overwriting another.
TEST_F(GameDialogScreens, RendersEveryDialog) {
  for (const char* lang : {"ru", "en"}) {
    // Chosen before a dialog of this pass opens, since an open dialog keeps the language it was
    // built in.
    useLanguage(lang);
    for (Brightness b : {Brightness::light, Brightness::dark}) {
      theme.apply(b);
      for (const QSize size : {QSize(400, 720), QSize(1000, 640), QSize(900, 440)}) {
        root.resize(size);
        for (const Shot& shot : shots()) {
          // Declared inside the loop body, so the task is destroyed only after the pop and the
          // settle() at the end of the round.
          auto alive = shot.open(root.navigator());
          // The width is tested first: 400 is below 600 and gives "narrow". 900 by 440 passes that
          // test but is under 500 high, so "short"; 1000 by 640 meets neither limit and is "wide".
          const QString name =
              QStringLiteral("%1_%2_%3_%4")
                  .arg(QLatin1String(shot.name), QLatin1String(lang),
                       b == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light"),
                       size.width() < 600    ? QStringLiteral("narrow")
                       : size.height() < 500 ? QStringLiteral("short")
                                             : QStringLiteral("wide"));
          saveScreenshot(name);
          // Closes the dialog without an answer, so the next one opens over the bare page and not
          // over its predecessor.
          root.navigator().popUntilRoot();
          settle();
        }
      }
    }
  }
  // The loops end on dark; this goes back to the brightness the fixture starts with.
  theme.apply(Brightness::light);
  // The relative path starts at the current directory, as in saveScreenshot(). This name comes
  // from the power_play entry at 1000 by 640.
  EXPECT_TRUE(QFile::exists(QStringLiteral("screens/power_play_en_dark_wide.png")));
}

}  // namespace
}  // namespace brumora
