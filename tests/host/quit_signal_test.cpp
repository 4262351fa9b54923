// A quit signal (a session ending, a closed terminal, Ctrl+C) ends the program as its close button
// does: status 0, every write of the close made, the folder's lock given up. So does the desktop
// session's end as Windows tells it, where the process must be left before the message is
// answered. A lost display still ends it with status 1, but not before the close's writes. A
// stand-in for the program's main (quit_signal/quit_signal_child.cpp) moves a stone on the tactics
// board and is ended while the board's autosave still waits for its 2 s.
#include "host/sanitizer_settings.h"
#include "support/virtual_display.h"

#include "storage/data_paths.h"
#include "storage/json_file_preference_store.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <ostream>
#include <string>

namespace brumora {
namespace {

// Hang guards only: the stand-in starts and stops within a second or two.
constexpr int kStartPatienceMs = 30000;
constexpr int kEndPatienceMs = 30000;

// What ends the program: a signal, the session's end, or (neither) the loss of its display.
struct QuitEnding {
  const char* name;
  int signal;
  int exitCode;
  bool sessionEnd = false;
};

void PrintTo(const QuitEnding& e, std::ostream* out) { *out << e.name; }

class QuitSignalTest : public ::testing::TestWithParam<QuitEnding> {};

TEST_P(QuitSignalTest, EndsAsTheCloseButtonDoes) {
  const QuitEnding& ending = GetParam();
  std::unique_ptr<x11test::VirtualDisplay> display;
  if (ending.signal == 0 && !ending.sessionEnd) {
    display = std::make_unique<x11test::VirtualDisplay>(1280, 800);
    if (!display->found()) GTEST_SKIP() << "no Xvfb";
    ASSERT_FALSE(display->name().isEmpty()) << "Xvfb did not start";
  }
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const QString data = home.filePath(QStringLiteral("data"));
  ASSERT_TRUE(QDir().mkpath(data));
  {
    // A coach past the welcome, who has seen the tutorial's offer: the shell opens at once.
    JsonFilePreferenceStore preferences(DataPaths(data).preferencesFile());
    preferences.setBool(QStringLiteral("onboarding_done"), true);
    preferences.setBool(QStringLiteral("tutorial_offer_shown_v2"), true);
  }
  QProcessEnvironment environment;
  environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
  if (display) {
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), display->name());
  } else {
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  }
  environment.insert(QStringLiteral("HOME"), home.path());
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
  environment.insert(QStringLiteral("BRUMORA_DATA_DIR"), data);
  // No session bus is started for the program.
  environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                     QStringLiteral("unix:path=") + home.filePath(QStringLiteral("no-bus")));
  test::passSanitizerSettings(environment);
  QProcess program;
  program.setProcessEnvironment(environment);
  program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  program.start(QStringLiteral(BRUMORA_QUIT_SIGNAL_CHILD), {});
  ASSERT_TRUE(program.waitForStarted()) << program.errorString().toStdString();
  QByteArray said;
  while (!said.contains("ready\n") && program.state() == QProcess::Running) {
    if (!program.waitForReadyRead(kStartPatienceMs)) break;
    said += program.readAllStandardOutput();
  }
  if (!said.contains("ready\n")) {
    program.kill();
    program.waitForFinished();
    FAIL() << "the stand-in never moved its stone: " << said.toStdString();
  }
  const QString autosaveBefore =
      JsonFilePreferenceStore(DataPaths(data).preferencesFile()).getString(QStringLiteral("tactics_autosave")).value_or(QString());

  if (display) {
    display.reset();
  } else if (ending.sessionEnd) {
    program.write("end session\n");
  } else {
    ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), ending.signal), 0);
  }
  if (!program.waitForFinished(kEndPatienceMs)) {
    program.kill();
    program.waitForFinished();
    FAIL() << "the program did not end";
  }

  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "ended by the signal itself";
  EXPECT_EQ(program.exitCode(), ending.exitCode);
  EXPECT_FALSE(QFileInfo::exists(QDir(data).filePath(QStringLiteral("brumora.lock"))));
  QLockFile lock(QDir(data).filePath(QStringLiteral("brumora.lock")));
  EXPECT_TRUE(lock.tryLock(0));
  // The moved stone is in the autosave the close wrote.
  const std::optional<QString> autosave =
      JsonFilePreferenceStore(DataPaths(data).preferencesFile()).getString(QStringLiteral("tactics_autosave"));
  ASSERT_TRUE(autosave.has_value()) << "the pending autosave was lost";
  EXPECT_NE(*autosave, autosaveBefore);
}

INSTANTIATE_TEST_SUITE_P(Endings, QuitSignalTest,
                         ::testing::Values(QuitEnding{"Term", SIGTERM, 0}, QuitEnding{"Hangup", SIGHUP, 0},
                                           QuitEnding{"Interrupt", SIGINT, 0}, QuitEnding{"DisplayLost", 0, 1},
                                           QuitEnding{"SessionEnd", 0, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora
