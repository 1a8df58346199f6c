// Main-queue blocks and timers through the main run loop on a manual clock:
// per-item cost with 100,000 items falling due over one second.
#include <benchmark/benchmark.h>

#include <memory>

#include "common/Timer.h"
#include "maker-common/Threads.h"
#include "platform/Clock.h"
#include "platform/RunLoop.h"

namespace {

// Measures the per-item cost of main-queue blocks, one-shot named timers and repeating run-loop
// timers, all driven through the main run loop on a manual clock. Every benchmark first installs
// that clock and makes the current thread the run loop's main thread. It then schedules items with
// delays under about a second and advances the clock so they fall due. The first two benchmarks
// check that every scheduled item ran.
constexpr int kItems = 100000;

void useManualClock() {
  // The static initializer runs the setup once per process, so later benchmarks share the same
  // clock and main thread.
  static bool done = [] {
    platform::setClock(std::make_shared<platform::ManualClock>());
    platform::RunLoop::main().adoptCurrentThreadAsMain();
    return true;
  }();
  (void)done;
}

// Delays cycle from 0 to 0.999 s in 1 ms steps; for example, i = 1234 gives 234 * 0.001 = 0.234 s,
// inside the one-second advance.
double delayFor(int i) {
  return (i % 1000) * 0.001;
}

void BM_MainQueueBlocks(benchmark::State& state) {
  useManualClock();
  auto& loop = platform::RunLoop::main();
  long ran = 0;
  for (auto _ : state) {
    for (int i = 0; i < kItems; ++i) executeBlockOnMainThread([&ran] { ++ran; }, delayFor(i));
    loop.advanceBy(1.0);
  }
  if (ran != static_cast<long>(state.iterations()) * kItems) state.SkipWithError("blocks lost");
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_MainQueueBlocks)->Unit(benchmark::kMillisecond);

void BM_TimerTriggers(benchmark::State& state) {
  useManualClock();
  auto& loop = platform::RunLoop::main();
  long fired = 0;
  for (auto _ : state) {
    for (int i = 0; i < kItems; ++i) {
      // The added 0.001 shifts the delays to 0.001 through 1.0 s, so the latest falls at the very
      // end of the advance.
      Timer::triggerWithName("Bench", delayFor(i) + 0.001, [&fired](const std::any&) { ++fired; });
    }
    loop.advanceBy(1.0);
  }
  if (fired != static_cast<long>(state.iterations()) * kItems) state.SkipWithError("timers lost");
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_TimerTriggers)->Unit(benchmark::kMillisecond);

// Repeating run-loop timers: 1,000 timers at 0.01 s firing 100 times each.
void BM_RepeatingRunLoopTimers(benchmark::State& state) {
  useManualClock();
  auto& loop = platform::RunLoop::main();
  long fired = 0;
  for (auto _ : state) {
    std::vector<std::shared_ptr<platform::RunLoopTimer>> timers;
    timers.reserve(1000);
    for (int i = 0; i < 1000; ++i) {
      auto timer =
          platform::RunLoopTimer::make(0.01, true, [&fired](platform::RunLoopTimer&) { ++fired; });
      loop.addTimer(timer, platform::kDefaultRunLoopMode);
      timers.push_back(timer);
    }
    // The 1e-9 margin keeps the hundredth firing, at 1.0 s, inside the advanced span despite
    // rounding.
    loop.advanceBy(1.0 + 1e-9);
    // Invalidating stops these repeating timers from firing during later iterations or benchmarks.
    for (auto& timer : timers) timer->invalidate();
  }
  // fired sums firings over all iterations and is not checked against an expected total.
  state.SetItemsProcessed(fired);
}
BENCHMARK(BM_RepeatingRunLoopTimers)->Unit(benchmark::kMillisecond);

}  // namespace
