// The simulated search tool running a saved search over real files.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/sim/SimSearch.h"

namespace fs = std::filesystem;

namespace {

// A temporary home for the whole program, removed at exit.
struct TemporaryHome {
  // Times the simulated search tool evaluating a saved search over generated files in a temporary
  // home. TemporaryHome makes a unique folder with mkdtemp and points HOME at it. If mkdtemp
  // fails, path stays empty, and the destructor then removes nothing. The benchmark writes the
  // files and a saved-search property list, then evaluates the search each iteration and checks
  // that it finds a quarter of the files.
  TemporaryHome() {
    std::string pattern = (fs::temp_directory_path() / "quorvant-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    path = pattern;
    setenv("HOME", path.c_str(), 1);
  }
  ~TemporaryHome() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
  std::string path;
};

// 20,000 files in 100 folders, a quarter of them PDFs; the search finds
// those by a case-insensitive pattern.
void BM_SavedSearchOverTwentyThousandFiles(benchmark::State& state) {
  TemporaryHome home;
  const int count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) {
    const fs::path folder =
        fs::path(home.path) / "Documents" / ("Folder " + std::to_string(i % 100));
    // The first 100 indices cover each folder i % 100 once, so every folder exists before later
    // files are written into it.
    if (i < 100) fs::create_directories(folder);
    // A nonzero i % 4 gives .txt, so every fourth file (0, 4, 8, ...) is .PDF; with 20,000 files
    // that makes 5,000, the count / 4 checked below. The upper-case extension only matches through
    // the query's case-insensitive "c" flag.
    std::ofstream(folder / ("file " + std::to_string(i) + (i % 4 ? ".txt" : ".PDF"))) << i;
  }
  fs::create_directories(platform::savedSearchesDirectory());
  platform::PlistDictionary search{
      {"RawQuery",
       R"((kMDItemFSName == "*.pdf"c || kMDItemDisplayName == "report*") && kMDItemFSName != ".*")"},
      {"SearchCriteria", platform::PlistDictionary{
                             {"FXScopeArrayOfPaths", platform::PlistArray{"kMDQueryScopeHome"}}}}};
  if (!platform::writePlistFile(platform::savedSearchesDirectory() + "/PDFs.savedSearch",
                                platform::PlistValue(search)))
    state.SkipWithError("the saved search was not written");
  for (auto _ : state) {
    auto found = platform::sim::evaluateSavedSearch("PDFs");
    // Any result size other than a quarter of the files marks the run as an error.
    if (!found || found->size() != static_cast<std::size_t>(count / 4))
      state.SkipWithError("the search found the wrong files");
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SavedSearchOverTwentyThousandFiles)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
