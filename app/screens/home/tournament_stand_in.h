#pragma once

#include "screens/home/home_deps.h"
#include "screens/stats/stats_page.h"

#include <qcoro/qcorotask.h>

namespace brumora {

// The page a tournament opens on until its own screen is built: the tournament's name as the
// title and how many of the handed games are its own.
class TournamentStandInPage : public StatsPage {
  Q_OBJECT

 public:
  static constexpr const char* kRoute = "tournament";
  TournamentStandInPage(const Tournament& tournament, int ownGames, QWidget* parent = nullptr);
  [[nodiscard]] int ownGames() const { return _ownGames; }

 private:
  int _ownGames;
};

// Opens the tournament through `deps.openTournament`, else the plain page (its games, when none
// are handed, read from the discipline's store); completes when the page has closed.
QCoro::Task<> openTournamentWith(const HomeScreenDeps& deps, OpenTournamentRequest request);

}  // namespace brumora
