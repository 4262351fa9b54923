#pragma once

// A window with the real navigator and snack bars, the interface language and theme of a test,
// and the statistics menu opened on games read back from a temporary data folder.

#include "platform/fake_clock.h"
#include "screens/game/widgets/game_bars_test_support.h"
#include "screens/stats/coach/coach_analytics_screen.h"
#include "screens/stats/core/stats_inputs.h"
#include "screens/stats/stats_menu_screen.h"
#include "widgets/stats_page.h"
#include "stats/stats_fixture.h"
#include "support/event_loop.h"
#include "tutorial/tutorial_controller.h"
#include "tutorial/tutorial_scope.h"
#include "ui/app_navigator.h"
#include "ui/app_root.h"
#include "ui/motion.h"
#include "ui/route.h"
#include "ui/snack_bar.h"

#include <QToolButton>

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace brumora::test {

inline std::vector<ShotRecord> toVector(const QList<ShotRecord>& shots) {
  return {shots.begin(), shots.end()};
}

// What the live game screen hands the menu for its game.
inline StatsMenuInputs liveGameInputs(const StatsDataFolder::Loaded& data, const QString& gameId) {
  const Game game = data.game(gameId);
  return {.shots = data.shotsOf(gameId),
          .teams = data.teams,
          .games = {game},
          .redTeamName = game.redTeamName,
          .yellowTeamName = game.yellowTeamName,
          .title = game.redTeamName + QStringLiteral(" vs ") + game.yellowTeamName};
}

class StatsWindow {
 public:
  explicit StatsWindow(const QString& language = QStringLiteral("en"), QSize size = {420, 900})
      : _language(language), _root(_clock) {
    motion::setAnimationsEnabled(false);
    _tutorialScope = new TutorialScope(_root, _tutorial, &_root.navigator());
    _root.resize(size);
    _root.show();
  }
  ~StatsWindow() {
    motion::setAnimationsEnabled(true);
  }

  StatsMenuScreen* openMenu(StatsMenuInputs inputs) {
    auto future = StatsMenuScreen::open(_root.navigator(), std::move(inputs), _root.snackBars());
    settle();
    return qobject_cast<StatsMenuScreen*>(_root.navigator().currentRoute()->view());
  }
  // Taps the menu item and gives the page it pushed (or none when nothing was pushed).
  template <class Page>
  Page* tap(StatsMenuScreen* menu, int item) {
    QTest::mouseClick(menu->items()[item], Qt::LeftButton);
    settle();
    return qobject_cast<Page*>(currentPage());
  }
  [[nodiscard]] QWidget* currentPage() const { return _root.navigator().currentRoute()->view(); }
  [[nodiscard]] QString currentRouteName() const { return _root.navigator().currentRoute()->name(); }
  void back() {
    QAbstractButton* backButton = nullptr;
    if (auto* page = qobject_cast<StatsPage*>(currentPage())) backButton = page->backButton();
    if (auto* coach = qobject_cast<CoachAnalyticsScreen*>(currentPage())) backButton = coach->backButton();
    ASSERT_NE(backButton, nullptr);
    QTest::mouseClick(backButton, Qt::LeftButton);
    settle();
  }

  [[nodiscard]] AppRoot& root() { return _root; }
  // The window's tutorial: the controller screens report to, and the anchors they mark.
  [[nodiscard]] TutorialController& tutorial() { return _tutorial; }
  [[nodiscard]] const TutorialAnchors& anchors() const { return _tutorialScope->anchors(); }
  [[nodiscard]] FakeClock& clock() { return _clock; }
  void changeLanguage(const QString& code) { _language.change(code); }

 private:
  testing::ScopedLanguage _language;
  FakeClock _clock;
  TutorialController _tutorial;
  AppRoot _root;
  TutorialScope* _tutorialScope = nullptr;
};

}  // namespace brumora::test
