#pragma once

#include "screens/admin/admin_inspector_screen.h"
#include "screens/admin/admin_user_rows.h"
#include "screens/admin/core/admin_user_filter.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QToolButton;

namespace brumora {

class PaintedRowList;
class BusyIndicator;

// The signed-in administrator's page: every account the back end knows with two figures, a
// search, provider filters and one card per user; actions to export the shot dataset, reload
// and sign out. A card opens that user's page.
class AdminUsersList : public QWidget {
  Q_OBJECT

 public:
  static inline const QString kDatasetFileName = QStringLiteral("tessivo_ai_dataset.jsonl");

  AdminUsersList(AdminInspectorDeps deps, std::function<void()> onLogout, QWidget* parent = nullptr);
  ~AdminUsersList() override;

  [[nodiscard]] bool loading() const { return _loading; }
  [[nodiscard]] bool exporting() const { return _exporting; }
  [[nodiscard]] const AdminUserIndex& users() const { return _users; }
  [[nodiscard]] PaintedRowList* rows() const { return _rows; }
  // The users with a card, in order: indices into users().
  [[nodiscard]] const QList<int>& shownUsers() const { return _rowPainter.rows(); }
  [[nodiscard]] QLineEdit* searchField() const { return _search; }
  [[nodiscard]] QPushButton* chip(UserFilter filter) const { return _chips[static_cast<int>(filter)]; }
  [[nodiscard]] QToolButton* exportButton() const { return _export; }
  [[nodiscard]] QToolButton* reloadButton() const { return _reload; }
  [[nodiscard]] QToolButton* logoutButton() const { return _logout; }
  [[nodiscard]] QLabel* emptyLabel() const { return _empty; }
  [[nodiscard]] QLabel* totalFigure() const { return _totalValue; }
  [[nodiscard]] QLabel* gamesFigure() const { return _gamesValue; }
  // The page whose body is shown: the spinner, the rows or the empty text.
  [[nodiscard]] QWidget* shownBody() const;

  // Opens the page of the user at `index` of users().
  void openUser(int index);

 private:
  QCoro::Task<> _loadUsers();
  QCoro::Task<> _exportAiDataset();
  void _setFilter(UserFilter filter);
  void _refilter();
  void _showFigures();
  void _showExporting();
  void _exportFailed(const QString& reason);

  AdminInspectorDeps _deps;
  std::function<void()> _onLogout;
  AdminUserIndex _users;
  QString _query;
  UserFilter _filter = UserFilter::all;
  bool _loading = true;
  bool _exporting = false;
  int _loadGeneration = 0;

  QToolButton* _export;
  BusyIndicator* _exportSpinner;
  QToolButton* _reload;
  QToolButton* _logout;
  QLabel* _totalValue;
  QLabel* _gamesValue;
  QLineEdit* _search;
  QList<QPushButton*> _chips;
  QStackedLayout* _body;
  QWidget* _spinnerPage;
  AdminUserRowPainter _rowPainter;
  PaintedRowList* _rows;
  QLabel* _empty;
};

}  // namespace brumora
