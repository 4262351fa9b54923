/*
 * Turns a module's inputs into player rows, and rows and shots into the means, colours and texts a
 * screen shows. Rows come first, either taken ready-made or built over a shot table, because the
 * body, difficulty and turn figures are all derived from them. The end chart is the exception: it
 * is worked out from the shots alone. Both sides of that chart share one list of ends, and each
 * value refers to an end by its position in that list.
 */
#include "screens/stats/core/module_figures.h"

#include "models/curling_stone_colors.h"
#include "models/game_bounds.h"
#include "screens/stats/core/stats_cells.h"
#include "stats/player_attribution.h"
#include "stats/player_stats_rows.h"
#include "stats/shot_table.h"
#include "stats/stats_primitives.h"

#include <QSet>

#include <algorithm>

namespace brumora {

QList<PlayerGameStatsRow> moduleStatsRows(const StatsModuleInputs& inputs) {
  if (inputs.rows) return *inputs.rows;
  // Owns the table if shotTableFor has to make one. It is declared out here so that such a table
  // lives until the rows are built.
  std::unique_ptr<ShotTable> built;
  const ShotTable& table = shotTableFor(inputs.shots, inputs.shotTable, built);
  if (inputs.games.size() == 1) {
    return buildGameStatsRows(inputs.redTeamName, table, inputs.shots, inputs.teams,
                              inputs.yellowTeamName);
  }
  return buildTournamentPlayerStatsRows(inputs.games, table, inputs.shots, inputs.teams);
}

// The menu and its rows go into one shared block, so whoever holds the rows also holds the shots
// they point into.
std::shared_ptr<const QList<PlayerGameStatsRow>> menuModuleRows(
    std::shared_ptr<const StatsMenuInputs> menu, const ShotTable& table) {
  struct Held {
    std::shared_ptr<const StatsMenuInputs> menu;
    QList<PlayerGameStatsRow> rows;
  };
  auto held = std::make_shared<Held>();
  held->menu = std::move(menu);
  // The parameter is empty after the move above, so the menu is read through the block from here
  // on.
  const StatsMenuInputs& m = *held->menu;
  const ModuleTeamNames names = moduleTeamNames(m);
  held->rows = m.games.size() == 1
                   ? buildGameStatsRows(names.red, table, m.shots, m.teams, names.yellow)
                   : buildTournamentPlayerStatsRows(m.games, table, m.shots, m.teams);
  // Aliasing pointer: it points at the rows but counts references on the whole block, so the last
  // copy to go frees rows and menu together.
  return std::shared_ptr<const QList<PlayerGameStatsRow>>(held, &held->rows);
}

SideColors statsSideColors(std::span<const Game> games) {
  if (games.empty()) return {};
  return {CurlingStoneColors::getColor(games.front().team1Color),
          CurlingStoneColors::getColor(games.front().team2Color)};
}

namespace {

// Gives each mean its place in `ends`, which must be ascending and contain every end in `means`:
// for an absent end the binary search would answer the place of the next larger one. With ends {1,
// 2, 4}, a mean for end 4 gets index 2.
std::vector<EndChartValue> sideValues(const QList<EndPercent>& means,
                                      const std::vector<std::int64_t>& ends) {
  std::vector<EndChartValue> values;
  values.reserve(std::size_t(means.size()));
  for (const EndPercent& m : means) {
    const auto at = std::lower_bound(ends.begin(), ends.end(), m.endNumber);
    values.push_back({int(at - ends.begin()), m.percent, formatPercent(m.percent)});
  }
  // Sorted here, so the result does not depend on the order in which the means arrive.
  std::sort(values.begin(), values.end(),
            [](const EndChartValue& a, const EndChartValue& b) { return a.index < b.index; });
  return values;
}

}  // namespace

EndChartData endChartData(std::span<const ShotRecord> shots) {
  // The chart has a place for each end a game can hold, at most: shots of other end numbers
  // are kept, never drawn.
  const auto drawn = [](QList<EndPercent> means) {
    means.removeIf([](const EndPercent& m) { return !isDrawnEnd(m.endNumber); });
    return means;
  };
  const QList<EndPercent> red = drawn(averagePercentByEndForTeam(shots, QStringLiteral("red")));
  const QList<EndPercent> yellow = drawn(averagePercentByEndForTeam(shots, QStringLiteral("yellow")));
  EndChartData data;
  // The ends of both sides are merged: red {1, 2, 4} and yellow {2, 3} become {1, 2, 3, 4}. The
  // sort must come first, since unique drops only neighbouring repeats.
  for (const EndPercent& m : red) data.endNumbers.push_back(m.endNumber);
  for (const EndPercent& m : yellow) data.endNumbers.push_back(m.endNumber);
  std::sort(data.endNumbers.begin(), data.endNumbers.end());
  data.endNumbers.erase(std::unique(data.endNumbers.begin(), data.endNumbers.end()),
                        data.endNumbers.end());
  for (std::int64_t end : data.endNumbers) data.endLabels.append(QString::number(end));
  // Positions are taken only once the merged list is final. A side without a mean for an end
  // simply has no entry with that index.
  data.red = sideValues(red, data.endNumbers);
  data.yellow = sideValues(yellow, data.endNumbers);
  return data;
}

GameStatsBodyFigures gameStatsBodyFigures(std::span<const ShotRecord> shots,
                                          const QList<PlayerGameStatsRow>& rows,
                                          const QString& redTeamName,
                                          const QString& yellowTeamName) {
  GameStatsBodyFigures figures;
  // Pointers into `shots`, used only during this call, so that no record is copied for the
  // averages.
  std::vector<const ShotRecord*> redShots;
  std::vector<const ShotRecord*> yellowShots;
  for (const ShotRecord& s : shots) {
    if (!s.scorePercent) continue;
    // A shot whose team is neither "red" nor "yellow" counts for neither side.
    if (s.team == u"red") redShots.push_back(&s);
    if (s.team == u"yellow") yellowShots.push_back(&s);
  }
  figures.redPercent = averageScore(std::span<const ShotRecord* const>(redShots));
  figures.yellowPercent = averageScore(std::span<const ShotRecord* const>(yellowShots));
  for (const PlayerGameStatsRow& row : rows) {
    // Two separate tests, not an either-or: if both sides bear the same name, a row goes into both
    // lists. A row of some other team goes into neither.
    if (row.teamName == redTeamName) figures.redRows.append(row);
    if (row.teamName == yellowTeamName) figures.yellowRows.append(row);
  }
  figures.chart = endChartData(shots);
  return figures;
}

StatsScreenFigures statsScreenFigures(const StatsModuleInputs& inputs) {
  StatsScreenFigures figures;
  figures.rows = moduleStatsRows(inputs);
  figures.colors = statsSideColors(inputs.games);
  // Without rows the body keeps its defaults, so there are no percentages and the chart is empty,
  // even if the inputs hold shots.
  if (!figures.rows.isEmpty()) {
    figures.body = gameStatsBodyFigures(inputs.shots, figures.rows, inputs.redTeamName,
                                        inputs.yellowTeamName);
  }
  return figures;
}

namespace {

// The names that sharedNames picks out of the name and team pairs, as a set because the caller
// asks once per column.
QSet<QString> sharedNameSet(const QList<PlayerGameStatsRow>& rows) {
  QList<PlayerKey> keys;
  keys.reserve(rows.size());
  for (const PlayerGameStatsRow& row : rows) keys.append({row.playerName, row.teamName});
  const QStringList shared = sharedNames(keys);
  return QSet<QString>(shared.begin(), shared.end());
}

}  // namespace

DifficultyTableFigures difficultyTableFigures(const QList<PlayerGameStatsRow>& rows) {
  DifficultyTableFigures figures;
  const QSet<QString> shared = sharedNameSet(rows);
  for (const PlayerGameStatsRow& row : rows) {
    figures.headers.append(headerLabel(row, shared.contains(row.playerName)));
    const DifficultyCells cells = difficultyBreakdown(row);
    // Each row adds one text to each difficulty's list, even for an empty cell, so position i
    // means the same player in the headers and in every list. The breakdown must not have more
    // cells than the four lists here.
    for (std::size_t d = 0; d < cells.cells.size(); ++d) {
      figures.cells[d].append(cellText(cells.cells[d]));
    }
  }
  return figures;
}

std::vector<TurnCardFigures> turnCardFigures(const QList<PlayerGameStatsRow>& rows) {
  std::vector<TurnCardFigures> cards;
  cards.reserve(std::size_t(rows.size()));
  for (const PlayerGameStatsRow& row : rows) {
    TurnCardFigures card{.playerName = row.playerName, .teamName = row.teamName};
    const TurnCells cells = turnBreakdown(row);
    for (ShotCategory c : kShotCategories) {
      // The index order turns round: the breakdown is read by turn and then category, the card is
      // filled by category and then turn.
      for (Turn t : kTurns) card.cells[indexOf(c)][indexOf(t)] = cellText(cells[t][c]);
    }
    cards.push_back(std::move(card));
  }
  return cards;
}

}  // namespace brumora
