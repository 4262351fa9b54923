/*
 * Checks that the functions in the application's opener table put the right page on the navigator.
 * The fixture class builds a small request for each area from the shared game fixture; a table of
 * cases pairs one opener call with the route name, view class and, for reviews, the discipline it
 * must lead to. A single parameterised test runs a case, lets the event loop settle and inspects
 * the top route. A new opener needs one more row and, if it takes new input, one more request
 * builder.
 */
#include "screens/shell/app_screen_openers.h"
#include "screens/review/review_screen.h"

#include "support/game_screen_fixture.h"
#include "ui/route.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace brumora::testing {
namespace {

// Each opener of the application pushes the screen of its own area, of the asked discipline, under
// the route name the rest of the application looks for.
class AppScreenOpenersTest : public GameScreenFixture {
 public:
  // These helpers are public because the lambdas in the case table call them from outside the
  // class.
  [[nodiscard]] const ScreenOpeners& openers() const { return appScreenOpeners(); }
  [[nodiscard]] AppNavigator& navigator() const { return root->navigator(); }
  [[nodiscard]] SnackBars& snackBars() const { return root->snackBars(); }
  [[nodiscard]] std::shared_ptr<GameStore> store() {
    // The storage belongs to the fixture, so the deleter does nothing. With the default one, the
    // last screen to let go would delete an object it does not own.
    return std::shared_ptr<GameStore>(&storage, [](GameStore*) {});
  }
  // mixedDoubles changes the discipline alone; storage, game and teams stay the classic ones. That
  // is enough here, since the test looks at the discipline the screen reports and not at its
  // contents.
  [[nodiscard]] ReviewRequest review(bool mixedDoubles) {
    return {.inputs = {.storage = store(),
                       .discipline = mixedDoubles ? GameDiscipline::doubleMixed : GameDiscipline::classic,
                       .game = classicGame(),
                       .shots = std::make_shared<std::vector<ShotRecord>>(),
                       .teams = classicTeams()},
            .snackBars = &snackBars()};
  }
  void pushReviewPage(bool mixedDoubles) {
    // reviewPage hands back a bare widget and leaves the pushing to the caller, unlike review,
    // which is given the navigator. The route name is therefore chosen here and has to match the
    // one the case expects.
    QWidget* page = openers().reviewPage(review(mixedDoubles));
    // A failed assertion leaves this helper but not the test, which goes on to check the top
    // route.
    ASSERT_NE(page, nullptr);
    (void)navigator().push(std::make_unique<PageRoute>(page, QString::fromLatin1(kGameReviewRoute)));
  }
  [[nodiscard]] StatsRequest stats() {
    const Game game = classicGame();
    // The team names come from the same game that is listed, so the request cannot disagree with
    // itself.
    return {.inputs = {.teams = classicTeams(),
                       .games = {game},
                       .redTeamName = game.redTeamName,
                       .yellowTeamName = game.yellowTeamName},
            .snackBars = &snackBars()};
  }
  [[nodiscard]] MatchSummaryInputs summaryInputs() {
    Game game = classicGame();
    // Marks the game as ended, the state a match summary is about.
    game.status = GameStatus::completed;
    return {.game = game, .teams = classicTeams(), .discipline = Discipline::over(store())};
  }
  [[nodiscard]] MatchSummaryEnv summaryEnv() {
    // The summary gets the opener table as well as the navigator, so it can open further pages
    // itself.
    return {.navigator = &navigator(), .snackBars = &snackBars(), .openers = &openers()};
  }
  [[nodiscard]] LiveGameRequest live() {
    return {.game = classicGame(),
            .teams = classicTeams(),
            .discipline = Discipline::over(store()),
            .navigator = &navigator(),
            .snackBars = &snackBars()};
  }
};

// One row of the table: how to open a page and what must be on top afterwards. Optional discipline
// comes last, so rows for other pages leave it out.
struct OpenerCase {
  const char* name;
  std::function<void(AppScreenOpenersTest&)> open;
  const char* route;      // of the page on top afterwards
  const char* className;  // of that page's view
  // The discipline of the review on top; none for other pages.
  std::optional<GameDiscipline> reviewDiscipline{};
};

// The fixture is already a googletest test class, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class AppScreenOpenersCases : public AppScreenOpenersTest, public ::testing::WithParamInterface<OpenerCase> {};

TEST_P(AppScreenOpenersCases, PushesTheScreenOfItsArea) {
  const OpenerCase& c = GetParam();
  c.open(*this);
  settle();
  Route* top = navigator().currentRoute();
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->name(), QString::fromLatin1(c.route));
  ASSERT_NE(top->view(), nullptr);
  // className() gives the name of the object's own class with its namespace, so a subclass or a
  // wrapper widget around the screen would not pass.
  EXPECT_STREQ(top->view()->metaObject()->className(), c.className);
  // Both disciplines share one route name and one view class, so this is what tells a mixed
  // doubles review from a classic one.
  if (c.reviewDiscipline) {
    auto* review = qobject_cast<GameReviewScreen*>(top->view());
    ASSERT_NE(review, nullptr);
    EXPECT_EQ(review->discipline(), *c.reviewDiscipline);
  }
}

// Review and summary appear in two forms, one where the opener pushes the page and one where the
// test pushes what the opener returns. Both must end in the same route and view. The row names
// become test names, so they must be unique and hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Openers, AppScreenOpenersCases,
    ::testing::Values(
        OpenerCase{"review_classic",
                   [](AppScreenOpenersTest& t) { (void)t.openers().review(t.navigator(), t.review(false)); },
                   "gameReview", "brumora::GameReviewScreen", GameDiscipline::classic},
        OpenerCase{"review_mixed_doubles",
                   [](AppScreenOpenersTest& t) { (void)t.openers().review(t.navigator(), t.review(true)); },
                   "gameReview", "brumora::GameReviewScreen", GameDiscipline::doubleMixed},
        OpenerCase{"review_page_classic", [](AppScreenOpenersTest& t) { t.pushReviewPage(false); }, "gameReview",
                   "brumora::GameReviewScreen", GameDiscipline::classic},
        OpenerCase{"review_page_mixed_doubles", [](AppScreenOpenersTest& t) { t.pushReviewPage(true); },
                   "gameReview", "brumora::GameReviewScreen", GameDiscipline::doubleMixed},
        OpenerCase{"statistics_menu",
                   [](AppScreenOpenersTest& t) { (void)t.openers().stats(t.navigator(), t.stats()); }, "stats",
                   "brumora::StatsMenuScreen"},
        OpenerCase{"match_summary",
                   [](AppScreenOpenersTest& t) { (void)t.openers().summary(t.summaryInputs(), t.summaryEnv()); },
                   "matchSummary", "brumora::MatchSummaryScreen"},
        OpenerCase{"match_summary_route",
                   [](AppScreenOpenersTest& t) {
                     (void)t.navigator().push(t.openers().summaryRoute(t.summaryInputs(), t.summaryEnv()));
                   },
                   "matchSummary", "brumora::MatchSummaryScreen"},
        OpenerCase{"live_game", [](AppScreenOpenersTest& t) { EXPECT_NE(t.openers().live(t.live()), nullptr); },
                   "game", "brumora::GameScreen"}),
    [](const ::testing::TestParamInfo<OpenerCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora::testing
