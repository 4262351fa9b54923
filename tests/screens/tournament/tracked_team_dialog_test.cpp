// The tracked-team dialog with team names of any length and shape, narrow and wide: every option
// stays inside the window (its name cut there with an ellipsis) and still answers.
#include "screens/tournament/tracked_team_change.h"

#include "platform/fake_clock.h"
#include "support/event_loop.h"
#include "support/outside_text_kinds.h"
#include "ui/app_navigator.h"
#include "ui/app_root.h"
#include "ui/motion.h"
#include "ui/popup_route.h"
#include "ui/route.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <tuple>

namespace brumora {
namespace {

using test::settle;
using TrackedCase = std::tuple<test::OutsideTextKind, int>;

class TrackedTeamDialogNames : public ::testing::TestWithParam<TrackedCase> {};

// Opens the dialog in a window of the given width, measures its options, then picks the last one
// and checks what the caller receives.
TEST_P(TrackedTeamDialogNames, EveryOptionStaysInsideTheWindowAndAnswers) {
  const auto& [kind, width] = GetParam();
  motion::setAnimationsEnabled(false);
  FakeClock clock;
  AppRoot root(clock);
  root.resize(width, 800);
  root.navigator().push(std::make_unique<PageRoute>(new QLabel(QStringLiteral("tournament"))));
  root.show();
  settle();
  auto answer = root.navigator().push<TrackedTeamPick>(
      makeTrackedTeamDialog(std::nullopt, {QStringLiteral("Alpha"), kind.text}));
  settle();
  auto* popup = qobject_cast<PopupRoute*>(root.navigator().currentRoute());
  ASSERT_NE(popup, nullptr);
  const QList<TrackedTeamOption*> options = popup->view()->findChildren<TrackedTeamOption*>();
  // Two names make three options, since the dialog adds one of its own. The name under test comes
  // last, at index 2.
  ASSERT_EQ(options.size(), 3);
  for (const TrackedTeamOption* option : options) {
    // Mapped to the window's coordinates, because a position within the popup would not show
    // whether the option leaves the window.
    const QRect shown(option->mapTo(&root, QPoint(0, 0)), option->size());
    EXPECT_GE(shown.left(), 0) << option->label().toStdString();
    // QRect::right() is left plus width minus 1, so in a window 400 wide the last allowed column
    // is 399.
    EXPECT_LE(shown.right(), root.width() - 1) << option->label().toStdString();
  }
  options[2]->activate();
  settle();
  ASSERT_TRUE(answer.isCompleted());
  const std::optional<TrackedTeamPick> pick = answer.result();
  ASSERT_TRUE(pick.has_value());
  // The answer must carry the full name, even where the option shows it shortened.
  EXPECT_EQ(pick->name, kind.text);
  motion::setAnimationsEnabled(true);
}

// Combines the text kinds with both widths; the width at the end of the case name keeps the two
// runs of one kind apart.
INSTANTIATE_TEST_SUITE_P(
    Names, TrackedTeamDialogNames,
    ::testing::Combine(::testing::ValuesIn(test::outsideTextKinds()), ::testing::Values(400, 750)),
    [](const ::testing::TestParamInfo<TrackedCase>& info) {
      return test::outsideTextCaseName(std::get<0>(info.param)) + "_" + std::to_string(std::get<1>(info.param));
    });

}  // namespace
}  // namespace brumora
