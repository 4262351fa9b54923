#include "net/backend_settings.h"

#include "backend_config.h"

#include <QHostAddress>
#include <QUrl>

namespace brumora {

BackendSettings BackendSettings::fromBuild() {
  QStringList admins;
  for (const QString& id : QStringLiteral(BRUMORA_ADMIN_ACCOUNT_IDS).split(u',', Qt::SkipEmptyParts)) {
    const QString trimmed = id.trimmed();
    if (!trimmed.isEmpty()) admins.append(trimmed);
  }
  return {
      .baseAddress = QStringLiteral(BRUMORA_BACKEND_BASE_ADDRESS),
      .botName = QStringLiteral(BRUMORA_SIGNIN_BOT_NAME),
      .webSiteBase = QStringLiteral(BRUMORA_WEB_SITE_BASE_ADDRESS),
      .methodologyAddress = QStringLiteral(BRUMORA_METHODOLOGY_ADDRESS),
      .adminIds = admins,
  };
}

BackendSettings BackendSettings::forLoopback(QString baseAddress) {
  return {.baseAddress = std::move(baseAddress), .allowLoopbackHttp = true};
}

bool BackendSettings::allows(const QUrl& url) const {
  if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == u"https") return true;
  if (scheme != u"http" || !allowLoopbackHttp) return false;
  const QHostAddress host(url.host());
  return host == QHostAddress(QHostAddress::LocalHost) || host == QHostAddress(QHostAddress::LocalHostIPv6);
}

}  // namespace brumora
