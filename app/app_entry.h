#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QApplication;
class QWidget;

namespace brumora {

// Platform services a host hands to the application before it builds the root.
enum class PlatformPlugin { share, urlLauncher };

// The host registers the share service first, then the URL launcher.
void registerPlatformPlugin(PlatformPlugin plugin);
[[nodiscard]] bool isPlatformPluginRegistered(PlatformPlugin plugin);

// Command-line words after the program name, UTF-8, in order. The application has no options;
// it only keeps them.
void setEntrypointArguments(std::vector<std::string> arguments);
[[nodiscard]] const std::vector<std::string>& entrypointArguments();

// The application object the host runs: it hands exceptions that escape event handlers to the
// application's error capture instead of ending the process.
[[nodiscard]] std::unique_ptr<QApplication> createApplication(int& argc, char** argv);

// Takes the data folder for this process: one program per folder. Call after the application
// object exists and before the window. Nothing when this process may go on; otherwise the exit
// code to end with, after another program that holds the folder was asked to show its window
// (or, when it cannot be reached, the user was told that Brumora is already running).
[[nodiscard]] std::optional<int> claimDataFolder();

// The one entry point of the application library: builds the application's root element inside
// `window` (the host's main window). Returns false when the root cannot be created.
bool createApplicationRoot(QWidget* window);

// Ends the process once the window's event loop has ended and the window is gone: finishes every
// write a full teardown would make (work on the process's pool, the stores' read-ahead and indexes,
// the data folder's lock) and exits with `exitCode` without tearing the toolkit and the
// process's statics down. Returns, having done nothing, when the full teardown must follow (the
// clipboard holds this program's text).
void leaveProcess(int exitCode);

// Ends the process at once from inside the event loop, for the desktop session's end (the system
// ends the process right after): the loop's end is announced, unless it was, with what the
// program does then (the tactics board's pending autosave, the calls that stop the work under
// way), then every write is finished and the folder given up as by `leaveProcess`, whatever the
// clipboard holds (the session's end takes it anyway), and the process exits with `exitCode`.
[[noreturn]] void leaveProcessNow(int exitCode);

// Whether `leaveProcess` will end the process without the full teardown.
[[nodiscard]] bool leavesWithoutTeardown();

}  // namespace brumora
