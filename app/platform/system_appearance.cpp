#include "platform/system_appearance.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QSettings>

#include <future>
#include <optional>
#include <system_error>

#if BRUMORA_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusVariant>
#endif

namespace brumora {
namespace {

constexpr auto kPortalService = "org.freedesktop.portal.Desktop";
constexpr auto kPortalPath = "/org/freedesktop/portal/desktop";
constexpr auto kPortalSettings = "org.freedesktop.portal.Settings";
constexpr auto kAppearanceGroup = "org.freedesktop.appearance";
constexpr auto kColorSchemeKey = "color-scheme";

bool paletteLooksDark() {
  const QPalette palette = QGuiApplication::palette();
  return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

#if BRUMORA_HAVE_DBUS
// How long the portal may take to answer before the palette is taken instead.
constexpr int kPortalTimeoutMs = 500;

QDBusMessage portalRead() {
  QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(kPortalService),
                                                     QLatin1String(kPortalPath),
                                                     QLatin1String(kPortalSettings),
                                                     QStringLiteral("Read"));
  call << QLatin1String(kAppearanceGroup) << QLatin1String(kColorSchemeKey);
  return call;
}

// 1 = prefer dark, 2 = prefer light, 0 = no preference; none when the answer holds no scheme.
std::optional<uint> schemeOf(QVariant value) {
  // The portal wraps the value in one or two variants.
  while (value.canConvert<QDBusVariant>()) value = value.value<QDBusVariant>().variant();
  bool ok = false;
  const uint scheme = value.toUInt(&ok);
  return ok ? std::optional<uint>(scheme) : std::nullopt;
}

// The portal's scheme, waiting for its answer; none when no portal answers.
std::optional<uint> portalColorScheme() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return std::nullopt;
  QDBusReply<QVariant> reply = bus.call(portalRead(), QDBus::Block, kPortalTimeoutMs);
  if (!reply.isValid()) return std::nullopt;
  return schemeOf(reply.value());
}

// Forwards the portal's setting changes; QtDBus connects only to slots named by signature.
class PortalWatcher : public QObject {
  Q_OBJECT

 public:
  explicit PortalWatcher(SystemAppearance* appearance) : QObject(appearance), _appearance(appearance) {
    QDBusConnection::sessionBus().connect(
        QLatin1String(kPortalService), QLatin1String(kPortalPath), QLatin1String(kPortalSettings),
        QStringLiteral("SettingChanged"), this,
        SLOT(onSettingChanged(QString, QString, QDBusVariant)));
  }

 private Q_SLOTS:
  void onSettingChanged(const QString& group, const QString& key, const QDBusVariant&) {
    if (group == QLatin1String(kAppearanceGroup) && key == QLatin1String(kColorSchemeKey))
      _appearance->refresh();
  }

 private:
  SystemAppearance* _appearance;
};

// The portal's answer asked for at start, taken by the first appearance made.
std::future<std::optional<uint>>& readAheadScheme() {
  static std::future<std::optional<uint>> scheme;
  return scheme;
}
#endif

}  // namespace

void SystemAppearance::readAhead() {
#if BRUMORA_HAVE_DBUS
  std::future<std::optional<uint>>& scheme = readAheadScheme();
  if (scheme.valid()) return;
  try {
    scheme = std::async(std::launch::async, [] { return portalColorScheme(); });
  } catch (const std::system_error&) {
    // No thread to be had: the first appearance asks itself.
  }
#endif
}

SystemAppearance::SystemAppearance(QObject* parent) : QObject(parent), _dark(readIsDark(true)) {
  if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->installEventFilter(this);
#if BRUMORA_HAVE_DBUS
  new PortalWatcher(this);
#endif
}

bool SystemAppearance::readIsDark(bool takeReadAhead) {
#if defined(Q_OS_WIN)
  QSettings personalize(
      QStringLiteral(
          "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
      QSettings::NativeFormat);
  const QVariant light = personalize.value(QStringLiteral("AppsUseLightTheme"));
  if (light.isValid()) return light.toInt() == 0;
#endif
#if BRUMORA_HAVE_DBUS
  std::future<std::optional<uint>>& asked = readAheadScheme();
  const std::optional<uint> scheme =
      takeReadAhead && asked.valid() ? asked.get() : portalColorScheme();
  if (scheme && *scheme != 0) return *scheme == 1;
#else
  (void)takeReadAhead;
#endif
  return paletteLooksDark();
}

void SystemAppearance::refresh() {
#if BRUMORA_HAVE_DBUS && !defined(Q_OS_WIN)
  // The portal answers on the event loop: the window never waits for the session bus or a slow
  // portal. Only the answer to the latest question counts.
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected()) {
    const quint64 asked = ++_asked;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(portalRead(), kPortalTimeoutMs), this);
    const auto answered = [this, asked](QDBusPendingCallWatcher* w) {
      w->deleteLater();
      if (asked != _asked) return;
      const QDBusPendingReply<QVariant> reply = *w;
      const std::optional<uint> scheme =
          reply.isValid() ? schemeOf(reply.value()) : std::optional<uint>();
      setDark(scheme && *scheme != 0 ? *scheme == 1 : paletteLooksDark());
    };
    connect(watcher, &QDBusPendingCallWatcher::finished, this, answered);
    return;
  }
#endif
  setDark(readIsDark());
}

void SystemAppearance::setDark(bool dark) {
  if (dark == _dark) return;
  _dark = dark;
  Q_EMIT changed(dark);
}

bool SystemAppearance::eventFilter(QObject* watched, QEvent* event) {
  if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange)
    refresh();
  return QObject::eventFilter(watched, event);
}

}  // namespace brumora

#if BRUMORA_HAVE_DBUS
#include "system_appearance.moc"
#endif
