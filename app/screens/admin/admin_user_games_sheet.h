#pragma once

#include "screens/admin/admin_inspector_screen.h"
#include "services/admin/admin_models.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QTabBar;

namespace brumora {

class AdminGameLoader;
class AdminUserGamesTab;
class AdminUserTacticsTab;
class AdminUserTeamsTab;
class AdminUserTournamentsTab;

// One user's page of the inspector, pushed as a full page from the users list: the user's games,
// teams, tournaments and tactic boards as the back end holds them, fetched together when the page
// opens. A game opens read-only in the statistics menu or the replay with the fetched data; none
// of the device's stores is read or written.
class AdminUserGamesSheet : public QWidget {
  Q_OBJECT

 public:
  enum Tab { gamesTab, teamsTab, tournamentsTab, tacticsTab };

  AdminUserGamesSheet(AdminInspectorDeps deps, AdminUser user, QWidget* parent = nullptr);
  ~AdminUserGamesSheet() override;

  [[nodiscard]] const AdminUser& user() const { return _user; }
  [[nodiscard]] QTabBar* tabBar() const { return _tabBar; }
  [[nodiscard]] QLabel* subtitleLabel() const { return _subtitle; }
  [[nodiscard]] AdminUserGamesTab* gamesTabWidget() const { return _gamesTab; }
  [[nodiscard]] AdminUserTeamsTab* teamsTabWidget() const { return _teamsTab; }
  [[nodiscard]] AdminUserTournamentsTab* tournamentsTabWidget() const { return _tournamentsTab; }
  [[nodiscard]] AdminUserTacticsTab* tacticsTabWidget() const { return _tacticsTab; }
  [[nodiscard]] AdminGameLoader& loader() const { return *_loader; }
  [[nodiscard]] const std::optional<QString>& loadingGameId() const { return _loadingGameId; }
  [[nodiscard]] bool loadingGames() const { return _loadingGames; }
  [[nodiscard]] bool loadingTeams() const { return _loadingTeams; }
  [[nodiscard]] bool loadingTournaments() const { return _loadingTournaments; }
  [[nodiscard]] bool loadingTactics() const { return _loadingTactics; }
  void showTab(Tab tab);

 private:
  [[nodiscard]] bool _shown() const;
  void _updateTabLabels();
  void _setLoadingGameId(std::optional<QString> id);
  void _showSnack(const QString& message);
  QCoro::Task<> _loadGames();
  QCoro::Task<> _loadTeams();
  QCoro::Task<> _loadTournaments();
  QCoro::Task<> _loadTactics();
  QCoro::Task<std::optional<FullGameInspectionResult>> _loadGame(AdminGame game, QString failureText);
  QCoro::Task<> _openGameStats(AdminGame game);
  QCoro::Task<> _openGameReplay(AdminGame game);
  QCoro::Task<> _openTournamentStats(AdminTournament tournament);
  void _openTacticBoard(const TacticBoard& board);

  AdminInspectorDeps _deps;
  AdminUser _user;
  std::unique_ptr<AdminGameLoader> _loader;
  QList<AdminGame> _games;
  QList<AdminTeam> _teams;
  QList<AdminTournament> _tournaments;
  QList<AdminTacticBoard> _tactics;
  bool _loadingGames = true;
  bool _loadingTeams = true;
  bool _loadingTournaments = true;
  bool _loadingTactics = true;
  std::optional<QString> _loadingGameId;

  QLabel* _subtitle;
  QTabBar* _tabBar;
  QScrollArea* _tabScroll;
  QStackedWidget* _pages;
  AdminUserGamesTab* _gamesTab;
  AdminUserTeamsTab* _teamsTab;
  AdminUserTournamentsTab* _tournamentsTab;
  AdminUserTacticsTab* _tacticsTab;
};

}  // namespace brumora
