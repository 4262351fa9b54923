/*
 * Drives the game screen in tests with a scripted user, an in-memory store and a fake clock. A
 * test queues answers in the script, opens a game and acts on it with real mouse events. The
 * screen's questions go to the script's coroutines, which log each request and then reply from the
 * queue or with a default. Environment and parameters hold pointers into the fixture, so the
 * fixture has to outlive the screen. Opening waits until the board has a stone to deliver, and the
 * position helpers rely on that.
 */
#pragma once

#include "platform/fake_clock.h"
#include "platform/share_service.h"
#include "screens/game/game_screen.h"
#include "screens/game/models/board_model.h"
#include "screens/game/widgets/board_widget.h"
#include "support/memory_game_storage.h"
#include "tutorial/tutorial_anchors.h"
#include "tutorial/tutorial_controller.h"
#include "ui/app_navigator.h"
#include "ui/app_root.h"
#include "ui/motion.h"
#include "ui/snack_bar.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QStyleHints>
#include <QTest>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace brumora::testing {

// Answers for the screen's questions, and what each was asked.
struct DialogScript {
  // Answers are taken from the front, one per question. A queued nullopt is itself an answer and
  // differs from an empty queue, which gives the default.
  std::deque<std::optional<ShotRecord>> shotAnswers;  // empty: a filled-in draw
  std::deque<std::optional<EndScore>> endScoreAnswers;  // empty: red scores 1
  std::deque<StoneOutChoice> stoneOutAnswers;          // empty: out
  bool undoAnswer = true;
  bool exitAnswer = true;
  std::chrono::milliseconds shotDialogDelay{0};

  // Requests are appended in the order asked, so the size tells how often a dialog was opened.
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

  // Static, with the script passed as a pointer: parameters are kept in the coroutine frame across
  // the wait, while a lambda's captures would not be.
  static QCoro::Task<std::optional<ShotRecord>> shot(DialogScript* s, ShotDialogRequest r) {
    // Logged before the wait, so a test can see that the question was asked while the answer is
    // still pending.
    s->shotRequests.push_back(r);
    // A zero delay skips the suspension altogether, so the answer is ready as soon as the call
    // returns.
    if (s->shotDialogDelay.count() > 0) co_await QCoro::sleepFor(s->shotDialogDelay);
    if (!s->shotAnswers.empty()) {
      std::optional<ShotRecord> answer = s->shotAnswers.front();
      s->shotAnswers.pop_front();
      co_return answer;
    }
    // The default echoes the identity of the shot from the request, so the record belongs to the
    // delivery that was asked about.
    ShotRecord record;
    record.gameId = r.gameId;
    record.endNumber = r.endNumber;
    record.shotNumber = r.shotNumber;
    record.team = r.team;
    record.playerName = r.playerName;
    record.shotCategory = QStringLiteral("draw");
    record.difficulty = 2;
    record.scorePercent = 75;
    record.turn = QStringLiteral("out");
    // As the dialog does: the notes handed in are the record's unless edited there.
    record.tacticNote = r.tacticNote;
    record.teamNote = r.teamNote;
    co_return record;
  }
  static QCoro::Task<std::optional<EndScore>> endScore(DialogScript* s, EndScoreRequest r) {
    s->endScoreRequests.push_back(r);
    if (!s->endScoreAnswers.empty()) {
      std::optional<EndScore> answer = s->endScoreAnswers.front();
      s->endScoreAnswers.pop_front();
      co_return answer;
    }
    co_return EndScore{r.gameId, r.endNumber, 1, 0};
  }
  static QCoro::Task<bool> undo(DialogScript* s, UndoRequest r) {
    s->undoRequests.push_back(r);
    co_return s->undoAnswer;
  }
  static QCoro::Task<bool> exit(DialogScript* s) {
    ++s->exitQuestions;
    co_return s->exitAnswer;
  }
  static QCoro::Task<StoneOutChoice> stoneOut(DialogScript* s, StoneOutRequest r) {
    s->stoneOutRequests.push_back(r);
    if (s->stoneOutAnswers.empty()) co_return StoneOutChoice::out;
    const StoneOutChoice answer = s->stoneOutAnswers.front();
    s->stoneOutAnswers.pop_front();
    co_return answer;
  }

  static QCoro::Task<bool> extraEnd(DialogScript* s) {
    ++s->tieQuestions;
    if (s->extraEndAnswers.empty()) co_return false;
    const bool answer = s->extraEndAnswers.front();
    s->extraEndAnswers.pop_front();
    co_return answer;
  }
  static QCoro::Task<bool> finish(DialogScript* s) {
    ++s->finishQuestions;
    co_return s->finishAnswer;
  }
  static QCoro::Task<std::optional<ClassicLineups>> substitution(DialogScript* s,
                                                                 SubstitutionDialogOptions o) {
    // The options are not used again here, so they can be moved into the log.
    s->substitutionRequests.push_back(std::move(o));
    if (s->substitutionAnswers.empty()) co_return std::nullopt;
    std::optional<ClassicLineups> answer = s->substitutionAnswers.front();
    s->substitutionAnswers.pop_front();
    co_return answer;
  }

  // The callbacks capture this script by address: it must stay in place, neither moved nor
  // destroyed, while a screen can still ask.
  [[nodiscard]] GameScreenDialogs dialogs() {
    return {.shotDetails = [this](ShotDialogRequest r) { return shot(this, std::move(r)); },
            .endScore = [this](EndScoreRequest r) { return endScore(this, std::move(r)); },
            .confirmUndo = [this](UndoRequest r) { return undo(this, r); },
            .confirmExit = [this] { return exit(this); },
            .stoneOut = [this](StoneOutRequest r) { return stoneOut(this, std::move(r)); },
            .playExtraEnd = [this] { return extraEnd(this); },
            .confirmFinish = [this] { return finish(this); },
            .substitution = [this](SubstitutionDialogOptions o) {
              return substitution(this, std::move(o));
            }};
  }
};

// Deferred deletes are sent explicitly because processEvents does not deliver them outside a
// running event loop. Repeating the pair lets work posted by one pass run in the next, up to six
// rounds; it does not wait for timers that are not yet due.
inline void settle() {
  for (int i = 0; i < 6; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

inline Game classicGame(const QString& id = QStringLiteral("g1")) {
  Game g;
  g.id = id;
  g.redTeamName = QStringLiteral("Comets");
  g.yellowTeamName = QStringLiteral("Falcons");
  g.ends = 8;
  // With the hammer on yellow, red delivers shot 1 and yellow shot 2.
  g.hammerTeamColor = QStringLiteral("yellow");
  return g;
}

// The team names equal those in classicGame, and each team gets four players numbered 1 to 4 in
// listed order.
inline std::vector<Team> classicTeams() {
  Team red{.name = QStringLiteral("Comets")};
  Team yellow{.name = QStringLiteral("Falcons")};
  const char* redNames[][2] = {{"Anna", "Petrova"}, {"Olga", "Smirnova"}, {"Irina", "Volkova"},
                               {"Maria", "Orlova"}};
  const char* yellowNames[][2] = {{"Elena", "Kuznetsova"}, {"Daria", "Sokolova"},
                                  {"Nina", "Lebedeva"}, {"Vera", "Morozova"}};
  for (int i = 0; i < 4; ++i) {
    red.players << Player{redNames[i][0], redNames[i][1], i + 1};
    yellow.players << Player{yellowNames[i][0], yellowNames[i][1], i + 1};
  }
  return {red, yellow};
}

// A window with the application's root (navigator and snack bars) over a fake clock.
class GameScreenFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the root exists, so nothing built below starts out animated. The setting is
    // global, which is why TearDown turns it back on.
    motion::setAnimationsEnabled(false);
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(kDoubleClickMs);
    root = std::make_unique<AppRoot>(clock);
    root->resize(windowSize);
    root->show();
    // A failure here ends SetUp, and the test body is then not run.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    (void)root->navigator().push(std::make_unique<PageRoute>(new QLabel("home"), "home"));
    settle();
  }
  void TearDown() override {
    // The controller is a singleton that outlives the fixture, so its listener is dropped before
    // the widgets it may refer to are destroyed.
    TutorialController::instance().setLessonListener({});
    root.reset();
    settle();
    motion::setAnimationsEnabled(true);
  }

  [[nodiscard]] GameScreenParams paramsFor(Game game) {
    GameScreenParams p;
    p.game = std::move(game);
    p.teams = classicTeams();
    // The empty deleter makes this a non-owning pointer: the storage is a fixture member and must
    // not be freed by the screen.
    p.storage = std::shared_ptr<GameStore>(&storage, [](GameStore*) {});
    return p;
  }
  // Exports answer "not on this device" unless a test hands in its own; the application's
  // export service is never reached from tests.
  static QCoro::Task<std::optional<QString>> noExport(std::vector<QString>* calls, QString gameId) {
    calls->push_back(gameId);
    co_return std::nullopt;
  }
  // The pointers are borrowed from the fixture, and those to the navigator and snack bars are
  // valid only until the root is reset.
  [[nodiscard]] GameScreenEnv env() {
    return {.navigator = &root->navigator(),
            .snackBars = &root->snackBars(),
            .clock = &clock,
            .share = &share,
            .exportSingleGame = [this](QString gameId,
                                       bool) { return noExport(&exportCalls, std::move(gameId)); },
            .dialogs = dialogs.dialogs()};
  }

  GameScreen* open(GameScreenParams params) {
    screen = GameScreen::push(root->navigator(), std::move(params), env());
    settle();
    waitForBoard();
    return screen;
  }
  GameScreen* open(Game game = classicGame()) { return open(paramsFor(std::move(game))); }

  // The board has its size and the stone to deliver sits on its hog spot.
  void waitForBoard() {
    // A screen that did not open has no board to wait for, so a test can go on to check that case.
    if (!screen->isOpened()) return;
    BoardWidget* b = screen->board();
    ASSERT_NE(b, nullptr);
    QTRY_VERIFY(b->width() > 0 && b->model().activeStoneIndex().has_value() &&
                !b->hasActiveStoneMoved());
  }

  [[nodiscard]] BoardWidget* board() const { return screen->board(); }
  [[nodiscard]] const BoardLayout& layout() const { return board()->model().boardLayout(); }
  [[nodiscard]] QPointF tee() const { return layout().geometry.toPixels(0, 0); }
  [[nodiscard]] double diameter() const { return layout().diameter(); }
  [[nodiscard]] QPointF activeStone() const {
    const BoardModel& m = board()->model();
    // Dereferences the index unchecked, so call it only while there is a stone to deliver, as
    // after open.
    return m.stones()[*m.activeStoneIndex()].position;
  }

  // A mouse drag on the board, in board pixels, in small steps.
  void drag(QPointF from, QPointF to, int steps = 12) {
    BoardWidget* b = board();
    const QPoint start = b->toWidget(from).toPoint();
    QTest::mousePress(b, Qt::LeftButton, {}, start);
    // Starts at 1 because the press already covers the start, and ends exactly on the target. A
    // 120 pixel drag in 12 steps moves 10 pixels at a time.
    for (int k = 1; k <= steps; ++k) {
      const QPointF at = from + (to - from) * (double(k) / steps);
      QTest::mouseMove(b, b->toWidget(at).toPoint());
    }
    QTest::mouseRelease(b, Qt::LeftButton, {}, b->toWidget(to).toPoint());
    settle();
  }
  void dragActiveStoneTo(QPointF to) { drag(activeStone(), to); }

  // A single tap, reported once the double-tap interval has passed.
  void tap(QPointF at) {
    BoardWidget* b = board();
    QTest::mouseClick(b, Qt::LeftButton, {}, b->toWidget(at).toPoint());
    // Waits 100 ms of real time, 60 for the interval plus 40 of margin, so that the next tap is
    // not joined to this one as a double click.
    QTest::qWait(kDoubleClickMs + 40);
    settle();
  }

  void click(QAbstractButton* button) {
    ASSERT_NE(button, nullptr);
    // A disabled button would swallow the click silently. The assertion leaves only this helper,
    // so the calling test continues after the failure.
    ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
  }

  // Moves the delivered stone a little into the house and presses "Next shot".
  void recordDelivery(double xOffset = 0) {
    dragActiveStoneTo(tee() + QPointF(xOffset, diameter() * 0.5));
    click(screen->nextShotButton());
  }

  [[nodiscard]] QString snack() const { return root->snackBars().currentMessage(); }

  // Kept short because each tap has to wait it out.
  static constexpr int kDoubleClickMs = 60;
  QSize windowSize{390, 844};
  FakeClock clock;
  FakeShareService share;
  std::vector<QString> exportCalls;
  MemoryGameStorage storage;
  DialogScript dialogs;
  // Declared after the clock, share service, storage and dialogs, so it is destroyed before them
  // even if TearDown did not reset it.
  std::unique_ptr<AppRoot> root;
  // Not owned here; it dangles once the root is gone.
  GameScreen* screen = nullptr;
};

}  // namespace brumora::testing
