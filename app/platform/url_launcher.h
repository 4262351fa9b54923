#pragma once

#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

namespace brumora {

// Opens web addresses and custom-scheme links in the system browser or the registered app.
class UrlLauncher {
 public:
  virtual ~UrlLauncher() = default;

  // Whether something on this desktop can open the link (for custom schemes: a registered handler).
  [[nodiscard]] virtual QCoro::Task<bool> canLaunch(QUrl url) = 0;
  // False when the desktop refused to open it.
  virtual bool launch(const QUrl& url) = 0;
};

// Over QDesktopServices; custom schemes are checked with the desktop's handler registry.
class DesktopUrlLauncher : public UrlLauncher {
 public:
  QCoro::Task<bool> canLaunch(QUrl url) override;
  bool launch(const QUrl& url) override;
};

// Opens an address that came from outside (the back end, a setting) in the browser, only when it is
// https with a host and the desktop says it can open it. Anything else opens nothing and is logged
// by its kind only, never by the address. False when nothing was opened.
QCoro::Task<bool> openHttpsLink(UrlLauncher& launcher, QUrl url, QString logPrefix);

// Records what was asked; answers canLaunch from a list of schemes.
class FakeUrlLauncher : public UrlLauncher {
 public:
  QStringList launchableSchemes{QStringLiteral("https"), QStringLiteral("http")};
  bool launchSucceeds = true;
  QList<QUrl> launched;

  QCoro::Task<bool> canLaunch(QUrl url) override;
  bool launch(const QUrl& url) override;
};

}  // namespace brumora
