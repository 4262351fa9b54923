/*
 * Plays one generated case through the real game screen in a window, against a store in a
 * temporary folder, and compares both with a LiveModel. LiveRun::play() hands each action to a
 * handler that works the widgets with mouse events, while the scripted dialogs take their answers
 * from the shared LiveScript; the handler then makes the same move in the model, and check()
 * compares store and screen with it. Script answers must be queued before the press that raises
 * the question, and the model is moved after it. The first message put into _failure ends the run.
 * shrinkCase() replays variants of a failing case through the same path.
 */
#include "live_property_run.h"

#include "board/board_widget.h"
#include "board/core/board_model.h"
#include "board/curling_scoreboard.h"
#include "l10n/app_locale.h"
#include "models/dm_active_lineup.h"
#include "platform/fake_clock.h"
#include "platform/share_service.h"
#include "sheet/sheet_geometry.h"
#include "screens/game/dialogs/substitution_model.h"
#include "screens/game/dialogs/substitution_sheet.h"
#include "screens/game/game_screen.h"
#include "screens/game/live_board.h"
#include "screens/game/widgets/compact_top_bar.h"
#include "screens/game/widgets/game_bar_button.h"
#include "storage/data_paths.h"
#include "storage/redo_journal.h"
#include "storage/storage_error.h"
#include "storage/game_store.h"
#include "storage/json_file_preference_store.h"
#include "storage/local_storage.h"
#include "storage/store_changes.h"
#include "support/event_loop.h"
#include "support/forwarding_game_store.h"
#include "support/game_screen_fixture.h"
#include "support/shrink_actions.h"
#include "support/test_theme.h"
#include "tutorial/tutorial_controller.h"
#include "tutorial/tutorial_scope.h"
#include "ui/app_navigator.h"
#include "ui/app_root.h"
#include "ui/motion.h"
#include "ui/popup_route.h"
#include "ui/snack_bar.h"

#include <QAbstractButton>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLineF>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>

namespace brumora::testing::liveprop {
namespace {

const QString kRed = QStringLiteral("red");
const QString kYellow = QStringLiteral("yellow");

// Where stones wait and stand at an end's first delivery, in sheet metres (x from the centre
// line, positive to the right; y from the tee toward the hog line), as the rules of the sheet
// place them.
namespace rules {

constexpr double kStoneRadius = 0.14546761798599234;
constexpr double kHogLine = 6.405;
// Half the sheet's width, 2.375 m, so the side lines lie at x = -2.375 and x = 2.375 in the
// coordinates used here.
constexpr double kHalfSheet = 4.75 / 2;
// A stone nobody moved stands here within the board's rounding.
constexpr double kOnSpot = 0.03;

// Just behind the hog line on the centre line.
QPointF hogSpot() { return {0, kHogLine + 1.3 * kStoneRadius}; }

// The banks below the hog line: red's block from the left side line, yellow's ending at the
// right one; a first row of 4 (classic) or 3 (mixed doubles), the rest in a second row below.
QPointF bankSpot(const QString& team, int number, bool pairs) {
  // Classic red stone 6 falls in the second row: k = 6 - 1 - 4 = 1, so x = -2.375 + 1.15r + 2.05r,
  // about -1.91 m, and y is 3.2r past the hog line. Classic yellow stone 4 has k = 3, which
  // cancels the row's width and leaves x = 2.375 - 1.15r, about 2.21 m.
  const int firstRow = pairs ? 3 : 4;
  const double r = kStoneRadius;
  const bool second = number > firstRow;
  const int k = second ? number - 1 - firstRow : number - 1;
  const double y = kHogLine + (second ? 3.2 : 1.1) * r;
  // Both rows of a side start at the same x. Yellow's start is worked back from the right side
  // line by the length of a full first row, so a change of firstRow or of the 2.05r step moves
  // yellow's first stone but leaves its last one in place.
  const double x = team == QLatin1String("red")
                       ? -kHalfSheet + 1.15 * r + k * 2.05 * r
                       : kHalfSheet - 1.15 * r - (firstRow - 1) * 2.05 * r + k * 2.05 * r;
  return {x, y};
}

// The games here keep the default guard placement, point 2 below the mark.
constexpr double kGuardY = 3.95647;
// The distance from the centre line only; guard() gives it the sign, negative for a call to the
// left.
constexpr double kPowerPlayGuardX = 1.1;

// `left`: none without a power play, else the side it was called to.
QPointF houseStone(std::optional<bool> left) {
  // Without a call the stone lies on the centre line behind the tee, hence the negative y. With a
  // call it moves 1.22 m to the side named and its centre comes one stone radius in front of the
  // tee line.
  if (!left) return {0, -0.46453};
  return {*left ? -1.22 : 1.22, kStoneRadius};
}
// A call changes only x here; the guard keeps its distance from the tee whether or not a power
// play is on.
QPointF guard(std::optional<bool> left) {
  if (!left) return {0, kGuardY};
  return {*left ? -kPowerPlayGuardX : kPowerPlayGuardX, kGuardY};
}

}  // namespace rules

// The stores' writes the live screen makes, one of which a test may make fail.
enum class FailingWrite { none, delivery, undo, endScore, lineup };

// The device's store, with one write made to fail when asked: it throws as a full disk or a
// refused file does, before anything is written.
class FaultyStore : public ForwardingGameStore {
 public:
  using ForwardingGameStore::ForwardingGameStore;

  // Armed by failedWrite() for one write of the named kind. It must be set back to none if that
  // write does not come, or it would strike a later action that expects to succeed.
  FailingWrite failNext = FailingWrite::none;
  // Counts the failures thrown, so that a caller comparing it before and after a step can tell a
  // write that was refused from one the screen did not attempt.
  int failed = 0;

  // The overrides here ask fail() before they forward, so a refused call leaves the wrapped store
  // untouched. That is what lets failedWrite() demand the same stored state before and after.
  void recordDelivery(const ShotRecord& shot, const std::vector<StonePosition>& p) override {
    fail(FailingWrite::delivery);
    ForwardingGameStore::recordDelivery(shot, p);
  }
  void undoDelivery(const QString& g, std::int64_t e, std::int64_t s, bool withEndScore) override {
    fail(FailingWrite::undo);
    ForwardingGameStore::undoDelivery(g, e, s, withEndScore);
  }
  void upsertEndScore(const EndScore& score) override {
    fail(FailingWrite::endScore);
    ForwardingGameStore::upsertEndScore(score);
  }
  void saveActiveLineups(const QString& g, const ClassicLineups& l) override {
    fail(FailingWrite::lineup);
    ForwardingGameStore::saveActiveLineups(g, l);
  }
  // Shares the lineup kind with saveActiveLineups(), so one armed value serves both disciplines.
  void saveDmActiveLineup(const QString& g, const DmActiveLineup& l) override {
    fail(FailingWrite::lineup);
    ForwardingGameStore::saveDmActiveLineup(g, l);
  }

 private:
  // A call of another kind than the armed one passes through. The fault is disarmed before the
  // throw, so the same write tried again goes to the real store, which the delivery recorded again
  // after a failure relies on. The overrides do not pass none, so an unarmed store throws nothing.
  void fail(FailingWrite what) {
    if (failNext != what) return;
    failNext = FailingWrite::none;
    ++failed;
    // The word "injected" is looked for in the snack bars by told(), so this text and the needle
    // in failedWrite() must change together.
    throw StorageError("injected: the disk refused the write");
  }
};

// What the scripted questions answer next, and what they were asked.
struct LiveScript {
  // Raised by one for each shot dialog, so the answer depends on how many dialogs the run has
  // shown and not on the action's seed. Dropping an action shifts later answers; this does no
  // harm, because the model takes its description from shotAnswer.
  std::uint64_t shotSeed = 0;
  // The shot dialog's last answer.
  std::optional<ShotRecord> shotAnswer;
  // Queued before the press that raises the question. An empty queue stands for the coach
  // dismissing the end score, which emptiedEnd() uses on purpose; callers clear what is left, so
  // that an unused answer does not reach a later dialog.
  std::deque<EndScore> endScores;
  // The same queue for the tie question, where an empty queue answers that no extra end is played.
  // An entry is queued for each end score but taken only when the scores are tied, so it has to be
  // cleared after the end.
  std::deque<bool> extraEnds;
  // The coach's choice in the substitution sheet: the side shown, the position and the player
  // put there (a lineup player by index 0-3, else a reserve drawn by `reserve`).
  struct SubstitutionChoice {
    QString side;
    int position = 0;
    int other = 0;
    int reserve = 0;
  };
  std::optional<SubstitutionChoice> substitution;
  // What the screen handed the sheet, and what the sheet answered.
  std::optional<SubstitutionDialogOptions> substitutionAsked;
  std::optional<ClassicLineups> substitutionAnswer;
  // The settlement of power plays a correction would leave without the hammer: 0 cancel, 1 move
  // (remove when moving is not offered), 2 remove.
  int conflictAnswer = 0;
  // The question counters are not reset during a run. A caller keeps the value from before its
  // press and compares, which shows whether that press raised the question.
  int conflictQuestions = 0;
  // Lets correct() know what an answer of 1 turned into: a move when one was offered, else a
  // removal.
  bool moveOffered = false;
  int endScoreQuestions = 0;
  int tieQuestions = 0;
  int substitutionQuestions = 0;
};

QCoro::Task<std::optional<ShotRecord>> liveShotAnswer(LiveScript* s, ShotDialogRequest r) {
  // The counter is raised first, so the first dialog of a run draws from seed 1. The script is
  // reached by pointer from a coroutine and must therefore outlive the screen; LiveRun owns it and
  // tears the window down first.
  Draw d(++s->shotSeed);
  static const char* const kinds[] = {"draw", "guard", "tap", "hit"};
  ShotRecord record = shotRecordFor(r);
  record.shotCategory = QString::fromLatin1(kinds[d.below(4)]);
  record.difficulty = 1 + d.below(4);
  // Four times in five a percentage of 0, 25, 50, 75 or 100 is given. Otherwise the field stays as
  // shotRecordFor() made it, so that deliveries recorded without a rating can be covered too.
  if (d.chance(80)) record.scorePercent = 25 * d.below(5);
  record.turn = d.chance(50) ? QStringLiteral("in") : QStringLiteral("out");
  if (d.chance(20)) record.note = QStringLiteral("note %1").arg(d.below(100));
  // Kept so that the caller can describe the delivery in the model and can see that the dialog was
  // asked at all: callers reset it before pressing "Next shot" and treat an empty value as a
  // failure.
  s->shotAnswer = record;
  co_return record;
}

// What the coach said of a delivery, as the shot dialog takes it and a stored shot holds it.
QString description(const ShotRecord& r) {
  // A draw of difficulty 3 with 75 percent, turn "in" and note "note 12" reads: draw 3* 75% in
  // "note 12". A missing percentage prints as "-", and a missing note prints like an empty one.
  // The model's text and the text of a stored shot both come from here, so they can be compared as
  // strings.
  return QStringLiteral("%1 %2* %3% %4 \"%5\"")
      .arg(r.shotCategory)
      .arg(r.difficulty)
      .arg(r.scorePercent ? QString::number(*r.scorePercent) : QStringLiteral("-"))
      .arg(r.turn, r.note.value_or(QString()));
}

QCoro::Task<std::optional<EndScore>> liveEndScoreAnswer(LiveScript* s, EndScoreRequest r) {
  // Counted even when the question is then dismissed, because emptiedEnd() waits for the count to
  // rise and not for an answer.
  ++s->endScoreQuestions;
  if (s->endScores.empty()) co_return std::nullopt;
  EndScore e = s->endScores.front();
  s->endScores.pop_front();
  // The game and end come from the request and replace those in the script. A screen that asks
  // about the wrong end therefore stores the score there, and checkStored() finds it when it
  // compares the score maps.
  e.gameId = r.gameId;
  e.endNumber = r.endNumber;
  co_return e;
}

QCoro::Task<bool> liveYes() { co_return true; }

QCoro::Task<StoneOutChoice> liveStoneOut(StoneOutRequest) { co_return StoneOutChoice::out; }

QCoro::Task<bool> liveTieAnswer(LiveScript* s) {
  // Counted before the answer is looked up, so a tie question the model did not expect is noticed
  // even with no answer queued.
  ++s->tieQuestions;
  if (s->extraEnds.empty()) co_return false;
  const bool extra = s->extraEnds.front();
  s->extraEnds.pop_front();
  co_return extra;
}

// The sheet as the coach works it: its own model of the lineups, which locks a side that has
// used its substitution, driven by the drawn choice.
QCoro::Task<std::optional<ClassicLineups>> liveSubstitutionAnswer(LiveScript* s,
                                                                 SubstitutionDialogOptions o) {
  ++s->substitutionQuestions;
  s->substitutionAsked = o;
  s->substitutionAnswer.reset();
  // The choice is taken out as it is read, so it serves one sheet. A sheet opened without a choice
  // is dismissed and leaves substitutionAnswer empty, which substitute() reports as a failure.
  const std::optional<LiveScript::SubstitutionChoice> choice = std::exchange(s->substitution, std::nullopt);
  if (!choice) co_return std::nullopt;
  SubstitutionModel sheet(o);
  sheet.selectTeam(choice->side);
  const QList<Player> lineup = sheet.currentLineup();
  const QList<Player> reserves = sheet.reservePlayers();
  // With position 2, an `other` of 0 swaps in the lineup player at index 0, while 4 and 5 lie past
  // a lineup of four and bring in a reserve. An `other` equal to the position would be no change,
  // so it goes to the reserves as well. The remainder keeps the reserve index inside the list.
  if (choice->other < lineup.size() && choice->other != choice->position) {
    sheet.swapPlayer(choice->position, lineup[choice->other]);
  } else if (!reserves.isEmpty()) {
    sheet.swapPlayer(choice->position, reserves[choice->reserve % reserves.size()]);
  }
  // The result is read back from the sheet's own model instead of being built from the choice, so
  // a swap that the sheet refuses shows up as an unchanged lineup, which substitute() checks for a
  // locked side.
  ClassicLineups answer = sheet.result();
  s->substitutionAnswer = answer;
  co_return answer;
}

QCoro::Task<std::optional<PowerPlaySettlement>> liveConflictAnswer(LiveScript* s,
                                                                  PowerPlayConflictDialogOptions o) {
  ++s->conflictQuestions;
  // Noted before the answer is chosen, since the fallback from moving to removing depends on it
  // and correct() must follow the same branch in the model.
  s->moveOffered = o.moveTo.has_value();
  if (s->conflictAnswer == 0) co_return std::nullopt;
  if (s->conflictAnswer == 1 && o.moveTo) co_return PowerPlaySettlement::move;
  co_return PowerPlaySettlement::remove;
}

QCoro::Task<std::optional<QString>> liveNoExport(QString, bool) { co_return std::nullopt; }

Player rosterPlayer(const char* first, const char* last, int position) {
  return Player{QString::fromUtf8(first), QString::fromUtf8(last), position};
}

// Six players a side: two reserves for a substitution.
std::vector<Team> liveRosters() {
  Team red{.name = QStringLiteral("Comets")};
  Team yellow{.name = QStringLiteral("Falcons")};
  // The last red player has an empty first name, the case in which shortName() gives the last name
  // without an initial and point.
  const char* redNames[][2] = {{"Anna", "Petrova"}, {"Olga", "Smirnova"}, {"Irina", "Volkova"},
                               {"Maria", "Orlova"}, {"Ksenia", "Belova"}, {"", "Zaitseva"}};
  const char* yellowNames[][2] = {{"Elena", "Kuznetsova"}, {"Daria", "Sokolova"},
                                  {"Nina", "Lebedeva"}, {"Vera", "Morozova"},
                                  {"Alla", "Popova"}, {"Inna", "Egorova"}};
  for (int i = 0; i < 6; ++i) {
    red.players << rosterPlayer(redNames[i][0], redNames[i][1], i + 1);
    yellow.players << rosterPlayer(yellowNames[i][0], yellowNames[i][1], i + 1);
  }
  return {red, yellow};
}

DmTeam livePair(const QString& name, Player lead, Player second) {
  return DmTeam{.name = name,
                .lead = DmPlayer{lead.firstName, lead.lastName},
                .second = DmPlayer{second.firstName, second.lastName}};
}

QList<Player> pairList(const DmTeam& t) {
  // Lead first, second after: the order in which LiveModel::throwerOf() indexes a pair and in
  // which the opening lineups are cut from the rosters. The reverse order would swap the roles in
  // each comparison.
  return {Player{t.lead.firstName, t.lead.lastName, 1}, Player{t.second.firstName, t.second.lastName, 2}};
}

QString namesOf(const QList<Player>& l) {
  // Used to compare scheduled pairs as well as to print lineups, so it has to name the players in
  // order. An exchange of roles gives a different text.
  QStringList out;
  for (const Player& p : l) out << shortName(p);
  return out.join(QLatin1Char('/'));
}

// A wait returns as soon as its condition holds: the limit only bounds a failure, and is wide enough
// for a machine that is loaded many times over.
bool waitUntil(const std::function<bool()>& done, int ms = 20000) {
  // The condition is tried before the first wait, so one that already holds costs nothing. qWait()
  // runs the event loop, and without it the screen's queued work could not go on and the condition
  // might not come true.
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QTest::qWait(5);
  }
  return true;
}

// One game played in a window of its own.
class LiveRun {
 public:
  // The model is built from the same rules and opening lineup that start() later gives the screen.
  // The gates are names of known situations; a handler that meets one of them skips its action.
  LiveRun(const LiveCase& c, const std::set<QString>& gates) : _case(c), _gates(gates),
      _model(rulesOf(c), openingOf(c)) {}

  // The window goes first, while the stores its screen works with still exist. _store and _faults
  // share one object, so both must be reset to let it go, and then the storage it wraps and the
  // preferences the storage was given by reference follow.
  ~LiveRun() {
    _screen.clear();
    _root.reset();
    test::settle();
    _store.reset();
    _faults.reset();
    _storage.reset();
    _prefs.reset();
  }

  LiveOutcome play() {
    LiveOutcome out;
    if (!start(out)) return out;
    // The run stops at the first action that leaves a message. failedAt is that action's index; a
    // failure while starting has -1 instead.
    for (std::size_t i = 0; i < _case.actions.size(); ++i) {
      _failure.clear();
      const bool applied = apply(_case.actions[i]);
      // A skipped action is counted but still followed by check(), which also catches a handler
      // that changed something before giving up.
      if (!applied) ++out.skipped;
      // Records the action's letter as reached: three deliveries with seed 17 read "d3:17", so "d"
      // is noted. liveReachable() lists its letters in the same form.
      if (applied) reach(QString(actionsText({_case.actions[i]}).at(0)));
      if (_trace) {
        const ModelPosition at = _model.position();
        std::fprintf(stderr, "  #%zu %s%s -> end %lld shot %lld%s\n", i,
                     qPrintable(actionsText({_case.actions[i]})), applied ? "" : " (skipped)",
                     static_cast<long long>(at.end), static_cast<long long>(at.shot),
                     _model.screenOpen ? "" : " (closed)");
        for (const auto& [e, team] : _model.markers()) {
          std::fprintf(stderr, "     power play end %lld %s\n", static_cast<long long>(e), qPrintable(team));
        }
      }
      // After a removal check() must not run, since checkStored() fails when the game is not in
      // the store. removed() makes its own checks.
      if (_failure.isEmpty() && !_removedElsewhere) check();
      if (!_failure.isEmpty()) {
        out.ok = false;
        out.failedAt = static_cast<int>(i);
        out.message = _failure;
        out.reached = _reached;
        return out;
      }
      // With ten actions and the removal at index 6, the last three are added to the skipped
      // count.
      if (_removedElsewhere) {
        // Nothing is left to play.
        out.skipped += static_cast<int>(_case.actions.size() - i - 1);
        break;
      }
    }
    out.reached = _reached;
    return out;
  }

 private:
  static GameRules rulesOf(const LiveCase& c) {
    // A classic game has 3 * 16 = 48 deliveries before any extra end and a pairs game 4 * 10 = 40.
    // Of the two, only pairs pass the hammer on after a blank end.
    return {.pairs = c.pairs,
            .shotsPerEnd = c.pairs ? 10 : 16,
            .blankPassesHammer = c.pairs,
            .regularEnds = c.pairs ? 4 : 3,
            .hammerEnd1 = c.redHammer ? kRed : kYellow};
  }
  static SidesLineup openingOf(const LiveCase& c) {
    const std::vector<Team> rosters = liveRosters();
    // Pairs take the first two players of each roster, as lead and second; the classic lineup
    // takes the first four and leaves two in reserve.
    if (c.pairs) {
      return {rosters[0].players.mid(0, 2), rosters[1].players.mid(0, 2)};
    }
    return {rosters[0].players.mid(0, 4), rosters[1].players.mid(0, 4)};
  }

  bool start(LiveOutcome& out) {
    motion::setAnimationsEnabled(false);
    // Qt takes two quick presses in the same place as a double click. The run presses the same
    // buttons again and again, so the interval is kept short.
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(60);
    _root = std::make_unique<AppRoot>(_clock);
    _theme.on(*_root);
    _tutorialScope = new TutorialScope(*_root, _tutorial, &_root->navigator());
    _root->resize(1000, 900);
    _root->show();
    if (!QTest::qWaitForWindowExposed(_root.get()) || !_dir.isValid()) {
      out = {.ok = false, .failedAt = -1, .message = QStringLiteral("no window or folder")};
      return false;
    }
    (void)_root->navigator().push(std::make_unique<PageRoute>(new QLabel("home"), "home"));
    test::settle();
    // The stores must exist before the game is added and before the screen is pushed, because the
    // screen gets its discipline from _store.
    openStores();
    _game.id = QStringLiteral("prop-game");
    _game.redTeamName = QStringLiteral("Comets");
    _game.yellowTeamName = QStringLiteral("Falcons");
    // The number of ends and the first hammer are copied from the model's rules, so the screen and
    // the model cannot start from different games.
    _game.ends = static_cast<int>(_model.rules().regularEnds);
    _game.hammerTeamColor = _model.rules().hammerEnd1;
    _store->addGame(_game);
    _rosters = liveRosters();
    const SidesLineup opening = openingOf(_case);
    _cardRed = livePair(QStringLiteral("Comets"), opening.red[0], opening.red[1]);
    _cardYellow = livePair(QStringLiteral("Falcons"), opening.yellow[0], opening.yellow[1]);
    openScreen();
    if (!_failure.isEmpty()) {
      out = {.ok = false, .failedAt = -1, .message = _failure};
      return false;
    }
    // The state is checked once before the first action, so a fault in opening is not blamed on
    // it. This check also fails if a power-play question is open in end 1, where the model expects
    // none at the start.
    check();
    if (!_failure.isEmpty()) {
      out = {.ok = false, .failedAt = -1, .message = _failure};
      return false;
    }
    return true;
  }

  void openStores() {
    // Each object is built on the one before: the storage is given the preferences by reference,
    // and the faulty store wraps the storage's game store. The folder is the same each time, so a
    // second call finds what the run has stored. Callers that reopen reset the four pointers
    // first.
    _prefs = std::make_unique<JsonFilePreferenceStore>(_dir.filePath(QStringLiteral("prefs.json")));
    _storage = std::make_unique<LocalStorage>(
        _case.pairs ? GameDiscipline::doubleMixed : GameDiscipline::classic, DataPaths(_dir.path()),
        *_prefs);
    _faults = std::make_shared<FaultyStore>(_storage->gameStore());
    // The same object seen through the store interface. The screen and the checks both use it, so
    // an armed fault strikes the screen's own writes.
    _store = _faults;
  }

  GameScreenEnv env() {
    // The dialogs capture this object and its script, so the screen must be gone before either is
    // destroyed. Questions with a choice go to the script; confirmations are answered with yes,
    // and a stone taken over a line is confirmed as out.
    return {.navigator = &_root->navigator(),
            .snackBars = &_root->snackBars(),
            .clock = &_clock,
            .share = &_share,
            .exportSingleGame = [](QString id, bool dm) { return liveNoExport(std::move(id), dm); },
            .dialogs = {.shotDetails = [this](ShotDialogRequest r) { return liveShotAnswer(&_script, std::move(r)); },
                        .endScore = [this](EndScoreRequest r) { return liveEndScoreAnswer(&_script, std::move(r)); },
                        .confirmUndo = [](UndoRequest) { return liveYes(); },
                        .confirmExit = [] { return liveYes(); },
                        .stoneOut = [](StoneOutRequest r) { return liveStoneOut(std::move(r)); },
                        .playExtraEnd = [this] { return liveTieAnswer(&_script); },
                        .confirmFinish = [] { return liveYes(); },
                        .substitution = [this](SubstitutionDialogOptions o) {
                          return liveSubstitutionAnswer(&_script, std::move(o));
                        },
                        .powerPlayConflict = [this](PowerPlayConflictDialogOptions o) {
                          return liveConflictAnswer(&_script, std::move(o));
                        }},
            .openers = nullptr};
  }

  void fail(const QString& what) {
    // The first message is kept, because what fails after it is often a consequence. play() clears
    // it before each action, and handlers test it after a press to stop early.
    if (_failure.isEmpty()) _failure = what;
  }

  // ---- the screen ----

  void openScreen() {
    // The game is read from the store when it is there, so a game opened again brings the status
    // and scores it was left with and not those of the first start.
    Game stored = _game;
    for (const Game& g : _store->loadGames()) {
      if (g.id == _game.id) stored = g;
    }
    GameScreenParams p;
    p.game = stored;
    // These are the cards and rosters of the start, even after lineups have changed. A game opened
    // again has to find the changed lineups in the store, and the checks that follow show whether
    // it did.
    if (_case.pairs) {
      p.redPair = _cardRed;
      p.yellowPair = _cardYellow;
    } else {
      p.teams = _rosters;
    }
    p.discipline = Discipline::over(_store);
    _screen = GameScreen::push(_root->navigator(), std::move(p), env());
    // _screen is a guarded pointer that turns null if the screen is destroyed, so it is tested
    // again on each pass.
    if (!waitUntil([this] { return _screen && _screen->isBuilt() && _screen->isOpened(); })) {
      fail(QStringLiteral("the game did not open"));
      return;
    }
    test::settle();
    waitForBoard();
  }

  [[nodiscard]] BoardWidget* board() const {
    // Null while the screen is closed or not yet built. Code that works the board calls this only
    // with the screen open.
    return _screen && _screen->isBuilt() ? _screen->liveBoard().board() : nullptr;
  }

  void waitForBoard() {
    // The next shot is ready when a stone is active and has not been moved. After a delivery whose
    // write failed the stone still counts as moved, so failedWrite() must not call this before the
    // delivery has been recorded.
    if (!waitUntil([this] {
          BoardWidget* b = board();
          return b != nullptr && b->width() > 0 && b->model().activeStoneIndex().has_value() &&
                 !b->hasActiveStoneMoved();
        })) {
      fail(QStringLiteral("the board did not offer the next stone"));
      return;
    }
    // The board has been laid out anew, so its stones can be compared with the last snapshot
    // again.
    _boardAsLeft = false;
  }

  void drag(QPointF from, QPointF to) {
    BoardWidget* b = board();
    QTest::mousePress(b, Qt::LeftButton, {}, b->toWidget(from).toPoint());
    // The mouse travels in five equal steps, for example to 20, 40, 60, 80 and 100 on a drag from
    // 0 to 100, so the board sees movement along the path and not just its end. Both points are in
    // the board's own pixels and are turned into widget coordinates here.
    for (int k = 1; k <= 5; ++k) {
      QTest::mouseMove(b, b->toWidget(from + (to - from) * (double(k) / 5)).toPoint());
    }
    QTest::mouseRelease(b, Qt::LeftButton, {}, b->toWidget(to).toPoint());
    test::settle();
  }

  void click(QAbstractButton* button, const char* what) {
    // A missing, hidden or disabled button is a failure of the run. Nothing is pressed in that
    // case, so callers must look at _failure before they read what the press should have caused.
    if (button == nullptr || !button->isVisible() || !button->isEnabled()) {
      fail(QStringLiteral("%1 cannot be pressed").arg(QString::fromLatin1(what)));
      return;
    }
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    test::settle();
  }

  [[nodiscard]] CompactTopBar* topBar() const {
    // Null when the screen shows another kind of top bar. Handlers that need the scoreboard or
    // back button therefore try the screen's own button first and fall back to this bar.
    return _screen ? qobject_cast<CompactTopBar*>(_screen->topBar()) : nullptr;
  }
  [[nodiscard]] PopupRoute* popup() const {
    // Null when the current route is a page, so this also answers whether a question is open.
    return qobject_cast<PopupRoute*>(_root->navigator().currentRoute());
  }
  [[nodiscard]] bool powerPlayAsked() const {
    return popup() != nullptr && popup()->name() == QStringLiteral("powerPlayDialog");
  }

  // The question the model expects after an end began is asked, or none is.
  void answerPowerPlay(int answer) {
    if (!_case.pairs || !_screen) return;
    // The model must have been moved first: scoring an end or opening the game sets
    // powerPlayExpected and trackedEnd, which this reads. The question must then come when it is
    // expected and stay away otherwise.
    if (_model.powerPlayExpected) {
      if (!waitUntil([this] { return powerPlayAsked(); })) {
        fail(QStringLiteral("the power play was not offered in end %1 to %2")
                 .arg(_model.trackedEnd)
                 .arg(_model.hammerOf(_model.trackedEnd)));
        return;
      }
      const AppStrings s = AppLocale::s();
      const QString label = answer == 1 ? s.leftSide() : answer == 2 ? s.rightSide() : s.skip();
      // The button is found by its text in the current language. If no button carries the label
      // nothing is pressed, and the wait for the dialog to close then reports it.
      for (auto* b : popup()->view()->findChildren<QPushButton*>()) {
        if (b->text() == label && b->isVisible()) {
          QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
          break;
        }
      }
      test::settle();
      if (!waitUntil([this] { return !powerPlayAsked(); })) fail(QStringLiteral("the power-play dialog stayed"));
      _model.answerPowerPlay(answer);
      reach(answer == 1 ? QStringLiteral("power play left") : answer == 2 ? QStringLiteral("power play right")
                                                                          : QStringLiteral("power play skipped"));
      test::settle();
      QTest::qWait(20);
      test::settle();
      return;
    }
    // No question is expected, so there is nothing to wait for. A short pause gives a wrongly
    // offered one time to appear.
    QTest::qWait(40);
    test::settle();
    if (powerPlayAsked()) {
      fail(QStringLiteral("a power play was offered in end %1 where none may be").arg(_model.trackedEnd));
    }
  }

  // ---- actions ----

  bool apply(const Action& a) {
    // What a single delivery found, for the undo that may follow it at once.
    if (a.kind != ActionKind::undo) _undoBaseline.reset();
    // False means that the action had no place in the current state; play() counts it as skipped.
    // A handler that has recorded a failure returns true, and the message decides.
    switch (a.kind) {
      case ActionKind::deliver: return deliver(a);
      case ActionKind::undo: return undo();
      case ActionKind::correct: return correct(a);
      case ActionKind::substitute: return _case.pairs ? exchange(a) : substitute(a);
      case ActionKind::finish: return finish();
      case ActionKind::reopen: return reopen(a, false);
      case ActionKind::restart: return reopen(a, true);
      case ActionKind::recordAgainEmptied: return emptiedEnd(a, true);
      case ActionKind::clearEnd: return emptiedEnd(a, false);
      case ActionKind::removed: return removed();
      case ActionKind::failedWrite: return failedWrite(a);
      case ActionKind::stoppedWrite: return stoppedWrite(a);
      case ActionKind::undoBack: return undoBack();
    }
    return false;
  }

  std::vector<ModelStone> boardStones() const {
    std::vector<ModelStone> out;
    const BoardModel& m = board()->model();
    const QSizeF size = m.boardLayout().size;
    for (const BoardStone& s : m.stones()) {
      if (s.hidden) continue;
      // Positions are divided by the board's size, the form in which ModelStone and the stored
      // positions hold them. A pre-placed stone gets no number even if the board has one for it,
      // because the checks tell the two kinds apart by that.
      out.push_back({.team = s.team,
                     .number = s.isStatic ? std::nullopt : std::optional<std::int64_t>(s.number.value_or(0)),
                     .x = s.position.x() / size.width(),
                     .y = s.position.y() / size.height()});
    }
    return out;
  }

  bool deliver(const Action& a) {
    if (!_model.screenOpen) return false;
    // One action may cross the start of an end or finish the game, so the open screen is tested
    // before each delivery and the remaining ones are dropped once it has closed.
    for (int k = 0; k < a.count && _model.screenOpen && _failure.isEmpty(); ++k) {
      // Each delivery has a stream of its own: seed 5 and k = 2 give 5000017. Lowering the count
      // therefore leaves the deliveries before it as they were, as far as their draws go.
      Draw d(std::uint64_t(a.seed) * 1000003ULL + std::uint64_t(k));
      const Answers answers = answersOf(a.seed, k);
      const ModelPosition at = _model.position();
      const bool lastOfEnd = at.shot == _model.rules().shotsPerEnd;
      // A state to compare an undo with is kept only for one delivery inside an end. The last
      // delivery also stores a score and begins the next end, so it is left to the model's checks.
      const bool single = a.count == 1 && !lastOfEnd;
      // A board a failed delivery left as the coach moved it is not stored: the undo gives back
      // what is.
      if (single) _undoBaseline = observe(!_boardAsLeft);
      BoardWidget* b = board();
      const BoardModel& m = b->model();
      const SheetGeometry& g = m.boardLayout().geometry;
      const QPointF active = m.stones()[*m.activeStoneIndex()].position;
      // The target stays clear of the side lines at 2.375 m either way and short of the hog line
      // at 6.405 m; a negative y lies behind the tee.
      drag(active, g.toPixels(d.between(-1.6, 1.6), d.between(-1.8, 5.0)));
      if (_case.pairs && at.shot <= 2 && _model.markers().contains(at.end) && d.chance(50)) {
        // A power play's pre-placed stone knocked or dragged across the centre line: where it
        // lies afterwards says nothing of the side the call chose.
        for (const BoardStone& s : board()->model().stones()) {
          // The draw decides which pre-placed stone is moved: the hammer side's stone is taken
          // with a chance of 75 percent, the other side's with 25. Each visible one draws for
          // itself and the loop ends at the first taken, so it can also happen that neither moves.
          if (!s.isStatic || s.hidden || (s.team == opposite(at.firstSide)) != d.chance(75)) continue;
          const QPointF m = g.toMeters(s.position);
          drag(s.position, g.toPixels(m.x() > 0 ? -d.between(1.3, 1.8) : d.between(1.3, 1.8), m.y()));
          break;
        }
      } else if (d.chance(20)) {
        // Another stone in play moved as well (it may push others).
        std::vector<int> inPlay;
        const int activeIndex = *board()->model().activeStoneIndex();
        for (int i = 0; i < int(board()->model().stones().size()); ++i) {
          const BoardStone& s = board()->model().stones()[i];
          // Stones waiting in the banks lie on the far side of the hog line, where the pixel y is
          // larger, and are left out. The stone being delivered is left out by its index.
          if (i != activeIndex && !s.hidden && s.position.y() < g.hogY) inPlay.push_back(i);
        }
        if (!inPlay.empty()) {
          const QPointF from = board()->model().stones()[inPlay[d.below(int(inPlay.size()))]].position;
          drag(from, g.toPixels(d.between(-1.6, 1.6), d.between(-1.8, 5.0)));
        }
      }
      if (!board()->hasActiveStoneMoved()) continue;  // the drag came to nothing: no delivery
      // The snapshot has to be read before "Next shot", because the board is laid out for the next
      // delivery afterwards.
      const std::vector<ModelStone> snapshot = boardStones();
      const int red = answers.scoreSide == 1 ? answers.points : 0;
      const int yellow = answers.scoreSide == 2 ? answers.points : 0;
      if (lastOfEnd) {
        // Both answers are queued before the press, since the dialogs draw on them while it is
        // being handled. The extra-end answer is queued whether or not the score turns out tied.
        _script.endScores.push_back(EndScore{_game.id, at.end, red, yellow});
        _script.extraEnds.push_back(answers.extraEnd);
      }
      const int tiesBefore = _script.tieQuestions;
      _script.shotAnswer.reset();
      click(_screen->nextShotButton(), "Next shot");
      if (!_failure.isEmpty()) return true;
      if (!_script.shotAnswer) {
        fail(QStringLiteral("\"Next shot\" asked nothing of the delivery"));
        return true;
      }
      // The delivery goes into the model before the score, because scoreOwedEnd() takes its end
      // number from the last delivery.
      _model.deliver(snapshot, description(*_script.shotAnswer));
      noteFirstSnapshot(at, snapshot);
      if (lastOfEnd) {
        const LiveModel::EndOutcome o = _model.scoreOwedEnd(red, yellow, answers.extraEnd);
        reach(QStringLiteral("end scored"));
        if (o.tieAsked) reach(answers.extraEnd ? QStringLiteral("tie: extra end") : QStringLiteral("tie: finished"));
        if (o.finished) reach(QStringLiteral("game finished by its last end"));
        // The tie question must be asked exactly when the model finds the totals level at or after
        // the last regular end. An unexpected question is as much a failure as a missing one.
        if ((_script.tieQuestions > tiesBefore) != o.tieAsked) {
          fail(QStringLiteral("tie question after end %1: asked %2, expected %3")
                   .arg(at.end)
                   .arg(_script.tieQuestions > tiesBefore)
                   .arg(o.tieAsked));
        }
        _script.endScores.clear();
        _script.extraEnds.clear();
        if (o.finished) {
          if (!waitUntil([this] { return _screen.isNull(); })) fail(QStringLiteral("the finished game stayed open"));
          return true;
        }
      }
      test::settle();
      waitForBoard();
      // The model offered or withheld the power play when it scored the end. The question is
      // answered before the next delivery, since an open dialog would take the mouse events.
      if (lastOfEnd) answerPowerPlay(answers.powerPlay);
      if (!single) _undoBaseline.reset();
    }
    return true;
  }

  [[nodiscard]] std::vector<const BoardStone*> stonesOnSheet() const {
    // The pointers lead into the board's own list, so they are good only until the board changes.
    // takeEveryStoneOff() fetches them again on each pass.
    std::vector<const BoardStone*> on;
    for (const BoardStone& s : board()->model().stones()) {
      if (!s.hidden) on.push_back(&s);
    }
    return on;
  }

  // Every stone over the nearer side line, the outermost first; each leaves play.
  void takeEveryStoneOff() {
    for (int k = 0; k < 40 && !stonesOnSheet().empty(); ++k) {
      const double width = board()->model().boardLayout().size.width();
      // The distance to the nearer side edge. On a board 400 pixels wide, a stone at x = 350 has a
      // gap of 50 and one at x = 30 a gap of 30, so the latter goes first. Working inwards keeps
      // other stones out of the way of the dragged one.
      auto gap = [&](const BoardStone* s) { return std::min(s->position.x(), width - s->position.x()); };
      const std::vector<const BoardStone*> on = stonesOnSheet();
      const BoardStone* outermost = *std::min_element(
          on.begin(), on.end(), [&](const BoardStone* a, const BoardStone* b) { return gap(a) < gap(b); });
      const QPointF from = outermost->position;
      drag(from, QPointF(from.x() < width / 2 ? 1 : width - 1, from.y()));
    }
    if (!stonesOnSheet().empty()) fail(QStringLiteral("stones stayed on the sheet"));
  }

  // The end played to its last delivery, which leaves an empty sheet: recorded again after the
  // coach took every stone off (`again`), or cleared by the delivery itself.
  bool emptiedEnd(const Action& a, bool again) {
    if (!_model.screenOpen) return false;
    // A drag may come to nothing and record no delivery, so the loop goes by the model's position
    // and has a limit well above the 15 deliveries an end can need. Each pass takes another seed;
    // with the same one a failed drag would be repeated.
    for (std::uint32_t k = 1; k <= 40 && _model.screenOpen && _failure.isEmpty() &&
                              _model.position().shot < _model.rules().shotsPerEnd;
         ++k) {
      deliver(Action{.kind = ActionKind::deliver, .count = 1, .seed = a.seed + k});
    }
    _undoBaseline.reset();
    if (!_model.screenOpen || !_failure.isEmpty()) return true;
    if (_model.position().shot < _model.rules().shotsPerEnd) {
      fail(QStringLiteral("the end's last delivery was not reached"));
      return true;
    }
    // The position is kept before anything is recorded, because the messages and the queued score
    // need the end being played and the model moves on to the next one.
    const ModelPosition at = _model.position();
    const Answers answers = answersOf(a.seed, 0);
    Draw d(std::uint64_t(a.seed) * 1000003ULL);
    const SheetGeometry& g = board()->model().boardLayout().geometry;
    drag(board()->model().stones()[*board()->model().activeStoneIndex()].position,
         g.toPixels(d.between(-1.6, 1.6), d.between(-1.8, 5.0)));
    // If the drag did not move the stone there is nothing to record first, and the action goes on
    // as an end cleared by its last delivery.
    const bool recordedFirst = again && board()->hasActiveStoneMoved();
    if (recordedFirst) {
      const std::vector<ModelStone> first = boardStones();
      const int asked = _script.endScoreQuestions;
      _script.endScores.clear();  // the end score dismissed
      _script.shotAnswer.reset();
      click(_screen->nextShotButton(), "Next shot");
      if (!_failure.isEmpty()) return true;
      if (!waitUntil([&] { return _script.endScoreQuestions > asked; })) {
        fail(QStringLiteral("no end score asked"));
        return true;
      }
      test::settle();
      if (!_script.shotAnswer) {
        fail(QStringLiteral("\"Next shot\" asked nothing of the delivery"));
        return true;
      }
      _model.deliver(first, description(*_script.shotAnswer));
      // Only the store is compared here. While the score is owed the model's position stays on the
      // last shot, so checkScreen() would hold the board against the snapshot of the delivery
      // before, although it shows the one just recorded.
      checkStored();
      if (!_failure.isEmpty()) return true;
    }
    takeEveryStoneOff();
    if (!_failure.isEmpty()) return true;
    const int red = answers.scoreSide == 1 ? answers.points : 0;
    const int yellow = answers.scoreSide == 2 ? answers.points : 0;
    _script.endScores.push_back(EndScore{_game.id, at.end, red, yellow});
    _script.extraEnds.push_back(answers.extraEnd);
    const int tiesBefore = _script.tieQuestions;
    _script.shotAnswer.reset();
    click(_screen->nextShotButton(), "Next shot");
    if (!_failure.isEmpty()) return true;
    if (!_script.shotAnswer) {
      fail(QStringLiteral("\"Next shot\" asked nothing of the delivery"));
      return true;
    }
    if (recordedFirst) {
      // The end already holds its last delivery, so recording it again must replace its snapshot
      // and description. A second deliver() would add an entry and put one shot too many into the
      // model.
      _model.deliverAgain({}, description(*_script.shotAnswer));
    } else {
      _model.deliver({}, description(*_script.shotAnswer));
    }
    const LiveModel::EndOutcome o = _model.scoreOwedEnd(red, yellow, answers.extraEnd);
    if ((_script.tieQuestions > tiesBefore) != o.tieAsked) {
      fail(QStringLiteral("tie question after end %1: asked %2, expected %3")
               .arg(at.end).arg(_script.tieQuestions > tiesBefore).arg(o.tieAsked));
    }
    _script.endScores.clear();
    _script.extraEnds.clear();
    if (o.finished) {
      if (!waitUntil([this] { return _screen.isNull(); })) fail(QStringLiteral("the finished game stayed open"));
      return true;
    }
    test::settle();
    waitForBoard();
    answerPowerPlay(answers.powerPlay);
    return true;
  }

  bool undo() {
    if (!_model.screenOpen) return false;
    // The target is read before the press, because it names what the undo takes away and the
    // conditions below refer to the state before it.
    const LiveModel::UndoTarget t = _model.undoTarget();
    if (!t.any) return false;
    if (!t.marker && t.crossesEnd && _gates.contains(kGateUndoAcrossLineupChange) &&
        (!(_model.lineupFor(t.end + 1) == _model.lineupFor(t.end)) || _model.pendingRed ||
         _model.pendingYellow)) {
      return false;
    }
    if (!t.marker && t.shot == 1 && _model.markers().contains(t.end) &&
        !_model.sideKnownToScreen.contains(t.end) && _gates.contains(kGateUndoToPowerPlayShotOne)) {
      return false;
    }
    // The kept state is taken out even if the undo fails, so it cannot be compared with a later
    // undo that takes back something else.
    std::optional<Observed> baseline = std::exchange(_undoBaseline, std::nullopt);
    click(_screen->undoButton(), "Undo");
    test::settle();
    if (t.marker) reach(QStringLiteral("undo of a power-play call"));
    if (t.crossesEnd) reach(QStringLiteral("undo into the end before"));
    // True when exactly one of the two sides has a change waiting. It is read before the model's
    // undo, which may clear or restore these fields.
    if (!t.marker && _model.pendingRed.has_value() != _model.pendingYellow.has_value()) {
      reach(QStringLiteral("undo with one side's change scheduled"));
    }
    if (!t.marker && (_model.pendingRed || _model.pendingYellow)) reach(QStringLiteral("undo with a change scheduled"));
    _model.undo();
    waitForBoard();
    if (baseline && _failure.isEmpty()) {
      // Observed with the same board setting as the kept state; otherwise the stones would be in
      // one text and missing from the other, and the two would differ for no reason.
      const Observed now = observe(baseline->withBoard);
      if (!(now == *baseline)) {
        fail(QStringLiteral("undo did not give back the state before the delivery:\n  before %1\n  after  %2")
                 .arg(baseline->text, now.text));
      }
    }
    return true;
  }

  // Undo after undo, each checked, until the position is back in the end before.
  bool undoBack() {
    if (!_model.screenOpen) return false;
    // From end 3, shot 4 without a power play in that end, three undos lead to shot 1 and the
    // fourth takes back the last delivery of end 2, where the loop stops. A power-play call in the
    // end costs one more. In end 1 it stops when nothing is left to undo.
    const std::int64_t end = _model.position().end;
    bool any = false;
    for (int k = 0; k < 40 && _model.screenOpen && _failure.isEmpty(); ++k) {
      if (!_model.undoTarget().any || _model.position().end < end) break;
      if (!undo()) break;
      any = true;
      if (_failure.isEmpty()) check();
    }
    return any;
  }

  bool correct(const Action& a) {
    if (!_model.screenOpen) return false;
    const ModelPosition at = _model.position();
    std::vector<std::int64_t> ends;
    for (const auto& [end, score] : _model.scores()) {
      // The end in play is left out, even if it is the highest one known to the model; a
      // correction changes ends that lie behind the position.
      if (end < at.end) ends.push_back(end);
    }
    if (ends.empty()) return false;
    Draw d(a.seed);
    std::int64_t end = ends[d.below(int(ends.size()))];
    int side = d.below(3);
    const int points = 1 + d.below(3);
    if (ends.size() >= 2 && d.chance(50)) {
      // The earliest end, scored so that the hammer of the ends played since passes to the other
      // side: the order of their deliveries no longer names who threw them.
      end = ends.front();
      // Blank, a red score and a yellow score are tried on a copy of the model until the next
      // end's first side changes. With yellow holding the first hammer and having scored end 1 in
      // a classic game, the blank already does it: red delivers first again in end 2 instead of
      // yellow.
      for (int k = 0; k < 3; ++k) {
        LiveModel trial = _model;
        trial.correct(end, k == 1 ? points : 0, k == 2 ? points : 0);
        if (trial.firstSideOf(end + 1) != _model.firstSideOf(end + 1)) {
          side = k;
          reach(QStringLiteral("correction: hammer passed"));
          break;
        }
      }
    }
    const int red = side == 1 ? points : 0;
    const int yellow = side == 2 ? points : 0;
    // Power plays the correction would leave with the side that loses the hammer: the coach is
    // asked first.
    std::vector<std::int64_t> conflicts;
    if (_case.pairs) {
      // The same correction is made on a copy first. Each call whose side would no longer hold the
      // hammer of its end is a conflict, and the screen has to ask about power plays exactly when
      // there is one.
      LiveModel trial = _model;
      trial.correct(end, red, yellow);
      for (const auto& [e, team] : trial.markers()) {
        if (trial.hammerOf(e) != team) conflicts.push_back(e);
      }
      if (!conflicts.empty() && _gates.contains(kGateCorrectionMovesPowerPlay)) return false;
    }
    // Two times in ten the coach cancels; otherwise moving and removing are equally likely.
    const int settlement = d.below(10) < 2 ? 0 : 1 + d.below(2);
    _script.conflictAnswer = settlement;
    const int questionsBefore = _script.conflictQuestions;
    _script.endScores.push_back(EndScore{_game.id, end, red, yellow});
    QAbstractButton* open = _screen->scoreboardButton();
    if (open == nullptr && topBar() != nullptr) open = topBar()->scoreboardButton();
    click(open, "Scoreboard");
    if (!_failure.isEmpty()) return true;
    auto* card = _root->navigator().currentRoute()->view()->findChild<ScoreboardCard*>();
    if (card == nullptr) {
      fail(QStringLiteral("no scoreboard"));
      return true;
    }
    CurlingScoreboard* sb = card->scoreboard();
    // Pressing the end's cell in the red row opens the score of both sides, which the script
    // answers.
    QTest::mouseClick(sb, Qt::LeftButton, {}, sb->cellRect(int(end), GameSide::red).center());
    test::settle();
    if (Route* route = _root->navigator().currentRoute();
        route != nullptr && route->view()->findChild<ScoreboardCard*>() != nullptr) {
      route->close();
      test::settle();
    }
    _script.endScores.clear();
    const bool asked = _script.conflictQuestions > questionsBefore;
    if (asked != !conflicts.empty()) {
      fail(QStringLiteral("correcting end %1 to %2:%3 %4 the coach about power plays")
               .arg(end).arg(red).arg(yellow)
               .arg(asked ? QStringLiteral("asked") : QStringLiteral("did not ask")));
      return true;
    }
    if (conflicts.empty()) {
      _model.correct(end, red, yellow);
    } else if (settlement != 0) {
      const bool move = settlement == 1 && _script.moveOffered;
      reach(move ? QStringLiteral("correction: power play moved") : QStringLiteral("correction: power play removed"));
      // The score is corrected before the calls are settled, because settlePowerPlays() gives a
      // moved call to the side that holds the hammer under the new scores. A cancelled question
      // leaves the model as it was, score included.
      _model.correct(end, red, yellow);
      _model.settlePowerPlays(conflicts, move);
    }
    return true;
  }

  bool substitute(const Action& a) {
    if (!_model.screenOpen) return false;
    Draw d(a.seed);
    const QString side = d.chance(50) ? kRed : kYellow;
    const LiveScript::SubstitutionChoice choice{.side = side, .position = d.below(4), .other = d.below(6),
                                                .reserve = d.below(2)};
    // A side substitutes once a game: with both used and nothing scheduled the action is gone.
    QAbstractButton* button = _screen->substitutionButton();
    const bool shown = button != nullptr && button->isVisible() && button->isEnabled();
    // The action must be there exactly when the model offers it, so a button that stays after both
    // sides are used fails as well as one that goes too early.
    if (shown != _model.substitutionOffered()) {
      fail(QStringLiteral("the substitution action is %1 with %2 sides substituted and %3 scheduled")
               .arg(shown ? QStringLiteral("offered") : QStringLiteral("not offered"))
               .arg(_model.substituted.size())
               .arg(_model.pendingRed || _model.pendingYellow ? QStringLiteral("a change") : QStringLiteral("none")));
      return true;
    }
    if (!shown) {
      reach(QStringLiteral("substitution not offered: both sides used"));
      return true;
    }
    // The choice has to be in the script before the press. The record of the last sheet is cleared
    // too, so an old one cannot pass for this sheet.
    _script.substitution = choice;
    _script.substitutionAsked.reset();
    click(button, "Substitution");
    if (!_failure.isEmpty()) return true;
    if (!_script.substitutionAsked || !_script.substitutionAnswer) {
      fail(QStringLiteral("the substitution sheet was not shown"));
      return true;
    }
    const SubstitutionDialogOptions& asked = *_script.substitutionAsked;
    const bool midEnd = _model.position().shot > 1;
    const bool redUsed = _model.substituted.contains(kRed);
    const bool yellowUsed = _model.substituted.contains(kYellow);
    // What the sheet was told is compared before its answer is used, because these flags decide
    // which side it locks.
    if (asked.redAlreadySubstituted != redUsed || asked.yellowAlreadySubstituted != yellowUsed ||
        asked.isMidEnd != midEnd) {
      fail(QStringLiteral("the sheet was told red used %1, yellow used %2, mid-end %3; expected %4, %5, %6")
               .arg(asked.redAlreadySubstituted).arg(asked.yellowAlreadySubstituted).arg(asked.isMidEnd)
               .arg(redUsed).arg(yellowUsed).arg(midEnd));
      return true;
    }
    const ClassicLineups& answer = *_script.substitutionAnswer;
    const SidesLineup chosen{answer.at(kRed), answer.at(kYellow)};
    if (_model.substituted.contains(side)) {
      // The sheet locks the side: it answers its lineup as it started.
      const SidesLineup start = _model.dialogStart();
      // One side is compared by leaving the other empty in both lineups, since SidesLineup
      // compares the two sides together.
      const bool unchanged = side == kRed ? SidesLineup{chosen.red, {}} == SidesLineup{start.red, {}}
                                          : SidesLineup{{}, chosen.yellow} == SidesLineup{{}, start.yellow};
      if (!unchanged) {
        fail(QStringLiteral("%1 changed its lineup a second time in the sheet").arg(side));
        return true;
      }
      reach(QStringLiteral("second substitution locked"));
    }
    reach(midEnd ? QStringLiteral("substitution for the next end") : QStringLiteral("substitution at once"));
    _model.substitute(chosen);
    return true;
  }

  bool exchange(const Action& a) {
    if (!_model.screenOpen || topBar() == nullptr) return false;
    Draw d(a.seed);
    // Read as two bits: 1 exchanges red, 2 yellow and 3 both. Zero is not drawn, so a confirmed
    // sheet holds at least one exchange.
    const int which = 1 + d.below(3);
    const bool red = (which & 1) != 0;
    const bool yellow = (which & 2) != 0;
    click(topBar()->substitutionButton(), "Lineup");
    if (!_failure.isEmpty()) return true;
    if (!waitUntil([this] { return popup() != nullptr && popup()->name() == QStringLiteral("dmSubstitutionSheet"); })) {
      fail(QStringLiteral("no lineup sheet"));
      return true;
    }
    auto* sheet = popup()->view()->findChild<SubstitutionSheet*>();
    if (red) QTest::mouseClick(sheet->pairs()->swapToggle(kRed), Qt::LeftButton);
    if (yellow) QTest::mouseClick(sheet->pairs()->swapToggle(kYellow), Qt::LeftButton);
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    test::settle();
    if (!waitUntil([this] { return popup() == nullptr; })) fail(QStringLiteral("the lineup sheet stayed"));
    reach(_model.endStarted ? QStringLiteral("exchange for the next end") : QStringLiteral("exchange at once"));
    _model.exchange(red, yellow);
    QTest::qWait(20);
    test::settle();
    return true;
  }

  bool finish() {
    if (!_model.screenOpen) return false;
    QAbstractButton* open = _screen->scoreboardButton();
    if (open == nullptr && topBar() != nullptr) open = topBar()->scoreboardButton();
    click(open, "Scoreboard");
    if (!_failure.isEmpty()) return true;
    click(_root->navigator().currentRoute()->view()->findChild<QAbstractButton*>(
              QStringLiteral("scoreboardFinish")),
          "Finish");
    if (!_failure.isEmpty()) return true;
    // A finish is accepted at any point of an end. The model takes the final score from the ends
    // scored so far and counts the screen as closed.
    _model.finish();
    if (!waitUntil([this] { return _screen.isNull(); })) fail(QStringLiteral("the finished game stayed open"));
    return true;
  }

  bool removed() {
    if (!_model.screenOpen) return false;
    {
      // As a run applies another device's deletion.
      const StoreChanges::SyncWrites applying(_store->changes());
      // The block ends the sync scope right after the deletion, so the checks further down run
      // outside it.
      _store->deleteGame(_game.id);
    }
    // From here on play() leaves out check() and ends the case.
    _removedElsewhere = true;
    _model.leave();
    if (!waitUntil([this] { return _screen.isNull(); })) {
      fail(QStringLiteral("the game deleted elsewhere stayed open"));
      return true;
    }
    test::settle();
    // Told after what was shown before it (a substitution's notice, say).
    while (_root->snackBars().queuedCount() > 0) {
      _root->snackBars().hideCurrentSnackBar();
      test::settle();
    }
    if (_root->snackBars().currentMessage() != AppLocale::s().gameRemovedElsewhere()) {
      fail(QStringLiteral("the deletion was not told: \"%1\"").arg(_root->snackBars().currentMessage()));
    }
    const std::vector<Game> games = _store->loadGames();
    // The closing screen must not write the game back. The game, its deliveries and its stone
    // positions are looked for separately, because one could return without the others.
    if (std::any_of(games.begin(), games.end(), [&](const Game& g) { return g.id == _game.id; }) ||
        !_store->loadShotsOfGames({_game.id}).empty() || !_store->loadStonePositionsOfGame(_game.id).empty()) {
      fail(QStringLiteral("the deleted game was stored again"));
    }
    return true;
  }

  // Whether a power play's first stored snapshot holds a pre-placed stone where a call puts one:
  // only such a stone tells the side of a call made before the game was opened.
  void noteFirstSnapshot(const ModelPosition& at, const std::vector<ModelStone>& snapshot) {
    // Only an end's first delivery counts. The board is needed for its size and geometry, to turn
    // the snapshot's fractions back into metres.
    if (!_case.pairs || at.shot != 1 || board() == nullptr) return;
    const BoardModel& m = board()->model();
    const QSizeF size = m.boardLayout().size;
    bool onSpot = false;
    for (const ModelStone& s : snapshot) {
      if (s.number) continue;
      const QPointF at = m.boardLayout().geometry.toMeters(QPointF(s.x * size.width(), s.y * size.height()));
      // Both sides and both kinds of spot are tried, so one stone within 3 cm of any of the four
      // is enough.
      for (const bool left : {true, false}) {
        onSpot = onSpot || QLineF(at, rules::houseStone(left)).length() < rules::kOnSpot ||
                 QLineF(at, rules::guard(left)).length() < rules::kOnSpot;
      }
    }
    // Written again if the first delivery is undone and replayed, so it describes the snapshot in
    // force. checkScreen() uses it to decide whether a side may be demanded after the game is
    // opened again.
    _firstSnapshotShowsSide[at.end] = onSpot;
  }

  // ---- writes that fail or stop ----

  // The snack bars are emptied, so that what a step tells is what it told.
  void quietSnackBars() {
    _root->snackBars().clearSnackBars();
    test::settle();
  }

  // A snack bar shown since `quietSnackBars` holds `needle`.
  bool told(const QString& needle) {
    // The notices are looked through from the current one on, each hidden in turn, because the one
    // sought may be waiting behind another. The search ends with the queue, or after twelve.
    for (int k = 0; k < 12; ++k) {
      if (_root->snackBars().currentMessage().contains(needle)) return true;
      if (_root->snackBars().queuedCount() == 0) return false;
      _root->snackBars().hideCurrentSnackBar();
      test::settle();
    }
    return false;
  }

  // The end score correction the seed draws, when one can be made without a power-play question.
  std::optional<std::tuple<std::int64_t, int, int>> plainCorrection(Draw& d) const {
    std::vector<std::int64_t> ends;
    for (const auto& [end, score] : _model.scores()) {
      if (end < _model.position().end) ends.push_back(end);
    }
    if (ends.empty()) return std::nullopt;
    const std::int64_t end = ends[d.below(int(ends.size()))];
    const int side = d.below(3);
    const int points = 1 + d.below(3);
    const int red = side == 1 ? points : 0;
    const int yellow = side == 2 ? points : 0;
    if (_case.pairs) {
      // The score is tried on a copy of the model. If a call would lose its hammer the result is
      // empty, since the screen would then raise a question and the write might not follow from
      // the press.
      LiveModel trial = _model;
      trial.correct(end, red, yellow);
      for (const auto& [e, team] : trial.markers()) {
        if (trial.hammerOf(e) != team) return std::nullopt;
      }
    }
    return std::tuple{end, red, yellow};
  }

  // Opens the scoreboard and changes `end`'s score (the end score dialog answers it).
  void correctOnScoreboard(std::int64_t end, int red, int yellow) {
    _script.endScores.push_back(EndScore{_game.id, end, red, yellow});
    QAbstractButton* open = _screen->scoreboardButton();
    if (open == nullptr && topBar() != nullptr) open = topBar()->scoreboardButton();
    click(open, "Scoreboard");
    if (!_failure.isEmpty()) return;
    auto* card = _root->navigator().currentRoute()->view()->findChild<ScoreboardCard*>();
    if (card == nullptr) return fail(QStringLiteral("no scoreboard"));
    CurlingScoreboard* sb = card->scoreboard();
    QTest::mouseClick(sb, Qt::LeftButton, {}, sb->cellRect(int(end), GameSide::red).center());
    test::settle();
    if (Route* route = _root->navigator().currentRoute();
        route != nullptr && route->view()->findChild<ScoreboardCard*>() != nullptr) {
      route->close();
      test::settle();
    }
    _script.endScores.clear();
  }

  // One write of the screen fails: it says so, and what is stored and shown stays as it was. A
  // delivery whose write failed stays on the board and may be recorded again.
  bool failedWrite(const Action& a) {
    if (!_model.screenOpen) return false;
    Draw d(a.seed);
    const ModelPosition at = _model.position();
    const LiveModel::UndoTarget t = _model.undoTarget();
    // A stream of its own, so that the number of ends to choose from does not shift the draws that
    // pick and carry out the failing write.
    Draw correctionDraw(std::uint64_t(a.seed) * 31 + 5);
    const auto correction = plainCorrection(correctionDraw);
    std::vector<FailingWrite> kinds;
    // An end's last delivery is left out because it also asks for the score. A board that a failed
    // delivery left moved is out as well, as the delivery starts by dragging a stone still waiting
    // to be moved.
    if (at.shot < _model.rules().shotsPerEnd && !_boardAsLeft) kinds.push_back(FailingWrite::delivery);
    if (t.any && !t.marker) kinds.push_back(FailingWrite::undo);
    if (correction) kinds.push_back(FailingWrite::endScore);
    // Restricted to changes that take effect at once: pairs before the end has started, classic at
    // the first shot with a side that has not yet substituted.
    if (_case.pairs ? !_model.endStarted : at.shot == 1 && _model.substituted.size() < 2) {
      kinds.push_back(FailingWrite::lineup);
    }
    if (kinds.empty()) return false;
    const FailingWrite kind = kinds[d.below(int(kinds.size()))];
    const bool delivery = kind == FailingWrite::delivery;
    // A board a failed delivery left as the coach moved it may be read again by the next failure.
    const bool withBoard = !delivery && !_boardAsLeft;
    // For a delivery the drag itself changes the board before the write fails, so its stones are
    // left out of both observations.
    const Observed before = observe(withBoard);
    quietSnackBars();
    const int failedBefore = _faults->failed;
    // Armed after the state has been observed and the notices cleared, directly before the step
    // that is to fail.
    _faults->failNext = kind;
    QString what;
    std::vector<ModelStone> snapshot;
    switch (kind) {
      case FailingWrite::delivery: {
        what = QStringLiteral("delivery");
        const SheetGeometry& g = board()->model().boardLayout().geometry;
        drag(board()->model().stones()[*board()->model().activeStoneIndex()].position,
             g.toPixels(d.between(-1.6, 1.6), d.between(-1.8, 5.0)));
        if (!board()->hasActiveStoneMoved()) {
          // No press will follow, so the fault is taken back before the action is skipped.
          _faults->failNext = FailingWrite::none;
          return false;
        }
        snapshot = boardStones();
        _script.shotAnswer.reset();
        click(_screen->nextShotButton(), "Next shot");
        if (_failure.isEmpty() && !_script.shotAnswer) fail(QStringLiteral("\"Next shot\" asked nothing of the delivery"));
        break;
      }
      case FailingWrite::undo:
        what = QStringLiteral("undo");
        click(_screen->undoButton(), "Undo");
        break;
      case FailingWrite::endScore: {
        what = QStringLiteral("end score");
        const auto [end, red, yellow] = *correction;
        correctOnScoreboard(end, red, yellow);
        break;
      }
      case FailingWrite::lineup:
        what = QStringLiteral("lineup");
        if (_case.pairs) {
          click(topBar() != nullptr ? topBar()->substitutionButton() : nullptr, "Lineup");
          if (!_failure.isEmpty()) break;
          if (!waitUntil([this] { return popup() != nullptr && popup()->name() == QStringLiteral("dmSubstitutionSheet"); })) {
            fail(QStringLiteral("no lineup sheet"));
            break;
          }
          auto* sheet = popup()->view()->findChild<SubstitutionSheet*>();
          QTest::mouseClick(sheet->pairs()->swapToggle(d.chance(50) ? kRed : kYellow), Qt::LeftButton);
          QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
          test::settle();
          if (!waitUntil([this] { return popup() == nullptr; })) fail(QStringLiteral("the lineup sheet stayed"));
        } else {
          const QString side = !_model.substituted.contains(kRed) ? kRed : kYellow;
          const int position = d.below(4);
          // For position 2 the draws 0, 1 and 2 give `other` 3, 0 and 1. It cannot equal the
          // position, so two lineup players are exchanged and there is a change to be written.
          _script.substitution = LiveScript::SubstitutionChoice{.side = side, .position = position,
                                                                .other = (position + 1 + d.below(3)) % 4};
          click(_screen->substitutionButton(), "Substitution");
        }
        break;
      case FailingWrite::none:
        break;
    }
    // Taken back whether or not it struck. Left armed, it would hit the delivery recorded again
    // below or a later action.
    _faults->failNext = FailingWrite::none;
    test::settle();
    if (!_failure.isEmpty()) return true;
    // An unchanged count means that the screen made no such write, so an unchanged state would
    // prove nothing.
    if (_faults->failed == failedBefore) {
      fail(QStringLiteral("the %1 was never written").arg(what));
      return true;
    }
    if (!told(QStringLiteral("injected"))) {
      fail(QStringLiteral("the failed %1 write was not told: \"%2\"").arg(what, _root->snackBars().currentMessage()));
      return true;
    }
    const Observed after = observe(withBoard);
    if (!(after == before)) {
      fail(QStringLiteral("a failed %1 write changed what is stored or shown:\n  before %2\n  after  %3")
               .arg(what, before.text, after.text));
      return true;
    }
    reach(QStringLiteral("failed write: %1").arg(what));
    if (!delivery) return true;
    // In four cases out of ten the moved board is left standing. The flag keeps checkScreen() from
    // comparing its stones with the last snapshot and keeps further failing or stopped deliveries
    // away until the board is laid out again.
    if (!d.chance(60)) {
      _boardAsLeft = true;
      return true;
    }
    // "Next shot" again records what the board still shows.
    _script.shotAnswer.reset();
    click(_screen->nextShotButton(), "Next shot");
    if (!_failure.isEmpty()) return true;
    if (!_script.shotAnswer) {
      fail(QStringLiteral("\"Next shot\" asked nothing of the delivery recorded again"));
      return true;
    }
    // Called before the model takes the delivery, while its position is still that of the shot
    // being recorded. The snapshot from before the failed press still holds, because the board was
    // left as it was.
    noteFirstSnapshot(_model.position(), snapshot);
    _model.deliver(snapshot, description(*_script.shotAnswer));
    reach(QStringLiteral("delivery recorded again after a failed write"));
    test::settle();
    waitForBoard();
    return true;
  }

  // Every file of the data folder by its path in it.
  [[nodiscard]] std::map<QString, QByteArray> folderFiles() const {
    std::map<QString, QByteArray> files;
    QDirIterator it(_dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    // Paths are stored relative to the folder, so two readings can be compared name by name and a
    // file can be put back with writeFile().
    while (it.hasNext()) {
      const QString path = it.next();
      QFile f(path);
      if (f.open(QIODevice::ReadOnly)) files[QDir(_dir.path()).relativeFilePath(path)] = f.readAll();
    }
    return files;
  }

  void writeFile(const QString& name, const QByteArray& bytes) {
    QFile f(_dir.filePath(name));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
      fail(QStringLiteral("%1 could not be written").arg(name));
    }
  }

  // A delivery's or an undo's write stops part way (the program is gone), and the program starts
  // again over the folder as the stop left it: before the change's redo record, with the record
  // torn, with it whole and the lists part written, or with the lists written and the record left.
  // The game then opens as the last whole change left it.
  bool stoppedWrite(const Action& a) {
    if (!_model.screenOpen) return false;
    Draw d(a.seed);
    const ModelPosition at = _model.position();
    const LiveModel::UndoTarget t = _model.undoTarget();
    // The same limits as for a failing delivery: no last shot of an end and no board left moved.
    const bool canDeliver = at.shot < _model.rules().shotsPerEnd && !_boardAsLeft;
    // An end's last delivery stores its score in the preferences as a change of its own.
    const bool canUndo = t.any && !t.marker && t.shot < _model.rules().shotsPerEnd;
    if (!canDeliver && !canUndo) return false;
    const bool undoing = canUndo && (!canDeliver || d.chance(40));
    // The change is really made, and the folder is read before and after it. The state of a
    // stopped program is then put together from these two readings, so no write has to be
    // interrupted.
    const std::map<QString, QByteArray> before = folderFiles();
    std::vector<ModelStone> snapshot;
    QString said;
    if (undoing) {
      click(_screen->undoButton(), "Undo");
    } else {
      const SheetGeometry& g = board()->model().boardLayout().geometry;
      drag(board()->model().stones()[*board()->model().activeStoneIndex()].position,
           g.toPixels(d.between(-1.6, 1.6), d.between(-1.8, 5.0)));
      if (!board()->hasActiveStoneMoved()) return false;
      snapshot = boardStones();
      _script.shotAnswer.reset();
      click(_screen->nextShotButton(), "Next shot");
      if (_failure.isEmpty() && !_script.shotAnswer) fail(QStringLiteral("\"Next shot\" asked nothing of the delivery"));
      if (_script.shotAnswer) said = description(*_script.shotAnswer);
    }
    test::settle();
    if (!_failure.isEmpty()) return true;
    // Read while the screen is still open, so that nothing written on closing gets into it.
    const std::map<QString, QByteArray> after = folderFiles();

    // The program is gone: the screen and the stores go without a word.
    _root->navigator().popUntilRoot();
    test::settle();
    if (!waitUntil([this] { return _screen.isNull(); })) {
      fail(QStringLiteral("the stopped screen stayed"));
      return true;
    }
    // The stores are let go before the files are rewritten, since objects still alive could hold
    // or write the old contents. openStores() builds new ones at the end.
    _store.reset();
    _faults.reset();
    _storage.reset();
    _prefs.reset();
    test::settle();

    // The lists the change wrote, in one folder; the preferences are written on their own.
    QStringList changed;
    for (const auto& [name, bytes] : after) {
      if (name.endsWith(QStringLiteral(".json")) && !name.contains(QStringLiteral("prefs")) &&
          before.contains(name) && before.at(name) != bytes) {
        changed << name;
      }
    }
    // The very first delivery creates its lists one after the other, whole: a stop leaves them
    // all or none.
    QStringList created;
    for (const auto& [name, bytes] : after) {
      if (name.endsWith(QStringLiteral(".json")) && !name.contains(QStringLiteral("prefs")) &&
          !before.contains(name)) {
        created << name;
      }
    }
    const bool prefsChanged = after.contains(QStringLiteral("prefs.json")) &&
                              (!before.contains(QStringLiteral("prefs.json")) || before.at(QStringLiteral("prefs.json")) != after.at(QStringLiteral("prefs.json")));
    // A change of the preferences after the lists (an undo giving lineups back) comes only after
    // the whole change.
    const int stop = prefsChanged ? 4 : !created.isEmpty() ? (d.chance(50) ? 0 : 4) : d.below(5);
    // A list that did not exist before has no earlier contents to return to, so it is removed.
    if (stop == 0) {
      for (const QString& name : created) QFile::remove(_dir.filePath(name));
    }
    // From stop 2 on a complete record or the finished lists exist, and the game must open with
    // the change made. At 0 and 1 it must open as if the change had not been begun.
    bool whole = stop >= 2;
    JointRedoRecord record;
    for (const QString& name : changed) {
      const QByteArray& from = before.at(name);
      const QByteArray& to = after.at(name);
      // The record keeps the common start and holds only the rest. From "[1,2]" to "[1,2,3]" the
      // first four bytes agree, so keepLength is 4, oldSize is 5 and the tail is ",3]".
      qsizetype keep = 0;
      while (keep < from.size() && keep < to.size() && from[keep] == to[keep]) ++keep;
      record.entries.push_back({.fileName = QFileInfo(name).fileName(),
                                .keepLength = keep,
                                .oldSize = from.size(),
                                .tail = to.mid(keep).toStdString()});
      // Stops 0 and 1 put the old bytes back, and stops 3 and 4 keep the new ones. Stop 2 starts
      // from the old bytes and decides for each list by itself.
      QByteArray bytes = stop >= 3 ? to : from;
      if (stop == 2) {
        // Each list before, part written or written.
        const int part = d.below(3);
        if (part == 1) {
          const QByteArray tail = to.mid(keep);
          const qsizetype h = tail.size() / 2;
          // Half of the tail is laid over the old contents, with any old bytes beyond it left in
          // place. In the example above half of three bytes is one, which gives "[1,2,", neither
          // the old list nor the new one.
          bytes = from.left(keep) + tail.left(h) + (keep + h < from.size() ? from.mid(keep + h) : QByteArray());
        } else if (part == 2) {
          bytes = to;
        }
      }
      writeFile(name, bytes);
    }
    // A delivery or an undo that was confirmed has to show in some list; otherwise the stop would
    // test nothing.
    if (changed.isEmpty() && created.isEmpty()) {
      fail(QStringLiteral("the %1 changed no list").arg(undoing ? QStringLiteral("undo") : QStringLiteral("delivery")));
      return true;
    }
    const QString journal = RedoRecord::journalPath(_dir.filePath(changed.value(0)));
    if (!changed.isEmpty() && stop >= 1 && stop <= 3) {
      // One record covers the changed lists together, stored at the journal path of the first of
      // them. It is written for stops 1 to 3 only.
      record.write(journal);
      if (stop == 1) {
        QFile f(journal);
        QByteArray bytes;
        if (f.open(QIODevice::ReadOnly)) bytes = f.readAll();
        f.close();
        // The torn record is the whole one without its last nine bytes. The length is kept from
        // going below zero for a very short record.
        writeFile(QDir(_dir.path()).relativeFilePath(journal), bytes.left(std::max<qsizetype>(0, bytes.size() - 9)));
      }
    }
    // Whatever the closing above may have put into the preferences is taken back, since a stopped
    // program would have written nothing more.
    if (!prefsChanged && before.contains(QStringLiteral("prefs.json"))) {
      writeFile(QStringLiteral("prefs.json"), before.at(QStringLiteral("prefs.json")));
    }
    if (!_failure.isEmpty()) return true;
    static const char* const kStops[] = {"before its record", "with its record torn", "part written",
                                         "written, its record left", "whole"};
    reach(QStringLiteral("stopped %1").arg(QString::fromLatin1(kStops[stop])));

    // The model makes the change only if it is to survive the stop. The description was kept in
    // `said` because the delivery is entered only now.
    if (whole) {
      if (undoing) {
        _model.undo();
      } else {
        noteFirstSnapshot(_model.position(), snapshot);
        _model.deliver(snapshot, said);
      }
    }
    // Told that the program stopped, the model does not work out a completed game's final score
    // again, as leaving the screen in the normal way would.
    _model.leave(true);
    openStores();
    openScreen();
    _model.open();
    // Opening at the first shot of a later end can raise the power-play question again, while
    // opening in the middle of an end does not. The model settles this in open(), so the question
    // is answered after it.
    if (_failure.isEmpty()) answerPowerPlay(answersOf(a.seed, 0).powerPlay);
    return true;
  }

  bool reopen(const Action& a, bool restart) {
    // Of the actions, only reopening and restarting have a place while the screen is closed, for
    // instance after a finish. They then open the game without leaving it first.
    if (_model.screenOpen) {
      QAbstractButton* back = _screen->backButton();
      if (back == nullptr && topBar() != nullptr) back = topBar()->backButton();
      click(back, "Back");
      if (!_failure.isEmpty()) return true;
      if (!waitUntil([this] { return _screen.isNull(); })) {
        fail(QStringLiteral("the game was not left"));
        return true;
      }
      _model.leave();
    }
    test::settle();
    // A restart drops the stores and reads the folder again, so anything held only in memory is
    // lost. Without it the new screen works on the same store objects as the one before.
    if (restart) {
      _store.reset();
      _faults.reset();
      _storage.reset();
      _prefs.reset();
      openStores();
    }
    openScreen();
    _model.open();
    if (_failure.isEmpty()) answerPowerPlay(answersOf(a.seed, 0).powerPlay);
    return true;
  }

  // ---- what is stored and shown ----

  struct Observed {
    QString text;
    bool withBoard = true;
    // Only the text is compared. The board setting is carried along so that a later observation
    // can be made in the same way.
    bool operator==(const Observed& o) const { return text == o.text; }
  };

  // What is stored and shown; `withBoard` false leaves the board's stones out.
  Observed observe(bool withBoard = true) const {
    QStringList parts;
    std::vector<ShotRecord> shots = _store->loadShotsOfGames({_game.id});
    // Sorted by end and shot, so that the text does not depend on the order in which the store
    // returns its shots.
    std::sort(shots.begin(), shots.end(), [](const ShotRecord& a, const ShotRecord& b) {
      return std::pair(a.endNumber, a.shotNumber) < std::pair(b.endNumber, b.shotNumber);
    });
    for (const ShotRecord& s : shots) {
      parts << QStringLiteral("%1.%2%3:%4").arg(s.endNumber).arg(s.shotNumber).arg(s.team, s.playerName);
    }
    parts << QStringLiteral("stones %1").arg(_store->loadStonePositionsOfGame(_game.id).size());
    for (const EndScore& e : _store->loadEndScores()) {
      if (e.gameId == _game.id) parts << QStringLiteral("E%1=%2:%3").arg(e.endNumber).arg(e.redScore).arg(e.yellowScore);
    }
    if (_case.pairs) {
      if (const std::optional<DmActiveLineup> l = _store->loadDmActiveLineup(_game.id)) {
        parts << QStringLiteral("pairs %1 %2 pending %3 %4")
                     .arg(namesOf(pairList(l->red)), namesOf(pairList(l->yellow)),
                          l->pendingRed ? namesOf(pairList(*l->pendingRed)) : QString(),
                          l->pendingYellow ? namesOf(pairList(*l->pendingYellow)) : QString());
      }
    } else if (_screen) {
      // Classic lineups are taken from the screen, because a change scheduled for the next end is
      // held there and not in the store. Pairs are read from the store together with what is
      // scheduled.
      const LiveLineups& l = _screen->lineups();
      parts << QStringLiteral("lineups %1 %2 pending %3 %4 used %5%6")
                   .arg(namesOf(l.activeRed), namesOf(l.activeYellow),
                        l.pendingRed ? namesOf(*l.pendingRed) : QString(),
                        l.pendingYellow ? namesOf(*l.pendingYellow) : QString())
                   .arg(l.redSubstituted).arg(l.yellowSubstituted);
    }
    if (_screen) {
      const GameState& st = _screen->state();
      parts << QStringLiteral("at %1.%2 %3 first %4").arg(st.currentEnd).arg(st.currentShotNumber).arg(st.currentTeam, st.startingTeamForEnd);
      // The stone to deliver waits where the coach will take it from; what a delivery or an undo
      // leaves is the rest.
      std::vector<ModelStone> shown = withBoard ? boardStones() : std::vector<ModelStone>{};
      const std::optional<int> active = board() != nullptr ? board()->model().activeStoneIndex() : std::nullopt;
      if (active) {
        const BoardStone& a = board()->model().stones()[*active];
        // The stone to be delivered is left out, since its waiting place may differ before a
        // delivery and after its undo without anything being wrong.
        std::erase_if(shown, [&](const ModelStone& s) {
          return s.team == a.team && s.number && !a.isStatic && int(*s.number) == a.number.value_or(0);
        });
      }
      for (const ModelStone& s : shown) {
        // Three decimals are kept, which hides differences of rounding on the board but not a
        // stone that lies elsewhere.
        parts << QStringLiteral("%1%2@%3,%4").arg(s.team).arg(s.number.value_or(-1)).arg(s.x, 0, 'f', 3).arg(s.y, 0, 'f', 3);
      }
    }
    return {parts.join(QLatin1Char(' ')), withBoard};
  }

  void check() {
    // The store is compared first. The screen follows only if that agreed, so a wrong record is
    // reported as such and not by its effect on the screen.
    checkStored();
    if (_failure.isEmpty() && _model.screenOpen) checkScreen();
  }

  void checkStored() {
    // The game record.
    const std::vector<Game> games = _store->loadGames();
    const auto game = std::find_if(games.begin(), games.end(), [&](const Game& g) { return g.id == _game.id; });
    if (game == games.end()) return fail(QStringLiteral("the game is not stored"));
    if ((game->status == GameStatus::completed) != _model.completed) {
      return fail(QStringLiteral("stored status %1, expected %2").arg(int(game->status)).arg(_model.completed));
    }
    // The final score is compared only for a completed game. A missing stored score prints as -1
    // in the message.
    if (_model.completed && (game->finalRedScore != _model.finalRed || game->finalYellowScore != _model.finalYellow)) {
      return fail(QStringLiteral("final score %1:%2, expected %3:%4")
                      .arg(game->finalRedScore.value_or(-1)).arg(game->finalYellowScore.value_or(-1))
                      .arg(_model.finalRed).arg(_model.finalYellow));
    }

    // Deliveries and power-play markers.
    std::vector<ShotRecord> shots = _store->loadShotsOfGames({_game.id});
    std::sort(shots.begin(), shots.end(), [](const ShotRecord& a, const ShotRecord& b) {
      return std::pair(a.endNumber, a.shotNumber) < std::pair(b.endNumber, b.shotNumber);
    });
    QStringList expected;
    QStringList actual;
    for (const ShotRecord& s : shots) {
      // A record with shot number 0 is a power-play call. Sorting puts it ahead of the deliveries
      // of its end, and the expected list is built in the same order.
      if (s.shotNumber == 0) {
        actual << QStringLiteral("PP%1 %2 %3").arg(s.endNumber).arg(s.team, s.shotCategory);
      } else {
        actual << QStringLiteral("%1.%2 %3 %4 %5").arg(s.endNumber).arg(s.shotNumber).arg(s.team, s.playerName, description(s));
      }
    }
    auto markers = _model.markers();
    for (const ModelDelivery& d : _model.deliveries()) {
      // Calls are placed before the first delivery of their end and struck from the copy as they
      // are used. A call in end 3 with deliveries only up to end 2 is left over and added after
      // the loop, which is where sorting puts it in the store's list.
      for (auto m = markers.begin(); m != markers.end() && m->first <= d.end;) {
        expected << QStringLiteral("PP%1 %2 power_play").arg(m->first).arg(m->second);
        m = markers.erase(m);
      }
      expected << QStringLiteral("%1.%2 %3 %4 %5").arg(d.end).arg(d.shot).arg(d.team, d.thrower, d.description);
    }
    for (const auto& [end, team] : markers) expected << QStringLiteral("PP%1 %2 power_play").arg(end).arg(team);
    if (expected != actual) {
      return fail(QStringLiteral("stored deliveries\n  expected %1\n  actual   %2")
                      .arg(expected.join(QStringLiteral(", ")), actual.join(QStringLiteral(", "))));
    }

    // Each delivery's snapshot as the board showed it.
    std::map<std::pair<std::int64_t, std::int64_t>, std::vector<StonePosition>> stones;
    for (StonePosition& p : _store->loadStonePositionsOfGame(_game.id)) {
      stones[{p.endNumber, p.shotNumber}].push_back(std::move(p));
    }
    for (const ModelDelivery& d : _model.deliveries()) {
      const auto found = stones.find({d.end, d.shot});
      const std::vector<StonePosition> none;
      const std::vector<StonePosition>& got = found == stones.end() ? none : found->second;
      if (got.size() != d.snapshot.size()) {
        return fail(QStringLiteral("end %1 shot %2: %3 stones stored, the board showed %4")
                        .arg(d.end).arg(d.shot).arg(got.size()).arg(d.snapshot.size()));
      }
      for (const ModelStone& m : d.snapshot) {
        // Together with the equal counts above, each stone shown has to be found by side and
        // number within a ten-thousandth of the board's size. Pre-placed stones match only records
        // without a number.
        const bool there = std::any_of(got.begin(), got.end(), [&](const StonePosition& p) {
          const bool sameStone = p.team == m.team && (m.number ? p.stoneNumber == m.number : !p.stoneNumber);
          return sameStone && std::abs(p.x - m.x) < 1e-4 && std::abs(p.y - m.y) < 1e-4;
        });
        if (!there) {
          return fail(QStringLiteral("end %1 shot %2: stone %3 %4 not stored at %5,%6")
                          .arg(d.end).arg(d.shot).arg(m.team).arg(m.number.value_or(0)).arg(m.x).arg(m.y));
        }
      }
      // Matched snapshots are struck out, so what remains afterwards belongs to no delivery, for
      // example stones that an undo failed to remove.
      if (found != stones.end()) stones.erase(found);
    }
    if (!stones.empty()) {
      return fail(QStringLiteral("stones stored for end %1 shot %2, which has no delivery")
                      .arg(stones.begin()->first.first).arg(stones.begin()->first.second));
    }

    // End scores.
    std::map<std::int64_t, std::pair<int, int>> scores;
    std::int64_t red = 0;
    std::int64_t yellow = 0;
    for (const EndScore& e : _store->loadEndScores()) {
      if (e.gameId != _game.id) continue;
      // Two records for one end would merge in the map and go unnoticed, so they are refused
      // before being entered.
      if (scores.contains(e.endNumber)) return fail(QStringLiteral("end %1 stored twice").arg(e.endNumber));
      scores[e.endNumber] = {int(e.redScore), int(e.yellowScore)};
      red += e.redScore;
      yellow += e.yellowScore;
    }
    if (scores != _model.scores()) {
      QStringList want;
      QStringList got;
      for (const auto& [e, s] : _model.scores()) want << QStringLiteral("%1=%2:%3").arg(e).arg(s.first).arg(s.second);
      for (const auto& [e, s] : scores) got << QStringLiteral("%1=%2:%3").arg(e).arg(s.first).arg(s.second);
      return fail(QStringLiteral("end scores %1, expected %2").arg(got.join(QLatin1Char(' ')), want.join(QLatin1Char(' '))));
    }

    // Power plays: one a side, in a regular end where that side holds the hammer.
    std::set<QString> sides;
    for (const ShotRecord& s : shots) {
      if (s.shotNumber != 0) continue;
      // The insertion fails if the side is already there, which means a second call in the same
      // game.
      if (!sides.insert(s.team).second) return fail(QStringLiteral("%1 holds two power plays").arg(s.team));
      if (s.endNumber > _model.rules().regularEnds) return fail(QStringLiteral("a power play in extra end %1").arg(s.endNumber));
      if (_model.hammerOf(s.endNumber) != s.team) {
        return fail(QStringLiteral("%1's power play in end %2, where %3 holds the hammer")
                        .arg(s.team).arg(s.endNumber).arg(_model.hammerOf(s.endNumber)));
      }
    }

    // Lineups.
    if (!_model.storedLineupKnown) return;
    const std::int64_t end = _model.position().end;
    if (_case.pairs) {
      const std::optional<DmActiveLineup> stored = _store->loadDmActiveLineup(_game.id);
      // Until the first change the pairs come from the cards alone, so a stored lineup at this
      // point would be a write nobody asked for.
      if (!_model.storedLineup) {
        if (stored) return fail(QStringLiteral("a lineup is stored before any change"));
        return;
      }
      if (!stored) return fail(QStringLiteral("no lineup stored"));
      const SidesLineup now{pairList(stored->red), pairList(stored->yellow)};
      const QString pending = QStringLiteral("%1|%2").arg(
          stored->pendingRed ? namesOf(pairList(*stored->pendingRed)) : QString(),
          stored->pendingYellow ? namesOf(pairList(*stored->pendingYellow)) : QString());
      const QString pendingWanted = QStringLiteral("%1|%2").arg(
          _model.pendingRed ? namesOf(*_model.pendingRed) : QString(),
          _model.pendingYellow ? namesOf(*_model.pendingYellow) : QString());
      // The stored pairs must be those in force in the end being played, and the scheduled ones
      // must match as well, an absent one counting as empty text.
      if (!(now == _model.lineupFor(end)) || pending != pendingWanted) {
        return fail(QStringLiteral("stored pairs %1 %2 pending %3, expected %4 %5 pending %6")
                        .arg(namesOf(now.red), namesOf(now.yellow), pending,
                             namesOf(_model.lineupFor(end).red), namesOf(_model.lineupFor(end).yellow),
                             pendingWanted));
      }
    } else if (_model.storedLineup) {
      const std::optional<ClassicLineups> stored = _store->loadActiveLineups(_game.id);
      if (!stored) return fail(QStringLiteral("no lineup stored"));
      const SidesLineup got{stored->contains(kRed) ? stored->at(kRed) : QList<Player>{},
                            stored->contains(kYellow) ? stored->at(kYellow) : QList<Player>{}};
      // Classic lineups are compared with what the model last saw stored, which need not be the
      // lineup of the current position.
      if (!(got == *_model.storedLineup)) {
        return fail(QStringLiteral("stored lineups %1 %2, expected %3 %4")
                        .arg(namesOf(got.red), namesOf(got.yellow), namesOf(_model.storedLineup->red),
                             namesOf(_model.storedLineup->yellow)));
      }
    }
  }

  void checkScreen() {
    if (!_screen) return fail(QStringLiteral("the screen is gone"));
    // Handlers answer the questions they raise, so one still open here was not expected, and it
    // would take the mouse events of the next action.
    if (popup() != nullptr) return fail(QStringLiteral("a question is still open: %1").arg(popup()->name()));
    const GameState& st = _screen->state();
    const ModelPosition p = _model.position();
    if (st.currentEnd != p.end || st.currentShotNumber != p.shot || st.currentTeam != p.toDeliver ||
        st.startingTeamForEnd != p.firstSide) {
      return fail(QStringLiteral("live position end %1 shot %2, %3 to deliver, %4 first; expected end %5 shot %6, %7 to deliver, %8 first")
                      .arg(st.currentEnd).arg(st.currentShotNumber).arg(st.currentTeam, st.startingTeamForEnd)
                      .arg(p.end).arg(p.shot).arg(p.toDeliver, p.firstSide));
    }
    // Compared only when the screen shows this kind of bar. The totals must be the sums of the end
    // scores, including after a correction or an undo.
    if (CompactTopBar* bar = topBar()) {
      if (bar->values().redScore != _model.redTotal() || bar->values().yellowScore != _model.yellowTotal()) {
        return fail(QStringLiteral("the top bar shows %1:%2, the end scores sum to %3:%4")
                        .arg(bar->values().redScore).arg(bar->values().yellowScore)
                        .arg(_model.redTotal()).arg(_model.yellowTotal()));
      }
    }
    BoardWidget* b = board();
    if (b == nullptr) return fail(QStringLiteral("no board"));
    // Position and totals have been compared by now; only the places of the stones are left out
    // while the board stands as a failed delivery left it.
    if (_boardAsLeft) return;
    const BoardModel& m = b->model();
    const QSizeF size = m.boardLayout().size;
    if (p.shot > 1) {
      // The board stands on the snapshot of the delivery before.
      const auto prev = std::find_if(_model.deliveries().begin(), _model.deliveries().end(),
                                     [&](const ModelDelivery& d) { return d.end == p.end && d.shot == p.shot - 1; });
      if (prev == _model.deliveries().end()) return;
      // The number of the stone about to be delivered. At shot 5 it is (5 - 1) / 2 + 1 = 3, the
      // first side's third stone, and at shot 4 it is the second side's second. It has moved from
      // its place in the snapshot to the hog spot, so it is not compared.
      const std::int64_t next = (p.shot - 1) / 2 + 1;
      for (const ModelStone& s : prev->snapshot) {
        if (s.team == p.toDeliver && s.number == next) continue;
        const bool there = std::any_of(m.stones().begin(), m.stones().end(), [&](const BoardStone& bs) {
          const bool same = bs.team == s.team && (s.number ? (!bs.isStatic && bs.number == int(*s.number)) : bs.isStatic);
          // The tolerance is wider than for stored positions, because here the stones have been
          // placed on the board again from fractions of its size.
          return same && !bs.hidden && std::abs(bs.position.x() / size.width() - s.x) < 2e-3 &&
                 std::abs(bs.position.y() / size.height() - s.y) < 2e-3;
        });
        if (!there) {
          QStringList shown;
          for (const BoardStone& bs : m.stones()) {
            if (bs.team == s.team && (s.number ? bs.number == int(*s.number) : bs.isStatic)) {
              shown << QStringLiteral("%1,%2%3").arg(bs.position.x() / size.width(), 0, 'f', 4)
                           .arg(bs.position.y() / size.height(), 0, 'f', 4)
                           .arg(bs.hidden ? QStringLiteral(" hidden") : QString());
            }
          }
          return fail(QStringLiteral("end %1 shot %2: %3 stone %4 is not where shot %5 left it (%6,%7); the board shows it at %8")
                          .arg(p.end).arg(p.shot).arg(s.team)
                          .arg(s.number ? QString::number(*s.number) : QStringLiteral("pre-placed"))
                          .arg(p.shot - 1).arg(s.x, 0, 'f', 4).arg(s.y, 0, 'f', 4)
                          .arg(shown.join(QStringLiteral(" / "))));
        }
      }
      return;
    }
    // Shot 1: the stone to deliver on its hog spot, every other numbered stone in its bank.
    const std::optional<int> active = m.activeStoneIndex();
    if (!active || m.stones()[*active].team != p.toDeliver) {
      return fail(QStringLiteral("end %1 shot 1: the board offers no stone of %2").arg(p.end).arg(p.toDeliver));
    }
    const SheetGeometry& g = m.boardLayout().geometry;
    for (std::size_t i = 0; i < m.stones().size(); ++i) {
      const BoardStone& s = m.stones()[i];
      if (s.isStatic) continue;
      const bool isActive = int(i) == *active;
      const QPointF want = isActive ? rules::hogSpot() : rules::bankSpot(s.team, s.number.value_or(0), _case.pairs);
      const QPointF at = g.toMeters(s.position);
      // The stone to deliver may be half a radius off its spot, about 7 cm, while the ones in the
      // banks must be within 3 cm.
      if (s.hidden || QLineF(at, want).length() > (isActive ? rules::kStoneRadius / 2 : rules::kOnSpot)) {
        return fail(QStringLiteral("end %1 shot 1: %2 stone %3 at %4,%5 m, expected %6 (%7,%8 m)")
                        .arg(p.end).arg(s.team).arg(s.number.value_or(0))
                        .arg(at.x(), 0, 'f', 3).arg(at.y(), 0, 'f', 3)
                        .arg(isActive ? QStringLiteral("on its hog spot") : QStringLiteral("in its bank"))
                        .arg(want.x(), 0, 'f', 3).arg(want.y(), 0, 'f', 3));
      }
    }
    if (!_case.pairs) return;
    // The pre-placed stones: the hammer side's in the house, the other's as the guard; in a power
    // play both to the side it was called to.
    const QString hammer = p.hammer();
    const auto pp = _model.powerPlayLeft().find(p.end);
    // Empty without a call in this end, in which case the normal spots are expected. With a call
    // it is the side the model remembers.
    std::optional<bool> left = _model.markers().contains(p.end) && pp != _model.powerPlayLeft().end()
                                   ? std::optional<bool>(pp->second)
                                   : std::nullopt;
    if (left && !_model.sideKnownToScreen.contains(p.end) && _firstSnapshotShowsSide.contains(p.end) &&
        !_firstSnapshotShowsSide.at(p.end)) {
      // Called before the game was opened, and no stone stored stands where the call put it: the
      // side is not stored, so the screen may show either, on its spots; it stands from then on.
      for (const BoardStone& s : m.stones()) {
        if (s.isStatic && !s.hidden && s.team == hammer) left = g.toMeters(s.position).x() < 0;
      }
      // The side seen is entered in the model, so the stones are then compared with that side's
      // exact spots and later checks in this end start from it.
      _model.powerPlaySideShown(p.end, *left);
      reach(QStringLiteral("power-play side stored nowhere"));
    }
    const std::map<QString, QPointF> want = {{hammer, rules::houseStone(left)},
                                             {opposite(hammer), rules::guard(left)}};
    std::map<QString, int> shown;
    for (const BoardStone& s : m.stones()) {
      if (!s.isStatic || s.hidden) continue;
      ++shown[s.team];
      const QPointF at = g.toMeters(s.position);
      const QPointF spot = want.at(s.team);
      if (QLineF(at, spot).length() > rules::kOnSpot) {
        return fail(QStringLiteral("end %1 shot 1: %2's pre-placed stone (%3) at %4,%5 m, expected %6,%7 m (%8)")
                        .arg(p.end).arg(s.team, s.team == hammer ? QStringLiteral("house") : QStringLiteral("guard"))
                        .arg(at.x(), 0, 'f', 3).arg(at.y(), 0, 'f', 3).arg(spot.x()).arg(spot.y())
                        .arg(!left ? QStringLiteral("normal") : *left ? QStringLiteral("power play left")
                                                                       : QStringLiteral("power play right")));
      }
    }
    // The loop above only looks at stones that are shown, so a missing or doubled one is found by
    // this count.
    if (shown != std::map<QString, int>{{kRed, 1}, {kYellow, 1}}) {
      return fail(QStringLiteral("end %1 shot 1: %2 red and %3 yellow pre-placed stones shown, one each expected")
                      .arg(p.end).arg(shown[kRed]).arg(shown[kYellow]));
    }
  }

  void reach(const QString& what) { _reached.insert(what); }

  LiveCase _case;
  std::set<QString> _gates;
  std::set<QString> _reached;
  // With this environment variable set to 1, play() prints each action, the position after it and
  // the calls in force to the error output.
  bool _trace = qEnvironmentVariableIntValue("BRUMORA_PROPERTY_TRACE") == 1;
  LiveModel _model;
  LiveScript _script;
  QString _failure;
  std::optional<Observed> _undoBaseline;

  FakeClock _clock;
  FakeShareService _share;
  TestTheme _theme;
  TutorialController _tutorial;
  std::unique_ptr<AppRoot> _root;
  TutorialScope* _tutorialScope = nullptr;
  // One folder for the whole run. It outlives the stores, which is what lets a restart or a stop
  // find the same files.
  QTemporaryDir _dir;
  std::unique_ptr<JsonFilePreferenceStore> _prefs;
  std::unique_ptr<LocalStorage> _storage;
  std::shared_ptr<FaultyStore> _faults;
  std::shared_ptr<GameStore> _store;
  // Turns null by itself when the screen is destroyed; the waits for a closed game depend on that.
  QPointer<GameScreen> _screen;
  // A failed delivery left the board as the coach moved it: until it is read again, it is not
  // compared with the last snapshot.
  bool _boardAsLeft = false;
  // By end number, filled by noteFirstSnapshot() and read by checkScreen(). An end without an
  // entry makes no exception there, so the model's side is demanded.
  std::map<std::int64_t, bool> _firstSnapshotShowsSide;
  // The game was deleted elsewhere: the case ends.
  bool _removedElsewhere = false;
  Game _game;
  std::vector<Team> _rosters;
  DmTeam _cardRed;
  DmTeam _cardYellow;
};

}  // namespace

std::set<QString> liveReachable(bool pairs) {
  // These texts must match those passed to reach() exactly. The single letters are the action
  // codes from actionsText(). Not everything that reach() records is listed here, so the set is
  // what a series of cases is expected to cover, not the full range.
  std::set<QString> all = {QStringLiteral("d"), QStringLiteral("u"), QStringLiteral("c"),
                           QStringLiteral("s"), QStringLiteral("f"), QStringLiteral("o"),
                           QStringLiteral("r"), QStringLiteral("end scored"),
                           QStringLiteral("tie: extra end"), QStringLiteral("tie: finished"),
                           QStringLiteral("game finished by its last end"),
                           QStringLiteral("undo into the end before"),
                           QStringLiteral("undo with a change scheduled"),
                           QStringLiteral("correction: hammer passed"),
                           QStringLiteral("w"), QStringLiteral("k"),
                           QStringLiteral("failed write: delivery"), QStringLiteral("failed write: undo"),
                           QStringLiteral("failed write: end score"), QStringLiteral("failed write: lineup"),
                           QStringLiteral("delivery recorded again after a failed write"),
                           QStringLiteral("stopped before its record"), QStringLiteral("stopped with its record torn"),
                           QStringLiteral("stopped part written"), QStringLiteral("stopped written, its record left")};
  if (pairs) {
    all.insert({QStringLiteral("power play left"), QStringLiteral("power play right"),
                QStringLiteral("power play skipped"), QStringLiteral("undo of a power-play call"),
                QStringLiteral("correction: power play moved"), QStringLiteral("correction: power play removed"),
                QStringLiteral("exchange for the next end"), QStringLiteral("exchange at once")});
  } else {
    all.insert({QStringLiteral("substitution for the next end"), QStringLiteral("substitution at once"),
                QStringLiteral("undo with one side's change scheduled"), QStringLiteral("second substitution locked"),
                QStringLiteral("substitution not offered: both sides used")});
  }
  return all;
}

LiveCase caseOfSeed(std::uint64_t seed, bool pairs) {
  // An odd seed gives red the first hammer and an even one yellow: 7 starts with red, 8 with
  // yellow. The actions come from the same seed.
  return {.pairs = pairs, .redHammer = (seed % 2) == 1, .actions = generateActions(seed, pairs)};
}

QString caseText(const LiveCase& c) {
  // Gives a line such as "pairs red d3:17 u:5", which parseCase() turns back into the same case,
  // so a printed failure can be replayed.
  return QStringLiteral("%1 %2 %3")
      .arg(c.pairs ? QStringLiteral("pairs") : QStringLiteral("classic"),
           c.redHammer ? QStringLiteral("red") : QStringLiteral("yellow"), actionsText(c.actions));
}

LiveCase parseCase(const QString& text) {
  const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  LiveCase c;
  // Any other first word gives a classic game, and any second word but "red" gives yellow the
  // hammer. Missing words read as empty, so a short text does not fail here.
  c.pairs = words.value(0) == QStringLiteral("pairs");
  c.redHammer = words.value(1) == QStringLiteral("red");
  c.actions = parseActions(words.mid(2).join(QLatin1Char(' ')));
  return c;
}

LiveOutcome playCase(const LiveCase& c, const std::set<QString>& gates) {
  LiveOutcome out;
  {
    // The inner block destroys the run, with its window and stores, before the events left over
    // are handled and the next case begins. The outcome is declared outside so that it survives.
    LiveRun run(c, gates);
    out = run.play();
  }
  test::settle();
  return out;
}

namespace {

QString failureKind(const QString& message) {
  QString kind = message;
  // "end 2 shot 5: 7 stones stored, the board showed 8" loses its digits and comma, so the same
  // fault in another end or with other counts gives the same text. Cutting at 48 characters drops
  // the details that follow in longer messages.
  kind.remove(QRegularExpression(QStringLiteral("[0-9.,-]")));
  return kind.left(48);
}

}  // namespace

LiveCase shrinkCase(const LiveCase& failing, const LiveOutcome& outcome,
                    const std::set<QString>& gates, int budget) {
  // Three minutes, in milliseconds, given to the shrinking as its time limit beside the caller's
  // budget.
  constexpr qint64 kShrinkMs = 180000;
  const QString kind = failureKind(outcome.message);
  // Each trial is played in full from the start. A trial that fails in another way does not count
  // as the same failure, so the result still shows the fault that was reported.
  return test::shrinkActions(
      failing, outcome.failedAt, [&](const LiveCase& trial) { return playCase(trial, gates); },
      [&](const QString& message) { return failureKind(message) == kind; }, budget, kShrinkMs);
}

}  // namespace brumora::testing::liveprop
