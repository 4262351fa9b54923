/*
 * Connects the process to what surrounds it: a console, the COM apartment and the command line.
 * Console events arrive on a system thread and reach the rest of the host through one stored
 * handler, which must be set before Windows is told to call in.
 */
#include "win32_host.h"

#include <objbase.h>
#include <shellapi.h>

#include <cstdio>
#include <io.h>
#include <iostream>

#include "entrypoint_arguments.h"

namespace brumora {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide text is UTF-16");

void PrepareConsole() {
  if (::AttachConsole(ATTACH_PARENT_PROCESS)) return;
  if (::IsDebuggerPresent()) OpenDebugConsole();
}

void OpenDebugConsole() {
  if (!::AllocConsole()) return;
  FILE* stream = nullptr;
  if (::freopen_s(&stream, "CONOUT$", "w", stdout) != 0) _dup2(_fileno(stdout), 1);
  if (::freopen_s(&stream, "CONOUT$", "w", stderr) != 0) _dup2(_fileno(stdout), 2);
  std::ios::sync_with_stdio();
}

namespace {

void (*gConsoleEndHandler)(ConsoleEnd) = nullptr;

BOOL WINAPI onConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      // Returning TRUE keeps the default handler, which would end the process, from running.
      gConsoleEndHandler(ConsoleEnd::interrupt);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      gConsoleEndHandler(ConsoleEnd::closing);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void WatchConsoleEnd(void (*handler)(ConsoleEnd)) {
  const bool first = gConsoleEndHandler == nullptr;
  // Stored before registration so the callback cannot find it null; later calls only swap the
  // handler, as registering again would add a second callback.
  gConsoleEndHandler = handler;
  if (first) ::SetConsoleCtrlHandler(&onConsoleEvent, TRUE);
}

// S_FALSE, for a thread already in such an apartment, also succeeds and needs its own
// CoUninitialize.
bool EnterComApartment() {
  // Failure is harmless: a thread already in another apartment keeps it.
  return SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}

void LeaveComApartment() { ::CoUninitialize(); }

std::vector<std::string> CollectEntrypointArguments() {
  int count = 0;
  wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (words == nullptr) return {};
  std::vector<std::string> arguments =
      entrypointArgumentsFromWide(reinterpret_cast<const char16_t* const*>(words), count);
  ::LocalFree(words);
  return arguments;
}

}  // namespace brumora
