/*
 * Runs startNewGame over the real stores of Env, from the check for enough teams through the sheet
 * and the guard dialog to the saved game and the live page. The fixture passes in its own
 * callbacks for the live page and for reloading, which record their arguments and count their
 * calls. A test saves its teams first, then starts the road and clicks through it, and at the end
 * compares the outcome, the stores and the recorded calls.
 */
#include "new_game_test_support.h"

#include "l10n/app_locale.h"
#include "screens/home/new_game/dm_guard_dialog.h"
#include "screens/home/new_game/new_game_modal.h"
#include "screens/home/new_game/start_new_game.h"
#include "screens/home/new_game/team_picker_sheet.h"
#include "ui/segmented_control.h"
#include "ui/snack_bar.h"

#include <qcoro/qcorosignal.h>

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace brumora {
namespace {

using new_game_test::Env;
using new_game_test::pair;
using new_game_test::rosterOf;
using new_game_test::settle;
using new_game_test::team;

// Holds copies of what openLive received. The discipline arrives by reference, so only its
// mixed-doubles flag is kept.
struct LiveCall {
  Game game;
  bool isMixedDoubles = false;
  std::vector<Team> teams;
};

// Lets a test decide when the live page ends. The fake page awaits the signal, so open has an
// effect only once that wait has begun. Q_OBJECT in a source file needs the moc include at the end
// of this file.
class LiveGate : public QObject {
  Q_OBJECT

 public:
  void open() { Q_EMIT opened(); }

 Q_SIGNALS:
  void opened();
};

// As in the widget tests, done without a game means that the road ended and nothing was created.
struct Outcome {
  bool done = false;
  std::optional<Game> game;
};

// Takes the environment and the request by value, so they stay in the coroutine frame while the
// road waits for the user. The game is stored before done is set.
QCoro::Task<> runRoad(NewGameRoadEnv env, NewGameRoadRequest request, Outcome* out) {
  auto task = startNewGame(std::move(env), std::move(request));
  out->game = co_await std::move(task);
  out->done = true;
}

// The road over real stores, recording what it opens live and how often it reloads.
class NewGameRoad : public ::testing::Test {
 protected:
  // The callbacks capture the fixture, so it has to outlive the running road.
  NewGameRoadEnv roadEnv() {
    NewGameRoadEnv e;
    e.navigator = &env.navigator();
    // The store is chosen here once, so mixedDoubles has to be set before the road starts;
    // startMixed keeps that order.
    e.discipline = mixedDoubles ? Discipline::over(borrowedStore(env.dmStore->gameStore())) : Discipline::over(borrowedStore(env.store->gameStore()));
    e.snackBars = &env.root.snackBars();
    e.openLive = [this](Game game, const Discipline& discipline, std::vector<Team> teams) -> QCoro::Task<> {
      live.push_back({game, discipline.isMixedDoubles(), teams});
      // Freezes the count at the moment the live page opens, which shows whether a reload came
      // before it. The initial -1 means that the page never opened.
      reloadsBeforeLive = reloads;
      if (holdLive) co_await qCoro(&gate, &LiveGate::opened);
    };
    e.reloadGames = [this]() -> QCoro::Task<> {
      ++reloads;
      // The co_return makes this lambda a coroutine; without it no task would be returned.
      co_return;
    };
    return e;
  }

  void start(NewGameRoadRequest request) { task.emplace(runRoad(roadEnv(), std::move(request), &outcome)); settle(); }
  // The road of a mixed-doubles game.
  void startMixed() {
    mixedDoubles = true;
    start({});
  }

  // Searches again on each call, because the top surface changes as pickers and dialogs open and
  // close. The result is null when no sheet is there.
  NewGameModal* sheet() { return env.topChild<NewGameModal>(); }

  // Looks for the team by name, so a test does not depend on tile order or on the recent section;
  // the first match is clicked. It returns at once, because the click closes the picker whose
  // tiles the loop is walking. If no tile matches, the test fails with the name.
  void pick(int side, const QString& name) {
    NewGameModal* modal = sheet();
    ASSERT_NE(modal, nullptr);
    QTest::mouseClick(modal->nameBox(side), Qt::LeftButton);
    settle();
    auto* picker = env.topChild<TeamPickerSheet>();
    ASSERT_NE(picker, nullptr);
    for (TeamPickerTile* tile : picker->tiles()) {
      if (tile->team().name != name) continue;
      QTest::mouseClick(tile, Qt::LeftButton);
      settle();
      return;
    }
    FAIL() << "no tile " << name.toStdString();
  }

  // Needs both teams chosen. The check for step 2 makes a refused Next fail here, before a press
  // on a Start button that is not shown.
  void nextAndStart() {
    QTest::mouseClick(sheet()->nextButton(), Qt::LeftButton);
    settle();
    ASSERT_EQ(sheet()->model().step(), 2);
    QTest::mouseClick(sheet()->startButton(), Qt::LeftButton);
    settle();
  }

  Env env;
  bool mixedDoubles = false;
  LiveGate gate;
  bool holdLive = false;
  std::vector<LiveCall> live;
  int reloads = 0;
  int reloadsBeforeLive = -1;
  Outcome outcome;
  // Declared last and so destroyed first, while the gate, the outcome and the window still exist.
  std::optional<QCoro::Task<>> task;
};

TEST_F(NewGameRoad, TooFewClassicRostersShowTheSnackBarAndNoSheet) {
  // Three teams are stored but only A has players. Teams without a roster do not count towards the
  // two that are needed.
  env.store->teams().save({rosterOf(QStringLiteral("A"), QStringLiteral("I"), QStringLiteral("O")),
                        team(QStringLiteral("B")), team(QStringLiteral("C"))});
  start({});
  EXPECT_TRUE(outcome.done);
  EXPECT_FALSE(outcome.game);
  EXPECT_EQ(sheet(), nullptr);
  EXPECT_EQ(env.root.snackBars().currentMessage(), AppLocale::s().needTwoTeams());
}

TEST_F(NewGameRoad, TooFewPairsShowTheirOwnMessage) {
  env.dmStore->teams().save({pair(QStringLiteral("Only"))});
  startMixed();
  EXPECT_TRUE(outcome.done);
  EXPECT_EQ(sheet(), nullptr);
  EXPECT_EQ(env.root.snackBars().currentMessage(), AppLocale::s().needTwoDmTeams());
}

TEST_F(NewGameRoad, ClassicGameFieldByField) {
  env.store->teams().save({rosterOf(QStringLiteral("Alpha"), QStringLiteral("I"), QStringLiteral("O")),
                        rosterOf(QStringLiteral("Beta"), QStringLiteral("P"), QStringLiteral("Q")),
                        team(QStringLiteral("Empty"))});
  start({});
  ASSERT_NE(sheet(), nullptr);
  // The teams are picked in the reverse of their saved order, so the checks below show that the
  // sides follow the picks.
  pick(1, QStringLiteral("Beta"));
  pick(2, QStringLiteral("Alpha"));
  QTest::mouseClick(sheet()->swatch(1, 2), Qt::LeftButton);  // blue for team 1
  QTest::mouseClick(sheet()->nextButton(), Qt::LeftButton);
  settle();
  SegmentedControl* ends = sheet()->endsControl();
  QTest::mouseClick(ends, Qt::LeftButton, {}, ends->segmentRect(1).center());
  SegmentedControl* size = sheet()->sizeControl();
  QTest::mouseClick(size, Qt::LeftButton, {}, size->segmentRect(2).center());
  QTest::mouseClick(sheet()->startButton(), Qt::LeftButton);
  settle();
  ASSERT_TRUE(outcome.done);
  ASSERT_TRUE(outcome.game);
  const std::vector<Game> stored = env.store->games().load();
  ASSERT_EQ(stored.size(), 1u);
  const Game& g = stored.front();
  EXPECT_EQ(g.id, outcome.game->id);
  // redTeamName holds team 1 whatever colour it plays: here that is Beta with blue. The actual
  // colours are in team1Color and team2Color.
  EXPECT_EQ(g.redTeamName, QStringLiteral("Beta"));
  EXPECT_EQ(g.yellowTeamName, QStringLiteral("Alpha"));
  EXPECT_EQ(g.team1Color, QStringLiteral("blue"));
  EXPECT_EQ(g.team2Color, QStringLiteral("yellow"));
  EXPECT_EQ(g.ends, 10);
  EXPECT_DOUBLE_EQ(g.buttonRadiusFeet, 2.0);
  // The hammer was not touched in the sheet, and its default falls to team 2, whose colour is
  // yellow.
  EXPECT_EQ(g.hammerTeamColor, QStringLiteral("yellow"));
  EXPECT_FALSE(g.dmGuardPlacementIndex);
  EXPECT_FALSE(g.tournamentId);
  EXPECT_EQ(g.status, GameStatus::ongoing);
  ASSERT_EQ(live.size(), 1u);
  EXPECT_FALSE(live.front().isMixedDoubles);
  EXPECT_EQ(live.front().teams.size(), 3u);  // every roster, the empty one too
  // A classic game must not turn up in the mixed-doubles store; the mixed-doubles test checks the
  // opposite direction.
  EXPECT_TRUE(env.dmStore->games().load().empty());
}

TEST_F(NewGameRoad, MixedDoublesStoresEightEndsAndTheImmediateGuard) {
  env.dmStore->teams().save({pair(QStringLiteral("P1")), pair(QStringLiteral("P2"), QStringLiteral("Verdi"))});
  startMixed();
  pick(1, QStringLiteral("P2"));
  pick(2, QStringLiteral("P1"));
  nextAndStart();
  // In mixed doubles, Start does not finish the road: the guard dialog comes next, and the game is
  // stored only after its answer.
  auto* dialog = env.topChild<DmGuardSelectionDialog>();
  ASSERT_NE(dialog, nullptr);
  QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
  settle();
  ASSERT_TRUE(outcome.game);
  const std::vector<Game> stored = env.dmStore->games().load();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored.front().ends, 8);
  // The dialog was confirmed without a tap, so 3 is the index of the preselected point2Below.
  EXPECT_EQ(stored.front().dmGuardPlacementIndex, 3);
  EXPECT_EQ(stored.front().redTeamName, QStringLiteral("P2"));
  ASSERT_EQ(live.size(), 1u);
  EXPECT_TRUE(live.front().isMixedDoubles);
  ASSERT_EQ(live.front().teams.size(), 2u);
  // The live page gets P2 first, which was picked as team 1 although it was saved second.
  EXPECT_EQ(live.front().teams[0].name, QStringLiteral("P2"));
  EXPECT_TRUE(env.store->games().load().empty());
}

TEST_F(NewGameRoad, CancellingTheGuardStoresNothing) {
  env.dmStore->teams().save({pair(QStringLiteral("P1")), pair(QStringLiteral("P2"))});
  startMixed();
  pick(1, QStringLiteral("P1"));
  pick(2, QStringLiteral("P2"));
  nextAndStart();
  auto* dialog = env.topChild<DmGuardSelectionDialog>();
  ASSERT_NE(dialog, nullptr);
  QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
  settle();
  EXPECT_TRUE(outcome.done);
  EXPECT_FALSE(outcome.game);
  EXPECT_TRUE(env.dmStore->games().load().empty());
  EXPECT_TRUE(live.empty());
  // Cancelling ends the road before the save, so there is nothing to read again.
  EXPECT_EQ(reloads, 0);
}

TEST_F(NewGameRoad, LeavingTheSheetWithEscStoresNothing) {
  env.store->teams().save({rosterOf(QStringLiteral("A"), QStringLiteral("I"), QStringLiteral("O")),
                        rosterOf(QStringLiteral("B"), QStringLiteral("P"), QStringLiteral("Q"))});
  start({});
  ASSERT_NE(sheet(), nullptr);
  QTest::keyClick(sheet(), Qt::Key_Escape);
  settle();
  EXPECT_TRUE(outcome.done);
  EXPECT_FALSE(outcome.game);
  EXPECT_TRUE(env.store->games().load().empty());
}

TEST_F(NewGameRoad, AFailingStoreShowsSaveFailedAndOpensNothing) {
  env.store->teams().save({rosterOf(QStringLiteral("A"), QStringLiteral("I"), QStringLiteral("O")),
                        rosterOf(QStringLiteral("B"), QStringLiteral("P"), QStringLiteral("Q"))});
  (void)env.store->games().load();
  start({});
  pick(1, QStringLiteral("A"));
  pick(2, QStringLiteral("B"));
  // The data folder turns into a file: nothing can be written there any more.
  const QString data = env.dir.path();
  ASSERT_TRUE(QDir(data).removeRecursively());
  {
    // The inner scope closes the file before the road goes on, leaving a plain file where the
    // store expects its folder.
    QFile blocker(data);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  }
  nextAndStart();
  EXPECT_TRUE(outcome.done);
  EXPECT_FALSE(outcome.game);
  EXPECT_TRUE(live.empty());
  // The games are read again once even though the save failed, while the live page stays closed.
  EXPECT_EQ(reloads, 1);
  EXPECT_TRUE(env.root.snackBars().currentMessage().startsWith(AppLocale::s().saveFailed()))
      << env.root.snackBars().currentMessage().toStdString();
  QFile::remove(data);
}

// The expected order is save, first reload, live page, second reload. Holding the page open makes
// the middle visible: one reload has been counted and the road is not done. Opening the gate lets
// the page end, and the count rises to 2.
TEST_F(NewGameRoad, GamesAreReadAgainBeforeAndAfterTheLivePage) {
  holdLive = true;
  env.store->teams().save({rosterOf(QStringLiteral("A"), QStringLiteral("I"), QStringLiteral("O")),
                        rosterOf(QStringLiteral("B"), QStringLiteral("P"), QStringLiteral("Q"))});
  start({});
  pick(1, QStringLiteral("A"));
  pick(2, QStringLiteral("B"));
  nextAndStart();
  ASSERT_EQ(live.size(), 1u);
  EXPECT_EQ(reloadsBeforeLive, 1);
  EXPECT_FALSE(outcome.done);
  gate.open();
  settle();
  EXPECT_TRUE(outcome.done);
  EXPECT_EQ(reloads, 2);
}

TEST_F(NewGameRoad, ATournamentGivesDefaultsAndItsId) {
  env.store->teams().save({rosterOf(QStringLiteral("A"), QStringLiteral("I"), QStringLiteral("O")),
                        rosterOf(QStringLiteral("B"), QStringLiteral("P"), QStringLiteral("Q"))});
  Tournament t;
  t.id = QStringLiteral("tour-1");
  t.name = QStringLiteral("Cup");
  t.defaultButtonRadiusFeet = 1.25;
  t.defaultTeam1Color = QStringLiteral("green");
  t.defaultTeam2Color = QStringLiteral("blue");
  start({.tournament = t});
  ASSERT_NE(sheet(), nullptr);
  EXPECT_EQ(sheet()->model().teamColor(1), QStringLiteral("green"));
  pick(1, QStringLiteral("A"));
  pick(2, QStringLiteral("B"));
  QTest::mouseClick(sheet()->nextButton(), Qt::LeftButton);
  settle();
  // 1.25 ft matches none of the segments, so none is selected. The value itself has to survive:
  // the game below is stored with 1.25, because no segment was clicked.
  EXPECT_EQ(sheet()->sizeControl()->selected(), -1);
  EXPECT_EQ(sheet()->sizeLabel()->text(), QStringLiteral("1.6 ft (48.8 cm)"));
  QTest::mouseClick(sheet()->startButton(), Qt::LeftButton);
  settle();
  ASSERT_TRUE(outcome.game);
  EXPECT_EQ(outcome.game->tournamentId, QStringLiteral("tour-1"));
  EXPECT_DOUBLE_EQ(outcome.game->buttonRadiusFeet, 1.25);
  // No swatch was clicked either, so the colour comes straight from the tournament's default.
  EXPECT_EQ(outcome.game->team2Color, QStringLiteral("blue"));
}

}  // namespace
}  // namespace brumora

#include "start_new_game_test.moc"
