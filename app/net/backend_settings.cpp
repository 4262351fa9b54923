/*
 * Collects the settings fixed at build time and decides which URLs requests may go to. fromBuild
 * fills in the configured values and then lets an environment variable replace the base address.
 * The override and allows() share the loopback test, so plain http is held to the same two hosts
 * in both.
 */
#include "net/backend_settings.h"

#include "backend_config.h"

#include <QDebug>
#include <QHostAddress>
#include <QUrl>

namespace brumora {

namespace {

constexpr const char* kBaseAddressVariable = "BRUMORA_BACKEND_BASE_ADDRESS";

// Compares parsed addresses, not names: "localhost" is no IP address and does not match.
bool isLoopback(const QUrl& url) {
  const QHostAddress host(url.host());
  return host == QHostAddress(QHostAddress::LocalHost) || host == QHostAddress(QHostAddress::LocalHostIPv6);
}

}  // namespace

void BackendSettings::applyBaseAddressOverride(const QString& value) {
  if (value.isEmpty()) return;
  const QUrl url(value, QUrl::StrictMode);
  const bool wellFormed = url.isValid() && !url.host().isEmpty() && url.userInfo().isEmpty() &&
                          !url.hasQuery() && !url.hasFragment();
  const QString scheme = url.scheme().toLower();
  const bool https = wellFormed && scheme == u"https";
  const bool localHttp = wellFormed && scheme == u"http" && isLoopback(url);
  if (!https && !localHttp) {
    // Names the variable but not the refused value, which could contain a user name and password.
    qWarning().noquote() << "[BackendSettings]" << kBaseAddressVariable
                         << "refused (an https address, or http on 127.0.0.1 or [::1], is required);"
                         << "the build's address is kept";
    return;
  }
  baseAddress = value;
  // Without this, allows() would turn down requests to the address just accepted. An https
  // override leaves the flag alone.
  if (localHttp) allowLoopbackHttp = true;
}

BackendSettings BackendSettings::fromBuild() {
  QStringList admins;
  // Empty parts are skipped by split, blank ones after trimming: "7, ,8," gives "7" and "8".
  for (const QString& id : QStringLiteral(BRUMORA_ADMIN_ACCOUNT_IDS).split(u',', Qt::SkipEmptyParts)) {
    const QString trimmed = id.trimmed();
    if (!trimmed.isEmpty()) admins.append(trimmed);
  }
  BackendSettings settings{
      .baseAddress = QStringLiteral(BRUMORA_BACKEND_BASE_ADDRESS),
      .botName = QStringLiteral(BRUMORA_SIGNIN_BOT_NAME),
      .webSiteBase = QStringLiteral(BRUMORA_WEB_SITE_BASE_ADDRESS),
      .methodologyAddress = QStringLiteral(BRUMORA_METHODOLOGY_ADDRESS),
      .adminIds = admins,
  };
  // Runs after the build's values are set, so a refused or empty override leaves them standing.
  settings.applyBaseAddressOverride(qEnvironmentVariable(kBaseAddressVariable));
  return settings;
}

BackendSettings BackendSettings::forLoopback(QString baseAddress) {
  return {.baseAddress = std::move(baseAddress), .allowLoopbackHttp = true};
}

bool BackendSettings::allows(const QUrl& url) const {
  // Comes before the scheme test, so even an https URL is turned down when it carries user info.
  if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == u"https") return true;
  if (scheme != u"http" || !allowLoopbackHttp) return false;
  return isLoopback(url);
}

}  // namespace brumora
