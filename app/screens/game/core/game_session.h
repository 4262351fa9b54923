#pragma once

#include "models/end_score.h"
#include "models/game.h"
#include "models/game_state.h"
#include "models/shot_record.h"
#include "models/stone_position.h"
#include "models/team.h"
#include "board/core/board_reports.h"
#include "screens/game/core/live_lineups.h"

#include <QFlags>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace brumora {

class GameStore;

// What a change of a game session touched.
enum class SessionChange : unsigned {
  opening = 1U << 0,    // opened, failed to open, or opening again
  shots = 1U << 1,      // a delivery added, a shot edited or removed, the list read again
  endScores = 1U << 2,  // an end scored or its score removed
  position = 1U << 3,   // the end and delivery in play
  stones = 1U << 4,     // the stone positions the board stands on
  lineups = 1U << 5,    // active or scheduled lineups
};
Q_DECLARE_FLAGS(SessionChanges, SessionChange)
Q_DECLARE_OPERATORS_FOR_FLAGS(SessionChanges)

// Hears what changed in a session. Every change ends with one `sessionChanged` naming what it
// touched; the named notices before it say why.
class GameSessionObserver {
 public:
  virtual ~GameSessionObserver() = default;

  virtual void sessionChanged(SessionChanges what) = 0;
  // A delivery and its snapshot were stored.
  virtual void deliveryAdded(const ShotRecord& shot) { (void)shot; }
  // An end's score was stored.
  virtual void endScored(const EndScore& score) { (void)score; }
  // The last delivery (and with an end's last, its score) was removed.
  virtual void deliveryUndone(const ShotRecord& shot) { (void)shot; }
  // An undo took the position back into an earlier end (to its last delivery).
  virtual void returnedToEnd(std::int64_t end) { (void)end; }
  // The lineups changed but could not be stored; they stay in force for this game's recording.
  virtual void lineupsNotStored(const QString& error) { (void)error; }
  // The shots were read from the store again (opening, after an edit elsewhere, after an undo).
  virtual void shotsRead(const std::vector<ShotRecord>& shots) { (void)shots; }
  // The stone positions were read from the store: the board starts over from them.
  virtual void stonesRead(const std::vector<StonePosition>& positions) { (void)positions; }
  // The game is no longer stored (deleted elsewhere): nothing more is recorded for it.
  virtual void gameRemoved() {}
};

// The rules a session records by.
struct SessionRules {
  std::int64_t shotsPerEnd = 16;
  bool blankTransfersHammer = false;
};

// A game being recorded: the game, its shots, the stone positions the board stands on, its end
// scores, the classic lineups and the position in play. Every write goes through the game store;
// what is held changes only after a successful write (a failed one re-reads what is stored).
// Operations finish before they return and tell the observers what changed; a failed write
// answers with the store's message.
class GameSession {
 public:
  GameSession(std::shared_ptr<GameStore> store, Game game, const std::vector<Team>& teams,
              SessionRules rules);

  void addObserver(GameSessionObserver* observer);
  void removeObserver(GameSessionObserver* observer);

  [[nodiscard]] const Game& game() const { return _game; }
  [[nodiscard]] const SessionRules& rules() const { return _rules; }
  [[nodiscard]] const std::shared_ptr<GameStore>& store() const { return _store; }
  [[nodiscard]] const GameState& state() const { return _state; }
  [[nodiscard]] const std::vector<ShotRecord>& shots() const { return _shots; }
  [[nodiscard]] const std::vector<EndScore>& endScores() const { return _endScores; }
  [[nodiscard]] const BoardPositions& positions() const { return _positions; }
  [[nodiscard]] const LiveLineups& lineups() const { return _lineups; }
  [[nodiscard]] const Team& redTeam() const { return _red; }
  [[nodiscard]] const Team& yellowTeam() const { return _yellow; }

  // Opening has read the stored game; until then nothing is recorded.
  [[nodiscard]] bool isOpened() const { return _opened; }
  [[nodiscard]] const std::optional<QString>& openError() const { return _openError; }
  [[nodiscard]] bool canRecord() const { return _opened && !_openError && !_removed; }
  // The game, stored when it was opened, is stored no longer (a run applied its deletion).
  [[nodiscard]] bool gameRemoved() const { return _removed; }
  // Asks the store whether the game is still there; once it is gone, the session records
  // nothing more and tells its observers (once). A session whose store did not list the game
  // when it opened (a practice game) never takes it as removed. False when removed.
  bool checkStillStored();

  // --- derived values ---
  [[nodiscard]] std::int64_t redTotal() const;
  [[nodiscard]] std::int64_t yellowTotal() const;
  // The side holding the hammer in the end in play.
  [[nodiscard]] QString hammerTeam() const;
  [[nodiscard]] int currentStoneIndex() const;
  // The stone to deliver, none while the board still shows an end whose score is in.
  [[nodiscard]] std::optional<int> activeStoneNumber() const;
  [[nodiscard]] std::int64_t extraEndCount() const;
  [[nodiscard]] bool isLastShotOfEnd() const { return _state.currentShotNumber >= _rules.shotsPerEnd; }
  [[nodiscard]] bool isMidEnd() const { return _state.currentShotNumber > 1; }

  // --- opening ---
  // Reads the stored game: end scores, shots, the position in play, its stones and lineups. A
  // failed read keeps the game closed with the error (see openError).
  void open();
  // Closes the game for another open() after a failure.
  void prepareReopen();
  // Reads the shots again (edited elsewhere); failures throw and keep what was held.
  void readShots();
  // Reads shots and stones again after they were edited elsewhere; a failure closes the game.
  void rereadAfterEdit();

  // --- recording ---
  // Stores the delivery in play with the board's snapshot; on success the position moves on
  // (not past an end's last delivery: its score comes first). The record is stored as given.
  [[nodiscard]] std::optional<QString> recordDelivery(const ShotRecord& record,
                                                      std::vector<StonePosition> snapshot);
  // Stores an end's score and moves the position on from the stored deliveries. Where that
  // changes the side to deliver in the end in play, its stones are read again.
  [[nodiscard]] std::optional<QString> scoreEnd(EndScore score);
  // Removes the last delivery and, when it was an end's last, that end's score; the position
  // and its stones are read again. Every lineup change made on this screen after the delivery
  // was recorded goes with it: the lineups are as they were before it (stored). Back in an
  // earlier end whose delivery was recorded before the game was opened here, the lineups in
  // force there (as its deliveries name them) are active again and stored; the later ones are
  // scheduled for the next end.
  [[nodiscard]] std::optional<QString> undoLastDelivery();
  // The board is empty: a new end starts.
  void clearStones();
  // Stores the game as completed with its final score. The held game stays as it is.
  [[nodiscard]] std::optional<QString> finish(Game* finished = nullptr);
  // A completed game's final score worked out again from its stored end scores.
  [[nodiscard]] std::optional<QString> refreshCompletedScore();

  // --- lineups ---
  [[nodiscard]] bool canSubstitute() const { return canRecord() && _lineups.canSubstitute(_red, _yellow); }
  // The substitution dialog's answer: mid-end it is scheduled for the next end and held only,
  // at an end's first delivery it applies and is stored.
  [[nodiscard]] std::optional<QString> substitute(const ClassicLineups& chosen, bool midEnd);
  // At an end's start: scheduled lineups become active and are stored. True when any applied.
  [[nodiscard]] bool applyPendingSubstitutions(std::optional<QString>* error = nullptr);

 private:
  void notify(SessionChanges what);
  void setStones(std::vector<StonePosition> positions);
  // After a failed delivery write: the shot joins the list when the store holds it anyway.
  void takeStoredShot(const ShotRecord& record);
  void loadEndScores();
  void loadShots();
  void restoreState();
  void loadStones();
  // Reads everything again after a failed write; a failing read closes the game.
  void reloadAfterFailure();
  void fail(const QString& message);
  [[nodiscard]] std::optional<QString> saveLineups(const LiveLineups& before);
  // After an undo into an earlier end: its lineups in force.
  void returnLineupsToEnd();
  // Keeps `before` for an undo of the last stored delivery (a change before any delivery is kept
  // for good).
  void noteLineupChange(const LiveLineups& before);
  // The undo of `undone` takes the lineup changes made after it back; true when there were any.
  bool giveLineupsBack(std::pair<std::int64_t, std::int64_t> undone);

  std::shared_ptr<GameStore> _store;
  Game _game;
  SessionRules _rules;
  Team _red;
  Team _yellow;

  GameState _state;
  std::vector<ShotRecord> _shots;
  std::vector<EndScore> _endScores;
  BoardPositions _positions;
  std::uint64_t _positionsRevision = 0;
  LiveLineups _lineups;
  // Undo: deliveries (end, shot) recorded on this screen, and each lineup change made here with
  // the lineups before it, after the delivery that was the last one then, in order.
  using DeliveryKey = std::pair<std::int64_t, std::int64_t>;
  struct LineupChange {
    DeliveryKey after;
    LiveLineups before;
  };
  std::set<DeliveryKey> _recordedHere;
  std::vector<LineupChange> _lineupChanges;
  bool _opened = false;
  std::optional<QString> _openError;
  // The store listed the game when it opened: its absence later is a deletion.
  bool _listed = false;
  bool _removed = false;
  std::vector<GameSessionObserver*> _observers;
};

}  // namespace brumora
