#pragma once

// A tracked team's statistics across the menu's games, usually a tournament's: its overall
// percent, its mean per game, its players and, when the menu has the tournament's shots, its
// games as tiles that open to each game's statistics.

#include "screens/stats/core/stats_inputs.h"
#include "screens/stats/core/tournament_figures.h"
#include "screens/stats/stats_widgets.h"
#include "widgets/stats_page.h"

#include <optional>

namespace brumora {

class ElidedLabel;
class PercentPill;
class PlayerStatsTable;
class TournamentGamesChart;
class TournamentGamesSection;

// The team name in bold and, at the right, its mean percent on a pill.
class TournamentTeamOverallCard : public StatsCard {
  Q_OBJECT

 public:
  TournamentTeamOverallCard(const QString& teamName, std::optional<double> percent,
                            QWidget* parent = nullptr);
  [[nodiscard]] PercentPill* pill() const { return _pill; }

 private:
  PercentPill* _pill;
};

class TournamentStatsScreen : public StatsPage {
  Q_OBJECT

 public:
  explicit TournamentStatsScreen(TournamentStatsInputs inputs, QWidget* parent = nullptr);
  [[nodiscard]] const TournamentStatsInputs& inputs() const { return _inputs; }
  [[nodiscard]] const TournamentStatsFigures& figures() const { return _figures; }

  // All null while the team has no rows ("No recorded shots yet"); the section is null too
  // without the tournament's shots.
  [[nodiscard]] TournamentTeamOverallCard* overallCard() const { return _overall; }
  [[nodiscard]] TournamentGamesChart* gamesChart() const { return _chart; }
  [[nodiscard]] PlayerStatsTable* playersTable() const { return _players; }
  [[nodiscard]] TournamentGamesSection* gamesSection() const { return _games; }

 private:
  void rebuild();

  // Never changed: the rows and the tiles point into its shots.
  const TournamentStatsInputs _inputs;
  TournamentStatsFigures _figures;
  TournamentTeamOverallCard* _overall = nullptr;
  TournamentGamesChart* _chart = nullptr;
  PlayerStatsTable* _players = nullptr;
  TournamentGamesSection* _games = nullptr;
};

}  // namespace brumora
