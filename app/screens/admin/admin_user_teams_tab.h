#pragma once

#include "services/admin/admin_models.h"
#include "screens/admin/core/admin_user_page_rules.h"
#include "widgets/painted_row_list.h"

#include <QHash>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QPushButton;
class QStackedLayout;

namespace brumora {

// What a team's card shows.
struct AdminTeamRowLook {
  QString name;
  QString discipline;
  // "name (role)" per player; none: "Игроки не указаны".
  QStringList players;
};

// What a tournament's card shows.
struct AdminTournamentRowLook {
  QString name;
  QString discipline;
  QString date;             // "Дата: ..." or empty
  QStringList teams;        // chips under "Команды турнира (n):"
  QStringList games;        // "red vs yellow" per game of the tournament
  QStringList scores;       // "Счет: a : b" or empty, per game
  QStringList loadingGames; // ids of its games shown with a spinner
};

// What the teams and tournaments tabs share: the spinner, the empty text, the three discipline
// chips with counts over the whole list and the painted cards of the entries that pass.
class AdminFilteredTab : public QWidget, protected RowPainter {
  Q_OBJECT

 public:
  void setLoading(bool loading);
  [[nodiscard]] bool loading() const { return _loading; }
  [[nodiscard]] DisciplineFilter disciplineFilter() const { return _disciplineFilter; }
  [[nodiscard]] QPushButton* chip(DisciplineFilter filter) const { return _chips[static_cast<int>(filter)]; }
  [[nodiscard]] QWidget* shownBody() const;
  [[nodiscard]] PaintedRowList* rows() const { return _rows; }

 protected:
  // `rowsOpen`: a click on a card outside its buttons means something.
  AdminFilteredTab(const QString& emptyIcon, const QString& emptyText, const QString& notFoundText, bool rowsOpen,
                   QWidget* parent);

  // The filter or the entries changed.
  void refilter();
  // Entries in the whole list, and of mixed doubles.
  [[nodiscard]] virtual qsizetype entryCount() const = 0;
  [[nodiscard]] virtual qsizetype dmCount() const = 0;
  // Picks the entries that pass the filter; answers how many.
  virtual qsizetype pickShown() = 0;

 private:
  void showPage();

  bool _loading = false;
  DisciplineFilter _disciplineFilter = DisciplineFilter::all;
  QStackedLayout* _stack;
  QWidget* _spinner;
  QWidget* _empty;
  QWidget* _listPage;
  QStackedLayout* _bodyStack;
  QList<QPushButton*> _chips;
  PaintedRowList* _rows;
  QWidget* _notFound;
  qsizetype _shownCount = 0;
};

// A user's teams with each player's role.
class AdminUserTeamsTab : public AdminFilteredTab {
  Q_OBJECT

 public:
  explicit AdminUserTeamsTab(QWidget* parent = nullptr);
  void setTeams(QList<AdminTeam> teams);
  [[nodiscard]] AdminTeamRowLook rowLook(int row) const;

 protected:
  [[nodiscard]] qsizetype entryCount() const override { return _teams.size(); }
  [[nodiscard]] qsizetype dmCount() const override { return countDiscipline(_teams, DisciplineFilter::dm); }
  qsizetype pickShown() override;

  [[nodiscard]] int rowCount() const override { return static_cast<int>(_shown.size()); }
  [[nodiscard]] int rowHeight(int row, int width) const override;
  [[nodiscard]] int estimatedRowHeight(int row, int width) const override;
  void paintRow(QPainter& painter, int row, const QRect& rect, const RowPaintState& state) const override;
  [[nodiscard]] QString toolTipAt(int row, const QRect& rect, QPoint point) const override;

 private:
  const QList<QSize>& chipSizes(int row) const;

  QList<AdminTeam> _teams;
  QList<int> _shown;
  // Per team, measured when first laid out; a new filter or width only places them again.
  mutable std::vector<std::optional<QList<QSize>>> _chipSizes;
};

// A user's tournaments with their teams and games; a game opens its statistics or replay, the
// whole tournament its statistics.
class AdminUserTournamentsTab : public AdminFilteredTab {
  Q_OBJECT

 public:
  struct Callbacks {
    std::function<void(const AdminTournament&)> onTournamentStats;
    std::function<void(const AdminGame&)> onStats;
    std::function<void(const AdminGame&)> onReplay;
  };
  // Action ids: the tournament's statistics, then per game of the card its statistics and replay.
  static constexpr int kTournamentStats = 0;
  [[nodiscard]] static int gameStatsAction(int game) { return 1 + 2 * game; }
  [[nodiscard]] static int gameReplayAction(int game) { return 2 + 2 * game; }

  explicit AdminUserTournamentsTab(Callbacks callbacks, QWidget* parent = nullptr);
  void setTournaments(QList<AdminTournament> tournaments);
  void setGames(QList<AdminGame> games);
  void setLoadingGameId(std::optional<QString> id);

  // The row of a shown tournament, or -1.
  [[nodiscard]] int rowOf(const QString& tournamentId) const;
  [[nodiscard]] AdminTournamentRowLook rowLook(int row) const;

 protected:
  [[nodiscard]] qsizetype entryCount() const override { return _tournaments.size(); }
  [[nodiscard]] qsizetype dmCount() const override { return countDiscipline(_tournaments, DisciplineFilter::dm); }
  qsizetype pickShown() override;

  [[nodiscard]] int rowCount() const override { return static_cast<int>(_shown.size()); }
  [[nodiscard]] int rowHeight(int row, int width) const override;
  [[nodiscard]] int estimatedRowHeight(int row, int width) const override;
  void paintRow(QPainter& painter, int row, const QRect& rect, const RowPaintState& state) const override;
  [[nodiscard]] QList<RowButton> buttons(int row, const QRect& rect) const override;
  [[nodiscard]] QString toolTipAt(int row, const QRect& rect, QPoint point) const override;

 private:
  struct Layout;
  // A card's button pressed.
  void activate(int row, int action);
  // The page's games of the tournament at `index` in the whole list, in listing order.
  const QList<int>& gamesOf(int index) const;
  [[nodiscard]] Layout layout(int row, const QRect& rect) const;
  [[nodiscard]] QList<int> rowsShowing(const QString& gameId) const;
  void indexGames();
  void indexTournaments();

  Callbacks _callbacks;
  QList<AdminTournament> _tournaments;
  QList<AdminGame> _games;
  std::optional<QString> _loadingGameId;
  QList<int> _shown;
  std::vector<int> _rowOfIndex;
  // The games by id and by the tournament they name; the tournaments by id and by listed game.
  QHash<QString, QList<int>> _gamesById;
  QHash<QString, QList<int>> _gamesByTournament;
  QHash<QString, QList<int>> _tournamentsById;
  QHash<QString, QList<int>> _tournamentsByGame;
  mutable std::vector<std::optional<QList<int>>> _gamesOf;
  // Per tournament, the sizes of its team chips, measured when first laid out.
  mutable std::vector<std::optional<QList<QSize>>> _teamSizes;
};

}  // namespace brumora
