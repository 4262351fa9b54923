/*
 * Renders the Teams tab and the windows opened from it into PNG files beside the test executable.
 * For each look, a locale and theme are set up first, then every mix of filled or empty lists and
 * classic or mixed doubles gets its own environment and screen. Filled lists go on to the builder
 * or the pair dialog, with `settle()` before each grab. The pictures are not compared with
 * anything; the assertions cover only the opened windows and one written file.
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
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace brumora {
namespace {

using teams_test::settle;

// The id takes each byte of `name` as one Latin-1 character, so different names still give
// different ids. Only the displayed name is decoded as UTF-8.
Team sampleTeam(const char* name, bool withAlternate) {
  Team t{.id = QStringLiteral("t-%1").arg(QLatin1String(name)), .name = QString::fromUtf8(name)};
  const char* people[][2] = {{"Пётр", "Иванов"}, {"Илья", "Сидоров"}, {"Глеб", "Орлов"}, {"Егор", "Попов"},
                             {"Олег", "Белов"}};
  // Positions start at 1, so the alternate, when present, is player 5.
  for (int i = 0; i < (withAlternate ? 5 : 4); ++i)
    t.players.append({QString::fromUtf8(people[i][0]), QString::fromUtf8(people[i][1]), i + 1});
  return t;
}

DmTeam samplePair(const char* name) {
  return {.storedId = QStringLiteral("p-%1").arg(QLatin1String(name)),
          .name = QString::fromUtf8(name),
          .lead = {QStringLiteral("Анна"), QStringLiteral("Росси")},
          .second = {QStringLiteral("Марко"), QStringLiteral("Бьянки")}};
}

struct Look {
  QString lang;
  Brightness brightness;
  QSize size;
  QString sizeName;
  // Forms the tail of the file names, for example "en_dark_wide". Two looks with the same tail
  // would overwrite each other's pictures.
  [[nodiscard]] QString suffix() const {
    return QStringLiteral("%1_%2_%3")
        .arg(lang, brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light"), sizeName);
  }
};

// Renders the Teams tab, the builder with suggestions and the mixed-doubles dialog in both
// themes, both languages, narrow and wide: build/tests/screens/teams/*.png
TEST(TeamsGallery, RendersTheTab) {
  const QString out = QCoreApplication::applicationDirPath();
  QDir().mkpath(out);
  std::vector<Look> looks;
  for (const char* lang : {"ru", "en"})
    for (Brightness b : {Brightness::light, Brightness::dark}) {
      looks.push_back({QString::fromLatin1(lang), b, {420, 760}, QStringLiteral("narrow")});
      looks.push_back({QString::fromLatin1(lang), b, {1100, 720}, QStringLiteral("wide")});
    }
  // Two languages, two themes and two sizes make 8 looks. Each gives 4 tab pictures, 2 of the
  // builder and 1 of the dialog, so a full run writes 56 files.
  for (const Look& look : looks) {
    // Capturing `look` by reference is fine because the provider dies within the same loop pass.
    // Saving does nothing, so a run leaves no language choice behind.
    AppLocaleProvider locale({.loadLocale = [&look] { return look.lang; }, .saveLocale = [](const QString&) {}});
    locale.loadLocale();
    TestTheme theme(look.brightness);
    for (bool filled : {true, false}) {
      for (GameDiscipline discipline : {GameDiscipline::classic, GameDiscipline::doubleMixed}) {
        // A new environment per combination starts with its own navigator, so pages left open by
        // the previous pass cannot show up in the picture.
        teams_test::TeamsEnv env;
        theme.on(env.root);
        env.root.resize(look.size);
        // `listsLoaded` is set even when no teams follow, which tells an empty list apart from one
        // that has not been read yet.
        TeamsScreenLists lists{.predefined = teams_test::madeUpPredefinedTeams(), .listsLoaded = true};
        if (filled) {
          lists.teams = {sampleTeam("Сборная Москвы", true), sampleTeam("Юниоры", false),
                         sampleTeam("Team with a rather long name for one line", false)};
          lists.dmTeams = {samplePair("Росси / Бьянки"), samplePair("Пара 2")};
        }
        auto* screen = new TeamsScreen(lists, discipline, {}, {},
                                       {.navigator = &env.navigator(), .storage = env.storage()});
        (void)env.navigator().push(std::make_unique<PageRoute>(screen));
        settle();
        const QString kind = discipline == GameDiscipline::classic ? QStringLiteral("classic") : QStringLiteral("dm");
        env.root.grab().save(out + QStringLiteral("/teams_%1_%2_%3.png")
                                       .arg(kind, filled ? QStringLiteral("teams") : QStringLiteral("empty"),
                                            look.suffix()));
        // The steps below edit card 0, which exists only when the lists were filled.
        if (!filled) continue;
        if (discipline == GameDiscipline::classic) {
          QTest::mouseClick(screen->createButton(), Qt::LeftButton);
          settle();
          env.root.grab().save(out + QStringLiteral("/teams_builder_new_%1.png").arg(look.suffix()));
          // The blank builder must be closed first, since the edit button clicked next belongs to
          // the tab underneath.
          env.navigator().pop();
          settle();
          QTest::mouseClick(screen->classicBody()->editButton(0), Qt::LeftButton);
          settle();
          auto* builder = qobject_cast<TeamBuilderScreen*>(env.top());
          ASSERT_NE(builder, nullptr);
          // The error is set by hand on the emptied third card, so one picture shows it together
          // with the suggestions, without a save attempt.
          builder->players()[2]->field()->setText(QString());
          builder->players()[2]->field()->setError(AppLocale::s().enterPlayerName());
          QLineEdit* name = builder->nameField()->lineEdit();
          name->setFocus();
          // With the old name selected, the typed letters replace it and the field holds just
          // "al".
          name->selectAll();
          QTest::keyClicks(name, QStringLiteral("al"));
          settle();
          env.root.grab().save(out + QStringLiteral("/teams_builder_suggestions_%1.png").arg(look.suffix()));
        } else {
          QTest::mouseClick(screen->dmBody()->editButton(0), Qt::LeftButton);
          settle();
          auto* dialog = env.top()->findChild<DmTeamDialog*>();
          ASSERT_NE(dialog, nullptr);
          // Confirming with an empty name is the state being pictured, so the field is cleared
          // before the button is pressed.
          dialog->nameField()->setText(QString());
          env.top()->findChild<QPushButton*>(QStringLiteral("positiveAction"))->click();
          settle();
          env.root.grab().save(out + QStringLiteral("/teams_dm_dialog_%1.png").arg(look.suffix()));
        }
      }
    }
  }
  // This is the dialog picture of the last look in the loop: English after Russian, dark after
  // light, wide after narrow.
  EXPECT_TRUE(QFile::exists(out + QStringLiteral("/teams_dm_dialog_en_dark_wide.png")));
}

}  // namespace
}  // namespace brumora
