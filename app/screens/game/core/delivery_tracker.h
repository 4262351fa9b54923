#pragma once

#include "sheet/stone_shift.h"

#include <QDateTime>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace brumora {

struct ShotRecord;

// What only the live screen knows when the board reports something.
struct DeliveryContext {
  QString currentTeam = QStringLiteral("red");  // the delivering side
  bool activeStoneMoved = false;                // has the active stone left its start spot
  std::optional<QPointF> activeStone;           // its position now, board pixels, when known
  QSizeF boardSize;                             // the board area; empty before the first layout
};

// One stone taken out of play, handed back with the stone-out sheet's answer.
struct StoneOutEvent {
  QString team;
  int number = 0;
  bool isStatic = false;
  QPointF from;  // where the drag began: "Undo" puts the stone back here
  QPointF to;    // where it left the sheet: "Keep in play" puts it back here
  std::uint64_t recordId = 0;
  std::optional<std::uint64_t> shiftId;  // the arrow this event added, if any
  bool setOutWithoutContact = false;
};

// The record of the delivery under way on the live screen: the shot call, the preview, the
// movements of stones the delivered stone displaced and the stones that left play, fed by taps
// and by the board's six reports, and turned into the stored shot on "Next shot". Points are
// board pixels. The screen calls the board and emits the tutorial events; this class only keeps
// the record.
class DeliveryTracker {
 public:
  // A board built by a hook (mixed doubles) has pre-placed stones: its stone-out records carry
  // "isStatic" and its active stone's arrows carry no number.
  explicit DeliveryTracker(bool hookBuiltBoard = false) : _hookBuiltBoard(hookBuiltBoard) {}

  // --- Taps on the sheet ---
  enum class TapResult { ignored, broomSet, targetSet, targetMoved };
  // Ignored within 450 ms of a double tap and, once the board has a size, beside the sheet.
  TapResult handleBoardTap(QPointF position, QSizeF boardSize, const QDateTime& now);
  // Records the double tap's time; true when the screen should move the active stone there.
  bool handleBoardDoubleTap(QPointF position, QSizeF boardSize, const QDateTime& now);
  // Switches the preview on (broom and target needed); false when it cannot.
  bool showPreview();

  // --- Clearing ---
  // "Reset shot call", and every save or undo (the screen clears its notes itself).
  void resetShotCall();
  void resetForNextShot() { resetShotCall(); }
  // A reload of the board's positions: the movement bookkeeping only; the shot call, the stones
  // out, the impact point and the frozen stone end stay.
  void clearForPositionsReload();

  // --- Board reports ---
  struct StoneMovedResult {
    bool activeStoneMoved = false;  // emit `activeStoneMoved`
    bool glowChanged = false;       // `showOutEdges()` changed: rebuild
    bool restPointFollows = false;  // broom and target set, no contact: rebuild the overlay
  };
  StoneMovedResult onStoneMoved(QPointF position, const QString& team, const DeliveryContext& ctx);
  // A drag that moved a stone (the board reports from 8 pixels). True when recorded.
  bool onStoneShift(QPointF from, QPointF to, const QString& team, int number, bool isStatic,
                    const DeliveryContext& ctx);
  void onActiveStoneAfterContact(QPointF from, QPointF to, const QString& team, int number,
                                 const DeliveryContext& ctx);
  // A stone the active stone pushed, of any length. True when recorded.
  bool onStonePushed(QPointF from, QPointF to, const QString& team, int number,
                     const DeliveryContext& ctx);
  void onNonActiveStonePanStarted(const DeliveryContext& ctx);
  // Records the out; the screen then opens the stone-out sheet and hands its answer back below.
  [[nodiscard]] StoneOutEvent onStoneOut(const QString& team, int number, QPointF from, QPointF to,
                                         bool isStatic, const DeliveryContext& ctx);
  // "Keep in play": the record goes, the arrow stays; the screen returns the stone at `to`.
  void keepInPlay(const StoneOutEvent& event);
  // "Undo": the record and exactly the arrow this event added go; the screen returns the stone
  // at `from`. ("Out" needs no call.)
  void undoStoneOut(const StoneOutEvent& event);

  // --- What the shot-call overlay is given ---
  [[nodiscard]] std::optional<QPointF> contactPoint() const;
  [[nodiscard]] std::optional<QPointF> restPoint(const QString& currentTeam,
                                                 std::optional<QPointF> activeStone) const;

  // --- Recording (on "Next shot") ---
  // Where the delivered stone ended: where a stone of the delivering side (not pre-placed) left
  // play, else the active stone's position.
  [[nodiscard]] std::optional<QPointF> stoneEnd(const QString& currentTeam, QSizeF boardSize,
                                                std::optional<QPointF> activeStone) const;
  // Adds the delivered stone's path from the first contact to where it rests, at the front of
  // the movement list, unless a movement of its side already starts there. True when added.
  bool completeContactPath(const QString& currentTeam, std::optional<QPointF> activeStone);
  // The dialog's record completed with the delivery's points (fractions and metres of
  // `boardSize`), movements, stones out and the throwing stone's number.
  [[nodiscard]] ShotRecord record(const ShotRecord& chosen, QSizeF boardSize,
                                  std::optional<QPointF> stoneEnd) const;

  // --- The record ---
  [[nodiscard]] std::optional<QPointF> broom() const { return _broom; }
  [[nodiscard]] std::optional<QPointF> target() const { return _target; }
  [[nodiscard]] bool previewShown() const { return _previewShown; }
  [[nodiscard]] bool contactMade() const { return _contactMade; }
  [[nodiscard]] std::optional<QPointF> firstContact() const { return _firstContact; }
  [[nodiscard]] std::optional<QPointF> previewContact() const { return _previewContact; }
  [[nodiscard]] std::optional<QPointF> impactAtContact() const { return _impactAtContact; }
  [[nodiscard]] std::optional<QPointF> frozenStoneEnd() const { return _frozenStoneEnd; }
  [[nodiscard]] std::optional<QPointF> outWithoutContact() const { return _outWithoutContact; }
  [[nodiscard]] const std::vector<StoneShift>& ownShifts() const { return _ownShifts.shifts; }
  [[nodiscard]] const std::vector<StoneShift>& otherShifts() const { return _otherShifts.shifts; }
  [[nodiscard]] const std::vector<StoneShift>& contactShifts() const {
    return _contactShifts.shifts;
  }
  [[nodiscard]] const std::vector<StoneOut>& stonesOut() const { return _stonesOut; }
  [[nodiscard]] bool showOutEdges() const { return _showOutEdges; }
  [[nodiscard]] std::optional<QDateTime> lastDoubleTapAt() const { return _lastDoubleTapAt; }

  // The side's stone number of a delivery: 1-8 classic, 1-5 mixed doubles.
  [[nodiscard]] static std::int64_t throwingStoneNumber(std::int64_t shotNumber);
  // Whether a stone at x is near enough to a side line for the out-of-play glow.
  [[nodiscard]] static bool nearOutEdge(double x, QSizeF boardSize);
  // Whether x lies on the sheet of a board area of that size (always, while it has no size).
  [[nodiscard]] static bool onSheet(double x, QSizeF boardSize);

 private:
  // Shifts with an id each, so one event's arrow can be taken out again exactly.
  struct ShiftList {
    std::vector<StoneShift> shifts;
    std::vector<std::uint64_t> ids;
    void add(StoneShift shift, std::uint64_t id);
    void remove(std::uint64_t id);
    void clear();
  };

  [[nodiscard]] bool hasContactMark() const;
  [[nodiscard]] bool isOwn(const QString& team, bool isStatic, const DeliveryContext& ctx) const;
  void noteImpactIfNoContact(const DeliveryContext& ctx);
  std::uint64_t addShift(ShiftList& layer, StoneShift shift);
  void clearMovements();

  bool _hookBuiltBoard;
  std::optional<QPointF> _broom;
  std::optional<QPointF> _target;
  bool _previewShown = false;
  bool _contactMade = false;
  std::optional<QPointF> _firstContact;
  std::optional<QPointF> _previewContact;
  std::optional<QPointF> _impactAtContact;
  std::optional<QPointF> _frozenStoneEnd;
  std::optional<QPointF> _outWithoutContact;
  ShiftList _ownShifts;
  ShiftList _otherShifts;
  ShiftList _contactShifts;
  std::vector<StoneOut> _stonesOut;
  std::vector<std::uint64_t> _stoneOutIds;
  bool _showOutEdges = false;
  std::optional<QDateTime> _lastDoubleTapAt;
  std::uint64_t _nextId = 1;
};

}  // namespace brumora
