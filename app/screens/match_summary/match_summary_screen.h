#pragma once

#include "discipline/discipline.h"
#include "models/end_score.h"
#include "models/game.h"
#include "models/shot_record.h"
#include "models/team.h"
#include "openers/summary_request.h"
#include "screens/match_summary/core/match_summary_data.h"
#include "screens/match_summary/core/summary_snapshot.h"
#include "widgets/stats_page.h"
#include "ui/route_future.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QToolButton;

namespace brumora {

class AppNavigator;
class BottomActions;
class GameStore;
class LocalStorage;
class PageRoute;
class ScoreboardSection;
class ShareService;
class SnackBars;
class TeamStatsSection;
class VictoryHeader;

// The end of a game: the result, the scoreboard, the two sides compared, and review,
// statistics, edit, share and finish. Closing it by "Finish & Exit" gives the game it holds.
class MatchSummaryScreen : public StatsPage {
  Q_OBJECT

 public:
  MatchSummaryScreen(MatchSummaryInputs inputs, MatchSummaryEnv env, QWidget* parent = nullptr);

  // Pushes the summary as a page of `env.navigator`; completes with the game on "Finish & Exit",
  // with none when left by the back action. std::logic_error without a navigator.
  static RouteFuture<Game> open(MatchSummaryInputs inputs, MatchSummaryEnv env);
  // The summary's page route, for an opener that puts it in its own place (pushReplacement).
  [[nodiscard]] static std::unique_ptr<PageRoute> route(MatchSummaryInputs inputs,
                                                        MatchSummaryEnv env);
  // The route name of the summary and of the pages it pushes.
  static constexpr const char* kRoute = "matchSummary";
  static constexpr const char* kReviewRoute = kGameReviewRoute;

  [[nodiscard]] const Discipline& discipline() const { return _discipline; }
  [[nodiscard]] const Game& game() const { return _game; }
  [[nodiscard]] const std::vector<ShotRecord>& shots() const { return *_shots; }
  [[nodiscard]] const std::vector<Team>& teams() const { return _teams; }
  [[nodiscard]] const std::vector<EndScore>& endScores() const { return _endScores; }
  [[nodiscard]] const MatchSummaryData& data() const { return _data; }
  [[nodiscard]] bool isLoading() const { return _loading; }
  [[nodiscard]] bool isSharing() const { return _sharing; }

  [[nodiscard]] QToolButton* editAction() const { return _editAction; }
  // None while loading.
  [[nodiscard]] VictoryHeader* victoryHeader() const { return _header; }
  [[nodiscard]] ScoreboardSection* scoreboardSection() const { return _scoreboard; }
  [[nodiscard]] TeamStatsSection* teamStatsSection() const { return _teamStats; }
  [[nodiscard]] BottomActions* bottomActions() const { return _actions; }
  [[nodiscard]] QWidget* progressIndicator() const { return _progress; }

 private:
  QCoro::Task<> _openReview();
  void _openStats();
  QCoro::Task<> _shareSummary();
  QCoro::Task<> _editGame();
  void _finishAndExit();
  void _showUnavailable();
  void _compute();
  void _loadMissingData();
  // Reads the game again; an error keeps what is held and says why.
  void _reload(const std::vector<Team>& teams);
  void rebuild();
  void _showError(const QString& what, const std::exception& error);
  [[nodiscard]] std::shared_ptr<GameStore> store() const;
  // The discipline's review of the game, where no builder was given.
  [[nodiscard]] QWidget* gameReview(const SummaryReviewArgs& args) const;

  const bool _isSandbox;
  const Discipline _discipline;
  SummaryReviewBuilder _reviewBuilder;
  MatchSummaryEnv _env;

  Game _game;
  std::shared_ptr<std::vector<ShotRecord>> _shots;
  std::vector<Team> _teams;
  std::vector<EndScore> _endScores;
  MatchSummaryData _data;
  bool _loading = false;
  bool _sharing = false;

  QToolButton* _editAction = nullptr;
  VictoryHeader* _header = nullptr;
  ScoreboardSection* _scoreboard = nullptr;
  TeamStatsSection* _teamStats = nullptr;
  BottomActions* _actions = nullptr;
  QWidget* _progress = nullptr;
};

}  // namespace brumora
