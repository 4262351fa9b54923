// An end score the end score dialog would not write itself (above 8, from an import or the back
// end) survives a look at it from the scoreboard and a Save without a change, in both disciplines,
// through the real dialog over the real store.

#include "dm_game_screen_fixture.h"

#include "screens/game/dialogs/end_score_dialog.h"
#include "support/event_loop.h"

#include <QComboBox>

namespace brumora::testing {
namespace {

class KeptScoreTest : public DmGameScreenTest, public ::testing::WithParamInterface<bool> {
 protected:
  // Saves the end score dialog opened from the scoreboard for end 1, as it opened.
  void saveEndOneUntouched() {
    tapScoreboardEnd(1);
    ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(popup() != nullptr && popup()->view()->findChild<EndScoreDialogBody*>()); }));
    auto* body = popup()->view()->findChild<EndScoreDialogBody*>();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->pointsBox()->currentText(), QStringLiteral("11"));
    QPushButton* save = nullptr;
    for (auto* b : popup()->view()->findChildren<QPushButton*>()) {
      if (b->text() == AppLocale::s().save()) save = b;
    }
    ASSERT_NE(save, nullptr);
    click(save);
    settle();
    closeScoreboard();
  }
};

TEST_P(KeptScoreTest, SavingAnUntouchedScoreAboveEightKeepsIt) {
  const bool pairs = GetParam();
  std::unique_ptr<LocalStorage> classic;
  LocalStorage* stored = dmStorage.get();
  GameScreenEnv e = env();
  e.dialogs.endScore = GameScreenDialogs::standard(root->navigator()).endScore;
  if (pairs) {
    storeEnds({score(1, 0, 11)}, 0);
    dm = GameScreen::push(root->navigator(), dmParams(), std::move(e));
    ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(dm->isBuilt()); }));
    screen = dm;
    // The hammer side is asked for its power play at shot 1 of end 2.
    answerPowerPlay(AppLocale::s().skip());
  } else {
    classic = std::make_unique<LocalStorage>(GameDiscipline::classic, DataPaths(dir.path()), prefs);
    stored = classic.get();
    Game g = classicGame();
    classic->gameStore().addGame(g);
    for (int shot = 1; shot <= 16; ++shot) {
      ShotRecord r;
      r.gameId = g.id;
      r.endNumber = 1;
      r.shotNumber = shot;
      r.team = shot % 2 == 1 ? QStringLiteral("red") : QStringLiteral("yellow");
      classic->deliveries().addShot(r);
    }
    classic->endScores().upsert(EndScore{g.id, 1, 0, 11});
    GameScreenParams params;
    params.game = g;
    params.teams = classicTeams();
    params.discipline = Discipline::over(borrowedStore(classic->gameStore()));
    screen = GameScreen::push(root->navigator(), std::move(params), std::move(e));
    settle();
    ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(screen->isOpened()); }));
  }
  ASSERT_TRUE(screen->isBuilt());
  ASSERT_EQ(screen->state().currentEnd, 2);
  saveEndOneUntouched();
  const std::vector<EndScore> scores = stored->endScores().load();
  ASSERT_EQ(scores.size(), 1u);
  EXPECT_EQ(scores[0].redScore, 0);
  EXPECT_EQ(scores[0].yellowScore, 11);
  EXPECT_EQ(screen->session().yellowTotal(), 11);
}

INSTANTIATE_TEST_SUITE_P(Disciplines, KeptScoreTest, ::testing::Values(false, true),
                         [](const auto& info) {
                           return std::string(info.param ? "mixedDoubles" : "classic");
                         });

}  // namespace
}  // namespace brumora::testing
