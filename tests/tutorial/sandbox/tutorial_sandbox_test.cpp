// The practice sandbox on the real navigator and screens: which page each start opens, the close
// callback however the page goes, and whole practice sessions that leave the data folder as it was.
#include "support/game_screen_fixture.h"

#include "l10n/app_locale.h"
#include "models/game.h"
#include "screens/match_summary/match_summary_screen.h"
#include "screens/match_summary/match_summary_sections.h"
#include "screens/review/review_screen.h"
#include "storage/local_storage.h"
#include "tutorial/sandbox/tutorial_sandbox.h"
#include "ui/route.h"
#include "support/event_loop.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTest>

#include <map>

namespace brumora::testing {
namespace {

// The data folder of this program: every store of the application writes under it.
QTemporaryDir& dataDir() {
  static QTemporaryDir dir;
  return dir;
}

// Every file under the folder with its bytes.
std::map<QString, QByteArray> snapshot(const QString& root) {
  std::map<QString, QByteArray> files;
  QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    files[QDir(root).relativeFilePath(path)] = file.readAll();
  }
  return files;
}

class TutorialSandboxTest : public GameScreenFixture {
 protected:
  void SetUp() override {
    GameScreenFixture::SetUp();
    dialogs.undoAnswer = true;
    dialogs.finishAnswer = true;
  }

  [[nodiscard]] TutorialSandboxEnv sandboxEnv() {
    return {.navigator = &root->navigator(),
            .snackBars = &root->snackBars(),
            .clock = &clock,
            .dialogs = dialogs.dialogs()};
  }

  // Opens the practice page; `closed` counts the close callbacks.
  QWidget* open(TutorialStart start, TutorialScenario scenario) {
    auto task = TutorialSandbox::open(sandboxEnv(), start, scenario, [this] { ++closed; });
    settle();
    EXPECT_TRUE(task.isReady());
    // The practice page, whatever question it opened over itself at once.
    return root->navigator().routes().at(1)->view();
  }

  GameScreen* openLive(TutorialScenario scenario) {
    screen = qobject_cast<GameScreen*>(open(TutorialStart::sandboxGame, scenario));
    EXPECT_NE(screen, nullptr);
    if (screen != nullptr) waitForBoard();
    return screen;
  }

  int closed = 0;
};

TEST_F(TutorialSandboxTest, EachStartOpensItsScreenInSandboxMode) {
  struct Case {
    TutorialStart start;
    TutorialScenario scenario;
    const char* screen;
  };
  const Case cases[] = {
      {TutorialStart::sandboxGame, TutorialScenario::fresh, "brumora::GameScreen"},
      {TutorialStart::sandboxGame, TutorialScenario::dmFresh, "brumora::GameScreen"},
      {TutorialStart::sandboxReview, TutorialScenario::reviewDemo, "brumora::GameReviewScreen"},
      {TutorialStart::sandboxSummary, TutorialScenario::reviewDemo, "brumora::MatchSummaryScreen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    QWidget* page = open(c.start, c.scenario);
    ASSERT_NE(page, nullptr);
    EXPECT_STREQ(page->metaObject()->className(), c.screen);
    if (c.scenario == TutorialScenario::dmFresh) {
      // The live screen of the practice pair; end 2 opens with the power-play question.
      auto* live = qobject_cast<GameScreen*>(page);
      ASSERT_NE(live, nullptr);
      EXPECT_NE(live->pairs(), nullptr);
      EXPECT_EQ(Route::of(page)->name(), QStringLiteral("dmGame"));
      EXPECT_TRUE(root->navigator().currentRoute()->isPopup());
    } else {
      EXPECT_EQ(root->navigator().routes().size(), 2);
    }
    if (auto* summary = qobject_cast<MatchSummaryScreen*>(page)) {
      EXPECT_EQ(summary->game().winnerTeamName, QStringLiteral("Север"));
      EXPECT_EQ(summary->endScores().size(), 2u);
      EXPECT_EQ(summary->shots().size(), 32u);
    }
    root->navigator().popUntilRoot();
    settle();
  }
  EXPECT_EQ(closed, 4);
}

// A page that takes the practice page's place (as the summary takes the finished game's) is a
// practice page too: the callback waits until it goes as well.
TEST_F(TutorialSandboxTest, TheCloseCallbackRunsOnceHoweverThePageGoes) {
  enum class Way { pop, backAction, replace, popUntilRoot, remove };
  for (Way way : {Way::pop, Way::backAction, Way::replace, Way::popUntilRoot, Way::remove}) {
    SCOPED_TRACE(static_cast<int>(way));
    closed = 0;
    QWidget* page = open(TutorialStart::sandboxReview, TutorialScenario::reviewDemo);
    AppNavigator& navigator = root->navigator();
    Route* route = Route::of(page);
    ASSERT_NE(route, nullptr);
    // Something else above it first, so only the way itself takes the page away.
    (void)navigator.push(std::make_unique<PageRoute>(new QLabel(QStringLiteral("above")), "above"));
    settle();
    EXPECT_EQ(closed, 0);
    switch (way) {
      case Way::pop: navigator.pop(); settle(); navigator.pop(); break;
      case Way::backAction: navigator.pop(); settle(); root->handleBack(); break;
      case Way::replace: {
        auto inItsPlace = std::make_unique<PageRoute>(new QLabel(QStringLiteral("in its place")));
        Route* replacement = inItsPlace.get();
        (void)navigator.replace(route, std::move(inItsPlace));
        settle();
        navigator.pop();
        settle();
        EXPECT_EQ(closed, 0) << "the page in its place is still there";
        navigator.removeRoute(replacement);
        break;
      }
      case Way::popUntilRoot: navigator.popUntilRoot(); break;
      case Way::remove: navigator.removeRoute(route); break;
    }
    settle();
    EXPECT_EQ(closed, 1);
    navigator.popUntilRoot();
    settle();
    EXPECT_EQ(closed, 1);
  }
}

TEST_F(TutorialSandboxTest, APracticeGameAsksNothingOnLeavingAndRefusesExport) {
  GameScreen* live = openLive(TutorialScenario::freshOneShot);
  ASSERT_NE(live, nullptr);
  EXPECT_EQ(live->state().currentShotNumber, 2);
  pressScoreboardButton(QStringLiteral("scoreboardExport"));
  EXPECT_EQ(snack(), AppLocale::s().sandboxUnavailable());
  EXPECT_TRUE(exportCalls.empty());
  closeScoreboard();
  root->handleBack();
  settle();
  EXPECT_EQ(dialogs.exitQuestions, 0);
  EXPECT_EQ(root->navigator().routes().size(), 1);
  EXPECT_EQ(closed, 1);
}

// Whole practice sessions over every scenario, with the application's stores on a folder that
// already holds a game: afterwards the folder is byte for byte what it was.
TEST_F(TutorialSandboxTest, NothingOfAPracticeSessionReachesTheStores) {
  ASSERT_TRUE(dataDir().isValid());
  Game stored = classicGame(QStringLiteral("kept"));
  LocalStorage::instance(GameDiscipline::classic).gameStore().addGame(stored);
  ShotRecord shot;
  shot.gameId = stored.id;
  LocalStorage::instance(GameDiscipline::classic).deliveries().addShot(shot);
  LocalStorage::instance(GameDiscipline::classic).endScores().upsert(EndScore{stored.id, 1, 1, 0});
  (void)LocalStorage::instance(GameDiscipline::doubleMixed).games().load();
  const std::map<QString, QByteArray> before = snapshot(dataDir().path());
  ASSERT_FALSE(before.empty());

  // Recording: a delivery, its undo, another delivery, and leaving.
  for (TutorialScenario scenario : {TutorialScenario::fresh, TutorialScenario::freshOneShot, TutorialScenario::midGame}) {
    SCOPED_TRACE(static_cast<int>(scenario));
    openLive(scenario);
    const std::int64_t shotBefore = screen->state().currentShotNumber;
    recordDelivery();
    ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(!screen->isRecording()); }));
    EXPECT_EQ(screen->state().currentShotNumber, shotBefore + 1);
    click(screen->undoButton());
    ASSERT_TRUE(::brumora::test::waitUntil([&] { return (screen->state().currentShotNumber) == (shotBefore); })) << "screen->state().currentShotNumber == shotBefore";
    waitForBoard();
    recordDelivery(diameter());
    ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(!screen->isRecording()); }));
    root->handleBack();
    settle();
    EXPECT_EQ(root->navigator().routes().size(), 1);
  }

  // The last delivery of an end, its score, then finishing: the practice summary takes the
  // live screen's place over the same store, and refuses sharing and editing.
  openLive(TutorialScenario::endLast);
  recordDelivery();
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return (screen->state().currentEnd) == (2); })) << "screen->state().currentEnd == 2";
  waitForBoard();
  EXPECT_EQ(dialogs.endScoreRequests.size(), 1u);
  QPointer<GameScreen> live(screen);
  pressScoreboardButton(QStringLiteral("scoreboardFinish"));
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(qobject_cast<MatchSummaryScreen*>(root->navigator().currentRoute()->view()) != nullptr); }));
  screen = nullptr;
  auto* summary = qobject_cast<MatchSummaryScreen*>(root->navigator().currentRoute()->view());
  EXPECT_EQ(summary->game().status, GameStatus::completed);
  EXPECT_EQ(summary->shots().size(), 16u);
  QTest::mouseClick(summary->bottomActions()->shareButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(snack(), AppLocale::s().sandboxUnavailable());
  QTest::mouseClick(summary->bottomActions()->editButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(root->navigator().routes().size(), 2);
  QTest::mouseClick(summary->bottomActions()->finishButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(root->navigator().routes().size(), 1);

  // Mixed doubles, the review and the summary of the finished demo.
  open(TutorialStart::sandboxGame, TutorialScenario::dmFresh);
  root->navigator().popUntilRoot();
  settle();
  auto* review = qobject_cast<GameReviewScreen*>(open(TutorialStart::sandboxReview, TutorialScenario::reviewDemo));
  ASSERT_NE(review, nullptr);
  EXPECT_EQ(review->selection().shots().size(), 32u);
  root->navigator().popUntilRoot();
  settle();
  summary = qobject_cast<MatchSummaryScreen*>(open(TutorialStart::sandboxSummary, TutorialScenario::reviewDemo));
  ASSERT_NE(summary, nullptr);
  QTest::mouseClick(summary->bottomActions()->reviewButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(root->navigator().routes().size(), 3);
  root->navigator().popUntilRoot();
  settle();

  EXPECT_EQ(snapshot(dataDir().path()), before);
  for (const ShotRecord& s : LocalStorage::instance(GameDiscipline::classic).deliveries().loadShots()) EXPECT_EQ(s.gameId, stored.id);
  EXPECT_EQ(LocalStorage::instance(GameDiscipline::classic).games().load().size(), 1u);
  EXPECT_TRUE(LocalStorage::instance(GameDiscipline::doubleMixed).deliveries().loadShots().empty());
}

}  // namespace
}  // namespace brumora::testing

// The application's stores live in a folder of this program's own.
static const bool kDataDirSet = [] {
  qputenv("BRUMORA_DATA_DIR", brumora::testing::dataDir().path().toUtf8());
  return true;
}();
