/*
 * Checks the new-tournament sheet on two levels. The first tests call the form and its helper
 * functions directly, without a window, and cover colours, trimming, the refusal of a blank name
 * and the initial. The later ones type and click in the real sheet inside a HomeWindow and read
 * the coroutine's answer through the fixture. There a test opens the sheet first and asks for the
 * result last, once something has closed it.
 */
#include "screens/home/new_tournament_modal.h"

#include "home_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace brumora {
namespace {

using home_test::HomeWindow;
using home_test::settle;
using Side = NewTournamentForm::Side;

// ---- the sheet's rules -------------------------------------------------------------------------

struct ColorCase {
  const char* name;
  Side side;
  const char* tapped;
  // The two expected colours after one tap on a new form, which starts with red for team 1 and
  // yellow for team 2.
  const char* team1;
  const char* team2;
};

class TournamentColorTaps : public ::testing::TestWithParam<ColorCase> {};

// Two rules are covered. Tapping the other side's colour swaps the two: from red and yellow, team
// 1 taps yellow and team 2 gets red. Tapping a free colour such as blue changes the tapped side
// alone. In every case the two sides end up with different colours.
TEST_P(TournamentColorTaps, ColoursStayApartAndSwapWhenTheOtherSidesIsPicked) {
  const ColorCase& c = GetParam();
  NewTournamentForm form;
  form.tapColor(c.side, QString::fromLatin1(c.tapped));
  EXPECT_EQ(form.team1Color, QString::fromLatin1(c.team1));
  EXPECT_EQ(form.team2Color, QString::fromLatin1(c.team2));
}

INSTANTIATE_TEST_SUITE_P(
    Rules, TournamentColorTaps,
    ::testing::Values(ColorCase{"team1TakesTeam2sYellow", Side::team1, "yellow", "yellow", "red"},
                      ColorCase{"team2TakesTeam1sRed", Side::team2, "red", "yellow", "red"},
                      ColorCase{"team1OwnColourChangesNothing", Side::team1, "red", "red", "yellow"},
                      ColorCase{"team2OwnColourChangesNothing", Side::team2, "yellow", "red", "yellow"},
                      ColorCase{"team1FreeColour", Side::team1, "blue", "blue", "yellow"},
                      ColorCase{"team2FreeColour", Side::team2, "green", "red", "green"}),
    [](const auto& info) { return std::string(info.param.name); });

struct SubmitCase {
  const char* name;
  const char* nameText;
  const char* locationText;
  std::optional<QString> expectedName;  // none: refused
  // None means that no place is stored. In refused cases it is not looked at, since the test
  // returns earlier.
  std::optional<QString> expectedLocation;
};

class TournamentSubmit : public ::testing::TestWithParam<SubmitCase> {};

TEST_P(TournamentSubmit, TrimsAndRefusesABlankName) {
  const SubmitCase& c = GetParam();
  NewTournamentForm form;
  // The name goes through setName because that call also clears an earlier error, whereas the
  // place is a plain field without a check. The texts are read as UTF-8 because one case is
  // Cyrillic.
  form.setName(QString::fromUtf8(c.nameText));
  form.locationText = QString::fromUtf8(c.locationText);
  // The caller supplies the error text, and the form stores it in nameError when it refuses.
  const auto result = form.submit(QStringLiteral("Enter the tournament name"));
  if (!c.expectedName) {
    EXPECT_FALSE(result);
    EXPECT_EQ(form.nameError, QStringLiteral("Enter the tournament name"));
    // The error has to go as soon as the name changes, without another submit.
    form.setName(form.nameText + QStringLiteral("x"));
    EXPECT_FALSE(form.nameError);
    return;
  }
  ASSERT_TRUE(result);
  EXPECT_FALSE(form.nameError);
  EXPECT_EQ(result->name, *c.expectedName);
  // Both sides are optionals, so a place that is present but empty would fail the blank cases,
  // which expect none.
  EXPECT_EQ(result->location, c.expectedLocation);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, TournamentSubmit,
    ::testing::Values(SubmitCase{"emptyName", "", "Sochi", std::nullopt, std::nullopt},
                      SubmitCase{"blankName", "   \t ", "", std::nullopt, std::nullopt},
                      SubmitCase{"trimmedBoth", "  Cup  ", "  Sochi ", QStringLiteral("Cup"), QStringLiteral("Sochi")},
                      SubmitCase{"blankPlaceIsNone", "Cup", "    ", QStringLiteral("Cup"), std::nullopt},
                      SubmitCase{"emptyPlaceIsNone", "Кубок", "", QStringLiteral("Кубок"), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The first half submits a form with nothing but a name, to pin the defaults. The second half
// turns a finished result into the stored record.
TEST(TournamentRules, UntouchedDefaultsAndTheStoredRecord) {
  NewTournamentForm form;
  form.setName(QStringLiteral("Cup"));
  const auto result = form.submit({});
  ASSERT_TRUE(result);
  EXPECT_DOUBLE_EQ(result->buttonRadiusFeet, 1.6);
  EXPECT_EQ(result->team1Color, QStringLiteral("red"));
  EXPECT_EQ(result->team2Color, QStringLiteral("yellow"));
  EXPECT_FALSE(result->trackedTeamName);
  // The radius and the two colours become the tournament's defaults, which later prefill the
  // new-game sheet. The id is not part of the result and is passed in separately.
  const Tournament t = tournamentFromResult(
      NewTournamentResult{.name = "Cup", .location = QStringLiteral("Sochi"), .trackedTeamName = QStringLiteral("Ice"),
                          .buttonRadiusFeet = 2.0, .team1Color = "blue", .team2Color = "green"},
      QStringLiteral("id1"), DateTime::local(2026, 1, 2));
  EXPECT_EQ(t.id, QStringLiteral("id1"));
  EXPECT_EQ(t.location, QStringLiteral("Sochi"));
  EXPECT_EQ(t.trackedTeamName, QStringLiteral("Ice"));
  EXPECT_DOUBLE_EQ(t.defaultButtonRadiusFeet, 2.0);
  EXPECT_EQ(t.defaultTeam1Color, QStringLiteral("blue"));
  EXPECT_EQ(t.defaultTeam2Color, QStringLiteral("green"));
}

struct InitialCase {
  const char* name;
  QString input;
  QString initial;
};
class TournamentInitials : public ::testing::TestWithParam<InitialCase> {};
// The initial is a whole visible character, not one QChar. The trophy takes two UTF-16 units, and
// the flag consists of two code points with four units, so cutting after the first unit would
// leave a broken character. An empty name falls back to "T".
TEST_P(TournamentInitials, FirstCharacterWholeAndUpperCased) {
  EXPECT_EQ(tournamentInitial(GetParam().input), GetParam().initial);
}
INSTANTIATE_TEST_SUITE_P(
    Rules, TournamentInitials,
    ::testing::Values(InitialCase{"lowerCase", QStringLiteral("winter cup"), QStringLiteral("W")},
                      InitialCase{"cyrillic", QStringLiteral("кубок"), QStringLiteral("К")},
                      InitialCase{"emoji", QStringLiteral("🏆 Cup"), QStringLiteral("🏆")},
                      InitialCase{"flagEmoji", QStringLiteral("🇷🇺 Open"), QStringLiteral("🇷🇺")},
                      InitialCase{"empty", QString(), QStringLiteral("T")}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the sheet itself ----------------------------------------------------------------------------

class NewTournamentSheet : public ::testing::Test {
 protected:
  // Opens the sheet with two available teams and returns it, or null if it is not on the current
  // page. The hook answers the question for a tracked team; tests that never touch the team box
  // leave it empty.
  NewTournamentModal* open(PickTeamHook pick = {}) {
    w.open();
    NewTournamentModalArgs args{.availableTeams = {home_test::team("Ice"), home_test::team("Fire")},
                                .pickTeam = std::move(pick)};
    // The task is kept in the fixture, because it stays unfinished for as long as the sheet is
    // open.
    task = std::make_unique<QCoro::Task<std::optional<NewTournamentResult>>>(
        NewTournamentModal::show(w.root().navigator(), std::move(args)));
    settle();
    return w.currentPage()->findChild<NewTournamentModal*>();
  }
  // waitFor would block on a sheet that is still open, so an unfinished task is reported as a
  // failure and gives none. The check is an EXPECT because a fatal assertion is not allowed in a
  // function that returns a value.
  std::optional<NewTournamentResult> result() {
    settle();
    EXPECT_TRUE(task->isReady());
    return task->isReady() ? QCoro::waitFor(*task) : std::nullopt;
  }
  HomeWindow w;
  std::unique_ptr<QCoro::Task<std::optional<NewTournamentResult>>> task;
};

TEST_F(NewTournamentSheet, ABlankNameShowsTheErrorUntilTypingAndTheSheetStaysOpen) {
  NewTournamentModal* sheet = open();
  ASSERT_NE(sheet, nullptr);
  // The name field has the focus from the start, so the user can type at once.
  EXPECT_TRUE(sheet->nameField()->hasFocus());
  QTest::keyClicks(sheet->nameField(), QStringLiteral("   "));
  QTest::mouseClick(sheet->createButton(), Qt::LeftButton);
  settle();
  // An unfinished task is the sign that the sheet is still open after the refusal.
  EXPECT_FALSE(task->isReady());
  EXPECT_TRUE(sheet->nameErrorLabel()->isVisible());
  EXPECT_EQ(sheet->nameErrorLabel()->text(), QStringLiteral("Enter the tournament name"));
  QTest::keyClicks(sheet->nameField(), QStringLiteral("C"));
  EXPECT_FALSE(sheet->nameErrorLabel()->isVisible());
}

// Enter in either field presses "Create tournament".
TEST_F(NewTournamentSheet, EnterInAFieldCreates) {
  NewTournamentModal* sheet = open();
  ASSERT_NE(sheet, nullptr);
  // setFocus on the place field takes effect only in an active window, so activation is awaited
  // first.
  w.root().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w.root()));
  QTest::keyClick(sheet->nameField(), Qt::Key_Return);
  settle();
  EXPECT_FALSE(task->isReady()) << "a blank name is refused";
  EXPECT_TRUE(sheet->nameErrorLabel()->isVisible());
  QTest::keyClicks(sheet->nameField(), QStringLiteral("Cup"));
  sheet->locationField()->setFocus(Qt::TabFocusReason);
  QTest::keyClicks(sheet->locationField(), QStringLiteral("Rink"));
  // The Enter key of the number pad has its own key code, different from Key_Return, so both are
  // tried: Return in the name field and Enter in the place field.
  QTest::keyClick(sheet->locationField(), Qt::Key_Enter, Qt::KeypadModifier);
  const std::optional<NewTournamentResult> created = result();
  ASSERT_TRUE(created);
  EXPECT_EQ(created->name, QStringLiteral("Cup"));
  EXPECT_EQ(created->location, QStringLiteral("Rink"));
}

TEST_F(NewTournamentSheet, TrimmedTextsPickedTeamAndFoldedIceSettingsComeBack) {
  std::vector<TrackedTeamQuestion> asked;
  // Answers the team question at once and records what was asked. The record is captured by
  // reference, so it has to live until the sheet is done with the hook.
  NewTournamentModal* sheet = open([&](TrackedTeamQuestion pick) -> QCoro::Task<std::optional<QString>> {
    asked.push_back(pick);
    co_return QStringLiteral("Ice");
  });
  QTest::keyClicks(sheet->nameField(), QStringLiteral("  Winter Cup "));
  QTest::keyClicks(sheet->locationField(), QStringLiteral("  Sochi  "));
  QTest::mouseClick(sheet->teamBox(), Qt::LeftButton, {}, QPoint(30, 20));
  settle();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].classicTeams.size(), 2u);
  EXPECT_EQ(asked[0].title, QStringLiteral("My team for stats"));
  // Nothing is tracked yet, so the question carries no current team.
  EXPECT_FALSE(asked[0].currentName);
  EXPECT_EQ(sheet->teamBox()->valueText(), QStringLiteral("Ice"));
  EXPECT_TRUE(sheet->teamBox()->clearButton()->isVisible());

  EXPECT_FALSE(sheet->iceBox()->isVisible());
  QTest::mouseClick(sheet->iceHeader(), Qt::LeftButton);
  ASSERT_TRUE(sheet->iceBox()->isVisible());
  // The box has to be unfolded before its controls can be clicked. Index 2 is 2.0 ft among the
  // radius segments and blue among the dots.
  QTest::mouseClick(sheet->radiusSegments()[2], Qt::LeftButton);
  QTest::mouseClick(sheet->colorDots(Side::team1)[2], Qt::LeftButton);  // blue
  // Folding the box again only hides it; both choices have to be in the result.
  QTest::mouseClick(sheet->iceHeader(), Qt::LeftButton);
  EXPECT_FALSE(sheet->iceBox()->isVisible());
  QTest::mouseClick(sheet->createButton(), Qt::LeftButton);
  const auto r = result();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->name, QStringLiteral("Winter Cup"));
  EXPECT_EQ(r->location, QStringLiteral("Sochi"));
  EXPECT_EQ(r->trackedTeamName, QStringLiteral("Ice"));
  EXPECT_DOUBLE_EQ(r->buttonRadiusFeet, 2.0);
  EXPECT_EQ(r->team1Color, QStringLiteral("blue"));
  EXPECT_EQ(r->team2Color, QStringLiteral("yellow"));
}

TEST_F(NewTournamentSheet, TheClearButtonDropsTheTeamAndAClosedPickerKeepsIt) {
  int calls = 0;
  // The first call picks Fire, the second returns none, as a picker closed without a choice does.
  NewTournamentModal* sheet = open([&](TrackedTeamQuestion) -> QCoro::Task<std::optional<QString>> {
    ++calls;
    if (calls == 1) co_return QStringLiteral("Fire");
    co_return std::nullopt;
  });
  QTest::mouseClick(sheet->teamBox(), Qt::LeftButton, {}, QPoint(30, 20));
  settle();
  QTest::mouseClick(sheet->teamBox(), Qt::LeftButton, {}, QPoint(30, 20));
  settle();
  // The second, empty answer leaves Fire in place. Only the clear button removes the team, and the
  // form follows without a settle.
  EXPECT_EQ(sheet->form().trackedTeam, QStringLiteral("Fire"));
  QTest::mouseClick(sheet->teamBox()->clearButton(), Qt::LeftButton);
  EXPECT_FALSE(sheet->form().trackedTeam);
  EXPECT_FALSE(sheet->teamBox()->clearButton()->isVisible());
  QTest::keyClicks(sheet->nameField(), QStringLiteral("Cup"));
  QTest::mouseClick(sheet->createButton(), Qt::LeftButton);
  const auto r = result();
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->trackedTeamName);
}

TEST_F(NewTournamentSheet, ClosingWithoutCreateGivesNothing) {
  NewTournamentModal* sheet = open();
  QTest::keyClicks(sheet->nameField(), QStringLiteral("Cup"));
  // Closes the sheet from outside, without the create button. The typed name is valid but must not
  // come back, and result also checks that the task has really ended.
  w.root().navigator().maybePop();
  EXPECT_FALSE(result());
}

}  // namespace
}  // namespace brumora
