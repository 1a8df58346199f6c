// Files and folders on disk, against a temporary folder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "ControllerBench.h"
#include "FolderManager/FolderManager.h"
#include "ImageManager/ImageManager.h"
#include "Item/Files/FileItem.h"
#include "Item/Files/FolderItem.h"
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

// A folder of `count` files under the bench home, made once per count, each
// with a creation date out of listing order so the sort has work to do.
std::shared_ptr<FolderItem> bigFolderItem(int count) {
  static ControllerEnvironment environment("quorvant-files-bench");
  static std::map<int, std::shared_ptr<FolderItem>> made;
  if (auto found = made.find(count); found != made.end()) return found->second;
  const std::string folder = (environment.home / ("Big " + std::to_string(count))).string();
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (int i = 0; i < count; ++i) {
    const std::string path = folder + "/file " + std::to_string(i) + ".txt";
    std::ofstream(path) << i;
    platform::setCreationDateOfItemAtPath(path, {1.0e9 + (i * 7919) % count});
  }
  auto item = FolderItem::itemWithFrame(platform::Rect(0, 0, 64, 64), "Big", folder);
  made[count] = item;
  return item;
}

// The contents of a large folder sorted as the folder item's contents
// section lists them: range(1) is the sort type (0 name, 1 creation,
// 2 modification), newest or Z first.
void BM_AccessibleContents(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  auto item = bigFolderItem(count);
  auto record = FolderManager::makeDefaultSettings(true);
  record->setContentsSortType(static_cast<std::int32_t>(state.range(1)));
  record->setContentsSortOrder(1);
  quorvant->manager<FolderManager>()->setSettings(record, *item);
  for (auto _ : state) {
    auto contents = item->accessibleContents();
    if (contents.size() != static_cast<std::size_t>(count)) state.SkipWithError("entries lost");
    benchmark::DoNotOptimize(contents);
  }
  state.SetItemsProcessed(state.iterations() * count);
}

// The target case: 10,000 entries by creation date.
void BM_AccessibleContentsByCreationDate(benchmark::State& state) {
  BM_AccessibleContents(state);
}
BENCHMARK(BM_AccessibleContentsByCreationDate)
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_AccessibleContents)
    ->ArgNames({"entries", "type"})
    ->Args({10000, 0})
    ->Args({10000, 2})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Args({100000, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Items for every file of a 100,000-entry folder, as a row of it makes them;
// "icons" counts the icons fetched meanwhile.
void BM_MakeFileItems(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const auto paths = bigFolderItem(count)->visibleContents();
  auto images = quorvant->imageManager();
  for (auto _ : state) {
    std::vector<std::shared_ptr<FileItem>> items;
    items.reserve(paths.size());
    for (const auto& path : paths)
      items.push_back(FileItem::itemWithFrame(platform::Rect(0, 0, 85, 85), std::nullopt, path));
    state.counters["icons"] = static_cast<double>(images->iconCache().size());
    benchmark::DoNotOptimize(items);
    state.PauseTiming();
    items.clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_MakeFileItems)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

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
