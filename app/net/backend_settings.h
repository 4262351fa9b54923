#pragma once

#include <QString>
#include <QStringList>

class QUrl;

namespace brumora {

// The settings fixed for a build: the back end's base address (shared by every service), the
// sign-in bot's account name, the web site's base address, the shot scoring guide's address and
// the administrator account ids.
struct BackendSettings {
  QString baseAddress{};
  QString botName{};
  QString webSiteBase{};
  QString methodologyAddress{};
  QStringList adminIds{};
  // Plain http to 127.0.0.1 or [::1]; only settings that a test makes turn this on.
  bool allowLoopbackHttp = false;

  // The values this build was configured with; the environment variable
  // BRUMORA_BACKEND_BASE_ADDRESS replaces the base address (see applyBaseAddressOverride).
  [[nodiscard]] static BackendSettings fromBuild();
  // Settings for a local test server at `baseAddress` ("http://127.0.0.1:<port>").
  [[nodiscard]] static BackendSettings forLoopback(QString baseAddress);

  // Takes `value` as the base address when it is an https address, or plain http to 127.0.0.1 or
  // [::1] (which then allows loopback http); anything else is refused with a diagnostic line and
  // the address stays. An empty value changes nothing.
  void applyBaseAddressOverride(const QString& value);

  // Whether a request may go to `url`: https with a host, or loopback http when allowed.
  [[nodiscard]] bool allows(const QUrl& url) const;
};

}  // namespace brumora
