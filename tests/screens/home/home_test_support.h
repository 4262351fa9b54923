#pragma once

// A window with the real navigator and snack bars, both stores over a temporary data folder, a
// real export service, a fake file dialog and a share service that records what it is given;
// the home screen pushed as its page.

#include "models/end_score.h"
#include "models/shot_record.h"
#include "models/stone_position.h"
#include "platform/fake_clock.h"
#include "platform/file_dialogs.h"
#include "platform/share_service.h"
#include "screens/game/widgets/game_bars_test_support.h"
#include "screens/home/games_list_screen.h"
#include "screens/home/home_screen.h"
#include "services/discipline_service.h"
#include "services/export/export_service.h"
#include "storage/data_paths.h"
#include "storage/local_storage.h"
#include "storage/memory_preference_store.h"
#include "support/event_loop.h"
#include "ui/app_navigator.h"
#include "ui/app_root.h"
#include "ui/motion.h"
#include "ui/route.h"
#include "ui/snack_bar.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>

namespace brumora::home_test {

using test::settle;

inline Game game(const QString& id, const QString& red, const QString& yellow, int ends = 8) {
  Game g;
  g.id = id;
  g.redTeamName = red;
  g.yellowTeamName = yellow;
  g.ends = ends;
  g.createdAt = DateTime::local(2026, 3, 5, 14, 7, 9);
  return g;
}

inline Game completed(Game g, int red, int yellow, std::optional<QString> winner) {
  g.status = GameStatus::completed;
  g.finalRedScore = red;
  g.finalYellowScore = yellow;
  g.winnerTeamName = std::move(winner);
  return g;
}

inline Tournament tournament(const QString& id, const QString& name,
                             std::optional<QString> location = std::nullopt) {
  Tournament t;
  t.id = id;
  t.name = name;
  t.createdAt = DateTime::local(2026, 2, 1);
  t.location = std::move(location);
  return t;
}

inline ShotRecord shot(const QString& gameId, int end, int number) {
  ShotRecord s;
  s.gameId = gameId;
  s.endNumber = end;
  s.shotNumber = number;
  s.team = number % 2 == 1 ? QStringLiteral("red") : QStringLiteral("yellow");
  s.scorePercent = 75;
  s.shotCategory = QStringLiteral("draw");
  return s;
}

inline StonePosition stone(const QString& gameId, int end, int number) {
  StonePosition p;
  p.gameId = gameId;
  p.endNumber = end;
  p.shotNumber = number;
  return p;
}

inline Team team(const QString& name) {
  Team t;
  t.name = name;
  return t;
}

// The text of a whole-data export of one store's data.
inline QByteArray exportText(LocalStorage& store) {
  QFile f(store.exportAllDataToFile());
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

// The stores of one data folder.
struct Stores {
  QTemporaryDir dir;
  MemoryPreferenceStore preferences;
  std::unique_ptr<LocalStorage> classic;
  std::unique_ptr<LocalStorage> dm;
  Stores() {
    QDir(dir.path()).mkdir(QStringLiteral("tmp"));
    classic = std::make_unique<LocalStorage>(GameDiscipline::classic, paths(), preferences);
    dm = std::make_unique<LocalStorage>(GameDiscipline::doubleMixed, paths(), preferences);
  }
  [[nodiscard]] DataPaths paths() const {
    return DataPaths(dir.path(), dir.filePath(QStringLiteral("prefs.json")))
        .withTempRoot(dir.filePath(QStringLiteral("tmp")));
  }
  // Makes every later write of the games list fail.
  void breakGamesWrites(const QString& file = QStringLiteral("games.json")) const {
    QDir(dir.path()).mkpath(file + QStringLiteral(".tmp/blocked"));
  }
  // Makes the export folder unusable.
  void breakExports() const {
    QDir tmp(dir.filePath(QStringLiteral("tmp")));
    for (const QString& d : tmp.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) QDir(tmp.filePath(d)).removeRecursively();
    QFile f(tmp.filePath(QStringLiteral("brumora-exports-0")));
    f.open(QIODevice::WriteOnly);
    f.write("x");
  }
};

class HomeWindow {
 public:
  explicit HomeWindow(const QString& language = QStringLiteral("en"), QSize size = {420, 800},
                      GameDiscipline discipline = GameDiscipline::classic)
      : _language(language), _root(_clock), discipline(preferencesForDiscipline) {
    motion::setAnimationsEnabled(false);
    exports = std::make_unique<ExportService>(*stores.classic, *stores.dm, _clock);
    if (discipline != GameDiscipline::classic) this->discipline.switchTo(discipline);
    _root.resize(size);
    _root.show();
  }
  ~HomeWindow() { motion::setAnimationsEnabled(true); }

  [[nodiscard]] HomeScreenDeps deps() {
    return {.classicStore = stores.classic.get(),
            .dmStore = stores.dm.get(),
            .discipline = &discipline,
            .exports = exports.get(),
            .share = [this]() -> ShareService* { return &share; },
            .fileDialogs = [this]() -> FileDialogs* { return &dialogs; },
            .snackBars = &_root.snackBars(),
            .navigator = &_root.navigator(),
            .loadCachedUsername = username,
            .openGame = openGame,
            .openTournament = openTournament,
            .pickTeam = pickTeam};
  }

  // Builds the home screen as the window's page and runs its first loads.
  HomeScreen* open(std::vector<Team> shellTeams = {}) {
    home = new HomeScreen(std::move(shellTeams), discipline.current(),
                          [this](std::vector<Team> teams) { handedTeams.push_back(std::move(teams)); }, deps());
    QObject::connect(&discipline, &DisciplineService::currentChanged, home,
                     [h = home](GameDiscipline d) { h->setDiscipline(d); });
    _root.navigator().push(std::make_unique<PageRoute>(home, QStringLiteral("home")));
    settle();
    return home;
  }

  [[nodiscard]] QWidget* currentPage() const { return _root.navigator().currentRoute()->view(); }
  [[nodiscard]] QString currentRouteName() const { return _root.navigator().currentRoute()->name(); }
  [[nodiscard]] QString snackMessage() const { return _root.snackBars().currentMessage(); }
  [[nodiscard]] QStringList snackMessages() {
    QStringList out;
    while (_root.snackBars().isShowingSnackBar()) {
      out << _root.snackBars().currentMessage();
      _root.snackBars().hideCurrentSnackBar();
      settle();
    }
    return out;
  }
  // Presses the button of the open dialog whose text is `label`.
  bool answerDialog(const QString& label) {
    for (auto* b : currentPage()->findChildren<QPushButton*>()) {
      if (b->text() == label && b->isVisible()) {
        b->click();
        settle();
        return true;
      }
    }
    return false;
  }
  // Writes `bytes` to a file the fake dialog will pick.
  QString pick(const QByteArray& bytes, const QString& name = QStringLiteral("pick.json")) {
    const QString path = stores.dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
    f.close();
    dialogs.openAnswer = path;
    return path;
  }

  [[nodiscard]] AppRoot& root() { return _root; }
  [[nodiscard]] FakeClock& clock() { return _clock; }

  Stores stores;
  MemoryPreferenceStore preferencesForDiscipline;
  std::unique_ptr<ExportService> exports;
  FakeShareService share;
  FakeFileDialogs dialogs;
  std::function<QCoro::Task<std::optional<QString>>()> username;
  OpenGameHook openGame;
  OpenTournamentHook openTournament;
  PickTeamHook pickTeam;
  std::vector<std::vector<Team>> handedTeams;
  HomeScreen* home = nullptr;

 private:
  testing::ScopedLanguage _language;
  FakeClock _clock;
  AppRoot _root;

 public:
  DisciplineService discipline;
};

}  // namespace brumora::home_test
