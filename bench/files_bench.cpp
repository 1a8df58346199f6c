// Files and folders on disk, against a temporary folder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ControllerBench.h"
#include "FolderManager/FolderManager.h"
#include "Item/FolderItem.h"
#include "platform/FileManager.h"
#include "platform/FileOperations.h"

namespace fs = std::filesystem;

namespace {

// A temporary folder for the whole program, removed at exit.
struct TemporaryFolder {
  TemporaryFolder() {
    std::string pattern = (fs::temp_directory_path() / "quorvant-bench-XXXXXX").string();
    if (mkdtemp(pattern.data())) path = pattern;
  }
  ~TemporaryFolder() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
  std::string path;
};

// Moving 1,000 files into a folder, as a drop of them on a folder item does:
// each one renamed without replacing and stamped with its added date.
void BM_MoveThousandFilesIntoAFolder(benchmark::State& state) {
  TemporaryFolder folder;
  const fs::path source = fs::path(folder.path) / "Source";
  const fs::path destination = fs::path(folder.path) / "Destination";
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::error_code ec;
    fs::remove_all(source, ec);
    fs::remove_all(destination, ec);
    fs::create_directories(source);
    fs::create_directories(destination);
    for (int i = 0; i < count; ++i)
      std::ofstream(source / ("file " + std::to_string(i) + ".txt")) << "contents " << i;
    state.ResumeTiming();
    for (int i = 0; i < count; ++i) {
      const std::string name = "file " + std::to_string(i) + ".txt";
      if (platform::moveFileSystemObject(source / name, destination / name))
        state.SkipWithError("a move failed");
    }
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_MoveThousandFilesIntoAFolder)->Arg(1000)->Unit(benchmark::kMillisecond);

// The contents of a folder of 10,000 files sorted by creation date, newest
// first, as the folder item's contents section lists them.
void BM_AccessibleContentsByCreationDate(benchmark::State& state) {
  static ControllerEnvironment environment("quorvant-files-bench");
  const std::string folder = (environment.home / "Big").string();
  const int count = static_cast<int>(state.range(0));
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (int i = 0; i < count; ++i) {
    const std::string path = folder + "/file " + std::to_string(i) + ".txt";
    std::ofstream(path) << i;
    // Dates out of listing order, so the sort has work to do.
    platform::setCreationDateOfItemAtPath(path, {1.0e9 + (i * 7919) % count});
  }
  auto item = FolderItem::itemWithFrame(platform::Rect(0, 0, 64, 64), "Big", folder);
  auto record = FolderManager::makeDefaultSettings(true);
  record->setContentsSortType(1);
  record->setContentsSortOrder(1);
  quorvant->manager<FolderManager>()->setSettings(record, *item);
  for (auto _ : state) {
    auto contents = item->accessibleContents();
    if (contents.size() != static_cast<std::size_t>(count)) state.SkipWithError("entries lost");
    benchmark::DoNotOptimize(contents);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_AccessibleContentsByCreationDate)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same drop as the controller carries it out: each file's destination
// checked, moved without replacing, and one notice of the outcome.
void BM_ControllerMovesThousandFilesIntoAFolder(benchmark::State& state) {
  static ControllerEnvironment environment("quorvant-files-bench");
  const fs::path source = environment.home / "Source";
  const fs::path destination = environment.home / "Destination";
  const int count = static_cast<int>(state.range(0));
  std::vector<std::string> paths;
  for (int i = 0; i < count; ++i)
    paths.push_back((source / ("file " + std::to_string(i) + ".txt")).string());
  for (auto _ : state) {
    state.PauseTiming();
    std::error_code ec;
    fs::remove_all(source, ec);
    fs::remove_all(destination, ec);
    fs::create_directories(source);
    fs::create_directories(destination);
    for (int i = 0; i < count; ++i) std::ofstream(paths[static_cast<std::size_t>(i)]) << i;
    state.ResumeTiming();
    quorvant->moveItems(paths, destination.string());
    state.PauseTiming();
    if (fs::exists(paths.front())) state.SkipWithError("a move failed");
    // The notice's own timers run out of the measured time.
    platform::RunLoop::main().runDueItems();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ControllerMovesThousandFilesIntoAFolder)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
