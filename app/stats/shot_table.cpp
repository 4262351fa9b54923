/*
 * Turns shot records into compact rows with name ids, and works out per game what the statistics
 * need: each shot's rank among its side's shots, the leads, and the scored shots ordered by end
 * and shot. One constructor reads everything from the records; the other copies rows from ready
 * one-game tables, makes those that are lacking or do not match, and renumbers games and names. In
 * both, the rows' game ids must be set before the games are laid out, and scores and numbers
 * before the scored order is made. Rows refer to each other by position, so list order decides the
 * ids and breaks ties.
 */
#include "stats/shot_table.h"

#include "models/shot_record.h"
#include "stats/shot_categories.h"
#include "stats/shot_groups.h"

#include <algorithm>
#include <utility>

namespace brumora {

namespace {

// Sizes a large array to be written whole at once: in a block a table gone left behind where
// there is one, else on huge pages where the system has them, so that a million shots take a
// few dozen page faults instead of thousands.
template <class T>
void sizeToWrite(KeptVector<T>& v, std::size_t n) {
  v.reserve(n);
  v.resize(n);
}

}  // namespace

// One side of one end of a game: its shot numbers above 0 (a slice of the game's numbers, sorted)
// and its first named shot 1 or 2.
struct ShotTable::Side {
  std::int64_t endNumber = 0;
  bool red = false;
  // Where the side's slice starts in GameScratch::numbers; it is known only once all sides are
  // counted.
  std::uint32_t first = 0;
  std::uint32_t count = 0;
  // A name id, -1 while there is none. The first in list order wins, so a named shot 2 listed
  // before shot 1 gives the lead.
  std::int32_t lead = -1;
};

// What indexing a game works in, kept from game to game.
struct ShotTable::GameScratch {
  // Ends below this find their sides through a plain array; real games never reach it.
  static constexpr std::int64_t kDirectEnds = 64;

  std::vector<Side> sides;
  // Two entries for each end, the red one second: end 3 red is entry 7. Zero stands for no side
  // yet, which is why the slot is stored plus 1.
  std::vector<std::int32_t> directSlots = std::vector<std::int32_t>(kDirectEnds * 2, 0);  // slot + 1
  QHash<std::pair<std::int64_t, bool>, std::uint32_t> otherSlots;
  std::vector<std::uint32_t> sideOf;  // by position within the game
  // Per side, the next free place in `numbers` while the slices are being filled.
  std::vector<std::uint32_t> filled;
  std::vector<std::int64_t> numbers;
  // Positions in the whole table, not within the game, in list order.
  std::vector<std::uint32_t> namedFirstStones;

  // Gives the side's index in `sides`, adding the side when it is new. An index stays right when
  // `sides` grows, where a reference would not.
  std::uint32_t slotOf(std::int64_t endNumber, bool red) {
    if (endNumber >= 0 && endNumber < kDirectEnds) {
      std::int32_t& slot = directSlots[std::size_t(endNumber * 2 + (red ? 1 : 0))];
      if (slot == 0) {
        sides.push_back({endNumber, red, 0, 0, -1});
        slot = std::int32_t(sides.size());
      }
      return std::uint32_t(slot - 1);
    }
    const auto key = std::make_pair(endNumber, red);
    auto it = otherSlots.find(key);
    if (it == otherSlots.end()) {
      // The size is read before the side is added, so it is the new side's index.
      it = otherSlots.insert(key, std::uint32_t(sides.size()));
      sides.push_back({endNumber, red, 0, 0, -1});
    }
    return *it;
  }

  // Zeroes just the direct entries that the last game's sides used, so it has to walk `sides`
  // before clearing it. An entry left behind would point the next game at a side it does not have.
  void reset() {
    for (const Side& side : sides) {
      if (side.endNumber >= 0 && side.endNumber < kDirectEnds) {
        directSlots[std::size_t(side.endNumber * 2 + (side.red ? 1 : 0))] = 0;
      }
    }
    sides.clear();
    if (!otherSlots.isEmpty()) otherSlots.clear();
    namedFirstStones.clear();
  }
};

// Needs the game's positions laid out and its rows' numbers, teams and name ids filled in. It
// first finds and counts the sides, then sorts their shot numbers, and last writes the results
// into the rows, because a lead or a lower number may come later in the list.
void ShotTable::indexGame(const Game& game, GameScratch& scratch) {
  const std::span<const std::uint32_t> positions = positionsOf(game);
  scratch.reset();
  std::vector<Side>& sides = scratch.sides;
  scratch.sideOf.resize(positions.size());
  std::uint32_t last[2] = {~0u, ~0u};
  for (std::size_t i = 0; i < positions.size(); ++i) {
    const Shot& s = _shots[positions[i]];
    // Shots come end by end with the sides taking turns: each side's last end nearly always answers.
    std::uint32_t& slot = last[s.red];
    if (slot == ~0u || sides[slot].endNumber != s.endNumber) slot = scratch.slotOf(s.endNumber, s.red);
    scratch.sideOf[i] = slot;
    Side& side = sides[slot];
    // The filling loop below must skip the same shots as this count, or a slice would run into its
    // neighbour.
    if (s.shotNumber > 0) ++side.count;
    const bool namedFirstStone = (s.shotNumber == 1 || s.shotNumber == 2) && s.name >= 0;
    if (namedFirstStone) {
      if (side.lead < 0) side.lead = s.name;
      scratch.namedFirstStones.push_back(positions[i]);
    }
  }
  // Each side's shot numbers side by side in one array, then sorted slice by slice.
  scratch.filled.resize(sides.size());
  std::uint32_t start = 0;
  for (std::size_t k = 0; k < sides.size(); ++k) {
    // Counts of 2 and 3 give slices starting at 0 and 2. The cursor moves on as numbers are filled
    // in, while `first` keeps the start.
    sides[k].first = scratch.filled[k] = start;
    start += sides[k].count;
  }
  scratch.numbers.resize(start);
  for (std::size_t i = 0; i < positions.size(); ++i) {
    const Shot& s = _shots[positions[i]];
    if (s.shotNumber > 0) scratch.numbers[scratch.filled[scratch.sideOf[i]]++] = s.shotNumber;
  }
  for (const Side& side : sides) {
    const auto first = scratch.numbers.begin() + std::ptrdiff_t(side.first);
    const auto last = first + std::ptrdiff_t(side.count);
    if (!std::is_sorted(first, last)) std::sort(first, last);
  }

  for (std::size_t i = 0; i < positions.size(); ++i) {
    Shot& s = _shots[positions[i]];
    const Side& side = sides[scratch.sideOf[i]];
    s.sideLead = side.lead;
    if (s.shotNumber > 0) {
      const auto first = scratch.numbers.begin() + std::ptrdiff_t(side.first);
      const auto it = std::lower_bound(first, first + std::ptrdiff_t(side.count), s.shotNumber);
      // How many of the side's shot numbers are lower. In 1, 3, 3, 5 both 3s get index 1 and the 5
      // gets 3, so duplicates share an index and leave a gap after it.
      s.throwingIndex = std::int32_t(it - first);
    }
    // The search through other ends is made just for shots 9 and 10 of a side that has no lead of
    // its own.
    if ((s.shotNumber != 9 && s.shotNumber != 10) || s.sideLead >= 0) continue;
    // A team text that is neither word shares its side with yellow, as both are not red, but has
    // no team to search by. It gets a marker in place of a name id.
    if (s.team < 0) {
      s.nearestLead = kAskRecords;
      continue;
    }
    const Shot* before = nullptr;
    const Shot* after = nullptr;
    for (std::uint32_t p : scratch.namedFirstStones) {
      const Shot& f = _shots[p];
      if (f.team != s.team || f.endNumber == s.endNumber) continue;
      if (f.endNumber < s.endNumber) {
        // Strict comparisons keep the first in list order when one end offers several names.
        if (before == nullptr || f.endNumber > before->endNumber) before = &f;
      } else if (after == nullptr || f.endNumber < after->endNumber) {
        after = &f;
      }
    }
    // Any earlier end goes before a later one, however far off. For end 5, names in ends 2, 4 and
    // 7 give end 4; names in ends 1 and 6 give end 1.
    const Shot* found = before != nullptr ? before : after;
    s.nearestLead = found ? found->name : -1;
  }
}

// An id is the name's index in `_names`. Callers pass text that is already trimmed and not empty,
// so spellings differing just in outer white space share an id, while case still tells names
// apart.
std::int32_t ShotTable::intern(const QString& trimmed) {
  auto it = _nameIds.find(trimmed);
  if (it == _nameIds.end()) {
    it = _nameIds.insert(trimmed, std::int32_t(_names.size()));
    _names.push_back(trimmed);
  }
  return *it;
}

ShotTable::ShotTable(std::span<const ShotRecord> shots) {
  sizeToWrite(_shots, shots.size());
  QHash<QString, std::int32_t> gameById;
  std::vector<std::uint32_t> sizes;
  EndShotGrid grid;
  std::int32_t last = -1;
  std::size_t scoredCount = 0;
  for (std::size_t i = 0; i < shots.size(); ++i) {
    const ShotRecord& s = shots[i];
    // Stored shots come game by game, so the previous game nearly always answers.
    if (last < 0 || _games[std::size_t(last)].id != s.gameId) {
      auto it = gameById.find(s.gameId);
      if (it == gameById.end()) {
        it = gameById.insert(s.gameId, std::int32_t(_games.size()));
        _games.push_back({s.gameId, 0, 0, false});
        sizes.push_back(0);
      }
      last = *it;
    }
    ++sizes[std::size_t(last)];
    Shot& t = _shots[i];
    t.endNumber = s.endNumber;
    t.shotNumber = s.shotNumber;
    t.game = last;
    t.red = isRedSide(s.team);
    // Exact comparison: other spellings of either word give -1, though `red` is then false as for
    // yellow.
    t.team = t.red ? 0 : s.team == u"yellow" ? 1 : -1;
    t.scored = s.scorePercent.has_value();
    // A missing score also reads 0 here, so `scored` is what tells it from a real score of 0.
    t.percent = s.scorePercent.value_or(0);
    if (t.scored) {
      _games[std::size_t(last)].anyScored = true;
      ++scoredCount;
    }
    if (const auto c = shotCategoryTrimmedLowered(s.shotCategory)) t.category = std::int8_t(indexOf(*c));
    const QString& name = s.playerName;
    if (!name.isEmpty()) {
      const bool padded = name.front().isSpace() || name.back().isSpace();
      const QString trimmed = padded ? name.trimmed() : name;
      // A name of white space alone trims to nothing and takes no id.
      if (!trimmed.isEmpty()) t.name = intern(trimmed);
    }
    grid.include(s.endNumber, s.shotNumber);
  }
  layOutGames(sizes);
  orderScored(scoredCount, grid);
  GameScratch scratch;
  // Comes after the layout, which supplies the positions; one scratch serves all games to save
  // allocations.
  for (const Game& game : _games) indexGame(game, scratch);
}

// Builds the same kind of table from ready game tables. Row k of a game table stands for the
// game's k-th shot in this list, wherever the game's shots lie.
ShotTable::ShotTable(std::span<const ShotRecord> shots, const GameTableOf& tableOf) {
  sizeToWrite(_shots, shots.size());
  struct Source {
    const ShotTable* table = nullptr;  // of the game alone; null: made from the records
    std::unique_ptr<ShotTable> made;
    std::vector<std::int32_t> names;  // the game table's name ids as ids of this table
  };
  QHash<QString, std::int32_t> gameById;
  std::vector<Source> sources;
  std::vector<std::uint32_t> sizes;
  EndShotGrid grid;
  std::int32_t last = -1;
  for (std::size_t i = 0; i < shots.size(); ++i) {
    const ShotRecord& s = shots[i];
    if (last < 0 || _games[std::size_t(last)].id != s.gameId) {
      auto it = gameById.find(s.gameId);
      if (it == gameById.end()) {
        it = gameById.insert(s.gameId, std::int32_t(_games.size()));
        _games.push_back({s.gameId, 0, 0, false});
        sizes.push_back(0);
        // Asked once per game, at its first shot. The pointer is used until the names are
        // renumbered, so the table must live through this constructor.
        const ShotTable* table = tableOf(s.gameId);
        // Only a table of exactly this one game is taken apart.
        if (table && (table->_games.size() != 1 || table->_games.front().id != s.gameId)) table = nullptr;
        sources.push_back({table, nullptr, {}});
      }
      last = *it;
    }
    ++sizes[std::size_t(last)];
    _shots[i].game = last;
    grid.include(s.endNumber, s.shotNumber);
  }
  layOutGames(sizes);

  // Compares shot count, numbers and scores. Names, teams and categories are not compared, so the
  // table has to come from the same version of the data.
  const auto matches = [&](const ShotTable& table, std::span<const std::uint32_t> positions) {
    if (table._shots.size() != positions.size()) return false;
    for (std::size_t k = 0; k < positions.size(); ++k) {
      const Shot& t = table._shots[k];
      const ShotRecord& s = shots[positions[k]];
      if (t.endNumber != s.endNumber || t.shotNumber != s.shotNumber ||
          t.scored != s.scorePercent.has_value() || t.percent != s.scorePercent.value_or(0)) {
        return false;
      }
    }
    return true;
  };
  std::size_t scoredCount = 0;
  for (std::size_t g = 0; g < sources.size(); ++g) {
    Source& source = sources[g];
    const std::span<const std::uint32_t> positions = positionsOf(_games[g]);
    if (!source.table || !matches(*source.table, positions)) {
      // The game's shots may be scattered over the list, while the constructor takes one unbroken
      // run, so they are gathered first. The copies can go afterwards, as the table holds
      // positions and no pointers to records.
      std::vector<ShotRecord> records;
      records.reserve(positions.size());
      for (std::uint32_t p : positions) records.push_back(shots[p]);
      source.made = std::make_unique<ShotTable>(records);
      source.table = source.made.get();
    }
    const ShotTable& table = *source.table;
    source.names.assign(table._names.size(), -1);
    for (std::size_t k = 0; k < positions.size(); ++k) {
      Shot& t = _shots[positions[k]];
      t = table._shots[k];
      // Must follow the copy, which brings the game id 0 of a one-game table. The name and lead
      // ids copied with it are still the game table's own until the two loops below.
      t.game = std::int32_t(g);
      if (t.scored) ++scoredCount;
    }
    _games[g].anyScored = table._games.front().anyScored;
  }
  // Names take their ids in list order, as a table made from the records gives them; the leads
  // are names of the game's own shots, so they have theirs by then.
  for (Shot& t : _shots) {
    if (t.name < 0) continue;
    Source& source = sources[std::size_t(t.game)];
    std::int32_t& id = source.names[std::size_t(t.name)];
    // Looked up once per game and name: if the game table's id 0 is id 5 here, later rows of that
    // game read 5 from `names`.
    if (id < 0) id = intern(source.table->_names[std::size_t(t.name)]);
    t.name = id;
  }
  for (Shot& t : _shots) {
    const std::vector<std::int32_t>& names = sources[std::size_t(t.game)].names;
    // Values below 0 are not name ids and stay as they are.
    if (t.sideLead >= 0) t.sideLead = names[std::size_t(t.sideLead)];
    if (t.nearestLead >= 0) t.nearestLead = names[std::size_t(t.nearestLead)];
  }
  orderScored(scoredCount, grid);
}

// Expects each row's game id to be set and the sizes to add up to the number of rows. Rows of
// games 0, 1, 1, 0 give starts 0 and 2 and the order 0, 3, 1, 2.
void ShotTable::layOutGames(const std::vector<std::uint32_t>& sizes) {
  sizeToWrite(_byGame, _shots.size());
  std::vector<std::uint32_t> next(_games.size());
  std::uint32_t start = 0;
  for (std::size_t g = 0; g < _games.size(); ++g) {
    _games[g].first = next[g] = start;
    _games[g].count = sizes[g];
    start += sizes[g];
  }
  for (std::size_t i = 0; i < _shots.size(); ++i) {
    _byGame[next[std::size_t(_shots[i].game)]++] = std::uint32_t(i);
  }
}

// `scoredCount` must equal the number of scored rows, since the result is sized by it and written
// without a further check.
void ShotTable::orderScored(std::size_t scoredCount, const EndShotGrid& grid) {
  sizeToWrite(_scoredOrder, scoredCount);
  if (const std::optional<std::size_t> cells = grid.cells(_shots.size())) {
    // Counting sort over the (end, shot) cells, visiting positions in list order: stable.
    std::vector<std::uint32_t> starts(*cells + 1, 0);
    KeptVector<std::uint32_t> cellOf;
    sizeToWrite(cellOf, _shots.size());
    for (std::size_t i = 0; i < _shots.size(); ++i) {
      if (!_shots[i].scored) continue;
      // Entries of unscored rows are not written, so the placing loop has to make the same test
      // before reading one.
      cellOf[i] = std::uint32_t(grid.cellOf(_shots[i].endNumber, _shots[i].shotNumber));
      ++starts[cellOf[i] + 1];
    }
    // Counts were stored one cell up, so the sums give each cell's start: counts 2, 0, 1 are held
    // as 0, 2, 0, 1 and become 0, 2, 2, 3.
    for (std::size_t c = 1; c < starts.size(); ++c) starts[c] += starts[c - 1];
    for (std::size_t i = 0; i < _shots.size(); ++i) {
      if (_shots[i].scored) _scoredOrder[starts[cellOf[i]]++] = std::uint32_t(i);
    }
  } else {
    std::size_t k = 0;
    for (std::size_t i = 0; i < _shots.size(); ++i) {
      if (_shots[i].scored) _scoredOrder[k++] = std::uint32_t(i);
    }
    // Positions go in ascending, so a stable sort leaves equal pairs in list order, the same
    // result as the counting sort.
    std::stable_sort(_scoredOrder.begin(), _scoredOrder.end(), [this](std::uint32_t a, std::uint32_t b) {
      const Shot& x = _shots[a];
      const Shot& y = _shots[b];
      if (x.endNumber != y.endNumber) return x.endNumber < y.endNumber;
      return x.shotNumber < y.shotNumber;
    });
  }
}

bool operator==(const ShotTable& a, const ShotTable& b) {
  // Name ids and their order count too: tables with equal names numbered differently are unequal,
  // which is why both constructors number names in list order.
  return a._shots == b._shots && a._games == b._games && a._byGame == b._byGame &&
         a._scoredOrder == b._scoredOrder && a._names == b._names;
}

bool ShotTable::describes(std::span<const ShotRecord> shots) const {
  if (shots.size() != _shots.size()) return false;
  if (shots.empty()) return true;
  const auto agrees = [&](std::size_t i) {
    const Shot& t = _shots[i];
    const ShotRecord& s = shots[i];
    return t.endNumber == s.endNumber && t.shotNumber == s.shotNumber &&
           t.scored == s.scorePercent.has_value() && _games[std::size_t(t.game)].id == s.gameId;
  };
  // A check of constant cost: besides the size it looks at the first, last and middle rows, for
  // 101 shots 0, 100 and 50. It tells lists apart but does not prove that every row agrees.
  return agrees(0) && agrees(shots.size() - 1) && agrees(shots.size() / 2);
}

// The result belongs to `table` or to `built`, so the caller keeps both while using it. A fitting
// table leaves `built` as it was; otherwise its former table is destroyed, along with references
// to it.
const ShotTable& shotTableFor(std::span<const ShotRecord> shots,
                              const std::shared_ptr<const ShotTable>& table,
                              std::unique_ptr<ShotTable>& built) {
  if (table && table->describes(shots)) return *table;
  built = std::make_unique<ShotTable>(shots);
  return *built;
}

}  // namespace brumora
