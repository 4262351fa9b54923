/*
 * Drives the home screen's new-tournament sheet and the classic and mixed-doubles tournament
 * lists, and saves a picture of each state. Three nested loops over language, theme and size give
 * 12 rounds of six pictures. Apart from checks that the sheet was found and the picture was
 * written, nothing is compared, so a change in looks does not fail the test. Each block builds its
 * own HomeWindow, puts the theme on it before opening, and leaves settling and grabbing to one
 * shared helper.
 */
#include "screens/home/home_screen.h"

#include "home_test_support.h"
#include "screens/home/new_tournament_modal.h"
#include "screens/home/tournaments_list_screen.h"

#include <QDir>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace brumora {
namespace {

using home_test::HomeWindow;
using home_test::settle;
using home_test::tournament;

// The same three entries go into both stores. They cover a long lower-case name with a place and a
// tracked team, a plain entry, and an emoji name whose tracked team is set but empty.
void fillTournaments(HomeWindow& w) {
  Tournament a = tournament("t1", "кубок Сибири по кёрлингу среди юниоров и юниорок", QStringLiteral("Красноярск, Ледовая арена «Енисей»"));
  a.trackedTeamName = QStringLiteral("Северные Медведи");
  Tournament b = tournament("t2", "Winter Open");
  Tournament c = tournament("t3", "🏆 Masters", QStringLiteral("Sochi"));
  c.trackedTeamName = QString();
  for (const Tournament& t : {a, b, c}) {
    w.stores.classic->tournaments().add(t);
    w.stores.dm->tournaments().add(t);
  }
}

// The new-tournament sheet (folded, open with a team) and both tournament lists (with data and
// empty), in both themes and languages, narrow and wide: build/tests/screens/home/tournaments_*.png
TEST(TournamentsGallery, RendersTheSheetAndTheLists) {
  const QString out = QCoreApplication::applicationDirPath();
  QDir().mkpath(out);
  for (const char* lang : {"ru", "en"}) {
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
      testing::ScopedTheme theme(brightness);
      for (const QSize size : {QSize(420, 800), QSize(1000, 760), QSize(420, 560)}) {
        const QString suffix = QStringLiteral("_%1_%2_%3.png")
                                   .arg(size.width() > 500 ? "wide" : size.height() < 600 ? "short" : "narrow", lang,
                                        brightness == Brightness::dark ? "dark" : "light");
        // A failed ASSERT inside this lambda leaves the lambda and not the test, so the remaining
        // pictures are still taken.
        auto save = [&](HomeWindow& w, const char* name) {
          // Parks the pointer in the bottom right corner, so the control clicked last is not drawn
          // as hovered.
          QTest::mouseMove(&w.root(), QPoint(size.width() - 1, size.height() - 1));
          settle();
          ASSERT_TRUE(w.root().grab().save(out + QStringLiteral("/tournaments_") + QString::fromLatin1(name) + suffix));
        };
        {
          HomeWindow w(QString::fromLatin1(lang), size);
          theme.on(w.root());
          w.pickTeam = [](TrackedTeamQuestion) -> QCoro::Task<std::optional<QString>> {
            co_return QStringLiteral("Северные Медведи");
          };
          HomeScreen* home = w.open();
          QTest::mouseClick(home->newTournamentLink(), Qt::LeftButton);
          settle();
          auto* sheet = w.currentPage()->findChild<NewTournamentModal*>();
          ASSERT_NE(sheet, nullptr);
          save(w, "sheet");
          // The name stays empty, so the create click below is refused and the sheet stays open
          // for the clicks after it.
          QTest::keyClicks(sheet->locationField(), QStringLiteral("Sochi"));
          QTest::mouseClick(sheet->createButton(), Qt::LeftButton);  // the name error
          QTest::mouseClick(sheet->teamBox(), Qt::LeftButton, {}, QPoint(30, 20));
          settle();
          QTest::mouseClick(sheet->iceHeader(), Qt::LeftButton);
          QTest::mouseClick(sheet->colorDots(NewTournamentForm::Side::team1)[1], Qt::LeftButton);
          settle();
          save(w, "sheet_open");
        }
        for (const bool dm : {false, true}) {
          for (const bool data : {true, false}) {
            HomeWindow w(QString::fromLatin1(lang), size);
            theme.on(w.root());
            if (data) fillTournaments(w);
            w.open();
            // The empty vector's element type must still fit the store, because the screen throws
            // on a roster of the other discipline.
            auto closed =
                dm ? TournamentsListScreen::open(w.stores.dm->gameStore(), DisciplineTeams(std::vector<DmTeam>{}), w.deps())
                   : TournamentsListScreen::open(w.stores.classic->gameStore(), DisciplineTeams(std::vector<Team>{}), w.deps());
            settle();
            save(w, dm ? (data ? "dm_list" : "dm_list_empty") : (data ? "list" : "list_empty"));
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace brumora
