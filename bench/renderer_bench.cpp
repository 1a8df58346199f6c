// The page renderer: request to reply less the 5.0 s capture delay (which
// runs on the manual clock here), cold (a new browser) and warm; memory of
// the browser's processes with 4 pages in flight, as their summed
// proportional set size (PSS: a page shared by n processes counts 1/n in
// each, so once in the sum; summed RSS, which counts shared pages in every
// process, is shown beside it); one reply while 256 requests wait (fake
// engine, its capture made once so that only the renderer's work is timed).
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Image.h"
#include "platform/PropertyList.h"
#include "platform/RunLoop.h"
#include "platform/sim/SimSiteServer.h"
#include "renderer/AppDelegate.h"
#include "renderer/ChromiumEngine.h"
#include "common/LumoscribeDefinitions.h"
#include "renderer/WebPageSnapshot.h"
#include "renderer/testing/FakePageEngine.h"

using namespace lumoscribe;

namespace {

struct Setting {
  std::string home;
  std::unique_ptr<platform::sim::SimSiteServer> server;
  std::string address;

  Setting() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "renderer-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    home = pattern;
    setenv("HOME", home.c_str(), 1);
    setenv("QUORVANT_RUNTIME_DIR", (home + "/.runtime").c_str(), 1);
    platform::setClock(std::make_shared<platform::ManualClock>());
    platform::RunLoop::main().adoptCurrentThreadAsMain();
    std::filesystem::create_directories(home + "/site");
    std::ofstream(home + "/site/index.html")
        << "<html><body style='margin:0;background:#3366cc'><h1>Page</h1>"
           "<div style='width:1024px;height:3000px'></div></body></html>";
    server = std::make_unique<platform::sim::SimSiteServer>(
        std::map<std::string, platform::sim::SimSiteServer::Site>{
            {"bench.test", {home + "/site", false}}});
    if (!server->start()) std::abort();
    address = "127.0.0.1:" + std::to_string(server->port());
  }
  ~Setting() {
    server->stop();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
  }

  std::shared_ptr<ChromiumEngine> engine() const {
    ChromiumOptions options;
    options.hostMap = {{"bench.test", address}};
    options.onlyMappedHosts = true;
    return std::make_shared<ChromiumEngine>(options);
  }
};

Setting& setting() {
  static Setting s;
  return s;
}

// Forwards to the real engine and counts the finishes.
class CountingEngine : public PageEngine {
 public:
  explicit CountingEngine(std::shared_ptr<PageEngine> engine) : engine_(std::move(engine)) {}
  std::shared_ptr<EnginePage> openPage(const std::string& url, PageEvents events) override {
    auto finished = events.finished;
    events.finished = [this, finished] {
      ++finishes;
      if (finished) finished();
    };
    return engine_->openPage(url, std::move(events));
  }
  int finishes = 0;

 private:
  std::shared_ptr<PageEngine> engine_;
};

bool pumpUntil(const std::function<bool()>& done, double seconds = 30) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    platform::RunLoop::main().runDueItems();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

// One page from request to reply; the capture delay passes on the manual clock.
bool renderOnce(CountingEngine& engine) {
  bool replied = false;
  const int before = engine.finishes;
  WebPageSnapshot::takeSnapshotOfWebPageAtURL(
      "http://bench.test/", {128, 128},
      [&replied](std::shared_ptr<platform::Image> image, const std::string&, const std::string&) {
        replied = static_cast<bool>(image);
      });
  if (!pumpUntil([&] { return engine.finishes > before; })) return false;
  platform::RunLoop::main().advanceBy(WebPageSnapshot::kCaptureDelayAfterFinish);
  if (!pumpUntil([&] { return replied; })) return false;
  platform::RunLoop::main().advanceBy(WebPageSnapshot::kReleaseDelay);
  return true;
}

// Cold: the browser starts with the renderer and the request comes at once,
// so its whole start-up is on the request's path.
void BM_RequestToReplyCold(benchmark::State& state) {
  setting();
  for (auto _ : state) {
    auto chromium = setting().engine();
    auto engine = std::make_shared<CountingEngine>(chromium);
    WebPageSnapshot::setEngine(engine);
    chromium->start();
    if (!renderOnce(*engine)) state.SkipWithError("no reply");
    state.PauseTiming();
    WebPageSnapshot::shutDownAll();
    engine.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RequestToReplyCold)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Cold as the application asks: its request comes 2.0 s after it launched
// the renderer (untimed here, in real time).
void BM_RequestToReplyColdAfterLaunch(benchmark::State& state) {
  setting();
  for (auto _ : state) {
    state.PauseTiming();
    auto chromium = setting().engine();
    auto engine = std::make_shared<CountingEngine>(chromium);
    WebPageSnapshot::setEngine(engine);
    chromium->start();
    pumpUntil([] { return false; }, 2.0);
    state.ResumeTiming();
    if (!renderOnce(*engine)) state.SkipWithError("no reply");
    state.PauseTiming();
    WebPageSnapshot::shutDownAll();
    engine.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RequestToReplyColdAfterLaunch)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

void BM_RequestToReplyWarm(benchmark::State& state) {
  setting();
  auto engine = std::make_shared<CountingEngine>(setting().engine());
  WebPageSnapshot::setEngine(engine);
  if (!renderOnce(*engine)) state.SkipWithError("no first reply");
  for (auto _ : state) {
    if (!renderOnce(*engine)) state.SkipWithError("no reply");
  }
  WebPageSnapshot::shutDownAll();
}
BENCHMARK(BM_RequestToReplyWarm)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// Kilobytes of one field ("Pss:", "Rss:") of a process's memory summary; 0
// when it cannot be read.
long kilobytesOf(int pid, const std::string& field) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string line;
  while (std::getline(rollup, line)) {
    if (line.rfind(field, 0) != 0) continue;
    return std::atol(line.c_str() + field.size());
  }
  return 0;
}

// Memory of a process and all its descendants: proportional set size (each
// shared page divided among the processes sharing it, so counted once in
// the sum) and, for comparison, resident set size (shared pages counted in
// every process).
struct TreeMemory {
  long pssKilobytes = 0;
  long rssKilobytes = 0;
  int processes = 0;
};

TreeMemory memoryOfTree(int root) {
  std::map<int, int> parents;
  DIR* proc = opendir("/proc");
  while (dirent* entry = proc ? readdir(proc) : nullptr) {
    const int pid = std::atoi(entry->d_name);
    if (pid <= 0) continue;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("PPid:", 0) == 0) {
        parents[pid] = std::atoi(line.c_str() + 5);
        break;
      }
    }
  }
  if (proc) closedir(proc);
  TreeMemory memory;
  for (const auto& [pid, parent] : parents) {
    for (int p = pid; p > 1; p = parents.count(p) ? parents[p] : 0) {
      if (p != root) continue;
      memory.pssKilobytes += kilobytesOf(pid, "Pss:");
      memory.rssKilobytes += kilobytesOf(pid, "Rss:");
      ++memory.processes;
      break;
    }
  }
  return memory;
}

void BM_FourPagesInFlightResident(benchmark::State& state) {
  setting();
  TreeMemory peak;
  for (auto _ : state) {
    auto chromium = setting().engine();
    auto engine = std::make_shared<CountingEngine>(chromium);
    WebPageSnapshot::setEngine(engine);
    int replies = 0;
    for (int i = 0; i < 4; ++i) {
      WebPageSnapshot::takeSnapshotOfWebPageAtURL(
          "http://bench.test/", {128, 128},
          [&replies](std::shared_ptr<platform::Image>, const std::string&, const std::string&) {
            ++replies;
          });
    }
    if (!pumpUntil([&] { return engine->finishes >= 4; }))
      state.SkipWithError("pages did not load");
    const TreeMemory memory = memoryOfTree(chromium->browserProcess());
    if (memory.pssKilobytes > peak.pssKilobytes) peak = memory;
    platform::RunLoop::main().advanceBy(WebPageSnapshot::kCaptureDelayAfterFinish);
    pumpUntil([&] { return replies >= 4; });
    WebPageSnapshot::shutDownAll();
  }
  state.counters["pss_MB"] = static_cast<double>(peak.pssKilobytes) / 1024.0;
  state.counters["rss_summed_MB"] = static_cast<double>(peak.rssKilobytes) / 1024.0;
  state.counters["processes"] = peak.processes;
}
BENCHMARK(BM_FourPagesInFlightResident)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

// One reply (capture drawn, TIFF made, reply built and encoded) while 256
// requests wait, and the next of them starting.
void BM_OneReplyWith256Pending(benchmark::State& state) {
  setting();
  auto engine = std::make_shared<FakePageEngine>();
  WebPageSnapshot::setEngine(engine);
  AppDelegate::Ports ports;
  ports.postReply = [](const platform::PlistDictionary& info) {
    benchmark::DoNotOptimize(platform::plistToBinary(platform::PlistValue(info)));
  };
  auto delegate = std::make_shared<AppDelegate>(ports);
  delegate->applicationDidFinishLaunching();
  const platform::PlistDictionary request = {
      {std::string(LumoscribeRequestURLStringKey), platform::PlistValue("http://bench.test/")},
      {std::string(LumoscribeRequestWidthKey), platform::PlistValue("128.000000")},
      {std::string(LumoscribeRequestHeightKey), platform::PlistValue("128.000000")}};
  // A full view's capture, made once: the engine's drawing is not the
  // renderer's cost.
  auto capture = platform::Image::make({1024, 1024});
  capture->draw([&](platform::GraphicsContext& gc) {
    gc.setColor(platform::Color{0.2, 0.4, 0.8, 1});
    gc.fillRect(platform::Rect(0, 0, 1024, 1024));
  });
  for (auto _ : state) {
    state.PauseTiming();
    while (delegate->numberOfSnapshotsInProcess() < 4 + 256)
      delegate->processLumoscribeRequest(request);
    // The oldest open page, so none lives long enough for its watchdog.
    for (auto& page : engine->pages) {
      if (!page->closed) {
        page->capturedImage = capture;
        page->finish();
        break;
      }
    }
    auto& loop = platform::RunLoop::main();
    state.ResumeTiming();
    loop.advanceBy(WebPageSnapshot::kCaptureDelayAfterFinish);
  }
  delegate->applicationWillTerminate();
  WebPageSnapshot::shutDownAll();
}
BENCHMARK(BM_OneReplyWith256Pending)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace
