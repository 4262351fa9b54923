/*
 * Reduces the shots to small delivery records once, then answers filters and tables from those
 * records. The constructor runs attribute, which fills the deliveries, players and id lookups,
 * before buildOptions, which ranks the players and derives the choices. A query goes from
 * filteredShots, which returns delivery indexes, to tableRows, which gathers percents per player
 * and sorts by the stored ranks. A player's index must not change once given out, since
 * deliveries, the key lookup and the cells refer to players by it.
 */
#include "screens/stats/coach/core/coach_shots_model.h"

#include "models/game.h"
#include "models/game_bounds.h"
#include "models/shot_record.h"
#include "models/team.h"
#include "stats/shot_groups.h"
#include "stats/table_attribution.h"
#include "stats/stats_labels.h"

#include <QSet>

#include <algorithm>

namespace brumora {

namespace {

// A player without a number ties with a real 99, and the name then decides.
constexpr std::int64_t kNoNumber = 99;

// Takes the numbers as arguments so that buildOptions can sort on stored ones, while
// comparePlayers resolves them per call.
bool playerOrderLess(const PlayerKey& a, std::optional<std::int64_t> numberA, const PlayerKey& b,
                     std::optional<std::int64_t> numberB) {
  const std::int64_t na = numberA.value_or(kNoNumber);
  const std::int64_t nb = numberB.value_or(kNoNumber);
  if (na != nb) return na < nb;
  // QString's operators compare UTF-16 code units.
  if (a.name != b.name) return a.name < b.name;
  return a.team < b.team;
}

// The turn filter's rule: lower-cased without trimming, so " in" is no in-turn.
std::int8_t turnCodeLoweredUntrimmed(const QString& turn) {
  const QString lowered = turn.toLower();
  if (lowered == u"in") return 0;
  if (lowered == u"out") return 1;
  return -1;
}

// A set, so that rowsOf can test each row's name with one hash lookup.
QSet<QString> sharedNameSet(std::span<const PlayerKey> keys) {
  const QStringList shared = sharedNames(keys);
  return QSet<QString>(shared.begin(), shared.end());
}

}  // namespace

bool comparePlayers(const PlayerKey& a, const PlayerKey& b, std::span<const Team> teams) {
  return playerOrderLess(a, resolvePlayerNumber(a.name, a.team, teams), b,
                         resolvePlayerNumber(b.name, b.team, teams));
}

QString cellText(std::span<const ScoreCell> cells) {
  // Counts and sums are pooled before dividing, so each shot weighs the same: one shot of 100 and
  // three summing to 150 give 250 / 4 = 62.5, not the 75 that averaging the two cell means would
  // give.
  std::int64_t n = 0;
  std::int64_t sum = 0;
  for (const ScoreCell& c : cells) {
    n += c.count;
    sum += c.sum;
  }
  if (n == 0) return QStringLiteral("—");
  return formatPercent(double(sum) / double(n)) + QStringLiteral(" (") + QString::number(n) +
         QLatin1Char(')');
}

QString gameVersusLabel(const Game& game) {
  return game.redTeamName + QStringLiteral(" vs ") + game.yellowTeamName;
}

CoachShotsModel::CoachShotsModel(std::span<const Game> games, std::span<const ShotRecord> shots,
                                 std::span<const Team> teams,
                                 const std::shared_ptr<const ShotTable>& shotTable)
    : _shots(shots), _teams(teams) {
  attribute(games, shotTable);
  buildOptions(games);
}

const ShotRecord& CoachShotsModel::delivery(std::size_t index) const {
  // The index counts deliveries, which skip the markers, so it has to go through the stored shot
  // index to reach the right record.
  return _shots[_deliveries.at(index).shot];
}

std::optional<PlayerKey> CoachShotsModel::playerOf(std::size_t index) const {
  const std::int32_t p = _deliveries.at(index).player;
  if (p < 0) return std::nullopt;
  return _players[std::size_t(p)].key;
}

void CoachShotsModel::attribute(std::span<const Game> games,
                                const std::shared_ptr<const ShotTable>& shotTable) {
  QHash<QString, const Game*> gameById;  // a later game with the same id replaces an earlier one
  for (const Game& g : games) gameById.insert(g.id, &g);

  // Holds the table when shotTableFor has to build one, so it must live as long as the reference
  // below.
  std::unique_ptr<ShotTable> built;
  const ShotTable& table = shotTableFor(_shots, shotTable, built);
  const TeamRoster roster(_teams);
  NamePool names(table);
  TableAttribution attribution(table, _shots, roster, names);
  // Stays -1 for shots of games that are not attributed.
  std::vector<std::int32_t> nameOfShot(table.size(), -1);
  std::vector<const Game*> gameOfGroup(table.games().size(), nullptr);
  for (std::size_t g = 0; g < table.games().size(); ++g) {
    const ShotTable::Game& group = table.games()[g];
    // The slot is the group's position, the same number a row carries in its game field. Groups
    // without a known game get one too, so the game filter can still match their deliveries.
    _gameIdSlots.insert(group.id, std::int32_t(g));
    const Game* game = gameById.value(group.id, nullptr);
    gameOfGroup[g] = game;
    // Without the game there are no team names to attribute to, and its deliveries keep player -1.
    if (game) {
      attribution.attributeGame(group, game->redTeamName, game->yellowTeamName,
                                TableAttribution::Which::deliveries, nameOfShot);
    }
  }

  // Players by attributed name id and team name id: equal ids, equal texts.
  QHash<std::pair<std::int32_t, std::int64_t>, std::int32_t> playerOfName;
  // Equal team names share a slot across games, so a player met in several games for one team is a
  // single entry, while the same name under another team is a second one.
  QHash<QString, std::int32_t> teamSlots;
  _deliveries.reserve(_shots.size());
  const ShotTable::Shots& rows = table.shots();
  for (std::size_t i = 0; i < _shots.size(); ++i) {
    // Rows run parallel to the input shots, so one index serves both.
    const ShotTable::Shot& t = rows[i];
    if (t.shotNumber <= 0) continue;  // power-play markers
    const ShotRecord& shot = _shots[i];
    Delivery d;
    d.shot = std::uint32_t(i);
    d.gameIdSlot = t.game;
    d.endNumber = t.endNumber;
    d.difficulty = shot.difficulty;
    d.turn = turnCodeLoweredUntrimmed(shot.turn);
    d.category = t.category;
    d.scored = t.scored;
    d.percent = t.percent;
    // A delivery whose game is unknown skips this block but is still stored below; it can pass
    // filters that name no player.
    if (const Game* game = gameOfGroup[std::size_t(t.game)]) {
      const QString& teamName = t.red ? game->redTeamName : game->yellowTeamName;
      auto slot = teamSlots.find(teamName);
      if (slot == teamSlots.end()) slot = teamSlots.insert(teamName, std::int32_t(teamSlots.size()));
      const auto nameKey = std::make_pair(nameOfShot[i], std::int64_t(*slot));
      auto it = playerOfName.find(nameKey);
      if (it == playerOfName.end()) {
        PlayerKey key{names.name(nameOfShot[i]), teamName};
        const auto number = roster.playerNumber(key.name, key.team);
        // The entry takes a copy of the key because the next statement moves from it. The rank is
        // set later, in buildOptions.
        _players.push_back({key, number, 0});
        _playerByKey.insert(std::move(key), std::int32_t(_players.size() - 1));
        it = playerOfName.insert(nameKey, std::int32_t(_players.size() - 1));
      }
      d.player = *it;
    }
    _deliveries.push_back(d);
  }
}

void CoachShotsModel::buildOptions(std::span<const Game> games) {
  // Sorts indexes and leaves _players in place, because deliveries already hold positions in it.
  std::vector<std::uint32_t> order(_players.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = std::uint32_t(i);
  std::sort(order.begin(), order.end(), [this](std::uint32_t a, std::uint32_t b) {
    return playerOrderLess(_players[a].key, _players[a].number, _players[b].key, _players[b].number);
  });
  // Inverts the order: if order[0] is 4, player 4 gets rank 0.
  for (std::size_t r = 0; r < order.size(); ++r) _players[order[r]].rank = std::uint32_t(r);
  // Only key and label are used here, so no cells are passed.
  for (const CoachTableRow& row : rowsOf(order, nullptr)) _playerOptions.append({row.key, row.label});

  for (const Delivery& d : _deliveries) {
    _difficulties.push_back(d.difficulty);
    // An end beyond what a game holds is kept in the table but offered as no filter.
    if (isDrawnEnd(d.endNumber)) _ends.push_back(d.endNumber);
  }
  for (auto* values : {&_difficulties, &_ends}) {
    // std::unique drops only neighbouring duplicates, so sorting must come first: ends 3, 1, 3
    // become 1, 3.
    std::sort(values->begin(), values->end());
    values->erase(std::unique(values->begin(), values->end()), values->end());
  }

  if (games.size() >= 2) {
    for (const Game& g : games) _gameOptions.append({g.id, gameVersusLabel(g)});
  }
}

std::vector<std::uint32_t> CoachShotsModel::filteredShots(const CoachFilters& filters) const {
  // A value no delivery holds lets nothing through.
  std::int32_t gameSlot = -1;
  if (filters.gameId) gameSlot = _gameIdSlots.value(*filters.gameId, -2);
  std::int8_t turn = -1;
  if (filters.turn) {
    turn = turnCodeLoweredUntrimmed(*filters.turn);
    // -1 is the code of deliveries whose turn is neither in nor out, so an unrecognised filter
    // value needs a code that no delivery has.
    if (turn < 0) turn = -2;
  }
  std::int32_t player = -1;
  // -2 for the same reason: -1 would match the deliveries without a player.
  if (filters.player) player = _playerByKey.value(*filters.player, -2);

  std::vector<std::uint32_t> passed;
  passed.reserve(_deliveries.size());
  for (std::size_t i = 0; i < _deliveries.size(); ++i) {
    const Delivery& d = _deliveries[i];
    if (filters.gameId && d.gameIdSlot != gameSlot) continue;
    if (filters.end && d.endNumber != *filters.end) continue;
    if (filters.turn && d.turn != turn) continue;
    if (filters.difficulty && d.difficulty != *filters.difficulty) continue;
    if (filters.player && d.player != player) continue;
    // Indexes come out ascending, in list order, and point into the deliveries, not the shots.
    passed.push_back(std::uint32_t(i));
  }
  return passed;
}

QList<CoachTableRow> CoachShotsModel::tableRows(std::span<const std::uint32_t> deliveries) const {
  // One slot per known player, indexed like _players, so no lookup by key is needed while adding
  // up.
  std::vector<ShotTypeCells> cells(_players.size());
  std::vector<bool> met(_players.size(), false);
  std::vector<std::uint32_t> players;
  for (std::uint32_t index : deliveries) {
    const Delivery& d = _deliveries.at(index);
    if (d.player < 0) continue;
    const auto p = std::size_t(d.player);
    // Marked before the scored test, so a player whose deliveries are all unscored still gets a
    // row, with empty cells.
    if (!met[p]) {
      met[p] = true;
      players.push_back(std::uint32_t(p));
    }
    // The category is used as an array index, so -1 must be kept out.
    if (d.scored && d.category >= 0) cells[p].cells[std::size_t(d.category)].add(d.percent);
  }
  std::sort(players.begin(), players.end(),
            [this](std::uint32_t a, std::uint32_t b) { return _players[a].rank < _players[b].rank; });
  return rowsOf(players, &cells);
}

QList<CoachTableRow> CoachShotsModel::rowsOf(std::span<const std::uint32_t> players,
                                             const std::vector<ShotTypeCells>* cells) const {
  std::vector<PlayerKey> keys;
  keys.reserve(players.size());
  for (std::uint32_t p : players) keys.push_back(_players[p].key);
  // Names count as shared only among the players listed here. A label can therefore carry the team
  // in the options yet not in a filtered table where the namesake has no delivery.
  const QSet<QString> shared = sharedNameSet(keys);

  QList<CoachTableRow> rows;
  rows.reserve(qsizetype(players.size()));
  for (std::uint32_t p : players) {
    const PlayerEntry& e = _players[p];
    QString label = playerLabel(e.key, _teams, shared.contains(e.key.name));
    // The cells are looked up by player index, not by row position.
    rows.append({e.key, std::move(label), cells ? (*cells)[p] : ShotTypeCells{}});
  }
  return rows;
}

}  // namespace brumora
