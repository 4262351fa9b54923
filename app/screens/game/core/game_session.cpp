#include "screens/game/core/game_session.h"

#include "models/end_score.h"
#include "screens/game/core/end_progression.h"
#include "screens/game/core/final_score.h"
#include "storage/game_store.h"

#include <QDebug>

#include <algorithm>
#include <stdexcept>

namespace brumora {
namespace {

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

Team teamNamed(const std::vector<Team>& teams, const QString& name) {
  for (const Team& t : teams) {
    if (t.name == name) return t;
  }
  return Team{.name = name};
}

bool deliveredBefore(const ShotRecord& a, const ShotRecord& b) {
  return a.endNumber != b.endNumber ? a.endNumber < b.endNumber : a.shotNumber < b.shotNumber;
}

// Keeps `shots` sorted by end, then shot, with one record per delivery.
void putShot(std::vector<ShotRecord>& shots, const ShotRecord& record) {
  const auto same = std::find_if(shots.begin(), shots.end(), [&](const ShotRecord& s) {
    return s.endNumber == record.endNumber && s.shotNumber == record.shotNumber;
  });
  if (same != shots.end()) {
    *same = record;
    return;
  }
  shots.insert(std::upper_bound(shots.begin(), shots.end(), record, deliveredBefore), record);
}

}  // namespace

GameSession::GameSession(std::shared_ptr<GameStore> store, Game game,
                         const std::vector<Team>& teams, SessionRules rules)
    : _store(std::move(store)),
      _game(std::move(game)),
      _rules(rules),
      _red(teamNamed(teams, _game.redTeamName)),
      _yellow(teamNamed(teams, _game.yellowTeamName)),
      _state(_game),
      _lineups(LiveLineups::opening(_red, _yellow)) {
  if (!_store) throw std::logic_error("GameSession: no game store");
}

void GameSession::addObserver(GameSessionObserver* observer) {
  if (std::find(_observers.begin(), _observers.end(), observer) == _observers.end()) {
    _observers.push_back(observer);
  }
}

void GameSession::removeObserver(GameSessionObserver* observer) {
  std::erase(_observers, observer);
}

void GameSession::notify(SessionChanges what) {
  // A copy: an observer may leave while it is told.
  const std::vector<GameSessionObserver*> observers = _observers;
  for (GameSessionObserver* o : observers) o->sessionChanged(what);
}

// ---- Derived values ----

std::int64_t GameSession::redTotal() const { return ScoreTotals::of(_endScores).red; }

std::int64_t GameSession::yellowTotal() const { return ScoreTotals::of(_endScores).yellow; }

QString GameSession::hammerTeam() const {
  return _state.startingTeamForEnd == QStringLiteral("red") ? QStringLiteral("yellow")
                                                            : QStringLiteral("red");
}

int GameSession::currentStoneIndex() const {
  return static_cast<int>((_state.currentShotNumber - 1) / 2);
}

std::optional<int> GameSession::activeStoneNumber() const {
  // Between an end's score and the next end's start (the tie question) the position has moved on
  // while the board keeps the finished end: its first stone stays where it came to rest.
  if (!_positions.list.empty() && _positions.list.front().endNumber != _state.currentEnd)
    return std::nullopt;
  return currentStoneIndex() + 1;
}

std::int64_t GameSession::extraEndCount() const {
  return brumora::extraEndCount(_game, _endScores, _state.currentEnd);
}

// ---- Opening ----

void GameSession::open() {
  try {
    loadEndScores();
    loadShots();
    loadStones();
    const std::optional<ClassicLineups> stored = _store->loadActiveLineups(_game.id);
    if (stored) {
      _lineups.restore(*stored, _red, _yellow);
      notify(SessionChange::lineups);
    }
  } catch (const std::exception& e) {
    fail(errorText(e));
    return;
  }
  try {
    _listed = _store->holdsGame(_game.id);
  } catch (const std::exception& e) {
    // Read leniently elsewhere; without the list the game is never taken as removed.
    qWarning("The games were not read at opening: %s", e.what());
  }
  _opened = true;
  _openError.reset();
  notify(SessionChange::opening);
}

bool GameSession::checkStillStored() {
  if (_removed) return false;
  if (!_listed) return true;
  try {
    if (_store->holdsGame(_game.id)) return true;
  } catch (const std::exception& e) {
    // A list that cannot be read is no deletion: the write that follows tells its failure.
    qWarning("The games were not read: %s", e.what());
    return true;
  }
  _removed = true;
  qInfo().noquote() << "[GameScreen] the game is no longer stored; recording stops";
  for (GameSessionObserver* o : std::vector(_observers)) o->gameRemoved();
  notify(SessionChange::opening);
  return false;
}

void GameSession::prepareReopen() {
  _openError.reset();
  _opened = false;
  notify(SessionChange::opening);
}

void GameSession::fail(const QString& message) {
  _opened = false;
  _openError = message;
  qWarning().noquote() << "[GameScreen] the game could not be read:" << message;
  notify(SessionChange::opening);
}

void GameSession::readShots() { loadShots(); }

void GameSession::rereadAfterEdit() {
  try {
    loadShots();
    loadStones();
  } catch (const std::exception& e) {
    fail(errorText(e));
  }
}

void GameSession::reloadAfterFailure() {
  try {
    loadEndScores();
    loadShots();
    loadStones();
  } catch (const std::exception& e) {
    fail(errorText(e));
  }
}

void GameSession::loadEndScores() {
  std::vector<EndScore> scores;
  for (EndScore& e : _store->loadEndScores()) {
    if (e.gameId == _game.id) scores.push_back(std::move(e));
  }
  scores = withFirstScoreOfEachEnd(std::move(scores));
  std::stable_sort(scores.begin(), scores.end(),
                   [](const EndScore& a, const EndScore& b) { return a.endNumber < b.endNumber; });
  _endScores = std::move(scores);
  notify(SessionChange::endScores);
}

void GameSession::loadShots() {
  std::vector<ShotRecord> shots = _store->loadShotsOfGames({_game.id});
  std::stable_sort(shots.begin(), shots.end(), deliveredBefore);
  _shots = std::move(shots);
  for (GameSessionObserver* o : std::vector(_observers)) o->shotsRead(_shots);
  notify(SessionChange::shots);
  restoreState();
}

void GameSession::restoreState() {
  _state = restoreStateFromShots(_game, _shots, _endScores, _rules.shotsPerEnd,
                                 _rules.blankTransfersHammer);
  notify(SessionChange::position);
}

void GameSession::loadStones() {
  std::vector<StonePosition> stored = _store->loadStonePositionsOfGame(_game.id);
  const std::int64_t previous = _state.currentShotNumber - 1;
  std::vector<StonePosition> snapshot;
  if (!stored.empty() && !_shots.empty() && previous >= 1) {
    for (StonePosition& p : stored) {
      if (p.endNumber == _state.currentEnd && p.shotNumber == previous) {
        snapshot.push_back(std::move(p));
      }
    }
    std::stable_sort(snapshot.begin(), snapshot.end(),
                     [](const StonePosition& a, const StonePosition& b) { return a.team < b.team; });
  }
  setStones(std::move(snapshot));
  for (GameSessionObserver* o : std::vector(_observers)) o->stonesRead(_positions.list);
}

void GameSession::setStones(std::vector<StonePosition> positions) {
  _positions = BoardPositions{std::move(positions), ++_positionsRevision};
  notify(SessionChange::stones);
}

void GameSession::clearStones() { setStones({}); }

// ---- Recording ----

std::optional<QString> GameSession::recordDelivery(const ShotRecord& record,
                                                   std::vector<StonePosition> snapshot) {
  if (!checkStillStored()) return QStringLiteral("the game is no longer stored");
  // A delivery counts as recorded once its shot and its snapshot are stored, together.
  try {
    _store->recordDelivery(record, snapshot);
  } catch (const std::exception& e) {
    // A store that writes the shot and its snapshot one after the other may hold the shot:
    // the list shows what is stored.
    takeStoredShot(record);
    return errorText(e);
  }
  putShot(_shots, record);
  _recordedHere.insert({record.endNumber, record.shotNumber});
  for (GameSessionObserver* o : std::vector(_observers)) o->deliveryAdded(record);
  notify(SessionChange::shots);
  if (!snapshot.empty()) setStones(std::move(snapshot));
  if (record.shotNumber < _rules.shotsPerEnd) {
    _state = advanceState(_state);
    notify(SessionChange::position);
  }
  return std::nullopt;
}

void GameSession::takeStoredShot(const ShotRecord& record) {
  try {
    for (const ShotRecord& stored : _store->loadShotsOfGames({record.gameId})) {
      if (stored.endNumber == record.endNumber && stored.shotNumber == record.shotNumber) {
        putShot(_shots, stored);
        notify(SessionChange::shots);
      }
    }
  } catch (const std::exception& e) {
    qWarning("Stored shots not read after a failed delivery: %s", e.what());
  }
}

std::optional<QString> GameSession::scoreEnd(EndScore score) {
  score.gameId = _game.id;
  if (!checkStillStored()) return QStringLiteral("the game is no longer stored");
  try {
    _store->upsertEndScore(score);
  } catch (const std::exception& e) {
    reloadAfterFailure();
    return errorText(e);
  }
  for (GameSessionObserver* o : std::vector(_observers)) o->endScored(score);
  const GameState before = _state;
  try {
    loadEndScores();
    restoreState();
    // A correction of an earlier end can pass the hammer of the end in play to the other side:
    // the other side delivers now, so the board starts over from the stored stones with that
    // side's stone to deliver, as opening the game there would show it.
    if (_state.currentEnd == before.currentEnd && _state.currentTeam != before.currentTeam) {
      loadStones();
    }
  } catch (const std::exception& e) {
    // Stored, but what is held can no longer be trusted: the game closes with the error.
    fail(errorText(e));
  }
  return std::nullopt;
}

std::optional<QString> GameSession::undoLastDelivery() {
  if (_shots.empty()) return std::nullopt;
  if (!checkStillStored()) return QStringLiteral("the game is no longer stored");
  const ShotRecord last = _shots.back();
  const std::int64_t endBefore = _state.currentEnd;
  const bool withEndScore = last.shotNumber == _rules.shotsPerEnd;
  try {
    // One step: the delivery and its end's score go together or not at all.
    _store->undoDelivery(_game.id, last.endNumber, last.shotNumber, withEndScore);
  } catch (const std::exception& e) {
    reloadAfterFailure();
    return errorText(e);
  }
  for (GameSessionObserver* o : std::vector(_observers)) o->deliveryUndone(last);
  const DeliveryKey undone{last.endNumber, last.shotNumber};
  // Recorded here: what the screen changed since is known, and given back below exactly.
  const bool recordedHere = _recordedHere.erase(undone) > 0;
  reloadAfterFailure();
  if (canRecord()) (void)giveLineupsBack(undone);
  if (canRecord() && _state.currentEnd < endBefore) {
    if (!recordedHere) returnLineupsToEnd();
    for (GameSessionObserver* o : std::vector(_observers)) o->returnedToEnd(_state.currentEnd);
  }
  return std::nullopt;
}

void GameSession::noteLineupChange(const LiveLineups& before) {
  std::optional<DeliveryKey> last;
  for (const ShotRecord& s : _shots) {
    if (s.shotNumber < 1) continue;
    const DeliveryKey key{s.endNumber, s.shotNumber};
    if (!last || key > *last) last = key;
  }
  if (last) _lineupChanges.push_back({*last, before});
}

bool GameSession::giveLineupsBack(DeliveryKey undone) {
  std::optional<LiveLineups> before;
  while (!_lineupChanges.empty() && _lineupChanges.back().after >= undone) {
    before = std::move(_lineupChanges.back().before);
    _lineupChanges.pop_back();
  }
  if (!before) return false;
  const ClassicLineups stored = _lineups.storedForm();
  _lineups = std::move(*before);
  notify(SessionChange::lineups);
  if (_lineups.storedForm() == stored) return true;
  // The deliveries still to come are named after these lineups even when they could not be
  // stored.
  try {
    _store->saveActiveLineups(_game.id, _lineups.storedForm());
  } catch (const std::exception& e) {
    for (GameSessionObserver* o : std::vector(_observers)) o->lineupsNotStored(errorText(e));
  }
  return true;
}

void GameSession::returnLineupsToEnd() {
  std::vector<ShotRecord> endShots;
  for (const ShotRecord& s : _shots) {
    if (s.endNumber == _state.currentEnd) endShots.push_back(s);
  }
  if (!_lineups.returnToEnd(endShots, _state.startingTeamForEnd, _red, _yellow)) return;
  notify(SessionChange::lineups);
  // The deliveries still to come of this end are named after these lineups even when they
  // could not be stored.
  try {
    _store->saveActiveLineups(_game.id, _lineups.storedForm());
  } catch (const std::exception& e) {
    for (GameSessionObserver* o : std::vector(_observers)) o->lineupsNotStored(errorText(e));
  }
}

std::optional<QString> GameSession::finish(Game* finished) {
  if (!checkStillStored()) return QStringLiteral("the game is no longer stored");
  Game done = finishedGame(_game, _endScores);
  try {
    if (_listed) {
      // Finishing sets the status, the final scores and the winner on the game as stored now;
      // whatever else changed since the screen opened (a rename from another device) stays.
      const std::optional<Game> stored = _store->changeGame(_game.id, [this](Game& game) {
        const Game ended = finishedGame(game, _endScores);
        game.status = ended.status;
        game.finalRedScore = ended.finalRedScore;
        game.finalYellowScore = ended.finalYellowScore;
        game.winnerTeamName = ended.winnerTeamName;
      });
      if (!stored) {
        (void)checkStillStored();
        return QStringLiteral("the game is no longer stored");
      }
      done = *stored;
    } else {
      _store->updateGame(done);
    }
  } catch (const std::exception& e) {
    return errorText(e);
  }
  if (finished != nullptr) *finished = done;
  return std::nullopt;
}

std::optional<QString> GameSession::refreshCompletedScore() {
  if (_game.status != GameStatus::completed) return std::nullopt;
  if (!checkStillStored()) return std::nullopt;
  try {
    const std::vector<EndScore> scores = _store->loadEndScores();
    if (_listed) {
      (void)_store->changeGame(_game.id, [&scores](Game& game) {
        const Game scored = FinalScore::fromEnds(game, scores);
        game.finalRedScore = scored.finalRedScore;
        game.finalYellowScore = scored.finalYellowScore;
        game.winnerTeamName = scored.winnerTeamName;
      });
    } else {
      _store->updateGame(FinalScore::fromEnds(_game, scores));
    }
  } catch (const std::exception& e) {
    return errorText(e);
  }
  return std::nullopt;
}

// ---- Lineups ----

std::optional<QString> GameSession::saveLineups(const LiveLineups& before) {
  try {
    _store->saveActiveLineups(_game.id, _lineups.storedForm());
  } catch (const std::exception& e) {
    _lineups = before;
    notify(SessionChange::lineups);
    return errorText(e);
  }
  notify(SessionChange::lineups);
  return std::nullopt;
}

std::optional<QString> GameSession::substitute(const ClassicLineups& chosen, bool midEnd) {
  const LiveLineups before = _lineups;
  if (midEnd) {
    (void)_lineups.applySubstitution(chosen, true);
    noteLineupChange(before);
    notify(SessionChange::lineups);
    return std::nullopt;
  }
  (void)_lineups.applySubstitution(chosen, false);
  std::optional<QString> failed = saveLineups(before);
  if (!failed) noteLineupChange(before);
  return failed;
}

bool GameSession::applyPendingSubstitutions(std::optional<QString>* error) {
  const LiveLineups before = _lineups;
  if (!_lineups.applyPendingSubstitutionsIfAny()) return false;
  std::optional<QString> failed = saveLineups(before);
  if (error != nullptr) *error = failed;
  if (!failed) noteLineupChange(before);
  return !failed;
}

}  // namespace brumora
