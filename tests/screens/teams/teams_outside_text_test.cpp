/*
 * Checks that names typed by users, tag-like ones and a 71-character word, come out of the Teams
 * tab unchanged and within its layout. Each turn of a test builds a fresh OutsideTextTab, which
 * stores the lists, pushes the screen onto a navigator and settles; the test then reads cards
 * through body() and the delete question through popup(). The suite runs once per discipline, and
 * a bool decides which list is filled while the other stays empty. Positions are mapped to the
 * root widget or the card before they are compared. The rendering test also leaves PNG images
 * beside the test program.
 */
#include "teams_test_support.h"

#include "l10n/app_locale.h"
#include "screens/teams/teams_screen.h"
#include "support/shown_text.h"
#include "support/test_theme.h"
#include "ui/popup_route.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace brumora {
namespace {

using teams_test::settle;

// A name of 71 characters without a blank: no word boundary to wrap at.
const QString kUnbrokenTeamName = QString(71, QLatin1Char('W'));

// The Teams tab over stored lists, in a root of the given size.
struct OutsideTextTab {
  teams_test::TeamsEnv env;
  // Not deleted here: the constructor hands the pointer to a PageRoute, which moves to the
  // navigator.
  TeamsScreen* screen = nullptr;

  OutsideTextTab(std::vector<Team> teams, std::vector<DmTeam> pairs, GameDiscipline discipline, QSize size) {
    env.root.resize(size);
    // Both stores are written before the vectors are moved into the screen's lists; the other way
    // round, moved-from vectors would be saved.
    env.store->teams().save(teams);
    env.dmStore->teams().save(pairs);
    TeamsScreenLists lists{.teams = std::move(teams), .dmTeams = std::move(pairs), .listsLoaded = true,
                           .teamsRevision = 1, .dmTeamsRevision = 1};
    // The change callbacks do nothing, as no test on this tab confirms a delete or saves an edit.
    screen = new TeamsScreen(lists, discipline, [](std::vector<Team>) {}, [](std::vector<DmTeam>) {},
                             {.navigator = &env.navigator(), .snackBars = &env.root.snackBars(),
                              .storage = env.storage(), .usesDemoTeamBuilder = [] { return false; }});
    (void)env.navigator().push(std::make_unique<PageRoute>(screen, QStringLiteral("teams")));
    // Tests read cards and geometry right after construction, so the tab settles here.
    settle();
  }
  [[nodiscard]] TeamsBody* body() const { return screen->isDM() ? screen->dmBody() : screen->classicBody(); }
  // Null while a page is the current route, which is how the tests notice that no question opened.
  [[nodiscard]] PopupRoute* popup() { return qobject_cast<PopupRoute*>(env.navigator().currentRoute()); }
};

// The name is used twice, as team name and as Ann's last name, so one card shows it in the heading
// and in a player line.
Team outsideTeam(const QString& name) {
  return {.id = QStringLiteral("t1"),
          .name = name,
          .players = {{.firstName = QStringLiteral("Ann"), .lastName = name, .positionNumber = 1},
                      {.firstName = QStringLiteral("Mia"), .lastName = QStringLiteral("Lee"), .positionNumber = 2}}};
}

// As in outsideTeam, the name is also the last name of one player, here the lead.
DmTeam outsidePair(const QString& name) {
  return {.storedId = QStringLiteral("p1"),
          .name = name,
          .lead = {QStringLiteral("Ann"), name},
          .second = {QStringLiteral("Marco"), QStringLiteral("Bianchi")}};
}

struct TeamsTextCase {
  // Part of both the test name and the image file names, so it must be plain letters and unique.
  const char* label;
  GameDiscipline discipline;
};

class TeamsOutsideTextTest : public ::testing::TestWithParam<TeamsTextCase> {};

// A tag-like name shows as typed on the card, in the player lines and in the delete question,
// which asks about that very team.
TEST_P(TeamsOutsideTextTest, TagLikeNamesShowAsTypedOnCardsAndInTheDeleteQuestion) {
  const bool dm = GetParam().discipline == GameDiscipline::doubleMixed;
  for (const QString& name : test::tagLikeNames()) {
    SCOPED_TRACE(name.toStdString());
    OutsideTextTab tab(dm ? std::vector<Team>{} : std::vector<Team>{outsideTeam(name)},
                       dm ? std::vector<DmTeam>{outsidePair(name)} : std::vector<DmTeam>{}, GetParam().discipline,
                       {750, 700});
    QWidget* card = tab.body()->card(0);
    ASSERT_NE(card, nullptr);
    // QLabel::text() returns a string as it was set, tags included, so it could not show whether a
    // tag was rendered; hence the shown-text helper.
    const QStringList shown = test::shownTexts(card);
    EXPECT_TRUE(shown.contains(name)) << shown.join(QLatin1Char('|')).toStdString();
    // For a name "<b>" the classic line is "1. Ann <b>": position, first name, then the name as
    // last name.
    const QString personLine = dm ? QStringLiteral("%1: Ann %2").arg(AppLocale::s().leadLabel(), name)
                                  : QStringLiteral("1. Ann %1").arg(name);
    EXPECT_TRUE(shown.contains(personLine)) << shown.join(QLatin1Char('|')).toStdString();

    QTest::mouseClick(tab.body()->deleteButton(0), Qt::LeftButton);
    settle();
    ASSERT_NE(tab.popup(), nullptr);
    QWidget* dialog = tab.popup()->view();
    auto* title = dialog->findChild<QLabel*>(QStringLiteral("dialogTitle"));
    auto* message = dialog->findChild<QLabel*>(QStringLiteral("dialogMessage"));
    ASSERT_NE(title, nullptr);
    ASSERT_NE(message, nullptr);
    // The title is compared whole, while the longer message is only searched for the name in its
    // quotation marks.
    EXPECT_EQ(test::shownText(title), AppLocale::s().delete_() + QStringLiteral(" «") + name + QStringLiteral("»?"));
    EXPECT_TRUE(test::shownText(message).contains(QStringLiteral("«") + name + QStringLiteral("»")))
        << test::shownText(message).toStdString();
    // Popping closes the question without pressing either of its buttons.
    tab.env.navigator().pop();
    settle();
  }
}

// A name of 71 characters without a blank leaves the card's Edit and Delete inside the card and
// the window, narrow and at the default 750 px, and shows the whole name.
TEST_P(TeamsOutsideTextTest, AnUnbrokenLongNameKeepsTheCardsActionsInside) {
  const bool dm = GetParam().discipline == GameDiscipline::doubleMixed;
  for (int width : {750, 420}) {
    SCOPED_TRACE(width);
    OutsideTextTab tab(dm ? std::vector<Team>{} : std::vector<Team>{outsideTeam(kUnbrokenTeamName)},
                       dm ? std::vector<DmTeam>{outsidePair(kUnbrokenTeamName)} : std::vector<DmTeam>{},
                       GetParam().discipline, {width, 700});
    QWidget* card = tab.body()->card(0);
    ASSERT_NE(card, nullptr);
    // Card and buttons are mapped to the root too, so the boxes share one origin. At width 420 the
    // window spans x 0 to 419, and a card whose right edge is 420 fails.
    const QRect window = tab.env.root.rect();
    const QRect cardBox(card->mapTo(&tab.env.root, QPoint(0, 0)), card->size());
    EXPECT_TRUE(window.contains(cardBox)) << cardBox.right();
    // Measured against the card, which is stricter than the window: a button pushed past the
    // card's edge fails even where the window has room.
    for (QToolButton* action : {tab.body()->editButton(0), tab.body()->deleteButton(0)}) {
      const QRect box(action->mapTo(&tab.env.root, QPoint(0, 0)), action->size());
      EXPECT_TRUE(cardBox.contains(box)) << action->objectName().toStdString() << " at x " << box.x();
    }
    auto* name = card->findChild<QLabel*>(QStringLiteral("teamName"));
    ASSERT_NE(name, nullptr);
    // An elided or hyphenated text in the label would not equal the 71 characters.
    EXPECT_EQ(name->text(), kUnbrokenTeamName);
    // Every line of the name and of the player lines lies inside the card.
    for (QLabel* label : card->findChildren<QLabel*>()) {
      const QRect box(label->mapTo(card, QPoint(0, 0)), label->size());
      EXPECT_TRUE(card->rect().contains(box)) << label->text().toStdString();
      // A label narrower than its minimum hint would cut its text even though its box lies inside
      // the card.
      EXPECT_GE(label->width(), label->minimumSizeHint().width());
      // Tall enough for every line it wraps to.
      EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
    }
  }
}

// Renders the tab with tag-like and unbroken long names, and the delete question for the long
// one, in both themes, both languages, narrow and wide: build/tests/screens/teams/outside_*.png
TEST_P(TeamsOutsideTextTest, RendersLongAndTagLikeNames) {
  const bool dm = GetParam().discipline == GameDiscipline::doubleMixed;
  // Taken from the program's own directory, so the images do not depend on the working directory.
  const QString out = QCoreApplication::applicationDirPath();
  std::vector<Team> teams;
  std::vector<DmTeam> pairs;
  int n = 0;
  // The long name comes first, so deleteButton(0) below asks about that one.
  for (const QString& name : QStringList{kUnbrokenTeamName, QStringLiteral("Sweden <B>"), QStringLiteral("<s>Old</s> Lions")}) {
    Team team = outsideTeam(name);
    // outsideTeam gives each team the id "t1"; numbering makes them t1 to t3, and the pairs p1 to
    // p3 from the same counter.
    team.id = QStringLiteral("t%1").arg(++n);
    teams.push_back(team);
    DmTeam pair = outsidePair(name);
    pair.storedId = QStringLiteral("p%1").arg(n);
    pairs.push_back(pair);
  }
  for (const char* lang : {"ru", "en"}) {
    // Loaded before the tab is built, so its texts are created in this language; saving the choice
    // is a no-op.
    AppLocaleProvider locale({.loadLocale = [lang] { return QString::fromLatin1(lang); },
                              .saveLocale = [](const QString&) {}});
    locale.loadLocale();
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
      TestTheme theme(brightness);
      for (const QSize size : {QSize(420, 760), QSize(750, 700)}) {
        OutsideTextTab tab(dm ? std::vector<Team>{} : teams, dm ? pairs : std::vector<DmTeam>{}, GetParam().discipline,
                           size);
        // The theme reaches the root after the tab was built, so it settles again before the first
        // image is taken.
        theme.on(tab.env.root);
        settle();
        // For example "classic_ru_light_narrow": width 420 is below 600, while 750 gives "wide".
        // Two languages, two themes and two sizes make eight looks per discipline.
        const QString look = QStringLiteral("%1_%2_%3_%4")
                                 .arg(QLatin1String(GetParam().label), QLatin1String(lang),
                                      brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light"),
                                      size.width() < 600 ? QStringLiteral("narrow") : QStringLiteral("wide"));
        tab.env.root.grab().save(out + QStringLiteral("/outside_names_%1.png").arg(look));
        QTest::mouseClick(tab.body()->deleteButton(0), Qt::LeftButton);
        settle();
        // Grabbed before the assertion, so an image remains to look at when the question did not
        // open.
        tab.env.root.grab().save(out + QStringLiteral("/outside_delete_%1.png").arg(look));
        ASSERT_NE(tab.popup(), nullptr);
        // The question stays inside the window however long the name.
        QWidget* dialog = tab.popup()->view()->findChild<QLabel*>(QStringLiteral("dialogTitle"))->parentWidget();
        // The title label's parent is measured here as the question's box.
        const QRect box(dialog->mapTo(&tab.env.root, QPoint(0, 0)), dialog->size());
        EXPECT_TRUE(tab.env.root.rect().contains(box)) << look.toStdString() << " dialog " << box.width();
        tab.env.navigator().pop();
        settle();
      }
    }
  }
  // English, dark and wide is the last turn of the three loops.
  EXPECT_TRUE(QFile::exists(out + QStringLiteral("/outside_names_%1_en_dark_wide.png").arg(QLatin1String(GetParam().label))));
}

// Test names end in the label, as in
// "TagLikeNamesShowAsTypedOnCardsAndInTheDeleteQuestion/classic".
INSTANTIATE_TEST_SUITE_P(TeamsTab, TeamsOutsideTextTest,
                         ::testing::Values(TeamsTextCase{"classic", GameDiscipline::classic},
                                           TeamsTextCase{"mixedDoubles", GameDiscipline::doubleMixed}),
                         [](const ::testing::TestParamInfo<TeamsTextCase>& info) {
                           return std::string(info.param.label);
                         });

}  // namespace
}  // namespace brumora
