#pragma once

#include "services/admin/admin_models.h"

#include <QWidget>

namespace brumora {

// One user's page of the inspector, pushed as a full page from the users list. For now it shows
// who the user is; the user's games, teams, tournaments and boards come later.
class AdminUserGamesSheet : public QWidget {
  Q_OBJECT

 public:
  explicit AdminUserGamesSheet(AdminUser user, QWidget* parent = nullptr);

  [[nodiscard]] const AdminUser& user() const { return _user; }

 private:
  AdminUser _user;
};

}  // namespace brumora
