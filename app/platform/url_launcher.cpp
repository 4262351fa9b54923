/*
 * Decides whether a link can be opened and hands it to the desktop. openHttpsLink makes its own
 * checks first, then asks canLaunch, then calls launch, and ends with false at the first step that
 * fails. canLaunch answers for the common schemes at once and looks up a handler only for the
 * others.
 */
#include "platform/url_launcher.h"

#include <QDebug>
#include <QDesktopServices>
#include <QSettings>

#if defined(Q_OS_LINUX)
#include <QProcess>
#include <QStandardPaths>
#include <qcoro/qcoroprocess.h>
#endif

namespace brumora {
namespace {

bool isWebOrFile(const QString& scheme) {
  return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
         scheme == QLatin1String("file") || scheme == QLatin1String("mailto");
}

// Checked before the scheme becomes part of a registry path or an xdg-mime argument, so it can
// hold no slash, backslash or space. "my-app" passes; an empty name or "1app" does not.
bool isSchemeName(const QString& scheme) {
  if (scheme.isEmpty() || !scheme.front().isLetter()) return false;
  for (QChar c : scheme) {
    if (!(c.isLetterOrNumber() || c == QLatin1Char('+') || c == QLatin1Char('-') ||
          c == QLatin1Char('.')))
      return false;
  }
  return true;
}

}  // namespace

QCoro::Task<bool> DesktopUrlLauncher::canLaunch(QUrl url) {
  if (!url.isValid()) co_return false;
  const QString scheme = url.scheme().toLower();
  if (isWebOrFile(scheme)) co_return true;
  if (!isSchemeName(scheme)) co_return false;
#if defined(Q_OS_WIN)
  QSettings key(QStringLiteral("HKEY_CLASSES_ROOT\\") + scheme, QSettings::NativeFormat);
  co_return key.contains(QStringLiteral("URL Protocol"));
#elif defined(Q_OS_LINUX)
  const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
  if (xdgMime.isEmpty()) co_return false;
  QProcess process;
  process.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"),
                          QStringLiteral("x-scheme-handler/") + scheme});
  auto wrapped = qCoro(process);
  // Both waits suspend the coroutine instead of blocking the event loop, and together they bound
  // the answer to about five seconds.
  if (!co_await wrapped.waitForStarted(std::chrono::seconds(2))) co_return false;
  if (!co_await wrapped.waitForFinished(std::chrono::seconds(3))) {
    process.kill();
    co_return false;
  }
  // The exit code alone does not decide: blank output means that no handler was named.
  co_return process.exitCode() == 0 && !process.readAllStandardOutput().trimmed().isEmpty();
#else
  co_return true;
#endif
}

bool DesktopUrlLauncher::launch(const QUrl& url) {
  return url.isValid() && QDesktopServices::openUrl(url);
}

QCoro::Task<bool> openHttpsLink(UrlLauncher& launcher, QUrl url, QString logPrefix) {
  if (url.isEmpty()) {
    qInfo().noquote() << logPrefix << "no link to open";
    co_return false;
  }
  if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
    qWarning().noquote() << logPrefix << "link not opened: not an https address";
    co_return false;
  }
  if (!co_await launcher.canLaunch(url)) {
    qWarning().noquote() << logPrefix << "link not opened: nothing can open it";
    co_return false;
  }
  if (!launcher.launch(url)) {
    qWarning().noquote() << logPrefix << "link not opened: the desktop refused it";
    co_return false;
  }
  co_return true;
}

QCoro::Task<bool> FakeUrlLauncher::canLaunch(QUrl url) {
  co_return url.isValid() && launchableSchemes.contains(url.scheme().toLower());
}

bool FakeUrlLauncher::launch(const QUrl& url) {
  // Recorded even when launchSucceeds is false, so refused attempts can be counted too.
  launched << url;
  return launchSucceeds;
}

}  // namespace brumora
