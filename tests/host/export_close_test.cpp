// The user closes the window while a whole-data export of a large folder is at work and starts
// the program again at once: the export stops and leaves no file behind, not even the part it
// wrote, the closing program lets the folder go promptly, and the new start shows its window
// rather than handing itself over to the window that is gone. A stand-in for the program's main
// (export_close/export_close_child.cpp) starts the export from the home screen's data menu with the
// mouse; the close is the window manager's close request, as the close button sends it; the
// second start is the program itself.
#include "host/sanitizer_settings.h"
#include "support/games_folder.h"
#include "support/virtual_display.h"

#include "storage/data_paths.h"
#include "storage/json_file_preference_store.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brumora {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// Enough games that the export takes several seconds on a developer's machine.
constexpr int kGames = 3000;
// Hang guards only.
constexpr int kExportStartPatienceMs = 30000;
constexpr auto kExportClosePatience = 30s;
// The close's own writes take a fraction of a second; an export that is waited for takes seconds.
constexpr auto kPromptEnd = 3s;

// A main window, not a message box.
bool isNormalWindow(xcb_connection_t* c, xcb_window_t window) {
  const std::vector<std::uint32_t> types = x11test::xcbCardinals(c, window, "_NET_WM_WINDOW_TYPE");
  return !types.empty() && types.front() == x11test::xcbAtom(c, "_NET_WM_WINDOW_TYPE_NORMAL");
}

// Every file below `folder`, hidden ones included.
QStringList filesBelow(const QString& folder) {
  QStringList files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) files << it.next();
  return files;
}

void stop(QProcess& program) {
  if (program.state() == QProcess::NotRunning) return;
  program.kill();
  program.waitForFinished();
}

TEST(ExportCloseTest, CloseDuringAnExportLeavesNoFileAndTheNextStartShowsItsWindow) {
  x11test::VirtualDisplay display(1280, 800);
  if (!display.found()) GTEST_SKIP() << "no Xvfb";
  ASSERT_FALSE(display.name().isEmpty()) << "Xvfb did not start";
  x11test::XcbConnection connection(xcb_connect(display.name().toLatin1().constData(), nullptr));
  xcb_connection_t* c = connection.get();
  ASSERT_EQ(xcb_connection_has_error(c), 0);
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, x11test::xcbRoot(c), XCB_CW_EVENT_MASK, &mask);
  xcb_flush(c);

  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const QString data = home.filePath(QStringLiteral("data"));
  const QString temp = home.filePath(QStringLiteral("tmp"));
  ASSERT_TRUE(QDir().mkpath(temp));
  test::fillGamesFolder(data, kGames);
  {
    // A coach past the welcome, who has seen the tutorial's offer: the shell opens at once.
    JsonFilePreferenceStore preferences(DataPaths(data).preferencesFile());
    preferences.setBool(QStringLiteral("onboarding_done"), true);
    preferences.setBool(QStringLiteral("tutorial_offer_shown_v2"), true);
  }
  QProcessEnvironment environment;
  environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  environment.insert(QStringLiteral("DISPLAY"), display.name());
  environment.insert(QStringLiteral("HOME"), home.path());
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
  environment.insert(QStringLiteral("TMPDIR"), temp);
  environment.insert(QStringLiteral("BRUMORA_DATA_DIR"), data);
  // No session bus is started for the programs.
  environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                     QStringLiteral("unix:path=") + home.filePath(QStringLiteral("no-bus")));
  test::passSanitizerSettings(environment);

  QProcess first;
  first.setProcessEnvironment(environment);
  first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  first.start(QStringLiteral(BRUMORA_EXPORT_CLOSE_CHILD), {});
  ASSERT_TRUE(first.waitForStarted()) << first.errorString().toStdString();
  QByteArray said;
  while (!said.contains('\n') && first.state() == QProcess::Running) {
    if (!first.waitForReadyRead(kExportStartPatienceMs)) break;
    said += first.readAllStandardOutput();
  }
  if (!said.startsWith("exporting ")) {
    stop(first);
    FAIL() << "the export was not started: " << said.toStdString();
  }
  const auto firstWindow = static_cast<xcb_window_t>(said.mid(10, said.indexOf('\n') - 10).toULongLong());

  x11test::xcbRequestClose(c, firstWindow);
  const auto closedAt = SteadyClock::now();
  QProcess second;
  second.setProcessEnvironment(environment);
  second.setProcessChannelMode(QProcess::MergedChannels);
  second.start(QStringLiteral(BRUMORA_HOST_BINARY), {});
  ASSERT_TRUE(second.waitForStarted()) << second.errorString().toStdString();

  std::optional<SteadyClock::duration> firstEnded;
  std::optional<xcb_window_t> secondWindow;
  std::string mappedWindows;  // what was shown meanwhile, for a failure's message
  bool firstWindowGone = false;
  const auto deadline = closedAt + kExportClosePatience;
  const auto secondStillStarting = [&] { return !secondWindow && second.state() != QProcess::NotRunning; };
  while (SteadyClock::now() < deadline && (!firstEnded || secondStillStarting())) {
    while (xcb_generic_event_t* raw = xcb_poll_for_event(c)) {
      std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(raw, &std::free);
      const auto kind = raw->response_type & 0x7F;
      if (kind == XCB_DESTROY_NOTIFY && reinterpret_cast<xcb_destroy_notify_event_t*>(raw)->window == firstWindow) {
        // The server hands a gone client's ids to the next one: the second start's window can bear this id.
        firstWindowGone = true;
      }
      if (kind != XCB_MAP_NOTIFY) continue;
      const auto* mapped = reinterpret_cast<xcb_map_notify_event_t*>(raw);
      mappedWindows += " " + std::to_string(mapped->window) + (mapped->override_redirect != 0 ? " (popup)" : "");
      if (mapped->override_redirect == 0 && (firstWindowGone || mapped->window != firstWindow) && !secondWindow &&
          isNormalWindow(c, mapped->window)) {
        secondWindow = mapped->window;
      }
    }
    if (!firstEnded && first.waitForFinished(10)) firstEnded = SteadyClock::now() - closedAt;
    second.waitForFinished(10);
  }
  said += first.readAllStandardOutput();
  stop(first);
  if (secondWindow) {
    x11test::xcbRequestClose(c, *secondWindow);
    second.waitForFinished(kExportStartPatienceMs);
  }
  stop(second);
  const std::string secondSaid = second.readAll().toStdString();

  ASSERT_TRUE(firstEnded) << "the closed program did not end";
  EXPECT_FALSE(said.contains("export ended")) << "the export ended before the close: the folder is too small";
  EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(first.exitCode(), 0);
  EXPECT_LT(*firstEnded, kPromptEnd) << std::chrono::duration_cast<std::chrono::milliseconds>(*firstEnded).count()
                                     << " ms";
  // Nothing of the export is left in the private export folder.
  EXPECT_EQ(filesBelow(temp + QStringLiteral("/brumora-exports-") + QString::number(::getuid())), QStringList());

  EXPECT_TRUE(secondWindow) << "the second start showed no window; windows mapped after the close:"
                            << mappedWindows << "; it said: " << secondSaid;
  EXPECT_EQ(secondSaid.find("already running"), std::string::npos) << secondSaid;
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_FALSE(QFileInfo::exists(QDir(data).filePath(QStringLiteral("brumora.lock"))));
}

}  // namespace
}  // namespace brumora
