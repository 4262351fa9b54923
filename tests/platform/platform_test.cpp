/*
 * Exercises the small platform services one by one: version text, secret storage, opening links
 * and the light or dark look. The secret stores and the link check answer through coroutine tasks,
 * so each call is driven to its end with QCoro::waitFor before the next one starts. Some tests
 * touch state outside themselves, namely the machine's credential store and the application
 * palette, and clean up after their last check.
 */
#include "platform/app_version.h"
#include "platform/keychain_secret_store.h"
#include "platform/memory_secret_store.h"
#include "platform/system_appearance.h"
#include "platform/url_launcher.h"

#include <QApplication>
#include <QPalette>
#include <QSignalSpy>

#include <app_version.h>

#include <gtest/gtest.h>

namespace brumora {
namespace {

// The build number is joined with a plus sign only when there is one, so an empty build leaves no
// trailing "+".
TEST(AppVersion, TextIsVersionPlusBuildOrVersionAlone) {
  EXPECT_EQ((AppVersion{"1.4.0", "27"}.text()), QStringLiteral("1.4.0+27"));
  EXPECT_EQ((AppVersion{"1.4.0", ""}.text()), QStringLiteral("1.4.0"));
  const AppVersion current = AppVersion::current();
  EXPECT_EQ(current.version, QStringLiteral(BRUMORA_VERSION));
  EXPECT_FALSE(current.version.isEmpty());
}

// The release this program is: what the back end's version check compares, what the
// synchronisation report and the error reports carry, and what the Windows file properties show.
TEST(AppVersion, IsTheReleaseVersionWithItsBuildNumber) {
  // The numbers are written out rather than taken from the build, so a version change in the build
  // fails here until these lines are changed with it. The last check ties the same text to the
  // build's own macro.
  const AppVersion current = AppVersion::current();
  EXPECT_EQ(current.version, QStringLiteral("1.4.6"));
  EXPECT_EQ(current.buildNumber, QStringLiteral("28"));
  EXPECT_EQ(current.text(), QStringLiteral("1.4.6+28"));
  EXPECT_EQ(current.text(), QStringLiteral(BRUMORA_VERSION_WITH_BUILD));
}

TEST(MemorySecretStore, ReadWriteRemove) {
  MemorySecretStore store;
  EXPECT_EQ(QCoro::waitFor(store.read(QStringLiteral("session"))), std::nullopt);
  QCoro::waitFor(store.write(QStringLiteral("session"), QStringLiteral("t0k")));
  EXPECT_EQ(QCoro::waitFor(store.read(QStringLiteral("session"))), QStringLiteral("t0k"));
  QCoro::waitFor(store.remove(QStringLiteral("session")));
  QCoro::waitFor(store.remove(QStringLiteral("session")));  // removing nothing is fine
  EXPECT_EQ(QCoro::waitFor(store.read(QStringLiteral("session"))), std::nullopt);
}

// On a machine with a credential store the secret round-trips there; without one (CI, no D-Bus
// session) the store falls back to memory for this run instead of failing or writing a file.
TEST(KeychainSecretStore, RoundTripsWithOrWithoutACredentialStore) {
  KeychainSecretStore store(QStringLiteral("BrumoraTests"));
  // The process id keeps two test runs on one machine from reading or removing each other's entry
  // when a real credential store is in use.
  const QString key = QStringLiteral("test_secret_%1").arg(QCoreApplication::applicationPid());
  QCoro::waitFor(store.write(key, QStringLiteral("s3cret")));
  EXPECT_EQ(QCoro::waitFor(store.read(key)), QStringLiteral("s3cret"));
  QCoro::waitFor(store.remove(key));
  EXPECT_EQ(QCoro::waitFor(store.read(key)), std::nullopt);
}

struct LaunchCase {
  const char* name;
  const char* url;
  bool expected;
};

class DesktopUrlLauncherCanLaunch : public ::testing::TestWithParam<LaunchCase> {};

TEST_P(DesktopUrlLauncherCanLaunch, Answers) {
  DesktopUrlLauncher launcher;
  // The answer depends on the machine: https needs a registered handler, while the last scheme is
  // one that nothing is expected to have registered.
  EXPECT_EQ(QCoro::waitFor(launcher.canLaunch(QUrl(QString::fromLatin1(GetParam().url)))),
            GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Urls, DesktopUrlLauncherCanLaunch,
    ::testing::Values(LaunchCase{"https", "https://example.org/privacy", true},
                      LaunchCase{"empty", "", false},
                      LaunchCase{"unregisteredScheme", "brumora-no-such-handler-x1://open", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FakeUrlLauncher, RecordsAndAnswersBySchemes) {
  FakeUrlLauncher launcher;
  // canLaunch() goes by this list alone, so "tg" is accepted and "vk" is not. launch() still
  // accepts and records an https address that is not on the list.
  launcher.launchableSchemes << QStringLiteral("tg");
  EXPECT_TRUE(QCoro::waitFor(launcher.canLaunch(QUrl(QStringLiteral("tg://resolve?domain=x")))));
  EXPECT_FALSE(QCoro::waitFor(launcher.canLaunch(QUrl(QStringLiteral("vk://x")))));
  EXPECT_TRUE(launcher.launch(QUrl(QStringLiteral("https://a"))));
  EXPECT_EQ(launcher.launched.size(), 1);
}

TEST(SystemAppearance, FollowsAPaletteChangeWithoutADesktopSetting) {
  // A portal's own setting could override the palette, and the expectations below would then
  // depend on the desktop. The test therefore runs only without a session bus.
  if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
    GTEST_SKIP() << "a desktop portal may answer here";
  const QPalette original = QApplication::palette();
  QPalette light;
  light.setColor(QPalette::Window, Qt::white);
  light.setColor(QPalette::WindowText, Qt::black);
  QApplication::setPalette(light);
  // Created after the light palette is in place, so the first answer is light and the later switch
  // is a real change that must signal exactly once.
  SystemAppearance appearance;
  EXPECT_FALSE(appearance.isDark());
  QSignalSpy changed(&appearance, &SystemAppearance::changed);
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
  dark.setColor(QPalette::WindowText, Qt::white);
  QApplication::setPalette(dark);
  EXPECT_TRUE(appearance.isDark());
  EXPECT_EQ(changed.count(), 1);
  // The palette belongs to the whole application, so it is put back for the tests that follow.
  QApplication::setPalette(original);
}

}  // namespace
}  // namespace brumora
