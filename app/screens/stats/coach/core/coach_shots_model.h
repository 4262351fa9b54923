#pragma once

// The player-by-shot side of coach analytics over the screen's fixed inputs. Every delivery is
// attributed once, with all shots of its game as context, so the player options, the player
// filter and the table cells share one key per delivery whatever the other filters hold. Filters
// and rows then work on a compact copy of what they read of each record.

#include "stats/player_attribution.h"
#include "stats/stats_primitives.h"

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace brumora {

class ShotTable;
struct Game;
struct ShotRecord;
struct Team;

// Each filter empty means "all".
struct CoachFilters {
  std::optional<PlayerKey> player{};
  std::optional<QString> turn{};  // "in" or "out"
  std::optional<std::int64_t> difficulty{};
  std::optional<std::int64_t> end{};
  std::optional<QString> gameId{};  // shared with the hammer tab's game selector

  friend bool operator==(const CoachFilters&, const CoachFilters&) = default;
};

struct CoachPlayerOption {
  PlayerKey key;
  QString label;  // playerLabel, with the team when the name is shared by two teams
};

struct CoachGameOption {
  QString gameId;
  QString label;  // "<red> vs <yellow>"
};

struct CoachTableRow {
  PlayerKey key;
  QString label;
  ShotTypeCells cells;  // draw, guard, tap, hit
};

// Player order: number (99 without one), then name, then team name, both by code units.
[[nodiscard]] bool comparePlayers(const PlayerKey& a, const PlayerKey& b, std::span<const Team> teams);

// "—" when the cells hold no scored shot; otherwise the mean of all their shots rounded half up,
// "% (" and their number: "75% (3)".
[[nodiscard]] QString cellText(std::span<const ScoreCell> cells);

// "<red> vs <yellow>".
[[nodiscard]] QString gameVersusLabel(const Game& game);

class CoachShotsModel {
 public:
  // Views `games`, `shots` and `teams`, which must outlive the model unchanged. `shotTable` is
  // the shots' compact table when the caller has one (another list's is not used).
  CoachShotsModel(std::span<const Game> games, std::span<const ShotRecord> shots,
                  std::span<const Team> teams,
                  const std::shared_ptr<const ShotTable>& shotTable = nullptr);
  CoachShotsModel(const CoachShotsModel&) = delete;
  CoachShotsModel& operator=(const CoachShotsModel&) = delete;

  // The input shots with a shot number above 0, in list order.
  [[nodiscard]] std::size_t deliveryCount() const { return _deliveries.size(); }
  [[nodiscard]] const ShotRecord& delivery(std::size_t index) const;
  // The delivery's attributed player; none when its game is not among the games.
  [[nodiscard]] std::optional<PlayerKey> playerOf(std::size_t index) const;

  // Indexes of the deliveries that pass every filter.
  [[nodiscard]] std::vector<std::uint32_t> filteredShots(const CoachFilters& filters) const;
  // One row per player with at least one of `deliveries`, in player order.
  [[nodiscard]] QList<CoachTableRow> tableRows(std::span<const std::uint32_t> deliveries) const;

  // Options from all deliveries, "all" not included; ends only those a game can hold.
  [[nodiscard]] const QList<CoachPlayerOption>& playerOptions() const { return _playerOptions; }
  [[nodiscard]] const std::vector<std::int64_t>& difficultyOptions() const { return _difficulties; }
  [[nodiscard]] const std::vector<std::int64_t>& endOptions() const { return _ends; }
  // Every game in list order; empty with fewer than two games.
  [[nodiscard]] const QList<CoachGameOption>& gameOptions() const { return _gameOptions; }

 private:
  struct Delivery {
    std::uint32_t shot = 0;         // index into the shots
    std::int32_t gameIdSlot = -1;   // the shot's game id, interned
    std::int32_t player = -1;       // index into _players; -1 for a game not among the games
    std::int8_t turn = -1;          // lower-cased, not trimmed: 0 "in", 1 "out", -1 other
    std::int8_t category = -1;      // trimmed and lower-cased ShotCategory, -1 none
    bool scored = false;
    std::int64_t endNumber = 0;
    std::int64_t difficulty = 0;
    std::int64_t percent = 0;
  };
  struct PlayerEntry {
    PlayerKey key;
    std::optional<std::int64_t> number;
    std::uint32_t rank = 0;  // position in player order
  };

  void attribute(std::span<const Game> games, const std::shared_ptr<const ShotTable>& shotTable);
  void buildOptions(std::span<const Game> games);
  [[nodiscard]] QList<CoachTableRow> rowsOf(std::span<const std::uint32_t> players,
                                            const std::vector<ShotTypeCells>* cells) const;

  std::span<const ShotRecord> _shots;
  std::span<const Team> _teams;
  std::vector<Delivery> _deliveries;
  QHash<QString, std::int32_t> _gameIdSlots;
  std::vector<PlayerEntry> _players;
  QHash<PlayerKey, std::int32_t> _playerByKey;
  QList<CoachPlayerOption> _playerOptions;
  std::vector<std::int64_t> _difficulties;
  std::vector<std::int64_t> _ends;
  QList<CoachGameOption> _gameOptions;
};

}  // namespace brumora
