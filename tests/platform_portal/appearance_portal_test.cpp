#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QPalette>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <chrono>

#include "platform/system_appearance.h"
#include "support/event_loop.h"

namespace brumora {
namespace {

// A session bus of this program's own, started before anything asks for the
// session bus (the user's desktop, if any, is never reached), and stopped at
// the program's end.
class OwnSessionBus {
 public:
  OwnSessionBus() {
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    FILE* out = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>&1", "r");
    if (out == nullptr) return;
    char line[512];
    std::vector<std::string> lines;
    while (std::fgets(line, sizeof line, out) != nullptr) {
      std::string text(line);
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
      lines.push_back(text);
    }
    const int status = ::pclose(out);
    if (status != 0 || lines.size() < 2) {
      problem = lines.empty() ? std::string("dbus-daemon did not start") : lines.front();
      return;
    }
    address = lines[0];
    pid = std::atoi(lines[1].c_str());
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  }
  ~OwnSessionBus() {
    if (pid > 0) ::kill(pid, SIGTERM);
  }
  OwnSessionBus(const OwnSessionBus&) = delete;
  OwnSessionBus& operator=(const OwnSessionBus&) = delete;

  std::string address;
  std::string problem;
  int pid = 0;
};

OwnSessionBus gBus;

// The desktop portal's settings, on a thread of their own as a real portal is a
// process of its own: its answers can be held back until the test lets them go.
class FakePortal : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

 public:
  std::atomic<uint> scheme{0};
  std::atomic<bool> hold{false};
  std::atomic<int> reads{0};  // the questions received

 public Q_SLOTS:
  void Read(const QString& group, const QString& key, const QDBusMessage& message) {
    QVariant value;
    if (group == QLatin1String("org.freedesktop.appearance") &&
        key == QLatin1String("color-scheme")) {
      value = QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(scheme.load()))));
    }
    message.setDelayedReply(true);
    const QDBusMessage reply =
        value.isValid()
            ? message.createReply(value)
            : message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                       QStringLiteral("no such setting"));
    ++reads;
    if (hold) {
      _held.push_back(reply);
    } else {
      connection().send(reply);
    }
  }
  // Sends the answers held, in the order they were asked.
  void release() {
    hold = false;
    for (const QDBusMessage& reply : _held) connection().send(reply);
    _held.clear();
  }
  void announce(uint value) {
    scheme = value;
    Q_EMIT SettingChanged(QStringLiteral("org.freedesktop.appearance"),
                          QStringLiteral("color-scheme"), QDBusVariant(QVariant::fromValue(value)));
  }

 Q_SIGNALS:
  void SettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

 private:
  static QDBusConnection connection() { return QDBusConnection(QStringLiteral("fake-portal")); }
  std::vector<QDBusMessage> _held;
};

class AppearancePortal : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gBus.problem.empty()) << gBus.problem;
    _original = QApplication::palette();
    QPalette light;
    light.setColor(QPalette::Window, Qt::white);
    light.setColor(QPalette::WindowText, Qt::black);
    QApplication::setPalette(light);
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromStdString(gBus.address),
                                                        QStringLiteral("fake-portal"));
    ASSERT_TRUE(bus.isConnected()) << bus.lastError().message().toStdString();
    _thread.start();
    portal.moveToThread(&_thread);
    // Registered on its own thread: the bus gives the object helpers of its own
    // there.
    bool registered = false;
    QMetaObject::invokeMethod(
        &portal,
        [&] {
          registered = bus.registerObject(
              QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
              QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
        },
        Qt::BlockingQueuedConnection);
    ASSERT_TRUE(registered);
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
  }
  void TearDown() override {
    QMetaObject::invokeMethod(
        &portal, [this] { portal.release(); }, Qt::BlockingQueuedConnection);
    QDBusConnection bus(QStringLiteral("fake-portal"));
    bus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    QThread* home = QApplication::instance()->thread();
    QMetaObject::invokeMethod(
        &portal,
        [this, &bus, home] {
          bus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
          portal.moveToThread(home);
        },
        Qt::BlockingQueuedConnection);
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
    _thread.quit();
    _thread.wait();
    QApplication::setPalette(_original);
  }

  void release() {
    QMetaObject::invokeMethod(
        &portal, [this] { portal.release(); }, Qt::BlockingQueuedConnection);
  }

  FakePortal portal;

 private:
  QThread _thread;
  QPalette _original;
};

// The window never waits for the portal: a question asked is answered on the
// event loop, and of several questions under way only the latest one's answer
// counts.
TEST_F(AppearancePortal, TakesOnlyTheLatestAnswerWithoutWaitingForIt) {
  portal.scheme = 1;
  SystemAppearance appearance;
  ASSERT_TRUE(appearance.isDark()) << "the portal's setting wins over a light palette";
  QSignalSpy changed(&appearance, &SystemAppearance::changed);

  const int asked = portal.reads;
  portal.hold = true;
  portal.scheme = 2;
  appearance.refresh();
  EXPECT_TRUE(appearance.isDark())
      << "the answer is not in yet; a blocking read would have timed out";
  EXPECT_EQ(changed.count(), 0);
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return (portal.reads.load()) == (asked + 1); }, std::chrono::milliseconds(5000))) << "portal.reads.load() == asked + 1";
  portal.scheme = 1;
  appearance.refresh();
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return (portal.reads.load()) == (asked + 2); }, std::chrono::milliseconds(5000))) << "portal.reads.load() == asked + 2";

  // Both held answers (light, then dark) are stale once a third question is
  // under way.
  release();
  portal.scheme = 2;
  appearance.refresh();
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(!appearance.isDark()); }, std::chrono::milliseconds(5000)));
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return (portal.reads.load()) == (asked + 3); }, std::chrono::milliseconds(5000))) << "portal.reads.load() == asked + 3";
  QTest::qWait(100);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_FALSE(changed.last().at(0).toBool());
}

TEST_F(AppearancePortal, FollowsThePortalsAnnouncedChange) {
  portal.scheme = 2;
  SystemAppearance appearance;
  ASSERT_FALSE(appearance.isDark());
  QSignalSpy changed(&appearance, &SystemAppearance::changed);
  QMetaObject::invokeMethod(
      &portal, [this] { portal.announce(1); }, Qt::BlockingQueuedConnection);
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return (changed.count()) == (1); }, std::chrono::milliseconds(5000))) << "changed.count() == 1";
  EXPECT_TRUE(appearance.isDark());
}

// A portal with no preference leaves it to the palette, also when the palette
// changes later.
TEST_F(AppearancePortal, NoPreferenceFollowsThePalette) {
  portal.scheme = 0;
  SystemAppearance appearance;
  ASSERT_FALSE(appearance.isDark());
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
  dark.setColor(QPalette::WindowText, Qt::white);
  QApplication::setPalette(dark);
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(appearance.isDark()); }, std::chrono::milliseconds(5000)));
}

}  // namespace
}  // namespace brumora

#include "appearance_portal_test.moc"
