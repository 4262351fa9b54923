#pragma once

#include "models/dm_team.h"
#include "models/team.h"
#include "models/tournament.h"
#include "screens/home/home_deps.h"
#include "screens/stats/stats_page.h"
#include "ui/route_future.h"
#include "widgets/painted_row_list.h"

#include <qcoro/qcorotask.h>

#include <any>
#include <chrono>
#include <vector>

class QStackedLayout;

namespace brumora {

class GameStore;
class RefreshScrollArea;

// One small item of a mixed-doubles tournament card: an icon and a text, in the primary colour
// or the secondary text colour.
struct TournamentMetaChip {
  QString icon;
  QString text;
  bool primary = false;
};

// The texts of one tournament card, computed once per load.
struct TournamentListRow {
  QString initial;  // classic avatar
  QString name;
  QString line;     // classic: "location • date" or the date
  QString tracked;  // classic: "My team: name", empty when no line is shown
  std::vector<TournamentMetaChip> chips;  // mixed doubles
};
[[nodiscard]] TournamentListRow classicTournamentRow(const Tournament& t, const QString& myTeam);
[[nodiscard]] TournamentListRow dmTournamentRow(const Tournament& t);

// The classic card: the initial's square, name, place and date, tracked team, chevron.
class TournamentListCardPainter : public RowPainter {
 public:
  static constexpr int kRowHeight = 80;
  static constexpr int kRowGap = 10;
  std::vector<TournamentListRow> rows;
  void paintRow(QPainter& painter, int row, const QRect& rect, const RowPaintState& state) const override;
};

// The mixed-doubles card: the trophy circle, name, a wrapping row of chips, the delete button
// (index 0) and a chevron.
class DmTournamentListCardPainter : public RowPainter {
 public:
  static constexpr int kRowHeight = 84;
  static constexpr int kRowGap = 10;
  static constexpr int kDeleteButton = 0;
  std::vector<TournamentListRow> rows;
  QString deleteTooltip;
  void paintRow(QPainter& painter, int row, const QRect& rect, const RowPaintState& state) const override;
  [[nodiscard]] QList<RowButton> buttons(int row, const QRect& rect) const override;
  // The chips' boxes in a text area of `width` starting at (0, 0): 8 apart, 2 between lines.
  [[nodiscard]] static QList<QRect> chipBoxes(const std::vector<TournamentMetaChip>& chips, int width);
};

// All tournaments of one discipline; opens and deletes them. Both disciplines' lists share it.
class TournamentsListPage : public StatsPage {
  Q_OBJECT

 public:
  ~TournamentsListPage() override;

  [[nodiscard]] bool isDm() const { return _isDm; }
  [[nodiscard]] const std::vector<Tournament>& tournaments() const { return _tournaments; }
  [[nodiscard]] bool isLoading() const { return _loading; }
  [[nodiscard]] PaintedRowList* list() const { return _list; }
  [[nodiscard]] RefreshScrollArea* scrollArea() const { return _scroll; }
  [[nodiscard]] QWidget* emptyState() const { return _empty; }
  [[nodiscard]] const std::vector<TournamentListRow>& rows() const;

 protected:
  // Lists the tournaments of `store` (of `deps`) and deletes them there.
  TournamentsListPage(GameStore& store, std::vector<Team> teams, std::vector<DmTeam> dmTeams,
                      HomeScreenDeps deps, QWidget* parent);

 private:
  QCoro::Task<> _load();
  QCoro::Task<> _delete(Tournament tournament, int index);
  QCoro::Task<> _open(Tournament tournament);
  void rebuild();
  QCoro::Task<bool> confirmDelete(Tournament tournament);
  QCoro::Task<bool> confirmRow(int row);
  QCoro::Task<> removeFromStore(Tournament tournament);

  GameStore& _store;
  bool _isDm;
  std::vector<Team> _teams;
  std::vector<DmTeam> _dmTeams;
  HomeScreenDeps _deps;
  std::vector<Tournament> _tournaments;
  bool _loading = true;
  int _request = 0;

  TournamentListCardPainter _classicPainter;
  DmTournamentListCardPainter _dmPainter;
  QStackedLayout* _stack = nullptr;
  QWidget* _empty = nullptr;
  RefreshScrollArea* _scroll = nullptr;
  PaintedRowList* _list = nullptr;
};

// The classic tournaments; a card is deleted by swiping it to the left.
class TournamentsListScreen : public TournamentsListPage {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kEntryStep{50};
  static constexpr const char* kRoute = "tournamentsList";
  TournamentsListScreen(std::vector<Team> teams, HomeScreenDeps deps, QWidget* parent = nullptr);
  // Pushes the list on `deps.navigator`; completes when it closes.
  static RouteFuture<std::any> open(std::vector<Team> teams, HomeScreenDeps deps);
};

// The mixed-doubles tournaments; a card is deleted through its button.
class DmTournamentsListScreen : public TournamentsListPage {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kEntryStep{60};
  static constexpr const char* kRoute = "dmTournamentsList";
  DmTournamentsListScreen(std::vector<DmTeam> dmTeams, HomeScreenDeps deps, QWidget* parent = nullptr);
  static RouteFuture<std::any> open(std::vector<DmTeam> dmTeams, HomeScreenDeps deps);
};

}  // namespace brumora
