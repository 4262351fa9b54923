/*
 * Supplies sample games, shots and teams, and a harness that hosts tournament screens in a shown
 * window. The harness keeps one storage per discipline over a shared folder and preferences, and
 * an export service over both. A test typically stores a tournament, opens its screen, acts on it,
 * then reads the log, the current route or the last message. Answers for the hooks are set on the
 * harness before the action that asks for them.
 */
#pragma once
// A window with the real navigator and snack bars over two real stores in a temporary data
// folder, and tournament screens whose outside pages are recording hooks.

#include "l10n/app_locale.h"
#include "models/dm_team.h"
#include "platform/fake_clock.h"
#include "platform/share_service.h"
#include "screens/game/widgets/game_bars_test_support.h"
#include "screens/tournament/tournament_screen.h"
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
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// GoogleTest finds PrintTo through the argument's namespace, and QString lives in the global one,
// so this overload must stay outside brumora.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace brumora::test {

inline Game tgame(const QString& id, const QString& red, const QString& yellow, int day,
                  GameStatus status = GameStatus::completed) {
  Game g;
  g.id = id;
  g.redTeamName = red;
  g.yellowTeamName = yellow;
  g.status = status;
  g.ends = 8;
  // The same id that storeTournament() gives, so these games belong to that tournament.
  g.tournamentId = QStringLiteral("t1");
  // The day must exist in March, 1 to 31; different days give games different creation times.
  g.createdAt = DateTime::local(2026, 3, day, 10);
  return g;
}

inline ShotRecord tshot(const QString& gameId, std::int64_t end, std::int64_t number,
                        const QString& team, std::optional<std::int64_t> percent) {
  ShotRecord s;
  s.gameId = gameId;
  s.endNumber = end;
  s.shotNumber = number;
  s.team = team;
  s.scorePercent = percent;
  s.playerName = QStringLiteral("P");
  return s;
}

inline Team tteam(const QString& name) {
  Team t;
  t.name = name;
  return t;
}

// The pair's name goes into both players as well, so the players of two pairs differ even though
// the first names repeat.
inline DmTeam tpair(const QString& name) {
  DmTeam t;
  t.name = name;
  t.lead = {QStringLiteral("Ann"), name};
  t.second = {QStringLiteral("Bob"), name};
  return t;
}

// What the hooks were asked.
struct HookLog {
  QList<Game> opened;
  QList<Game> summaries;
  QList<Game> live;
  QList<TournamentNewGameRequest> sheets;
  QStringList guards;
};

// Members are destroyed in reverse order, so the window and its screens go first, while the
// stores, the share service and the log they point to still exist.
class TournamentHarness {
 public:
  explicit TournamentHarness(const QString& language = QStringLiteral("en"), QSize size = {420, 860})
      : _language(language), _root(_clock) {
    // The setting outlives the harness, so the destructor turns it on again for the tests that
    // follow.
    motion::setAnimationsEnabled(false);
    classic = std::make_unique<LocalStorage>(GameDiscipline::classic, DataPaths(_dir.path()), prefs);
    dm = std::make_unique<LocalStorage>(GameDiscipline::doubleMixed, DataPaths(_dir.path()), prefs);
    exports = std::make_unique<ExportService>(*classic, *dm, _clock);
    _root.resize(size);
    _root.show();
    // A page below, so that the tournament screen can be closed.
    _root.navigator().push(std::make_unique<PageRoute>(new QLabel(QStringLiteral("home")),
                                                       QStringLiteral("home")));
    settle();
  }
  ~TournamentHarness() { motion::setAnimationsEnabled(true); }

  // QTemporaryDir reports a failed creation only through this flag, so check it before relying on
  // stored files.
  [[nodiscard]] bool isValid() const { return _dir.isValid(); }

  // The dependencies of the discipline's screen, over its store; its hooks note what they were
  // asked in `log` and answer `sheetAnswer` and `guardAnswer`.
  TournamentScreenDeps deps(bool isDm);

  // Both disciplines can hold this id at once, because each has its own storage. Without `tracked`
  // the tournament has no tracked team.
  Tournament storeTournament(bool isDm, std::optional<QString> tracked = std::nullopt) {
    Tournament t;
    t.id = QStringLiteral("t1");
    t.name = QStringLiteral("Spring Cup");
    t.createdAt = DateTime::local(2026, 3, 1, 9);
    t.location = QStringLiteral("Sochi");
    t.trackedTeamName = tracked;
    if (isDm) {
      dm->tournaments().add(t);
    } else {
      classic->tournaments().add(t);
    }
    return t;
  }

  // Opens the screen of the discipline without games at hand.
  TournamentScreen* open(bool isDm, const Tournament& tournament,
                         std::optional<std::vector<Game>> games = std::nullopt) {
    // A missing `games` is handed on as missing, which is not the same as an empty list. The
    // roster is fixed to Alpha and Beta.
    return TournamentScreen::push(tournament, roster(isDm, {"Alpha", "Beta"}), std::move(games), deps(isDm));
  }

  // The discipline's roster of these names.
  [[nodiscard]] static DisciplineTeams roster(bool isDm, std::initializer_list<const char*> names) {
    if (isDm) {
      std::vector<DmTeam> pairs;
      for (const char* name : names) pairs.push_back(tpair(name));
      return DisciplineTeams(std::move(pairs));
    }
    std::vector<Team> teams;
    for (const char* name : names) teams.push_back(tteam(name));
    return DisciplineTeams(std::move(teams));
  }

  [[nodiscard]] AppRoot& root() { return _root; }
  [[nodiscard]] AppNavigator& navigator() { return _root.navigator(); }
  [[nodiscard]] Route* current() const { return _root.navigator().currentRoute(); }
  // The last message shown or waiting.
  [[nodiscard]] QString snack() const {
    // Hides messages until none is waiting: with A shown and B and C queued, two rounds leave C.
    // The call therefore uses up the earlier messages, though it is const.
    while (_root.snackBars().queuedCount() > 0) {
      _root.snackBars().hideCurrentSnackBar();
      settle();
    }
    return _root.snackBars().currentMessage();
  }
  // New stores over the same folder: nothing cached.
  void reopenStores() {
    // The export service was built over the two storages, so it goes before they are replaced.
    exports.reset();
    classic = std::make_unique<LocalStorage>(GameDiscipline::classic, DataPaths(_dir.path()), prefs);
    dm = std::make_unique<LocalStorage>(GameDiscipline::doubleMixed, DataPaths(_dir.path()), prefs);
    exports = std::make_unique<ExportService>(*classic, *dm, _clock);
  }
  // path() returns a temporary, so the text is kept in a member to give out a reference; the next
  // call overwrites it.
  [[nodiscard]] const QString& dir() const { return _path = _dir.path(); }
  [[nodiscard]] FakeClock& clock() { return _clock; }

  MemoryPreferenceStore prefs;
  std::unique_ptr<LocalStorage> classic;
  std::unique_ptr<LocalStorage> dm;
  std::unique_ptr<ExportService> exports;
  FakeShareService share;
  HookLog log;
  std::optional<TournamentNewGameChoice> sheetAnswer;
  // Set by default, so the guard hook gives a placement unless a test clears it; the sheet's
  // answer starts empty.
  std::optional<DmGuardPlacement> guardAnswer = DmGuardPlacement::point3Above;

 private:
  QTemporaryDir _dir;
  // The language and clock stand before the window because it is built after them and, in the
  // clock's case, from it.
  testing::ScopedLanguage _language;
  FakeClock _clock;
  AppRoot _root;
  mutable QString _path;
};

}  // namespace brumora::test
