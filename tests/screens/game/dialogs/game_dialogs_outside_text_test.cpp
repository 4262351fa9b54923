/*
 * Sends two names from tagLikeNames() through a pair swap into the substitution sheet, then reads
 * the shown texts back from the popup's view and compares them with the input.
 */
#include "screens/game/dialogs/substitution_sheet.h"

#include "game_dialog_fixture.h"
#include "support/shown_text.h"

#include <QLabel>

namespace brumora {
namespace {

using test::GameDialogFixture;

// The players are the same for both pairs, so red and yellow differ only in name.
DmTeam outsideTextPair(const QString& name) {
  return {.storedId = std::nullopt, .name = name, .lead = {QStringLiteral("Anna"), QStringLiteral("Orlova")},
          .second = {QStringLiteral("Ivan"), QStringLiteral("Petrov")}};
}

class GameDialogsOutsideText : public GameDialogFixture {};

// The substitution sheet names the two teams as they stand, however much their names look like
// markup.
TEST_F(GameDialogsOutsideText, TheSubstitutionSheetShowsTeamNamesAsTyped) {
  useLanguage("en");
  const QStringList names = test::tagLikeNames();
  auto task = SubstitutionSheet::show(root.navigator(),
                                      PairSwapOptions{.red = outsideTextPair(names[0]),
                                                      .yellow = outsideTextPair(names[1]),
                                                      .isMidEnd = false,
                                                      .apply = [](const DmTeam&, const DmTeam&, bool) {}});
  ASSERT_NE(popup(), nullptr);
  const QStringList shown = test::shownTexts(popup()->view());
  // contains() matches a whole list entry, so a name that appears only inside a longer text does
  // not count.
  EXPECT_TRUE(shown.contains(names[0])) << shown.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(shown.contains(names[1])) << shown.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(test::labelsMangling(popup()->view(), names).isEmpty());
  // The label is the English one chosen above. Closing the sheet lets the wait below finish.
  clickButton(QStringLiteral("Cancel"));
  QCoro::waitFor(task);
}

}  // namespace
}  // namespace brumora
