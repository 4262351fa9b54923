#include "stats/shot_table.h"

#include "models/shot_record.h"
#include "stats/shot_categories.h"
#include "stats/shot_groups.h"

#include <algorithm>
#include <utility>

namespace brumora {

namespace {

// One side of one end of a game: its shot numbers above 0, sorted, and its first named shot 1 or 2.
struct Side {
  std::int64_t endNumber = 0;
  bool red = false;
  std::vector<std::int64_t> numbers;
  std::int32_t lead = -1;
};

}  // namespace

void ShotTable::indexGame(const Game& game) {
  const std::span<const std::uint32_t> positions = positionsOf(game);
  // Games have a few dozen ends: a list searched from the last side found is enough, with a map
  // for games of many more.
  std::vector<Side> sides;
  QHash<std::pair<std::int64_t, bool>, std::uint32_t> sideByKey;
  std::vector<std::uint32_t> sideOf(positions.size());
  std::uint32_t last[2] = {~0u, ~0u};
  for (std::size_t i = 0; i < positions.size(); ++i) {
    const Shot& s = _shots[positions[i]];
    std::uint32_t& slot = last[s.red];
    if (slot == ~0u || sides[slot].endNumber != s.endNumber) {
      const auto key = std::make_pair(s.endNumber, s.red);
      auto it = sideByKey.find(key);
      if (it == sideByKey.end()) {
        it = sideByKey.insert(key, std::uint32_t(sides.size()));
        sides.push_back({s.endNumber, s.red, {}, -1});
      }
      slot = *it;
    }
    sideOf[i] = slot;
    Side& side = sides[slot];
    if (s.shotNumber > 0) side.numbers.push_back(s.shotNumber);
    if (side.lead < 0 && (s.shotNumber == 1 || s.shotNumber == 2) && s.name >= 0) side.lead = s.name;
  }
  for (Side& side : sides) {
    if (!std::is_sorted(side.numbers.begin(), side.numbers.end())) {
      std::sort(side.numbers.begin(), side.numbers.end());
    }
  }
  std::vector<std::uint32_t> namedFirstStones;
  for (std::uint32_t p : positions) {
    const Shot& s = _shots[p];
    if ((s.shotNumber == 1 || s.shotNumber == 2) && s.name >= 0) namedFirstStones.push_back(p);
  }
  for (std::size_t i = 0; i < positions.size(); ++i) {
    Shot& s = _shots[positions[i]];
    const Side& side = sides[sideOf[i]];
    s.sideLead = side.lead;
    if (s.shotNumber > 0) {
      const auto it = std::lower_bound(side.numbers.begin(), side.numbers.end(), s.shotNumber);
      s.throwingIndex = std::int32_t(it - side.numbers.begin());
    }
    if ((s.shotNumber != 9 && s.shotNumber != 10) || s.sideLead >= 0) continue;
    if (s.team < 0) {
      s.nearestLead = kAskRecords;
      continue;
    }
    const Shot* before = nullptr;
    const Shot* after = nullptr;
    for (std::uint32_t p : namedFirstStones) {
      const Shot& f = _shots[p];
      if (f.team != s.team || f.endNumber == s.endNumber) continue;
      if (f.endNumber < s.endNumber) {
        if (before == nullptr || f.endNumber > before->endNumber) before = &f;
      } else if (after == nullptr || f.endNumber < after->endNumber) {
        after = &f;
      }
    }
    const Shot* found = before != nullptr ? before : after;
    s.nearestLead = found ? found->name : -1;
  }
}

ShotTable::ShotTable(std::span<const ShotRecord> shots) {
  _shots.resize(shots.size());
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
    t.team = t.red ? 0 : s.team == u"yellow" ? 1 : -1;
    t.scored = s.scorePercent.has_value();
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
      if (!trimmed.isEmpty()) {
        auto it = _nameIds.find(trimmed);
        if (it == _nameIds.end()) {
          it = _nameIds.insert(trimmed, std::int32_t(_names.size()));
          _names.push_back(trimmed);
        }
        t.name = *it;
      }
    }
    grid.include(s.endNumber, s.shotNumber);
  }

  _byGame.resize(shots.size());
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

  for (const Game& game : _games) indexGame(game);

  _scoredOrder.resize(scoredCount);
  if (const std::optional<std::size_t> cells = grid.cells(shots.size())) {
    // Counting sort over the (end, shot) cells, visiting positions in list order: stable.
    std::vector<std::uint32_t> starts(*cells + 1, 0);
    std::vector<std::uint32_t> cellOf(_shots.size());
    for (std::size_t i = 0; i < _shots.size(); ++i) {
      if (!_shots[i].scored) continue;
      cellOf[i] = std::uint32_t(grid.cellOf(_shots[i].endNumber, _shots[i].shotNumber));
      ++starts[cellOf[i] + 1];
    }
    for (std::size_t c = 1; c < starts.size(); ++c) starts[c] += starts[c - 1];
    for (std::size_t i = 0; i < _shots.size(); ++i) {
      if (_shots[i].scored) _scoredOrder[starts[cellOf[i]]++] = std::uint32_t(i);
    }
  } else {
    std::size_t k = 0;
    for (std::size_t i = 0; i < _shots.size(); ++i) {
      if (_shots[i].scored) _scoredOrder[k++] = std::uint32_t(i);
    }
    std::stable_sort(_scoredOrder.begin(), _scoredOrder.end(), [this](std::uint32_t a, std::uint32_t b) {
      const Shot& x = _shots[a];
      const Shot& y = _shots[b];
      if (x.endNumber != y.endNumber) return x.endNumber < y.endNumber;
      return x.shotNumber < y.shotNumber;
    });
  }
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
  return agrees(0) && agrees(shots.size() - 1) && agrees(shots.size() / 2);
}

const ShotTable& shotTableFor(std::span<const ShotRecord> shots,
                              const std::shared_ptr<const ShotTable>& table,
                              std::unique_ptr<ShotTable>& built) {
  if (table && table->describes(shots)) return *table;
  built = std::make_unique<ShotTable>(shots);
  return *built;
}

}  // namespace brumora
