/*
 * Supplies the sample teams and the window environment for the new game tests. The helpers build
 * teams and pairs with predictable ids and names, and Env starts a root window on fake or
 * temporary services with a plain home page at the bottom of the navigator. Tests push a screen on
 * top, call settle, and then find its widget with topChild.
 */
#pragma once

#include "l10n/app_locale_provider.h"
#include "models/dm_team.h"
#include "models/team.h"
#include "platform/fake_clock.h"
#include "storage/data_paths.h"
#include "storage/local_storage.h"
#include "storage/memory_preference_store.h"
#include "support/event_loop.h"
#include "tutorial/tutorial_controller.h"
#include "tutorial/tutorial_scope.h"
#include "ui/app_navigator.h"
#include "ui/app_root.h"
#include "ui/motion.h"
#include "ui/route.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>

#include <memory>

namespace brumora::new_game_test {

using test::settle;

// The id is derived from the name, so two teams with one name also share an id.
inline Team team(const QString& name, QList<Player> players = {}) {
  return {.id = QStringLiteral("t-") + name, .name = name, .players = std::move(players)};
}

// Positions 1 to 3 are the same in each roster, so a search for Ann, Park or Ito matches every
// team built here.
inline Team rosterOf(const QString& name, const QString& skipFirst, const QString& skipLast) {
  return team(name, {{QStringLiteral("Ann"), QStringLiteral("Lee"), 1},
                     {QStringLiteral("Bo"), QStringLiteral("Park"), 2},
                     {QStringLiteral("Cy"), QStringLiteral("Ito"), 3},
                     {skipFirst, skipLast, 4}});
}

inline DmTeam pair(const QString& name, const QString& leadLast = QStringLiteral("Rossi"),
                   const QString& secondLast = QStringLiteral("Bianchi")) {
  return {.storedId = QStringLiteral("p-") + name,
          .name = name,
          .lead = {QStringLiteral("Anna"), leadLast},
          .second = {QStringLiteral("Marco"), secondLast}};
}

// Both stores over a temporary data folder and a window root with its navigator and its tutorial
// (screens report their lesson events to `tutorial` and mark controls for `anchors()`).
struct Env {
  AppLocaleProvider locale;
  // Members are destroyed in reverse order, so the stores below go before the folder they use is
  // deleted.
  QTemporaryDir dir;
  MemoryPreferenceStore preferences;
  std::unique_ptr<LocalStorage> store;
  std::unique_ptr<LocalStorage> dmStore;
  FakeClock clock;
  TutorialController tutorial;
  // Must stay below the clock and above the tutorial scope, since members are built in the order
  // of declaration.
  AppRoot root{clock};
  TutorialScope* tutorialScope = new TutorialScope(root, tutorial, &root.navigator());

  explicit Env(QSize size = {420, 760}, QString language = QStringLiteral("en"))
      : locale({.loadLocale = [language] { return language; }, .saveLocale = [](const QString&) {}}) {
    locale.loadLocale();
    // With animations off, settle need not wait for transitions before a widget is used or
    // grabbed.
    motion::setAnimationsEnabled(false);
    const DataPaths paths(dir.path(), dir.filePath(QStringLiteral("prefs.json")));
    store = std::make_unique<LocalStorage>(GameDiscipline::classic, paths, preferences);
    dmStore = std::make_unique<LocalStorage>(GameDiscipline::doubleMixed, paths, preferences);
    root.resize(size);
    // Keeps a route in place after a test pops its own screen.
    root.navigator().push(std::make_unique<PageRoute>(new QLabel(QStringLiteral("home")), QStringLiteral("home")));
    root.show();
    settle();
  }

  [[nodiscard]] AppNavigator& navigator() { return root.navigator(); }
  [[nodiscard]] const TutorialAnchors& anchors() const { return tutorialScope->anchors(); }
  // Needs a current route; topChild checks for one first.
  [[nodiscard]] QWidget* top() { return navigator().currentRoute()->view(); }
  // Searches the top route alone: once the picker covers the sheet, the sheet is no longer found,
  // so keep its pointer from before.
  template <class W>
  [[nodiscard]] W* topChild() {
    return navigator().currentRoute() ? top()->findChild<W*>() : nullptr;
  }
};

}  // namespace brumora::new_game_test
