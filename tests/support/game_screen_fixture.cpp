/*
 * Drives a real game screen in a test window: SetUp builds the root with a home page, open pushes
 * the screen, and the helpers send it mouse events. The screen's questions go to the DialogScript,
 * which logs each one and answers from a queue or a fixed default, so no dialog has to be
 * operated. The helpers let pending events run before they return, so that a test can check the
 * outcome right after the call. They use `screen`, so open must come first.
 */
#include "support/game_screen_fixture.h"

#include "screens/shell/app_screen_openers.h"
#include "screens/game/widgets/compact_top_bar.h"
#include "board/curling_scoreboard.h"
#include "screens/game/widgets/game_bar_button.h"
#include "ui/popup_route.h"
#include "support/event_loop.h"

#include <QGuiApplication>
#include <QLabel>
#include <QStyleHints>

#include <qcoro/qcorotimer.h>

namespace brumora::testing {

namespace {

// The request is logged before the delay, so a test can see that the question was asked while the
// answer is still pending. The answer is chosen after the delay and the hook, so either may still
// change the queue. The request is taken by value because it must survive the suspension.
QCoro::Task<std::optional<ShotRecord>> answerShot(DialogScript* s, ShotDialogRequest r) {
  s->shotRequests.push_back(r);
  if (s->shotDialogDelay.count() > 0) co_await QCoro::sleepFor(s->shotDialogDelay);
  // The hook is emptied before it runs, which makes it run once and lets it install another for
  // the next dialog.
  if (s->onShotAnswer) std::exchange(s->onShotAnswer, {})();
  // A queued nullopt is an answer in itself and is returned as such; only an empty queue leads to
  // the filled-in record below.
  if (!s->shotAnswers.empty()) {
    std::optional<ShotRecord> answer = s->shotAnswers.front();
    s->shotAnswers.pop_front();
    co_return answer;
  }
  ShotRecord record = shotRecordFor(r);
  record.shotCategory = QStringLiteral("draw");
  record.difficulty = 2;
  record.scorePercent = 75;
  record.turn = QStringLiteral("out");
  co_return record;
}

// With nothing queued the end goes 1 to 0, under the game and end number of the request, so that
// the score belongs to the end being asked about.
QCoro::Task<std::optional<EndScore>> answerEndScore(DialogScript* s, EndScoreRequest r) {
  s->endScoreRequests.push_back(r);
  if (!s->endScoreAnswers.empty()) {
    std::optional<EndScore> answer = s->endScoreAnswers.front();
    s->endScoreAnswers.pop_front();
    co_return answer;
  }
  co_return EndScore{r.gameId, r.endNumber, 1, 0};
}

QCoro::Task<bool> answerUndo(DialogScript* s, UndoRequest r) {
  s->undoRequests.push_back(r);
  co_return s->undoAnswer;
}

QCoro::Task<bool> answerExit(DialogScript* s) {
  ++s->exitQuestions;
  co_return s->exitAnswer;
}

QCoro::Task<StoneOutChoice> answerStoneOut(DialogScript* s, StoneOutRequest r) {
  s->stoneOutRequests.push_back(r);
  if (s->stoneOutAnswers.empty()) co_return StoneOutChoice::out;
  const StoneOutChoice answer = s->stoneOutAnswers.front();
  s->stoneOutAnswers.pop_front();
  co_return answer;
}

// The count goes up before the queue is looked at, so a test can tell that the question came even
// when the default answered it.
QCoro::Task<bool> answerExtraEnd(DialogScript* s) {
  ++s->tieQuestions;
  if (s->extraEndAnswers.empty()) co_return false;
  const bool answer = s->extraEndAnswers.front();
  s->extraEndAnswers.pop_front();
  co_return answer;
}

QCoro::Task<bool> answerFinish(DialogScript* s) {
  ++s->finishQuestions;
  co_return s->finishAnswer;
}

QCoro::Task<std::optional<ClassicLineups>> answerSubstitution(DialogScript* s, SubstitutionDialogOptions o) {
  s->substitutionRequests.push_back(std::move(o));
  if (s->substitutionAnswers.empty()) co_return std::nullopt;
  std::optional<ClassicLineups> answer = s->substitutionAnswers.front();
  s->substitutionAnswers.pop_front();
  co_return answer;
}

// Logs the game id and reports no result, which lets a test check that an export was asked for
// without one being made.
QCoro::Task<std::optional<QString>> noExport(std::vector<QString>* calls, QString gameId) {
  calls->push_back(gameId);
  co_return std::nullopt;
}

}  // namespace

// Copies what the request already knows; the remaining fields keep their defaults, and answerShot
// fills in its own values for some of them.
ShotRecord shotRecordFor(const ShotDialogRequest& request) {
  ShotRecord record;
  record.gameId = request.gameId;
  record.endNumber = request.endNumber;
  record.shotNumber = request.shotNumber;
  record.team = request.team;
  record.playerName = request.playerName;
  record.tacticNote = request.tacticNote;
  record.teamNote = request.teamNote;
  return record;
}

// The lambdas capture this object's address, so the script must stay in place and outlive the
// screen that uses them. They are plain functions that call coroutines with the pointer and
// request as parameters: those are kept in the coroutine's frame, whereas a lambda's captures
// could be gone after a suspension.
GameScreenDialogs DialogScript::dialogs() {
  return {.shotDetails = [this](ShotDialogRequest r) { return answerShot(this, std::move(r)); },
          .endScore = [this](EndScoreRequest r) { return answerEndScore(this, std::move(r)); },
          .confirmUndo = [this](UndoRequest r) { return answerUndo(this, r); },
          .confirmExit = [this] { return answerExit(this); },
          .stoneOut = [this](StoneOutRequest r) { return answerStoneOut(this, std::move(r)); },
          .playExtraEnd = [this] { return answerExtraEnd(this); },
          .confirmFinish = [this] { return answerFinish(this); },
          .substitution = [this](SubstitutionDialogOptions o) {
            return answerSubstitution(this, std::move(o));
          }};
}

// The game id is fixed to the default id of classicGame; a game opened under another id will not
// match these stones.
StonePosition stoneAt(std::int64_t end, std::int64_t shot, const QString& team, int number,
                      double xm, double ym) {
  StonePosition p;
  p.gameId = QStringLiteral("g1");
  p.endNumber = end;
  p.shotNumber = shot;
  p.team = team;
  p.stoneNumber = number;
  p.xm = xm;
  p.ym = ym;
  return p;
}

Game classicGame(const QString& id) {
  Game g;
  g.id = id;
  g.redTeamName = QStringLiteral("Comets");
  g.yellowTeamName = QStringLiteral("Falcons");
  g.ends = 8;
  g.hammerTeamColor = QStringLiteral("yellow");
  return g;
}

// The team names equal those in classicGame. Players are numbered from 1: i = 0 gives Anna Petrova
// number 1, i = 3 gives Maria Orlova number 4.
std::vector<Team> classicTeams() {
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

// Animations are switched off before the root exists, and the shortened double-click interval
// keeps the wait in tap brief. The window gets its size before it is shown, so a test that wants
// another `windowSize` must set it before this runs. The home page gives the game screen something
// to return to.
void GameScreenFixture::SetUp() {
  motion::setAnimationsEnabled(false);
  QGuiApplication::styleHints()->setMouseDoubleClickInterval(kDoubleClickMs);
  root = std::make_unique<AppRoot>(clock);
  theme.on(*root);
  tutorialScope = new TutorialScope(*root, tutorial, &root->navigator());
  root->resize(windowSize);
  root->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
  (void)root->navigator().push(std::make_unique<PageRoute>(new QLabel("home"), "home"));
  settle();
}

// The test body has ended, so a lesson listener may refer to locals that are gone; it is removed
// before the screens are destroyed. Settling afterwards runs leftover events while the fixture's
// members still exist. Animations are switched back on because the setting is not tied to this
// fixture.
void GameScreenFixture::TearDown() {
  tutorial.setLessonListener({});
  root.reset();
  settle();
  motion::setAnimationsEnabled(true);
}

// Hands out pointers to the fixture's own members, so the screen must not outlive the fixture.
// Repeated calls share one script and one export log.
GameScreenEnv GameScreenFixture::env() {
  return {.navigator = &root->navigator(),
          .snackBars = &root->snackBars(),
          .clock = &clock,
          .share = &share,
          .exportSingleGame = [this](QString gameId, bool) { return noExport(&exportCalls, std::move(gameId)); },
          .dialogs = dialogs.dialogs(),
          .openers = &appScreenOpeners()};
}

GameScreen* GameScreenFixture::open(GameScreenParams params) {
  screen = GameScreen::push(root->navigator(), std::move(params), env());
  settle();
  waitForBoard();
  return screen;
}

// A screen that did not open has no board to wait for. The width must be positive before board
// positions can be turned into mouse positions. The second wait ends after two seconds without
// failing the test.
void GameScreenFixture::waitForBoard() {
  if (!screen->isOpened()) return;
  BoardWidget* b = screen->board();
  ASSERT_NE(b, nullptr);
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return b->width() > 0; }));
  // A game with a delivery to play shows its active stone at rest; a game whose stored numbers
  // leave none to play (the hostile-number cases) never does, and its tests judge that themselves.
  (void)::brumora::test::waitUntil(
      [&] { return b->model().activeStoneIndex().has_value() && !b->hasActiveStoneMoved(); },
      std::chrono::seconds(2));
}

// Points are interpolated in board pixels and converted to widget coordinates one by one. With 12
// steps from x = 100 to x = 220 the moves go to 110, 120 and so on up to 220, so the release
// happens where the last move ended.
void GameScreenFixture::drag(QPointF from, QPointF to, int steps) {
  BoardWidget* b = board();
  const QPoint start = b->toWidget(from).toPoint();
  QTest::mousePress(b, Qt::LeftButton, {}, start);
  for (int k = 1; k <= steps; ++k) {
    const QPointF at = from + (to - from) * (double(k) / steps);
    QTest::mouseMove(b, b->toWidget(at).toPoint());
  }
  QTest::mouseRelease(b, Qt::LeftButton, {}, b->toWidget(to).toPoint());
  settle();
}

// The wait is 60 + 40 = 100 ms, which outlasts the double-click interval; a shorter one could
// return before the tap is reported, or let the next tap count as a double.
void GameScreenFixture::tap(QPointF at) {
  BoardWidget* b = board();
  QTest::mouseClick(b, Qt::LeftButton, {}, b->toWidget(at).toPoint());
  QTest::qWait(kDoubleClickMs + 40);
  settle();
}

// A disabled button would ignore the click silently, so it fails the test by name here. A failed
// ASSERT leaves this helper only; the caller carries on.
void GameScreenFixture::click(QAbstractButton* button) {
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
  QTest::mouseClick(button, Qt::LeftButton);
  settle();
}

void GameScreenFixture::openScoreboard() {
  QAbstractButton* button = screen->scoreboardButton();
  // A screen around this one (mixed doubles) builds its own top bar.
  if (auto* bar = qobject_cast<CompactTopBar*>(screen->topBar()); button == nullptr && bar != nullptr) {
    button = bar->scoreboardButton();
  }
  click(button);
  ASSERT_NE(qobject_cast<PopupRoute*>(root->navigator().currentRoute()), nullptr);
}

void GameScreenFixture::pressScoreboardButton(const QString& objectName) {
  openScoreboard();
  click(root->navigator().currentRoute()->view()->findChild<QAbstractButton*>(objectName));
}

void GameScreenFixture::tapScoreboardEnd(int end) {
  openScoreboard();
  auto* card = root->navigator().currentRoute()->view()->findChild<ScoreboardCard*>();
  ASSERT_NE(card, nullptr);
  CurlingScoreboard* board = card->scoreboard();
  QTest::mouseClick(board, Qt::LeftButton, {}, board->cellRect(end, GameSide::red).center());
  settle();
}

// The scoreboard is recognised by its card, so another dialog or the game page on top is left
// alone, for instance when a pressed button has already closed it.
void GameScreenFixture::closeScoreboard() {
  Route* route = root->navigator().currentRoute();
  if (route->view()->findChild<ScoreboardCard*>() == nullptr) return;
  route->close();
  settle();
}

// The offset is in board pixels from the tee, and the stone lands half a diameter off it along y:
// with a diameter of 20 that is 10 pixels. The shot dialog that follows is answered by the script.
void GameScreenFixture::recordDelivery(double xOffset) {
  dragActiveStoneTo(tee() + QPointF(xOffset, diameter() * 0.5));
  click(screen->nextShotButton());
}

}  // namespace brumora::testing
