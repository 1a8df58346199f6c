// Settings file load and save, against a temporary home folder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/Settings.h"

namespace {

// A temporary HOME for the whole program, removed at exit.
struct TemporaryHome {
  TemporaryHome() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quorvant-bench-XXXXXX").string();
    if (mkdtemp(pattern.data())) {
      path = pattern;
      setenv("HOME", path.c_str(), 1);
    }
  }
  ~TemporaryHome() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  std::string path;
};

TemporaryHome& temporaryHome() {
  static TemporaryHome home;
  return home;
}

void BM_SettingsSave(benchmark::State& state) {
  temporaryHome();
  Settings settings;
  settings.setTabRowColorWithRed(0.1, 0.2, 0.3);
  for (auto _ : state) settings.save();
}
BENCHMARK(BM_SettingsSave);

void BM_SettingsLoad(benchmark::State& state) {
  temporaryHome();
  Settings written;
  written.save();
  Settings settings;
  for (auto _ : state) {
    settings.load();
    benchmark::DoNotOptimize(settings.tabRowColorAlpha());
  }
}
BENCHMARK(BM_SettingsLoad);

void BM_SettingsLoadMissingFile(benchmark::State& state) {
  temporaryHome();
  std::filesystem::remove(Settings().pathToSettingsFile());
  Settings settings;
  for (auto _ : state) settings.load();
}
BENCHMARK(BM_SettingsLoadMissingFile);

// What a row menu does: take the shared object (which re-reads), change, save.
void BM_SharedSettingsChangeAndSave(benchmark::State& state) {
  temporaryHome();
  bool value = false;
  for (auto _ : state) {
    auto settings = Settings::sharedSettings();
    settings->setActiveApplicationsProviderHidesAllBackgroundApplications(value = !value);
    settings->save();
  }
}
BENCHMARK(BM_SharedSettingsChangeAndSave);

}  // namespace
