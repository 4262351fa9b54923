// The live screen's layout and navigation: note panels by window size, the scoreboard dialog,
// leaving, statistics and review pages; and screenshots of a game in progress.

#include "support/game_screen_fixture.h"

#include "l10n/app_locale.h"
#include "l10n/app_locale_provider.h"
#include "board/curling_scoreboard.h"
#include "board/board_widget.h"
#include "board/core/board_model.h"
#include "screens/game/board_container.h"
#include "screens/game/live_board.h"
#include "screens/game/widgets/game_info_bar.h"
#include "board/tablet_coach_note_panel.h"
#include "screens/review/review_screen.h"
#include "screens/stats/stats_menu_screen.h"
#include "ui/card.h"
#include "ui/popup_route.h"
#include "ui/theme.h"
#include "support/event_loop.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace brumora::testing {
namespace {

// A stored shot with only its keys set: the game "g1", the end and the shot number. The other
// fields keep the defaults of ShotRecord, so tests that use it can rely on how many shots there
// are and where they belong, not on players, notes or results.
ShotRecord viewStoredShot(std::int64_t end, std::int64_t shot) {
  ShotRecord s;
  s.gameId = QStringLiteral("g1");
  s.endNumber = end;
  s.shotNumber = shot;
  return s;
}

// End 2 under way: red scored end 1, five stones in play after shot 5.
void storeGameInProgress(MemoryGameStorage& storage) {
  // The screen derives its place in the game from these records: sixteen shots and a 2 : 0 score
  // close end 1, and five shots in end 2 make shot 6 the next one. Because red scored, red also
  // starts end 2, so the even shots, shot 6 among them, are yellow's.
  for (int s = 1; s <= 16; ++s) storage.shots.push_back(viewStoredShot(1, s));
  storage.endScores.push_back({"g1", 1, 2, 0});
  for (int s = 1; s <= 5; ++s) storage.shots.push_back(viewStoredShot(2, s));
  // The stones carry the key of the last stored delivery, end 2 and shot 5. Adding a sixth shot to
  // this game without stones of its own leaves these as the latest snapshot.
  storage.positions = {stoneAt(2, 5, "red", 1, -0.35, 2.6), stoneAt(2, 5, "yellow", 1, 0.2, 0.3),
                       stoneAt(2, 5, "red", 2, -0.6, -0.4), stoneAt(2, 5, "yellow", 2, 0.9, 0.8),
                       stoneAt(2, 5, "red", 3, 0.05, 1.9)};
}

// Shared base of the suites here. It adds a choice of interface language and access to the open
// dialog; the storage, the dialog answers and the root widget come from GameScreenFixture.
class GameScreenViewTest : public GameScreenFixture {
 protected:
  // Installs a provider that loads the given code from a lambda and discards saves, so no stored
  // setting is read or changed. The tests call it before open(), so that the screen is built with
  // its texts already in that language.
  void useLanguage(const QString& code) {
    locale = std::make_unique<AppLocaleProvider>(
        LocaleStorageFns{.loadLocale = [code] { return code; }, .saveLocale = [](const QString&) {}});
    locale->loadLocale();
  }
  // The base tears down first, so the provider is still alive while the fixture takes its own
  // objects apart. Resetting it earlier would remove the language from under them.
  void TearDown() override {
    GameScreenFixture::TearDown();
    locale.reset();
  }
  // Gives null when the route on top is not a popup, for example the game screen itself. Tests
  // therefore assert on the result after clicking, which also proves that the dialog opened.
  [[nodiscard]] PopupRoute* popup() const {
    return qobject_cast<PopupRoute*>(root->navigator().currentRoute());
  }

  std::unique_ptr<AppLocaleProvider> locale;
};

// Walks one screen through three window sizes without reopening it, so the panels have to appear
// and disappear on resize alone. At 1440 x 900 the shortest side is 900 and they show; at 1440 x
// 590 it is 590 and they go, however wide the window is.
TEST_F(GameScreenViewTest, NotePanelsShowOnlyWhileTheShortestSideIs600OrMore) {
  open();
  EXPECT_EQ(screen->tacticPanel(), nullptr);
  EXPECT_EQ(screen->teamPanel(), nullptr);

  root->resize(1440, 900);
  settle();
  ASSERT_NE(screen->tacticPanel(), nullptr);
  ASSERT_NE(screen->teamPanel(), nullptr);
  // The object names end in the end and the shot number, here end 1 and shot 1. After one delivery
  // the same lookup must give live_tactic_1_2, which is how the test tells a fresh panel from the
  // old one.
  EXPECT_EQ(screen->tacticPanel()->objectName(), QStringLiteral("live_tactic_1_1"));
  EXPECT_EQ(screen->teamPanel()->objectName(), QStringLiteral("live_team_1_1"));

  // Typed notes go with the delivery and the next delivery gets fresh panels.
  auto* tactic = static_cast<TabletCoachNotePanel*>(screen->tacticPanel());
  tactic->setExpanded(true, false);
  // The blanks at both ends are deliberate. The screen and the shot dialog's request must carry
  // the text exactly as typed, while the stored shot holds it trimmed.
  tactic->field()->setPlainText(QStringLiteral("  draw to the button  "));
  EXPECT_EQ(screen->tacticNote(), QStringLiteral("  draw to the button  "));
  recordDelivery();
  ASSERT_EQ(storage.shots.size(), 1u);
  EXPECT_EQ(storage.shots[0].tacticNote, QStringLiteral("draw to the button"));
  // A note nobody typed is stored as no value, not as an empty string.
  EXPECT_FALSE(storage.shots[0].teamNote.has_value());
  ASSERT_EQ(dialogs.shotRequests.size(), 1u);
  EXPECT_EQ(dialogs.shotRequests[0].tacticNote, QStringLiteral("  draw to the button  "));
  EXPECT_TRUE(screen->tacticNote().isEmpty());
  ASSERT_NE(screen->tacticPanel(), nullptr);
  EXPECT_EQ(screen->tacticPanel()->objectName(), QStringLiteral("live_tactic_1_2"));

  root->resize(1440, 590);
  settle();
  EXPECT_EQ(screen->tacticPanel(), nullptr);
}

// One language with the letters expected on the closed panels. The strings are UTF-8, so they are
// read with fromUtf8; the Russian tactic letter is Cyrillic and does not compare equal to the
// Latin T it resembles.
struct PanelLettersCase {
  const char* name;
  const char* language;
  const char* tactic;
  const char* team;
};
class PanelLettersTest : public GameScreenViewTest,
                         public ::testing::WithParamInterface<PanelLettersCase> {};

TEST_P(PanelLettersTest, ClosedNotePanelsShowTheInterfaceLanguagesLetters) {
  useLanguage(QString::fromLatin1(GetParam().language));
  // The window is enlarged before the screen opens, so the panels must already be there in the
  // first layout. The previous test covers the other order, where they arrive on a later resize.
  root->resize(1440, 900);
  settle();
  open();
  auto* tactic = qobject_cast<TabletCoachNotePanel*>(screen->tacticPanel());
  auto* team = qobject_cast<TabletCoachNotePanel*>(screen->teamPanel());
  ASSERT_NE(tactic, nullptr);
  ASSERT_NE(team, nullptr);
  EXPECT_EQ(tactic->displayLetter(), QString::fromUtf8(GetParam().tactic));
  EXPECT_EQ(team->displayLetter(), QString::fromUtf8(GetParam().team));
}

// The name of each case becomes part of the test name, where GoogleTest accepts only letters,
// digits and underscores and requires the names to be unique.
INSTANTIATE_TEST_SUITE_P(Languages, PanelLettersTest,
                         ::testing::Values(PanelLettersCase{"english", "en", "T", "TI"},
                                           PanelLettersCase{"russian", "ru", "Т", "К"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Follows one dialog through a score correction and then an export. The dialog stays open
// throughout, so the board pointer taken at the start must show the new totals without being
// looked up again.
TEST_F(GameScreenViewTest, ScoreboardEditsAnEndAndOffersExport) {
  storeGameInProgress(storage);
  open();
  click(screen->scoreboardButton());
  ASSERT_NE(popup(), nullptr);
  auto* card = popup()->view()->findChild<ScoreboardCard*>();
  ASSERT_NE(card, nullptr);
  // The dialog's surface leaves 48 pixels of the window's width free in total.
  EXPECT_EQ(popup()->surface()->width(), root->width() - 48);
  CurlingScoreboard* board = card->scoreboard();
  EXPECT_EQ(board->values().redTotal, 2);

  // A tap on end 1 corrects its score: yellow 3 now; the first side of end 2 follows.
  dialogs.endScoreAnswers.push_back(EndScore{"g1", 1, 0, 3});
  const QRect cell = board->cellRect(1, GameSide::red);
  QTest::mouseClick(board, Qt::LeftButton, {}, cell.center());
  settle();
  ASSERT_EQ(dialogs.endScoreRequests.size(), 1u);
  EXPECT_EQ(dialogs.endScoreRequests[0].endNumber, 1);
  // End 1 already had a score, so the request must bring it along; this is what makes the dialog a
  // correction and not a first entry.
  ASSERT_TRUE(dialogs.endScoreRequests[0].storedScore.has_value());
  EXPECT_EQ(storage.endScores[0].yellowScore, 3);
  EXPECT_EQ(board->values().yellowTotal, 3);
  // Correcting a past end must not move the game: it stays at end 2, shot 6. Only the order of
  // throwing changes. With 2 : 0 red started end 2, and with 0 : 3 yellow scored, so yellow starts
  // it.
  EXPECT_EQ(screen->state().currentEnd, 2);
  EXPECT_EQ(screen->state().currentShotNumber, 6);
  EXPECT_EQ(screen->state().startingTeamForEnd, QStringLiteral("yellow"));

  auto* exportButton = popup()->view()->findChild<QAbstractButton*>("scoreboardExport");
  ASSERT_NE(exportButton, nullptr);
  click(exportButton);
  // Dismisses the message on show, so that snack() reads the one that comes after it, which has to
  // be the export's "not found" text.
  root->snackBars().hideCurrentSnackBar();
  settle();
  EXPECT_EQ(exportCalls, (std::vector<QString>{QStringLiteral("g1")}));
  EXPECT_EQ(snack(), AppLocale::s().exportGameNotFound());
}

// The table's names column is as wide as the longer name where the window leaves room for it,
// and cut only where it does not.
struct ScoreboardNamesCase {
  const char* name;
  int windowWidth;
  bool whole;
};
class ScoreboardNamesTest : public GameScreenViewTest,
                            public ::testing::WithParamInterface<ScoreboardNamesCase> {};

TEST_P(ScoreboardNamesTest, NamesColumnTakesItsContentWhenThereIsRoom) {
  const QString longName = QStringLiteral("Northern Lights Curling Club");  // 28 characters
  ASSERT_EQ(longName.size(), 28);
  Game game = classicGame();
  game.redTeamName = longName;
  root->resize(GetParam().windowWidth, 900);
  settle();
  open(game);
  click(screen->scoreboardButton());
  ASSERT_NE(popup(), nullptr);
  CurlingScoreboard* board = popup()->view()->findChild<ScoreboardCard*>()->scoreboard();
  // The names column belongs to the wide form of the table, so the test stops here if the window
  // gave another form, before measuring something that does not apply.
  ASSERT_EQ(board->form(), ScoreboardForm::wide);
  // The short name must stay whole in every case, including the one where the long name beside it
  // is cut.
  EXPECT_EQ(board->shownName(GameSide::yellow), QStringLiteral("Falcons"));
  if (GetParam().whole) {
    EXPECT_EQ(board->shownName(GameSide::red), longName);
  } else {
    // U+2026 is the single ellipsis character, so a name cut to three full stops would not pass.
    EXPECT_TRUE(board->shownName(GameSide::red).endsWith(QChar(0x2026)))
        << board->shownName(GameSide::red).toStdString();
  }
  // The ends share what is left equally.
  EXPECT_LE(std::abs(board->endLabelRect(1).width() - board->endLabelRect(10).width()), 1);
  // build/tests/screens/game/scoreboard_names_<case>_<theme>.png
  for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
    theme.apply(brightness);
    settle();
    root->grab().save(QCoreApplication::applicationDirPath() +
                      QStringLiteral("/scoreboard_names_%1_%2.png")
                          .arg(QLatin1String(GetParam().name),
                               brightness == Brightness::dark ? "dark" : "light"));
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, ScoreboardNamesTest,
                         ::testing::Values(ScoreboardNamesCase{"wide1600", 1600, true},
                                           ScoreboardNamesCase{"medium1000", 1000, true},
                                           ScoreboardNamesCase{"narrow640", 640, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Dismissing the score dialog after the last stone must leave the end open, with its score still
// owed. Entering that score later through the scoreboard has to do the same as answering the
// dialog would have: store it and start end 2 with an empty sheet.
TEST_F(GameScreenViewTest, ScoreOwedAfterADismissedDialogEnteredOnTheScoreboardStartsTheNextEnd) {
  for (int s = 1; s <= 15; ++s) storage.shots.push_back(viewStoredShot(1, s));
  open();
  // An empty optional stands for a dialog closed without an answer. The fifteen stored shots make
  // the next delivery the sixteenth, the one after which the score is asked for.
  dialogs.endScoreAnswers.push_back(std::nullopt);
  recordDelivery();
  // The shot number stays at 16 and the stones remain in play, because without a score there is no
  // next end to move to.
  ASSERT_EQ(screen->state().currentShotNumber, 16);
  ASSERT_FALSE(screen->positions().empty());

  click(screen->scoreboardButton());
  CurlingScoreboard* board = popup()->view()->findChild<ScoreboardCard*>()->scoreboard();
  QTest::mouseClick(board, Qt::LeftButton, {}, board->cellRect(1, GameSide::red).center());
  settle();
  EXPECT_EQ(storage.endScores.size(), 1u);
  EXPECT_EQ(screen->state().currentEnd, 2);
  EXPECT_EQ(screen->state().currentShotNumber, 1);
  EXPECT_TRUE(screen->positions().empty());
}

// The export function is part of the environment handed over when a screen is pushed, so the test
// leaves the first screen and pushes a second one with its own function.
TEST_F(GameScreenViewTest, ExportedGameIsSharedAsJson) {
  open();
  static QString exportedId;
  // The pointer is cleared before the route is popped, so nothing reaches the old screen through
  // it while the route goes away.
  screen = nullptr;
  root->navigator().popUntilRoot();
  settle();
  GameScreenEnv e = env();
  e.exportSingleGame = [](QString gameId, bool isMixedDoubles) -> QCoro::Task<std::optional<QString>> {
    // The inner lambda is the coroutine and takes its values as parameters, which are kept in the
    // coroutine's own frame. Captures would live in the lambda object, which is gone once the call
    // returns. The static string needs no capture at all.
    return [](QString id, bool dm) -> QCoro::Task<std::optional<QString>> {
      exportedId = id + (dm ? "/dm" : "/classic");
      co_return QStringLiteral("/tmp/match.json");
    }(std::move(gameId), isMixedDoubles);
  };
  screen = GameScreen::push(root->navigator(), paramsFor(classicGame()), std::move(e));
  settle();
  pressScoreboardButton(QStringLiteral("scoreboardExport"));
  // The suffix shows which discipline flag arrived: "classic" means isMixedDoubles was false.
  EXPECT_EQ(exportedId, QStringLiteral("g1/classic"));
  ASSERT_EQ(share.files.size(), 1);
  EXPECT_EQ(share.files[0].path, QStringLiteral("/tmp/match.json"));
  EXPECT_EQ(share.files[0].mimeType, QStringLiteral("application/json"));
  EXPECT_EQ(share.files[0].subject, QStringLiteral("Brumora — Comets vs Falcons"));
}

// Escape and the back button must go through the same question. The first answer keeps the screen
// on top, the second leads home, and neither way out writes anything to the storage.
TEST_F(GameScreenViewTest, LeavingAGameInProgressAsksAndStaysOnStay) {
  storeGameInProgress(storage);
  open();
  dialogs.exitAnswer = false;
  QTest::keyClick(root.get(), Qt::Key_Escape);
  settle();
  EXPECT_EQ(dialogs.exitQuestions, 1);
  EXPECT_EQ(root->navigator().currentRoute()->view(), screen);
  dialogs.exitAnswer = true;
  click(screen->backButton());
  EXPECT_EQ(dialogs.exitQuestions, 2);
  EXPECT_EQ(root->navigator().currentRoute()->name(), QStringLiteral("home"));
  EXPECT_TRUE(storage.writes().empty());
}

// The stored result, 7 : 1 for red, is deliberately at odds with the stored ends, so a rewrite on
// leaving cannot be mistaken for the old value.
TEST_F(GameScreenViewTest, CompletedGameReopenedLeavesWithoutAskingAndRewritesItsFinalScore) {
  storeGameInProgress(storage);
  Game game = classicGame();
  game.status = GameStatus::completed;
  game.finalRedScore = 7;
  game.finalYellowScore = 1;
  game.winnerTeamName = game.redTeamName;
  storage.games = {game};
  open(game);
  // Changed after opening, so the result must come from the scores in storage at the time of
  // leaving. The scores loaded at opening would give 2 : 0 for red; the expected result is 0 : 1,
  // with yellow as the winner.
  storage.endScores[0] = {"g1", 1, 0, 1};
  click(screen->backButton());
  EXPECT_EQ(dialogs.exitQuestions, 0);
  // The single updateGame call is the whole of the writing: the ends and shots are left alone, and
  // the status stays completed.
  ASSERT_EQ(storage.writes(), (std::vector<std::string>{"updateGame"}));
  EXPECT_EQ(storage.games[0].finalRedScore, 0);
  EXPECT_EQ(storage.games[0].finalYellowScore, 1);
  EXPECT_EQ(storage.games[0].winnerTeamName, game.yellowTeamName);
  EXPECT_EQ(storage.games[0].status, GameStatus::completed);
}

TEST_F(GameScreenViewTest, StatisticsAndReviewOpenAsPagesAndTheReviewIsReadAgainOnReturn) {
  storeGameInProgress(storage);
  open();
  click(screen->statsButton());
  auto* stats = qobject_cast<StatsMenuScreen*>(root->navigator().currentRoute()->view());
  ASSERT_NE(stats, nullptr);
  EXPECT_EQ(stats->inputs().title, QStringLiteral("Comets vs Falcons"));
  EXPECT_EQ(stats->inputs().games.size(), 1u);
  click(stats->backButton());
  EXPECT_EQ(root->navigator().currentRoute()->view(), screen);

  click(screen->reviewButton());
  // The review page does not have to be on top right after the click, so the test waits for the
  // route before casting its view.
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(qobject_cast<GameReviewScreen*>(root->navigator().currentRoute()->view())); }));
  auto* review = qobject_cast<GameReviewScreen*>(root->navigator().currentRoute()->view());
  EXPECT_FALSE(review->isReadOnly());
  // A shot edited in the review (here: the next delivery stored meanwhile) is picked up.
  storage.shots.push_back(viewStoredShot(2, 6));
  // The record of calls is emptied just before returning, so the list below holds only what the
  // return itself reads: first the shots, then the stones, and nothing else. With shot 6 stored
  // meanwhile, the screen moves on to shot 7.
  storage.clearCalls();
  QTest::keyClick(root.get(), Qt::Key_Escape);
  settle();
  EXPECT_EQ(root->navigator().currentRoute()->view(), screen);
  EXPECT_EQ(storage.calls, (std::vector<std::string>{"loadShots", "loadStonePositions"}));
  EXPECT_EQ(screen->state().currentShotNumber, 7);
}

// A screen of the mixed-doubles discipline: its board is the mixed-doubles board, its bars are
// the pairs' (the thrower by the lead/second rule), and the board and the bars get the live
// values.
TEST_F(GameScreenViewTest, MixedDoublesBoardAndPairsBarsGetTheLiveValues) {
  // Starts from the classic parameters and replaces the discipline and the pairs. The screen is
  // pushed directly and not through open(), so the test itself waits until it is built.
  GameScreenParams p = paramsFor(classicGame());
  p.discipline = Discipline::of(GameDiscipline::doubleMixed, p.discipline.store());
  p.redPair = {.name = QStringLiteral("Comets"),
               .lead = {QStringLiteral("Anna"), QStringLiteral("Petrova")},
               .second = {QStringLiteral("Ivan"), QStringLiteral("Smirnov")}};
  p.yellowPair = {.name = QStringLiteral("Falcons"),
                  .lead = {QStringLiteral("Elena"), QStringLiteral("Kuznetsova")},
                  .second = {QStringLiteral("Pavel"), QStringLiteral("Sokolov")}};
  screen = GameScreen::push(root->navigator(), std::move(p), env());
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(screen->isBuilt()); }));
  settle();
  ASSERT_TRUE(screen->isOpened());
  ASSERT_NE(screen->board(), nullptr);
  EXPECT_TRUE(screen->board()->model().rules().prePlacedStones) << "no classic board";
  BoardContainer* container = screen->liveBoard().container();
  ASSERT_NE(container, nullptr);
  EXPECT_EQ(container->parentWidget(), screen->boardArea());
  // Yellow has the hammer, so red throws first and the active stone is red's number 1.
  EXPECT_EQ(screen->liveBoard().shown().activeStoneNumber, 1);
  EXPECT_EQ(screen->liveBoard().shown().hammerTeam, QStringLiteral("yellow"));
  auto* info = qobject_cast<GameInfoBar*>(screen->infoBar());
  ASSERT_NE(info, nullptr);
  ASSERT_TRUE(info->values().pairs.has_value());
  EXPECT_EQ(info->values().pairs->red.name, QStringLiteral("Comets"));
  EXPECT_EQ(info->values().currentShot, 1);
  ASSERT_NE(screen->backButton(), nullptr);

  // The target below is a point in the container's coordinates, so the board must have been laid
  // out first; with no width yet there would be nothing to convert it against.
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(container->board()->width() > 0); }));
  screen->liveBoard().moveActiveStoneTo(
      QPointF(container->width() / 2.0, container->height() / 3.0));
  ASSERT_TRUE(screen->liveBoard().hasActiveStoneMoved());
  click(screen->nextShotButton());
  ASSERT_EQ(storage.shots.size(), 1u);
  // Shot 1 falls to red's lead, Anna Petrova, stored as the surname and an initial.
  EXPECT_EQ(storage.shots[0].playerName, QStringLiteral("Petrova A."));
  EXPECT_TRUE(storage.shots[0].stoneEndY.has_value());
  EXPECT_FALSE(storage.snapshotOf("g1", 1, 1).empty());
  settle();
  EXPECT_FALSE(screen->liveBoard().shown().positions.list.empty());
  EXPECT_EQ(screen->liveBoard().shown().activeStoneNumber, 1);  // shot 2 is yellow's first stone
  EXPECT_EQ(screen->liveBoard().shown().currentTeam, QStringLiteral("yellow"));
  EXPECT_EQ(info->values().currentShot, 2);
  // The same container must serve the next delivery: new values are passed to it and the widget is
  // not rebuilt.
  EXPECT_EQ(screen->liveBoard().container(), container);

  // The top bar's back action runs the exit flow.
  click(screen->backButton());
  settle();
  EXPECT_EQ(dialogs.exitQuestions, 1);
}

// ---- Every window width: the scoreboard dialog and the info bar ----
// Screenshots: build/tests/screens/game/screens/widths_{scoreboard,info}_<language>_<width>.png

// All eight ends scored 4 : 4, the extra end 9 under way after three deliveries.
void storeGameInExtraEnd(MemoryGameStorage& storage) {
  // Odd ends give red one point and even ends give yellow one: end 1 is 1 : 0, end 2 is 0 : 1, and
  // eight ends add up to the tie that calls for an extra end.
  for (int end = 1; end <= 8; ++end) {
    for (int s = 1; s <= 16; ++s) storage.shots.push_back(viewStoredShot(end, s));
    storage.endScores.push_back({"g1", end, end % 2, 1 - end % 2});
  }
  for (int s = 1; s <= 3; ++s) storage.shots.push_back(viewStoredShot(9, s));
}

struct WidthCase {
  const char* language;
  int width;
};

// Runs every test once for each pair of language and window width. Both are set before the test
// body, so the screen and its dialogs open at the final size.
class LiveWidthTest : public GameScreenViewTest, public ::testing::WithParamInterface<WidthCase> {
 protected:
  void SetUp() override {
    GameScreenViewTest::SetUp();
    useLanguage(QString::fromLatin1(GetParam().language));
    root->resize(GetParam().width, 900);
    settle();
  }
  // Saves the window under the working directory and fails the test if the picture cannot be
  // written. It settles first, so pending layout and painting are in the picture.
  void save(const char* what) {
    settle();
    const QString dir = QDir::current().filePath(QStringLiteral("screens"));
    QDir().mkpath(dir);
    EXPECT_TRUE(root->grab().save(dir + QStringLiteral("/widths_%1_%2_%3.png")
                                            .arg(QLatin1String(what), QLatin1String(GetParam().language))
                                            .arg(GetParam().width)));
  }
  // `area` (in `widget`'s coordinates) lies whole on `surface`.
  static bool onSurface(QWidget* widget, const QRect& area, QWidget* surface) {
    // mapTo() requires the surface to be an ancestor of the widget. Only the corner is converted
    // and the size is kept, and contains() accepts the area only if all of it lies inside.
    return surface->rect().contains(QRect(widget->mapTo(surface, area.topLeft()), area.size()));
  }
};

// Every end (the extra one included) and both totals can be seen in the scoreboard dialog: the
// table fits the dialog, or the strip scrolls to its last end with the totals beside it.
TEST_P(LiveWidthTest, TheScoreboardDialogShowsEveryEndAndTheTotals) {
  storeGameInExtraEnd(storage);
  open();
  ASSERT_EQ(screen->state().currentEnd, 9);
  click(screen->scoreboardButton());
  ASSERT_NE(popup(), nullptr);
  QWidget* surface = popup()->surface();
  CurlingScoreboard* board = popup()->view()->findChild<ScoreboardCard*>()->scoreboard();
  ASSERT_EQ(board->endCount(), 9);
  ASSERT_TRUE(onSurface(board, board->rect(), surface))
      << "a scoreboard " << board->width() << " wide in a dialog " << surface->width() << " wide";
  for (GameSide side : {GameSide::red, GameSide::yellow}) {
    EXPECT_TRUE(onSurface(board, board->totalRect(side), surface)) << "a total is hidden";
  }
  save("scoreboard");
  if (board->form() == ScoreboardForm::wide) {
    // The wide form does not scroll, so all nine labels must lie inside the board at once.
    for (int end = 1; end <= 9; ++end) EXPECT_TRUE(board->rect().contains(board->endLabelRect(end))) << end;
    return;
  }
  // The strip scrolls to the last end by a drag to the left.
  const QRect strip = board->endLabelRect(1).united(board->cellRect(1, GameSide::yellow));
  // The drag starts 10 pixels from the right edge, at the height of the cells, which is over the
  // scrolling part and clear of the totals column on the left.
  const QPoint from(board->width() - 10, strip.center().y());
  QTest::mousePress(board, Qt::LeftButton, {}, from);
  // Ten moves of 50 pixels make a drag of 500, and the release comes at the point of the last
  // move. A single jump would not resemble a real drag.
  for (int step = 1; step <= 10; ++step) QTest::mouseMove(board, from - QPoint(50 * step, 0));
  QTest::mouseRelease(board, Qt::LeftButton, {}, from - QPoint(500, 0));
  settle();
  const QRect last = board->endLabelRect(9).united(board->cellRect(9, GameSide::yellow));
  EXPECT_TRUE(board->rect().contains(last)) << "end 9 lies at x " << last.left() << ".." << last.right();
  EXPECT_TRUE(onSurface(board, last, surface));
  // Being inside the board is not enough, since the totals column stays in place while the strip
  // slides beneath it. End 9 must begin to the right of that column to be seen.
  EXPECT_GE(last.left(), board->totalRect(GameSide::red).right()) << "under the fixed column";
}

// Long names are shown whole wherever the bar has the room, and cut only when it runs out.
TEST_P(LiveWidthTest, TheInfoBarCutsNamesOnlyWhenTheyDoNotFit) {
  storeGameInProgress(storage);
  GameScreenParams params = paramsFor(classicGame());
  params.game.redTeamName = QStringLiteral("Beta Dolphins");
  params.game.yellowTeamName = QStringLiteral("Северное сияние");
  // The names are held both in the game and in the teams, so both are changed to keep them in
  // agreement.
  params.teams[1].name = params.game.yellowTeamName;
  params.teams[0].name = params.game.redTeamName;
  // Shot 6 is yellow's third stone, after shots 2 and 4. With two stones for each player, it
  // belongs to the second one, at index 1.
  params.teams[1].players[1] = Player{QStringLiteral("Анастасия"), QStringLiteral("Сибирякова"), 2};
  open(std::move(params));
  auto* bar = qobject_cast<InfoBarBox*>(screen->infoBar());
  ASSERT_NE(bar, nullptr);
  save("info");
  const InfoBarContent& c = bar->content();
  ASSERT_EQ(c.sideName, QStringLiteral("Северное сияние")) << "yellow throws shot 6";
  ASSERT_TRUE(c.playerName.contains(QStringLiteral("Сибирякова"))) << c.playerName.toStdString();
  const InfoBarBox::Shown shown = bar->shown();
  EXPECT_EQ(shown.sideName, c.sideName);
  EXPECT_EQ(shown.playerName, c.playerName);
  EXPECT_EQ(shown.hammerTeamName, c.hammerTeamName);
  // The end and the delivery joined must equal the full text with its three separating spaces, so
  // neither part has been shortened.
  EXPECT_EQ(shown.end + shown.delivery, c.endText + QStringLiteral("   ") + c.deliveryText);

  // Names longer than the bar are cut, and only then.
  auto* classic = qobject_cast<GameInfoBar*>(bar);
  ASSERT_NE(classic, nullptr);
  GameInfoBarValues values = classic->values();
  // Two hundred wide letters exceed even the 1600-pixel window, so the cut is certain at every
  // width tested. The yellow name is the one to change because yellow is throwing and its name is
  // shown as the side.
  values.playerName = QString(200, QLatin1Char('W'));
  values.yellowTeamName = QString(200, QLatin1Char('W'));
  classic->setValues(values);
  // A copy of what the bar shows now. The loop below sets other names, and the later checks on
  // this copy still concern the long ones.
  const InfoBarBox::Shown cut = bar->shown();
  EXPECT_TRUE(cut.playerName.endsWith(QChar(0x2026)));
  // Whatever the name, a pill with room shows it whole (an exact fit is no reason to cut).
  for (const char* name : {"Beta Dolphins", "Comets", "Falcons", "Сибирь", "Северное сияние", "Ice Foxes",
                           "Polar Bears", "Юниоры", "Team with a long name", "Кёрлинг-клуб «Москвич»"}) {
    values = classic->values();
    values.yellowTeamName = QString::fromUtf8(name);
    values.playerName = QString::fromUtf8(name);
    classic->setValues(values);
    EXPECT_EQ(bar->shown().sideName, QString::fromUtf8(name));
    EXPECT_EQ(bar->shown().playerName, QString::fromUtf8(name));
  }
  EXPECT_TRUE(cut.sideName.endsWith(QChar(0x2026)));
  EXPECT_EQ(cut.end + cut.delivery, c.endText + QStringLiteral("   ") + c.deliveryText)
      << "the end and the delivery keep their room";
  EXPECT_GE(bar->pillRect().left(), 0);
}

INSTANTIATE_TEST_SUITE_P(Widths, LiveWidthTest,
                         ::testing::Values(WidthCase{"ru", 420}, WidthCase{"ru", 900}, WidthCase{"ru", 1600},
                                           WidthCase{"en", 420}, WidthCase{"en", 900}, WidthCase{"en", 1600}),
                         [](const auto& info) {
                           return std::string(info.param.language) + "_" + std::to_string(info.param.width);
                         });

// ---- Screenshots: build/tests/screens/game/screens/live_<size>_<theme>_<language>.png ----

struct ScreenshotCase {
  const char* name;
  QSize size;
  Brightness brightness;
  const char* language;
};

// GoogleTest finds this function by argument-dependent lookup and prints the case's name in its
// messages, instead of the raw bytes of the structure.
void PrintTo(const ScreenshotCase& c, std::ostream* os) { *os << c.name; }

class GameScreenScreenshotTest : public GameScreenViewTest,
                                 public ::testing::WithParamInterface<ScreenshotCase> {};

// Builds up one rich picture, with a collision, a moved stone, a shot call and a note, and checks
// only that the overlay and the shifts are there before saving it.
TEST_P(GameScreenScreenshotTest, GameInProgress) {
  const ScreenshotCase& c = GetParam();
  useLanguage(QString::fromLatin1(c.language));
  theme.apply(c.brightness);
  root->resize(c.size);
  settle();
  storeGameInProgress(storage);
  open();

  // Shot 6 (yellow) runs into red 3 on the centre line and comes to rest in the house.
  const QPointF guard = *board()->getStonePosition("red", 2);
  // The active stone first goes to 2.5 diameters on one side of the guard, then to half a diameter
  // past it. Its path is only 0.3 of a diameter off the guard's centre, less than the full
  // diameter needed to pass, so the two must touch.
  dragActiveStoneTo(guard + QPointF(diameter() * 0.3, 2.5 * diameter()));
  dragActiveStoneTo(guard + QPointF(diameter() * 0.3, -0.5 * diameter()));
  drag(*board()->getStonePosition("yellow", 0), tee() + QPointF(1.6 * diameter(), -0.5 * diameter()));
  tap(tee() + QPointF(-diameter(), 5 * diameter()));
  tap(tee() + QPointF(0.5 * diameter(), 0.3 * diameter()));
  click(screen->previewButton());
  // In the 390 x 844 cases the shortest side is below 600 and there is no panel, so the note is
  // typed only in the 1440 x 900 ones.
  if (auto* tactic = static_cast<TabletCoachNotePanel*>(screen->tacticPanel())) {
    tactic->setExpanded(true, false);
    // The comparison goes through std::string to compare the text; two char pointers would be
    // compared by address.
    tactic->field()->setPlainText(c.language == std::string("en")
                                      ? QStringLiteral("Guard first, then draw behind it")
                                      : QStringLiteral("Сначала гард, потом заход за него"));
  }
  settle();
  EXPECT_TRUE(screen->shotCallOverlay()->isVisible());
  // Passes as soon as either list has an entry, so it asks that some stone was displaced without
  // fixing which kind.
  EXPECT_FALSE(screen->delivery().otherShifts().empty() && screen->delivery().ownShifts().empty());

  const QString dir = QDir::current().filePath(QStringLiteral("screens"));
  QDir().mkpath(dir);
  const QString file = dir + QStringLiteral("/live_%1.png").arg(QString::fromLatin1(c.name));
  EXPECT_TRUE(root->grab().save(file));
}

// Both sizes in both themes and both languages, eight pictures in all. Each name is also the file
// name, so it has to stay unique.
INSTANTIATE_TEST_SUITE_P(
    Shots, GameScreenScreenshotTest,
    ::testing::Values(ScreenshotCase{"narrow_light_en", {390, 844}, Brightness::light, "en"},
                      ScreenshotCase{"narrow_dark_ru", {390, 844}, Brightness::dark, "ru"},
                      ScreenshotCase{"narrow_light_ru", {390, 844}, Brightness::light, "ru"},
                      ScreenshotCase{"narrow_dark_en", {390, 844}, Brightness::dark, "en"},
                      ScreenshotCase{"wide_light_en", {1440, 900}, Brightness::light, "en"},
                      ScreenshotCase{"wide_dark_ru", {1440, 900}, Brightness::dark, "ru"},
                      ScreenshotCase{"wide_light_ru", {1440, 900}, Brightness::light, "ru"},
                      ScreenshotCase{"wide_dark_en", {1440, 900}, Brightness::dark, "en"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora::testing
