/*
 * Checks the rules behind the new game screens as plain functions and values, without opening a
 * window. The picker tests turn teams into PickerTeam entries, filter them with a query and look
 * at the resulting rows; the model tests drive NewGameModel through picks, swaps and the move to
 * step 2. The rest covers tutorial pages, the geometry and layout of the guard dialog, and the
 * Game record built from a NewGameResult. Expected texts are compared with the English strings,
 * and the sample teams come from the shared support header.
 */
#include "new_game_test_support.h"

#include "l10n/app_strings.h"
#include "screens/home/new_game/new_game_rules.h"

#include <gtest/gtest.h>

namespace brumora {
namespace {

using new_game_test::pair;
using new_game_test::rosterOf;
using new_game_test::team;

const AppStrings& en() { return AppStrings::english(); }

// The names are picked for the queries below: "alp" occurs in Alpha and in the skip Alpin, and "d"
// occurs in Delta alone. A changed name, here or in rosterOf, can change those matches.
std::vector<Team> fiveTeams() {
  return {rosterOf(QStringLiteral("Alpha"), QStringLiteral("Ivan"), QStringLiteral("Orlov")),
          rosterOf(QStringLiteral("Beta"), QStringLiteral("Petr"), QStringLiteral("Alpin")),
          rosterOf(QStringLiteral("Gamma"), QStringLiteral("Oleg"), QStringLiteral("Belov")),
          rosterOf(QStringLiteral("Delta"), QStringLiteral("Egor"), QStringLiteral("Popov")),
          rosterOf(QStringLiteral("Omega"), QStringLiteral("Yan"), QStringLiteral("Frolov"))};
}

// Counts rows, not distinct teams, so a team listed under two headers counts twice.
int teamRows(const std::vector<PickerRow>& rows) {
  return static_cast<int>(std::count_if(rows.begin(), rows.end(), [](const PickerRow& r) { return r.kind == PickerRow::Kind::team; }));
}
// Keeps the order of the rows, so comparing the result also checks which section comes first.
QStringList headersOf(const std::vector<PickerRow>& rows) {
  QStringList out;
  for (const PickerRow& r : rows)
    if (r.kind == PickerRow::Kind::header) out << r.header;
  return out;
}

TEST(TeamPickerRules, QueryIsTrimmedLowerCaseAndMatchesNamesAndPlayers) {
  const std::vector<PickerTeam> teams = pickerTeams(en(), fiveTeams(), {});
  const QString query = pickerQuery(QStringLiteral(" ALP "));
  EXPECT_EQ(query, QStringLiteral("alp"));
  QStringList matched;
  for (const PickerTeam& t : teams)
    if (pickerMatches(t, query)) matched << t.name;
  // Alpha by its name, Beta through its skip "Petr Alpin".
  EXPECT_EQ(matched, (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));
}

TEST(TeamPickerRules, SectionsOnlyForFiveOrMoreWithoutQuery) {
  std::vector<Team> five = fiveTeams();
  // Takes the first four teams, one below the number at which sections appear.
  std::vector<Team> four(five.begin(), five.begin() + 4);
  const auto rows4 = pickerRows(en(), pickerTeams(en(), four, {}), QString());
  EXPECT_EQ(teamRows(rows4), 4);
  EXPECT_TRUE(headersOf(rows4).isEmpty());

  const auto rows5 = pickerRows(en(), pickerTeams(en(), five, {}), QString());
  // Five teams give eight rows: the five under ALL TEAMS, and three of them listed again under
  // RECENT TEAMS.
  EXPECT_EQ(teamRows(rows5), 8);
  EXPECT_EQ(headersOf(rows5), (QStringList{QStringLiteral("RECENT TEAMS"), QStringLiteral("ALL TEAMS")}));

  // The same five teams lose their headers and the repeated rows as soon as a query is present.
  const auto typed = pickerRows(en(), pickerTeams(en(), five, {}), pickerQuery(QStringLiteral("D")));
  EXPECT_TRUE(headersOf(typed).isEmpty());
  EXPECT_EQ(teamRows(typed), 1);  // Delta; no player name has a "d"

  // When nothing matches, the list is really empty and no lone header remains; the same holds when
  // there are no teams.
  EXPECT_TRUE(pickerRows(en(), pickerTeams(en(), five, {}), QStringLiteral("zzz")).empty());
  EXPECT_TRUE(pickerRows(en(), {}, QString()).empty());
}

// A mixed doubles list that has entries replaces the classic one instead of being added to it: two
// classic teams and one pair give a single entry.
TEST(TeamPickerRules, MixedDoublesListOnlyWhenNotEmpty) {
  const std::vector<Team> classic = {team(QStringLiteral("Classic A")), team(QStringLiteral("Classic B"))};
  EXPECT_EQ(pickerTeams(en(), classic, {}).front().name, QStringLiteral("Classic A"));
  const auto dm = pickerTeams(en(), classic, {pair(QStringLiteral("Pair"))});
  // An assert, because front() on an empty vector would be undefined behaviour.
  ASSERT_EQ(dm.size(), 1u);
  EXPECT_EQ(dm.front().subtitle, QStringLiteral("Lead: Rossi A. • Second: Bianchi M."));
  // The subtitle shows just "Bianchi M.", so this match proves that the search covers full first
  // names and not the visible text alone.
  EXPECT_TRUE(pickerMatches(dm.front(), QStringLiteral("marco")));
}

TEST(TeamPickerRules, MarksAndAvatar) {
  const std::optional<QString> a = QStringLiteral("A");
  // The second argument is the team chosen for this side and the third the opponent's. When both
  // hold the same name, chosen wins.
  EXPECT_EQ(pickerMark(QStringLiteral("A"), a, a), PickerMark::chosen);
  EXPECT_EQ(pickerMark(QStringLiteral("A"), std::nullopt, a), PickerMark::opponent);
  EXPECT_EQ(pickerMark(QStringLiteral("B"), a, a), PickerMark::none);
  // An empty name has no first letter, so a question mark stands in for it.
  EXPECT_EQ(pickerAvatarLetter(QString()), QStringLiteral("?"));
  EXPECT_EQ(pickerAvatarLetter(QStringLiteral("ёлка")), QStringLiteral("Ё"));
  // A family emoji is one user-perceived character of several code points.
  const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
  EXPECT_EQ(pickerAvatarLetter(family + QStringLiteral(" Team")), family);
}

// One input with its expected text. The name becomes part of the test's name, so it must be unique
// and made of letters, digits or underscores.
struct SubtitleCase {
  const char* name;
  Team team;
  const char* expected;
};
class PickerSubtitle : public ::testing::TestWithParam<SubtitleCase> {};
// The expected text holds a bullet, which is not ASCII, so it is read as UTF-8.
TEST_P(PickerSubtitle, Classic) {
  EXPECT_EQ(pickerClassicSubtitle(en(), GetParam().team), QString::fromUtf8(GetParam().expected));
}
// The player at position 4 is the skip, and without one the first player takes the place. The
// count is added from two players up. If the skip's name is blank, the names of the others are
// listed instead, each with whatever part it has: "Bo" and "Ito" give "Bo, Ito".
INSTANTIATE_TEST_SUITE_P(
    Cases, PickerSubtitle,
    ::testing::Values(
        SubtitleCase{"SkipAtFourWithCount", rosterOf(QStringLiteral("T"), QStringLiteral("Ivan"), QStringLiteral("Orlov")),
                     "Skip: Ivan Orlov • 4 players"},
        SubtitleCase{"OnlySkipNoCount", team(QStringLiteral("T"), {{QStringLiteral("Ivan"), QStringLiteral("Orlov"), 4}}),
                     "Skip: Ivan Orlov"},
        SubtitleCase{"FirstPlayerWhenNoFour",
                     team(QStringLiteral("T"), {{QStringLiteral("Ann"), QStringLiteral("Lee"), 1}, {QStringLiteral("Bo"), QString(), 2}}),
                     "Skip: Ann Lee • 2 players"},
        SubtitleCase{"BlankSkipListsNames",
                     team(QStringLiteral("T"), {{QString(), QString(), 4}, {QStringLiteral("Bo"), QString(), 2},
                                                {QString(), QStringLiteral("Ito"), 3}}),
                     "Bo, Ito"},
        SubtitleCase{"NoPlayers", team(QStringLiteral("T")), ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A model without arguments is usable but not ready: colours, hammer, ends and button size have
// values, while both names are unset. A refused goToStep2 returns false, stores the message in
// error() and leaves the step at 1.
TEST(NewGameModelRules, OpensWithItsDefaults) {
  NewGameModel m({});
  EXPECT_EQ(m.teamColor(1), QStringLiteral("red"));
  EXPECT_EQ(m.teamColor(2), QStringLiteral("yellow"));
  EXPECT_EQ(m.hammer(), QStringLiteral("yellow"));
  EXPECT_EQ(m.ends(), 8);
  EXPECT_DOUBLE_EQ(m.buttonRadiusFeet(), 1.6);
  EXPECT_FALSE(m.teamName(1) || m.teamName(2));
  EXPECT_EQ(m.step(), 1);
  EXPECT_FALSE(m.goToStep2(en()));
  EXPECT_EQ(m.error(), en().selectBothTeams());
}

// Equal default colours are settled by giving team 2 yellow. That helps for blue and blue, but
// with yellow and yellow the clash stays in the model and is reported by goToStep2.
TEST(NewGameModelRules, EqualDefaultColours) {
  NewGameModel blue({.defaultTeam1Color = QStringLiteral("blue"), .defaultTeam2Color = QStringLiteral("blue")});
  EXPECT_EQ(blue.teamColor(1), QStringLiteral("blue"));
  EXPECT_EQ(blue.teamColor(2), QStringLiteral("yellow"));
  NewGameModel yellow({.defaultTeam1Color = QStringLiteral("yellow"),
                       .defaultTeam2Color = QStringLiteral("yellow"),
                       .initialTeam1Name = QStringLiteral("A"),
                       .initialTeam2Name = QStringLiteral("B")});
  EXPECT_EQ(yellow.teamColor(1), QStringLiteral("yellow"));
  EXPECT_EQ(yellow.teamColor(2), QStringLiteral("yellow"));
  EXPECT_FALSE(yellow.goToStep2(en()));
  EXPECT_EQ(yellow.error(), en().sameColorError());
  // Picking a colour clears the earlier error at once, before the next attempt to go on.
  yellow.pickColor(2, QStringLiteral("green"));
  EXPECT_FALSE(yellow.error());
  EXPECT_TRUE(yellow.goToStep2(en()));
}

// One team can't play both sides, so picking the opponent's team hands the opponent this side's
// former team. With B and C set, picking B for side 2 gives C to side 1; in the first case side 1
// had no team, so side 2 ends up with none.
TEST(NewGameModelRules, PickingTheOpponentMovesTheFormerTeam) {
  NewGameModel m({});
  m.pickTeam(2, QStringLiteral("B"));
  m.pickTeam(1, QStringLiteral("B"));
  EXPECT_EQ(m.teamName(1), QStringLiteral("B"));
  EXPECT_FALSE(m.teamName(2));  // team 1 had none
  m.pickTeam(2, QStringLiteral("C"));
  m.pickTeam(2, QStringLiteral("B"));
  EXPECT_EQ(m.teamName(1), QStringLiteral("C"));
  EXPECT_EQ(m.teamName(2), QStringLiteral("B"));
}

// Colours follow the same exchange as names: team 1 takes yellow and team 2 gets red. The swap
// then moves name and colour together, so B is first with red and A second with yellow. The hammer
// is kept as a colour, not as a team number, so it needs no change in a swap.
TEST(NewGameModelRules, SwatchAndSwap) {
  NewGameModel m({.initialTeam1Name = QStringLiteral("A"), .initialTeam2Name = QStringLiteral("B")});
  m.pickColor(1, QStringLiteral("yellow"));
  EXPECT_EQ(m.teamColor(1), QStringLiteral("yellow"));
  EXPECT_EQ(m.teamColor(2), QStringLiteral("red"));
  m.swapTeams();
  EXPECT_EQ(m.teamName(1), QStringLiteral("B"));
  EXPECT_EQ(m.teamColor(1), QStringLiteral("red"));
  EXPECT_EQ(m.hammer(), QStringLiteral("yellow"));  // now with the former team 1
  EXPECT_EQ(m.result().team2Name, QStringLiteral("A"));
}

TEST(NewGameModelRules, ValidationOrder) {
  NewGameModel m({.defaultTeam1Color = QStringLiteral("red"), .initialTeam1Name = QStringLiteral("A")});
  EXPECT_FALSE(m.goToStep2(en()));
  EXPECT_EQ(m.error(), en().selectBothTeams());
  // Both rules are broken at once here, which shows which message comes first.
  NewGameModel same({.defaultTeam1Color = QStringLiteral("yellow"), .defaultTeam2Color = QStringLiteral("yellow"),
                     .initialTeam1Name = QStringLiteral("A"), .initialTeam2Name = QStringLiteral("A")});
  EXPECT_FALSE(same.goToStep2(en()));
  EXPECT_EQ(same.error(), en().teamsMustDiffer());  // names before colours
  EXPECT_EQ(same.step(), 1);
}

// Mixed doubles is fixed at 8 ends, so the 10 set here does not reach the result. A button radius
// of 1.25 passes through unchanged and is not replaced by the default 1.6.
TEST(NewGameModelRules, ResultOfMixedDoublesHasEightEndsAndUnusualSizeKept) {
  NewGameModel m({.discipline = Discipline::of(GameDiscipline::doubleMixed, nullptr), .defaultButtonRadiusFeet = 1.25,
                  .initialTeam1Name = QStringLiteral("A"), .initialTeam2Name = QStringLiteral("B")});
  m.setEnds(10);
  const NewGameResult r = m.result();
  EXPECT_EQ(r.ends, 8);
  EXPECT_DOUBLE_EQ(r.buttonRadiusFeet, 1.25);
  EXPECT_EQ(r.team1Color, QStringLiteral("red"));
  EXPECT_EQ(r.hammerColor, QStringLiteral("yellow"));
}

// The card is shorter than the picker's subtitle: it names the skip without a count. With a blank
// skip it falls back to the number of players, which includes the blank one, hence 2. An unknown
// or unset name gives an empty text.
TEST(NewGameModelRules, CardSubtitles) {
  const std::vector<Team> classic = {
      team(QStringLiteral("Blank"), {{QStringLiteral(" "), QStringLiteral(""), 4}, {QStringLiteral("Bo"), QString(), 1}}),
      team(QStringLiteral("Empty")), rosterOf(QStringLiteral("Full"), QStringLiteral("Ivan"), QStringLiteral("Orlov"))};
  auto sub = [&](const char* name) {
    return newGameTeamSubtitle(en(), QString::fromLatin1(name), classic, {}, false);
  };
  EXPECT_EQ(sub("Blank"), QStringLiteral("2 players"));
  EXPECT_EQ(sub("Empty"), QStringLiteral("0 players"));
  EXPECT_EQ(sub("Full"), QStringLiteral("Skip: Ivan Orlov"));
  EXPECT_EQ(sub("Unknown"), QString());
  EXPECT_EQ(newGameTeamSubtitle(en(), std::nullopt, classic, {}, false), QString());
  // The last argument selects the mixed doubles list, in which the pair is looked up by name.
  EXPECT_EQ(newGameTeamSubtitle(en(), QStringLiteral("P"), {}, {pair(QStringLiteral("P"))}, true),
            QStringLiteral("Rossi A. / Bianchi M."));
}

// An empty anchor stands for a lesson step that points at no control; an empty page means the
// lesson asks for no page of the sheet.
struct PageCase {
  const char* name;
  std::optional<TutorialAnchor> anchor;
  std::optional<int> page;
};
class TutorialPage : public ::testing::TestWithParam<PageCase> {};
TEST_P(TutorialPage, PerAnchor) {
  // The current step counts from zero, so step 1 reads the second entry. The first is left empty
  // so that reading the wrong one would show up as a missing page.
  const NewGameLessonRun run{.stepAnchors = {std::nullopt, GetParam().anchor}, .currentStep = 1};
  EXPECT_EQ(tutorialNewGamePage(run), GetParam().page);
  NewGameLessonRun finished = run;
  // A finished run gives no page, even though its current step still has an anchor.
  finished.finished = true;
  EXPECT_EQ(tutorialNewGamePage(finished), std::nullopt);
}
INSTANTIATE_TEST_SUITE_P(
    Anchors, TutorialPage,
    ::testing::Values(PageCase{"Team1", TutorialAnchor::newGameTeam1, 1}, PageCase{"Team2", TutorialAnchor::newGameTeam2, 1},
                      PageCase{"Swap", TutorialAnchor::newGameSwap, 1}, PageCase{"Hammer", TutorialAnchor::newGameHammer, 1},
                      PageCase{"Next", TutorialAnchor::newGameNext, 1}, PageCase{"Ends", TutorialAnchor::newGameEnds, 2},
                      PageCase{"ButtonSize", TutorialAnchor::newGameButtonSize, 2},
                      PageCase{"Start", TutorialAnchor::newGameStart, 2},
                      PageCase{"OtherAnchor", TutorialAnchor::homeNewGameBanner, std::nullopt},
                      PageCase{"NoAnchor", std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TutorialPageRules, NoRun) { EXPECT_EQ(tutorialNewGamePage(std::nullopt), std::nullopt); }

// The scale is pixels per metre of ice, about 55.35 on a 440 by 500 sheet. A tap counts within 26
// pixels of a placement's centre, so 25 to the side hits and 27 misses.
TEST(DmGuardGeometry, NarrowSheetScaleAndReach) {
  const DmGuardSheetGeometry g = DmGuardSheetGeometry::forSize(440, 500);
  EXPECT_NEAR(g.scale, 55.35, 0.01);
  EXPECT_DOUBLE_EQ(g.hitReach(), 26.0);
  const QPointF p1 = g.position(DmGuardPlacement::point1Above);
  EXPECT_EQ(g.hitTest(p1 + QPointF(25, 0)), DmGuardPlacement::point1Above);
  EXPECT_EQ(g.hitTest(p1 + QPointF(27, 0)), std::nullopt);
  EXPECT_NEAR(g.hogY, 488, 1e-9);
  // A stone below a mark has its centre one radius further down, so its edge touches the mark. For
  // point 2 that is 1.981 m, about 110 pixels, plus the radius below the front of the house.
  EXPECT_NEAR(g.position(DmGuardPlacement::point2Below).y(),
              g.houseFrontY + 1.981 * g.scale + g.stoneRadius, 1e-9);
}

// The reach is not a constant: it grows from 26 on the small sheet to about 36.6 on this one.
TEST(DmGuardGeometry, LargerSheetReachFollowsTheStone) {
  const DmGuardSheetGeometry g = DmGuardSheetGeometry::forSize(600, 700);
  EXPECT_NEAR(g.hitReach(), 36.6, 0.05);
}

// A tap right on a mark is equally far from the stone above and the stone below it. Above wins
// that tie, and one pixel further down the lower stone is nearer and is taken.
TEST(DmGuardGeometry, ATieGoesToAbove) {
  const DmGuardSheetGeometry g = DmGuardSheetGeometry::forSize(440, 500);
  const double markY = g.houseFrontY + 1.372 * g.scale;
  EXPECT_EQ(g.hitTest(QPointF(g.centerX, markY)), DmGuardPlacement::point1Above);
  EXPECT_EQ(g.hitTest(QPointF(g.centerX, markY + 1)), DmGuardPlacement::point1Below);
}

// value() gives an empty string for a missing line, so a short list fails the comparison instead
// of crashing. The info lines round metres to two decimals, while the mark labels keep up to three
// and drop trailing zeros, as in 1.372 and 3.2.
TEST(DmGuardInfo, LinesAndLabels) {
  const QStringList lines = dmGuardInfoLines(en(), DmGuardPlacement::point2Below);
  EXPECT_EQ(lines.value(0), QString::fromUtf8("6' 6\" (1.98 м) · Below mark (touching top)"));
  EXPECT_EQ(lines.value(1), QString::fromUtf8("Power Play offset: 3' 7 1/4\" (1.10 м)"));
  EXPECT_EQ(dmGuardMarkLabel(dmPointInfos()[0]), QString::fromUtf8("4' 6\" (1.372м)"));
  EXPECT_EQ(dmGuardMarkLabel(dmPointInfos()[3]), QString::fromUtf8("10' 6\" (3.2м)"));
}

struct LayoutCase {
  const char* name;
  QSize window;
  bool tablet;
  bool wide;
  int maxWidth;
};
class GuardLayout : public ::testing::TestWithParam<LayoutCase> {};
// The height limit is nine tenths of the window, cut to a whole number: 630 for 700, 900 for 1000
// and 720 for 800.
TEST_P(GuardLayout, Rule) {
  const DmGuardDialogLayout l = DmGuardDialogLayout::forWindow(GetParam().window);
  EXPECT_EQ(l.tablet, GetParam().tablet);
  EXPECT_EQ(l.wide, GetParam().wide);
  EXPECT_EQ(l.maxWidth, GetParam().maxWidth);
  EXPECT_EQ(l.maxHeight, static_cast<int>(GetParam().window.height() * 0.9));
}
// The 800 by 1000 window counts as a tablet but not as wide, so the two flags are separate and
// each combination here has its own width limit.
INSTANTIATE_TEST_SUITE_P(Windows, GuardLayout,
                         ::testing::Values(LayoutCase{"Wide", {1000, 700}, true, true, 740},
                                           LayoutCase{"Tablet", {800, 1000}, true, false, 560},
                                           LayoutCase{"Narrow", {500, 800}, false, false, 440}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NewGameRecord, ClassicAndMixedDoubles) {
  // The values are given by position: both names, both colours, ends, hammer colour, button
  // radius. Swapping two of the same type would still compile.
  const NewGameResult r{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("blue"), QStringLiteral("green"), 10,
                        QStringLiteral("red"), 2.0};
  const Game classic = buildNewGame(r, false, DmGuardPlacement::point3Above);
  // Team 1 goes into the red name field and team 2 into the yellow one, whatever their real
  // colours; here team 1 plays blue.
  EXPECT_EQ(classic.redTeamName, QStringLiteral("A"));
  EXPECT_EQ(classic.yellowTeamName, QStringLiteral("B"));
  EXPECT_EQ(classic.ends, 10);
  // A placement was passed in, but a classic game leaves it out of the record.
  EXPECT_FALSE(classic.dmGuardPlacementIndex);
  EXPECT_FALSE(classic.tournamentId);
  EXPECT_EQ(classic.team1Color, QStringLiteral("blue"));
  EXPECT_EQ(classic.hammerTeamColor, QStringLiteral("red"));
  EXPECT_DOUBLE_EQ(classic.buttonRadiusFeet, 2.0);
  EXPECT_EQ(classic.id.size(), 36);
  const Game dm = buildNewGame(r, true, DmGuardPlacement::point2Below);
  // The result says 10 ends, and the record still gets 8 for mixed doubles.
  EXPECT_EQ(dm.ends, 8);
  EXPECT_EQ(dm.dmGuardPlacementIndex, 3);
  EXPECT_NE(dm.id, classic.id);
}

}  // namespace
}  // namespace brumora
