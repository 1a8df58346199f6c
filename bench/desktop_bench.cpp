// The simulated desktop: a snapshot of the whole screen written to a PNG, a
// pointer move through the event pipeline, and a one-shot run-loop timer
// among many pending ones.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "platform/Window.h"
#include "platform/sim/SimBackend.h"
#include "platform/sim/SimEventPipeline.h"
#include "platform/sim/SimInput.h"
#include "platform/sim/SimScreens.h"
#include "platform/sim/SimWindowServer.h"

namespace {

using namespace platform;
using sim::SimWindowServer;

// A temporary home for the whole program, removed at exit.
struct Home {
  Home() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "quorvant-bench-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    setenv("HOME", tmpl.c_str(), 1);
    path = tmpl;
  }
  ~Home() { std::filesystem::remove_all(path); }
  std::string path;
};

const std::string& outFolder() {
  static const Home home;
  return home.path;
}

void setUp() {
  static bool done = [] {
    outFolder();
    setClock(std::make_shared<ManualClock>());
    RunLoop::main().adoptCurrentThreadAsMain();
    sim::install();
    sim::SimEventPipeline::shared().reset();
    return true;
  }();
  (void)done;
}

// A desktop of `windows` other windows cascaded over the screens, and our
// blurred panel in front.
struct Desktop {
  std::shared_ptr<Window> panel;
  Desktop(const std::vector<Rect>& screens, int windows) {
    setUp();
    SimWindowServer::shared().reset();
    sim::SimScreens::shared().setScreens(screens);
    const Rect area = SimWindowServer::shared().renderedArea();
    for (int i = 0; i < windows; ++i) {
      sim::ForeignWindow w;
      w.ownerPid = 1000 + i % 12;
      w.ownerName = "App " + std::to_string(i % 12);
      w.title = "Document " + std::to_string(i);
      const double x = area.minX() + (i * 37) % static_cast<int>(area.width() - 700);
      const double y = area.minY() + (i * 23) % static_cast<int>(area.height() - 500);
      w.frame = Rect(x, y, 640, 460);
      SimWindowServer::shared().addWindow(w);
    }
    panel = Window::make(Rect(area.midX() - 400, area.midY() - 120, 800, 240));
    panel->setBackgroundColor(Color{0.2, 0.2, 0.2, 0.5});
    panel->setLevel(kStatusWindowLevel);
    panel->setBackgroundBlurRadius(20);
    panel->orderFront();
  }
  ~Desktop() {
    panel->orderOut();
    SimWindowServer::shared().reset();
  }
};

void snapshot(benchmark::State& state, std::vector<Rect> screens) {
  Desktop desktop(screens, static_cast<int>(state.range(0)));
  const std::string path = outFolder() + "/snapshot.png";
  for (auto _ : state) {
    if (!SimWindowServer::shared().renderScreenToPNG(path).ok()) state.SkipWithError("not written");
  }
}

void BM_Snapshot1440x900(benchmark::State& state) {
  snapshot(state, {Rect(0, 0, 1440, 900)});
}
BENCHMARK(BM_Snapshot1440x900)->Arg(0)->Arg(30)->Unit(benchmark::kMillisecond);

void BM_Snapshot3360x1080(benchmark::State& state) {
  snapshot(state, {Rect(0, 0, 1920, 1080), Rect(1920, 0, 1440, 900)});
}
BENCHMARK(BM_Snapshot3360x1080)->Arg(0)->Arg(300)->Unit(benchmark::kMillisecond);

// A pointer move handled at once by the event pipeline, over other windows.
void BM_PointerMove(benchmark::State& state) {
  Desktop desktop({Rect(0, 0, 1920, 1080), Rect(1920, 0, 1440, 900)},
                  static_cast<int>(state.range(0)));
  int i = 0;
  for (auto _ : state) {
    sim::SimInput::shared().postMouseMove(Point{100.0 + (i * 53) % 3000, 50.0 + (i * 31) % 900});
    ++i;
  }
  RunLoop::main().runDueItems();
}
BENCHMARK(BM_PointerMove)->Arg(30)->Arg(300)->Unit(benchmark::kMicrosecond);

// One one-shot timer scheduled and fired while 10,000 others wait: half of
// them later, half already due in a mode the loop is not running in.
void BM_OneShotTimer(benchmark::State& state) {
  setUp();
  auto& loop = RunLoop::main();
  std::vector<std::shared_ptr<RunLoopTimer>> pending;
  for (int i = 0; i < 10000; ++i) {
    const bool later = i % 2;
    auto timer = RunLoopTimer::make(later ? 3600 + i : 0, false, [](RunLoopTimer&) {});
    loop.addTimer(timer, later ? kDefaultRunLoopMode : kEventTrackingRunLoopMode);
    pending.push_back(timer);
  }
  long fired = 0;
  for (auto _ : state) {
    loop.addTimer(RunLoopTimer::make(0, false, [&fired](RunLoopTimer&) { ++fired; }),
                  kDefaultRunLoopMode);
    loop.runDueItems();
  }
  if (fired != static_cast<long>(state.iterations())) state.SkipWithError("timers lost");
  for (auto& timer : pending) timer->invalidate();
}
BENCHMARK(BM_OneShotTimer)->Unit(benchmark::kMicrosecond);

}  // namespace
