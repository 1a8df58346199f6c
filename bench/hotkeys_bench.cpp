// Item hot keys: a press reaching its handler with many installed, and the
// hot keys file and bindings with many identifiers.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "Quorvant/Quorvant.h"
#include "common/Kestrune/Kestrune.h"
#include "common/Kestrune/KestruneHotKey.h"
#include "common/Kestrune/KestruneRegistry.h"
#include "common/Kestrune/KestruneStorage.h"
#include "platform/Clock.h"
#include "platform/HotKeys.h"
#include "platform/KeyCodes.h"
#include "platform/Paths.h"
#include "platform/RunLoop.h"
#include "platform/sim/SimBackend.h"
#include "platform/sim/SimEventPipeline.h"
#include "platform/sim/SimInput.h"

namespace {

constexpr int kHotKeys = 200;

// Gives the process its own home folder made by mkdtemp, so HOME and the runtime directory point
// at a fresh folder and the hot key storage file is written there.
struct Environment {
  Environment() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quorvant-bench-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place. If it fails, home stays empty, the environment
    // variables are left as they were, and the destructor then removes nothing.
    if (mkdtemp(pattern.data())) {
      home = pattern;
      setenv("HOME", home.c_str(), 1);
      setenv("QUORVANT_RUNTIME_DIR", (home + "/.runtime").c_str(), 1);
    }
    platform::sim::install();
    // The manual clock moves only when it is advanced. The current thread becomes the main run
    // loop's thread, so the code under test posts its main-thread work here.
    platform::setClock(std::make_shared<platform::ManualClock>());
    platform::RunLoop::main().adoptCurrentThreadAsMain();
  }
  ~Environment() {
    // The error_code overload keeps a failed removal during static destruction at exit from
    // throwing.
    std::error_code ec;
    if (!home.empty()) std::filesystem::remove_all(home, ec);
  }
  std::string home;
};

// The function-local static is built on the first call only and torn down at exit. Each benchmark
// calls this before anything else.
Environment& environment() {
  static Environment e;
  return e;
}

// 200 different combinations: letters and digits under four modifier sets.
Kestrune shortcut(int i) {
  static const std::uint16_t keys[] = {
      platform::kVK_ANSI_A, platform::kVK_ANSI_B, platform::kVK_ANSI_C, platform::kVK_ANSI_D,
      platform::kVK_ANSI_E, platform::kVK_ANSI_F, platform::kVK_ANSI_G, platform::kVK_ANSI_H,
      platform::kVK_ANSI_I, platform::kVK_ANSI_J, platform::kVK_ANSI_K, platform::kVK_ANSI_L,
      platform::kVK_ANSI_M, platform::kVK_ANSI_N, platform::kVK_ANSI_O, platform::kVK_ANSI_P,
      platform::kVK_ANSI_Q, platform::kVK_ANSI_R, platform::kVK_ANSI_S, platform::kVK_ANSI_T,
      platform::kVK_ANSI_U, platform::kVK_ANSI_V, platform::kVK_ANSI_W, platform::kVK_ANSI_X,
      platform::kVK_ANSI_Y, platform::kVK_ANSI_Z, platform::kVK_ANSI_0, platform::kVK_ANSI_1,
      platform::kVK_ANSI_2, platform::kVK_ANSI_3, platform::kVK_ANSI_4, platform::kVK_ANSI_5,
      platform::kVK_ANSI_6, platform::kVK_ANSI_7, platform::kVK_ANSI_8, platform::kVK_ANSI_9,
      platform::kVK_F1,     platform::kVK_F2,     platform::kVK_F3,     platform::kVK_F4,
      platform::kVK_F5,     platform::kVK_F6,     platform::kVK_F7,     platform::kVK_F8,
      platform::kVK_F9,     platform::kVK_F10,    platform::kVK_F11,    platform::kVK_F12,
      platform::kVK_F13,    platform::kVK_F14};
  // The four modifier sets are used exactly as given.
  static const std::uint64_t modifiers[] = {0x140000, 0x180000, 0x1C0000, 0x0C0000};
  // The index splits in two: i % 50 picks one of the 50 keys and i / 50 picks the modifier set.
  // For example, i = 199 gives keys[49] (F14) with modifiers[3], and i = 50 gives keys[0] (A) with
  // modifiers[1]. So i must lie in 0..199, or modifiers is read past its end.
  return Kestrune(keys[i % 50], modifiers[i / 50]);
}

std::string identifier(int i) {
  // The identifier is both the storage key and the name the monitor is registered under.
  return "/Applications/Item " + std::to_string(i) + ".app";
}

// Writes one map from identifier to shortcut data for all kHotKeys entries. It creates the storage
// file's parent directory first, and both results are ignored.
void storeHotKeys() {
  platform::PlistDictionary all;
  for (int i = 0; i < kHotKeys; ++i) all[identifier(i)] = platform::PlistValue(shortcut(i).data());
  (void)platform::ensureDirectory(
      std::filesystem::path(KestruneStorage::sharedStorage().storageFilePath())
          .parent_path()
          .string());
  (void)platform::writePlistFile(KestruneStorage::sharedStorage().storageFilePath(),
                                 platform::PlistValue(std::move(all)));
}

// The user presses the last installed of 200 hot keys; the application's
// handler hands it to the package, which calls the item's handler.
void BM_HotKeyPressAmong200(benchmark::State& state) {
  environment();
  // Clears the simulated event pipeline and the package state, so hot keys left by earlier
  // benchmarks don't compete with these 200.
  platform::sim::SimEventPipeline::shared().reset();
  KesResetForTesting();
  // Every one of the 200 monitors increments this same counter by reference, so it counts presses
  // that reach any item's handler.
  int calls = 0;
  for (int i = 0; i < kHotKeys; ++i)
    (void)Kestrune::addGlobalHotkeyMonitorWithShortcut(shortcut(i), identifier(i),
                                                       [&](const std::string&) { ++calls; });
  // The application handler passes every hot-key-pressed event to the package handler and reports
  // noErr whatever that returns.
  auto handler = platform::installApplicationEventHandler(
      {{platform::kEventClassKeyboard, platform::kEventHotKeyPressed}},
      [](const platform::HotKeyEvent& event) {
        (void)KestruneHotKeyHandler(event);
        return platform::noErr;
      });
  auto& input = platform::sim::SimInput::shared();
  for (auto _ : state) {
    // Control-Option-Command-F14: the 200th.
    input.postKey(platform::kVK_Control, true);
    input.postKey(platform::kVK_Option, true);
    input.postKey(platform::kVK_F14, true);
    input.postKey(platform::kVK_F14, false);
    input.postKey(platform::kVK_Option, false);
    input.postKey(platform::kVK_Control, false);
  }
  // Each iteration posts exactly one press, so the call count must equal the iteration count.
  if (calls != static_cast<int>(state.iterations())) state.SkipWithError("a press was lost");
  platform::removeEventHandler(handler);
  // The handler is removed before the reset, so later benchmarks start with no monitors or
  // handler.
  KesResetForTesting();
}
BENCHMARK(BM_HotKeyPressAmong200)->Unit(benchmark::kMicrosecond);

// Reading every identifier's shortcut from a file of 200.
void BM_StorageReadAll200(benchmark::State& state) {
  environment();
  storeHotKeys();
  for (auto _ : state) {
    // Each iteration reads the storage again and parses every value back into a shortcut, so the
    // parsing is timed along with the read.
    auto all = KestruneStorage::sharedStorage().storage();
    int valid = 0;
    for (const auto& [key, value] : all)
      if (auto s = Kestrune::shortcutWithData(value.data()); s && s->isValid()) ++valid;
    if (valid != kHotKeys) state.SkipWithError("shortcuts lost");
  }
}
BENCHMARK(BM_StorageReadAll200)->Unit(benchmark::kMillisecond);

// Every binding made anew from a file of 200, as after the set-hot-key dialog.
void BM_BindAll200(benchmark::State& state) {
  environment();
  platform::sim::SimEventPipeline::shared().reset();
  KesResetForTesting();
  storeHotKeys();
  for (auto _ : state) {
    // Unregistering first makes each iteration a full rebinding from an empty set.
    Kestrune::unregisterAllGlobalShortcuts();
    for (const auto& key : KestruneStorage::sharedStorage().allKeys())
      Kestrune::registerGlobalShortcutWithUserDefaultsKey(key, [](const std::string&) {});
  }
  // Checked after the loop: the last pass must have bound every stored key.
  if (KesRegisteredHotKeyCount() != kHotKeys) state.SkipWithError("hot keys not installed");
  KesResetForTesting();
}
BENCHMARK(BM_BindAll200)->Unit(benchmark::kMillisecond);

// The controller binds every stored identifier anew, as at its creation and
// after the set-hot-key dialog.
void BM_MaintainItemHotKeys200(benchmark::State& state) {
  environment();
  platform::sim::SimEventPipeline::shared().reset();
  KesResetForTesting();
  storeHotKeys();
  // The controller is created after the file is stored, so it finds all 200 identifiers. Only
  // maintainItemHotKeys is timed.
  quorvant = Quorvant::quorvantWithAppDelegate(nullptr);
  for (auto _ : state) quorvant->maintainItemHotKeys();
  if (KesRegisteredHotKeyCount() != kHotKeys) state.SkipWithError("hot keys not installed");
  // The controller is released before the package is reset.
  quorvant.reset();
  KesResetForTesting();
}
BENCHMARK(BM_MaintainItemHotKeys200)->Unit(benchmark::kMillisecond);

}  // namespace
