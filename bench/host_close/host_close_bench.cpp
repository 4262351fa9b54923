// How long the program takes to go away when the user closes its window: until the window is
// gone from the screen, and until the process has ended. The program runs on a virtual X server
// of its own over a fresh data folder, empty or holding 1,000 games of 160 shots each (closed
// while it may still be reading them ahead), stored as this version stores them (stones in metres,
// the conversion marked done) or as an older one left them (fractions of the board only: the
// first start converts them).
#include "support/games_folder.h"
#include "support/virtual_display.h"


#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QWidget>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using brumora::x11test::VirtualDisplay;

constexpr auto kPatience = 30s;
constexpr int kConnectAttempts = 40;
constexpr auto kConnectPause = 50ms;

// The program measured: the build's own, or another build of it named by BRUMORA_BENCH_PROGRAM
// (to alternate an older and a newer binary in the same conditions).
QString hostProgram() {
  const QString chosen = qEnvironmentVariable("BRUMORA_BENCH_PROGRAM");
  return chosen.isEmpty() ? QStringLiteral(BRUMORA_HOST_BINARY) : chosen;
}

void requestClose(xcb_connection_t* c, xcb_window_t window) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = brumora::x11test::xcbAtom(c, "WM_PROTOCOLS");
  event.data.data32[0] = brumora::x11test::xcbAtom(c, "WM_DELETE_WINDOW");
  event.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
  xcb_flush(c);
}

QProcessEnvironment programEnvironment(const VirtualDisplay& display, const QTemporaryDir& home) {
  QProcessEnvironment environment;
  environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
  environment.insert(QStringLiteral("DISPLAY"), display.name());
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  environment.insert(QStringLiteral("HOME"), home.path());
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
  environment.insert(QStringLiteral("BRUMORA_DATA_DIR"), home.filePath(QStringLiteral("data")));
  if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
  return environment;
}

// A connection to the display told of every top-level window mapped or unmapped; none when there
// is no connection.
brumora::x11test::XcbConnection watchTopLevels(const VirtualDisplay& display) {
  // A server started on a busy machine may refuse its first clients for a moment.
  brumora::x11test::XcbConnection connection(nullptr);
  for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
    connection.reset(xcb_connect(display.name().toLatin1().constData(), nullptr));
    if (xcb_connection_has_error(connection.get()) == 0) break;
    std::this_thread::sleep_for(kConnectPause);
  }
  xcb_connection_t* c = connection.get();
  if (xcb_connection_has_error(c) != 0) {
    fprintf(stderr, "no connection to the virtual display %s\n", qPrintable(display.name()));
    return nullptr;
  }
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, brumora::x11test::xcbRoot(c), XCB_CW_EVENT_MASK, &mask);
  xcb_flush(c);
  return connection;
}

struct CloseTimes {
  double untilUnmappedMs = 0;
  double untilExitMs = 0;
};

// `settle`: how long after its window shows the program is closed (a quick close may come while
// it still reads the lists ahead).
std::optional<CloseTimes> closeOnce(const VirtualDisplay& display, int games, bool oldFormat,
                                    std::chrono::milliseconds settle) {
  const brumora::x11test::XcbConnection connection = watchTopLevels(display);
  if (!connection) return std::nullopt;
  xcb_connection_t* c = connection.get();

  QTemporaryDir home;
  if (games > 0) brumora::test::fillGamesFolder(home.filePath(QStringLiteral("data")), games, oldFormat);
  QProcess program;
  program.setProcessEnvironment(programEnvironment(display, home));
  program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  const QStringList wrapper =
      qEnvironmentVariable("BRUMORA_BENCH_WRAPPER").split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (wrapper.isEmpty()) {
    program.start(hostProgram(), {});
  } else {
    program.start(wrapper.front(), wrapper.mid(1) << hostProgram());
  }
  if (!program.waitForStarted()) {
    fprintf(stderr, "the program did not start: %s\n", qPrintable(program.errorString()));
    return std::nullopt;
  }

  std::optional<xcb_window_t> window;
  std::optional<Clock::time_point> mappedAt;
  std::optional<Clock::time_point> closedAt;
  std::optional<Clock::time_point> unmappedAt;
  const auto deadline = Clock::now() + kPatience;
  while (program.state() != QProcess::NotRunning && Clock::now() < deadline) {
    while (xcb_generic_event_t* raw = xcb_poll_for_event(c)) {
      std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(raw, &std::free);
      const int type = raw->response_type & 0x7F;
      if (type == XCB_MAP_NOTIFY && !window) {
        const auto* e = reinterpret_cast<xcb_map_notify_event_t*>(raw);
        if (e->override_redirect == 0) {
          window = e->window;
          mappedAt = Clock::now();
        }
      } else if ((type == XCB_UNMAP_NOTIFY || type == XCB_DESTROY_NOTIFY) && closedAt && !unmappedAt) {
        const xcb_window_t gone = type == XCB_UNMAP_NOTIFY
                                      ? reinterpret_cast<xcb_unmap_notify_event_t*>(raw)->window
                                      : reinterpret_cast<xcb_destroy_notify_event_t*>(raw)->window;
        if (window && gone == *window) unmappedAt = Clock::now();
      }
    }
    if (mappedAt && !closedAt && Clock::now() - *mappedAt > settle) {
      // Under a window manager the first window mapped is its frame; the program's own window is
      // the managed client.
      const std::vector<std::uint32_t> clients =
          brumora::x11test::xcbCardinals(c, brumora::x11test::xcbRoot(c), "_NET_CLIENT_LIST");
      if (!clients.empty()) window = clients.front();
      closedAt = Clock::now();
      requestClose(c, *window);
    }
    if (closedAt && !unmappedAt) {
      std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
          xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, *window), nullptr), &std::free);
      if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) unmappedAt = Clock::now();
    }
    program.waitForFinished(1);
  }
  const auto endedAt = Clock::now();
  if (program.state() != QProcess::NotRunning) {
    program.kill();
    program.waitForFinished();
    fprintf(stderr, "still running after %s\n", closedAt ? "the close" : "no close");
    return std::nullopt;
  }
  if (!closedAt) {
    fprintf(stderr, "ended before the close (exit %d)\n", program.exitCode());
    return std::nullopt;
  }
  const auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
  return CloseTimes{.untilUnmappedMs = unmappedAt ? ms(*unmappedAt - *closedAt) : ms(endedAt - *closedAt),
                    .untilExitMs = ms(endedAt - *closedAt)};
}

void BM_CloseWindow(benchmark::State& state) {
  double unmapped = 0;
  double exited = 0;
  for (auto _ : state) {
    // A fresh server each time: one resets itself when its last client leaves.
    VirtualDisplay display(1280, 800);
    if (!display.found() || display.name().isEmpty()) {
      state.SkipWithError("no Xvfb");
      return;
    }
    QTemporaryDir windowManagerHome;
    if (state.range(2) != 0 && !display.startWindowManager(windowManagerHome.path())) {
      state.SkipWithError("no openbox");
      return;
    }
    const std::optional<CloseTimes> times =
        closeOnce(display, int(state.range(0)), state.range(3) != 0,
                  std::chrono::milliseconds(state.range(1)));
    if (!times) {
      state.SkipWithError("the program did not start or did not end");
      return;
    }
    unmapped += times->untilUnmappedMs;
    exited += times->untilExitMs;
    state.SetIterationTime(times->untilExitMs / 1000.0);
  }
  const double n = double(state.iterations());
  state.counters["window_gone_ms"] = unmapped / n;
  state.counters["process_ended_ms"] = exited / n;
  // What a coach should meet; the empty folder's row of the same run is the floor.
  state.counters["goal_ms"] = 50;
}
// Arguments: games in the data folder, milliseconds between the window showing and the close,
// whether a window manager (openbox) runs, whether the games are in the older format (the close
// then comes while the first start converts them).
BENCHMARK(BM_CloseWindow)
    ->Args({0, 1500, 0, 0})
    ->Args({1000, 1500, 0, 0})
    ->Args({1000, 100, 0, 0})
    ->Args({1000, 1500, 1, 0})
    ->Args({1000, 1500, 0, 1})
    ->Args({1000, 100, 0, 1})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);


// Milliseconds from starting `program` to its first window mapped on the display; the program is
// ended then.
std::optional<double> mapOnce(const VirtualDisplay& display, const QTemporaryDir& home,
                              const QString& program, const QStringList& arguments) {
  const brumora::x11test::XcbConnection connection = watchTopLevels(display);
  if (!connection) return std::nullopt;
  xcb_connection_t* c = connection.get();
  QProcess process;
  process.setProcessEnvironment(programEnvironment(display, home));
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  const auto started = Clock::now();
  process.start(program, arguments);
  if (!process.waitForStarted()) {
    fprintf(stderr, "%s did not start: %s\n", qPrintable(program), qPrintable(process.errorString()));
    return std::nullopt;
  }
  std::optional<double> mappedMs;
  const auto deadline = started + kPatience;
  while (!mappedMs && Clock::now() < deadline) {
    if (process.state() == QProcess::NotRunning) break;
    while (xcb_generic_event_t* raw = xcb_poll_for_event(c)) {
      std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(raw, &std::free);
      if ((raw->response_type & 0x7F) == XCB_MAP_NOTIFY &&
          reinterpret_cast<xcb_map_notify_event_t*>(raw)->override_redirect == 0 && !mappedMs) {
        mappedMs = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
      }
    }
    if (!mappedMs) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  if (!mappedMs) {
    fprintf(stderr, "%s: no window mapped (%s, exit %d)\n", qPrintable(program),
            process.state() == QProcess::NotRunning ? "ended" : "running", process.exitCode());
  }
  process.kill();
  process.waitForFinished();
  return mappedMs;
}

// From starting the program to its window mapped on a virtual X server, over an empty data folder
// or one of 1,000 games, beside a bare Qt window (this program with --bare-window) started the same
// way in the same iteration: the floor. Counters: mapped_ms, bare_ms, ratio, goal_ratio.
void BM_WindowMapped(benchmark::State& state) {
  const int games = static_cast<int>(state.range(0));
  QTemporaryDir home;
  if (games > 0) brumora::test::fillGamesFolder(home.filePath(QStringLiteral("data")), games, state.range(1) != 0);
  double mapped = 0;
  double bare = 0;
  for (auto _ : state) {
    VirtualDisplay display(1280, 800);
    if (!display.found() || display.name().isEmpty()) {
      state.SkipWithError("no Xvfb");
      return;
    }
    const std::optional<double> floor = mapOnce(display, home, QCoreApplication::applicationFilePath(),
                                                {QStringLiteral("--bare-window")});
    const std::optional<double> program =
        mapOnce(display, home, hostProgram(), {});
    if (!floor || !program) {
      state.SkipWithError("a window was not mapped");
      return;
    }
    bare += *floor;
    mapped += *program;
    state.SetIterationTime(*program / 1000.0);
  }
  const double n = double(state.iterations());
  state.counters["mapped_ms"] = mapped / n;
  state.counters["bare_ms"] = bare / n;
  state.counters["ratio"] = mapped / bare;
  state.counters["goal_ratio"] = 1.5;
}
// Arguments: games in the data folder, whether they are in the older format.
BENCHMARK(BM_WindowMapped)
    ->Args({0, 0})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--bare-window") == 0) {
    // The floor of the window's mapping: a bare Qt window.
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1024, 700);
    window.show();
    return app.exec();
  }
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
