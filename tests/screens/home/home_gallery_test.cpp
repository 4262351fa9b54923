/*
 * Renders Home in many states and saves the pictures beside the test program for viewing. Each
 * test loops over both languages and both themes, building a new HomeWindow for each picture or
 * group of pictures, putting data in its stores where needed, opening Home and grabbing the window
 * after settle(). The assertions check that the wanted state was reached and the picture was
 * saved; the look itself is not compared with anything. The later tests bring up messages over
 * Home: a failed import, skipped records, a refused deletion and running progress.
 */
#include "screens/home/home_screen.h"

#include "home_test_support.h"
#include "l10n/app_locale.h"
#include "storage/long_store_work.h"
#include "widgets/long_change_notice.h"
#include "widgets/painted_row_list.h"

#include <QDir>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace brumora {
namespace {

using home_test::completed;
using home_test::game;
using home_test::HomeWindow;
using home_test::settle;
using home_test::tournament;

// Puts differing records in both disciplines' stores: wins, a draw, ongoing games, a long Cyrillic
// title and a tournament without a city. The tests here call it before open(), so Home starts with
// this data.
void fill(HomeWindow& w) {
  w.stores.classic->tournaments().add(tournament("t1", "Кубок Сибири по кёрлингу среди юниоров", QStringLiteral("Красноярск")));
  w.stores.classic->tournaments().add(tournament("t2", "Winter Open"));
  w.stores.classic->gameStore().addGame(completed(game("g1", "Северные Медведи", "Ice"), 3, 5, QStringLiteral("Ice")));
  w.stores.classic->gameStore().addGame(completed(game("g2", "Fire", "Comets"), 4, 4, std::nullopt));
  w.stores.classic->gameStore().addGame(game("g3", "Wind", "Sun"));
  w.stores.classic->gameStore().addGame(completed(game("g4", "Lions", "Stars"), 7, 2, QStringLiteral("Lions")));
  w.stores.dm->tournaments().add(tournament("d1", "Mixed Doubles Cup", QStringLiteral("Sochi")));
  w.stores.dm->gameStore().addGame(completed(game("m1", "Ivanova / Petrov", "Smith / Jones"), 6, 5, QStringLiteral("Ivanova / Petrov")));
  w.stores.dm->gameStore().addGame(game("m2", "Orlova / Sidorov", "Brown / Lee"));
}

// Home (full, compact, wide mixed doubles, empty), its data menu and the saved games list, in
// both themes and languages: build/tests/screens/home/home_*.png
TEST(HomeGallery, RendersTheHomeTab) {
  const QString out = QCoreApplication::applicationDirPath();
  QDir().mkpath(out);
  for (const char* lang : {"ru", "en"}) {
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
      // The theme lasts for one pass of the loop and is also applied to each window's root before
      // Home is opened.
      testing::ScopedTheme theme(brightness);
      const QString suffix =
          QStringLiteral("_%1_%2.png").arg(lang, brightness == Brightness::dark ? "dark" : "light");
      struct Shot {
        const char* name;
        QSize size;
        GameDiscipline discipline;
        bool data;
      };
      // Four shots in four language and theme pairs give 16 window pictures; home_full adds a menu
      // and a list picture per pair, 8 more.
      for (const Shot& shot : {Shot{"home_full", {420, 800}, GameDiscipline::classic, true},
                               Shot{"home_compact", {420, 600}, GameDiscipline::classic, true},
                               Shot{"home_dm_wide", {1000, 900}, GameDiscipline::doubleMixed, true},
                               Shot{"home_empty", {420, 800}, GameDiscipline::classic, false}}) {
        // The discipline decides which of the two filled stores the shot is about: home_dm_wide
        // uses the mixed doubles data.
        HomeWindow w(QString::fromLatin1(lang), shot.size, shot.discipline);
        theme.on(w.root());
        if (shot.data) fill(w);
        w.username = []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("Anna"); };
        HomeScreen* home = w.open();
        // Parks the pointer on the window's last pixel, (419, 799) for 420x800, so that no control
        // is drawn hovered.
        QTest::mouseMove(&w.root(), QPoint(shot.size.width() - 1, shot.size.height() - 1));
        settle();
        ASSERT_TRUE(w.root().grab().save(out + QStringLiteral("/") + QString::fromLatin1(shot.name) + suffix));
        // Compared as std::string, since == on two char pointers would compare addresses.
        if (std::string(shot.name) == "home_full") {
          // popup() returns at once, where exec() would block until the menu closed. The menu is a
          // window of its own, so it is grabbed separately from the root.
          home->dataMenu()->popup(home->dataMenuButton()->mapToGlobal(QPoint(0, 40)));
          settle();
          ASSERT_TRUE(home->dataMenu()->grab().save(out + QStringLiteral("/home_menu") + suffix));
          // An open popup takes the mouse input, so it is closed before the link is clicked.
          home->dataMenu()->hide();
          QTest::mouseClick(home->savedGamesAllLink(), Qt::LeftButton);
          settle();
          ASSERT_TRUE(w.root().grab().save(out + QStringLiteral("/home_games_list") + suffix));
        }
      }
    }
  }
}

// A strip of 40 tournaments scrolled into its middle (cards made as they are reached), narrow
// and wide, in both themes and languages: build/tests/screens/home/home_strip_long_*.png
TEST(HomeGallery, RendersALongStripScrolled) {
  const QString out = QCoreApplication::applicationDirPath();
  for (const char* lang : {"ru", "en"}) {
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
      testing::ScopedTheme theme(brightness);
      for (const QSize size : {QSize(400, 800), QSize(1000, 800)}) {
        HomeWindow w(QString::fromLatin1(lang), size, GameDiscipline::classic);
        theme.on(w.root());
        // Every third tournament from t0 on has no city, 14 of the 40, so the strip mixes cards
        // with and without one.
        for (int i = 0; i < 40; ++i) {
          w.stores.classic->tournaments().add(tournament(QStringLiteral("t%1").arg(i), QStringLiteral("Кубок %1 Winter Open").arg(i),
                                                         i % 3 ? QStringLiteral("Красноярск") : QString()));
        }
        HomeScreen* home = w.open();
        // Climbs from a card to its strip: the parent is the content widget, then comes the
        // viewport, then the scroll area. The cast yields null if this nesting changes, which the
        // assertion catches. first() needs at least one card, so the tournaments are added before
        // open().
        auto* strip = qobject_cast<QScrollArea*>(home->tournamentCards().first()->parentWidget()->parentWidget()->parentWidget());
        ASSERT_NE(strip, nullptr);
        // Half of the scroll range leaves cards cut off or hidden on both sides. settle() then
        // lets the newly reached cards be made before the grab.
        strip->horizontalScrollBar()->setValue(strip->horizontalScrollBar()->maximum() / 2);
        settle();
        const QString name = QStringLiteral("/home_strip_long_%1_%2_%3.png")
                                 .arg(size.width() < 600 ? "narrow" : "wide", lang,
                                      brightness == Brightness::dark ? "dark" : "light");
        ASSERT_TRUE(w.root().grab().save(out + name));
      }
    }
  }
}

// The message of an import that failed halfway, over home, narrow and wide, in both themes and
// languages: build/tests/screens/home/home_import_failed_*.png
TEST(HomeGallery, RendersAFailedImport) {
  const QString out = QCoreApplication::applicationDirPath();
  // The document holds a game with a shot and a stone position, so that importing it has stones to
  // write. It is exported once and used for all the windows below.
  home_test::Stores source;
  source.classic->gameStore().addGame(game("g1", "Fire", "Ice"));
  source.classic->deliveries().addShot(home_test::shot("g1", 1, 1));
  source.classic->deliveries().addStonePositions({home_test::stone("g1", 1, 1)});
  const QByteArray doc = home_test::exportText(*source.classic);
  for (const char* lang : {"ru", "en"}) {
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
      testing::ScopedTheme theme(brightness);
      for (const int width : {420, 1000}) {
        HomeWindow w(QString::fromLatin1(lang), QSize(width, 800));
        theme.on(w.root());
        fill(w);
        HomeScreen* home = w.open();
        // Writes are broken after fill() and open(), which need a working store, and before the
        // import is triggered. The message must name the file that failed.
        w.stores.breakGamesWrites(QStringLiteral("stones.json"));
        w.pick(doc);
        for (QAction* a : home->dataMenu()->actions()) {
          if (a->data().toString() == QLatin1String("import")) a->trigger();
        }
        settle();
        ASSERT_TRUE(w.snackMessage().contains(QStringLiteral("stones.json")));
        QTest::mouseMove(&w.root(), QPoint(width - 1, 799));
        settle();
        ASSERT_TRUE(w.root().grab().save(
            out + QStringLiteral("/home_import_failed_%1_%2_%3.png")
                      .arg(lang, brightness == Brightness::dark ? "dark" : "light")
                      .arg(width)));
      }
    }
  }
}

// The message of an import that skipped records of its file, naming them and why, over home,
// narrow and wide, in both themes and languages: build/tests/screens/home/home_import_skipped_*.png
TEST(HomeGallery, RendersAnImportThatSkippedRecords) {
  const QString out = QCoreApplication::applicationDirPath();
  // Three kinds of clashing record: game "a" appears twice, end 1 of that game has two scores, 2:0
  // and 0:5, and a lineup belongs to "elsewhere", a game the document does not contain. The stores
  // are not filled here, so the clashes come from the document itself.
  const QByteArray doc =
      R"({"games":[{"id":"a"},{"id":"a"}],"endScores":[{"gameId":"a","endNumber":1,"redScore":2,"yellowScore":0},)"
      R"({"gameId":"a","endNumber":1,"redScore":0,"yellowScore":5}],"lineups":{"elsewhere":{"red":[]}}})";
  for (const char* lang : {"ru", "en"}) {
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
      testing::ScopedTheme theme(brightness);
      for (const int width : {420, 1000}) {
        HomeWindow w(QString::fromLatin1(lang), QSize(width, 800));
        theme.on(w.root());
        HomeScreen* home = w.open();
        w.pick(doc);
        for (QAction* a : home->dataMenu()->actions()) {
          if (a->data().toString() == QLatin1String("import")) a->trigger();
        }
        settle();
        // Checks just that a message is up; its wording is left to the picture.
        ASSERT_FALSE(w.snackMessage().isEmpty());
        QTest::mouseMove(&w.root(), QPoint(width - 1, 799));
        settle();
        ASSERT_TRUE(w.root().grab().save(
            out + QStringLiteral("/home_import_skipped_%1_%2_%3.png")
                      .arg(lang, brightness == Brightness::dark ? "dark" : "light")
                      .arg(width)));
      }
    }
  }
}

// A deletion refused while another long change runs, and the progress of an import and of a
// tournament's deletion, in a narrow window: build/tests/screens/home/home_long_change_*.png
TEST(HomeGallery, RendersALongChangeRefusedAndItsProgress) {
  const QString out = QCoreApplication::applicationDirPath();
  for (const char* lang : {"ru", "en"}) {
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
      testing::ScopedTheme theme(brightness);
      const QString suffix =
          QStringLiteral("_%1_%2.png").arg(lang, brightness == Brightness::dark ? "dark" : "light");
      HomeWindow w(QString::fromLatin1(lang), QSize(400, 700));
      theme.on(w.root());
      fill(w);
      HomeScreen* home = w.open();
      const test::HeldLongChange holding;
      {
        // Stands for another long change in progress. The claim is held to the end of this block,
        // so the deletion clicked below is refused, and it is released before the notices further
        // down begin.
        std::optional<LongStoreWork::Claim> elsewhere = LongStoreWork::claim();
        ASSERT_TRUE(elsewhere.has_value());
        // The first button of the tile is its delete button. Its rectangle is worked out from the
        // row's, so its centre can be clicked in the list's coordinates.
        const QRect del = home->gameTiles().buttons(0, home->gameList()->rowRect(0))[0].rect;
        QTest::mouseClick(home->gameList(), Qt::LeftButton, {}, del.center());
        QTest::mouseMove(&w.root(), QPoint(399, 699));
        settle();
        ASSERT_FALSE(w.snackMessage().isEmpty());
        ASSERT_TRUE(w.root().grab().save(out + QStringLiteral("/home_long_change_refused") + suffix));
      }
      // Clears the refusal first, so that the next picture shows the progress message instead.
      w.root().snackBars().hideCurrentSnackBar();
      settle();
      {
        // The notice lives until its block ends, which keeps the progress on screen for the grab.
        // It is gone before the next one begins, and that one must succeed as well.
        std::optional<LongChangeNotice> running = LongChangeNotice::begin(
            &w.root().snackBars(), {.progress = AppLocale::s().importingData(), .refused = {}});
        ASSERT_TRUE(running.has_value());
        settle();
        ASSERT_TRUE(w.root().grab().save(out + QStringLiteral("/home_long_change_progress") + suffix));
      }
      {
        std::optional<LongChangeNotice> running = LongChangeNotice::begin(
            &w.root().snackBars(), {.progress = AppLocale::s().deletingTournament(), .refused = {}});
        ASSERT_TRUE(running.has_value());
        settle();
        ASSERT_TRUE(w.root().grab().save(out + QStringLiteral("/home_long_change_tournament") + suffix));
      }
    }
  }
}

}  // namespace
}  // namespace brumora
