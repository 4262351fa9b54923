// Home while its lists are first read: stores whose first read of the games list is held (the
// test looks at the screen from inside that read), so the screen is seen exactly while the read
// is under way.

#include "screens/home/home_screen.h"

#include "home_test_support.h"
#include "widgets/painted_row_list.h"

#include <QDir>
#include <QLabel>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace brumora {
namespace {

using home_test::game;
using home_test::HomeWindow;
using home_test::settle;
using home_test::tournament;

// A store whose first read of the games list runs `whileHeld` before it reads.
template <typename Store>
class HeldFirstRead : public Store {
 public:
  using Store::Store;
  std::function<void()> whileHeld;

  std::vector<Game> loadGames(bool strict) override {
    if (whileHeld) std::exchange(whileHeld, nullptr)();
    return Store::loadGames(strict);
  }
};

// A home window over held stores of one data folder.
struct HeldWindow {
  explicit HeldWindow(const QString& language = QStringLiteral("en"), QSize size = {420, 800})
      : w(language, size) {
    w.exports.reset();
    w.stores.classic = std::make_unique<LocalStorage>(GameDiscipline::classic, w.stores.paths(), w.stores.preferences);
    w.stores.dm = std::make_unique<LocalStorage>(GameDiscipline::doubleMixed, w.stores.paths(), w.stores.preferences);
    heldClassic = std::make_unique<HeldFirstRead<DeviceGameStore>>(*w.stores.classic);
    heldDm = std::make_unique<HeldFirstRead<DeviceGameStore>>(*w.stores.dm);
    classic = heldClassic.get();
    dm = heldDm.get();
    w.stores.classicGames = classic;
    w.stores.dmGames = dm;
    w.exports = std::make_unique<ExportService>(*w.stores.classic, *w.stores.dm, w.clock());
  }

  // Made before the window and gone after it, which reads through them.
  std::unique_ptr<HeldFirstRead<DeviceGameStore>> heldClassic;
  std::unique_ptr<HeldFirstRead<DeviceGameStore>> heldDm;
  HomeWindow w;
  HeldFirstRead<DeviceGameStore>* classic = nullptr;
  HeldFirstRead<DeviceGameStore>* dm = nullptr;
};

// What the lists' places show.
struct ListsView {
  bool gamesLoading;
  bool gameList;
  bool noGames;
  bool tournamentsLoading;
  bool noTournaments;
  friend bool operator==(const ListsView&, const ListsView&) = default;
  friend std::ostream& operator<<(std::ostream& os, const ListsView& v) {
    return os << "gamesLoading " << v.gamesLoading << " gameList " << v.gameList << " noGames "
              << v.noGames << " tournamentsLoading " << v.tournamentsLoading << " noTournaments "
              << v.noTournaments;
  }
};

ListsView viewOf(const HomeScreen* home) {
  return {home->gamesLoadingCard()->isVisibleTo(home), home->gameList()->isVisibleTo(home),
          home->emptyGamesCard()->isVisibleTo(home), home->tournamentsLoadingCard()->isVisibleTo(home),
          home->emptyTournamentsCard()->isVisibleTo(home)};
}

constexpr ListsView kLoading{true, false, false, true, false};

TEST(HomeLoading, NoListIsCalledEmptyBeforeOrWhileItsFirstReadIsUnderWay) {
  for (const bool stored : {false, true}) {
    HeldWindow held;
    if (stored) {
      held.classic->addGame(game("c1", "A", "B"));
      held.classic->addTournament(tournament("t1", "Cup"));
    }
    bool seen = false;
    held.classic->whileHeld = [&] {
      seen = true;
      EXPECT_EQ(viewOf(held.w.home), kLoading) << stored;
    };
    // Built, not yet shown: nothing has been read.
    auto* early = new HomeScreen({}, GameDiscipline::classic, {}, held.w.deps());
    EXPECT_EQ(viewOf(early), kLoading);
    delete early;

    HomeScreen* home = held.w.open();
    ASSERT_TRUE(seen) << stored;
    EXPECT_EQ(viewOf(home), (ListsView{false, stored, !stored, false, !stored})) << stored;
    EXPECT_FALSE(home->gamesLoadingCard()->isVisible());
  }
}

TEST(HomeLoading, ASwitchedDisciplineShowsLoadingUntilItsListsAreRead) {
  HeldWindow held;
  held.classic->addGame(game("c1", "A", "B"));
  held.dm->addGame(game("d1", "P", "Q"));
  HomeScreen* home = held.w.open();
  ASSERT_EQ(home->gameList()->rowCount(), 1);
  bool seen = false;
  held.dm->whileHeld = [&] {
    seen = true;
    // Neither the classic games nor "no games" stand for the mixed-doubles list.
    EXPECT_EQ(viewOf(home), kLoading);
  };
  held.w.discipline.switchTo(GameDiscipline::doubleMixed);
  settle();
  ASSERT_TRUE(seen);
  EXPECT_EQ(viewOf(home), (ListsView{false, true, false, false, true}));
  ASSERT_EQ(home->games().size(), 1u);
  EXPECT_EQ(home->games()[0].id, QStringLiteral("d1"));
}

// The loading state in both themes and languages, narrow and wide:
// build/tests/screens/home/home_loading_*.png
TEST(HomeLoading, RendersTheLoadingState) {
  const QString out = QCoreApplication::applicationDirPath();
  QDir().mkpath(out);
  for (const char* lang : {"ru", "en"}) {
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
      testing::ScopedTheme theme(brightness);
      for (const int width : {420, 1600}) {
        HeldWindow held(QString::fromLatin1(lang), QSize(width, width > 420 ? 900 : 800));
        theme.on(held.w.root());
        bool saved = false;
        held.classic->whileHeld = [&] {
          const QLabel* text = held.w.home->gamesLoadingCard()->findChild<QLabel*>(QStringLiteral("loadingText"));
          ASSERT_NE(text, nullptr);
          EXPECT_EQ(text->text(), std::string(lang) == "ru" ? QStringLiteral("Загрузка...")
                                                            : QStringLiteral("Loading..."));
          const QString name = QStringLiteral("/home_loading_%1_%2_%3.png")
                                   .arg(width > 420 ? "wide" : "narrow", lang,
                                        brightness == Brightness::dark ? "dark" : "light");
          saved = held.w.root().grab().save(out + name);
        };
        held.w.open();
        EXPECT_TRUE(saved) << lang << " " << width;
      }
    }
  }
}

}  // namespace
}  // namespace brumora
