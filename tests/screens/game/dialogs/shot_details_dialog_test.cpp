/*
 * Drives the shot details dialog through the ShotDialogTest fixture and checks the record it
 * returns. A test calls open() to get a task, acts on the dialog with tap(), typeNote() or key
 * events, then gets a record from pressDone() or std::nullopt by leaving the dialog.
 * selectedIndices() reads the rows back in the order type, difficulty, percent, turn, with -1 for
 * a row without a highlight. Case tables cover notes, stored shots, titles and ways to close.
 */
#include "shot_details_dialog_fixture.h"

#include "tutorial/tutorial_anchor.h"
#include "support/event_loop.h"

#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <chrono>

namespace brumora::test {
namespace {

// Options without a stored record; tests that edit add existingShot on top. The values are
// repeated in expectations: 7 appears in the titles, and the target, team and player line in the
// first test's JSON text.
ShotDetailsDialogOptions newShot() {
  return {.gameId = QStringLiteral("g1"),
          .endNumber = 3,
          .shotNumber = 7,
          .team = QStringLiteral("yellow"),
          .targetX = 0.4,
          .targetY = 0.25,
          .playerLine = QStringLiteral("Анна Иванова")};
}

TEST_F(ShotDialogTest, NewShotNeedsAllFourChoicesAndCarriesItsInputs) {
  auto task = open(newShot());
  ASSERT_NE(dialog(), nullptr);
  EXPECT_EQ(selectedIndices(), (std::vector<int>{-1, -1, -1, -1}));
  EXPECT_EQ(dialog()->playerLabel()->text(), QStringLiteral("Анна Иванова"));

  // Turn is tapped before percent here, so the tapping order differs from the row order that
  // selectedIndices() reports below as {1, 2, 5, 1}.
  const std::pair<Row, int> taps[] = {
      {Row::shotType, 1}, {Row::difficulty, 2}, {Row::turn, 1}, {Row::percent, 5}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FALSE(dialog()->doneButton()->isEnabled()) << "after " << i << " choices";
    EXPECT_EQ(dialog()->progressStrip()->filledCount(), i);
    tap(taps[i].first, taps[i].second);
  }
  EXPECT_TRUE(dialog()->doneButton()->isEnabled()) << "the dash counts as a percent";
  EXPECT_EQ(dialog()->progressStrip()->filledCount(), 4);
  // Reading exactly 1.0 without a wait relies on animations being off; with them on, a segment
  // takes time to get there.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(dialog()->progressStrip()->litValue(i), 1.0);
  EXPECT_EQ(selectedIndices(), (std::vector<int>{1, 2, 5, 1}));
  typeNote(QStringLiteral("  Nice weight "));

  // Type index 1 is stored as guard, difficulty index 2 as 3 (index plus one), percent index 5 as
  // null and turn index 1 as out.
  const std::optional<ShotRecord> shot = pressDone(task);
  ASSERT_TRUE(shot.has_value());
  // Comparing the whole serialized text pins key names, key order and the explicit nulls, not just
  // what the user chose, so a new key in the written form has to be added here. The blanks typed
  // around the note are gone.
  EXPECT_EQ(written(*shot),
            R"({"gameId":"g1","endNumber":3,"shotNumber":7,"team":"yellow","shotCategory":"guard",)"
            R"("difficulty":3,"scorePercent":null,"turn":"out","playerName":"Анна Иванова",)"
            R"("note":"Nice weight","tacticNote":null,"teamNote":null,"targetX":0.4,"targetY":0.25,)"
            R"("broomX":null,"broomY":null,"firstContactX":null,"firstContactY":null,)"
            R"("contactShiftsJson":null,"stoneEndX":null,"stoneEndY":null,"stoneOutsJson":null,)"
            R"("throwingStoneNumber":null})");
  EXPECT_FALSE(root.navigator().canPop());
}

TEST_F(ShotDialogTest, ChoicesCanChangeAndThePercentStepsAreStored) {
  auto task = open(newShot());
  tap(Row::shotType, 0);
  tap(Row::shotType, 3);
  tap(Row::difficulty, 3);
  tap(Row::percent, 4);
  tap(Row::percent, 3);
  tap(Row::turn, 0);
  EXPECT_EQ(selectedIndices(), (std::vector<int>{3, 3, 3, 0}));
  const std::optional<ShotRecord> shot = pressDone(task);
  ASSERT_TRUE(shot.has_value());
  EXPECT_EQ(shot->shotCategory, QStringLiteral("hit"));
  EXPECT_EQ(shot->difficulty, 4);
  // Percent steps are 25 apart: index 3 gives 3 * 25 = 75, replacing the 100 of the earlier tap on
  // index 4.
  EXPECT_EQ(shot->scorePercent, 75);
  EXPECT_EQ(shot->turn, QStringLiteral("in"));
  EXPECT_FALSE(shot->note.has_value());
}

struct NoteCase {
  const char* name;
  std::vector<QString> lines;  // typed with Return between them
  std::optional<QString> stored;
};

class ShotDialogNoteTest : public ShotDialogTest, public ::testing::WithParamInterface<NoteCase> {};

TEST_P(ShotDialogNoteTest, NoteIsTrimmedAndBlankMeansNone) {
  auto task = open(newShot());
  // The first element spells out std::pair because the braced list's element type is deduced from
  // it; the others then convert. A new shot needs a choice in each row before Done is enabled,
  // whatever the note is.
  for (auto [row, index] : {std::pair{Row::shotType, 0}, {Row::difficulty, 0}, {Row::percent, 0},
                            {Row::turn, 0}})
    tap(row, index);
  QPlainTextEdit* editor = dialog()->noteField()->editor();
  // A QPlainTextEdit gets its mouse events through the viewport, so the click goes there to put
  // the focus in the editor before typing starts.
  QTest::mouseClick(editor->viewport(), Qt::LeftButton);
  const auto& lines = GetParam().lines;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, lines[i]);
  }
  const std::optional<ShotRecord> shot = pressDone(task);
  ASSERT_TRUE(shot.has_value());
  EXPECT_EQ(shot->note, GetParam().stored);
  // Percent index 0 is a real score of 0, stored as a value, while the dash stores none.
  EXPECT_EQ(shot->scorePercent, 0);
}

// Trimming works on the whole text, not line by line: " first" and "second " become
// "first\nsecond" with the break kept, and two blank lines trim away to no note. The case names
// become test name suffixes, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Notes, ShotDialogNoteTest,
    ::testing::Values(NoteCase{"untouched", {}, std::nullopt},
                      NoteCase{"blanks", {QStringLiteral("    ")}, std::nullopt},
                      NoteCase{"blankLines", {QStringLiteral("  "), QStringLiteral(" ")}, std::nullopt},
                      NoteCase{"surroundingBlanks", {QStringLiteral("  late sweep  ")},
                               QStringLiteral("late sweep")},
                      NoteCase{"twoLines", {QStringLiteral(" first"), QStringLiteral("second ")},
                               QStringLiteral("first\nsecond")}),
    [](const auto& info) { return std::string(info.param.name); });

// Editing: what the stored shot pre-selects, and that saving untouched gives its values back.
struct EditCase {
  const char* name;
  const char* stored;
  // Expected highlights as type, difficulty, percent, turn; -1 where the stored value matches no
  // segment.
  std::vector<int> selected;
};

class ShotDialogEditTest : public ShotDialogTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(ShotDialogEditTest, PreselectsTheStoredChoicesAndSavesThemBackUnchanged) {
  const ShotRecord stored = storedShot(GetParam().stored);
  // The separate fields repeat the stored shot's values, so the saved record can match it
  // whichever of the two the dialog takes them from.
  ShotDetailsDialogOptions options{.gameId = stored.gameId,
                                   .endNumber = stored.endNumber,
                                   .shotNumber = stored.shotNumber,
                                   .team = stored.team,
                                   .targetX = stored.targetX,
                                   .targetY = stored.targetY,
                                   .playerLine = stored.playerName,
                                   .existingShot = stored};
  auto task = open(options);
  EXPECT_EQ(selectedIndices(), GetParam().selected);
  // This holds even where a row has no highlight: a stored value outside the offered segments
  // still counts as filled, so the shot can be saved again.
  EXPECT_TRUE(dialog()->doneButton()->isEnabled());
  EXPECT_EQ(dialog()->progressStrip()->filledCount(), 4);
  EXPECT_EQ(dialog()->noteField()->text(), stored.note.value_or(QString()));
  const std::optional<ShotRecord> shot = pressDone(task);
  ASSERT_TRUE(shot.has_value());
  // Only the stone geometry is left out; the caller merges it back.
  ShotRecord expected = stored;
  // These are the fields of that kind the cases set; a case that adds another one would need it
  // reset here too.
  expected.broomX = expected.broomY = std::nullopt;
  expected.throwingStoneNumber = std::nullopt;
  expected.stoneEndXm = std::nullopt;
  // The written form also covers values no segment can show: draw_guard, difficulty 0, percent 33
  // and turn spin must come back as stored, not as null or the nearest segment.
  EXPECT_EQ(written(*shot), written(expected));
}

// The regular case traces the mapping: hit is index 3, difficulty 2 is index 1, percent 50 is 50 /
// 25 = 2 and turn in is index 0. Each later case has one unusual value: a missing percent selects
// the dash at index 5, and a value without a segment gives -1 in its own row alone.
INSTANTIATE_TEST_SUITE_P(
    StoredShots, ShotDialogEditTest,
    ::testing::Values(
        EditCase{"regular",
                 R"({"gameId":"g2","endNumber":2,"shotNumber":4,"team":"red","shotCategory":"hit",)"
                 R"("difficulty":2,"scorePercent":50,"turn":"in","playerName":"Lead","note":"wide",)"
                 R"("tacticNote":"keep centre","teamNote":"call late","targetX":0.3,"targetY":0.6,)"
                 R"("broomX":0.5,"broomY":0.1,"throwingStoneNumber":2,"stoneEndXm":0.2})",
                 {3, 1, 2, 0}},
        EditCase{"noPercentPreselectsTheDash",
                 R"({"gameId":"g2","shotCategory":"draw","difficulty":4,"turn":"out"})",
                 {0, 3, 5, 1}},
        EditCase{"drawGuardHighlightsNoType",
                 R"({"gameId":"g2","shotCategory":"draw_guard","difficulty":1,"scorePercent":100})",
                 {-1, 0, 4, 0}},
        EditCase{"difficultyZeroHighlightsNoStars",
                 R"({"gameId":"g2","shotCategory":"tap","difficulty":0,"scorePercent":0})",
                 {2, -1, 0, 0}},
        EditCase{"percentOffTheStepsHighlightsNone",
                 R"({"gameId":"g2","shotCategory":"guard","difficulty":3,"scorePercent":33})",
                 {1, 2, -1, 0}},
        EditCase{"unknownTurnHighlightsNone",
                 R"({"gameId":"g2","shotCategory":"guard","difficulty":3,"scorePercent":25,"turn":"spin"})",
                 {1, 2, 1, -1}}),
    [](const auto& info) { return std::string(info.param.name); });

// Type, difficulty and percent open without a highlight here. Tapping type replaces draw_guard
// with draw, while difficulty 0 and percent 33 stay, so saving must not rebuild untouched rows
// from their highlighted segments.
TEST_F(ShotDialogTest, AnOddStoredValueChangesOnlyWhenTheUserPicksASegment) {
  const ShotRecord stored = storedShot(
      R"({"gameId":"g2","shotCategory":"draw_guard","difficulty":0,"scorePercent":33,"turn":"in"})");
  auto task = open({.gameId = stored.gameId, .existingShot = stored});
  tap(Row::shotType, 0);
  const std::optional<ShotRecord> shot = pressDone(task);
  ASSERT_TRUE(shot.has_value());
  EXPECT_EQ(shot->shotCategory, QStringLiteral("draw"));
  EXPECT_EQ(shot->difficulty, 0);
  EXPECT_EQ(shot->scorePercent, 33);
}

// The tactic and team notes have no field: they come from the stored shot, else from the start
// texts, and are saved trimmed.
struct CarriedNoteCase {
  const char* name;
  std::optional<QString> own;  // none: a new shot
  std::optional<QString> start;
  std::optional<QString> saved;
};

class ShotDialogCarriedNoteTest : public ShotDialogTest,
                                  public ::testing::WithParamInterface<CarriedNoteCase> {};

// Each case runs twice, first for the tactic note and then for the team note. pressDone() must
// finish the first dialog before the second opens on the same navigator.
TEST_P(ShotDialogCarriedNoteTest, TheShotsOwnNoteWinsOverTheStartText) {
  const CarriedNoteCase& c = GetParam();
  for (bool tactic : {true, false}) {
    ShotDetailsDialogOptions options = newShot();
    if (c.own) {
      // A default record with just the one note is enough: setting existingShot is what makes this
      // pass an edit.
      ShotRecord stored;
      (tactic ? stored.tacticNote : stored.teamNote) = *c.own;
      options.existingShot = stored;
    }
    (tactic ? options.initialTacticNote : options.initialTeamNote) = c.start;
    auto task = open(options);
    for (Row r : {Row::shotType, Row::difficulty, Row::percent, Row::turn}) tap(r, 0);
    const std::optional<ShotRecord> shot = pressDone(task);
    ASSERT_TRUE(shot.has_value());
    EXPECT_EQ(tactic ? shot->tacticNote : shot->teamNote, c.saved) << (tactic ? "tactic" : "team");
    // The other note had neither an own nor a start text, so a value here would mean the two were
    // mixed up.
    EXPECT_EQ(tactic ? shot->teamNote : shot->tacticNote, std::nullopt);
  }
}

// The fallback looks at the trimmed own note: two blanks trim to nothing, so "start" is used. Both
// sources are trimmed on saving, as " press " and " kept " show.
INSTANTIATE_TEST_SUITE_P(
    Notes, ShotDialogCarriedNoteTest,
    ::testing::Values(
        CarriedNoteCase{"newShotTakesTheStartText", std::nullopt, QStringLiteral(" press "),
                        QStringLiteral("press")},
        CarriedNoteCase{"ownNoteWins", QStringLiteral("own"), QStringLiteral("start"),
                        QStringLiteral("own")},
        CarriedNoteCase{"blankOwnNoteTakesTheStartText", QStringLiteral("  "),
                        QStringLiteral("start"), QStringLiteral("start")},
        CarriedNoteCase{"emptyStartTextIsNone", std::nullopt, QString(), std::nullopt},
        CarriedNoteCase{"ownNoteWithoutStartText", QStringLiteral(" kept "), std::nullopt,
                        QStringLiteral("kept")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShotDialogTest, EveryTapEmitsItsRowsEventAlsoOnTheSelectedSegment) {
  auto task = open(newShot());
  // Two taps on one segment give two shotTypeSet events; with the doubled turn tap, six taps make
  // six events.
  tap(Row::shotType, 2);
  tap(Row::shotType, 2);
  tap(Row::difficulty, 0);
  tap(Row::percent, 1);
  tap(Row::turn, 1);
  tap(Row::turn, 1);
  EXPECT_EQ(events, (std::vector<TutorialEvent>{
                        TutorialEvent::shotTypeSet, TutorialEvent::shotTypeSet,
                        TutorialEvent::difficultySet, TutorialEvent::percentSet,
                        TutorialEvent::turnSet, TutorialEvent::turnSet}));
  EXPECT_EQ(selectedIndices(), (std::vector<int>{2, 0, 1, 1})) << "a re-tap keeps the selection";
  (void)pressDone(task);
  EXPECT_EQ(events.size(), 6u) << "the caller, not the dialog, reports saving";
}

TEST_F(ShotDialogTest, TheSixAnchorsLiveAsLongAsTheDialog) {
  const TutorialAnchor anchors[] = {
      TutorialAnchor::shotDialogType,    TutorialAnchor::shotDialogDifficulty,
      TutorialAnchor::shotDialogPercent, TutorialAnchor::shotDialogTurn,
      TutorialAnchor::shotDialogComment, TutorialAnchor::shotDialogDone};
  auto task = open(newShot());
  const TutorialAnchors& registry = tutorialScope->anchors();
  for (TutorialAnchor a : anchors) {
    EXPECT_TRUE(registry.isPresent(a)) << tutorialAnchorName(a).toStdString();
    EXPECT_EQ(registry.coverOf(a), TutorialCover::none);
  }
  // Done and the comment are anchored on the controls themselves, while the percent anchor is the
  // parent widget that holds the row, not the row.
  EXPECT_EQ(registry.contextOf(TutorialAnchor::shotDialogDone), dialog()->doneButton());
  EXPECT_EQ(registry.contextOf(TutorialAnchor::shotDialogComment), dialog()->noteField());
  EXPECT_EQ(registry.contextOf(TutorialAnchor::shotDialogPercent),
            dialog()->row(Row::percent)->parentWidget());
  QTest::mouseClick(dialog()->cancelButton(), Qt::LeftButton);
  EXPECT_EQ(QCoro::waitFor(task), std::nullopt);
  settle();
  for (TutorialAnchor a : anchors)
    EXPECT_FALSE(registry.isPresent(a)) << tutorialAnchorName(a).toStdString();
}

TEST_F(ShotDialogTest, ATapOutsideLeavesTheDialogOpen) {
  auto task = open(newShot());
  PopupRoute* r = route();
  QTest::mouseClick(r->view(), Qt::LeftButton, {}, QPoint(3, 3));
  settle();
  // The same route pointer shows that the dialog was kept and not reopened, and the unfinished
  // task shows that no result was delivered.
  EXPECT_EQ(route(), r);
  EXPECT_FALSE(task.isReady());
  QTest::mouseClick(dialog()->cancelButton(), Qt::LeftButton);
  EXPECT_EQ(QCoro::waitFor(task), std::nullopt);
}

struct CloseCase {
  const char* name;
  std::function<void(ShotDialogTest&, ShotDetailsDialog*)> close;
};

// Makes typeNote public, so the lambdas in the case table, which are not members, can call it
// after their cast.
class ShotDialogCloseTest : public ShotDialogTest, public ::testing::WithParamInterface<CloseCase> {
 public:
  using ShotDialogTest::typeNote;
};

TEST_P(ShotDialogCloseTest, CompletesWithNothing) {
  auto task = open(newShot());
  // With each row chosen, Done could return a full record, so std::nullopt proves that leaving
  // drops the choices.
  for (Row r : {Row::shotType, Row::difficulty, Row::percent, Row::turn}) tap(r, 1);
  GetParam().close(*this, dialog());
  EXPECT_EQ(QCoro::waitFor(task), std::nullopt);
  EXPECT_FALSE(root.navigator().canPop());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ShotDialogCloseTest,
    ::testing::Values(
        CloseCase{"cancel",
                  [](ShotDialogTest&, ShotDetailsDialog* d) {
                    QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
                  }},
        CloseCase{"escapeOnASegment",
                  [](ShotDialogTest&, ShotDetailsDialog* d) {
                    QTest::keyClick(d->row(Row::turn)->segments().at(0), Qt::Key_Escape);
                  }},
        CloseCase{"escapeWhileTypingANote",
                  [](ShotDialogTest& t, ShotDetailsDialog* d) {
                    // The cast holds because this table is instantiated for ShotDialogCloseTest
                    // alone. Escape then meets an editor with unsaved text.
                    static_cast<ShotDialogCloseTest&>(t).typeNote(QStringLiteral("half"));
                    QTest::keyClick(d->noteField()->editor(), Qt::Key_Escape);
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShotDialogTest, CtrlEnterPressesDoneOnlyWhileItIsEnabled) {
  auto task = open(newShot());
  typeNote(QStringLiteral("note"));
  QPlainTextEdit* editor = dialog()->noteField()->editor();
  // No row is chosen yet, so Done is disabled. The editor must not treat the shortcut as a plain
  // Return either.
  QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
  settle();
  ASSERT_NE(dialog(), nullptr) << "Done is disabled: nothing happens";
  EXPECT_FALSE(task.isReady());
  EXPECT_EQ(editor->toPlainText(), QStringLiteral("note")) << "no line break either";
  for (Row r : {Row::shotType, Row::difficulty, Row::percent}) tap(r, 2);
  tap(Row::turn, 1);
  // Key_Enter with KeypadModifier is the keypad's Enter, a different key from the Return above. It
  // goes to the focus widget, which after the taps is no longer the editor, so the shortcut has to
  // work from outside the note too.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter,
                  Qt::ControlModifier | Qt::KeypadModifier);
  const std::optional<ShotRecord> shot = QCoro::waitFor(task);
  ASSERT_TRUE(shot.has_value());
  EXPECT_EQ(shot->note, QStringLiteral("note"));
  EXPECT_EQ(shot->scorePercent, 50);
}

TEST_F(ShotDialogTest, AClickOutsideTheNoteFieldTakesTheFocusAway) {
  auto task = open(newShot());
  typeNote(QStringLiteral("x"));
  QPlainTextEdit* editor = dialog()->noteField()->editor();
  ASSERT_TRUE(editor->hasFocus());
  // One click both selects the segment and takes the focus from the editor. The focus lands on the
  // dialog itself, not on the clicked row, whereas Tab stops at the row.
  tap(Row::difficulty, 1);
  EXPECT_FALSE(editor->hasFocus());
  EXPECT_TRUE(dialog()->hasFocus());
  EXPECT_EQ(dialog()->row(Row::difficulty)->selectedIndex(), 1);
  QTest::mouseClick(editor->viewport(), Qt::LeftButton);
  EXPECT_TRUE(editor->hasFocus());
  QTest::mouseClick(dialog()->titleLabel(), Qt::LeftButton);
  EXPECT_FALSE(editor->hasFocus());
}

// Keyboard only: the dialog opens on its first row; a row is one Tab stop whose arrows move the
// choice (never out of the row) and whose Space takes the segment under the ring; Ctrl+Enter
// finishes.
TEST_F(ShotDialogTest, TheKeyboardAloneFillsTheDialog) {
  auto task = open(newShot());
  const auto press = [](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); };
  ASSERT_EQ(QApplication::focusWidget(), dialog()->row(Row::shotType));
  press(Qt::Key_Right);
  EXPECT_EQ(selectedIndices(), (std::vector<int>{1, -1, -1, -1})) << "from none, Right takes the second";
  press(Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), dialog()->row(Row::difficulty));
  press(Qt::Key_Space);
  EXPECT_EQ(dialog()->row(Row::difficulty)->selectedIndex(), 0) << "Space takes the first when none is chosen";
  for (Qt::Key key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Left}) press(key);
  EXPECT_EQ(dialog()->row(Row::difficulty)->selectedIndex(), 2);
  press(Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), dialog()->row(Row::percent));
  // Eight presses are more than the row has steps: the first goes from none to 1, the fifth
  // reaches 5 and the rest must stay there. Wrapping round would end on another segment.
  for (int i = 0; i < 8; ++i) press(Qt::Key_Right);
  EXPECT_EQ(QApplication::focusWidget(), dialog()->row(Row::percent)) << "arrows stay in the row";
  EXPECT_EQ(dialog()->row(Row::percent)->selectedIndex(), 5);
  press(Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), dialog()->row(Row::turn));
  press(Qt::Key_Left);  // in-turn, the first
  press(Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), dialog()->noteField()->editor());
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ok"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
  const std::optional<ShotRecord> shot = QCoro::waitFor(task);
  ASSERT_TRUE(shot.has_value());
  EXPECT_EQ(shot->shotCategory, QStringLiteral("guard"));
  EXPECT_EQ(shot->difficulty, 3);
  // The arrows stopped on the dash, so the row counts as filled but stores no percent.
  EXPECT_FALSE(shot->scorePercent.has_value());
  EXPECT_EQ(shot->turn, QStringLiteral("in"));
  EXPECT_EQ(shot->note, QStringLiteral("ok"));
}

// Opened from the keyboard, the dialog shows the ring on the chosen segment of the focused row;
// Tab and Shift+Tab visit each row once, then the note and the two buttons.
TEST_F(ShotDialogTest, EachRowIsOneTabStopWithTheRingOnItsChoice) {
  auto* opener = new QPushButton(QStringLiteral("Next shot"), root.navigator().currentRoute()->view());
  opener->show();
  // Declared outside the click handler and captured by reference, so the task outlives the click
  // and can be awaited at the end; empty until the handler has run.
  std::optional<QCoro::Task<std::optional<ShotRecord>>> task;
  const ShotRecord stored = storedShot(
      R"({"gameId":"g1","endNumber":2,"shotNumber":5,"team":"yellow","shotCategory":"tap",)"
      R"("difficulty":2,"scorePercent":75,"turn":"out"})");
  QObject::connect(opener, &QPushButton::clicked, [&] {
    ShotDetailsDialogOptions options = newShot();
    options.existingShot = stored;
    task.emplace(showShotDetailsDialog(root.navigator(), options));
  });
  opener->setFocus(Qt::TabFocusReason);
  QTest::keyClick(opener, Qt::Key_Space);
  settle();
  ASSERT_NE(dialog(), nullptr);
  shot_dialog::SegmentedRow* type = dialog()->row(Row::shotType);
  ASSERT_EQ(QApplication::focusWidget(), type);
  // The segment's rectangle is inset by 1, moved into root coordinates and grown by 3.5, so the
  // ring lies 2.5 outside the widget's edge. A 40 x 30 segment at x = 100 gives a 38 x 28 box from
  // 101 and a 45 x 35 ring from 97.5.
  const auto ringAround = [this](QWidget* segment) {
    const QRectF box = QRectF(segment->rect()).adjusted(1, 1, -1, -1).translated(segment->mapTo(&root, QPoint()));
    return box.adjusted(-3.5, -3.5, 3.5, 3.5);
  };
  EXPECT_EQ(root.focusRing().ringRect(), ringAround(type->segments().at(2)));
  QTest::keyClick(type, Qt::Key_Left);
  EXPECT_EQ(type->selectedIndex(), 1);
  EXPECT_EQ(root.focusRing().ringRect(), ringAround(type->segments().at(1))) << "the ring follows the choice";

  const std::vector<QWidget*> stops{type,
                                    dialog()->row(Row::difficulty),
                                    dialog()->row(Row::percent),
                                    dialog()->row(Row::turn),
                                    dialog()->noteField()->editor(),
                                    dialog()->cancelButton(),
                                    dialog()->doneButton()};
  // Seven presses over seven stops bring the focus back to the type row, so the second direction
  // needs no reset. Each list has eight entries: the start and one for each press.
  for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
    std::vector<QWidget*> visited{QApplication::focusWidget()};
    for (std::size_t i = 0; i < stops.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), key);
      visited.push_back(QApplication::focusWidget());
    }
    std::vector<QWidget*> expected{type};
    if (key == Qt::Key_Tab) {
      expected.insert(expected.end(), stops.begin() + 1, stops.end());
    } else {
      // From rbegin() to rend() - 1 the stops run backwards without the type row: Done, Cancel,
      // note, turn, percent, difficulty. The type row is already in front and is added again
      // below.
      expected.insert(expected.end(), stops.rbegin(), stops.rend() - 1);
    }
    expected.push_back(type);
    EXPECT_EQ(visited, expected) << (key == Qt::Key_Tab ? "Tab" : "Shift+Tab");
  }
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  settle();
  ASSERT_TRUE(task.has_value());
  EXPECT_EQ(QCoro::waitFor(*task), std::nullopt);
}

struct TitleCase {
  const char* name;
  const char* language;
  bool editing;
  const char* title;
  const char* typeLabel;
};

class ShotDialogTitleTest : public ShotDialogTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(ShotDialogTitleTest, ReadsInTheInterfaceLanguage) {
  const TitleCase& c = GetParam();
  useLanguage(c.language);
  ShotDetailsDialogOptions options = newShot();
  // A default record is enough: having a stored shot at all switches the title from the numbered
  // form to the edit form.
  if (c.editing) options.existingShot = ShotRecord{};
  auto task = open(options);
  EXPECT_EQ(dialog()->titleLabel()->text(), QString::fromUtf8(c.title));
  EXPECT_EQ(segment(Row::shotType, 0)->text(), QString::fromUtf8(c.typeLabel));
  QTest::mouseClick(dialog()->cancelButton(), Qt::LeftButton);
  EXPECT_EQ(QCoro::waitFor(task), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, ShotDialogTitleTest,
    ::testing::Values(TitleCase{"englishNew", "en", false, "Shot #7", "Draw"},
                      TitleCase{"russianNew", "ru", false, "Бросок #7", "Draw"},
                      TitleCase{"englishEdit", "en", true, "Edit", "Draw"},
                      TitleCase{"russianEdit", "ru", true, "Редактировать", "Draw"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShotDialogTest, ProgressSegmentsEaseToTheirColourWhenAnimationsAreOn) {
  motion::setAnimationsEnabled(true);
  auto task = open(newShot());
  // Turn is the last row, yet its tap lights segment 0: the strip fills from the front by the
  // number of choices, not by which row was chosen.
  tap(Row::turn, 0);
  shot_dialog::ProgressStrip* strip = dialog()->progressStrip();
  EXPECT_LT(strip->litValue(0), 1.0) << "not lit at once";
  EXPECT_TRUE(::brumora::test::waitUntil([strip] { return strip->litValue(0) == 1.0; }, std::chrono::milliseconds(3000)));
  EXPECT_EQ(strip->litValue(1), 0.0);
  motion::setAnimationsEnabled(false);
  tap(Row::shotType, 0);
  EXPECT_EQ(strip->litValue(1), 1.0) << "instant when animations are off";
  QTest::mouseClick(dialog()->cancelButton(), Qt::LeftButton);
  (void)QCoro::waitFor(task);
}

TEST_F(ShotDialogTest, ALowWindowScrollsTheContentAndTheButtonsKeepTheirThirds) {
  auto task = open(newShot());
  auto* scroll = dialog()->findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << "a tall window shows it all";
  const int cancel = dialog()->cancelButton()->width();
  const int done = dialog()->doneButton()->width();
  // Cancel takes one third of the button row and Done two. Rounding may cost 2 pixels: 100 allows
  // 198 to 202.
  EXPECT_NEAR(done, 2 * cancel, 2);
  const auto& segments = dialog()->row(Row::percent)->segments();
  for (auto* s : segments) EXPECT_NEAR(s->width(), segments.front()->width(), 1);

  QPlainTextEdit* note = dialog()->noteField()->editor();
  note->setPlainText(QStringLiteral("first\nsecond"));
  settle();
  EXPECT_EQ(note->verticalScrollBar()->maximum(), 0) << "two lines show whole";
  note->setPlainText(QStringLiteral("first\nsecond\nthird"));
  settle();
  EXPECT_GT(note->verticalScrollBar()->maximum(), 0) << "a third line scrolls";

  root.resize(900, 420);
  settle();
  EXPECT_LE(route()->surface()->height(), 420);
  EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
  scroll->ensureWidgetVisible(dialog()->doneButton());
  settle();
  QTest::mouseClick(dialog()->cancelButton(), Qt::LeftButton);
  EXPECT_EQ(QCoro::waitFor(task), std::nullopt);
}

}  // namespace
}  // namespace brumora::test
