// Script commands: another program's `invokeItemsNamed` while the panel is
// hidden, among 10,000 registered items of which one has the name. The rows
// are prepared and dismissed around the invocation as in real use.
// Target: under 2 ms a request.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AppDelegate/AppDelegate.h"
#include "Item/Item.h"
#include "Quorvant/Quorvant.h"
#include "QuorvantApplication/QuorvantApplication.h"
#include "support/ReturningUser.h"
#include "Scripting/ScriptingCommands.h"
#include "common/Settings.h"
#include "platform/Bundle.h"
#include "platform/Dispatch.h"
#include "platform/RunLoop.h"
#include "platform/ScriptCommands.h"
#include "platform/UserDefaults.h"
#include "platform/sim/SimBackend.h"

namespace {

// Measures the script command that invokes items by name among 10,000 registered items. A shared
// environment, built once, points HOME at a per-process temporary folder, installs the simulated
// backend, launches as a returning user and makes the items, one of them named "Target". Each
// item's invoke bumps a shared counter. The benchmark resets that counter and finally checks that
// it equals the iteration count, so exactly one item ran per request.
constexpr int kItems = 10000;

std::uint64_t& invocations() {
  static std::uint64_t count = 0;
  return count;
}

class CountingItem : public Item {
 public:
  static std::shared_ptr<CountingItem> named(const std::string& name) {
    return make<CountingItem>([&](CountingItem& i) {
      return i.initWithFrame(platform::Rect(0, 0, 64, 64), nullptr, name);
    });
  }
  void invoke() override { ++invocations(); }
};

struct Environment {
  Environment() {
    // The process id in the folder name keeps concurrent runs from sharing a home.
    home = std::filesystem::temp_directory_path() / ("script-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home / "Library/Preferences");
    ::setenv("HOME", home.c_str(), 1);
    platform::sim::install();
    delegate = launchForReturningUser();
    // Items register themselves as they are made.
    items.reserve(kItems);
    // Only index 5000 (kItems / 2) gets the name "Target"; every other item is named "Item " plus
    // its index.
    for (int i = 0; i < kItems; ++i)
      items.push_back(
          CountingItem::named(i == kItems / 2 ? "Target" : "Item " + std::to_string(i)));
  }
  // Items are dropped before the delegate terminates, and the home folder is removed last, after
  // the shared object is reset.
  ~Environment() {
    items.clear();
    delegate->applicationWillTerminate();
    delegate.reset();
    quorvant.reset();
    std::filesystem::remove_all(home);
  }
  std::filesystem::path home;
  std::shared_ptr<AppDelegate> delegate;
  std::vector<std::shared_ptr<CountingItem>> items;
};

Environment& environment() {
  static Environment e;
  return e;
}

void BM_InvokeItemsNamedAmong10000(benchmark::State& state) {
  environment();
  const platform::PlistValue name("Target");
  invocations() = 0;
  for (auto _ : state) {
    auto reply = platform::ScriptCommandRegistry::shared().execute("invokeItemsNamed", &name);
    // A failed reply ends the loop at once, so the invocation check below then also fails and
    // reports.
    if (!reply.ok()) {
      state.SkipWithError("the request failed");
      break;
    }
  }
  // The registered counter shows how many items the registry actually holds.
  state.counters["registered"] = static_cast<double>(quorvant->registeredItems().count());
  if (invocations() != state.iterations()) state.SkipWithError("the item was not invoked once");
}
BENCHMARK(BM_InvokeItemsNamedAmong10000)->Unit(benchmark::kMillisecond);

}  // namespace
