/*
 * Tries to save a team under a name that is already held, first in the builder and then in the
 * mixed-doubles dialog, and checks the message at the name field before saving a picture. Two
 * languages, two themes and two widths give 8 passes with 2 pictures each. One screen serves both
 * halves of a pass, so the builder is popped before the discipline changes.
 */
#include "teams_test_support.h"

#include "l10n/app_locale_provider.h"
#include "screens/teams/dm_team_dialog.h"
#include "screens/teams/player_card.h"
#include "screens/teams/team_builder_screen.h"
#include "screens/teams/teams_screen.h"
#include "screens/teams/teams_widgets.h"
#include "support/test_theme.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace brumora {
namespace {

using teams_test::settle;

// Renders the message at the name field when another team holds the name, in the team builder
// and the mixed-doubles dialog, both themes and languages, narrow and wide:
// build/tests/screens/teams/teams_name_taken_{builder,dm}_<language>_<theme>_<width>.png
TEST(TeamsNameTakenGallery, RendersTheMessageAtTheField) {
  const QString out = QCoreApplication::applicationDirPath();
  for (const char* lang : {"ru", "en"}) {
    AppLocaleProvider locale(
        {.loadLocale = [lang] { return QString::fromLatin1(lang); }, .saveLocale = [](const QString&) {}});
    locale.loadLocale();
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
      TestTheme theme(brightness);
      for (const auto& [width, size] : {std::pair{"narrow", QSize(420, 760)}, std::pair{"wide", QSize(1100, 720)}}) {
        const QString suffix = QStringLiteral("%1_%2_%3").arg(
            QString::fromLatin1(lang), brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light"),
            QString::fromLatin1(width));
        teams_test::TeamsEnv env;
        theme.on(env.root);
        env.root.resize(size);
        TeamsScreenLists lists{.listsLoaded = true};
        // The same name is put in both lists, so each discipline has its own holder for the
        // attempt to collide with.
        lists.teams = {{.id = QStringLiteral("t1"), .name = QStringLiteral("Юниоры")}};
        lists.dmTeams = {{.storedId = QStringLiteral("p1"), .name = QStringLiteral("Юниоры")}};
        auto* screen = new TeamsScreen(lists, GameDiscipline::classic, {}, {},
                                       {.navigator = &env.navigator(), .storage = env.storage()});
        (void)env.navigator().push(std::make_unique<PageRoute>(screen));
        settle();

        QTest::mouseClick(screen->createButton(), Qt::LeftButton);
        settle();
        auto* builder = qobject_cast<TeamBuilderScreen*>(env.top());
        ASSERT_NE(builder, nullptr);
        // Lower case and a trailing space differ from the stored "Юниоры", so the message appears
        // only if the comparison ignores both.
        builder->nameField()->setText(QStringLiteral("юниоры "));
        // Every card gets a player, so that a missing name is not what stops the save.
        for (PlayerCard* card : builder->players()) card->field()->setText(QStringLiteral("Иванов Пётр"));
        QTest::mouseClick(builder->saveButton(), Qt::LeftButton);
        settle();
        // The builder is still read after the click because a refused save leaves it open.
        EXPECT_EQ(builder->nameField()->error(), AppLocale::s().teamNameTaken());
        EXPECT_TRUE(env.root.grab().save(out + QStringLiteral("/teams_name_taken_builder_%1.png").arg(suffix)));
        env.navigator().pop();
        settle();

        screen->setDiscipline(GameDiscipline::doubleMixed);
        settle();
        QTest::mouseClick(screen->createButton(), Qt::LeftButton);
        settle();
        auto* dialog = env.top()->findChild<DmTeamDialog*>();
        ASSERT_NE(dialog, nullptr);
        // Here the stored name differs only in case.
        dialog->nameField()->setText(QStringLiteral("ЮНИОРЫ"));
        // Found by object name rather than label, so the same lookup works in both languages.
        env.top()->findChild<QPushButton*>(QStringLiteral("positiveAction"))->click();
        settle();
        EXPECT_EQ(dialog->nameError(), AppLocale::s().teamNameTaken());
        EXPECT_TRUE(env.root.grab().save(out + QStringLiteral("/teams_name_taken_dm_%1.png").arg(suffix)));
      }
    }
  }
}

}  // namespace
}  // namespace brumora
