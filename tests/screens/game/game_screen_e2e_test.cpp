// A whole classic game recorded through the real screen, dialogs and store, then read back by
// fresh store instances on the same folder.

#include "support/game_screen_fixture.h"

#include "json/json.h"
#include "l10n/app_locale.h"
#include "screens/game/dialogs/end_score_dialog.h"
#include "board/shot_details_dialog.h"
#include "board/shot_details_parts.h"
#include "storage/game_store.h"
#include "screens/match_summary/match_summary_screen.h"
#include "storage/data_paths.h"
#include "storage/local_storage.h"
#include "storage/memory_preference_store.h"
#include "ui/popup_route.h"
#include "support/event_loop.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <map>
#include <set>

namespace brumora::testing {
namespace {

// Plays classic games delivery by delivery through the live screen with mouse and key events, then
// checks what reached a temporary folder by opening new LocalStorage instances on it. openLive
// pushes a screen over a store; moveStone, answerShotDialog and answerEndScore act as the coach;
// popup and summary read the navigator's current route to tell where the game stands. In the tied
// game the choices follow a running delivery number n, so its counts can be worked out beforehand.
// The store must outlive the screen opened over it, so the recording blocks wait for the screen's
// destruction before they end.
class GameScreenEndToEndTest : public GameScreenFixture {
 protected:
  // Null when the current route is a plain page, so a wait can poll this until a dialog is up.
  [[nodiscard]] PopupRoute* popup() const {
    return qobject_cast<PopupRoute*>(root->navigator().currentRoute());
  }
  // Hidden buttons with the same text are passed over. Null means no popup or no such button, so a
  // waitUntil condition can call this before the dialog has opened.
  [[nodiscard]] QPushButton* popupButton(const QString& text) const {
    if (popup() == nullptr) return nullptr;
    for (auto* b : popup()->view()->findChildren<QPushButton*>()) {
      if (b->text() == text && b->isVisible()) return b;
    }
    return nullptr;
  }
  // Returns void because GoogleTest's ASSERT macros need that. A failed one leaves this helper,
  // while the calling test goes on with its next line.
  void clickPopupButton(const QString& text) {
    QPushButton* b = popupButton(text);
    ASSERT_NE(b, nullptr) << text.toStdString();
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    settle();
  }

  // Fills the shot dialog by clicks (choices varied by delivery) and presses Done.
  void answerShotDialog(int n, bool withNote) {
    ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(popup() != nullptr && qobject_cast<ShotDetailsDialog*>(popup()->content())); }));
    auto* dialog = qobject_cast<ShotDetailsDialog*>(popup()->content());
    using Row = ShotDetailsDialog::Row;
    // n modulo the row's length picks the choice, so rows of different lengths cycle at their own
    // pace: for n = 7 a row of three segments gets index 1 and a row of five gets index 2.
    for (Row row : {Row::shotType, Row::difficulty, Row::percent, Row::turn}) {
      const auto& segments = dialog->row(row)->segments();
      QWidget* segment = segments.at(n % segments.size());
      QTest::mouseClick(segment, Qt::LeftButton, {}, segment->rect().center());
    }
    // In a QPlainTextEdit the viewport takes the mouse click, while the keys go to the editor
    // itself.
    if (withNote) {
      QPlainTextEdit* editor = dialog->noteField()->editor();
      QTest::mouseClick(editor->viewport(), Qt::LeftButton);
      QTest::keyClicks(editor, QStringLiteral("note %1").arg(n));
    }
    QTest::mouseClick(dialog->doneButton(), Qt::LeftButton);
    settle();
  }

  // Red and yellow points of an end, entered in the end score dialog.
  void answerEndScore(std::pair<int, int> score) {
    ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(popup() != nullptr && popup()->view()->findChild<EndScoreDialogBody*>()); }));
    auto* body = popup()->view()->findChild<EndScoreDialogBody*>();
    // One number of the pair is expected to be zero. The larger one is the points and the
    // comparison gives the side: {0, 2} is yellow with 2, {0, 0} a blank end.
    const int points = std::max(score.first, score.second);
    QRadioButton* side = body->sideButton(points == 0                  ? EndScoreSide::blank
                                          : score.first > score.second ? EndScoreSide::red
                                                                       : EndScoreSide::yellow);
    QTest::mouseClick(side, Qt::LeftButton, {}, side->rect().center());
    // The box is expected to stand at 1, so each Key_Down adds a point: 3 points take two presses,
    // 1 point or a blank end none.
    if (points > 1) {
      QComboBox* box = body->pointsBox();
      box->setFocus();
      for (int i = 1; i < points; ++i) QTest::keyClick(box, Qt::Key_Down);
    }
    clickPopupButton(AppLocale::s().save());
  }

  // Pushes the live screen over the given store, with the real dialogs unless told otherwise.
  void openLive(LocalStorage& store, const Game& game, bool scriptedShots, bool fromSummary = false) {
    GameScreenParams params;
    params.game = game;
    params.teams = classicTeams();
    params.fromSummary = fromSummary;
    // The store is borrowed, so it has to stay alive for as long as the screen uses it.
    params.discipline = Discipline::over(borrowedStore(store.gameStore()));
    GameScreenEnv e = env();
    // The fixture's env carries scripted dialogs; emptying the set makes the screen fall back to
    // its real ones.
    e.dialogs = {};
    if (scriptedShots) {
      // Scripted shot details; the end score, tie and finish questions stay the real ones.
      e.dialogs = dialogs.dialogs();
      const GameScreenDialogs real = GameScreenDialogs::standard(root->navigator());
      e.dialogs.endScore = real.endScore;
      e.dialogs.playExtraEnd = real.playExtraEnd;
      e.dialogs.confirmFinish = real.confirmFinish;
    }
    screen = GameScreen::push(root->navigator(), std::move(params), std::move(e));
    settle();
    waitForBoard();
  }

  // Null until the match summary is the current page, which makes it the sign that the game has
  // been finished.
  [[nodiscard]] MatchSummaryScreen* summary() const {
    return qobject_cast<MatchSummaryScreen*>(root->navigator().currentRoute()->view());
  }

  // Moves the delivered stone: off the sheet on some deliveries (answering the stone-out sheet
  // in turn with each choice), into the stones already in play on others, else into the house.
  void moveStone(int n) {
    // x takes five values from -1.2 to 1.2 diameters and y is 0, 1 or 2 diameters: n = 7 rests one
    // diameter from the tee in y and level with it in x.
    const QPointF house = tee() + QPointF((n % 5 - 2) * 0.6 * diameter(), (n % 3) * diameter());
    // Used below for n % 4 == 1, where x comes out at -0.5 diameters. Later guards of an end are
    // thus dragged to the spot of an earlier one, which gives the screen contacts to record.
    const QPointF guard = tee() + QPointF(((n % 4) - 1.5) * diameter(), 4 * diameter());
    // Holds for 21 of the deliveries 0 to 143. n / 7 then cycles the answer: 3 keeps the stone in
    // play, 10 undoes the drag, 17 takes the stone out.
    if (n % 7 == 3) {
      dragActiveStoneTo(QPointF(-3 * diameter(), tee().y() + 2 * diameter()));
      const int answer = (n / 7) % 3;
      const AppStrings s = AppLocale::s();
      ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(popupButton(s.keepInPlay()) != nullptr); }));
      clickPopupButton(answer == 0 ? s.keepInPlay() : answer == 1 ? s.undo() : s.out());
      if (answer == 1) dragActiveStoneTo(house);  // the stone is back where its drag began
      return;
    }
    dragActiveStoneTo(n % 4 == 1 ? guard : house);
  }

  // Removed together with the fixture, so a store that is to find the recorded game must be opened
  // within the same test.
  QTemporaryDir dir;
  MemoryPreferenceStore prefs;
};

// Red 5, yellow 5 after the regular ends; yellow takes the extra end.
const std::vector<std::pair<int, int>> kTiedPlan{{2, 0}, {0, 1}, {0, 0}, {0, 2},
                                                 {1, 0}, {0, 0}, {2, 0}, {0, 2}, {0, 1}};

TEST_F(GameScreenEndToEndTest, WholeGameTiedAfterEightEndsIsDecidedInAnExtraEnd) {
  ASSERT_TRUE(dir.isValid());
  std::vector<ShotRecord> recorded;
  Game game = classicGame();
  game.hammerTeamColor = QStringLiteral("red");
  {
    LocalStorage store(GameDiscipline::classic, DataPaths(dir.path()), prefs);
    store.gameStore().addGame(game);
    openLive(store, game, /*scriptedShots=*/false);
    QPointer<GameScreen> live(screen);

    // Counts deliveries across the ends from 0, so end 2, shot 1 is n = 16.
    int n = 0;
    for (int end = 1; end <= 9; ++end) {
      for (int shot = 1; shot <= 16; ++shot, ++n) {
        SCOPED_TRACE(::testing::Message() << "end " << end << ", shot " << shot);
        ASSERT_EQ(screen->state().currentEnd, end);
        ASSERT_EQ(screen->state().currentShotNumber, shot);
        // The two taps give the delivery both a target and a broom position. The condition holds
        // for 2, 7 and so on up to 142, which makes the 29 calls expected below.
        if (n % 5 == 2) {
          tap(tee() + QPointF(0, 5 * diameter()));
          tap(tee() + QPointF(diameter() * (n % 3 - 1), 0));
        }
        moveStone(n);
        QTest::mouseClick(screen->nextShotButton(), Qt::LeftButton);
        settle();
        answerShotDialog(n, n % 6 == 0);
        if (shot == 16) answerEndScore(kTiedPlan[end - 1]);
        // Level after end 8: the tie question, answered with an extra end.
        if (end == 8 && shot == 16) {
          ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(popupButton(AppLocale::s().playExtraEnd()) != nullptr); }));
          EXPECT_NE(popupButton(AppLocale::s().finishAsDraw()), nullptr);
          clickPopupButton(AppLocale::s().playExtraEnd());
        }
        // n is still this delivery's index, so n + 1 shots are stored. Checking in each round ties
        // a lost or doubled write to its delivery.
        ASSERT_EQ(store.deliveries().loadShots().size(), static_cast<size_t>(n + 1));
        // The summary replaces the screen after the last score, so the lines below could reach a
        // destroyed object. The break leaves the inner loop, and end 9 is the outer loop's last
        // pass.
        if (end == 9 && shot == 16) break;
        ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(!screen->isRecording()); }));
        if (shot == 16) waitForBoard();
      }
    }
    // The summary took the screen's place.
    ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(summary() != nullptr); }));
    // The store goes out of scope with this block, so the screen using it has to be gone first.
    // The fixture's pointer is then cleared because its object no longer exists.
    ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(live.isNull()); }));
    screen = nullptr;
    EXPECT_EQ(summary()->game().winnerTeamName, QStringLiteral("Falcons"));
    EXPECT_EQ(root->navigator().routes().size(), 2);
    recorded = store.deliveries().loadShots();
  }

  // Fresh store instances on the same folder.
  {
    // 5-5 after eight ends and yellow's 1 in end 9 make the stored result 5-6.
    LocalStorage fresh(GameDiscipline::classic, DataPaths(dir.path()), prefs);
    const std::vector<Game> games = fresh.games().load();
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(games[0].status, GameStatus::completed);
    EXPECT_EQ(games[0].finalRedScore, 5);
    EXPECT_EQ(games[0].finalYellowScore, 6);
    EXPECT_EQ(games[0].winnerTeamName, QStringLiteral("Falcons"));
    EXPECT_EQ(fresh.endScores().load().size(), 9u);
    game = games[0];
  }
  // Fresh store instances on the same folder.
  LocalStorage reopened(GameDiscipline::classic, DataPaths(dir.path()), prefs);
  const std::vector<ShotRecord> shots = reopened.deliveries().loadShots(/*strict=*/true);
  ASSERT_EQ(shots.size(), 144u);
  // Every field as the screen stored it.
  ASSERT_EQ(recorded.size(), shots.size());
  // Comparing the written JSON takes in the optional fields too, and comparing by index also holds
  // the loaded order to the one before reopening.
  for (size_t i = 0; i < shots.size(); ++i) {
    EXPECT_EQ(json::write(shots[i].toJson()), json::write(recorded[i].toJson())) << i;
  }
  std::set<QString> categories;
  for (const ShotRecord& s : shots) categories.insert(s.shotCategory);
  EXPECT_GT(categories.size(), 2u);
  int notes = 0, calls = 0, contacts = 0, outs = 0, ends = 0;
  std::set<std::pair<std::int64_t, std::int64_t>> keys;
  for (const ShotRecord& s : shots) {
    EXPECT_EQ(s.gameId, game.id);
    keys.insert({s.endNumber, s.shotNumber});
    // The sides alternate, so two shots share a number: shots 1 and 2 give 1, shots 15 and 16 give
    // 8.
    EXPECT_EQ(s.throwingStoneNumber, (s.shotNumber - 1) / 2 + 1);
    EXPECT_FALSE(s.playerName.isEmpty());
    if (s.note) ++notes;
    if (s.targetX && s.broomX) ++calls;
    if (s.contactShiftsJson) ++contacts;
    if (s.stoneOutsJson) ++outs;
    if (s.stoneEndX) ++ends;
    // A delivery may carry a first contact or an end point, but not both.
    EXPECT_FALSE(s.firstContactX.has_value() && s.stoneEndX.has_value());
  }
  EXPECT_EQ(keys.size(), 144u);
  // A note is typed when n % 6 == 0, that is for 0, 6 and so on up to 138.
  EXPECT_EQ(notes, 24);
  EXPECT_EQ(calls, 29);
  EXPECT_GT(contacts, 0);
  EXPECT_GT(outs, 0);
  EXPECT_GT(ends, 0);
  // Red holds the hammer, so yellow delivers first in end 1.
  EXPECT_EQ(shots[0].team, QStringLiteral("yellow"));

  const std::vector<EndScore> scores = reopened.endScores().load();
  EXPECT_EQ(scores.size(), 9u);

  std::map<std::pair<std::int64_t, std::int64_t>, std::set<QString>> stonesByDelivery;
  for (const StonePosition& p : reopened.deliveries().loadStonePositions(/*strict=*/true)) {
    const QString stone = p.team + QString::number(p.stoneNumber.value_or(0));
    const bool first = stonesByDelivery[{p.endNumber, p.shotNumber}].insert(stone).second;
    EXPECT_TRUE(first)
        << "a stone stored twice after end " << p.endNumber << ", shot " << p.shotNumber;
  }
  // The map gains an entry when a delivery has at least one stored stone. The 144 therefore
  // include n = 80, the first delivery of end 6, which is dragged off the sheet and answered with
  // out.
  EXPECT_EQ(stonesByDelivery.size(), 144u);

  // Reopened live from the summary ("Edit game"): end 10, shot 1; finishing again from the flag
  // returns to that summary.
  LocalStorage again(GameDiscipline::classic, DataPaths(dir.path()), prefs);
  // The summary of the first part is still the current page, so the screen goes on top of it and
  // finishing must bring the navigator back to two routes.
  openLive(again, game, /*scriptedShots=*/false, /*fromSummary=*/true);
  EXPECT_TRUE(screen->isOpened());
  EXPECT_EQ(screen->state().currentEnd, 10);
  EXPECT_EQ(screen->state().currentShotNumber, 1);
  EXPECT_EQ(screen->endScores().size(), 9u);
  EXPECT_EQ(screen->shots().size(), 144u);
  click(screen->scoreboardButton());
  auto* flag = popup()->view()->findChild<QAbstractButton*>("scoreboardFinish");
  ASSERT_NE(flag, nullptr);
  click(flag);
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(popupButton(AppLocale::s().finish()) != nullptr); }));
  clickPopupButton(AppLocale::s().finish());
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(summary() != nullptr); }));
  EXPECT_EQ(root->navigator().routes().size(), 2);
  LocalStorage last(GameDiscipline::classic, DataPaths(dir.path()), prefs);
  EXPECT_EQ(last.games().load().at(0).status, GameStatus::completed);
  EXPECT_EQ(last.games().load().at(0).finalYellowScore, 6);
}

// winnerBefore is put on the game before play, so a draw can show that an old winner is cleared;
// red and yellow are the sums of plan.
struct ShortGameCase {
  const char* name;
  std::vector<std::pair<int, int>> plan;  // ends 1 to 8
  std::optional<QString> winnerBefore;
  int red;
  int yellow;
  std::optional<QString> winner;
};

class GameScreenWholeGameTest : public GameScreenEndToEndTest,
                                public ::testing::WithParamInterface<ShortGameCase> {};

// Every delivery through the screen (the shot details scripted), the end scores and the tie
// question through the real dialogs; the result read back by a fresh store.
TEST_P(GameScreenWholeGameTest, IsStoredCompletedWithItsTotalsAndWinner) {
  const ShortGameCase& c = GetParam();
  ASSERT_TRUE(dir.isValid());
  Game game = classicGame();
  game.winnerTeamName = c.winnerBefore;
  {
    LocalStorage store(GameDiscipline::classic, DataPaths(dir.path()), prefs);
    store.gameStore().addGame(game);
    openLive(store, game, /*scriptedShots=*/true);
    QPointer<GameScreen> live(screen);
    for (int end = 1; end <= 8; ++end) {
      for (int shot = 1; shot <= 16; ++shot) {
        SCOPED_TRACE(::testing::Message() << "end " << end << ", shot " << shot);
        ASSERT_EQ(screen->state().currentEnd, end);
        ASSERT_EQ(screen->state().currentShotNumber, shot);
        dragActiveStoneTo(tee() + QPointF((shot % 5 - 2) * 0.6 * diameter(), 0));
        QTest::mouseClick(screen->nextShotButton(), Qt::LeftButton);
        settle();
        // The scripted shot details are answered without a popup, so the loop waits for a dialog
        // only at shot 16, where the real score question comes up.
        if (shot < 16) continue;
        answerEndScore(c.plan[end - 1]);
        // After end 8 comes the tie question or the summary, so there is no next end to wait for.
        if (end < 8) {
          ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(!screen->isRecording()); }));
          waitForBoard();
        }
      }
    }
    if (c.red == c.yellow) {
      ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(popupButton(AppLocale::s().finishAsDraw()) != nullptr); }));
      clickPopupButton(AppLocale::s().finishAsDraw());
    }
    ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(summary() != nullptr); }));
    ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(live.isNull()); }));
    screen = nullptr;
  }
  LocalStorage fresh(GameDiscipline::classic, DataPaths(dir.path()), prefs);
  const Game stored = fresh.games().load(/*strict=*/true).at(0);
  EXPECT_EQ(stored.status, GameStatus::completed);
  EXPECT_EQ(stored.finalRedScore, c.red);
  EXPECT_EQ(stored.finalYellowScore, c.yellow);
  EXPECT_EQ(stored.winnerTeamName, c.winner);
  EXPECT_EQ(fresh.deliveries().loadShots(/*strict=*/true).size(), 128u);
  EXPECT_EQ(fresh.endScores().load().size(), 8u);
}

// The draw adds up to 2 + 1 + 2 = 5 for red and 1 + 2 + 2 = 5 for yellow. The other game stands at
// 5-3 before red's 3 in end 8 make it 8-3. The lambda makes name the test's suffix, so names must
// be unique and hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Games, GameScreenWholeGameTest,
    ::testing::Values(ShortGameCase{"TiedAndFinishedAsADraw",
                                    {{2, 0}, {0, 1}, {0, 0}, {0, 2}, {1, 0}, {0, 0}, {2, 0}, {0, 2}},
                                    QStringLiteral("Falcons"), 5, 5, std::nullopt},
                      ShortGameCase{"WonInEnd8",
                                    {{2, 0}, {0, 1}, {0, 0}, {0, 2}, {1, 0}, {0, 0}, {2, 0}, {3, 0}},
                                    std::nullopt, 8, 3, QStringLiteral("Comets")}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora::testing
