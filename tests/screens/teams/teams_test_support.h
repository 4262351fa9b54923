/*
 * Sets up the surroundings a team screen test needs: a temporary data folder, one store for
 * classic and one for mixed doubles over the same preferences, and a shown window with a
 * navigator. A test builds a TeamsEnv, pushes a screen through navigator() and reads it back
 * through top(). The screen reaches the data through storage(), which joins both stores. The
 * built-in team list comes from a short JSON text, so no asset file is needed.
 */
#pragma once

#include "teams_gate.h"

#include "discipline/discipline.h"
#include "l10n/app_locale_provider.h"
#include "models/predefined_team.h"
#include "platform/fake_clock.h"
#include "screens/teams/teams_storage.h"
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
#include "ui/snack_bar.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>

#include <memory>

namespace brumora::teams_test {

using test::settle;

// Both stores over a temporary data folder, and a window root with navigator, snack bars and the
// window's tutorial (screens report their lesson events to `tutorial`).
struct TeamsEnv {
  // Declared first and so destroyed last: the window and both stores are gone before the folder is
  // removed from disk.
  QTemporaryDir dir;
  MemoryPreferenceStore preferences;
  std::unique_ptr<LocalStorage> store;
  std::unique_ptr<LocalStorage> dmStore;
  FakeClock clock;
  TutorialController tutorial;
  AppRoot root{clock};

  TeamsEnv() {
    motion::setAnimationsEnabled(false);
    const DataPaths paths(dir.path(), dir.filePath(QStringLiteral("prefs.json")));
    store = std::make_unique<LocalStorage>(GameDiscipline::classic, paths, preferences);
    dmStore = std::make_unique<LocalStorage>(GameDiscipline::doubleMixed, paths, preferences);
    new TutorialScope(root, tutorial, &root.navigator());
    root.resize(420, 760);
    // A plain page lies at the bottom of the stack, so top() has a route to read before a test
    // pushes its own, and a screen that closes uncovers something recognisable.
    root.navigator().push(std::make_unique<PageRoute>(new QLabel(QStringLiteral("below")), QStringLiteral("below")));
    root.show();
    settle();
  }

  [[nodiscard]] TeamsStorage storage() {
    return teamsStorageOver(Discipline::both(borrowedStore(store->gameStore()), borrowedStore(dmStore->gameStore())));
  }
  [[nodiscard]] AppNavigator& navigator() { return root.navigator(); }
  [[nodiscard]] QWidget* top() { return navigator().currentRoute()->view(); }
};

// A small made-up built-in list, read the way the asset files are.
inline QList<PredefinedTeam> madeUpPredefinedTeams() {
  // The teams differ in size on purpose: six, three and one players, and Kalpa alone has a coach.
  return parsePredefinedTeams(R"([
    {"name": "Alpha North", "players": [{"fullName": "Ivanov Petr"}, {"fullName": "Sidorov Ilya"},
      {"fullName": "Orlov Gleb"}, {"fullName": "Popov Egor"}, {"fullName": "Belov Oleg"},
      {"fullName": "Frolov Yan"}], "coaches": []},
    {"name": "Kalpa", "players": [{"fullName": "Smith Anna"}, {"fullName": "Lee Mia"},
      {"fullName": "Park Sun"}], "coaches": ["Coach"]},
    {"name": "Beta", "players": [{"fullName": "Novak Ivo"}], "coaches": []}
  ])");
}

}  // namespace brumora::teams_test
