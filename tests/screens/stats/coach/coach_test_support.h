/*
 * Supplies the coach analytics tests with a repeatable season and a window to show it in. season()
 * computes teams, games, deliveries and end scores from fixed patterns, and inputsOf() turns them
 * into the screen's inputs. CoachEnv holds two stores over one temporary folder and one preference
 * store, and open() pushes a screen whose dependencies read from them. Tests rely on exact counts
 * from these patterns, so a change here shifts expected numbers elsewhere.
 */
#pragma once

// Coach analytics screens over fixture games kept in both stores of a temporary data folder, in a
// window root with a navigator.

#include "platform/fake_clock.h"
#include "screens/stats/coach/coach_analytics_screen.h"
#include "storage/data_paths.h"
#include "storage/local_storage.h"
#include "storage/memory_preference_store.h"
#include "support/event_loop.h"
#include "ui/app_navigator.h"
#include "ui/app_root.h"
#include "ui/motion.h"
#include "ui/route.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>

#include <memory>

namespace brumora::coach_test {

using test::settle;

inline Player player(const char* first, const char* last, std::int64_t number) {
  return {QString::fromUtf8(first), QString::fromUtf8(last), number};
}

// Four classic teams, three games between them and their shots and end scores, as the live
// screens store them.
struct Season {
  std::vector<Team> teams;
  std::vector<Game> games;
  std::vector<ShotRecord> shots;
  std::vector<EndScore> endScores;
};

inline Game seasonGame(const char* id, const char* red, const char* yellow, const char* c1, const char* c2) {
  Game g;
  g.id = QString::fromUtf8(id);
  g.redTeamName = QString::fromUtf8(red);
  g.yellowTeamName = QString::fromUtf8(yellow);
  g.team1Color = QString::fromUtf8(c1);
  g.team2Color = QString::fromUtf8(c2);
  // Names the side, not the stones: the second team is "yellow" here and in the deliveries even in
  // g2, where its stones are green.
  g.hammerTeamColor = QStringLiteral("yellow");
  g.ends = 8;
  return g;
}

// gameCount goes from 0 to 3 and cuts games from the end. All three teams stay, so with one game a
// team that does not play is present too.
inline Season season(int gameCount = 3) {
  Season s;
  const char* names[][2] = {{"Анна", "Смирнова"}, {"Мария", "Орлова"}, {"Ольга", "Белова"},
                            {"Ирина", "Козлова"}, {"Jane", "Doe"},      {"Emma", "Stone"},
                            {"Lily", "Park"},     {"Sara", "Lind"},     {"Вера", "Попова"},
                            {"Нина", "Кузнецова"}, {"Дарья", "Соколова"}, {"Алиса", "Морозова"}};
  const char* teamNames[] = {"Сборная Москвы", "Northern Lights Curling Club", "Юниоры"};
  for (int t = 0; t < 3; ++t) {
    Team team{.id = QStringLiteral("t%1").arg(t), .name = QString::fromUtf8(teamNames[t])};
    // Names are stored four to a team: team 2, player 0 is entry 8, Вера Попова. Player numbers
    // run from 1 to 4.
    for (int p = 0; p < 4; ++p) team.players.append(player(names[t * 4 + p][0], names[t * 4 + p][1], p + 1));
    s.teams.push_back(team);
  }
  s.games = {seasonGame("g1", "Сборная Москвы", "Northern Lights Curling Club", "red", "yellow"),
             seasonGame("g2", "Юниоры", "Сборная Москвы", "blue", "green"),
             seasonGame("g3", "Northern Lights Curling Club", "Юниоры", "yellow", "red")};
  // Done before the loop below, so deliveries and scores are made for the remaining games alone. A
  // count above 3 would add blank games without an id.
  s.games.resize(std::size_t(gameCount));
  const char* categories[] = {"draw", "guard", "tap", "hit", "draw", "hit", "draw_guard", "draw"};
  // Runs on through all ends and games and is never reset. A game takes 64 steps, so g2 starts at
  // k = 64: category and difficulty begin anew, while turn and score are shifted against g1.
  int k = 0;
  for (const Game& g : s.games) {
    for (std::int64_t end = 1; end <= 4; ++end) {
      for (std::int64_t n = 1; n <= 16; ++n, ++k) {
        ShotRecord r;
        r.gameId = g.id;
        r.endNumber = end;
        r.shotNumber = n;
        // Odd shots are red and even ones yellow, which gives each side 8 of the 16 in an end.
        r.team = n % 2 == 1 ? QStringLiteral("red") : QStringLiteral("yellow");
        r.shotCategory = QString::fromUtf8(categories[k % 8]);
        r.difficulty = 1 + (k % 4);
        r.turn = k % 3 == 0 ? QStringLiteral("out") : QStringLiteral("in");
        // Leaves one delivery in seven without a score, starting at k = 3, to cover unscored
        // shots. The others take 0, 25, 50, 75 or 100: k = 1 gives 75, k = 2 gives 25.
        if (k % 7 != 3) r.scorePercent = 25 * ((k * 3) % 5);
        s.shots.push_back(r);
      }
    }
    // Red and yellow points of ends 1 to 4, the same in every game. End 3 is blank, and red wins 4
    // to 2.
    const std::int64_t points[][2] = {{0, 2}, {1, 0}, {0, 0}, {3, 0}};
    for (std::int64_t end = 1; end <= 4; ++end) {
      s.endScores.push_back({g.id, end, points[end - 1][0], points[end - 1][1]});
    }
  }
  return s;
}

// Both stores over a temporary folder and a window with a navigator holding one page below.
struct CoachEnv {
  // The preferences stand above the stores that use them, and the clock above the root, because
  // members are built in this order and destroyed in reverse.
  QTemporaryDir dir;
  MemoryPreferenceStore preferences;
  std::unique_ptr<LocalStorage> store;
  std::unique_ptr<LocalStorage> dmStore;
  FakeClock clock;
  AppRoot root{clock};
  QStringList reportedErrors;

  CoachEnv() {
    // Switched off before the first push, so that pages change without a running transition.
    motion::setAnimationsEnabled(false);
    const DataPaths paths(dir.path(), dir.filePath(QStringLiteral("prefs.json")));
    store = std::make_unique<LocalStorage>(GameDiscipline::classic, paths, preferences);
    dmStore = std::make_unique<LocalStorage>(GameDiscipline::doubleMixed, paths, preferences);
    root.resize(420, 760);
    // Gives Back a page to return to; after the screen closes, this is the one route left.
    root.navigator().push(std::make_unique<PageRoute>(new QLabel(QStringLiteral("below")), QStringLiteral("below")));
    root.show();
    settle();
  }

  [[nodiscard]] CoachAnalyticsDeps deps() {
    return {.loadEndScores =
                [this] {
                  std::vector<EndScore> scores = store->endScores().load();
                  // Mixed doubles scores are appended after the classic ones, an order the tests
                  // rely on.
                  for (EndScore& e : dmStore->endScores().load()) scores.push_back(e);
                  return scores;
                },
            .reportError = [this](const QString& error, const QString&) { reportedErrors.append(error); }};
  }

  // Returns without settling, so a test can look at the screen before its scores are read. The
  // route holds the screen, so the pointer is valid until the page is closed.
  CoachAnalyticsScreen* open(CoachAnalyticsInputs inputs) {
    auto* screen = new CoachAnalyticsScreen(std::move(inputs), deps());
    (void)root.navigator().push(std::make_unique<PageRoute>(screen, QStringLiteral("stats/coach")));
    return screen;
  }

  [[nodiscard]] QWidget* top() { return root.navigator().currentRoute()->view(); }
};

// Leaves endScores unset, which makes the screen read the stores. A test that wants given scores
// sets the field on the result.
inline CoachAnalyticsInputs inputsOf(const Season& s, QString coachTeam = {}) {
  return {.shots = s.shots,
          .games = s.games,
          .teams = s.teams,
          .title = QStringLiteral("Coach analytics"),
          .coachTeamName = std::move(coachTeam)};
}

}  // namespace brumora::coach_test
