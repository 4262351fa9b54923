#pragma once

// A coach's game as a property: the actions a seeded generator draws, and a small model of what
// the rules of play say must then be true. The model is written from the rules of the game, not
// from the screen's code: who delivers, who holds the hammer, who throws which stone, when a
// lineup change takes effect, who may call a power play and where its stones stand.

#include "models/player.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace brumora::testing::liveprop {

enum class ActionKind {
  deliver,     // `count` deliveries in a row (each a stone moved and described)
  undo,        // the undo button, confirmed
  correct,     // an earlier end's score changed on the scoreboard
  substitute,  // classic: a reserve in or two positions exchanged; pairs: roles exchanged
  finish,      // the scoreboard's finish flag, confirmed
  reopen,      // back to the list and the game opened again
  restart,     // the program started again over the same folder
  // The end played to its last delivery, which is recorded with its stones, the end score
  // dismissed, every stone taken off the sheet and "Next shot" pressed again.
  recordAgainEmptied,
  // The end played to its last delivery, which clears every stone off the sheet.
  clearEnd,
  removed,     // another device deleted the game and a run applies it here: the case ends there
  // A store write fails (a delivery, an undo, an end score correction or a lineup): the screen
  // says so and keeps what was stored; a delivery may then be recorded again.
  failedWrite,
  // Undo after undo back across the start of the end in play, into the end before it.
  undoBack,
  // The program stops part way through a delivery's or an undo's write and is started again over
  // the same folder: the game opens as the last whole change left it.
  stoppedWrite,
};

// One action; every choice it makes (and every answer to a question it raises: the end score,
// the tie, the power play) is drawn from its own seed, so that dropping other actions keeps it
// replayable.
struct Action {
  ActionKind kind = ActionKind::deliver;
  int count = 1;
  std::uint32_t seed = 0;
};

// Draws from one seed; the same sequence on every platform. The seed is mixed before use, so
// that neighbouring seeds draw unrelated streams (a stream that starts at a multiple of the step
// would be its neighbour's moved by one draw).
class Draw {
 public:
  explicit Draw(std::uint64_t seed) : _s(mixed(seed ^ 0x632BE59BD9B4E019ULL)) {}
  std::uint64_t next();
  // splitmix64's output function: every input bit changes about half of the output bits.
  [[nodiscard]] static std::uint64_t mixed(std::uint64_t z);
  int below(int n) { return n <= 0 ? 0 : static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
  double between(double lo, double hi) { return lo + (hi - lo) * double(next() >> 11) / double(1ULL << 53); }
  bool chance(int percent) { return below(100) < percent; }

 private:
  std::uint64_t _s;
};

[[nodiscard]] std::vector<Action> generateActions(std::uint64_t seed, bool pairs);
// "d5:123 u c:9 s:4 f o:7 r:2": the plain form printed with a failure, read back to replay it.
[[nodiscard]] QString actionsText(const std::vector<Action>& actions);
[[nodiscard]] std::vector<Action> parseActions(const QString& text);

// The answers one action gives to the questions it may raise.
struct Answers {
  int scoreSide = 0;  // 0 blank, 1 red, 2 yellow
  int points = 1;     // 1..8
  bool extraEnd = false;
  int powerPlay = 0;  // 0 skip, 1 left, 2 right
};
[[nodiscard]] Answers answersOf(std::uint32_t seed, int delivery);

// Who plays in which position: classic four, a pair's lead and second.
struct SidesLineup {
  QList<Player> red;
  QList<Player> yellow;
  bool operator==(const SidesLineup& o) const;
};

// A stone of a delivery's snapshot, where the board showed it when "Next shot" was pressed
// (fractions of the board's width and height).
struct ModelStone {
  QString team;
  std::optional<std::int64_t> number;  // none: a pre-placed stone
  double x = 0;
  double y = 0;
};

struct ModelDelivery {
  std::int64_t end = 1;
  std::int64_t shot = 1;
  QString team;
  QString thrower;
  std::vector<ModelStone> snapshot;
  // What the shot dialog answered: type, stars, percent, turn and note.
  QString description;
  // Recorded since the game was last opened on the screen.
  bool recordedHere = true;
};

struct ModelPosition {
  std::int64_t end = 1;
  std::int64_t shot = 1;
  QString firstSide;  // delivers first in the end: the side without the hammer
  QString toDeliver;
  [[nodiscard]] QString hammer() const;
};

struct GameRules {
  bool pairs = false;
  std::int64_t shotsPerEnd = 16;
  bool blankPassesHammer = false;
  std::int64_t regularEnds = 3;
  QString hammerEnd1 = QStringLiteral("yellow");
};

[[nodiscard]] QString opposite(const QString& side);
// "Petrova A.": last name, a blank, the first name's initial and a point.
[[nodiscard]] QString shortName(const Player& p);

// What must be true of the game after each action.
class LiveModel {
 public:
  LiveModel(GameRules rules, SidesLineup opening);

  [[nodiscard]] const GameRules& rules() const { return _rules; }
  [[nodiscard]] ModelPosition position() const;
  [[nodiscard]] QString firstSideOf(std::int64_t end) const;
  [[nodiscard]] QString hammerOf(std::int64_t end) const { return opposite(firstSideOf(end)); }
  // The lineup in force in `end`: the latest change that took effect at or before it.
  [[nodiscard]] const SidesLineup& lineupFor(std::int64_t end) const;
  [[nodiscard]] QString throwerOf(std::int64_t end, std::int64_t shot, const QString& team) const;
  [[nodiscard]] std::int64_t redTotal() const;
  [[nodiscard]] std::int64_t yellowTotal() const;

  [[nodiscard]] const std::vector<ModelDelivery>& deliveries() const { return _deliveries; }
  [[nodiscard]] const std::map<std::int64_t, std::pair<int, int>>& scores() const { return _scores; }
  [[nodiscard]] const std::map<std::int64_t, QString>& markers() const { return _markers; }
  [[nodiscard]] const std::map<std::int64_t, bool>& powerPlayLeft() const { return _ppLeft; }

  // --- actions, as the rules carry them out ---
  void deliver(std::vector<ModelStone> snapshot, QString description);
  // The last delivery recorded again (its score still owed): its snapshot and description are the new ones.
  void deliverAgain(std::vector<ModelStone> snapshot, QString description);
  // The end's last delivery was scored; true when a new end began (false: the game finished).
  struct EndOutcome {
    bool finished = false;
    bool newEnd = false;
    bool tieAsked = false;
  };
  EndOutcome scoreOwedEnd(int red, int yellow, bool extraEnd);
  // The power play the new end's hammer side may call: none when not offered.
  [[nodiscard]] bool powerPlayOffered() const;
  void answerPowerPlay(int answer);  // 0 skip, 1 left, 2 right
  // What undo takes away: a marker of the end in play, else the last delivery.
  struct UndoTarget {
    bool any = false;
    bool marker = false;
    std::int64_t end = 0;
    std::int64_t shot = 0;
    bool crossesEnd = false;  // the position goes back into the previous end
  };
  [[nodiscard]] UndoTarget undoTarget() const;
  void undo();
  void correct(std::int64_t end, int red, int yellow);
  // The side a call made before the game was opened is shown on, where nothing stored tells it.
  void powerPlaySideShown(std::int64_t end, bool left);
  // The calls of `ends` pass to the side now holding their end's hammer, or are withdrawn.
  void settlePowerPlays(const std::vector<std::int64_t>& ends, bool move);
  // Classic: the substitution action is offered while a change is scheduled or a side has not
  // used its one substitution of the game.
  [[nodiscard]] bool substitutionOffered() const;
  // Classic: `chosen` from the dialog (pending lineups are its starting point). At an end's first
  // delivery it applies at once and a side whose lineup changed has used its substitution;
  // mid-end a changed side's lineup waits for the next end, which marks the side.
  void substitute(const SidesLineup& chosen);
  [[nodiscard]] SidesLineup dialogStart() const;
  // Pairs: the roles of the sides named exchanged.
  void exchange(bool red, bool yellow);
  void finish();
  // Leaving the screen (back or a new start of the program) and opening the game again.
  // `stopped`: the program stopped, so nothing of leaving ran (a completed game's final score is
  // worked out again only when its screen is left).
  void leave(bool stopped = false);
  void open();

  // The screen is showing the game.
  bool screenOpen = true;
  bool completed = false;
  int finalRed = 0;
  int finalYellow = 0;
  // The stored lineup the model can vouch for (none: not stored yet or unknown).
  std::optional<SidesLineup> storedLineup;
  bool storedLineupKnown = true;
  std::optional<QList<Player>> pendingRed;
  std::optional<QList<Player>> pendingYellow;
  // Pairs: a delivery of the end tracked by the screen was seen, so exchanges wait.
  bool endStarted = false;
  std::int64_t trackedEnd = 1;
  // The power-play side of an end the screen itself called it in since it was opened (it knows
  // where the stones go).
  std::set<std::int64_t> sideKnownToScreen;
  std::set<QString> substituted;
  // A question the last action raised.
  bool powerPlayExpected = false;

 private:
  void onPosition();
  void beginEnd(std::int64_t end);
  void applyPending(std::int64_t end);
  void finishNow();
  // What the lineups are, kept before each change for an undo of the delivery before it.
  struct LineupState {
    std::map<std::int64_t, SidesLineup> applied;
    std::optional<QList<Player>> pendingRed;
    std::optional<QList<Player>> pendingYellow;
    std::set<QString> substituted;
  };
  void noteLineupChange();
  void undoLineupChangesAfter(std::size_t delivery);

  GameRules _rules;
  SidesLineup _opening;
  // The changes the screen saw since the game was opened, each after the delivery of that index.
  std::vector<std::pair<std::size_t, LineupState>> _lineupChanges;
  std::vector<ModelDelivery> _deliveries;
  std::map<std::int64_t, std::pair<int, int>> _scores;
  std::map<std::int64_t, QString> _markers;
  std::map<std::int64_t, bool> _ppLeft;
  std::map<std::int64_t, SidesLineup> _applied;
};

}  // namespace brumora::testing::liveprop
