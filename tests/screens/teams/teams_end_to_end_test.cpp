/*
 * Drives the app through its shell window with clicks and key events, and checks the outcome both
 * on screen and in storage. The first test creates, renames and deletes classic teams, adds one
 * mixed-doubles pair, then re-reads the folder through newly built stores. The second exports
 * pairs from one folder, imports them into another through Home's menu and adds a pair there. Both
 * mark onboarding as done before the context and window exist, and after a click look up the
 * opened page or popup through `w.top()`.
 */
#include "frame/frame_fixture.h"

#include "frame/app_root_page.h"
#include "frame/root_element.h"
#include "l10n/app_locale.h"
#include "l10n/app_locale_provider.h"
#include "platform/file_dialogs.h"
#include "screens/shell/main_shell.h"
#include "screens/shell/main_shell_tabs.h"
#include "screens/shell/navigation_bar.h"
#include "screens/shell/animated_tab_body.h"
#include "screens/home/home_screen.h"
#include "screens/settings/settings_screen.h"
#include "screens/teams/dm_team_dialog.h"
#include "screens/teams/player_card.h"
#include "screens/teams/team_builder_screen.h"
#include "screens/teams/teams_screen.h"
#include "screens/teams/teams_widgets.h"
#include "services/discipline_service.h"
#include "support/shell_window.h"
#include "ui/app_navigator.h"
#include "ui/app_root.h"
#include "ui/popup_route.h"

#include <QAbstractButton>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace brumora {
namespace {

using testing::FrameEnv;
using testing::settle;

// Keeps list order and duplicates, so comparing the result also checks how many teams there are
// and in what order.
QStringList names(const std::vector<Team>& teams) {
  QStringList out;
  for (const Team& t : teams) out.append(t.name);
  return out;
}

// Types any text, Cyrillic included, as key presses.
void type(QLineEdit* edit, const QString& text) {
  // Selecting everything first makes the first key replace the old text, which is how a rename
  // ends with just the new name. An empty `text` sends no key, so the old text would stay, merely
  // selected.
  edit->setFocus();
  edit->selectAll();
  // The character travels as the event's text with no key code, so no keyboard layout has to
  // contain it. One event is sent per UTF-16 unit.
  for (QChar ch : text) QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// The program at phone size.
struct ShellWindow : test::ShellWindow {
  explicit ShellWindow(AppContext& context) : test::ShellWindow(context, {420, 760}) {}
  [[nodiscard]] TeamsScreen* teams() const { return tab<TeamsScreen>(MainShellTabs::teams); }
  [[nodiscard]] HomeScreen* home() const { return tab<HomeScreen>(MainShellTabs::home); }
};

TEST(TeamsEndToEnd, CreateRenameDeleteAndAPairThroughTheShell) {
  FrameEnv env;
  env.store->saveOnboardingDone();
  auto context = env.context();
  {
    // The window lives only inside this block, so it is gone before the fresh stores below read
    // the folder. The context and `env` are declared outside and outlive it.
    ShellWindow w(*context);
    ASSERT_NE(w.shell(), nullptr);
    settle();
    w.click(w.shell()->navigationBar()->destinationButton(MainShellTabs::teams));
    TeamsScreen* teams = w.teams();
    ASSERT_NE(teams, nullptr);
    ASSERT_TRUE(teams->isVisible());
    ASSERT_TRUE(teams->createButton()->isEnabled()) << "the lists were read";

    // Teams → Create → name, four players → Save.
    w.click(teams->createButton());
    auto* builder = qobject_cast<TeamBuilderScreen*>(w.top());
    ASSERT_NE(builder, nullptr);
    type(builder->nameField()->lineEdit(), QStringLiteral("Сборная"));
    const QStringList players = {QStringLiteral("Иванов Пётр"), QStringLiteral("Петров Илья"),
                                 QStringLiteral("Сидоров Глеб"), QStringLiteral("Орлов Егор")};
    // Names are typed surname first and come back split: "Иванов Пётр" is expected on the card as
    // "1. Пётр Иванов". The slot decides the number, so index 3 is later read back as position 4.
    for (int i = 0; i < 4; ++i) type(builder->players()[i]->editor(), players[i]);
    w.click(builder->saveButton());
    ASSERT_EQ(w.top(), w.app->rootPage()) << "the builder closed";
    teams = w.teams();
    ASSERT_EQ(teams->classicBody()->cardCount(), 1);
    EXPECT_EQ(teams->classicBody()->cardLines(0)[0], QStringLiteral("1. Пётр Иванов"));
    EXPECT_EQ(names(w.shell()->teams()), QStringList{QStringLiteral("Сборная")});
    ASSERT_NE(w.home(), nullptr);
    // The shell and Home are asked separately, because a save that updated only the shell's list
    // would leave Home showing old teams.
    EXPECT_EQ(names(w.home()->teams()), QStringList{QStringLiteral("Сборная")}) << "Home was handed the new list";

    // Rename.
    w.click(teams->classicBody()->editButton(0));
    builder = qobject_cast<TeamBuilderScreen*>(w.top());
    ASSERT_NE(builder, nullptr);
    // Only the name is touched here. The four players found in storage at the end therefore also
    // show that a rename keeps the line-up.
    type(builder->nameField()->lineEdit(), QStringLiteral("Юниоры"));
    w.click(builder->saveButton());
    EXPECT_EQ(names(w.shell()->teams()), QStringList{QStringLiteral("Юниоры")});

    // A second team, then delete the first.
    w.click(teams->createButton());
    builder = qobject_cast<TeamBuilderScreen*>(w.top());
    type(builder->nameField()->lineEdit(), QStringLiteral("Gone"));
    // All four slots get the same player, so this also relies on repeated names within one team
    // being accepted.
    for (int i = 0; i < 4; ++i) type(builder->players()[i]->editor(), QStringLiteral("X Y"));
    w.click(builder->saveButton());
    ASSERT_EQ(teams->classicBody()->cardCount(), 2);
    // Index 1 is "Gone": a new team is listed after the existing one, so the second card is
    // deleted and "Юниоры" stays.
    w.click(teams->classicBody()->deleteButton(1));
    // Deletion waits for this confirmation. The button is found by its text in the current
    // language, so the lookup must use the same locale as the popup.
    w.click(w.popupButton(AppLocale::s().delete_()));
    EXPECT_EQ(names(w.shell()->teams()), QStringList{QStringLiteral("Юниоры")});
    EXPECT_TRUE(env.store->deletions().getTombstoneDeletedTeamNames().contains(QStringLiteral("Gone")));

    // A mixed-doubles pair.
    context->discipline().switchTo(GameDiscipline::doubleMixed);
    settle();
    ASSERT_TRUE(teams->isDM());
    w.click(teams->createButton());
    // Unlike the builder, which is the top page itself, the dialog sits inside the top popup and
    // has to be searched for among its children.
    auto* dialog = w.top()->findChild<DmTeamDialog*>();
    ASSERT_NE(dialog, nullptr);
    type(dialog->nameField()->lineEdit(), QStringLiteral("Пара"));
    // Only the lead is filled in; the pair is expected to be created with the second player left
    // blank.
    type(dialog->leadFirst()->lineEdit(), QStringLiteral("Анна"));
    type(dialog->leadLast()->lineEdit(), QStringLiteral("Росси"));
    w.click(w.popupButton(AppLocale::s().create()));
    ASSERT_EQ(w.shell()->dmTeams().size(), 1u);
    EXPECT_EQ(w.shell()->dmTeams()[0].lead.fullName(), QStringLiteral("Анна Росси"));
    EXPECT_EQ(teams->dmBody()->cardCount(), 1);
    // Discipline and tab are put back while the window still exists, and `settle()` lets the
    // resulting updates run before it is destroyed.
    context->discipline().switchTo(GameDiscipline::classic);
    w.shell()->tabs().setIndex(MainShellTabs::home);
    settle();
  }

  // Fresh stores on the folder show it all.
  const DataPaths paths(env.dir.path(), env.dir.filePath(QStringLiteral("prefs.json")));
  // New storage objects on the same folder cannot lean on lists held by the stores the window
  // used, so what they return has to come from saved data. Only the preferences object is shared
  // with `env`.
  LocalStorage freshClassic(GameDiscipline::classic, paths, env.preferences);
  LocalStorage freshDm(GameDiscipline::doubleMixed, paths, env.preferences);
  const std::vector<Team> stored = freshClassic.teams().loadClassic(true);
  ASSERT_EQ(names(stored), QStringList{QStringLiteral("Юниоры")});
  ASSERT_EQ(stored[0].players.size(), 4);
  EXPECT_EQ(stored[0].players[3].lastName, QStringLiteral("Орлов"));
  EXPECT_EQ(stored[0].players[3].firstName, QStringLiteral("Егор"));
  EXPECT_EQ(stored[0].players[3].positionNumber, 4);
  const std::vector<DmTeam> pairs = freshDm.teams().loadDm(true);
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(pairs[0].name, QStringLiteral("Пара"));
  EXPECT_EQ(pairs[0].lead.lastName, QStringLiteral("Росси"));
  EXPECT_TRUE(freshClassic.deletions().getTombstoneDeletedTeamNames().contains(QStringLiteral("Gone")));
}

// A fresh data folder takes a mixed-doubles export from Home's data menu: the Teams tab lists
// its pairs (after a language switch too), and the next pair made there leaves them stored and
// records no deletion.
TEST(TeamsEndToEnd, ImportedPairsAreListedAndSurviveTheNextNewPair) {
  // Declared before everything else in the test, so the folder holding the exported data is
  // removed last, after the window that imports it.
  QTemporaryDir sourceDir;
  QDir(sourceDir.path()).mkdir(QStringLiteral("tmp"));
  MemoryPreferenceStore sourcePreferences;
  LocalStorage source(GameDiscipline::doubleMixed, DataPaths(sourceDir.path(), sourceDir.filePath(QStringLiteral("prefs.json")))
                            .withTempRoot(sourceDir.filePath(QStringLiteral("tmp"))),
                        sourcePreferences);
  // Neither pair is given a `storedId`, and the second has no players, so the import is tried with
  // sparse records too.
  source.teams().save({DmTeam{.name = QStringLiteral("Росси / Бьянки"),
                           .lead = {QStringLiteral("Anna"), QStringLiteral("Rossi")},
                           .second = {QStringLiteral("Marco"), QStringLiteral("Bianchi")}},
                    DmTeam{.name = QStringLiteral("Pair two")}});
  const QString exported = source.exportAllDataToFile();

  FrameEnv env;
  env.store->saveOnboardingDone();
  auto context = env.context();
  FakeFileDialogs dialogs;
  context->setFileDialogs(dialogs);
  // The fake answers the open request with the exported path, so no native file dialog has to be
  // operated.
  dialogs.openAnswer = exported;
  ShellWindow w(*context);
  ASSERT_NE(w.home(), nullptr);
  // The entry is picked by its data value rather than its label, which keeps the lookup
  // independent of the language.
  for (QAction* a : w.home()->dataMenu()->actions()) {
    if (a->data().toString() == u"import") a->trigger();
  }
  settle();
  // Checked before the discipline is switched: the pairs must reach the mixed-doubles store while
  // the app is still in classic.
  ASSERT_EQ(env.dmStore->teams().loadDm().size(), 2u);

  context->discipline().switchTo(GameDiscipline::doubleMixed);
  w.click(w.shell()->navigationBar()->destinationButton(MainShellTabs::teams));
  ASSERT_NE(w.teams(), nullptr);
  ASSERT_TRUE(w.teams()->isDM());
  EXPECT_EQ(w.teams()->dmBody()->cardCount(), 2) << "the imported pairs are listed";
  context->locale().changeLocale(QStringLiteral("en"));
  settle();
  // The tab is fetched again for each check instead of keeping a pointer, so the checks hold even
  // if the language switch rebuilds it.
  ASSERT_NE(w.teams(), nullptr);
  EXPECT_EQ(w.teams()->dmBody()->cardCount(), 2) << "and after a language switch";

  w.click(w.teams()->createButton());
  auto* dialog = w.top()->findChild<DmTeamDialog*>();
  ASSERT_NE(dialog, nullptr);
  type(dialog->nameField()->lineEdit(), QStringLiteral("New pair"));
  w.click(w.popupButton(AppLocale::s().create()));
  // Saving from a list read before the import would drop the two imported pairs, so the expected
  // result is all three, with the new one last.
  QStringList stored;
  for (const DmTeam& t : env.dmStore->teams().loadDm(true)) stored << t.name;
  EXPECT_EQ(stored, (QStringList{QStringLiteral("Росси / Бьянки"), QStringLiteral("Pair two"),
                                 QStringLiteral("New pair")}));
  EXPECT_EQ(w.teams()->dmBody()->cardCount(), 3);
  // Had the save taken the imported pairs for removed ones, they could turn up here as deletions
  // although the user deleted nothing.
  EXPECT_TRUE(env.store->deletions().getTombstoneDeletedTeamIds().isEmpty());
  EXPECT_TRUE(env.store->deletions().getPendingDeletedTeamNames().isEmpty());
  // `AppLocale::s()` is reached without an instance, so a language left at English could carry
  // over into tests that run later.
  context->locale().changeLocale(QStringLiteral("ru"));
  context->discipline().switchTo(GameDiscipline::classic);
  w.shell()->tabs().setIndex(MainShellTabs::home);
  settle();
}

}  // namespace
}  // namespace brumora
