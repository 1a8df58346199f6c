// Saved searches are property lists other programs and users write, and
// their queries are text in them. Any bytes, read as a saved search or as a
// query, must give a search or none; a query that parses must answer every
// name, and a walk must find only entries whose names it accepts.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "FuzzHome.h"
#include "platform/sim/SimSearch.h"

namespace {

const std::string& fixture() {
  static const std::string folder = [] {
    const std::string root = fuzzing::temporaryHome().path() + "/tree";
    for (const char* name : {"a.pdf", "B.PDF", "c d.txt", "x/y.pdf", "x/.z.pdf", "x/w/q\n.txt", "*",
                             "\\", "\"", "-rf"}) {
      const auto path = std::filesystem::path(root) / name;
      std::filesystem::create_directories(path.parent_path());
      std::ofstream(path) << "x";
    }
    return root;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string& home = fuzzing::temporaryHome().path();

  if (auto search = platform::sim::savedSearchFromBytes(bytes, home)) {
    fuzzing::check(!search->scopes.empty());
    for (const auto& scope : search->scopes) fuzzing::check(scope.starts_with("/"));
    (void)platform::sim::SearchQuery::parse(search->rawQuery);
  }

  auto query = platform::sim::SearchQuery::parse(bytes);
  if (!query) return 0;
  for (std::string_view name : {"", "a.pdf", "A.PDF", "*", "\xff\xfe", "long name with spaces"})
    (void)query->matches(name);
  for (const auto& path : platform::sim::findEntries(*query, {fixture()}, 64)) {
    fuzzing::check(path.starts_with(fixture() + "/"));
    const auto name = std::filesystem::path(path).filename().string();
    fuzzing::check(!name.starts_with("."));
    fuzzing::check(query->matches(name));
  }
  return 0;
}
