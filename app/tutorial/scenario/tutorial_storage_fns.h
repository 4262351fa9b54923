#pragma once

#include "models/dm_active_lineup.h"
#include "models/end_score.h"
#include "models/shot_record.h"
#include "models/stone_position.h"
#include "screens/game/storage_fns/dm_game_store.h"

#include <QHash>

#include <vector>

namespace brumora {

// The store of a practice game: everything lives in memory, for both disciplines, and goes with
// the adapter. Loads answer copies of the whole lists (the game id is not looked at), so a
// caller never holds the adapter's own lists. The game itself is never stored.
class TutorialStorageFns : public DmGameStore {
 public:
  // The lists are copied.
  TutorialStorageFns(std::vector<EndScore> endScores, std::vector<ShotRecord> shots,
                     std::vector<StonePosition> stones = {});

  [[nodiscard]] std::vector<ShotRecord> loadShots() override { return _shots; }
  [[nodiscard]] std::vector<StonePosition> loadStonePositions() override { return _stones; }
  [[nodiscard]] std::vector<EndScore> loadEndScores() override { return _endScores; }
  // Replaces a shot with the same game, end and number in its place; else appends.
  void addShot(const ShotRecord& shot) override;
  // Also drops the stone positions recorded for that game, end and shot, as the stores do.
  void deleteShot(const QString& gameId, std::int64_t endNumber, std::int64_t shotNumber) override;
  void addStonePositions(const std::vector<StonePosition>& positions) override;
  void replaceStonePositions(const QString& gameId, std::int64_t endNumber, std::int64_t shotNumber,
                             const std::vector<StonePosition>& positions) override;
  void upsertEndScore(const EndScore& score) override;
  void deleteEndScore(const QString& gameId, std::int64_t endNumber) override;
  // Nothing: the practice game is never stored.
  void updateGame(const Game&) override {}
  void saveActiveLineups(const QString& gameId, const ClassicLineups& lineups) override;
  [[nodiscard]] std::optional<ClassicLineups> loadActiveLineups(const QString& gameId) override;
  [[nodiscard]] std::optional<DmActiveLineup> loadDmActiveLineup(const QString& gameId) override;
  void saveDmActiveLineup(const QString& gameId, const DmActiveLineup& lineup) override;
  // Drops the end's power-play marker: its shot number 0 with the category "power_play".
  void deletePowerPlayMarker(const QString& gameId, std::int64_t endNumber) override;

 private:
  std::vector<ShotRecord> _shots;
  std::vector<EndScore> _endScores;
  std::vector<StonePosition> _stones;
  QHash<QString, ClassicLineups> _lineups;
  QHash<QString, DmActiveLineup> _dmLineups;
};

}  // namespace brumora
