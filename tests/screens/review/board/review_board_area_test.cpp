/*
 * Checks the review board area as a real shown window over a stored three-shot game: which arrow
 * layers, overlay and note panels appear, where arrows end in pixels, and how a replay hides and
 * restores them. The fixture hands the area a state from the stored game, sizes and shows it, and
 * collects its edit and replay callbacks in vectors that the tests compare. Replays run on a
 * manual clock, so they advance when a test says so. Those tests run once for classic and once for
 * mixed doubles; a second suite saves pictures of the takeout in several looks and sizes.
 */
#include "screens/review/board/review_board_area.h"

#include "review_board_fixtures.h"
#include "board/core/frame_clock.h"
#include "board/board_widget.h"
#include "board/board_widget.h"
#include "board/core/board_model.h"
#include "screens/game/widgets/game_bars_test_support.h"
#include "board/shot_call_overlay.h"
#include "board/stone_shift_layer.h"
#include "board/tablet_coach_note_panel.h"
#include "ui/motion.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>

namespace brumora {
namespace {

using review_board_test::StoredGame;

constexpr ReviewShiftKind kKinds[] = {ReviewShiftKind::historic, ReviewShiftKind::out,
                                      ReviewShiftKind::contact, ReviewShiftKind::active};

double distance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

// A layer that was never created counts as hidden. isVisible() is also false while the window
// itself is not shown, so a true result needs an area that went through show().
bool layerShown(const ReviewBoardArea& area, ReviewShiftKind kind) {
  const StoneShiftLayer* layer = area.layer(kind);
  return layer && layer->isVisible();
}

// Compares an optional number with a plain one, so a pre-placed stone, which has none, never
// matches. A miss records a failure and returns a default stone, so the caller goes on and its own
// distance check then works on that default.
StonePosition numbered(const std::vector<StonePosition>& list, const char* team, int number) {
  for (const StonePosition& p : list) {
    if (p.team == team && p.stoneNumber == number) return p;
  }
  ADD_FAILURE() << "no " << team << " #" << number;
  return {};
}

bool panelShown(const TabletCoachNotePanel* panel) { return panel && panel->isVisible(); }

// The board area as its own window, the way the screen's rows would leave it.
class ReviewBoardAreaTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { motion::setAnimationsEnabled(false); }
  // The area goes first, while the vectors its callbacks write to are still alive: edits and
  // replaying are declared after it, so plain member destruction would remove them before the
  // area.
  void TearDown() override {
    area.reset();
    motion::setAnimationsEnabled(true);
  }

  // With showFirst false the state arrives before the area is resized and shown, so the markup has
  // to be worked out once a size is known; with true it arrives in a window already on screen.
  // Just one of the two branches runs, so the state is moved from once. A second call replaces the
  // earlier area.
  void open(ReviewBoardState state, QSize size = {1200, 700}, bool showFirst = false) {
    area = std::make_unique<ReviewBoardArea>(ReviewBoardAreaOptions{
        .onEdit = [this](std::int64_t shot) { edits.push_back(shot); },
        .onReplayingChanged = [this](bool r) { replaying.push_back(r); },
        .clock = &clock});
    if (!showFirst) area->setState(std::move(state));
    area->resize(size);
    area->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(area.get()));
    if (showFirst) area->setState(std::move(state));
    QCoreApplication::processEvents();
  }

  // Turns a stored stone into pixels using the whole area as the board, which holds because the
  // board constraints equal the area's size.
  [[nodiscard]] QPointF stoneOnBoard(const StonePosition& p) const {
    return pixelsOn(p, QSizeF(area->size()));
  }

  StoredGame stored{GetParam()};
  ManualFrameClock clock;
  std::unique_ptr<ReviewBoardArea> area;
  std::vector<std::int64_t> edits;
  std::vector<bool> replaying;
};

// Shot 2 brings movements and notes, shot 3 neither, so the two together reach all four arrow
// kinds and both panel states.
TEST_P(ReviewBoardAreaTest, OverlayToggleHidesTheShotCallAndEveryArrowLayerButNotBoardOrPanels) {
  for (std::int64_t shot : {2, 3}) {
    SCOPED_TRACE(::testing::Message() << "shot " << shot);
    open(stored.stateAt(shot));
    ASSERT_TRUE(area->overlay() && area->overlay()->isVisible());
    int layers = 0;
    for (ReviewShiftKind kind : kKinds) layers += layerShown(*area, kind) ? 1 : 0;
    // The takeout has out, contact and active arrows; the tap, stored without movements, the
    // historic ones.
    EXPECT_EQ(layers, shot == 2 ? 3 : 1);
    EXPECT_EQ(layerShown(*area, ReviewShiftKind::historic), shot == 3);

    // A copy of the current state with one flag changed: the shot stays the same, so any
    // difference seen afterwards comes from the flag.
    ReviewBoardState hidden = area->state();
    hidden.overlayShown = false;
    area->setState(hidden);
    EXPECT_FALSE(area->overlay()->isVisible());
    for (ReviewShiftKind kind : kKinds) EXPECT_FALSE(layerShown(*area, kind));
    EXPECT_TRUE(area->board()->isVisible());
    // Only shot 2 carries coach notes, so a missing panel at shot 3 is expected and has nothing to
    // do with the overlay flag.
    EXPECT_EQ(panelShown(area->tacticPanel()), shot == 2);

    hidden.overlayShown = true;
    area->setState(hidden);
    EXPECT_TRUE(area->overlay()->isVisible());
  }
}

// Steps across the limit on each side in turn: 1000x600 shows the panels, 1000x599 and 599x1000
// hide them, 600x1000 shows them again. Testing both orientations proves that the shorter side
// decides, not the width or the height alone.
TEST_P(ReviewBoardAreaTest, PanelsFromAShortestWindowSideOf600) {
  open(stored.stateAt(2), {1000, 600});
  EXPECT_TRUE(panelShown(area->tacticPanel()));
  EXPECT_TRUE(panelShown(area->teamPanel()));
  EXPECT_NEAR(area->tacticPanel()->panelRect().width(), 220, 1e-9);
  area->resize(1000, 599);
  QCoreApplication::processEvents();
  EXPECT_FALSE(panelShown(area->tacticPanel()));
  EXPECT_FALSE(panelShown(area->teamPanel()));
  area->resize(599, 1000);
  QCoreApplication::processEvents();
  EXPECT_FALSE(panelShown(area->tacticPanel()));
  area->resize(600, 1000);
  QCoreApplication::processEvents();
  EXPECT_TRUE(panelShown(area->tacticPanel()));
  // A narrow board: the margin beside the sheet is small, the panels keep 110.
  EXPECT_NEAR(area->tacticPanel()->panelRect().width(), 110, 1e-9);
}

// Arrow ends are compared with pixels computed afresh from the stored stones at each size, so
// arrows left over from the previous size would miss by far more than the half pixel allowed.
TEST_P(ReviewBoardAreaTest, ArrowsFollowTheStonesAfterAResize) {
  open(stored.stateAt(2));
  const StonePosition redAfter = numbered(stored.after(2), "red", 1);
  const StonePosition yellowBefore = numbered(stored.after(1), "yellow", 1);
  for (QSize size : {QSize(1200, 700), QSize(700, 900), QSize(1400, 1000)}) {
    SCOPED_TRACE(::testing::Message() << size.width() << "x" << size.height());
    area->resize(size);
    QCoreApplication::processEvents();
    ASSERT_EQ(area->boardConstraints(), QSizeF(size));
    const auto& active = area->shifts(ReviewShiftKind::active);
    ASSERT_FALSE(active.empty());
    // The active arrow is the thrown red stone's own path, ending where red #1 lies after shot 2,
    // at (-0.4, 0.5) metres.
    EXPECT_LT(distance(active.front().to, stoneOnBoard(redAfter)), 0.5);
    const auto& contact = area->shifts(ReviewShiftKind::contact);
    ASSERT_FALSE(contact.empty());
    // The contact arrow belongs to the struck yellow stone and starts where shot 1 left it, at
    // (0.1, -0.3) metres.
    EXPECT_LT(distance(contact.front().from, stoneOnBoard(yellowBefore)), 0.5);
    // The board shows the red stone where its arrow ends.
    const std::optional<QPointF> onBoard = area->board()->getStonePosition("red", 0);
    ASSERT_TRUE(onBoard.has_value());
    EXPECT_LT(distance(*onBoard, active.front().to), 0.5);
    // The layer must hold as many arrows as the area reports, so the drawn list cannot lag behind
    // the computed one.
    EXPECT_EQ(area->layer(ReviewShiftKind::active)->shifts()->size(), active.size());
  }
}

TEST_P(ReviewBoardAreaTest, HistoricArrowsOnTheOpeningShotWithGivenPositions) {
  // The selection is handed over before the area has a size.
  open(stored.stateAt(3));
  // Shot 3 has no stored movements, so its arrow comes from comparing the stones of shots 2 and 3.
  // Red #1 went from (-0.4, 0.5) to (-0.5, -0.2) and gets one. Yellow #2 has no earlier place, and
  // the pre-placed yellow stone of mixed doubles did not move, so neither adds an arrow.
  const auto& historic = area->shifts(ReviewShiftKind::historic);
  ASSERT_EQ(historic.size(), 1u);
  EXPECT_EQ(historic[0].team, "red");
  EXPECT_LT(distance(historic[0].from, stoneOnBoard(numbered(stored.after(2), "red", 1))), 0.5);
  EXPECT_LT(distance(historic[0].to, stoneOnBoard(numbered(stored.after(3), "red", 1))), 0.5);
  EXPECT_TRUE(layerShown(*area, ReviewShiftKind::historic));
}

// This area is neither resized nor shown, so it has no board constraints. Without them arrows have
// no pixels to end on and a replay is refused, although the state does hold a shot with movements.
TEST_P(ReviewBoardAreaTest, NoArrowsBeforeTheFirstSize) {
  ReviewBoardArea unsized({});
  unsized.setState(stored.stateAt(2));
  EXPECT_FALSE(unsized.boardConstraints().has_value());
  for (ReviewShiftKind kind : kKinds) EXPECT_TRUE(unsized.shifts(kind).empty());
  EXPECT_FALSE(unsized.playReplay());
}

TEST_P(ReviewBoardAreaTest, PanelsRestartWithEachShotAndOfferTheEdit) {
  open(stored.stateAt(2));
  TabletCoachNotePanel* tactic = area->tacticPanel();
  ASSERT_TRUE(panelShown(tactic));
  EXPECT_TRUE(tactic->isExpanded());
  // A fatal check, because the click on the next line would use a null button.
  ASSERT_NE(tactic->editButton(), nullptr);
  QTest::mouseClick(tactic->editButton(), Qt::LeftButton);
  EXPECT_EQ(edits, (std::vector<std::int64_t>{2}));

  QTest::mouseClick(tactic->closeButton(), Qt::LeftButton);
  EXPECT_FALSE(tactic->isExpanded());
  // The same shot again (a rebuild): the panel stays closed.
  area->setState(stored.stateAt(2));
  EXPECT_FALSE(area->tacticPanel()->isExpanded());
  // The note edited to a new text: open again.
  ReviewBoardState edited = stored.stateAt(2);
  // Changes the note's text and leaves the shot number alone, so this shows that the text counts
  // as well when the area decides whether a closed panel reopens.
  edited.selectedRecord->tacticNote = QStringLiteral("Draw behind cover next time.");
  area->setState(edited);
  EXPECT_TRUE(area->tacticPanel()->isExpanded());
  QTest::mouseClick(area->tacticPanel()->closeButton(), Qt::LeftButton);
  // Another shot and back: fresh panels, expanded.
  area->setState(stored.stateAt(1));
  EXPECT_FALSE(panelShown(area->tacticPanel()));  // shot 1 has no notes
  EXPECT_FALSE(panelShown(area->teamPanel()));
  area->setState(stored.stateAt(2));
  EXPECT_TRUE(area->tacticPanel()->isExpanded());
  EXPECT_TRUE(area->teamPanel()->isExpanded());

  // Read-only takes away the edit buttons even though the area was given an edit callback; the
  // panels themselves remain, or the calls below would have nothing to ask.
  ReviewBoardState readOnly = stored.stateAt(2);
  readOnly.readOnly = true;
  area->setState(readOnly);
  EXPECT_EQ(area->tacticPanel()->editButton(), nullptr);
  EXPECT_EQ(area->teamPanel()->editButton(), nullptr);
}

// Follows one whole replay: markup gone while it runs, then overlay, arrows and the red stone back
// where shot 2 left them.
TEST_P(ReviewBoardAreaTest, ReplayHidesTheMarkupAndEndsOnTheShownStones) {
  open(stored.stateAt(2));
  ASSERT_TRUE(area->playReplay());
  EXPECT_TRUE(area->isReplaying());
  EXPECT_FALSE(area->overlay()->isVisible());
  for (ReviewShiftKind kind : kKinds) EXPECT_FALSE(layerShown(*area, kind));
  if (GetParam()) {
    // Mixed doubles draws the stones before the shot while it replays, red's guard included.
    EXPECT_EQ(area->board()->options().positions.list.size(), stored.after(1).size());
  }
  // One large step carries the replay past its end, so what follows looks at the finished state.
  clock.advanceBy(10000);
  EXPECT_FALSE(area->isReplaying());
  EXPECT_EQ(replaying, (std::vector<bool>{true, false}));
  EXPECT_TRUE(area->overlay()->isVisible());
  EXPECT_TRUE(layerShown(*area, ReviewShiftKind::active));
  const std::optional<QPointF> red = area->board()->getStonePosition("red", 0);
  ASSERT_TRUE(red.has_value());
  EXPECT_LT(distance(*red, stoneOnBoard(numbered(stored.after(2), "red", 1))), 0.5);
}

// The two ways to cut a replay short differ in what they report: choosing another shot sends a
// closing false, destroying the area sends nothing.
TEST_P(ReviewBoardAreaTest, AnotherShotStopsTheReplayAndClosingDisposesIt) {
  open(stored.stateAt(2));
  ASSERT_TRUE(area->playReplay());
  clock.advanceBy(300);
  area->setState(stored.stateAt(3));
  EXPECT_FALSE(area->isReplaying());
  EXPECT_EQ(replaying, (std::vector<bool>{true, false}));

  ASSERT_TRUE(area->playReplay());
  clock.advanceBy(300);
  area.reset();
  clock.advanceBy(10000);  // nothing may reach the destroyed area
  // The last entry stays true: the second replay began, and neither the destruction nor the later
  // clock step added a false.
  EXPECT_EQ(replaying, (std::vector<bool>{true, false, true}));
}

TEST_P(ReviewBoardAreaTest, MeasuresItsBottomInTheWindow) {
  auto host = std::make_unique<QWidget>();
  host->resize(800, 700);
  // The host owns this area as its child. The clock is a fixture member and outlives the host,
  // which is local to the test.
  auto* inner = new ReviewBoardArea({.clock = &clock}, host.get());
  EXPECT_FALSE(ReviewBoardArea::measureBottom(inner).has_value());
  inner->setGeometry(6, 40, 788, 600);
  host->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
  // The area starts 40 below the window's top and is 600 high, so its bottom is at 640. Before the
  // host was shown there was no answer, and a null widget gives none either.
  EXPECT_EQ(ReviewBoardArea::measureBottom(inner), 640.0);
  EXPECT_FALSE(ReviewBoardArea::measureBottom(nullptr).has_value());
}

INSTANTIATE_TEST_SUITE_P(, ReviewBoardAreaTest, ::testing::Values(false, true),
                         [](const auto& info) {
                           return std::string(info.param ? "mixed_doubles" : "classic");
                         });

// One picture to take. The name becomes part of both the test name and the image's file name, so
// it must be unique and made of letters, digits and underscores.
struct ShotCase {
  const char* name;
  bool mixedDoubles;
  Brightness brightness;
  const char* language;
  QSize size{1200, 700};
};

class ReviewBoardAreaScreenshot : public ::testing::TestWithParam<ShotCase> {};

// Nothing is compared with a stored picture: the test passes once the window is exposed and the
// image is written, and a person judges the result.
TEST_P(ReviewBoardAreaScreenshot, RendersTheTakeout) {
  const ShotCase& c = GetParam();
  motion::setAnimationsEnabled(false);
  testing::ScopedLanguage language(QString::fromLatin1(c.language));
  testing::ScopedTheme theme(c.brightness);
  StoredGame stored(c.mixedDoubles);
  ReviewBoardArea area({.onEdit = [](std::int64_t) {}});
  theme.on(area);
  area.setState(stored.stateAt(2));
  area.resize(c.size);
  area.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
  QCoreApplication::processEvents();
  // The images land one level above the folder of the test program, and a later run overwrites
  // those of the same name.
  const QString folder =
      QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(".."));
  const QString file = QDir(folder).filePath(QStringLiteral("review_board_%1.png").arg(c.name));
  ASSERT_TRUE(area.grab().save(file)) << file.toStdString();
  motion::setAnimationsEnabled(true);
}

// The first eight cases pair both disciplines with both brightnesses and both languages; the last
// three change the window size.
INSTANTIATE_TEST_SUITE_P(
    , ReviewBoardAreaScreenshot,
    ::testing::Values(ShotCase{"classic_light_en", false, Brightness::light, "en"},
                      ShotCase{"classic_dark_ru", false, Brightness::dark, "ru"},
                      ShotCase{"classic_light_ru", false, Brightness::light, "ru"},
                      ShotCase{"classic_dark_en", false, Brightness::dark, "en"},
                      ShotCase{"dm_light_en", true, Brightness::light, "en"},
                      ShotCase{"dm_dark_ru", true, Brightness::dark, "ru"},
                      ShotCase{"dm_light_ru", true, Brightness::light, "ru"},
                      ShotCase{"dm_dark_en", true, Brightness::dark, "en"},
                      // Narrow: the panels keep 110 and lie over the sheet's edges.
                      ShotCase{"classic_light_ru_narrow", false, Brightness::light, "ru", {600, 900}},
                      ShotCase{"dm_dark_en_narrow", true, Brightness::dark, "en", {600, 900}},
                      // A window under 600 on its shortest side: no panels.
                      ShotCase{"classic_dark_en_small", false, Brightness::dark, "en", {560, 800}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora
