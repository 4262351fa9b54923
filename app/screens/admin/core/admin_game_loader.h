#pragma once

#include "models/end_score.h"
#include "models/game.h"
#include "models/shot_record.h"
#include "models/team.h"
#include "services/admin/admin_models.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace brumora {

class AdminService;
class GameStore;

// Every fetched package of a tournament's games, for the statistics of the whole tournament.
struct AdminTournamentData {
  std::vector<Game> games;
  std::vector<ShotRecord> shots;
  std::vector<EndScore> endScores;
  std::vector<Team> teams;  // one name-only team per side name, in order of first appearance
  bool hasDm = false;
};

// A fetched game as a store for the review: the package in memory behind a read-only guard, so
// a write through it throws instead of reaching any of the device's stores.
[[nodiscard]] std::shared_ptr<GameStore> inspectionStore(const FullGameInspectionResult& result);

// One team listing shared by every caller that asks while it runs.
class AdminTeamFetch : public QObject {
  Q_OBJECT

 public:
  bool done = false;
  bool failed = false;
  QList<AdminTeamFull> teams;

 Q_SIGNALS:
  void finished();
};

// Fetches whole games of one user for the inspector's page. Lives with the page; a call still
// waiting when the page goes touches nothing of the loader afterwards.
class AdminGameLoader {
 public:
  AdminGameLoader(AdminService& admin, QString userId);
  ~AdminGameLoader();

  // The game's package; none when it cannot be fetched or read.
  [[nodiscard]] QCoro::Task<std::optional<FullGameInspectionResult>> game(QString gameId);
  // The two sides of a game, red first, from the user's team items of the game's discipline; a
  // side not found there is a team of that name without players. The items are fetched once
  // for the page; a listing that failed is asked again by the next call.
  [[nodiscard]] QCoro::Task<std::vector<Team>> teamsFor(Game game, bool isDm);
  // Fetches the tournament's games one after another; packages that cannot be fetched, read, or
  // are deleted are left out.
  [[nodiscard]] QCoro::Task<AdminTournamentData> tournament(AdminTournament tournament, QList<AdminGame> games);

  // How many team listings were started (for tests).
  [[nodiscard]] int teamFetchCount() const { return _teamFetches; }

 private:
  static QCoro::Task<> runTeamFetch(AdminService* admin, QString userId, std::shared_ptr<AdminTeamFetch> fetch);

  AdminService& _admin;
  QString _userId;
  std::shared_ptr<AdminTeamFetch> _teams;
  int _teamFetches = 0;
};

}  // namespace brumora
