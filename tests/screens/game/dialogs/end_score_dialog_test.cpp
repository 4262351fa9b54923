/*
 * Operates the end score dialog with clicks and keys and checks the score it hands back. A test
 * opens the dialog through open(), which returns a pending task, works on the visible body, closes
 * the dialog and only then waits for the task. Saving gives a score, while cancelling, tapping
 * outside or pressing Escape gives an empty result. The parameterised suites reuse the same
 * fixture, except the one for the starting choice, which calls a plain function. Other tests
 * measure the points list and the dialog's layout and save screenshots.
 */
#include "screens/game/dialogs/end_score_dialog.h"

#include "game_dialog_fixture.h"
#include "tutorial/tutorial_anchors.h"
#include "tutorial/tutorial_target.h"
#include "ui/card.h"
#include "support/event_loop.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QPainter>
#include <QRadioButton>

namespace brumora {
namespace {

using test::GameDialogFixture;
using test::settle;

// Waiting for the task before something has closed the dialog would not return, so each test
// saves, dismisses or pops first.
class EndScoreDialogTest : public GameDialogFixture {
 protected:
  // The defaults agree with score() and expectScore(), which fix the game at g1 and the end at 3.
  // A test that opens another end cannot use expectScore().
  QCoro::Task<std::optional<EndScore>> open(std::optional<EndScore> stored = std::nullopt,
                                            std::int64_t end = 3) {
    return showEditScoreDialog(root.navigator(), {.endNumber = end,
                                                  .storedScore = stored,
                                                  .gameId = QStringLiteral("g1"),
                                                  .redName = QStringLiteral("Polar Bears"),
                                                  .yellowName = QStringLiteral("Ice Foxes")});
  }
  // Looked up anew on each call, so a test that opens several dialogs in turn gets the current
  // one.
  EndScoreDialogBody* body() const { return find<EndScoreDialogBody>({}); }
  void choose(EndScoreSide side) { click(body()->sideButton(side)); }
  // Steps until the shown number matches, so points must be a value in the list. Down on the last
  // entry changes nothing, and asking for more than the list holds would loop for ever.
  void choosePoints(int points) {
    QComboBox* box = body()->pointsBox();
    // The drop-down is driven from the keyboard as a user would without opening its list.
    box->setFocus();
    while (box->currentText().toInt() < points) QTest::keyClick(box, Qt::Key_Down);
    while (box->currentText().toInt() > points) QTest::keyClick(box, Qt::Key_Up);
  }
  static EndScore score(std::int64_t red, std::int64_t yellow) {
    return {.gameId = QStringLiteral("g1"), .endNumber = 3, .redScore = red, .yellowScore = yellow};
  }
  // Returns void because ASSERT_TRUE needs that. A missing score ends only this helper, and the
  // calling test carries on.
  static void expectScore(const std::optional<EndScore>& s, std::int64_t red, std::int64_t yellow) {
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->gameId, QStringLiteral("g1"));
    EXPECT_EQ(s->endNumber, 3);
    EXPECT_EQ(s->redScore, red);
    EXPECT_EQ(s->yellowScore, yellow);
  }
};

// No dialog is involved here: a stored score goes in, and the side and points to open with come
// out.
struct StartCase {
  const char* name;
  std::optional<EndScore> stored;
  EndScoreChoice expected;
};

class EndScoreStartTest : public ::testing::TestWithParam<StartCase> {};

// Red is looked at first, so 2:5 opens on red with 2. A new or blank end still carries 1 point,
// which is what a side shows when it is first picked.
TEST_P(EndScoreStartTest, PicksTheScoringSide) {
  EXPECT_EQ(endScoreStartChoice(GetParam().stored), GetParam().expected);
}

// A free function, so that the case lists outside the fixture can call it. Its game and end differ
// from those open() asks for, so expectScore() also shows that a saved score takes both from the
// request and not from the stored score.
EndScore stored(std::int64_t red, std::int64_t yellow) {
  return {.gameId = QStringLiteral("g"), .endNumber = 1, .redScore = red, .yellowScore = yellow};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EndScoreStartTest,
    ::testing::Values(StartCase{"newEnd", std::nullopt, {EndScoreSide::blank, 1}},
                      StartCase{"storedBlank", stored(0, 0), {EndScoreSide::blank, 1}},
                      StartCase{"yellowThree", stored(0, 3), {EndScoreSide::yellow, 3}},
                      StartCase{"redTwo", stored(2, 0), {EndScoreSide::red, 2}},
                      StartCase{"bothAboveZeroOpensOnRed", stored(2, 5), {EndScoreSide::red, 2}},
                      StartCase{"aboveEightIsKept", stored(0, 11), {EndScoreSide::yellow, 11}}),
    [](const auto& info) { return std::string(info.param.name); });

// The open points list shows every value the window has room for, without scroll arrows.
struct PointsListCase {
  const char* name;
  QSize window;
  Brightness brightness;
};
// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// base beside the one from the fixture.
class EndScorePointsListTest : public EndScoreDialogTest,
                               public ::testing::WithParamInterface<PointsListCase> {};

TEST_P(EndScorePointsListTest, OpenListShowsEveryValueThatFits) {
  const PointsListCase& c = GetParam();
  theme.apply(c.brightness);
  root.resize(c.window);
  settle();
  // A stored 2:0 opens on red, so the points box is visible at once; a new end would hide it.
  auto task = open(score(2, 0));
  QComboBox* box = body()->pointsBox();
  ASSERT_TRUE(box->isVisible());
  box->showPopup();
  QAbstractItemView* list = box->view();
  // The list opens in a window of its own, so its rows are measured only once it is visible and
  // events have settled.
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(list->isVisible()); }));
  settle();
  // Rows are compared with the list in viewport coordinates and with the main window in global
  // ones, because the two are separate windows.
  const QRect shown = list->viewport()->rect();
  const QRect window(root.mapToGlobal(QPoint(0, 0)), root.size());
  int whole = 0;
  for (int i = 0; i < box->count(); ++i) {
    const QRect row = list->visualRect(list->model()->index(i, 0));
    const bool inList = row.top() >= shown.top() && row.bottom() <= shown.bottom();
    const QPoint top = list->viewport()->mapToGlobal(QPoint(0, row.top()));
    // The last pixel row is top + height - 1, the same convention as QRect::bottom().
    const bool inWindow = top.y() >= window.top() && top.y() + row.height() - 1 <= window.bottom();
    EXPECT_TRUE(inList && inWindow) << "value " << i + 1 << " is cut though the window has room";
    whole += inList && inWindow ? 1 : 0;
  }
  // Every value must be whole, not just those that happen to be scrolled into view.
  EXPECT_EQ(whole, box->count());
  // It opens beside its box, into the room below (or above), and leaves the box in sight.
  const QRect boxArea(box->mapToGlobal(QPoint(0, 0)), box->size());
  const QRect listArea(list->window()->mapToGlobal(QPoint(0, 0)), list->window()->size());
  EXPECT_FALSE(listArea.intersects(boxArea));
  for (QWidget* w : list->window()->findChildren<QWidget*>()) {
    // The scroll arrows are a private Qt class, so they can only be recognised by class name.
    if (qstrcmp(w->metaObject()->className(), "QComboBoxPrivateScroller") == 0) {
      EXPECT_FALSE(w->isVisible()) << "a scroll arrow";
    }
  }
  // build/tests/screens/game/dialogs/screens/end_score_points_<case>.png: the window with the list.
  QImage image = root.grab().toImage();
  {
    // Grabbing the main window leaves out the list, which is a separate window, so it is painted
    // in at its place. The inner block ends the painter before the image is saved.
    QPainter p(&image);
    QWidget* popup = list->window();
    p.drawPixmap(root.mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
  }
  const QString dir = QDir::current().filePath(QStringLiteral("screens"));
  QDir().mkpath(dir);
  image.save(dir + QStringLiteral("/end_score_points_%1.png").arg(QLatin1String(c.name)));
  box->hidePopup();
  // The theme goes back to light, since the dark case has changed it.
  theme.apply(Brightness::light);
  pressEscape();
  // Escape closes the dialog without a score, which also lets the task finish.
  EXPECT_FALSE(QCoro::waitFor(task).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Windows, EndScorePointsListTest,
    ::testing::Values(PointsListCase{"light_800x600", {800, 600}, Brightness::light},
                      PointsListCase{"dark_1280x800", {1280, 800}, Brightness::dark}),
    [](const auto& info) { return std::string(info.param.name); });

// A blank end is a real result: saving returns 0:0, not an empty value.
TEST_F(EndScoreDialogTest, NewEndOpensBlankWithoutPointsAndSavesNil) {
  auto task = open();
  ASSERT_NE(body(), nullptr);
  EXPECT_TRUE(body()->sideButton(EndScoreSide::blank)->isChecked());
  EXPECT_FALSE(body()->pointsRow()->isVisible());
  EXPECT_EQ(find<QLabel>(QStringLiteral("dialogTitle"))->text(), QStringLiteral("Счёт энда 3"));
  clickButton(QStringLiteral("Сохранить"));
  expectScore(QCoro::waitFor(task), 0, 0);
}

// The points belong to the dialog and not to a side, so switching sides moves the 3 across and
// leaves the other team at 0.
TEST_F(EndScoreDialogTest, CorrectingYellowThreeToRedSavesThreeNil) {
  auto task = open(score(0, 3));
  EXPECT_TRUE(body()->sideButton(EndScoreSide::yellow)->isChecked());
  EXPECT_TRUE(body()->pointsRow()->isVisible());
  EXPECT_EQ(body()->pointsBox()->currentText(), QStringLiteral("3"));
  choose(EndScoreSide::red);
  clickButton(QStringLiteral("Сохранить"));
  expectScore(QCoro::waitFor(task), 3, 0);
}

// Blank only hides the points row. The 4 is still there when red is picked again, and it then
// moves to yellow.
TEST_F(EndScoreDialogTest, PointsSurviveABlankEndInBetween) {
  auto task = open();
  choose(EndScoreSide::red);
  EXPECT_TRUE(body()->pointsRow()->isVisible());
  choosePoints(4);
  choose(EndScoreSide::blank);
  EXPECT_FALSE(body()->pointsRow()->isVisible());
  choose(EndScoreSide::red);
  EXPECT_EQ(body()->pointsBox()->currentText(), QStringLiteral("4"));
  choose(EndScoreSide::yellow);
  clickButton(QStringLiteral("Сохранить"));
  expectScore(QCoro::waitFor(task), 0, 4);
}

// The 5 is still held behind the hidden row, but a blank side must save 0:0.
TEST_F(EndScoreDialogTest, SavingWhileBlankGivesNilWhateverThePoints) {
  auto task = open(score(5, 0));
  choose(EndScoreSide::blank);
  clickButton(QStringLiteral("Сохранить"));
  expectScore(QCoro::waitFor(task), 0, 0);
}

// A stored value within 1 to 8 adds no entry to the list. The extra Down at 8 checks that the
// selection neither wraps round nor goes past the end.
TEST_F(EndScoreDialogTest, OffersOneToEight) {
  auto task = open(score(0, 1));
  QComboBox* box = body()->pointsBox();
  ASSERT_EQ(box->count(), 8);
  EXPECT_EQ(box->itemText(0), QStringLiteral("1"));
  EXPECT_EQ(box->itemText(7), QStringLiteral("8"));
  choosePoints(8);
  QTest::keyClick(box, Qt::Key_Down);
  clickButton(QStringLiteral("Сохранить"));
  expectScore(QCoro::waitFor(task), 0, 8);
}

// A stored score the dialog would not write itself (an import, another device) is saved back as
// it stands unless the coach changes the side or the points.
struct EndScoreKeptCase {
  const char* name;
  EndScore stored;
  QString shownPoints;
  // Takes the base fixture because the test class is declared only after this struct; each
  // function casts to that class itself.
  void (*touch)(EndScoreDialogTest&);
  std::int64_t red;
  std::int64_t yellow;
};

// The touch functions are static and public so that the case list outside the class can take their
// addresses.
class EndScoreKeptTest : public EndScoreDialogTest,
                         public ::testing::WithParamInterface<EndScoreKeptCase> {
 public:
  static void untouched(EndScoreDialogTest&) {}
  static void sameSideAgain(EndScoreDialogTest& t) {
    // The cast holds because the running test derives from EndScoreKeptTest. It is also needed:
    // choose() is protected and can be reached here only through this class, not through the base
    // reference.
    static_cast<EndScoreKeptTest&>(t).choose(EndScoreSide::red);
  }
  static void redThenYellow(EndScoreDialogTest& t) {
    auto& self = static_cast<EndScoreKeptTest&>(t);
    self.choose(EndScoreSide::red);
    self.choose(EndScoreSide::yellow);
  }
  static void threePoints(EndScoreDialogTest& t) { static_cast<EndScoreKeptTest&>(t).choosePoints(3); }
};

// For a stored 2:5 the dialog shows red with 2, which on its own would save as 2:0. Left alone, or
// with red clicked again, it must still save 2:5. Changing the points to 3 makes it an ordinary
// choice, so yellow's 5 is dropped and 3:0 is saved.
TEST_P(EndScoreKeptTest, SavesWhatTheCoachLeftAsStored) {
  const EndScoreKeptCase& c = GetParam();
  auto task = open(c.stored);
  EXPECT_EQ(body()->pointsBox()->currentText(), c.shownPoints);
  c.touch(*this);
  clickButton(QStringLiteral("Сохранить"));
  expectScore(QCoro::waitFor(task), c.red, c.yellow);
}

INSTANTIATE_TEST_SUITE_P(
    Stored, EndScoreKeptTest,
    ::testing::Values(
        EndScoreKeptCase{"elevenUntouched", stored(0, 11), QStringLiteral("11"),
                         &EndScoreKeptTest::untouched, 0, 11},
        EndScoreKeptCase{"elevenToRedAndBack", stored(0, 11),
                         QStringLiteral("11"), &EndScoreKeptTest::redThenYellow, 0, 11},
        EndScoreKeptCase{"elevenToThree", stored(0, 11), QStringLiteral("11"),
                         &EndScoreKeptTest::threePoints, 0, 3},
        EndScoreKeptCase{"bothSidesUntouched", stored(2, 5),
                         QStringLiteral("2"), &EndScoreKeptTest::untouched, 2, 5},
        EndScoreKeptCase{"bothSidesSameSideClickedAgain", stored(2, 5),
                         QStringLiteral("2"), &EndScoreKeptTest::sameSideAgain, 2, 5},
        EndScoreKeptCase{"bothSidesToThree", stored(2, 5), QStringLiteral("2"),
                         &EndScoreKeptTest::threePoints, 3, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The name label works as part of the side's button. No points are chosen, so the starting value
// of 1 is saved for yellow.
TEST_F(EndScoreDialogTest, ChoosingByTheTeamNameSelectsTheSide) {
  useLanguage("en");
  auto task = open();
  click(find<QLabel>(QStringLiteral("sideYellowName")));
  EXPECT_TRUE(body()->sideButton(EndScoreSide::yellow)->isChecked());
  clickButton(QStringLiteral("Save"));
  expectScore(QCoro::waitFor(task), 0, 1);
}

struct EndScoreDismissCase {
  const char* name;
  void (*dismiss)(EndScoreDialogTest&);
};

// These public wrappers let the lambdas in the case list reach the three ways of closing.
class EndScoreDismissTest : public EndScoreDialogTest,
                            public ::testing::WithParamInterface<EndScoreDismissCase> {
 public:
  void cancel() { clickButton(QStringLiteral("Отмена")); }
  void outside() { tapOutside(); }
  void escape() { pressEscape(); }
};

// Yellow is picked first, so there is a change that could leak out. An empty result and nothing
// left to pop show that the dialog is gone and the change dropped.
TEST_P(EndScoreDismissTest, GivesNothing) {
  auto task = open(score(2, 0));
  choose(EndScoreSide::yellow);
  GetParam().dismiss(*this);
  EXPECT_FALSE(QCoro::waitFor(task).has_value());
  EXPECT_FALSE(root.navigator().canPop());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, EndScoreDismissTest,
    ::testing::Values(
        EndScoreDismissCase{"cancel", [](EndScoreDialogTest& t) { static_cast<EndScoreDismissTest&>(t).cancel(); }},
        EndScoreDismissCase{"tapOutside",
                            [](EndScoreDialogTest& t) { static_cast<EndScoreDismissTest&>(t).outside(); }},
        EndScoreDismissCase{"escape", [](EndScoreDialogTest& t) { static_cast<EndScoreDismissTest&>(t).escape(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The anchor must lead to a widget inside the popup whose direct child asks for the whole card to
// be highlighted. It exists only while the dialog is open, so after the pop the lookup must give
// null.
TEST_F(EndScoreDialogTest, FramesTheWholeDialogForLessons) {
  auto task = open();
  settle();
  const TutorialAnchors& anchors = tutorialScope->anchors();
  QWidget* marked = anchors.contextOf(TutorialAnchor::endScoreDialog);
  ASSERT_NE(marked, nullptr);
  EXPECT_TRUE(popup()->view()->isAncestorOf(marked));
  auto* target = marked->findChild<TutorialTarget*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_NE(target, nullptr);
  EXPECT_TRUE(target->flags().highlightCard);
  root.navigator().pop();
  settle();
  EXPECT_EQ(anchors.contextOf(TutorialAnchor::endScoreDialog), nullptr);
  // The pop has already ended the dialog; this lets the task finish before the fixture is torn
  // down.
  QCoro::waitFor(task);
}

// 200 wide letters cannot fit, so the name must end in an ellipsis (U+2026) and the dialog must
// not grow past 560.
TEST_F(EndScoreDialogTest, LongTeamNamesAreCut) {
  auto task = showEditScoreDialog(
      root.navigator(), {.endNumber = 1, .redName = QString(200, QLatin1Char('W')), .yellowName = {}});
  settle();
  auto* name = find<QLabel>(QStringLiteral("sideRedName"));
  EXPECT_TRUE(name->text().endsWith(QChar(0x2026)));
  EXPECT_LE(popup()->surface()->width(), 560);
  root.navigator().pop();
  QCoro::waitFor(task);
}

// A new end opens on a blank end without the points row; picking a side shows the row, and the
// dialog grows to hold it whole, at every window width and in both languages. Screenshots:
// build/tests/screens/game/dialogs/screens/end_score_points_<language>_<width>.png
TEST_F(EndScoreDialogTest, TheDialogGrowsToShowThePointsOnceASideIsPicked) {
  // Six rounds in one test, so the trace names the language and width of a failing round.
  for (const char* language : {"ru", "en"}) {
    for (const int width : {420, 900, 1600}) {
      SCOPED_TRACE(std::string(language) + " " + std::to_string(width));
      useLanguage(language);
      root.resize(width, 800);
      settle();
      auto task = open();
      settle();
      ASSERT_NE(body(), nullptr);
      // The row has to start hidden, otherwise picking a side would not make the dialog grow.
      ASSERT_FALSE(body()->pointsRow()->isVisible());
      choose(EndScoreSide::red);
      settle();
      QWidget* surface = popup()->surface();
      QComboBox* box = body()->pointsBox();
      ASSERT_TRUE(box->isVisible());
      // Mapped into the surface's coordinates, so the box can be compared with the surface's own
      // rectangle.
      const QRect boxArea(box->mapTo(surface, QPoint(0, 0)), box->size());
      EXPECT_TRUE(surface->rect().contains(boxArea))
          << "points box at y " << boxArea.top() << ".." << boxArea.bottom() << " in a surface "
          << surface->height() << " high";
      // A layout short of room can squeeze the box instead of cutting it, so its height is checked
      // as well as its visible part.
      EXPECT_GE(box->height(), box->sizeHint().height());
      // The visible region is clipped by every parent, so it equals the full rectangle only if
      // nothing cuts the box.
      EXPECT_EQ(box->visibleRegion().boundingRect(), box->rect()) << "the points box is cut by the dialog";
      for (EndScoreSide side : {EndScoreSide::red, EndScoreSide::yellow, EndScoreSide::blank}) {
        // The button's parent is the whole row for that side.
        QWidget* row = body()->sideButton(side)->parentWidget();
        EXPECT_EQ(row->visibleRegion().boundingRect(), row->rect()) << "a side's row is squeezed or cut";
      }
      // language is a char pointer; the std::string makes this compare the text and not the
      // addresses.
      QPushButton* save = button(language == std::string("en") ? QStringLiteral("Save")
                                                               : QStringLiteral("Сохранить"));
      ASSERT_NE(save, nullptr);
      EXPECT_TRUE(surface->rect().contains(QRect(save->mapTo(surface, QPoint(0, 0)), save->size())));
      saveScreenshot(QStringLiteral("end_score_points_%1_%2").arg(QLatin1String(language)).arg(width));
      // After measuring, the round is finished like a real one: 3 points for red are saved as 3:0,
      // which also closes the dialog.
      choosePoints(3);
      click(save);
      expectScore(QCoro::waitFor(task), 3, 0);
      // Lets the closed dialog go away before the next round opens its own.
      settle();
    }
  }
}

}  // namespace
}  // namespace brumora
