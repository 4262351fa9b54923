#pragma once

#include "storage/lineup_codec.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace brumora {

struct EndScore;
struct Game;
struct ShotRecord;
struct StonePosition;

// What game, review and summary screens store through: the shots, stone positions, end scores,
// lineups and the finished game of one discipline. Loads give the discipline's whole lists; the
// caller picks out its game. Every write ends with an upload request, as store writes do, and
// failures reach the caller unchanged.
class GameStorageFns {
 public:
  virtual ~GameStorageFns() = default;

  [[nodiscard]] virtual std::vector<ShotRecord> loadShots() = 0;
  [[nodiscard]] virtual std::vector<StonePosition> loadStonePositions() = 0;
  // The positions of one game; stores that keep their lists in memory skip copying the rest.
  [[nodiscard]] virtual std::vector<StonePosition> loadStonePositionsOfGame(const QString& gameId);
  [[nodiscard]] virtual std::vector<EndScore> loadEndScores() = 0;
  virtual void addShot(const ShotRecord& shot) = 0;
  // Also removes the stone positions stored after that shot.
  virtual void deleteShot(const QString& gameId, std::int64_t endNumber,
                          std::int64_t shotNumber) = 0;
  // Appends; positions already stored for the same shot stay.
  virtual void addStonePositions(const std::vector<StonePosition>& positions) = 0;
  // Stores one delivery's snapshot: drops the positions stored for that game, end and shot and
  // adds `positions`, in one write, so recording a delivery again leaves one snapshot.
  virtual void replaceStonePositions(const QString& gameId, std::int64_t endNumber,
                                     std::int64_t shotNumber,
                                     const std::vector<StonePosition>& positions) = 0;
  virtual void upsertEndScore(const EndScore& score) = 0;
  virtual void deleteEndScore(const QString& gameId, std::int64_t endNumber) = 0;
  virtual void updateGame(const Game& game) = 0;
  virtual void saveActiveLineups(const QString& gameId, const ClassicLineups& lineups) = 0;
  [[nodiscard]] virtual std::optional<ClassicLineups> loadActiveLineups(const QString& gameId) = 0;
};

}  // namespace brumora
