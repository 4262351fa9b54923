#pragma once

#include "models/discipline_teams.h"
#include "models/tournament.h"
#include "screens/home/home_deps.h"
#include "screens/home/home_list_body.h"
#include "widgets/stats_page.h"
#include "ui/route_future.h"
#include "widgets/painted_row_list.h"
#include "widgets/record_list_model.h"

#include <qcoro/qcorotask.h>

#include <any>
#include <chrono>
#include <vector>

namespace brumora {

class GameStore;
class StoreChangeBatch;
class RefreshScrollArea;

// One small item of a mixed-doubles tournament card: an icon and a text, in the primary colour
// or the secondary text colour.
struct TournamentMetaChip {
  QString icon;
  QString text;
  bool primary = false;
  friend bool operator==(const TournamentMetaChip&, const TournamentMetaChip&) = default;
};

// The texts of one tournament card, computed once per load.
struct TournamentListRow {
  QString initial;  // classic avatar
  QString name;
  QString line;     // classic: "location • date" or the date
  QString tracked;  // classic: "My team: name", empty when no line is shown
  std::vector<TournamentMetaChip> chips;  // mixed doubles
  friend bool operator==(const TournamentListRow&, const TournamentListRow&) = default;
};
[[nodiscard]] TournamentListRow classicTournamentRow(const Tournament& t, const QString& myTeam);
[[nodiscard]] TournamentListRow dmTournamentRow(const Tournament& t);

// The card of one tournament. Classic: the initial's square, name, place and date, tracked team
// and a chevron; it is deleted by swiping it away. Mixed doubles: the trophy circle, name, a
// wrapping row of chips, the delete button (index 0) and a chevron.
class TournamentListCardPainter : public RowPainter {
 public:
  static constexpr int kRowHeight = 80;
  static constexpr int kDmRowHeight = 84;
  static constexpr int kRowGap = 10;
  static constexpr int kDeleteButton = 0;
  explicit TournamentListCardPainter(bool mixedDoubles = false) : mixedDoubles(mixedDoubles) {}

  bool mixedDoubles = false;
  RowsOf<TournamentListRow> rows;
  QString deleteTooltip;  // mixed doubles
  void paintRow(QPainter& painter, int row, const QRect& rect, const RowPaintState& state) const override;
  // Mixed doubles: the delete button; classic: none.
  [[nodiscard]] QList<RowButton> buttons(int row, const QRect& rect) const override;
  // The chips' boxes in a text area of `width` starting at (0, 0): 8 apart, 2 between lines.
  [[nodiscard]] static QList<QRect> chipBoxes(const std::vector<TournamentMetaChip>& chips, int width);

 private:
  void paintInitialCard(QPainter& painter, const TournamentListRow& r, const QRect& rect,
                        const RowPaintState& state) const;
  void paintChipsCard(QPainter& painter, const TournamentListRow& r, const QRect& rect,
                      const RowPaintState& state, const QRect& del) const;
};

// All tournaments of one discipline's store, following its changes; opens and deletes them. A
// classic card is deleted by swiping it to the left, a mixed-doubles one through its button.
class TournamentsListScreen : public StatsPage {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kEntryStep{50};
  static constexpr std::chrono::milliseconds kDmEntryStep{60};
  static constexpr const char* kRoute = "tournamentsList";
  static constexpr const char* kDmRoute = "dmTournamentsList";

  // Lists the tournaments of `store` (one of `deps`' stores) and deletes them there; a tournament
  // opens with `roster`, which is of the store's discipline (std::logic_error otherwise).
  TournamentsListScreen(GameStore& store, DisciplineTeams roster, HomeScreenDeps deps, QWidget* parent = nullptr);
  ~TournamentsListScreen() override;
  // Pushes the list on `deps.navigator` (route kRoute, mixed doubles kDmRoute); completes when it
  // closes.
  static RouteFuture<std::any> open(GameStore& store, DisciplineTeams roster, HomeScreenDeps deps);

  [[nodiscard]] bool isDm() const { return _discipline.isMixedDoubles(); }
  [[nodiscard]] std::vector<Tournament> tournaments() const { return _tournaments.records(); }
  [[nodiscard]] bool isLoading() const { return _loading; }
  [[nodiscard]] PaintedRowList* list() const { return _body.list; }
  [[nodiscard]] RefreshScrollArea* scrollArea() const { return _body.scroll; }
  [[nodiscard]] QWidget* emptyState() const { return _body.empty; }
  [[nodiscard]] const RowsOf<TournamentListRow>& rows() const { return _painter.rows; }

 private:
  QCoro::Task<> _load();
  QCoro::Task<> _delete(Tournament tournament);
  QCoro::Task<> _open(Tournament tournament);
  void rebuild();
  void storeChanged(const StoreChangeBatch& batch);
  [[nodiscard]] RecordListModel<Tournament, TournamentListRow>::RowOf rowOf() const;
  QCoro::Task<bool> confirmDelete(Tournament tournament);
  QCoro::Task<bool> confirmRow(int row);
  QCoro::Task<> removeFromStore(Tournament tournament);

  GameStore& _store;
  // The store's discipline, over it.
  Discipline _discipline;
  DisciplineTeams _roster;
  HomeScreenDeps _deps;
  RecordListModel<Tournament, TournamentListRow> _tournaments{[](const Tournament& t) { return t.id; }};
  bool _loading = true;
  int _request = 0;

  TournamentListCardPainter _painter;
  HomeListBody _body;
};

}  // namespace brumora
