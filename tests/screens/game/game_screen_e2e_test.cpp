// A whole classic game recorded through the real screen, dialogs and store, then read back by
// fresh store instances on the same folder.

#include "game_screen_fixture.h"

#include "json/json.h"
#include "l10n/app_locale.h"
#include "screens/game/dialogs/end_score_dialog.h"
#include "screens/game/dialogs/shot_details_dialog.h"
#include "screens/game/dialogs/shot_details_parts.h"
#include "screens/game/storage_fns/classic_storage_fns.h"
#include "services/sync/cloud_sync_service.h"
#include "storage/data_paths.h"
#include "storage/local_storage.h"
#include "storage/memory_preference_store.h"
#include "ui/popup_route.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <map>
#include <set>

namespace brumora::testing {
namespace {

class GameScreenEndToEndTest : public GameScreenFixture {
 protected:
  [[nodiscard]] PopupRoute* popup() const {
    return qobject_cast<PopupRoute*>(root->navigator().currentRoute());
  }
  [[nodiscard]] QPushButton* popupButton(const QString& text) const {
    if (popup() == nullptr) return nullptr;
    for (auto* b : popup()->view()->findChildren<QPushButton*>()) {
      if (b->text() == text && b->isVisible()) return b;
    }
    return nullptr;
  }
  void clickPopupButton(const QString& text) {
    QPushButton* b = popupButton(text);
    ASSERT_NE(b, nullptr) << text.toStdString();
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    settle();
  }

  // Fills the shot dialog by clicks (choices varied by delivery) and presses Done.
  void answerShotDialog(int n, bool withNote) {
    QTRY_VERIFY(popup() != nullptr && qobject_cast<ShotDetailsDialog*>(popup()->content()));
    auto* dialog = qobject_cast<ShotDetailsDialog*>(popup()->content());
    using Row = ShotDetailsDialog::Row;
    for (Row row : {Row::shotType, Row::difficulty, Row::percent, Row::turn}) {
      const auto& segments = dialog->row(row)->segments();
      QWidget* segment = segments.at(n % segments.size());
      QTest::mouseClick(segment, Qt::LeftButton, {}, segment->rect().center());
    }
    if (withNote) {
      QPlainTextEdit* editor = dialog->noteField()->editor();
      QTest::mouseClick(editor->viewport(), Qt::LeftButton);
      QTest::keyClicks(editor, QStringLiteral("note %1").arg(n));
    }
    QTest::mouseClick(dialog->doneButton(), Qt::LeftButton);
    settle();
  }

  void answerEndScore(int end) {
    QTRY_VERIFY(popup() != nullptr && popup()->view()->findChild<EndScoreDialogBody*>());
    auto* body = popup()->view()->findChild<EndScoreDialogBody*>();
    QRadioButton* side = body->sideButton(end % 3 == 0   ? EndScoreSide::blank
                                          : end % 2 == 0 ? EndScoreSide::yellow
                                                         : EndScoreSide::red);
    QTest::mouseClick(side, Qt::LeftButton, {}, side->rect().center());
    if (end % 3 != 0) {
      QComboBox* points = body->pointsBox();
      points->setFocus();
      for (int i = 1; i < 1 + end % 2; ++i) QTest::keyClick(points, Qt::Key_Down);
    }
    clickPopupButton(AppLocale::s().save());
  }

  // Moves the delivered stone: off the sheet on some deliveries (answering the stone-out sheet
  // in turn with each choice), into the stones already in play on others, else into the house.
  void moveStone(int n) {
    const QPointF house = tee() + QPointF((n % 5 - 2) * 0.6 * diameter(), (n % 3) * diameter());
    const QPointF guard = tee() + QPointF(((n % 4) - 1.5) * diameter(), 4 * diameter());
    if (n % 7 == 3) {
      dragActiveStoneTo(QPointF(-3 * diameter(), tee().y() + 2 * diameter()));
      const int answer = (n / 7) % 3;
      const AppStrings s = AppLocale::s();
      QTRY_VERIFY(popupButton(s.keepInPlay()) != nullptr);
      clickPopupButton(answer == 0 ? s.keepInPlay() : answer == 1 ? s.undo() : s.out());
      if (answer == 1) dragActiveStoneTo(house);  // the stone is back where its drag began
      return;
    }
    dragActiveStoneTo(n % 4 == 1 ? guard : house);
  }

  QTemporaryDir dir;
  MemoryPreferenceStore prefs;
};

TEST_F(GameScreenEndToEndTest, WholeGameIsRecordedAndReopenedWhereItWasLeft) {
  ASSERT_TRUE(dir.isValid());
  std::vector<ShotRecord> recorded;
  Game game = classicGame();
  game.hammerTeamColor = QStringLiteral("red");
  {
    LocalStorage store(DataPaths(dir.path()), prefs);
    store.addGame(game);

    GameScreenParams params;
    params.game = game;
    params.teams = classicTeams();
    params.storage = std::make_shared<ClassicStorageFns>(store);
    GameScreenEnv e = env();
    e.dialogs = {};  // the real dialogs
    screen = GameScreen::push(root->navigator(), std::move(params), std::move(e));
    settle();
    waitForBoard();

    int n = 0;
    for (int end = 1; end <= 8; ++end) {
      for (int shot = 1; shot <= 16; ++shot, ++n) {
        SCOPED_TRACE(::testing::Message() << "end " << end << ", shot " << shot);
        ASSERT_EQ(screen->state().currentEnd, end);
        ASSERT_EQ(screen->state().currentShotNumber, shot);
        if (n % 5 == 2) {
          tap(tee() + QPointF(0, 5 * diameter()));
          tap(tee() + QPointF(diameter() * (n % 3 - 1), 0));
        }
        moveStone(n);
        QTest::mouseClick(screen->nextShotButton(), Qt::LeftButton);
        settle();
        answerShotDialog(n, n % 6 == 0);
        if (shot == 16) answerEndScore(end);
        QTRY_VERIFY(!screen->isRecording());
        ASSERT_EQ(store.loadShots().size(), static_cast<size_t>(n + 1));
        if (shot == 16) waitForBoard();
      }
    }
    EXPECT_EQ(screen->state().currentEnd, 9);
    EXPECT_EQ(screen->state().currentShotNumber, 1);
    recorded = store.loadShots();
    root->navigator().popUntilRoot();
    settle();
  }

  // Fresh store instances on the same folder.
  LocalStorage reopened(DataPaths(dir.path()), prefs);
  const std::vector<ShotRecord> shots = reopened.loadShots(/*strict=*/true);
  ASSERT_EQ(shots.size(), 128u);
  // Every field as the screen stored it.
  ASSERT_EQ(recorded.size(), shots.size());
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
    EXPECT_EQ(s.throwingStoneNumber, (s.shotNumber - 1) / 2 + 1);
    EXPECT_FALSE(s.playerName.isEmpty());
    if (s.note) ++notes;
    if (s.targetX && s.broomX) ++calls;
    if (s.contactShiftsJson) ++contacts;
    if (s.stoneOutsJson) ++outs;
    if (s.stoneEndX) ++ends;
    EXPECT_FALSE(s.firstContactX.has_value() && s.stoneEndX.has_value());
  }
  EXPECT_EQ(keys.size(), 128u);
  EXPECT_EQ(notes, 22);
  EXPECT_EQ(calls, 26);
  EXPECT_GT(contacts, 0);
  EXPECT_GT(outs, 0);
  EXPECT_GT(ends, 0);
  // Red holds the hammer, so yellow delivers first in end 1.
  EXPECT_EQ(shots[0].team, QStringLiteral("yellow"));

  const std::vector<EndScore> scores = reopened.loadEndScores();
  EXPECT_EQ(scores.size(), 8u);

  std::map<std::pair<std::int64_t, std::int64_t>, std::set<QString>> stonesByDelivery;
  for (const StonePosition& p : reopened.loadStonePositions(/*strict=*/true)) {
    const QString stone = p.team + QString::number(p.stoneNumber.value_or(0));
    const bool first = stonesByDelivery[{p.endNumber, p.shotNumber}].insert(stone).second;
    EXPECT_TRUE(first)
        << "a stone stored twice after end " << p.endNumber << ", shot " << p.shotNumber;
  }
  EXPECT_EQ(stonesByDelivery.size(), 128u);

  // Reopened live: end 9, shot 1.
  LocalStorage again(DataPaths(dir.path()), prefs);
  GameScreenParams params;
  params.game = game;
  params.teams = classicTeams();
  params.storage = std::make_shared<ClassicStorageFns>(again);
  GameScreenEnv e = env();
  e.dialogs = {};
  screen = GameScreen::push(root->navigator(), std::move(params), std::move(e));
  settle();
  EXPECT_TRUE(screen->isOpened());
  EXPECT_EQ(screen->state().currentEnd, 9);
  EXPECT_EQ(screen->state().currentShotNumber, 1);
  EXPECT_EQ(screen->endScores().size(), 8u);
  EXPECT_EQ(screen->shots().size(), 128u);
}

}  // namespace
}  // namespace brumora::testing
