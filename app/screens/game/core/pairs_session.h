#pragma once

#include "board/core/dm_static_stone.h"
#include "models/dm_active_lineup.h"
#include "models/dm_team.h"
#include "screens/game/core/dm_end_tracking.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace brumora {

class GameStore;
struct PowerPlayConflict;
struct ShotRecord;
struct StonePosition;

// The side of the sheet a power play was called to, as the stones stored with `endPositions`
// (one end's stored stones) show it. Only a pre-placed stone that still stands where the call put
// it tells the side: the house stone on the eight-foot ring at the tee line, the guard at the
// placement's power-play offset. A delivery or a drag may have moved either stone before the
// first snapshot was taken, so where a moved stone lies says nothing about the call; the stones'
// lean from the centre line decides only when neither stands on a called spot.
[[nodiscard]] std::optional<DmPowerPlaySide> dmPowerPlaySideShownBy(
    const std::vector<StonePosition>& endPositions, DmGuardPlacement placement);

// What a power-play question at an end's first delivery is about.
struct PowerPlayQuestion {
  // The hammer side may call its power play here.
  bool ask = false;
  // A marker of this end is stored already (the end was answered before).
  bool markerStored = false;
};

// The part of a mixed-doubles game being recorded that classic play has not: the pairs as they
// play now and those scheduled for the next end, each end's power play, and when an end begins.
// Writes through the game store; a write that throws leaves the state as it was.
class PairsSession {
 public:
  // The pairs as chosen for the game (the card).
  PairsSession(std::shared_ptr<GameStore> store, QString gameId, DmTeam cardRed, DmTeam cardYellow,
               DmGuardPlacement placement = kDefaultDmGuardPlacement);

  // --- lineups ---
  // Takes the stored lineup when it holds the card's players, else the pairs the stored shots
  // show. A failed read keeps the card and answers its message.
  std::optional<QString> restoreLineup();
  [[nodiscard]] bool isLineupReady() const { return _lineupReady; }
  [[nodiscard]] const DmTeam& red() const { return _lineup.red; }
  [[nodiscard]] const DmTeam& yellow() const { return _lineup.yellow; }
  [[nodiscard]] const DmTeam& cardRed() const { return _cardRed; }
  [[nodiscard]] const DmTeam& cardYellow() const { return _cardYellow; }
  [[nodiscard]] const std::optional<DmTeam>& pendingRed() const { return _lineup.pendingRed; }
  [[nodiscard]] const std::optional<DmTeam>& pendingYellow() const { return _lineup.pendingYellow; }
  [[nodiscard]] bool substitutionPending() const {
    return _lineup.pendingRed.has_value() || _lineup.pendingYellow.has_value();
  }
  // The short name of who throws that delivery of side "red" or "yellow".
  [[nodiscard]] QString playerName(const QString& team, std::int64_t shotNumber) const;
  // The sides whose roles differ from the card, red first (the substitution notice).
  [[nodiscard]] QStringList swappedTeamNames() const;
  // The substitution sheet's answer: at once while the end has no delivery, else for the next
  // end. The lineup is stored first; a failed write throws and changes nothing.
  void exchange(const DmTeam& newRed, const DmTeam& newYellow, bool immediate);
  // An undo took the live position back to the last delivery of an earlier end, and `shots` are
  // the game's shots now. When the undone delivery was recorded on this screen, the undo gave the
  // pairs back as they were before it already and nothing more happens. Otherwise each pair plays
  // there in the roles its deliveries of that end show; pairs that took over after that end are
  // scheduled again for the next end, and a change scheduled during the later end goes (it was
  // made after the undone delivery). The lineup is stored; a failed write is answered, and the
  // pairs stay as that end played them.
  std::optional<QString> returnToEnd(const std::vector<ShotRecord>& shots);

  // --- undo ---
  // A delivery was stored: changes of the pairs made after it are undone with it.
  void deliveryRecorded(std::int64_t end, std::int64_t shot);
  // That delivery was undone: every change of the pairs made on this screen since it was recorded
  // is undone with it, and the pairs are as they were before it (stored; a failed write is
  // answered, and the pairs stay given back). What was changed before the game was opened here
  // is not known, and stays.
  std::optional<QString> deliveryUndone(std::int64_t end, std::int64_t shot);

  // --- ends ---
  [[nodiscard]] std::int64_t trackedEnd() const { return _ends.trackedEnd(); }
  [[nodiscard]] bool endStarted() const { return _ends.endStarted(); }
  // The live position changed. An end taken over in the middle loses the side of the end left
  // and shows its own call's: as called, when the call was made on this screen, else as the
  // stones stored with its deliveries show it.
  DmEndSteps onPosition(std::int64_t end, std::int64_t shot);
  [[nodiscard]] const DmActiveLineup& lineup() const { return _lineup; }
  void markStarted() { _ends.markStarted(); }
  struct EndBegun {
    // False when `end` was tracked already: nothing happened.
    bool begun = false;
    // Pending pairs became current and were stored (the notice is shown).
    bool pairsApplied = false;
    // The lineup could not be stored: the pairs stay scheduled for the next end.
    std::optional<QString> saveError;
  };
  // The deferred step when `end` begins: the side is cleared and pending pairs take over. A
  // failed write of the lineup is answered, not raised.
  EndBegun beginEnd(std::int64_t end);

  // --- power play ---
  [[nodiscard]] std::optional<DmPowerPlaySide> powerPlaySide() const { return _powerPlaySide; }
  [[nodiscard]] const std::map<std::int64_t, QString>& powerPlayByEnd() const { return _powerPlayByEnd; }
  // After every load of the game's shots: the ends of their markers. An undo that took the
  // marker of the end in play away clears its side.
  void shotsLoaded(const std::vector<ShotRecord>& shots);
  // Reads the game's shots (a failed read throws).
  [[nodiscard]] PowerPlayQuestion powerPlayQuestion(std::int64_t end, const QString& hammerTeam,
                                                    std::int64_t regularEnds) const;
  // The hammer side called it: the marker is stored (a failed write throws), then the side shown.
  void callPowerPlay(std::int64_t end, const QString& hammerTeam, DmPowerPlaySide side);
  // No power play in `end`: a stored marker is deleted (a failed delete throws and keeps it).
  void declinePowerPlay(std::int64_t end, bool markerStored);
  // An end score correction leaves these calls with the side no longer holding their end's
  // hammer: each passes to that side (`move`) or is withdrawn. A failed write throws; the calls
  // settled before it stay settled.
  void settleCalls(const std::vector<PowerPlayConflict>& conflicts, bool move);

 private:
  // The side of `end`'s stored call, read from the stones stored with its deliveries.
  [[nodiscard]] std::optional<DmPowerPlaySide> storedPowerPlaySide(std::int64_t end) const;

  std::shared_ptr<GameStore> _store;
  QString _gameId;
  DmGuardPlacement _placement;
  DmTeam _cardRed;
  DmTeam _cardYellow;
  DmActiveLineup _lineup;
  bool _lineupReady = false;
  DmEndTracking _ends;
  std::optional<DmPowerPlaySide> _powerPlaySide;
  std::map<std::int64_t, QString> _powerPlayByEnd;
  // The side of each call made on this screen, by end: an end taken over again (an undo back into
  // it) shows it as called, whatever the stones stored since say.
  std::map<std::int64_t, DmPowerPlaySide> _calledSides;

  // Undo: a delivery by end and shot; the last one stored; those recorded on this screen; and
  // each change of the pairs made here with the pairs before it, in order.
  using DeliveryKey = std::pair<std::int64_t, std::int64_t>;
  struct PairsChange {
    DeliveryKey after;
    DmActiveLineup before;
  };
  // Keeps `before` for an undo of the last delivery (a change before any delivery is kept for
  // good).
  void noteChange(const DmActiveLineup& before);
  // Stores `lineup` as the pairs; a failed write is answered.
  std::optional<QString> store(DmActiveLineup lineup);
  std::optional<DeliveryKey> _lastDelivery;
  std::set<DeliveryKey> _recordedHere;
  std::vector<PairsChange> _changes;
  // The last undo gave the pairs back exactly: its return to an earlier end has nothing to add.
  bool _givenBack = false;
};

}  // namespace brumora
