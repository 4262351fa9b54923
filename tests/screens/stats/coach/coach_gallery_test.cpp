/*
 * Renders the coach analytics screen in its main states and saves each as a PNG beside the test
 * program, for people to look at. Every combination of language, theme and window size gets its
 * own locale, theme and fresh CoachEnv objects. The few expectations guard the empty state and the
 * presence of the last file; the pictures themselves are not compared with anything.
 */
#include "coach_test_support.h"

#include "l10n/app_locale_provider.h"
#include "screens/stats/coach/coach_combo_box.h"
#include "screens/stats/coach/coach_hammer_tab.h"
#include "screens/stats/coach/coach_player_shot_tab.h"
#include "support/test_theme.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QCursor>
#include <QTabBar>

#include <gtest/gtest.h>

namespace brumora {
namespace {

using coach_test::CoachEnv;
using coach_test::settle;

struct Look {
  QString lang;
  Brightness brightness;
  QSize size;
  QString sizeName;
  // Ends the file name, for example en_dark_wide, so no two looks write to the same file.
  [[nodiscard]] QString suffix() const {
    return QStringLiteral("%1_%2_%3")
        .arg(lang, brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light"), sizeName);
  }
};

// Both tabs, a filtered table, a tracked team no game names, and the unreadable end scores, in
// both themes, both languages, narrow and wide: build/tests/screens/stats/coach/*.png
TEST(CoachGallery, RendersBothTabs) {
  const QString out = QCoreApplication::applicationDirPath();
  QDir().mkpath(out);
  // Two languages, two themes and two sizes make 8 looks. With 7 pictures for each, a run writes
  // 56 files.
  std::vector<Look> looks;
  for (const char* lang : {"ru", "en"})
    for (Brightness b : {Brightness::light, Brightness::dark}) {
      looks.push_back({QString::fromLatin1(lang), b, {400, 780}, QStringLiteral("narrow")});
      looks.push_back({QString::fromLatin1(lang), b, {1100, 720}, QStringLiteral("wide")});
    }
  const auto season = coach_test::season(3);
  // Earlier tests may leave the pointer over the back button.
  QCursor::setPos(5000, 5000);
  for (const Look& look : looks) {
    // Declared before the environments of this look and destroyed after them, so language and
    // theme hold while a screen exists.
    AppLocaleProvider locale({.loadLocale = [&look] { return look.lang; }, .saveLocale = [](const QString&) {}});
    locale.loadLocale();
    TestTheme theme(look.brightness);
    auto save = [&](CoachEnv& env, const QString& name) {
      // Grabs the whole window root, so the picture includes whatever lies around the screen.
      env.root.grab().save(out + QStringLiteral("/coach_%1_%2.png").arg(name, look.suffix()));
    };
    {
      CoachEnv env;
      theme.on(env.root);
      env.root.resize(look.size);
      auto inputs = coach_test::inputsOf(season, QStringLiteral("Юниоры"));
      // Read after loadLocale(), so the title is in the language of the look.
      inputs.title = AppLocale::s().coachAnalytics();
      // Passing the scores keeps the screen from reading the empty stores.
      inputs.endScores = season.endScores;
      auto* screen = env.open(inputs);
      settle();
      save(env, QStringLiteral("hammer"));
      screen->tabBar()->setCurrentIndex(1);
      settle();
      save(env, QStringLiteral("players"));
      CoachFiltersBar* bar = screen->playerTab()->filtersBar();
      bar->gameField()->comboBox()->setCurrentIndex(2);
      // setCurrentIndex in code does not emit activated, the signal for a user's choice, so it is
      // sent by hand. Row 2 is g2, as row 0 stands for all games.
      Q_EMIT bar->gameField()->comboBox()->activated(2);
      bar->turnField()->comboBox()->setCurrentIndex(1);
      Q_EMIT bar->turnField()->comboBox()->activated(1);
      settle();
      save(env, QStringLiteral("players_filtered"));
      screen->tabBar()->setCurrentIndex(0);
      settle();
      // Nothing was chosen in this tab; the picture shows the game picked in the player tab
      // carried over.
      save(env, QStringLiteral("hammer_game"));
      // A player of the juniors in a game they did not play.
      bar->gameField()->comboBox()->setCurrentIndex(1);
      Q_EMIT bar->gameField()->comboBox()->activated(1);
      bar->playerField()->comboBox()->setCurrentIndex(3);
      Q_EMIT bar->playerField()->comboBox()->activated(3);
      screen->tabBar()->setCurrentIndex(1);
      settle();
      // isVisible() needs the page to be the current tab, hence the switch and settle() before it.
      EXPECT_TRUE(screen->playerTab()->emptyMessage()->isVisible());
      save(env, QStringLiteral("players_none"));
    }
    {
      CoachEnv env;
      theme.on(env.root);
      env.root.resize(look.size);
      auto inputs = coach_test::inputsOf(season, QStringLiteral("Team not in these games"));
      inputs.title = AppLocale::s().coachAnalytics();
      inputs.endScores = season.endScores;
      // With a tracked team the games do not name, a card must still be drawn.
      inputs.trackedTeamOnly = true;
      env.open(inputs);
      settle();
      save(env, QStringLiteral("hammer_tracked_absent"));
    }
    {
      CoachEnv env;
      theme.on(env.root);
      env.root.resize(look.size);
      // This time no scores are passed, so the screen reads the stores and meets the broken
      // preference.
      env.preferences.setString(QStringLiteral("end_scores"), QStringLiteral("{\"broken\""));
      auto inputs = coach_test::inputsOf(season);
      inputs.title = AppLocale::s().coachAnalytics();
      env.open(inputs);
      settle();
      save(env, QStringLiteral("error"));
    }
  }
  // Belongs to the last look in the list, so its presence shows that the loop got that far and
  // could write.
  EXPECT_TRUE(QFile::exists(out + QStringLiteral("/coach_players_none_en_dark_wide.png")));
}

}  // namespace
}  // namespace brumora
