#pragma once

// A compact copy of what the statistics read of every delivery of a shots list: numbers, side,
// percent, category and the recorded name (interned), each delivery in a few dozen bytes instead
// of a record spread over several cache lines. Built once for a list (once per data version: a
// list read again after a store changed needs a new table) and shared by every statistic taken
// over it, whatever games and rosters each is asked with.

#include "stats/kept_blocks.h"

#include <QHash>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace brumora {

class EndShotGrid;
struct ShotRecord;

class ShotTable {
 public:
  // The empty list.
  ShotTable() = default;
  explicit ShotTable(std::span<const ShotRecord> shots);
  // The table of `shots` put together from tables of single games made before (each from all of
  // its game's records, in list order): `tableOf` answers a game's table, or null when there is
  // none to use, and that game's part is then made here from its records. A game table that does
  // not match its records in `shots` (another number of them, other numbers or percents) is not
  // used either. The result equals ShotTable(shots).
  using GameTableOf = std::function<const ShotTable*(const QString& gameId)>;
  ShotTable(std::span<const ShotRecord> shots, const GameTableOf& tableOf);
  ShotTable(const ShotTable&) = delete;
  ShotTable& operator=(const ShotTable&) = delete;
  ShotTable(ShotTable&&) noexcept = default;
  ShotTable& operator=(ShotTable&&) noexcept = default;

  struct Shot {
    std::int64_t endNumber = 0;
    std::int64_t shotNumber = 0;
    std::int64_t percent = 0;  // the score percent when scored
    std::int32_t game = 0;     // index into games()
    std::int32_t name = -1;    // the recorded name trimmed (names()), -1 when blank
    // Where the delivery stands in its side's throwing order of the end (the side's shot numbers
    // above 0 in ascending order, the first of equal numbers); -1 for shot numbers up to 0.
    std::int32_t throwingIndex = -1;
    // The name of the side's first named shot 1 or 2 in this end (list order), -1 none.
    std::int32_t sideLead = -1;
    // Shots 9 and 10 without a side lead: the name of the game's named shot 1 or 2 of the same
    // team text in the nearest end before this one, else after it; -1 none; kAskRecords when
    // the team text is not one the table tells apart.
    std::int32_t nearestLead = -1;
    std::int8_t category = -1;  // ShotCategory of the trimmed, lower-cased category, -1 none
    std::int8_t team = -1;      // the team text: 0 "red", 1 "yellow", -1 anything else
    bool red = false;           // isRedSide
    bool scored = false;        // scorePercent is set
    friend bool operator==(const Shot&, const Shot&) = default;
  };
  static constexpr std::int32_t kAskRecords = -2;

  struct Game {
    QString id;
    std::uint32_t first = 0;  // into positionsByGame()
    std::uint32_t count = 0;
    bool anyScored = false;
    friend bool operator==(const Game&, const Game&) = default;
  };

  // The large arrays are kept for the next table when this one goes (kept_blocks.h).
  using Shots = KeptVector<Shot>;
  using Positions = KeptVector<std::uint32_t>;

  [[nodiscard]] std::size_t size() const { return _shots.size(); }
  [[nodiscard]] const Shots& shots() const { return _shots; }
  // Game ids in order of first appearance.
  [[nodiscard]] const std::vector<Game>& games() const { return _games; }
  // List positions of each game's shots, game after game, each in list order.
  [[nodiscard]] std::span<const std::uint32_t> positionsOf(const Game& game) const {
    return std::span(_byGame).subspan(game.first, game.count);
  }
  // Positions of the scored shots ordered by end, then shot, then list position.
  [[nodiscard]] const Positions& scoredByEndAndShot() const { return _scoredOrder; }

  [[nodiscard]] const std::vector<QString>& names() const { return _names; }
  // The id of a name exactly as given, or -1.
  [[nodiscard]] std::int32_t nameId(const QString& name) const { return _nameIds.value(name, -1); }

  // Equal shots, games, orders and names: what the statistics read of two tables is the same.
  friend bool operator==(const ShotTable& a, const ShotTable& b);

  // Whether the table was built from `shots`: as many records, in games and numbers agreeing
  // at both ends (a cheap check against a table of another list).
  [[nodiscard]] bool describes(std::span<const ShotRecord> shots) const;

 private:
  struct Side;
  struct GameScratch;
  void indexGame(const Game& game, GameScratch& scratch);
  // Lays out positionsByGame() from the games' sizes and the shots' games.
  void layOutGames(const std::vector<std::uint32_t>& sizes);
  // Orders the scored shots by end, then shot, then position.
  void orderScored(std::size_t scoredCount, const EndShotGrid& grid);
  [[nodiscard]] std::int32_t intern(const QString& trimmed);

  Shots _shots;
  std::vector<Game> _games;
  Positions _byGame;
  Positions _scoredOrder;
  std::vector<QString> _names;
  QHash<QString, std::int32_t> _nameIds;
};

// The table of `shots`: `table` when it describes them, else a new one kept in `built`.
[[nodiscard]] const ShotTable& shotTableFor(std::span<const ShotRecord> shots,
                                            const std::shared_ptr<const ShotTable>& table,
                                            std::unique_ptr<ShotTable>& built);

}  // namespace brumora
