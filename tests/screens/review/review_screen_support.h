/*
 * Builds a chain of fixtures: reviewGame makes the records in memory, ReviewData writes them
 * through LocalStorage and puts a TestStorage in front, and ReviewWindow::open hands that store
 * and a shared shot list to the screen. A test then drives the screen with tap and longPress and
 * checks the list, the store or the events gathered by LessonEvents. The inner store belongs to
 * ReviewData, so create the data before the window and let it outlive the screens.
 */
#pragma once

// Review screens opened in a window with the real navigator and snack bars, on games stored in a
// temporary data folder and read back through the discipline's store.

#include "models/team.h"
#include "platform/fake_clock.h"
#include "storage/game_store.h"
#include "storage/local_storage.h"
#include "support/event_loop.h"
#include "support/forwarding_game_store.h"
#include "screens/game/widgets/game_bars_test_support.h"
#include "screens/review/board/review_board_fixtures.h"
#include "screens/review/review_screen.h"
#include "storage/storage_error.h"
#include "tutorial/tutorial_controller.h"
#include "tutorial/tutorial_scope.h"
#include "ui/app_navigator.h"
#include "ui/app_root.h"
#include "ui/motion.h"
#include "ui/route.h"
#include "ui/snack_bar.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

#include <gtest/gtest.h>

namespace brumora::review_screen_test {

using test::settle;

using test::waitUntil;

inline std::vector<Team> teams() {
  return {{.name = "Vega",
           .players = {{"Anna", "Orlova", 1}, {"Bella", "Petrova", 2}, {"Clara", "Sokolova", 3},
                       {"Daria", "Volkova", 4}}},
          {.name = "Lyra",
           .players = {{"Eva", "Smith", 1}, {"Fay", "Brown", 2}, {"Gina", "Lee", 3},
                       {"Hana", "Kim", 4}}}};
}

// Lyra's two players share a surname, so a label needs more than the surname to tell them apart.
inline std::vector<Team> dmTeams() {
  return {{.name = "Vega", .players = {{"Anna", "Orlova", 1}, {"Boris", "Orlov", 2}}},
          {.name = "Lyra", .players = {{"Eva", "Smith", 1}, {"Fred", "Smith", 2}}}};
}

// The takeout end of the board fixtures as end 1, then a second end: classic four shots (the
// second one thrown without a target, the third of maximum difficulty with a note), mixed
// doubles a power play called by red and two shots in which yellow's takeout clears both
// pre-placed stones. End 3 has stored positions but no shots.
struct ReviewGame {
  Game game;
  std::vector<ShotRecord> shots;
  std::vector<StonePosition> positions;
};

inline ReviewGame reviewGame(bool mixedDoubles) {
  using review_board_test::stone;
  const review_board_test::TakeoutGame t = review_board_test::takeoutGame(mixedDoubles);
  ReviewGame g{t.game, t.shots, t.positions};
  const QString id = g.game.id;
  // Works on a copy, since stone() is given no end number and the end has to be set afterwards.
  const auto at = [&](StonePosition p, int end) {
    p.endNumber = end;
    return p;
  };
  // Gives a plain draw with a target; the callers below change only the fields that make their
  // shot special.
  const auto record = [&](int end, int shot, const char* team) {
    ShotRecord r;
    r.gameId = id;
    r.endNumber = end;
    r.shotNumber = shot;
    r.team = team;
    r.shotCategory = QStringLiteral("draw");
    r.difficulty = 2;
    r.scorePercent = 75;
    r.turn = QStringLiteral("in");
    r.targetX = 0.5;
    r.targetY = 0.2;
    return r;
  };
  if (!mixedDoubles) {
    // Odd shots are yellow and even ones red, so yellow starts the end.
    for (int shot = 1; shot <= 4; ++shot) {
      ShotRecord r = record(2, shot, shot % 2 ? "yellow" : "red");
      if (shot == 2) {
        r.targetX.reset();
        r.targetY.reset();
      }
      if (shot == 3) {
        r.difficulty = 4;
        r.note = QStringLiteral(
            "Tight port; keep the weight. Sweep hard from the hog line and watch the curl late, "
            "the ice is slower on this side.");
      }
      g.shots.push_back(r);
      // Each shot stores the whole layout after it, not just the new stone, so shot 3 adds three
      // rows and the end ten in all. Stone k keeps its place from shot to shot. The last argument
      // counts within a colour by integer division: k = 1 and 2 give 1, k = 3 and 4 give 2. For k
      // = 3 the stone is yellow at 0.3, -0.05.
      for (int k = 1; k <= shot; ++k) {
        g.positions.push_back(at(stone(id, shot, k % 2 ? "yellow" : "red", -0.6 + 0.3 * k,
                                       -0.8 + 0.25 * k, (k + 1) / 2),
                                 2));
      }
    }
  } else {
    // The power play is a record of its own with shot number 0, ahead of shot 1, and has no stone
    // positions. It keeps the difficulty and score that record() fills in.
    ShotRecord pp = record(2, 0, "red");
    pp.shotCategory = QStringLiteral("power_play");
    pp.targetX.reset();
    pp.targetY.reset();
    g.shots.push_back(pp);
    g.shots.push_back(record(2, 1, "red"));
    g.shots.push_back(record(2, 2, "yellow"));
    // The pre-placed stones have no number, unlike the thrown ones. The takeout is expressed by
    // absence: shot 1 lists both of them, shot 2 leaves them out and repeats the red stone at 0.3,
    // 0.2, which did not move.
    g.positions.push_back(at(stone(id, 1, "red", 0.0, 3.9, std::nullopt), 2));
    g.positions.push_back(at(stone(id, 1, "yellow", 0.0, -0.4645, std::nullopt), 2));
    g.positions.push_back(at(stone(id, 1, "red", 0.3, 0.2, 1), 2));
    g.positions.push_back(at(stone(id, 2, "red", 0.3, 0.2, 1), 2));
    g.positions.push_back(at(stone(id, 2, "yellow", -0.1, -0.2, 1), 2));
  }
  g.positions.push_back(at(stone(id, 1, "red", 0.2, 0.1, 1), 3));
  return g;
}

// A store over another one whose position loads and shot writes can fail.
class TestStorage : public brumora::testing::ForwardingGameStore {
 public:
  // The base is initialised before the member, so inner is dereferenced before it is moved from.
  // Holding the pointer keeps the object behind the base's reference alive.
  explicit TestStorage(std::shared_ptr<GameStore> inner)
      : ForwardingGameStore(*inner), _inner(std::move(inner)) {}

  std::vector<StonePosition> loadStonePositions(bool strict = false) override {
    // Counted before the failure check, so a load that throws counts too. Both load methods share
    // the counter and the switch.
    ++positionLoads;
    if (failLoads) throw StorageError("stones.json is locked");
    return ForwardingGameStore::loadStonePositions(strict);
  }
  std::vector<StonePosition> loadStonePositionsOfGame(const QString& gameId) override {
    ++positionLoads;
    if (failLoads) throw StorageError("stones.json is locked");
    return ForwardingGameStore::loadStonePositionsOfGame(gameId);
  }
  void addShot(const ShotRecord& shot) override {
    // Throws before forwarding, so a failed write leaves the inner store as it was.
    if (failWrites) throw StorageError("disk full");
    ForwardingGameStore::addShot(shot);
  }

  int positionLoads = 0;
  // Both switches are read on each call, so a test can turn a failure on or off while a screen is
  // open.
  bool failLoads = false;
  bool failWrites = false;

 private:
  std::shared_ptr<GameStore> _inner;
};

// The game stored in a temporary data folder with the discipline's store.
class ReviewData {
 public:
  // Seeds the LocalStorage directly and wraps it afterwards, so the seeding does not pass through
  // the TestStorage. Just one of _classic and _dm is set, depending on the discipline.
  explicit ReviewData(bool mixedDoubles) : mixedDoubles(mixedDoubles) {
    const ReviewGame g = reviewGame(mixedDoubles);
    game = g.game;
    std::shared_ptr<GameStore> inner;
    if (mixedDoubles) {
      _dm = std::make_unique<LocalStorage>(GameDiscipline::doubleMixed, DataPaths(_dir.path()), _prefs);
      _dm->gameStore().addGame(g.game);
      for (const ShotRecord& s : g.shots) _dm->deliveries().addShot(s);
      _dm->deliveries().addStonePositions(g.positions);
      inner = borrowedStore(_dm->gameStore());
    } else {
      _classic = std::make_unique<LocalStorage>(GameDiscipline::classic, DataPaths(_dir.path()), _prefs);
      _classic->gameStore().addGame(g.game);
      for (const ShotRecord& s : g.shots) _classic->deliveries().addShot(s);
      _classic->deliveries().addStonePositions(g.positions);
      inner = borrowedStore(_classic->gameStore());
    }
    storage = std::make_shared<TestStorage>(inner);
  }

  // The stored shots of the game, in stored order, as a fresh shared list.
  [[nodiscard]] std::shared_ptr<std::vector<ShotRecord>> shots() const {
    auto list = std::make_shared<std::vector<ShotRecord>>();
    for (const ShotRecord& s : storage->loadShots()) {
      if (s.gameId == game.id) list->push_back(s);
    }
    return list;
  }

  // Reads the store afresh, so it shows what a screen has written since. The pointer leads into
  // _stored and is valid until the next call replaces that list; it is null when no shot matches.
  [[nodiscard]] const ShotRecord* storedShot(std::int64_t end, std::int64_t shot) {
    _stored = storage->loadShots();
    for (const ShotRecord& s : _stored) {
      if (s.gameId == game.id && s.endNumber == end && s.shotNumber == shot) return &s;
    }
    return nullptr;
  }

  bool mixedDoubles;
  Game game;
  std::shared_ptr<TestStorage> storage;

 private:
  // Members are destroyed in reverse order, so the stores go before the folder and preferences
  // they were built on. Keep these two declared first.
  QTemporaryDir _dir;
  MemoryPreferenceStore _prefs;
  std::unique_ptr<LocalStorage> _classic;
  std::unique_ptr<LocalStorage> _dm;
  std::vector<ShotRecord> _stored;
};

struct OpenOptions {
  bool openAtLastShot = false;
  bool readOnly = false;
  // Unset and an empty list are different values, and open() passes either on unchanged.
  std::optional<std::vector<StonePosition>> positions{};
  double targetBoardBottom = 0;
  // Null makes open() read a new list from the data; a given list is shared with the caller.
  std::shared_ptr<std::vector<ShotRecord>> shots{};
};

// Animations are a global switch, turned off here and back on in the destructor, so a second
// window alive at the same time would lose the setting when the first one goes.
class ReviewWindow {
 public:
  explicit ReviewWindow(const QString& language = QStringLiteral("en"), QSize size = {420, 820})
      : _language(language), _root(_clock) {
    motion::setAnimationsEnabled(false);
    _tutorialScope = new TutorialScope(_root, _tutorial, &_root.navigator());
    _root.resize(size);
    _root.show();
    // A fatal assertion cannot be used in a constructor, so an unexposed window marks the test
    // failed and the setup continues.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&_root));
    // The opener's page under the review.
    (void)_root.navigator().push(std::make_unique<PageRoute>(new QWidget, QStringLiteral("opener")));
    settle();
  }
  // Pops the pages and lets the closing work run while the navigator still exists, before the
  // members are destroyed.
  ~ReviewWindow() {
    while (_root.navigator().canPop()) _root.navigator().pop();
    settle();
    motion::setAnimationsEnabled(true);
  }

  // Replaces shots and future from an earlier call, so keep a copy of the list if it is still
  // needed. Discipline and teams both follow data.mixedDoubles and therefore agree. The result is
  // null if the top page is not a review screen.
  GameReviewScreen* open(ReviewData& data, OpenOptions o = {}) {
    shots = o.shots ? o.shots : data.shots();
    const ReviewScreenEnv env{.snackBars = &_root.snackBars(), .timing = timing};
    future.emplace(GameReviewScreen::open(
        _root.navigator(),
        {.storage = data.storage,
         .discipline = data.mixedDoubles ? GameDiscipline::doubleMixed : GameDiscipline::classic,
         .game = data.game,
         .shots = shots,
         .teams = data.mixedDoubles ? dmTeams() : teams(),
         .targetBoardBottom = o.targetBoardBottom,
         .positions = o.positions,
         .readOnly = o.readOnly,
         .openAtLastShot = o.openAtLastShot},
        env));
    settle();
    return screen();
  }

  [[nodiscard]] GameReviewScreen* screen() const {
    return qobject_cast<GameReviewScreen*>(_root.navigator().currentRoute()->view());
  }
  [[nodiscard]] QWidget* currentPage() const { return _root.navigator().currentRoute()->view(); }
  [[nodiscard]] AppRoot& root() { return _root; }
  // The window's tutorial: the controller screens report to, and the anchors they mark.
  [[nodiscard]] TutorialController& tutorial() { return _tutorial; }
  [[nodiscard]] const TutorialAnchors& anchors() const { return _tutorialScope->anchors(); }

  static void tap(ReviewSelectorRow* row, int cell) {
    QTest::mouseClick(row->strip(), Qt::LeftButton, {}, row->strip()->cellRect(cell).center());
    settle();
  }
  // The release must come after the strip has stopped waiting for the long press, or the gesture
  // could end as a plain click. The fixed wait covers the configured delay, and waitUntil covers a
  // timer that fires late.
  void longPress(ReviewSelectorRow* row, int cell) {
    const QPoint at = row->strip()->cellRect(cell).center();
    QTest::mousePress(row->strip(), Qt::LeftButton, {}, at);
    QTest::qWait(int(timing.longPress.count()));
    waitUntil([&] { return !row->strip()->longPressPending(); });
    QTest::mouseRelease(row->strip(), Qt::LeftButton, {}, at);
    settle();
  }

  // Short delays keep the tests quick. open() passes them to the screen and longPress() waits by
  // the same field, so change them before opening.
  ReviewPressTiming timing{.longPress = std::chrono::milliseconds(60),
                           .repeat = std::chrono::milliseconds(30)};
  std::shared_ptr<std::vector<ShotRecord>> shots;
  std::optional<RouteFuture<std::any>> future;

 private:
  // Declaration order matters: the language is in force and the clock exists before the root is
  // built, and the root is destroyed before the clock and the tutorial controller.
  testing::ScopedLanguage _language;
  FakeClock _clock;
  TutorialController _tutorial;
  AppRoot _root;
  TutorialScope* _tutorialScope = nullptr;
};

// Collects what the screens of a window report to a running lesson.
class LessonEvents {
 public:
  // The listener captures this, which is why the class cannot be copied and the destructor clears
  // the listener. The controller must outlive this object, so declare it after the window.
  explicit LessonEvents(TutorialController& controller) : _controller(controller) {
    _controller.setLessonListener([this](TutorialEvent e) { events.push_back(e); });
  }
  ~LessonEvents() { _controller.setLessonListener({}); }
  LessonEvents(const LessonEvents&) = delete;
  LessonEvents& operator=(const LessonEvents&) = delete;
  [[nodiscard]] int count(TutorialEvent e) const {
    return int(std::count(events.begin(), events.end(), e));
  }
  std::vector<TutorialEvent> events;

 private:
  TutorialController& _controller;
};

}  // namespace brumora::review_screen_test
