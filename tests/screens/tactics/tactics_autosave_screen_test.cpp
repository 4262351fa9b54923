/*
 * Drives a TacticsScreen on a test navigator and checks when its stones and strokes reach the
 * autosave, how a stored text is read back, and what the reset, save and open buttons do to board
 * and store. The fixture's open() pushes the screen; the tests then drag stones or draw through
 * the controller, advance the environment's clock by hand and decode what was stored. No time
 * passes unless a test advances the clock, so a write seen without an advance did not come from
 * the two-second timer. Stored positions are fractions of the board, which is 1280 by 800 here
 * unless a test resizes the window. Preferences that the screen should find must be set before
 * open().
 */
#include "l10n/app_locale.h"
#include "screens/game/widgets/game_bars_test_support.h"
#include "screens/tactics/drawing_toolbar.h"
#include "board/core/drawing_controller.h"
#include "screens/tactics/core/tactics_autosave.h"
#include "board/tactics_board_widget.h"
#include "screens/tactics/tactics_preview.h"
#include "screens/tactics/tactics_saved_screen.h"
#include "screens/tactics/tactics_screen.h"
#include "tactics_env.h"
#include "tactics_test_support.h"
#include "tutorial/tutorial_anchors.h"
#include "tutorial/tutorial_help_button.h"

#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace brumora {
namespace {

using namespace std::chrono_literals;
using tactics_test::settle;
using tactics_test::TacticsEnv;

// The Tactics tab over a temporary data folder, as a page of the window's navigator.
class TacticsAutosaveTest : public ::testing::Test {
 protected:
  // The screen gets a lambda that looks up the onBack member at the time of the call, so a test
  // can swap the callback without rebuilding the screen. settle() lets the first layout happen,
  // and the autosave is read only after that.
  TacticsScreen* open() {
    screen = new TacticsScreen([this] { onBack(); }, env.services());
    (void)env.navigator().push(std::make_unique<PageRoute>(screen, QStringLiteral("tactics")));
    settle();
    return screen;
  }
  QPointF stone(int i) const { return screen->board()->model().stones().at(static_cast<std::size_t>(i)).position; }
  // Finds a stone's home by laying out a fresh model at the board's current size, so no pixel
  // value is fixed in the tests. The model needs the screen's own top inset; with another one the
  // homes would not match.
  QPointF startOf(int i) const {
    TacticsBoardModel fresh(TacticsScreen::kTopInsetExtra);
    fresh.layout(QSizeF(screen->board()->size()));
    return fresh.stones().at(static_cast<std::size_t>(i)).position;
  }
  // Gives an empty snapshot when nothing was written, so an empty result alone does not prove a
  // write. Tests that expect an empty list check env.autosave() first.
  TacticsSnapshot stored() const {
    const std::optional<QString> text = env.autosave();
    if (!text) return {};
    return decodeTacticsAutosave(*text);
  }
  // Puts a stroke straight into the controller, so neither drawing mode nor pointer events are
  // needed. The points are board pixels: (300, 520) is stored as 300/1280 = 0.234 and 520/800 =
  // 0.65.
  void drawLine() {
    DrawingController& c = *screen->controller();
    c.startPath({100, 500});
    c.addPoint({300, 520});
    c.notify();
  }
  // Presses a top-bar button; the dialog it opens is left open.
  void press(QAbstractButton* button) { env.press(button); }

  // Declared before the environment: the screen's disposal still writes through them.
  bool failing = false;
  // Counts attempts, failed ones included, because the hook raises it before it throws.
  int writes = 0;
  TacticsEnv env;
  TacticsScreen* screen = nullptr;
  std::function<void()> onBack = [] {};
};

TEST_F(TacticsAutosaveTest, WrittenTwoSecondsAfterTheLastChangeEveryChangeRestartingTheWait) {
  open();
  // A screen that has not read the autosave does not write it either, so without this the waits
  // below would prove nothing.
  ASSERT_TRUE(screen->autosaveRead());
  testing::drag(screen, stone(0).toPoint(), QPoint(640, 300));
  env.clock.advance(1500ms);
  EXPECT_FALSE(env.autosave()) << "not before 2 s";
  // The drag happened 1.5 s ago. Had the stroke not restarted the wait, the write would come at
  // 2.0 s and the check at 3.0 s would find it; with the restart it is due at 3.5 s, and the last
  // advance reaches 3.6 s.
  drawLine();
  env.clock.advance(1500ms);
  EXPECT_FALSE(env.autosave()) << "the stroke restarted the wait";
  env.clock.advance(600ms);
  ASSERT_TRUE(env.autosave());
  const TacticsSnapshot s = stored();
  ASSERT_EQ(s.stones.size(), 16);
  // The stone was dropped at (640, 300), which is 640/1280 = 0.5 and 300/800 = 0.375. The
  // tolerance of 0.001 is about one pixel, enough for pointer rounding.
  EXPECT_NEAR(s.stones[0].x, 0.5, 1e-3);
  EXPECT_NEAR(s.stones[0].y, 300.0 / 800, 1e-3);
  ASSERT_EQ(s.strokes.size(), 1);
  EXPECT_EQ(s.strokes[0].pts.constLast(), QPointF(300.0 / 1280, 520.0 / 800));
}

TEST_F(TacticsAutosaveTest, BackWritesTheAutosaveBeforeLeaving) {
  std::optional<QString> atBack;
  // Takes a copy at the moment the callback runs, so the test fails if the write comes after the
  // callback instead of before it.
  onBack = [&] { atBack = env.autosave(); };
  open();
  drawLine();
  press(screen->backButton());
  ASSERT_TRUE(atBack.has_value());
  EXPECT_EQ(decodeTacticsAutosave(*atBack).strokes.size(), 1);
}

TEST_F(TacticsAutosaveTest, ReadOnceAfterTheFirstLayoutNotAgainOnResize) {
  // One red stone in the middle of the board: 0.5 of 1280 by 800 is (640, 400).
  env.preferences.setString(QStringLiteral("tactics_autosave"),
                            encodeTacticsAutosave({{.x = 0.5, .y = 0.5, .color = "red"}}, {}));
  open();
  EXPECT_NEAR(stone(0).x(), 640, 0.5);
  EXPECT_NEAR(stone(0).y(), 400, 0.5);
  // A different text is planted so that a second read would show. At 1000 by 700 it would put the
  // stone at (100, 630), while the stone already loaded belongs at x = 500.
  env.preferences.setString(QStringLiteral("tactics_autosave"),
                            encodeTacticsAutosave({{.x = 0.1, .y = 0.9, .color = "red"}}, {}));
  env.root.resize(1000, 700);
  settle();
  EXPECT_NEAR(stone(0).x(), 500, 0.5) << "the stone stays in the middle, the new text is not read";
  EXPECT_GT(std::abs(stone(0).y() - 630), 100);
}

// The text goes into the preferences as it stands, so a case can hold JSON that the encoder would
// never produce. stoneMoved tells whether stone 0 must leave its home, strokes how many paths must
// load.
struct StoredCase {
  const char* name;
  const char* text;
  bool stoneMoved;
  int strokes;
};

class TacticsAutosaveReadTest : public TacticsAutosaveTest, public ::testing::WithParamInterface<StoredCase> {};

// The stones list may be valid while the strokes are not. Applying the stones as soon as they were
// decoded would leave half of a damaged autosave on the board, which the case with "strokes":"no"
// would reveal by a moved stone.
TEST_P(TacticsAutosaveReadTest, DecodesBothListsBeforeApplyingEither) {
  const StoredCase c = GetParam();
  env.preferences.setString(QStringLiteral("tactics_autosave"), QString::fromUtf8(c.text));
  open();
  EXPECT_EQ(stone(0) != startOf(0), c.stoneMoved);
  EXPECT_EQ(screen->controller()->paths().size(), c.strokes);
}

// A missing list counts as empty, so the first case still loads its stroke. A list of the wrong
// type, or text cut off in the middle, rejects everything. The names become part of the test
// names, where GoogleTest accepts only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, TacticsAutosaveReadTest,
    ::testing::Values(
        StoredCase{"StonesMissingStrokesLoad",
                   R"({"strokes":[{"pts":[{"x":0.1,"y":0.1},{"x":0.2,"y":0.2}],"color":"#ffffffff","width":3}]})",
                   false, 1},
        StoredCase{"StrokesNotAListNothingLoads",
                   R"({"stones":[{"x":0.5,"y":0.5,"color":"red"}],"strokes":"no"})", false, 0},
        StoredCase{"Damaged", R"({"stones":[{"x":0.5)", false, 0},
        StoredCase{"Both", R"({"stones":[{"x":0.5,"y":0.5,"color":"red"}],"strokes":[]})", true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TacticsAutosaveTest, DisposalWritesTheAutosaveAtOnce) {
  open();
  drawLine();
  // Nothing is stored yet, so whatever is found after the pop was written by the disposal.
  EXPECT_FALSE(env.autosave());
  env.navigator().pop();
  settle();
  ASSERT_TRUE(env.autosave());
  EXPECT_EQ(stored().strokes.size(), 1);
  EXPECT_EQ(env.clock.pendingCount(), 0) << "the pending write went with the screen";
}

TEST_F(TacticsAutosaveTest, QuittingWritesTheAutosave) {
  open();
  drawLine();
  // The event loop ends as the application's does; the tab stays alive.
  QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
  // The quit is queued beforehand because exec() blocks until something ends the loop, and a
  // quit() called before the loop runs has no effect.
  QCoreApplication::exec();
  ASSERT_TRUE(env.autosave());
  EXPECT_EQ(stored().strokes.size(), 1);
}

// A screen that was never laid out holds only the home positions. If its disposal wrote those, the
// user's stored board would be lost, so the text must come back unchanged to the character.
TEST_F(TacticsAutosaveTest, AScreenThatNeverReadTheAutosaveDoesNotOverwriteIt) {
  const QString kept = encodeTacticsAutosave({{.x = 0.5, .y = 0.5, .color = "red"}}, {});
  env.preferences.setString(QStringLiteral("tactics_autosave"), kept);
  // Made and dropped while hidden, as the shell does with tabs it passes over.
  delete new TacticsScreen({}, env.services());
  EXPECT_EQ(env.autosave(), kept);
}

TEST_F(TacticsAutosaveTest, AFailingWriteIsShownOnceUntilAWriteSucceeds) {
  failing = true;
  // The hook takes the place of the normal write and stores under the same key on success, so
  // stored() keeps working.
  env.storage.writeAutosave = [this](const QString& text) {
    ++writes;
    if (failing) throw std::runtime_error("disk full");
    env.preferences.setString(QStringLiteral("tactics_autosave"), text);
  };
  open();
  drawLine();
  env.clock.advance(2s);
  EXPECT_EQ(env.snack(), AppLocale::s().saveFailed() + QStringLiteral(": disk full"));
  // The first message is removed so that the empty snack below means that no new one was shown.
  env.root.snackBars().clearSnackBars();
  drawLine();
  env.clock.advance(2s);
  // The second attempt did take place, so the silence comes from holding back the repeated message
  // and not from a skipped write.
  EXPECT_EQ(writes, 2);
  EXPECT_EQ(env.snack(), QString()) << "shown once";
  failing = false;
  drawLine();
  env.clock.advance(2s);
  // All three strokes are stored: a failed write drops nothing from the board, and the next one
  // that succeeds carries the whole state. This success also makes the next failure visible again.
  EXPECT_EQ(stored().strokes.size(), 3);
  failing = true;
  drawLine();
  env.clock.advance(2s);
  EXPECT_EQ(env.snack(), AppLocale::s().saveFailed() + QStringLiteral(": disk full")) << "shown again";
}

TEST_F(TacticsAutosaveTest, TopBarButtonsCarryTheirAnchorsAndTooltips) {
  testing::ScopedLanguage language(QStringLiteral("en"));
  open();
  screen->retranslate();
  const TutorialAnchors anchors(screen->window());
  EXPECT_EQ(anchors.contextOf(TutorialAnchor::tacticsSaved), screen->savedButton());
  EXPECT_EQ(anchors.contextOf(TutorialAnchor::tacticsSave), screen->saveButton());
  EXPECT_EQ(anchors.contextOf(TutorialAnchor::tacticsReset), screen->resetButton());
  EXPECT_EQ(screen->savedButton()->toolTip(), "Saved situations");
  EXPECT_EQ(screen->saveButton()->toolTip(), "Save situation");
  EXPECT_EQ(screen->resetButton()->toolTip(), "Reset board");
  EXPECT_EQ(screen->helpButton()->lessonNumber(), 15);
  EXPECT_FALSE(screen->helpButton()->isVisible()) << "the tutorial exists in Russian only";
  // Right to left: reset, save, saved, each 44 px at the right edge.
  EXPECT_EQ(screen->resetButton()->geometry(), QRect(1280 - 4 - 44, 4, 44, 44));
  // QRect::right() is the last pixel inside, so one is added to get the edge. Reset starts at 1280
  // - 4 - 44 = 1232, which puts save at 1188 and saved at 1144 with no gaps.
  EXPECT_EQ(screen->saveButton()->geometry().right() + 1, screen->resetButton()->x());
  EXPECT_EQ(screen->savedButton()->geometry().right() + 1, screen->saveButton()->x());
  // The same screen changes language, so the help button has to appear through retranslate() and
  // without a new screen.
  language.change(QStringLiteral("ru"));
  screen->retranslate();
  EXPECT_TRUE(screen->helpButton()->isVisible());
  EXPECT_LE(screen->helpButton()->geometry().right(), screen->savedButton()->x());
}

// The help icon is as white as the bar's other icons over the dark sheet, in either theme.
class TacticsHelpIconTest : public TacticsAutosaveTest,
                            public ::testing::WithParamInterface<Brightness> {};

TEST_P(TacticsHelpIconTest, HelpIconIsWhiteInEitherTheme) {
  testing::ScopedTheme theme(GetParam());
  theme.on(env.root);
  // Russian is needed here, because the help button is hidden in other languages.
  testing::ScopedLanguage language(QStringLiteral("ru"));
  open();
  screen->retranslate();
  settle();
  ASSERT_TRUE(screen->helpButton()->isVisible());
  // The casts give both entries one type; a braced list of different pointer types would not
  // compile in this loop. The saved button serves as the reference for the bar's other icons.
  for (QWidget* button : {static_cast<QWidget*>(screen->helpButton()), static_cast<QWidget*>(screen->savedButton())}) {
    const QColor ink = testing::lightestColor(button);
    // The lowest channel decides, so a tint fails as well as a grey: (255, 255, 200) gives 200.
    EXPECT_GE(std::min({ink.red(), ink.green(), ink.blue()}), 250) << ink.name().toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Themes, TacticsHelpIconTest,
                         ::testing::Values(Brightness::light, Brightness::dark),
                         [](const auto& info) {
                           return std::string(info.param == Brightness::dark ? "dark" : "light");
                         });

// ---- Reset ---------------------------------------------------------------------------------

TEST_F(TacticsAutosaveTest, ResetConfirmedSendsStonesHomeErasesTheDrawingAndKeepsSituations) {
  // Stored beforehand to show that a reset clears the board and the autosave but leaves the saved
  // situations alone.
  TacticBoard kept{.id = "1", .name = "Kept", .createdAt = DateTime::local(2026, 1, 2)};
  env.store->tacticBoards().add(kept);
  open();
  testing::drag(screen, stone(3).toPoint(), QPoint(640, 300));
  drawLine();
  press(screen->resetButton());
  ASSERT_NE(env.popup(), nullptr);
  EXPECT_EQ(env.popup()->name(), "confirmDialog");
  press(env.popupButton(AppLocale::s().resetLabel()));
  EXPECT_EQ(env.popup(), nullptr);
  EXPECT_EQ(stone(3), startOf(3));
  EXPECT_TRUE(screen->controller()->paths().isEmpty());
  ASSERT_TRUE(env.autosave()) << "written at once";
  // The autosave holds the state after the reset; one taken before it would still contain the
  // stroke.
  EXPECT_TRUE(stored().strokes.isEmpty());
  EXPECT_EQ(env.store->tacticBoards().load().size(), 1u);
}

TEST_F(TacticsAutosaveTest, ResetCancelledLeavesStonesAndDrawing) {
  open();
  testing::drag(screen, stone(3).toPoint(), QPoint(640, 300));
  drawLine();
  const QPointF moved = stone(3);
  press(screen->resetButton());
  press(env.popupButton(AppLocale::s().cancel()));
  EXPECT_EQ(stone(3), moved);
  EXPECT_EQ(screen->controller()->paths().size(), 1);
}

// ---- Saving a situation --------------------------------------------------------------------

class TacticsSaveTest : public TacticsAutosaveTest {
 protected:
  // Returns null both when no dialog is open and when the open one has no such field, so callers
  // can use it to wait for the right dialog.
  QLineEdit* nameField() {
    return env.popup() ? env.popup()->view()->findChild<QLineEdit*>(QStringLiteral("situationName")) : nullptr;
  }
  // Save → type → Save in the dialog.
  void save(const QString& name) {
    // A failed ASSERT leaves only this helper, not the test that called it, so the checks that
    // follow a save still run.
    press(screen->saveButton());
    ASSERT_NE(nameField(), nullptr);
    nameField()->setText(name);
    press(env.popupButton(AppLocale::s().save()));
  }
};

// A blank entry falls back to a word in the current language, so each blank case carries the
// language along with the expected name.
struct NameCase {
  const char* name;
  const char* language;
  const char* typed;
  const char* saved;
};

class TacticsSaveNameTest : public TacticsSaveTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(TacticsSaveNameTest, SavesTheTrimmedNameOrUntitled) {
  const NameCase c = GetParam();
  testing::ScopedLanguage language(QString::fromLatin1(c.language));
  open();
  save(QString::fromUtf8(c.typed));
  const std::vector<TacticBoard> boards = env.store->tacticBoards().load();
  ASSERT_EQ(boards.size(), 1u);
  EXPECT_EQ(boards[0].name, QString::fromUtf8(c.saved));
  // The message must show the name as stored, not as typed.
  EXPECT_EQ(env.snack(), AppLocale::s().situationSaved() + QStringLiteral(": ") + QString::fromUtf8(c.saved));
}

INSTANTIATE_TEST_SUITE_P(Cases, TacticsSaveNameTest,
                         ::testing::Values(NameCase{"BlankEnglish", "en", "   ", "Untitled"},
                                           NameCase{"BlankRussian", "ru", "  ", "Без названия"},
                                           NameCase{"Trimmed", "en", "  Corner guard ", "Corner guard"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TacticsSaveTest, StoresTheBoardAsPressedWithAPreviewOfTheBoardArea) {
  open();
  testing::drag(screen, stone(0).toPoint(), QPoint(640, 300));
  drawLine();
  // Taken before the dialog opens; it is the reference for the stored stones and also for the
  // board, which saving must not disturb.
  const QList<TacticStone> stones = screen->board()->exportStones();
  press(screen->saveButton());
  ASSERT_NE(nameField(), nullptr);
  EXPECT_EQ(env.popup()->name(), "saveSituationDialog");
  EXPECT_EQ(nameField()->placeholderText(), AppLocale::s().situationNameHint());
  EXPECT_TRUE(nameField()->hasFocus());
  nameField()->setText(QStringLiteral("Draw"));
  QTest::keyClick(nameField(), Qt::Key_Return);
  settle();
  ASSERT_NE(env.popup(), nullptr) << "Enter does not save";
  EXPECT_TRUE(env.store->tacticBoards().load().empty());
  press(env.popupButton(AppLocale::s().save()));

  const std::vector<TacticBoard> boards = env.store->tacticBoards().load();
  ASSERT_EQ(boards.size(), 1u);
  const TacticBoard& b = boards[0];
  // The id is the clock's time in milliseconds. It can be compared after the save because the
  // clock has not moved since.
  EXPECT_EQ(b.id, QString::number(env.clock.now().toMSecsSinceEpoch()));
  EXPECT_EQ(b.createdAt.dayMonthYear(), "05.03.2026");
  EXPECT_FALSE(b.createdAt.isUtc());
  EXPECT_EQ(b.stones.size(), 16);
  EXPECT_NEAR(b.stones[0].y, stones[0].y, 1e-9);
  ASSERT_EQ(b.strokes.size(), 1);
  ASSERT_TRUE(b.preview.has_value());
  EXPECT_FALSE(b.preview->contains(u'\n'));
  const std::optional<QImage> preview = decodeBoardPreview(*b.preview);
  ASSERT_TRUE(preview.has_value());
  // The preview has the board area's own pixel size, so its pixels can be compared with the board
  // one to one.
  EXPECT_EQ(preview->size(), screen->boardArea()->size());
  // Top bar and toolbar are not in it: the top-left corner is the sheet, not the dark band.
  EXPECT_EQ(preview->pixelColor(2, 2), screen->board()->grab().toImage().pixelColor(2, 2));

  EXPECT_EQ(screen->board()->exportStones().size(), 16);
  EXPECT_NEAR(screen->board()->exportStones()[0].y, stones[0].y, 1e-9) << "the board stays";
  EXPECT_EQ(screen->controller()->paths().size(), 1);
  EXPECT_FALSE(env.autosave()) << "saving leaves the autosave to its timer";
}

TEST_F(TacticsSaveTest, CancelStoresNothing) {
  open();
  press(screen->saveButton());
  nameField()->setText(QStringLiteral("Nope"));
  press(env.popupButton(AppLocale::s().cancel()));
  EXPECT_TRUE(env.store->tacticBoards().load().empty());
  EXPECT_EQ(env.snack(), QString());
}

TEST_F(TacticsSaveTest, TwoSavesInOneMillisecondGetDifferentIds) {
  open();
  save(QStringLiteral("One"));
  save(QStringLiteral("Two"));
  const std::vector<TacticBoard> boards = env.store->tacticBoards().load();
  ASSERT_EQ(boards.size(), 2u);
  EXPECT_NE(boards[0].id, boards[1].id);
  // The clock stands still between the saves, so both would get the same id. The second moves on
  // to the next free number: after N comes N + 1.
  EXPECT_EQ(boards[1].id.toLongLong(), boards[0].id.toLongLong() + 1);
}

TEST_F(TacticsSaveTest, AFailingStoreIsShownAndNothingClaimsTheSave) {
  env.storage.addBoard = [](const TacticBoard&) { throw std::runtime_error("disk full"); };
  open();
  save(QStringLiteral("Lost"));
  EXPECT_EQ(env.snack(), AppLocale::s().saveFailed() + QStringLiteral(": disk full"));
  // A second message could be waiting behind the visible one, so the queue has to be checked as
  // well.
  EXPECT_EQ(env.root.snackBars().queuedCount(), 0) << "no \"Situation saved\" follows";
}

// ---- Opening a saved situation -------------------------------------------------------------

TEST_F(TacticsAutosaveTest, AnOpenedSituationReplacesBoardAndDrawingAndIsTheAutosaveAtOnce) {
  TacticBoard board{.id = "7", .name = "Corner", .createdAt = DateTime::local(2026, 3, 5, 9)};
  board.stones = {{.x = 0.25, .y = 0.5, .color = "red"}};
  board.strokes = {{.pts = {{0.1, 0.1}, {0.2, 0.3}}, .color = "#ff4c9eff", .width = 2.5, .isArrow = true}};
  env.store->tacticBoards().add(board);
  open();
  // Two strokes are drawn and the situation has one, so a final count of one shows that the
  // drawing was replaced; adding to it would give three.
  drawLine();
  drawLine();
  press(screen->savedButton());
  auto* saved = qobject_cast<TacticsSavedScreen*>(env.top());
  ASSERT_NE(saved, nullptr);
  ASSERT_EQ(saved->cards().size(), 1);
  QTest::mouseClick(saved->cards()[0], Qt::LeftButton, {}, QPoint(20, 20));
  settle();
  EXPECT_EQ(env.top(), screen) << "the saved situations closed";
  // 0.25 of the board's 1280 pixels.
  EXPECT_NEAR(stone(0).x(), 320, 0.5);
  ASSERT_EQ(screen->controller()->paths().size(), 1);
  EXPECT_EQ(screen->controller()->paths()[0].tool, DrawTool::arrow);
  ASSERT_TRUE(env.autosave()) << "without waiting 2 s";
  EXPECT_EQ(stored().strokes.size(), 1);
  // The tight tolerance shows that the fraction survives opening and writing without being rounded
  // to whole pixels.
  EXPECT_NEAR(stored().stones[0].x, 0.25, 1e-9);
}

}  // namespace
}  // namespace brumora
