#pragma once

#include "sign_in/sign_in_env.h"
#include "services/auth/user_profile.h"
#include "services/auth/vk_auth_service.h"

#include <qcoro/qcorotask.h>

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace brumora {

class BusyIndicator;

// The settings row that links a VK ID to a Telegram account. It shows nothing for VK and Apple
// accounts, a plain "VK ID linked" row once linked, and otherwise a row that starts linking when
// tapped. There is no cancel: a tile that goes away ends the waiting at the next poll.
class VkLinkTile : public QWidget {
  Q_OBJECT

 public:
  VkLinkTile(SignInEnv env, std::optional<UserProfile> profile, std::function<void()> onLinked,
             QWidget* parent = nullptr);
  ~VkLinkTile() override;

  void setProfile(std::optional<UserProfile> profile);
  [[nodiscard]] bool isLinking() const { return _linking; }
  [[nodiscard]] QString title() const;
  [[nodiscard]] QString subtitle() const;
  void retranslate();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QCoro::Task<> _link();
  [[nodiscard]] bool tappable() const;
  void refresh();

  SignInEnv _env;
  std::optional<UserProfile> _profile;
  std::function<void()> _onLinked;
  bool _linking = false;
  std::optional<QString> _error;
  QString _code;
  bool _hovered = false;

  QLabel* _icon;
  QLabel* _title;
  QLabel* _subtitle;
  BusyIndicator* _progress;
};

}  // namespace brumora
