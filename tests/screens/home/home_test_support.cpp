/*
 * Supplies the home tests with ready-made records and with a window that runs the home screen over
 * temporary stores. The stores share one folder and one set of preferences; the window adds a
 * discipline service, exports and fakes, and gathers them into the screen's dependencies. A test
 * fills the stores and sets its hooks first, then opens the screen, and afterwards asks the window
 * for its route, messages and dialogs. The window also switches a global animation setting, which
 * it turns back on when it goes.
 */
#include "home_test_support.h"
#include "screens/shell/app_screen_openers.h"

#include "storage/import_result.h"

namespace brumora::home_test {

Game game(const QString& id, const QString& red, const QString& yellow, int ends) {
  Game g;
  g.id = id;
  g.redTeamName = red;
  g.yellowTeamName = yellow;
  g.ends = ends;
  // The same moment for every game, so texts made from the date do not change from run to run. It
  // also means that creation time can't tell two of these games apart.
  g.createdAt = DateTime::local(2026, 3, 5, 14, 7, 9);
  return g;
}

// Works on a copy, so the caller's game stays ongoing. The winner is stored as given and not
// worked out from the scores, so the two have to be kept consistent by the caller.
Game completed(Game g, int red, int yellow, std::optional<QString> winner) {
  g.status = GameStatus::completed;
  g.finalRedScore = red;
  g.finalYellowScore = yellow;
  g.winnerTeamName = std::move(winner);
  return g;
}

Tournament tournament(const QString& id, const QString& name, std::optional<QString> location) {
  Tournament t;
  t.id = id;
  t.name = name;
  t.createdAt = DateTime::local(2026, 2, 1);
  t.location = std::move(location);
  return t;
}

ShotRecord shot(const QString& gameId, int end, int number) {
  ShotRecord s;
  s.gameId = gameId;
  s.endNumber = end;
  s.shotNumber = number;
  // Odd shots are red and even ones yellow: shot 1 is red, shot 2 yellow.
  s.team = number % 2 == 1 ? QStringLiteral("red") : QStringLiteral("yellow");
  s.scorePercent = 75;
  s.shotCategory = QStringLiteral("draw");
  return s;
}

StonePosition stone(const QString& gameId, int end, int number) {
  StonePosition p;
  p.gameId = gameId;
  p.endNumber = end;
  p.shotNumber = number;
  return p;
}

Team team(const QString& name) {
  Team t;
  t.name = name;
  return t;
}

QByteArray exportText(LocalStorage& store) {
  // The export goes to a file, and its whole content is read back from the path it returns.
  QFile f(store.exportAllDataToFile());
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

Stores::Stores() {
  // The stores below are given this folder as their temporary root, so it is made before them.
  QDir(dir.path()).mkdir(QStringLiteral("tmp"));
  // Both stores share the preferences object, so a write failure set there can affect either one.
  // The folder and the preferences are declared before the stores and are therefore destroyed
  // after them.
  classic = std::make_unique<LocalStorage>(GameDiscipline::classic, paths(), preferences);
  dm = std::make_unique<LocalStorage>(GameDiscipline::doubleMixed, paths(), preferences);
}

DataPaths Stores::paths() const {
  return DataPaths(dir.path(), dir.filePath(QStringLiteral("prefs.json")))
      .withTempRoot(dir.filePath(QStringLiteral("tmp")));
}

void Stores::breakGamesWrites(const QString& file) const {
  // A folder now stands where the temporary file would go, for example "games.json.tmp". It can't
  // be opened as a file, and with a child inside it can't be removed as an empty folder either.
  QDir(dir.path()).mkpath(file + QStringLiteral(".tmp/blocked"));
  // A list's text written ahead of its change goes beside it under this name.
  QDir(dir.path()).mkpath(file + QStringLiteral(".ahead/blocked"));
}

void Stores::breakExports() const {
  QDir tmp(dir.filePath(QStringLiteral("tmp")));
  // Folders go first, because one that already had the name used below would keep the plain file
  // from being created.
  for (const QString& d : tmp.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) QDir(tmp.filePath(d)).removeRecursively();
  // A plain file with this name prevents a folder of the same name from being made.
  QFile f(tmp.filePath(QStringLiteral("brumora-exports-0")));
  f.open(QIODevice::WriteOnly);
  f.write("x");
}

HomeWindow::HomeWindow(const QString& language, QSize size, GameDiscipline discipline)
    : _language(language), _root(_clock), discipline(preferencesForDiscipline) {
  // A global setting, switched off before the window is shown so that routes and messages do not
  // have to wait for animations.
  motion::setAnimationsEnabled(false);
  exports = std::make_unique<ExportService>(*stores.classic, *stores.dm, _clock);
  // The parameter hides the member of the same name, hence "this". The switch is made here so that
  // the screen later opens in the right discipline.
  if (discipline != GameDiscipline::classic) this->discipline.switchTo(discipline);
  _root.resize(size);
  _root.show();
}

// Later tests in the same process would otherwise run without animations.
HomeWindow::~HomeWindow() { motion::setAnimationsEnabled(true); }

// Hooks are copied at the time of the call, so one set after the screen was built does not reach
// it. The import is different: it looks at importHook each time it runs.
HomeScreenDeps HomeWindow::deps() {
  GameStore& classicGames = stores.classicGames ? *stores.classicGames : stores.classic->gameStore();
  GameStore& dmGames = stores.dmGames ? *stores.dmGames : stores.dm->gameStore();
  return {.disciplines = Discipline::both(borrowedStore(classicGames), borrowedStore(dmGames)),
          .discipline = &discipline,
          .exports = exports.get(),
          .share = [this]() -> ShareService* { return &share; },
          .fileDialogs = [this]() -> FileDialogs* { return &dialogs; },
          .snackBars = &_root.snackBars(),
          .navigator = &_root.navigator(),
          .loadCachedUsername = username,
          .openGame = openGame,
          .openTournament = openTournament,
          .pickTeam = pickTeam,
          .openers = &appScreenOpeners(),
          .importAllData = [this](QByteArray utf8) {
            if (importHook) return importHook(std::move(utf8));
            return stores.classic->importAllDataFromJsonInBackground(std::move(utf8), stores.dm.get());
          }};
}

HomeScreen* HomeWindow::open(std::vector<Team> shellTeams) {
  home = new HomeScreen(std::move(shellTeams), discipline.current(),
                        [this](std::vector<Team> teams) { handedTeams.push_back(std::move(teams)); }, deps());
  // The screen is the context of the connection, so it ends with the screen. The pointer is
  // captured by value, because a later open would change the member.
  QObject::connect(&discipline, &DisciplineService::currentChanged, home,
                   [h = home](GameDiscipline d) { h->setDiscipline(d); });
  _root.navigator().push(std::make_unique<PageRoute>(home, QStringLiteral("home")));
  settle();
  return home;
}

// A dialog is a route too, so while one is open this is the dialog's view and not the home screen.
QWidget* HomeWindow::currentPage() const { return _root.navigator().currentRoute()->view(); }
QString HomeWindow::currentRouteName() const { return _root.navigator().currentRoute()->name(); }
QString HomeWindow::snackMessage() const { return _root.snackBars().currentMessage(); }

QStringList HomeWindow::snackMessages() {
  QStringList out;
  // Dismissing the current message and settling lets the next one come up, so the result holds the
  // queue in order and leaves it empty.
  while (_root.snackBars().isShowingSnackBar()) {
    out << _root.snackBars().currentMessage();
    _root.snackBars().hideCurrentSnackBar();
    settle();
  }
  return out;
}

bool HomeWindow::answerDialog(const QString& label) {
  for (auto* b : currentPage()->findChildren<QPushButton*>()) {
    if (b->text() == label && b->isVisible()) {
      b->click();
      settle();
      // Returns straight after the click, because closing the dialog may have destroyed the
      // buttons still in the list.
      return true;
    }
  }
  return false;
}

QString HomeWindow::pick(const QByteArray& bytes, const QString& name) {
  const QString path = stores.dir.filePath(name);
  QFile f(path);
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  f.write(bytes);
  // Closed before the path is handed on, so that all bytes are in the file when it is read.
  f.close();
  dialogs.openAnswer = path;
  return path;
}

}  // namespace brumora::home_test
