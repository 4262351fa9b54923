#pragma once

#include "platform/fake_clock.h"
#include "platform/share_service.h"
#include "screens/game/game_screen.h"
#include "board/core/board_model.h"
#include "board/board_widget.h"
#include "support/event_loop.h"
#include "support/memory_game_storage.h"
#include "support/test_theme.h"
#include "tutorial/tutorial_anchors.h"
#include "tutorial/tutorial_controller.h"
#include "tutorial/tutorial_scope.h"
#include "ui/app_navigator.h"
#include "ui/app_root.h"
#include "ui/motion.h"
#include "ui/snack_bar.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <utility>

namespace brumora::testing {

// Answers for the screen's questions, and what each was asked.
// What the shot dialog gives back for a request when nothing else is chosen: the delivery's game,
// end, shot, side and thrower, and the notes handed in (the dialog keeps them unless edited).
[[nodiscard]] ShotRecord shotRecordFor(const ShotDialogRequest& request);

struct DialogScript {
  std::deque<std::optional<ShotRecord>> shotAnswers;  // empty: a filled-in draw
  std::deque<std::optional<EndScore>> endScoreAnswers;  // empty: red scores 1
  std::deque<StoneOutChoice> stoneOutAnswers;          // empty: out
  bool undoAnswer = true;
  bool exitAnswer = true;
  std::chrono::milliseconds shotDialogDelay{0};
  // Runs once, as the next shot dialog answers (its "Done").
  std::function<void()> onShotAnswer;

  std::vector<ShotDialogRequest> shotRequests;
  std::vector<EndScoreRequest> endScoreRequests;
  std::vector<UndoRequest> undoRequests;
  std::vector<StoneOutRequest> stoneOutRequests;
  int exitQuestions = 0;

  // The end of the game and the lineups.
  std::deque<bool> extraEndAnswers;  // empty: finish as a draw
  bool finishAnswer = true;
  std::deque<std::optional<ClassicLineups>> substitutionAnswers;  // empty: dismissed
  int tieQuestions = 0;
  int finishQuestions = 0;
  std::vector<SubstitutionDialogOptions> substitutionRequests;

  // The screen's questions, answered from the script.
  [[nodiscard]] GameScreenDialogs dialogs();
};

using test::settle;

Game classicGame(const QString& id = QStringLiteral("g1"));
// A stored stone of game "g1" after a delivery, at a position in metres.
StonePosition stoneAt(std::int64_t end, std::int64_t shot, const QString& team, int number,
                      double xm, double ym);
std::vector<Team> classicTeams();

// A window with the application's root (navigator and snack bars) over a fake clock, and the
// window's tutorial: screens report their lesson events to `tutorial`.
class GameScreenFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  [[nodiscard]] GameScreenParams paramsFor(Game game) {
    GameScreenParams p;
    p.game = std::move(game);
    p.teams = classicTeams();
    p.discipline = Discipline::over(std::shared_ptr<GameStore>(&storage, [](GameStore*) {}));
    return p;
  }
  // Exports answer "not on this device" unless a test hands in its own; the application's
  // export service is never reached from tests.
  [[nodiscard]] GameScreenEnv env();

  GameScreen* open(GameScreenParams params);
  GameScreen* open(Game game = classicGame()) { return open(paramsFor(std::move(game))); }

  // The board has its size and the stone to deliver sits on its hog spot.
  void waitForBoard();

  [[nodiscard]] BoardWidget* board() const { return screen->board(); }
  [[nodiscard]] const BoardLayout& layout() const { return board()->model().boardLayout(); }
  [[nodiscard]] QPointF tee() const { return layout().geometry.toPixels(0, 0); }
  [[nodiscard]] double diameter() const { return layout().diameter(); }
  [[nodiscard]] QPointF activeStone() const {
    const BoardModel& m = board()->model();
    return m.stones()[*m.activeStoneIndex()].position;
  }

  // A mouse drag on the board, in board pixels, in small steps.
  void drag(QPointF from, QPointF to, int steps = 12);
  void dragActiveStoneTo(QPointF to) { drag(activeStone(), to); }

  // A single tap, reported once the double-tap interval has passed.
  void tap(QPointF at);

  void click(QAbstractButton* button);

  // The scoreboard dialog of the top bar: opened, one of its buttons pressed by object name
  // ("scoreboardExport", "scoreboardFinish"), an end's red cell tapped; closing it is a no-op
  // when something else is on top.
  void openScoreboard();
  void pressScoreboardButton(const QString& objectName);
  void tapScoreboardEnd(int end);
  void closeScoreboard();

  // Moves the delivered stone a little into the house and presses "Next shot".
  void recordDelivery(double xOffset = 0);

  [[nodiscard]] QString snack() const { return root->snackBars().currentMessage(); }

  static constexpr int kDoubleClickMs = 60;
  QSize windowSize{390, 844};
  FakeClock clock;
  FakeShareService share;
  std::vector<QString> exportCalls;
  MemoryGameStorage storage;
  DialogScript dialogs;
  TestTheme theme;
  TutorialController tutorial;
  std::unique_ptr<AppRoot> root;
  TutorialScope* tutorialScope = nullptr;
  GameScreen* screen = nullptr;
};

}  // namespace brumora::testing
