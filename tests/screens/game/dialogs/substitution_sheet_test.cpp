/*
 * Checks substitutions in two layers: the model that keeps both sides' working lineups, and the
 * sheet driven through its real controls. Options built from small sample teams go in, and lineups
 * keyed "red" and "yellow" come out, or nothing when the sheet is closed without confirming. The
 * model tests pin down how a swap treats reserves, players who already play, unfilled positions
 * and locked sides; the sheet tests follow the same rules through drop-downs, side switches and
 * closing gestures. A sheet test opens the sheet as a coroutine task, operates it while the task
 * is suspended, and only then waits for the result.
 */
#include "screens/game/dialogs/substitution_sheet.h"

#include "game_dialog_fixture.h"
#include "screens/game/dialogs/game_dialog_parts.h"
#include "tutorial/tutorial_anchors.h"
#include "tutorial/tutorial_controller.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>

namespace brumora {
namespace {

using test::GameDialogFixture;
using test::settle;

Player player(const char* first, const char* last, std::int64_t position) {
  return {QString::fromUtf8(first), QString::fromUtf8(last), position};
}

Team team(const char* name, QList<Player> players) {
  return {.id = std::nullopt, .name = QString::fromUtf8(name), .players = std::move(players)};
}

// The first four are the starting lineup and the last two the reserves. Yan has no last name,
// which brings out the fallback to the full name and appears as an empty string in lists made by
// names().
const Team kRedSix = team("Polar Bears", {player("Ivan", "Petrov", 1), player("Oleg", "Sidorov", 2),
                                          player("Anna", "Orlova", 3), player("Max", "Volkov", 4),
                                          player("Lev", "Zaitsev", 5), player("Yan", "", 5)});
// Exactly four players leave no reserve, so this side can only trade places among those who
// already play.
const Team kYellowFour = team("Ice Foxes", {player("Eva", "Lis", 1), player("Tom", "Berg", 2),
                                            player("Kim", "Rand", 3), player("Ada", "Holm", 4)});
// The fifth player gives this side a reserve as well, and against the red six the sheet then
// offers a switch between the sides.
const Team kYellowFive = team("Ice Foxes", {player("Eva", "Lis", 1), player("Tom", "Berg", 2),
                                            player("Kim", "Rand", 3), player("Ada", "Holm", 4),
                                            player("Uma", "Frost", 5)});

// No pending lineup, lock or side to throw is set here, so the sheet begins with the starting
// players and shows red first. Tests then set the fields they are about.
SubstitutionDialogOptions options(const Team& red, const Team& yellow) {
  return {.activeRedLineup = red.startingPlayers(),
          .activeYellowLineup = yellow.startingPlayers(),
          .redTeam = red,
          .yellowTeam = yellow};
}

// Comparing by last name leaves out the first name and position number, so two records with the
// same last name look equal here.
QStringList names(const QList<Player>& players) {
  QStringList out;
  for (const Player& p : players) out << p.lastName;
  return out;
}

// The pure state first: working copies, reserves, the drop-down's entries and the swap rule.

TEST(SubstitutionModel, StartsFromPendingLineupsAndNeverChangesTheCallers) {
  SubstitutionDialogOptions o = options(kRedSix, kYellowFive);
  // Zaitsev stands in Petrov's place, so the reserves must be worked out from this pending lineup
  // and not from the active one: Petrov and Yan are left.
  const QList<Player> pending{kRedSix.players[4], kRedSix.players[1], kRedSix.players[2],
                              kRedSix.players[3]};
  o.pendingRedLineup = pending;
  SubstitutionModel model(o);
  EXPECT_EQ(names(model.currentLineup()), names(pending));
  EXPECT_EQ(names(model.reservePlayers()), (QStringList{"Petrov", ""}));
  // Puts Petrov back at index 0 of the model's own copy; the list inside the options must still
  // begin with Zaitsev.
  model.swapPlayer(0, kRedSix.players[0]);
  EXPECT_EQ(names(*o.pendingRedLineup), names(pending));
  // Yellow has no pending lineup, so its result falls back to the active one.
  EXPECT_EQ(names(model.result().at("yellow")), names(kYellowFive.startingPlayers()));
}

struct SwapCase {
  const char* name;
  int position;
  Player chosen;
  QStringList lineup;
  QStringList reserves;
};

class SubstitutionSwapTest : public ::testing::TestWithParam<SwapCase> {};

TEST_P(SubstitutionSwapTest, ChangesTheShownLineup) {
  SubstitutionModel model(options(kRedSix, kYellowFive));
  model.swapPlayer(GetParam().position, GetParam().chosen);
  EXPECT_EQ(names(model.currentLineup()), GetParam().lineup);
  EXPECT_EQ(names(model.reservePlayers()), GetParam().reserves);
}

// A reserve takes the position and the replaced player joins the reserves, while someone already
// in the lineup trades places instead. With Volkov chosen for position 0, Petrov moves to position
// 3 and the reserves stay as they were. The last case passes a Petrov whose record says 5; the
// match by name must still find him at index 0, or he would stand in the lineup twice.
INSTANTIATE_TEST_SUITE_P(
    Cases, SubstitutionSwapTest,
    ::testing::Values(
        SwapCase{"reserveIntoSecond", 1, kRedSix.players[4],
                 {"Petrov", "Zaitsev", "Orlova", "Volkov"}, {"Sidorov", ""}},
        SwapCase{"skipToLeadExchanges", 0, kRedSix.players[3],
                 {"Volkov", "Sidorov", "Orlova", "Petrov"}, {"Zaitsev", ""}},
        SwapCase{"samePlayerChangesNothing", 2, kRedSix.players[2],
                 {"Petrov", "Sidorov", "Orlova", "Volkov"}, {"Zaitsev", ""}},
        SwapCase{"matchedByNameNotRecord", 3, player("Ivan", "Petrov", 5),
                 {"Volkov", "Sidorov", "Orlova", "Petrov"}, {"Zaitsev", ""}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SubstitutionModel, ReserveChipNamesByLastNameElseFullName) {
  // Yan's last name is empty, so the full name is used, and it has to come out without a trailing
  // space.
  EXPECT_EQ(reserveChipText(AppStrings::english(), {kRedSix.players[4], kRedSix.players[5]}),
            QStringLiteral("Alternate: Zaitsev, Yan"));
}

TEST(SubstitutionModel, DropDownShowsWhoReallyPlays) {
  SubstitutionDialogOptions o = options(kRedSix, kYellowFour);
  o.activeRedLineup[2] = player("Guest", "Player", 3);  // not on the roster
  o.activeRedLineup[1] = player("Oleg", "Sidorov", 9);  // on it by name, another record
  SubstitutionModel model(o);
  // The guest is added behind the six roster players, which gives seven entries and a current
  // index of 6.
  const auto guest = model.positionChoice(2);
  ASSERT_EQ(guest.entries.size(), kRedSix.players.size() + 1);
  EXPECT_EQ(guest.current, kRedSix.players.size());
  EXPECT_EQ(guest.entries.last().lastName, QStringLiteral("Player"));
  // Sidorov is found at roster index 1 although the active record says position 9, because the
  // match goes by name.
  EXPECT_EQ(model.positionChoice(1).current, 1);
  // The extra entry belongs to the position the guest holds; position 0 offers the roster alone.
  EXPECT_EQ(model.positionChoice(0).entries.size(), kRedSix.players.size());
}

TEST(SubstitutionModel, AnUnfilledPositionShowsNobodyAndTakesANewPlayerAtTheEnd) {
  const Team three = team("Trio", {player("A", "One", 1), player("B", "Two", 2), player("C", "Three", 3)});
  SubstitutionDialogOptions o = options(three, kYellowFour);
  o.activeRedLineup = {three.players[0], three.players[1]};
  SubstitutionModel model(o);
  // An index of -1 is how a combo box expresses no selection.
  EXPECT_EQ(model.positionChoice(3).current, -1);
  model.swapPlayer(3, three.players[0]);  // already plays: nothing
  EXPECT_EQ(names(model.currentLineup()), (QStringList{"One", "Two"}));
  // Only two players are in the lineup, so filling position 3 appends at index 2 and leaves no
  // gap. The new player is then found at position 2.
  model.swapPlayer(3, three.players[2]);
  EXPECT_EQ(names(model.currentLineup()), (QStringList{"One", "Two", "Three"}));
  EXPECT_EQ(model.positionChoice(2).current, 2);
}

TEST(SubstitutionModel, ALockedSideStaysAsItIs) {
  SubstitutionDialogOptions o = options(kRedSix, kYellowFive);
  o.redAlreadySubstituted = true;
  SubstitutionModel model(o);
  // Red is the side shown at first, so this swap is aimed at the locked side and must be ignored.
  model.swapPlayer(0, kRedSix.players[4]);
  EXPECT_EQ(names(model.result().at("red")), names(kRedSix.startingPlayers()));
}

// The sheet, driven through its controls.

class SubstitutionSheetTest : public GameDialogFixture {
 protected:
  // Runs before the base fixture is destroyed. The opening test installs a listener that captures
  // a local list by reference, and that list is gone by now, so the listener must not be called
  // again.
  ~SubstitutionSheetTest() override { tutorial.setLessonListener({}); }

  // The coroutine runs up to its first suspension at once, so the sheet can be found as soon as
  // this returns. Keep the task: it carries the result.
  QCoro::Task<std::optional<ClassicLineups>> open(SubstitutionDialogOptions o) {
    return SubstitutionSheet::show(root.navigator(), std::move(o));
  }
  SubstitutionSheet* sheet() const { return find<SubstitutionSheet>({}); }
  // Picks an entry from the drop-down's list as a user does.
  void choose(int position, const QString& lastName) {
    QComboBox* box = sheet()->lineups()->positionBox(position);
    // Boxes of a locked side are disabled. A failed assertion leaves only this helper, and the
    // calling test goes on.
    ASSERT_TRUE(box->isEnabled());
    int index = -1;
    // The space makes the whole last word count, not just its ending. Should several entries
    // match, the last one wins.
    for (int i = 0; i < box->count(); ++i)
      if (box->itemText(i).endsWith(QLatin1Char(' ') + lastName)) index = i;
    ASSERT_GE(index, 0) << lastName.toStdString();
    // The list has to be open before its rectangles are read, since items are laid out for a
    // visible view. visualRect answers in viewport coordinates, so the click goes to the viewport.
    box->showPopup();
    QAbstractItemView* view = box->view();
    const QRect item = view->visualRect(view->model()->index(index, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
    settle();
  }
  QStringList shownLineup() const {
    QStringList out;
    // A box without a selection gives an empty string, so an unfilled position still keeps its
    // place in the list.
    for (int i = 0; i < kLineupPositions; ++i) out << sheet()->lineups()->positionBox(i)->currentText();
    return out;
  }
  // Runs the event loop until the sheet's coroutine has finished, so the task must come from
  // open() and not have been awaited before.
  std::optional<ClassicLineups> confirm(QCoro::Task<std::optional<ClassicLineups>>& task) {
    click(sheet()->confirmButton());
    return QCoro::waitFor(task);
  }
};

TEST_F(SubstitutionSheetTest, SixAgainstFourShowsOnlyTheSideToThrow) {
  SubstitutionDialogOptions o = options(kRedSix, kYellowFour);
  o.sideToThrow = QStringLiteral("yellow");
  auto task = open(o);
  ASSERT_NE(sheet(), nullptr);
  // Yellow has only four players, so there is no switch, and sideToThrow decides which side is
  // shown.
  EXPECT_EQ(sheet()->lineups()->teamSwitch(QStringLiteral("red")), nullptr);
  EXPECT_EQ(sheet()->lineups()->shownTeamName(), QStringLiteral("Ice Foxes"));
  EXPECT_FALSE(sheet()->lineups()->reserveChip()->isVisible());
  EXPECT_FALSE(sheet()->lineups()->lockNotice()->isVisible());
  EXPECT_EQ(sheet()->midEndNotice(), nullptr);
  EXPECT_EQ(sheet()->confirmButton()->text(), QStringLiteral("Применить замену"));
  // Holm already plays in the last position, so Holm and Lis trade places; a change is possible
  // even without reserves.
  choose(0, QStringLiteral("Holm"));
  EXPECT_EQ(shownLineup(), (QStringList{"Ada Holm", "Tom Berg", "Kim Rand", "Eva Lis"}));
  const auto result = confirm(task);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(names(result->at("yellow")), (QStringList{"Holm", "Berg", "Rand", "Lis"}));
  // The result carries both sides, including the one that was never shown.
  EXPECT_EQ(names(result->at("red")), names(kRedSix.startingPlayers()));
}

TEST_F(SubstitutionSheetTest, SwitchingSidesKeepsChanges) {
  useLanguage("en");
  SubstitutionDialogOptions o = options(kRedSix, kYellowFive);
  o.isMidEnd = true;
  auto task = open(o);
  QAbstractButton* red = sheet()->lineups()->teamSwitch(QStringLiteral("red"));
  QAbstractButton* yellow = sheet()->lineups()->teamSwitch(QStringLiteral("yellow"));
  ASSERT_TRUE(red && yellow);
  EXPECT_EQ(red->text(), QStringLiteral("Polar Bears"));
  EXPECT_EQ(yellow->text(), QStringLiteral("Ice Foxes"));
  EXPECT_TRUE(red->isChecked());
  ASSERT_NE(sheet()->midEndNotice(), nullptr);
  EXPECT_TRUE(sheet()->midEndNotice()->isVisible());
  EXPECT_EQ(sheet()->confirmButton()->text(), QStringLiteral("Schedule substitution"));

  choose(1, QStringLiteral("Zaitsev"));
  // Sidorov is now a reserve in place of Zaitsev, and Yan is named in full for want of a last
  // name.
  EXPECT_EQ(sheet()->lineups()->reserveChipText(), QStringLiteral("Alternate: Sidorov, Yan"));
  click(yellow);
  EXPECT_TRUE(yellow->isChecked());
  EXPECT_EQ(sheet()->lineups()->shownTeamName(), QStringLiteral("Ice Foxes"));
  EXPECT_EQ(sheet()->lineups()->reserveChipText(), QStringLiteral("Alternate: Frost"));
  choose(3, QStringLiteral("Frost"));
  // Each side keeps its own working lineup, so coming back to red must show the earlier swap and
  // not the starting players.
  click(red);
  EXPECT_EQ(shownLineup(), (QStringList{"Ivan Petrov", "Lev Zaitsev", "Anna Orlova", "Max Volkov"}));

  const auto result = confirm(task);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(names(result->at("red")), (QStringList{"Petrov", "Zaitsev", "Orlova", "Volkov"}));
  EXPECT_EQ(names(result->at("yellow")), (QStringList{"Lis", "Berg", "Rand", "Frost"}));
}

TEST_F(SubstitutionSheetTest, StartsFromThePendingLineup) {
  SubstitutionDialogOptions o = options(kRedSix, kYellowFour);
  // Volkov and Zaitsev are placed differently from the active lineup, so a sheet that ignored the
  // pending one would show Petrov first.
  o.pendingRedLineup = QList<Player>{kRedSix.players[3], kRedSix.players[1], kRedSix.players[2],
                                     kRedSix.players[4]};
  auto task = open(o);
  EXPECT_EQ(shownLineup(), (QStringList{"Max Volkov", "Oleg Sidorov", "Anna Orlova", "Lev Zaitsev"}));
  const auto result = confirm(task);
  EXPECT_EQ(names(result->at("red")), (QStringList{"Volkov", "Sidorov", "Orlova", "Zaitsev"}));
}

TEST_F(SubstitutionSheetTest, ALockedSideIsShownButCannotChange) {
  SubstitutionDialogOptions o = options(kRedSix, kYellowFive);
  o.yellowAlreadySubstituted = true;
  auto task = open(o);
  // The notice follows the side in view, so it stays hidden while the unlocked red side is shown.
  EXPECT_FALSE(sheet()->lineups()->lockNotice()->isVisible());
  choose(0, QStringLiteral("Zaitsev"));
  click(sheet()->lineups()->teamSwitch(QStringLiteral("yellow")));
  EXPECT_TRUE(sheet()->lineups()->lockNotice()->isVisible());
  for (int i = 0; i < kLineupPositions; ++i) EXPECT_FALSE(sheet()->lineups()->positionBox(i)->isEnabled());
  const auto result = confirm(task);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(names(result->at("yellow")), names(kYellowFive.startingPlayers()));
  EXPECT_EQ(names(result->at("red")), (QStringList{"Zaitsev", "Sidorov", "Orlova", "Volkov"}));
}

TEST_F(SubstitutionSheetTest, ShowsAPlayerOffTheRosterAndNobodyWhereTheLineupEnds) {
  SubstitutionDialogOptions o = options(kRedSix, kYellowFour);
  o.activeRedLineup = {kRedSix.players[0], player("Guest", "Player", 2), kRedSix.players[2]};
  auto task = open(o);
  EXPECT_EQ(shownLineup(), (QStringList{"Ivan Petrov", "Guest Player", "Anna Orlova", ""}));
  // A combo box moves to the clicked entry by itself, so the empty text expected next also proves
  // that the sheet sets the box back after a refused swap.
  choose(3, QStringLiteral("Petrov"));  // already plays
  EXPECT_EQ(shownLineup(), (QStringList{"Ivan Petrov", "Guest Player", "Anna Orlova", ""}));
  choose(3, QStringLiteral("Volkov"));
  EXPECT_EQ(shownLineup(), (QStringList{"Ivan Petrov", "Guest Player", "Anna Orlova", "Max Volkov"}));
  const auto result = confirm(task);
  EXPECT_EQ(names(result->at("red")), (QStringList{"Petrov", "Player", "Orlova", "Volkov"}));
}

struct CloseCase {
  const char* name;
  // A plain function pointer is enough because the lambdas below capture nothing.
  void (*close)(SubstitutionSheetTest&);
};

// The using-declarations make the two gestures public, so the lambdas outside the class can call
// them. Those lambdas receive the base type and cast down, which holds because this suite runs
// them on its own instances.
class SubstitutionCloseTest : public SubstitutionSheetTest,
                              public ::testing::WithParamInterface<CloseCase> {
 public:
  using GameDialogFixture::pressEscape;
  using GameDialogFixture::tapOutside;
};

TEST_P(SubstitutionCloseTest, GivesNothing) {
  auto task = open(options(kRedSix, kYellowFive));
  // A change is made first, so the empty result shows that closing discards it.
  choose(1, QStringLiteral("Zaitsev"));
  GetParam().close(*this);
  EXPECT_FALSE(QCoro::waitFor(task).has_value());
  EXPECT_FALSE(root.navigator().canPop());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, SubstitutionCloseTest,
    ::testing::Values(
        CloseCase{"tapOutside", [](SubstitutionSheetTest& t) { static_cast<SubstitutionCloseTest&>(t).tapOutside(); }},
        CloseCase{"escape", [](SubstitutionSheetTest& t) { static_cast<SubstitutionCloseTest&>(t).pressEscape(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Either side's sheet: the same report to lessons and mark, under its own route name.
struct OpeningCase {
  const char* name;
  // A function, so the options are built when the test runs; either kind, teams or pairs, converts
  // to the same options type.
  SubstitutionSheetOptions (*options)();
  const char* route;
};

class SubstitutionOpeningTest : public SubstitutionSheetTest,
                                public ::testing::WithParamInterface<OpeningCase> {};

TEST_P(SubstitutionOpeningTest, ReportsItsOpeningToLessonsBeforeShowing) {
  QList<bool> popupShownAtEvent;
  // Notes whether a route could be popped at the moment of the event. The expected list with a
  // single false means that it fired exactly once, before the sheet was on the navigator.
  tutorial.setLessonListener([&](TutorialEvent event) {
    if (event == TutorialEvent::substitutionOpened) popupShownAtEvent << root.navigator().canPop();
  });
  auto task = SubstitutionSheet::show(root.navigator(), GetParam().options());
  EXPECT_EQ(popupShownAtEvent, QList<bool>{false});
  QWidget* marked = tutorialScope->anchors().contextOf(TutorialAnchor::substitutionSheet);
  EXPECT_EQ(marked, sheet());
  EXPECT_EQ(popup()->name(), QLatin1String(GetParam().route));
  // Closes the sheet without confirming, then lets its coroutine finish before the locals go.
  root.navigator().pop();
  QCoro::waitFor(task);
}

INSTANTIATE_TEST_SUITE_P(
    Sides, SubstitutionOpeningTest,
    ::testing::Values(
        OpeningCase{"teams", [] { return SubstitutionSheetOptions(options(kRedSix, kYellowFour)); },
                    "substitutionSheet"},
        OpeningCase{"pairs",
                    [] {
                      return SubstitutionSheetOptions(PairSwapOptions{
                          .red = {.name = QStringLiteral("Polar Bears")},
                          .yellow = {.name = QStringLiteral("Ice Foxes")}});
                    },
                    "dmSubstitutionSheet"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora
