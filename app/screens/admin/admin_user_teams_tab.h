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

// What the teams and tournaments tabs share: the spinner, the empty text, the three discipline
// chips with counts over the whole list and a column of cards of the entries that pass.
class AdminFilteredTab : public QWidget {
  Q_OBJECT

 public:
  void setLoading(bool loading);
  [[nodiscard]] bool loading() const { return _loading; }
  [[nodiscard]] DisciplineFilter disciplineFilter() const { return _disciplineFilter; }
  [[nodiscard]] QPushButton* chip(DisciplineFilter filter) const { return _chips[static_cast<int>(filter)]; }
  [[nodiscard]] QWidget* shownBody() const;
  [[nodiscard]] AdminCardColumn* cards() const { return _cards; }

 protected:
  AdminFilteredTab(const QString& emptyIcon, const QString& emptyText, const QString& notFoundText, QWidget* parent);

  void rebuild();
  // Entries in the whole list, and of mixed doubles.
  [[nodiscard]] virtual qsizetype entryCount() const = 0;
  [[nodiscard]] virtual qsizetype dmCount() const = 0;
  // Adds the cards of the entries that pass the filter; answers how many.
  virtual qsizetype addCards() = 0;

 private:
  bool _loading = false;
  DisciplineFilter _disciplineFilter = DisciplineFilter::all;
  QStackedLayout* _stack;
  QWidget* _spinner;
  QWidget* _empty;
  QWidget* _listPage;
  QStackedLayout* _bodyStack;
  QList<QPushButton*> _chips;
  AdminCardColumn* _cards;
  QWidget* _notFound;
};

// A user's teams with each player's role.
class AdminUserTeamsTab : public AdminFilteredTab {
  Q_OBJECT

 public:
  explicit AdminUserTeamsTab(QWidget* parent = nullptr);
  void setTeams(QList<AdminTeam> teams);

 protected:
  [[nodiscard]] qsizetype entryCount() const override { return _teams.size(); }
  [[nodiscard]] qsizetype dmCount() const override { return countDiscipline(_teams, DisciplineFilter::dm); }
  qsizetype addCards() override;

 private:
  QList<AdminTeam> _teams;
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

  explicit AdminUserTournamentsTab(Callbacks callbacks, QWidget* parent = nullptr);
  void setTournaments(QList<AdminTournament> tournaments);
  void setGames(QList<AdminGame> games);
  void setLoadingGameId(std::optional<QString> id);

 protected:
  [[nodiscard]] qsizetype entryCount() const override { return _tournaments.size(); }
  [[nodiscard]] qsizetype dmCount() const override { return countDiscipline(_tournaments, DisciplineFilter::dm); }
  qsizetype addCards() override;

 private:
  QWidget* _makeCard(const AdminTournament& tournament);

  Callbacks _callbacks;
  QList<AdminTournament> _tournaments;
  QList<AdminGame> _games;
  std::optional<QString> _loadingGameId;
};

}  // namespace brumora
