// The tutorial layer's focus check, run after every frame while a lesson runs: the marked
// controls looked up under the root and one comparison, with 200 of them.
//
//   build/bench/tutorial_bench          (QT_QPA_PLATFORM=offscreen; Release for figures)
//
// "spread": 200 controls over every anchor, the step's own shown on the top page. "stacked": all
// 200 under the step's anchor, on five pages, the newest 160 on pages further back, so the check
// walks past them before it finds the one shown.

#include "platform/fake_clock.h"
#include "tutorial/overlay/tutorial_layer.h"
#include "tutorial/tutorial_anchors.h"
#include "tutorial/tutorial_scope.h"
#include "tutorial/tutorial_target.h"
#include "ui/app_navigator.h"
#include "ui/app_root.h"
#include "ui/motion.h"

#include <QApplication>
#include <QPushButton>

#include <benchmark/benchmark.h>

#include <array>

namespace brumora {
namespace {

constexpr int kTargets = 200;
constexpr std::array<TutorialStep, 1> kSteps{{{.anchor = TutorialAnchor::nextShotButton, .textUtf8 = "Next"}}};
constexpr TutorialLesson kLesson{.idUtf8 = "bench", .number = 1, .steps = kSteps};

void settle() {
  for (int i = 0; i < 4; ++i) {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

QWidget* pageWith(int buttons, int first, bool stacked) {
  auto* page = new QWidget;
  for (int i = 0; i < buttons; ++i) {
    auto* b = new QPushButton(QStringLiteral("b"), page);
    b->setGeometry(10 + (i % 8) * 50, 10 + (i / 8) * 30, 45, 25);
    const int n = first + i;
    const auto anchor = stacked ? TutorialAnchor::nextShotButton : static_cast<TutorialAnchor>(n % kTutorialAnchorCount);
    TutorialTarget::mark(b, anchor);
  }
  return page;
}

void BM_FocusCheck(benchmark::State& state) {
  const bool stacked = state.range(0) == 1;
  motion::setAnimationsEnabled(false);
  FakeClock clock;
  AppRoot root(clock);
  root.resize(420, 760);
  TutorialController controller;
  auto* scope = new TutorialScope(root, controller, &root.navigator());
  if (stacked) {
    // The shown page's controls are made first, so they are the oldest marks; the four
    // pages further back are made after them and pushed below it.
    QWidget* shown = pageWith(kTargets / 5, 0, true);
    for (int p = 1; p < 5; ++p) {
      (void)root.navigator().push(std::make_unique<PageRoute>(pageWith(kTargets / 5, p * 40, true)));
    }
    (void)root.navigator().push(std::make_unique<PageRoute>(shown));
  } else {
    (void)root.navigator().push(std::make_unique<PageRoute>(pageWith(kTargets, 0, false)));
  }
  auto* layer = new TutorialLayer(root, *scope);
  root.show();
  settle();
  controller.start(kLesson, {});
  settle();
  for (auto _ : state) {
    layer->checkFocus();
    benchmark::DoNotOptimize(layer->focus());
  }
  state.counters["target"] = layer->focus().target ? 1 : 0;
}
BENCHMARK(BM_FocusCheck)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace brumora

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
