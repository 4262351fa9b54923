#pragma once
// Every team of a tournament with its games, record and mean shot percent; a team with percents
// opens the statistics menu narrowed to its games and shots.
#include "models/game.h"
#include "models/shot_record.h"
#include "models/team.h"
#include "models/tournament.h"
#include "stats/coach_analytics_inputs.h"
#include "widgets/stats_page.h"
#include "screens/tournament/core/tournament_data.h"

#include <QList>

#include <functional>
#include <vector>

namespace brumora {

struct ScreenOpeners;

class AppNavigator;
class SnackBars;
class TournamentPill;

// One team: "My team" for the tracked one, the name, games and record, and the percent pill.
class TournamentTeamSummaryCard : public QWidget {
  Q_OBJECT
 public:
  TournamentTeamSummaryCard(TournamentTeamSummary summary, std::function<void()> onTap,
                            QWidget* parent = nullptr);
  [[nodiscard]] const TournamentTeamSummary& summary() const { return _summary; }
  [[nodiscard]] bool isTappable() const { return static_cast<bool>(_onTap); }
  [[nodiscard]] QString subtitle() const;
  [[nodiscard]] TournamentPill* percentBadge() const { return _badge; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TournamentTeamSummary _summary;
  std::function<void()> _onTap;
  TournamentPill* _badge = nullptr;
};

struct TournamentTeamsStatsParams {
  Tournament tournament{};
  std::vector<Game> games{};
  std::vector<ShotRecord> shots{};
  TournamentScoreMap scores{};
  std::vector<Team> teams{};
  // A blank end hands the hammer over (the tournament's discipline).
  bool blankTransfersHammer = false;
  // How coach analytics reads the tournament store's end scores.
  CoachAnalyticsDeps coach{};
  // The tournament's store, which a team's statistics menu follows; none: it keeps its data.
  StatsMenuSource source{};
  // How a team's statistics menu opens; none: it does not. Must outlive the screen.
  const ScreenOpeners* openers = nullptr;
};

class TournamentTeamsStatsScreen : public StatsPage {
  Q_OBJECT
 public:
  static constexpr const char* kRouteName = "tournament/teams";

  // `navigator` and `snackBars` must outlive the screen.
  TournamentTeamsStatsScreen(TournamentTeamsStatsParams params, AppNavigator& navigator,
                             SnackBars& snackBars, QWidget* parent = nullptr);
  [[nodiscard]] const QList<TournamentTeamSummaryCard*>& cards() const { return _cards; }
  [[nodiscard]] const TournamentTeamsStatsParams& params() const { return _params; }

 private:
  // Pushes the statistics menu for one team.
  void _openTeam(const QString& teamName);

  TournamentTeamsStatsParams _params;
  AppNavigator& _navigator;
  SnackBars& _snackBars;
  QList<TournamentTeamSummaryCard*> _cards;
};

}  // namespace brumora
