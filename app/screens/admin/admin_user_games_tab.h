#pragma once

#include "services/admin/admin_models.h"
#include "screens/admin/core/admin_user_page_rules.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;
class QStackedLayout;

namespace brumora {

class AdminCardColumn;
class AdminChipRow;

// The games tab of a user's page: discipline chips and the show-deleted chip over one card per
// game, each with Statistics and Replay (a spinner instead while that game is being fetched).
class AdminUserGamesTab : public QWidget {
  Q_OBJECT

 public:
  struct Callbacks {
    std::function<void(const AdminGame&)> onStats;
    std::function<void(const AdminGame&)> onReplay;
  };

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
  [[nodiscard]] const QList<AdminGame>& shownGames() const { return _shown; }
  // The card of a shown game, or none.
  [[nodiscard]] QWidget* card(const QString& gameId) const;
  [[nodiscard]] QWidget* shownBody() const;

 private:
  void _rebuild();
  QWidget* _makeCard(const AdminGame& game);

  Callbacks _callbacks;
  QList<AdminGame> _games;
  QList<AdminGame> _shown;
  bool _loading = false;
  bool _showDeleted = false;
  DisciplineFilter _disciplineFilter = DisciplineFilter::all;
  std::optional<QString> _loadingGameId;

  QStackedLayout* _stack;
  QWidget* _spinner;
  QWidget* _noGames;
  QWidget* _listPage;
  AdminChipRow* _chipRow;
  QList<QPushButton*> _chips;
  QPushButton* _deletedChip;
  AdminCardColumn* _cards;
  QWidget* _notFound;
};

}  // namespace brumora
