#pragma once

#include "services/admin/admin_models.h"
#include "screens/admin/core/admin_user_page_rules.h"
#include "widgets/painted_row_list.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;
class QStackedLayout;

namespace brumora {

class AdminChipRow;

// What a game's card shows, line by line.
struct AdminGameRowLook {
  QString discipline;          // "Классика" or "Дабл-микст"
  bool deleted = false;        // the word "deleted" in the error colour
  QString date;                // empty: none
  QString teams;               // red + " vs " + yellow
  QString score;               // empty: no badge
  QString ends;                // "Эндов: n"
  bool loading = false;        // a spinner instead of Statistics and Replay
};

// The games tab of a user's page: discipline chips and the show-deleted chip over one card per
// game, each with Statistics and Replay (a spinner instead while that game is being fetched).
// The cards are painted rows of one list: any number of games costs the same few widgets, and
// marking a game as loading repaints its card only.
class AdminUserGamesTab : public QWidget, private RowPainter {
  Q_OBJECT

 public:
  struct Callbacks {
    std::function<void(const AdminGame&)> onStats;
    std::function<void(const AdminGame&)> onReplay;
  };
  enum Action { statsAction, replayAction };

  explicit AdminUserGamesTab(Callbacks callbacks, QWidget* parent = nullptr);

  void setGames(QList<AdminGame> games);
  void setLoading(bool loading);
  void setLoadingGameId(std::optional<QString> id);

  [[nodiscard]] bool loading() const { return _loading; }
  [[nodiscard]] bool showDeleted() const { return _showDeleted; }
  [[nodiscard]] DisciplineFilter disciplineFilter() const { return _disciplineFilter; }
  [[nodiscard]] QPushButton* chip(DisciplineFilter filter) const { return _chips[static_cast<int>(filter)]; }
  [[nodiscard]] QPushButton* showDeletedChip() const { return _deletedChip; }
  // The games with a card, in order.
  [[nodiscard]] QList<AdminGame> shownGames() const;
  // The row of a shown game, or -1.
  [[nodiscard]] int rowOf(const QString& gameId) const;
  [[nodiscard]] AdminGameRowLook rowLook(int row) const;
  [[nodiscard]] PaintedRowList* rows() const { return _rows; }
  [[nodiscard]] QWidget* shownBody() const;

 private:
  void _rebuild();
  void _refilter();

  [[nodiscard]] const AdminGame& shownGame(int row) const { return _games[_shown[row]]; }
  // A card's button pressed.
  void activate(int row, int action);

  // RowPainter
  [[nodiscard]] int rowCount() const override { return static_cast<int>(_shown.size()); }
  [[nodiscard]] int rowHeight(int row, int width) const override;
  void paintRow(QPainter& painter, int row, const QRect& rect, const RowPaintState& state) const override;
  [[nodiscard]] QList<RowButton> buttons(int row, const QRect& rect) const override;
  [[nodiscard]] QString toolTipAt(int row, const QRect& rect, QPoint point) const override;

  Callbacks _callbacks;
  QList<AdminGame> _games;
  // Indices into `_games` of the games with a card, in order.
  QList<int> _shown;
  bool _loading = false;
  bool _showDeleted = false;
  DisciplineFilter _disciplineFilter = DisciplineFilter::all;
  std::optional<QString> _loadingGameId;

  QStackedLayout* _stack;
  QWidget* _spinner;
  QWidget* _noGames;
  QWidget* _listPage;
  QStackedLayout* _bodyStack;
  AdminChipRow* _chipRow;
  QList<QPushButton*> _chips;
  QPushButton* _deletedChip;
  PaintedRowList* _rows;
  QWidget* _notFound;
};

}  // namespace brumora
