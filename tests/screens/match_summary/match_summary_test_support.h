#pragma once

// A window with the real navigator and snack bars, both stores over a temporary data folder, a
// real export service over them and a share sheet that records what it is given.

#include "summary_share_fake.h"

#include "platform/fake_clock.h"
#include "platform/share_service.h"
#include "screens/game/widgets/game_bars_test_support.h"
#include "screens/match_summary/match_summary_screen.h"
#include "services/export/export_service.h"
#include "stats/stats_fixture.h"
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
#include "screens/shell/app_screen_openers.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>

#include <memory>

namespace brumora::summary_test {

using test::settle;

class SummaryWindow {
 public:
  explicit SummaryWindow(const QString& language = QStringLiteral("en"), QSize size = {420, 900})
      : _language(language), _root(_clock) {
    motion::setAnimationsEnabled(false);
    QDir(_dir.path()).mkdir(QStringLiteral("tmp"));
    const DataPaths paths = DataPaths(_dir.path(), _dir.filePath(QStringLiteral("prefs.json")))
                                .withTempRoot(_dir.filePath(QStringLiteral("tmp")));
    classic = std::make_unique<LocalStorage>(GameDiscipline::classic, paths, preferences);
    dm = std::make_unique<LocalStorage>(GameDiscipline::doubleMixed, paths, preferences);
    exports = std::make_unique<ExportService>(*classic, *dm, _clock);
    _tutorialScope = new TutorialScope(_root, _tutorial, &_root.navigator());
    _root.navigator().push(
        std::make_unique<PageRoute>(new QLabel(QStringLiteral("below")), QStringLiteral("below")));
    _root.resize(size);
    _root.show();
    settle();
  }
  ~SummaryWindow() {
    motion::setAnimationsEnabled(true);
  }

  [[nodiscard]] MatchSummaryEnv env() {
    return {.navigator = &_root.navigator(),
            .snackBars = &_root.snackBars(),
            .share = &share,
            .exportSingleGame = [this](const QString& id, bool mixed) {
              return exports->exportSingleGame(id, mixed);
            },
            .openers = &appScreenOpeners()};
  }

  // Opens the summary over the store and the teams of the inputs' discipline, where the inputs
  // and `summaryEnv` give none; its first load has not run yet.
  RouteFuture<Game> start(MatchSummaryInputs inputs, MatchSummaryEnv summaryEnv) {
    const bool mixed = inputs.discipline.isMixedDoubles();
    if (!inputs.discipline.store()) {
      inputs.discipline =
          Discipline::of(inputs.discipline.kind(), mixed ? borrowedStore(dm->gameStore()) : borrowedStore(classic->gameStore()));
    }
    return MatchSummaryScreen::open(std::move(inputs), std::move(summaryEnv));
  }

  // Opens the summary and runs its first load.
  MatchSummaryScreen* open(MatchSummaryInputs inputs, std::optional<MatchSummaryEnv> withEnv = {}) {
    future = std::make_unique<RouteFuture<Game>>(
        start(std::move(inputs), withEnv ? std::move(*withEnv) : env()));
    settle();
    return qobject_cast<MatchSummaryScreen*>(currentPage());
  }

  [[nodiscard]] QWidget* currentPage() const { return _root.navigator().currentRoute()->view(); }
  [[nodiscard]] QString currentRouteName() const {
    return _root.navigator().currentRoute()->name();
  }
  [[nodiscard]] QString snackMessage() const { return _root.snackBars().currentMessage(); }
  // The shown snack bar's message, and every waiting one's after it.
  [[nodiscard]] QStringList snackMessages() {
    QStringList out;
    while (_root.snackBars().isShowingSnackBar()) {
      out << _root.snackBars().currentMessage();
      _root.snackBars().hideCurrentSnackBar();
      settle();
    }
    return out;
  }
  [[nodiscard]] QString exportDir() const { return classic->paths().ensureExportDir(); }

  [[nodiscard]] AppRoot& root() { return _root; }
  // The anchors screens mark in this window.
  [[nodiscard]] const TutorialAnchors& anchors() const { return _tutorialScope->anchors(); }
  [[nodiscard]] FakeClock& clock() { return _clock; }
  [[nodiscard]] QString dataDir() const { return _dir.path(); }

  MemoryPreferenceStore preferences;
  std::unique_ptr<LocalStorage> classic;
  std::unique_ptr<LocalStorage> dm;
  std::unique_ptr<ExportService> exports;
  GatedShareService share;
  std::unique_ptr<RouteFuture<Game>> future;

 private:
  QTemporaryDir _dir;
  testing::ScopedLanguage _language;
  FakeClock _clock;
  TutorialController _tutorial;
  AppRoot _root;
  TutorialScope* _tutorialScope = nullptr;
};

}  // namespace brumora::summary_test
