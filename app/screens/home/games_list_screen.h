#pragma once

#include "models/game.h"
#include "models/team.h"
#include "screens/home/home_cards.h"
#include "screens/home/home_deps.h"
#include "screens/home/home_list_body.h"
#include "widgets/stats_page.h"
#include "ui/route_future.h"

#include <qcoro/qcorotask.h>

#include <any>
#include <vector>

class QToolButton;

namespace brumora {

class GameStore;
class StoreChangeBatch;
class PaintedRowList;
class RefreshScrollArea;

// The saved games of a store as the home lists them: a classic store's games outside any stored
// tournament (a game whose tournament is gone counts as standalone), every game of a
// mixed-doubles store.
[[nodiscard]] std::vector<Game> savedGamesOf(GameStore& store);

// Every saved game of the discipline (classic: those of no stored tournament), following the
// store's changes; opens, summarises and deletes games.
class GamesListScreen : public StatsPage {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kEntryStep{50};
  static constexpr const char* kRoute = "gamesList";

  // Lists the games of `store` (one of `deps`' stores, of the discipline the list shows), opens
  // and deletes them there.
  GamesListScreen(std::vector<Team> teams, GameStore& store, HomeScreenDeps deps, QWidget* parent = nullptr);
  ~GamesListScreen() override;

  // Pushes the list on `deps.navigator`; completes when it closes.
  static RouteFuture<std::any> open(std::vector<Team> teams, GameStore& store, HomeScreenDeps deps);

  [[nodiscard]] std::vector<Game> games() const { return _games.records(); }
  [[nodiscard]] bool isLoading() const { return _loading; }
  [[nodiscard]] PaintedRowList* list() const { return _body.list; }
  [[nodiscard]] RefreshScrollArea* scrollArea() const { return _body.scroll; }
  [[nodiscard]] QWidget* emptyState() const { return _body.empty; }
  [[nodiscard]] QToolButton* refreshAction() const { return _refresh; }
  [[nodiscard]] const GameCardPainter& cards() const { return _painter; }

 private:
  QCoro::Task<> _load();
  QCoro::Task<> _openGame(Game game);
  QCoro::Task<> _openSummary(Game game);
  QCoro::Task<> _delete(Game game);

  void rebuild();
  void storeChanged(const StoreChangeBatch& batch);
  QCoro::Task<bool> confirmDelete(int row);

  std::vector<Team> _teams;
  GameStore& _store;
  // The store's discipline, over it.
  Discipline _discipline;
  HomeScreenDeps _deps;
  GameCardModel _games{gameKey};
  bool _loading = true;
  int _request = 0;

  GameCardPainter _painter;
  HomeListBody _body;
  QToolButton* _refresh = nullptr;
};

}  // namespace brumora
