#pragma once
// One tournament: its facts and the tracked team's record, its games newest first, and the
// button that starts a new game in it. Classic and mixed-doubles tournaments differ by their
// roster (DisciplineTeams) and the store they are read from.
#include "models/discipline_teams.h"
#include "models/dm_guard_placement.h"
#include "models/dm_team.h"
#include "models/game.h"
#include "models/team.h"
#include "models/tournament.h"
#include "screens/tournament/core/tournament_data.h"
#include "screens/tournament/tournament_export_action.h"
#include "screens/tournament/tournament_game_list.h"

#include <QList>
#include <QSet>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace brumora {

class AppNavigator;
class BusyIndicator;
class ElidedLabel;
class ExportService;
class GameStore;
class PaintedRowList;
class StoreChangeBatch;
struct ScreenOpeners;
class ShareService;
class SnackBars;
class TournamentEmptyView;
class TournamentHeroHeader;
class TournamentPill;

// What the new-game sheet is opened with.
struct TournamentNewGameRequest {
  std::vector<Team> classicTeams{};
  std::vector<DmTeam> dmTeams{};
  // The tournament's discipline: the sheet's teams and ends follow it.
  Discipline discipline{};
  double defaultButtonRadiusFeet = 1.6;
  QString defaultTeam1Color{};
  QString defaultTeam2Color{};
};

// What the sheet answers when a game is to be started.
struct TournamentNewGameChoice {
  QString team1Name{};
  QString team2Name{};
  QString team1Color = QStringLiteral("red");
  QString team2Color = QStringLiteral("yellow");
  std::int64_t ends = 8;
  QString hammerColor = QStringLiteral("yellow");
  double buttonRadiusFeet = 1.6;
};

// The pages of other screens the tournament screen opens. Each completes when the page it opened
// has closed (the screen then reads its games again). An empty hook takes its default. The game
// hooks open over the tournament's store: whoever opens the screen binds them to it.
struct TournamentScreenHooks {
  // The new-game sheet; none when it was closed. Default: a "coming later" notice, no game.
  std::function<QCoro::Task<std::optional<TournamentNewGameChoice>>(TournamentNewGameRequest)>
      newGameSheet{};
  // The mixed-doubles guard placement; none when cancelled. Default: point2Below.
  std::function<QCoro::Task<std::optional<DmGuardPlacement>>(QString hammerColor)> chooseDmGuard{};
  // A stored game: a completed one on its summary, any other live. Default: openLive.
  std::function<QCoro::Task<>(Game game, std::vector<Team> teams)> openGame{};
  // The match summary of a completed game. Default: as openGame.
  std::function<QCoro::Task<>(Game game, std::vector<Team> teams)> openSummary{};
  // The live screen of a game (one just created, too). Default: the classic GameScreen with 16
  // shots an end; for mixed doubles a "coming later" notice.
  std::function<QCoro::Task<>(Game game, std::vector<Team> teams)> openLive{};
};

struct TournamentScreenDeps {
  AppNavigator* navigator = nullptr;  // required
  SnackBars* snackBars = nullptr;     // required
  // The store of the tournament's discipline; required (std::logic_error without it).
  GameStore* store = nullptr;
  // Export: the service (or a replacement of its exportTournament) and the share sheet, looked up
  // when a file is ready.
  ExportService* exportService = nullptr;
  ExportTournamentFn exportTournament{};
  std::function<ShareService*()> share{};
  TournamentScreenHooks hooks{};
  // How a game's live screen, review and statistics open; none: they do not. Must outlive the
  // screen.
  const ScreenOpeners* openers = nullptr;
};

class TournamentScreen final : public QWidget {
  Q_OBJECT
 public:
  static constexpr const char* kRouteName = "tournament";
  static constexpr const char* kDmRouteName = "dmTournament";

  // The tournament of `deps.store`'s discipline, between the teams of `roster` (of the same
  // discipline).
  TournamentScreen(Tournament tournament, DisciplineTeams roster, std::optional<std::vector<Game>> games,
                   TournamentScreenDeps deps, QWidget* parent = nullptr);
  ~TournamentScreen() override;
  // Pushes the screen as a page of deps.navigator (route kRouteName, mixed doubles kDmRouteName).
  static TournamentScreen* push(Tournament tournament, DisciplineTeams roster,
                                std::optional<std::vector<Game>> games, TournamentScreenDeps deps);

  [[nodiscard]] bool isDm() const { return _discipline.isMixedDoubles(); }
  [[nodiscard]] const Tournament& tournament() const { return _tournament; }
  [[nodiscard]] const std::vector<Game>& games() const { return _games; }
  [[nodiscard]] bool isLoading() const { return _loading; }
  [[nodiscard]] const TournamentScoreMap& gameScores() const { return _gameScores; }
  [[nodiscard]] std::optional<std::int64_t> trackedWins() const { return _trackedWins; }
  [[nodiscard]] std::optional<std::int64_t> trackedLosses() const { return _trackedLosses; }
  [[nodiscard]] std::optional<std::int64_t> trackedAvgPercent() const { return _trackedAvgPercent; }

  [[nodiscard]] QString title() const;
  [[nodiscard]] QToolButton* backButton() const { return _back; }
  [[nodiscard]] QToolButton* exportButton() const { return _export; }
  [[nodiscard]] QPushButton* newGameButton() const { return _fab; }
  [[nodiscard]] BusyIndicator* progress() const { return _progress; }
  [[nodiscard]] TournamentHeroHeader* header() const { return _header; }
  // The games' cards: one painted list, its rows those of the model.
  [[nodiscard]] PaintedRowList* gameList() const { return _list; }
  [[nodiscard]] const TournamentGameModel& gameRows() const { return _gameModel; }
  [[nodiscard]] const TournamentGamePainter& gamePainter() const { return _gamePainter; }
  [[nodiscard]] TournamentEmptyView* emptyView() const { return _empty; }

  [[nodiscard]] const DisciplineTeams& roster() const { return _roster; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // What store writes changed since they were last taken in: the ids of the games whose records,
  // end scores or shots were written, or that everything must be read again.
  struct PendingChanges {
    bool all = false;
    bool header = false;
    QSet<QString> games;
    QSet<QString> endScores;
    QSet<QString> shots;
  };

  // The screen's operations.
  QCoro::Task<> _load();
  QCoro::Task<> _openGame(Game game);
  QCoro::Task<> _openGameSummary(Game game);
  QCoro::Task<> _openGameReplay(Game game);
  QCoro::Task<> _openGameStats(Game game);
  QCoro::Task<> _deleteGame(Game game);
  QCoro::Task<> _openTournamentStats();
  QCoro::Task<> _changeTrackedTeam();
  QCoro::Task<> _createTournamentGame();
  QCoro::Task<> _exportTournament();

  void _buildContent();
  void _rebuild();
  void _gameButton(int row, int button);
  // What a write of the store means here: the games, their scores and the tracked team's
  // accuracy read again for the records it wrote, the tournament itself when it was written.
  void _storeChanged(const StoreChangeBatch& batch);
  void _applyPending();
  // Takes in the games list again when `gameKeys` were written, the scores of the `changed`
  // games and the tracked team's shots of the games `shotsOf`.
  void _update(const QSet<QString>& gameKeys, const QSet<QString>& changed, QSet<QString> shotsOf);
  // The tournament is no longer stored (deleted elsewhere): the user is told and the page closes.
  void _leaveRemoved();
  void _placeFab();
  void _showSnack(const QString& message);
  [[nodiscard]] QCoro::Task<> _awaitLive(Game game);

  DisciplineTeams _roster;
  // The discipline of the tournament's store, over it.
  Discipline _discipline;
  TournamentScreenDeps _deps;
  Tournament _tournament;
  std::vector<Game> _games;
  bool _loading = false;
  // The page is closing because its tournament is gone.
  bool _leaving = false;
  TournamentScoreMap _gameScores;
  std::optional<std::int64_t> _trackedWins;
  std::optional<std::int64_t> _trackedLosses;
  std::optional<std::int64_t> _trackedAvgPercent;
  // The scores as the store gives them now (no entry kept from an earlier read), the tracked
  // team's scored shots per game, and the tracked team they were counted for.
  TournamentScoreMap _currentScores;
  TrackedAccuracyParts _accuracyParts;
  std::optional<QString> _countedFor;
  PendingChanges _pending;
  TournamentGameModel _gameModel{tournamentGameKey};
  TournamentGamePainter _gamePainter;

  QToolButton* _back = nullptr;
  ElidedLabel* _title = nullptr;
  QToolButton* _export = nullptr;
  QScrollArea* _scroll = nullptr;
  BusyIndicator* _progress = nullptr;
  QPushButton* _fab = nullptr;
  TournamentHeroHeader* _header = nullptr;
  TournamentPill* _countPill = nullptr;
  QVBoxLayout* _column = nullptr;
  PaintedRowList* _list = nullptr;
  TournamentEmptyView* _empty = nullptr;
};

}  // namespace brumora
