#include "screens/admin/admin_user_games_sheet.h"

#include "screens/admin/admin_page_bar.h"
#include "ui/theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace brumora {

AdminUserGamesSheet::AdminUserGamesSheet(AdminUser user, QWidget* parent)
    : QWidget(parent), _user(std::move(user)) {
  setAutoFillBackground(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new AdminPageBar(_user.displayName(), this));
  auto* body = new QVBoxLayout;
  body->setContentsMargins(24, 8, 24, 24);
  body->setSpacing(8);
  const QString id = _user.isApple() ? QStringLiteral("Apple ID") : QStringLiteral("ID: ") + _user.tgUserId;
  for (const QString& text : {id, QStringLiteral("🎮 ") + QString::number(_user.gamesCount) + QStringLiteral(" игр")}) {
    auto* label = new QLabel(text, this);
    label->setFont(appFont(TextStyle::bodyLarge));
    label->setProperty("textRole", QStringLiteral("variant"));
    label->setWordWrap(true);
    body->addWidget(label);
  }
  body->addStretch(1);
  column->addLayout(body, 1);
}

}  // namespace brumora
