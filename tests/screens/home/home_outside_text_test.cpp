/*
 * Fills the classic store with names that look like markup and with very long ones, then shows
 * them on the home screen, the saved games list and the tournaments list. One test reads the shown
 * texts and tool tips back and compares them with the names as entered. The other saves a picture
 * for each language, theme and size, and checks only that the saving worked. Both add their
 * records before the window is opened, so the first read already finds them.
 */
#include "screens/home/home_screen.h"

#include "home_test_support.h"
#include "screens/home/games_list_screen.h"
#include "screens/home/tournaments_list_screen.h"
#include "support/shown_text.h"

#include <QCoreApplication>
#include <QLabel>

#include <gtest/gtest.h>

namespace brumora {
namespace {

using home_test::settle;

// The user's name in the greeting and tag-like tournament names on their cards (and the cards'
// tips) are shown as they stand.
TEST(HomeOutsideText, TheGreetingAndTournamentCardsShowNamesAsTyped) {
  home_test::HomeWindow w;
  const QStringList names = test::tagLikeNames();
  for (int i = 0; i < names.size(); ++i)
    w.stores.classic->tournaments().add(home_test::tournament(QStringLiteral("t%1").arg(i), names[i]));
  w.username = []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("<b>Coach</b>"); };
  HomeScreen* home = w.open();
  EXPECT_TRUE(test::showsText(home, QStringLiteral("<b>Coach</b>")))
      << test::shownTexts(home).join(QLatin1Char('|')).toStdString();
  ASSERT_EQ(home->tournamentCards().size(), names.size());
  QStringList shownNames;
  // Texts are gathered from all cards and compared after the loop, so the order of the cards does
  // not matter.
  for (QWidget* card : home->tournamentCards()) {
    shownNames += test::shownTexts(card);
    int tips = 0;
    for (const QLabel* label : card->findChildren<QLabel*>()) {
      if (label->toolTip().isEmpty()) continue;
      ++tips;
      // Compared as the tip would be displayed, not as its raw string, which may be written
      // differently to keep the tags visible.
      EXPECT_TRUE(names.contains(test::shownToolTip(label->toolTip()))) << label->toolTip().toStdString();
    }
    EXPECT_EQ(tips, 1);
  }
  for (const QString& name : names) EXPECT_TRUE(shownNames.contains(name)) << name.toStdString();
}

// Home, the saved games and the tournaments with long and tag-like names, in both themes and
// languages, narrow and wide: build/tests/screens/home/outside_names_*.png
TEST(HomeOutsideText, RendersListsWithLongAndTagLikeNames) {
  const QString out = QCoreApplication::applicationDirPath();
  // Without a space there is no word boundary to wrap at, so the layout has to cope with the whole
  // width.
  const QString unbroken(71, QLatin1Char('W'));
  for (const char* lang : {"ru", "en"}) {
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
      testing::ScopedTheme theme(brightness);
      for (const QSize size : {QSize(420, 800), QSize(1000, 760)}) {
        const QString suffix = QStringLiteral("_%1_%2_%3.png")
                                   .arg(size.width() > 500 ? "wide" : "narrow", lang,
                                        brightness == Brightness::dark ? "dark" : "light");
        // A new window with its own stores for each combination, so the same ids can be added
        // again. At 420 in Russian and dark, the pictures end in _narrow_ru_dark.png.
        home_test::HomeWindow w(QString::fromLatin1(lang), size);
        theme.on(w.root());
        w.stores.classic->tournaments().add(home_test::tournament(QStringLiteral("t1"), unbroken, unbroken));
        w.stores.classic->tournaments().add(home_test::tournament(QStringLiteral("t2"), QStringLiteral("Sweden <B>")));
        w.stores.classic->gameStore().addGame(home_test::completed(home_test::game("g1", "Sweden <B>", "<s>Old</s> Lions"), 5, 3, QStringLiteral("Sweden <B>")));
        Game long1 = home_test::game("g2", "A", "B");
        long1.redTeamName = unbroken;
        long1.yellowTeamName = QStringLiteral("Pool <A>");
        w.stores.classic->gameStore().addGame(long1);
        w.open();
        settle();
        ASSERT_TRUE(w.root().grab().save(out + QStringLiteral("/outside_names_home") + suffix));
        {
          auto closed = GamesListScreen::open({}, w.stores.classic->gameStore(), w.deps());
          settle();
          ASSERT_TRUE(w.root().grab().save(out + QStringLiteral("/outside_names_games") + suffix));
          // Takes the games list off again, so that the tournaments list below is opened over the
          // home page.
          w.root().navigator().pop();
          settle();
        }
        auto closed = TournamentsListScreen::open(w.stores.classic->gameStore(), DisciplineTeams(std::vector<Team>{}), w.deps());
        settle();
        ASSERT_TRUE(w.root().grab().save(out + QStringLiteral("/outside_names_tournaments") + suffix));
      }
    }
  }
}

}  // namespace
}  // namespace brumora
