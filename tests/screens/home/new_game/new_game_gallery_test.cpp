/*
 * Clicks through the real new game screens and saves a picture of the window at each state worth
 * judging by eye. Each pass of the inner loops builds its own Env and theme, opens a screen
 * through the navigator, lets the event loop settle after each action, grabs the root and pops the
 * route again. The asserts in between stop the test before a missing sheet or picker is
 * dereferenced.
 */
#include "new_game_test_support.h"

#include "screens/home/new_game/dm_guard_dialog.h"
#include "screens/home/new_game/new_game_modal.h"
#include "screens/home/new_game/team_picker_sheet.h"
#include "support/test_theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace brumora {
namespace {

using new_game_test::Env;
using new_game_test::rosterOf;
using new_game_test::settle;
using new_game_test::team;

// Five is the smallest list for which pickerRows adds section headers. The fourth team has no
// players, so its subtitle is empty.
std::vector<Team> galleryTeams() {
  return {rosterOf(QStringLiteral("Сборная Москвы"), QStringLiteral("Пётр"), QStringLiteral("Иванов")),
          rosterOf(QStringLiteral("Юниоры"), QStringLiteral("Илья"), QStringLiteral("Сидоров")),
          rosterOf(QStringLiteral("Team with a rather long name for one line"), QStringLiteral("Gleb"), QStringLiteral("Orlov")),
          team(QStringLiteral("Без состава")),
          rosterOf(QStringLiteral("Нева"), QStringLiteral("Егор"), QStringLiteral("Попов"))};
}

struct Look {
  QString lang;
  Brightness brightness;
  // With en, dark and narrow this gives en_dark_narrow; the three parts keep one pass from
  // overwriting the pictures of another.
  [[nodiscard]] QString suffix(const QString& size) const {
    return QStringLiteral("%1_%2_%3")
        .arg(lang, brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light"), size);
  }
};

// Renders both sheet steps, the picker and the guard dialog's three layouts in both themes and
// languages: build/tests/screens/home/new_game/*.png
TEST(NewGameGallery, Renders) {
  const QString out = QCoreApplication::applicationDirPath();
  QDir().mkpath(out);
  for (const char* lang : {"ru", "en"}) {
    // Six sheet pictures at two sizes plus three of the dialog make 15 for each language and
    // theme, 60 in a whole run.
    for (Brightness b : {Brightness::light, Brightness::dark}) {
      const Look look{QString::fromLatin1(lang), b};
      for (const auto& [size, sizeName] : {std::pair{QSize(420, 760), QStringLiteral("narrow")},
                                           std::pair{QSize(1100, 720), QStringLiteral("wide")}}) {
        Env env(size, look.lang);
        TestTheme theme(b);
        theme.on(env.root);
        settle();
        NewGameModalArgs args{.classicTeams = galleryTeams(), .initialTeam1Name = galleryTeams()[0].name};
        auto sheetTask = NewGameModal::show(env.navigator(), args);
        settle();
        auto* modal = env.topChild<NewGameModal>();
        ASSERT_NE(modal, nullptr);
        // Team 2 is still unset, a state in which NewGameModel::goToStep2 refuses and sets an
        // error, so step 1 is grabbed after a refused attempt.
        QTest::mouseClick(modal->nextButton(), Qt::LeftButton);
        settle();
        env.root.grab().save(out + QStringLiteral("/new_game_step1_%1.png").arg(look.suffix(sizeName)));

        QTest::mouseClick(modal->nameBox(2), Qt::LeftButton);
        settle();
        env.root.grab().save(out + QStringLiteral("/new_game_picker_%1.png").arg(look.suffix(sizeName)));
        auto* picker = env.topChild<TeamPickerSheet>();
        ASSERT_NE(picker, nullptr);
        QTest::keyClicks(picker->searchField(), QStringLiteral("zzz"));
        settle();
        env.root.grab().save(out + QStringLiteral("/new_game_picker_empty_%1.png").arg(look.suffix(sizeName)));
        // The tile index below needs the unfiltered list; no team or player here contains zzz.
        picker->searchField()->clear();
        settle();
        picker->tiles().at(1)->click();
        settle();
        // Each side's chosen team, its letter on the side's colour (yellow, then red).
        for (int side : {2, 1}) {
          QTest::mouseClick(modal->nameBox(side), Qt::LeftButton);
          settle();
          env.root.grab().save(
              out + QStringLiteral("/new_game_picker_chosen%1_%2.png").arg(side).arg(look.suffix(sizeName)));
          // Closes the picker without a new pick, so both sides keep their teams for step 2.
          env.navigator().pop();
          settle();
        }
        QTest::mouseClick(modal->nextButton(), Qt::LeftButton);
        settle();
        env.root.grab().save(out + QStringLiteral("/new_game_step2_%1.png").arg(look.suffix(sizeName)));
        env.navigator().pop();
        settle();
      }
      for (const auto& [size, name] : {std::pair{QSize(1000, 700), QStringLiteral("wide")},
                                       std::pair{QSize(800, 1000), QStringLiteral("tablet")},
                                       std::pair{QSize(500, 800), QStringLiteral("narrow")}}) {
        Env env(size, look.lang);
        TestTheme theme(b);
        theme.on(env.root);
        settle();
        auto dialogTask = showDmGuardSelectionDialog(env.navigator(), QStringLiteral("red"));
        settle();
        env.root.grab().save(out + QStringLiteral("/new_game_guard_%1.png").arg(look.suffix(name)));
        env.navigator().pop();
        settle();
      }
    }
  }
  // This is the name the last pass writes: en, then dark, then the third dialog size.
  EXPECT_TRUE(QFile::exists(out + QStringLiteral("/new_game_guard_en_dark_narrow.png")));
}

}  // namespace
}  // namespace brumora
