// What the sheet showed when "Next shot" was pressed is what the store keeps for the delivery and
// what the review draws, also when the sheet was empty: the end's last delivery cleared every
// stone, or it was recorded again after the coach took every stone off.

#include "dm_game_screen_fixture.h"

#include "screens/review/board/review_board_area.h"
#include "screens/review/review_screen.h"
#include "screens/review/review_step_nav.h"
#include "screens/game/widgets/compact_top_bar.h"

namespace brumora::testing {
namespace {

struct SheetCase {
  const char* name;
  bool pairs;
  bool recordedAgain;  // first recorded with its stones, the end score dismissed
};

void PrintTo(const SheetCase& c, std::ostream* os) { *os << c.name; }

class GameScreenSheetTest : public GameScreenFixture, public ::testing::WithParamInterface<SheetCase> {
 protected:
  void SetUp() override {
    GameScreenFixture::SetUp();
    ASSERT_TRUE(dir.isValid());
    local = std::make_unique<LocalStorage>(pairs() ? GameDiscipline::doubleMixed : GameDiscipline::classic,
                                           DataPaths(dir.path()), prefs);
    game = classicGame(QStringLiteral("sheet"));
    game.ends = 8;
    local->gameStore().addGame(game);
  }
  void TearDown() override {
    GameScreenFixture::TearDown();
    local.reset();
  }

  [[nodiscard]] bool pairs() const { return GetParam().pairs; }
  [[nodiscard]] std::int64_t lastShot() const { return pairs() ? 10 : 16; }

  void openGame() {
    GameScreenParams p = paramsFor(game);
    p.discipline = Discipline::over(borrowedStore(local->gameStore()));
    if (pairs()) {
      p.teams.clear();
      p.redPair = dmPair(game.redTeamName, QStringLiteral("Anna Petrova"), QStringLiteral("Ivan Smirnov"));
      p.yellowPair = dmPair(game.yellowTeamName, QStringLiteral("Elena Kuznetsova"), QStringLiteral("Pavel Sokolov"));
    }
    screen = GameScreen::push(root->navigator(), std::move(p), env());
    ASSERT_TRUE(test::waitUntil([&] { return screen->isBuilt() && screen->isOpened(); }));
    settle();
    ASSERT_TRUE(nextStoneOffered());
  }

  // The board offers the next stone on its hog spot.
  bool nextStoneOffered() {
    return test::waitUntil([&] {
      BoardWidget* b = board();
      return b != nullptr && b->width() > 0 && b->model().activeStoneIndex().has_value() &&
             !b->hasActiveStoneMoved();
    });
  }

  // Each delivered stone to a spot of its own in front of the house, two rows of eight.
  [[nodiscard]] QPointF spotOf(std::int64_t shot) const {
    const std::int64_t i = shot - 1;
    const double spacing = 1.5 * kStoneDiameterMetres;
    return layout().geometry.toPixels((double(i % 8) - 3.5) * spacing, 1.2 + double(i / 8) * 1.0);
  }

  [[nodiscard]] std::vector<const BoardStone*> stonesOnSheet() const {
    std::vector<const BoardStone*> on;
    for (const BoardStone& s : board()->model().stones()) {
      if (!s.hidden) on.push_back(&s);
    }
    return on;
  }

  // Every stone dragged over the nearer side line, the outermost first, so that none is pushed
  // on the way; the stone-out question answers "out".
  void takeEveryStoneOff() {
    for (int guard = 0; guard < 40 && !stonesOnSheet().empty(); ++guard) {
      const double width = layout().size.width();
      const BoardStone* outermost = nullptr;
      auto edgeGap = [&](const BoardStone* s) { return std::min(s->position.x(), width - s->position.x()); };
      for (const BoardStone* s : stonesOnSheet()) {
        if (outermost == nullptr || edgeGap(s) < edgeGap(outermost)) outermost = s;
      }
      const QPointF from = outermost->position;
      drag(from, QPointF(from.x() < width / 2 ? 1 : width - 1, from.y()));
    }
  }

  [[nodiscard]] std::vector<StonePosition> storedAfter(std::int64_t shot) const {
    std::vector<StonePosition> list;
    for (const StonePosition& p : local->deliveries().loadStonePositionsOfGame(game.id)) {
      if (p.endNumber == 1 && p.shotNumber == shot) list.push_back(p);
    }
    return list;
  }

  [[nodiscard]] bool shotStored(std::int64_t shot) const {
    const std::vector<ShotRecord> shots = local->deliveries().loadShotsOfGames({game.id});
    return std::any_of(shots.begin(), shots.end(),
                       [&](const ShotRecord& s) { return s.endNumber == 1 && s.shotNumber == shot; });
  }

  static constexpr double kStoneDiameterMetres = 0.2909352359719847;
  QTemporaryDir dir;
  MemoryPreferenceStore prefs;
  std::unique_ptr<LocalStorage> local;
  Game game;
};

TEST_P(GameScreenSheetTest, AnEmptySheetIsStoredAndReviewedAsEmpty) {
  openGame();
  for (std::int64_t shot = 1; shot < lastShot(); ++shot) {
    dragActiveStoneTo(spotOf(shot));
    click(screen->nextShotButton());
    ASSERT_TRUE(nextStoneOffered()) << "shot " << shot;
  }
  dragActiveStoneTo(spotOf(lastShot()));
  if (GetParam().recordedAgain) {
    dialogs.endScoreAnswers.push_back(std::nullopt);
    click(screen->nextShotButton());
    ASSERT_TRUE(test::waitUntil([&] { return dialogs.endScoreRequests.size() == 1; }));
    ASSERT_EQ(screen->state().currentShotNumber, lastShot()) << "the score is still owed";
    ASSERT_FALSE(storedAfter(lastShot()).empty());
  }
  takeEveryStoneOff();
  ASSERT_TRUE(stonesOnSheet().empty());
  const std::size_t asked = dialogs.endScoreRequests.size();
  dialogs.endScoreAnswers.push_back(std::nullopt);
  click(screen->nextShotButton());
  ASSERT_TRUE(test::waitUntil([&] { return dialogs.endScoreRequests.size() == asked + 1; }));

  // Stored: the delivery, and no stone after it.
  EXPECT_TRUE(shotStored(lastShot()));
  EXPECT_TRUE(storedAfter(lastShot()).empty());
  EXPECT_FALSE(storedAfter(lastShot() - 1).empty());
  // Read again by the next start of the program.
  {
    LocalStorage fresh(pairs() ? GameDiscipline::doubleMixed : GameDiscipline::classic, DataPaths(dir.path()), prefs);
    for (const StonePosition& p : fresh.deliveries().loadStonePositionsOfGame(game.id)) {
      EXPECT_NE(p.shotNumber, lastShot()) << "a stone of the emptied sheet is still stored";
    }
  }

  // The review opened from the live screen shows that delivery on an empty sheet.
  QAbstractButton* reviewButton = screen->reviewButton();
  if (reviewButton == nullptr) reviewButton = qobject_cast<CompactTopBar*>(screen->topBar())->reviewButton();
  click(reviewButton);
  GameReviewScreen* review = nullptr;
  ASSERT_TRUE(test::waitUntil([&] {
    review = qobject_cast<GameReviewScreen*>(root->navigator().currentRoute()->view());
    return review != nullptr && !review->selection().gamePositions().empty();
  }));
  settle();
  ASSERT_EQ(review->selection().selectedEnd(), 1);
  ASSERT_EQ(review->selection().selectedShot(), lastShot());
  const ReviewBoardState& state = review->boardArea()->state();
  EXPECT_TRUE(state.shown.empty());
  EXPECT_TRUE(state.staticStones.empty()) << "pre-placed stones drawn after a delivery that left none";
  auto* reviewBoard = qobject_cast<BoardWidget*>(review->boardArea()->board());
  ASSERT_NE(reviewBoard, nullptr);
  for (const BoardStone& s : reviewBoard->model().stones()) {
    EXPECT_TRUE(s.hidden) << s.team.toStdString() << (s.isStatic ? " pre-placed" : " delivered") << " stone drawn";
  }
  // The delivery before it still shows its stones.
  QTest::mouseClick(review->stepNav()->previousButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(review->boardArea()->state().shown.size(), storedAfter(lastShot() - 1).size());
  EXPECT_EQ(review->boardArea()->state().staticStones.empty(), !pairs());
}

INSTANTIATE_TEST_SUITE_P(
    Disciplines, GameScreenSheetTest,
    ::testing::Values(SheetCase{"ClassicClearedLastDelivery", false, false},
                      SheetCase{"ClassicRecordedAgainOnAnEmptiedSheet", false, true},
                      SheetCase{"PairsClearedLastDelivery", true, false},
                      SheetCase{"PairsRecordedAgainOnAnEmptiedSheet", true, true}),
    [](const ::testing::TestParamInfo<SheetCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora::testing
