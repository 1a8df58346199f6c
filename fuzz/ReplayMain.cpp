// Replays fuzz targets' inputs without libFuzzer, so the ordinary (and the
// sanitizer) build runs every target over its checked-in corpus:
//
//   fuzz_replay NAME [FILE|FOLDER...]
//
// With no files or folders, NAME's corpus folder (corpus/NAME/) is read. Any
// fault aborts the program, which fails its test.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ReplayTargets.h"

namespace fs = std::filesystem;

namespace {

// Files of a folder in name order, so a failure is seen on the same input
// every time; a file stands for itself.
bool gatherInputs(const fs::path& path, std::vector<fs::path>& inputs) {
  std::error_code ec;
  if (fs::is_regular_file(path, ec)) {
    inputs.push_back(path);
    return true;
  }
  if (!fs::is_directory(path, ec)) {
    std::fprintf(stderr, "fuzz_replay: no such file or folder: %s\n", path.c_str());
    return false;
  }
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(path, ec))
    if (entry.is_regular_file(ec)) found.push_back(entry.path());
  if (ec) {
    std::fprintf(stderr, "fuzz_replay: cannot list %s: %s\n", path.c_str(), ec.message().c_str());
    return false;
  }
  std::sort(found.begin(), found.end());
  inputs.insert(inputs.end(), found.begin(), found.end());
  return true;
}

bool readWhole(const fs::path& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), {});
  return !in.bad();
}

const ReplayTarget* targetNamed(const char* name) {
  for (const auto& target : replayTargets())
    if (std::strcmp(target.name, name) == 0) return &target;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  const ReplayTarget* target = argc > 1 ? targetNamed(argv[1]) : nullptr;
  if (!target) {
    std::fprintf(stderr, "usage: fuzz_replay NAME [FILE|FOLDER...]\ntargets:");
    for (const auto& known : replayTargets()) std::fprintf(stderr, " %s", known.name);
    std::fprintf(stderr, "\n");
    return 2;
  }

  std::vector<fs::path> roots(argv + 2, argv + argc);
  if (roots.empty()) roots.push_back(fs::path(QUORVANT_FUZZ_CORPORA) / target->name);
  std::vector<fs::path> inputs;
  for (const auto& root : roots)
    if (!gatherInputs(root, inputs)) return 1;
  // A target without inputs would pass without running anything.
  if (inputs.empty()) {
    std::fprintf(stderr, "fuzz_replay: no inputs for %s\n", target->name);
    return 1;
  }

  // libFuzzer hands the set-up the program's own arguments.
  if (target->initialize) target->initialize(&argc, &argv);
  for (const auto& input : inputs) {
    std::string bytes;
    if (!readWhole(input, bytes)) {
      std::fprintf(stderr, "fuzz_replay: cannot read %s\n", input.c_str());
      return 1;
    }
    std::fprintf(stderr, "Running: %s (%zu bytes)\n", input.c_str(), bytes.size());
    // A buffer of exactly the input's size, so reading past it is caught.
    auto data = std::make_unique<std::uint8_t[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), data.get());
    target->testOneInput(data.get(), bytes.size());
  }
  std::fprintf(stderr, "fuzz_replay: %s: %zu inputs, no fault\n", target->name, inputs.size());
  return 0;
}
