#pragma once

#include "sheet/recording_frame.h"
#include "sheet/stone_shift.h"
#include "screens/review/core/review_shot_points.h"

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace brumora {

struct ShotRecord;
struct StonePosition;
struct ReviewStoneOut;

// What the review holds around the selected shot. Both lists are ordered red before yellow and
// must outlive the ReviewStoneShifts made from them.
struct ReviewShotStones {
  std::span<const StonePosition> shown;     // after the selected shot
  std::span<const StonePosition> previous;  // after the shot before it
  RecordingFrame frame;                     // frame.size is the board W x H
  // The end's pre-placed stones (a discipline of pairs) are the positions without a number.
  bool prePlacedStones = false;
};

// A pre-placed stone of a side with index k is numbered kStaticStoneBase + k in
// movement lists.
inline constexpr std::int64_t kStaticStoneBase = 100;

// A movement's stone number as a board takes it: a side's delivered stone that a game holds, or
// a pre-placed stone kStaticStoneBase + k. None for any other number: the record keeps it, but
// no stone is moved for it.
[[nodiscard]] std::optional<int> replayStoneNumber(std::int64_t number);

// The review's movement rules for one board: the arrows of the selected shot and the list its
// replay animates, in board pixels, with or without the end's pre-placed stones.
class ReviewStoneShifts {
 public:
  explicit ReviewStoneShifts(ReviewShotStones stones);
  // The stones on a board of `size`, with the recording frame that the shown positions (else the
  // previous ones) give.
  [[nodiscard]] static ReviewStoneShifts on(QSizeF size, const std::vector<StonePosition>& shown,
                                            const std::vector<StonePosition>& previous,
                                            bool prePlacedStones);

  [[nodiscard]] const RecordingFrame& frame() const { return _stones.frame; }
  [[nodiscard]] const ReviewShotPoints& points() const { return _points; }
  [[nodiscard]] bool prePlacedStones() const { return _stones.prePlacedStones; }

  // The stored number of the thrown stone, else the count of the side's previous stones (with
  // pre-placed stones: numbered ones) plus one, kept within 1 to 8.
  [[nodiscard]] std::int64_t throwingStoneNumber(const ShotRecord& record) const;
  // The number of the side's stone nearest to `p` among the previous positions (the shown ones when
  // there are no previous positions at all).
  [[nodiscard]] std::optional<std::int64_t> findStoneNumberByPosition(const QString& team,
                                                                      QPointF p) const;
  // 100 + the index of the side's previous pre-placed stone nearest to `p`; 100 without one.
  [[nodiscard]] std::int64_t assignStaticStoneNumber(const QString& team, QPointF p) const;
  // Where the shown stone of that side and number lies.
  [[nodiscard]] std::optional<QPointF> findFinalPositionOfActiveStone(const QString& team,
                                                                      std::int64_t number) const;
  // The first contact as this review reads it (with pre-placed stones: the shooting side's movement
  // first).
  [[nodiscard]] std::optional<QPointF> contactPointFromShot(const ShotRecord& record) const;

  // Movements of the shooting side, numbered as the thrown stone.
  [[nodiscard]] std::vector<StoneShift> buildActiveShifts(const ShotRecord& record) const;
  // Movements of the struck stones.
  [[nodiscard]] std::vector<StoneShift> buildContactShifts(const ShotRecord& record) const;
  // Stones taken out of play, from where they lay to where they were dragged.
  [[nodiscard]] std::vector<StoneShift> buildOutShifts(const ShotRecord& record) const;
  // For a shot stored without movements: the previous and shown stones matched up.
  [[nodiscard]] std::vector<StoneShift> buildHistoricShifts() const;
  // The movements in document order (those that ended out of play marked out), then the stones
  // taken out that no movement stands for.
  [[nodiscard]] std::vector<StoneShift> buildOrderedShifts(const ShotRecord& record) const;
  // Whether a movement of that side and number ending at `p` left play: off the recording board,
  // or matching one of the shot's stones-out elements by number or place.
  [[nodiscard]] bool checkIsOut(std::span<const ReviewStoneOut> outs, const QString& team,
                                std::optional<std::int64_t> number, QPointF p) const;

 private:
  [[nodiscard]] double width() const { return _stones.frame.size.width(); }
  [[nodiscard]] double height() const { return _stones.frame.size.height(); }
  [[nodiscard]] QPointF pixelsOf(const StonePosition& position) const;
  [[nodiscard]] std::vector<const StonePosition*> ofTeam(std::span<const StonePosition> positions,
                                                         const QString& team) const;
  // Index of the candidate nearest to `p`, the earlier one on a tie; a candidate whose pixel
  // point is not finite is passed over.
  [[nodiscard]] std::optional<std::size_t> nearest(
      const std::vector<const StonePosition*>& candidates, QPointF p) const;
  [[nodiscard]] bool nearPreviousStaticStone(const QString& team, QPointF p) const;

  ReviewShotStones _stones;
  ReviewShotPoints _points;
};

}  // namespace brumora
