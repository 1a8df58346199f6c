// The recent documents list (~/.local/share/recently-used.xbel), written by
// any desktop program. What must hold: reading never fails hard; every entry
// read is an absolute local path with a name of valid UTF-8; a file opened
// afterwards is in the list the simulated desktop writes, every other entry
// stays, and a list it cannot read is left byte for byte.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "FuzzHome.h"
#include "platform/Paths.h"
#include "platform/RecentDocuments.h"
#include "platform/RtfReader.h"
#include "platform/sim/SimRecentDocuments.h"

namespace {

std::string contentsOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string home = fuzzing::temporaryHome().path();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (auto items = platform::recentDocumentsFromData(bytes)) {
    for (const auto& item : *items) {
      fuzzing::check(!item.path.empty() && item.path.front() == '/');
      fuzzing::check(item.path.find('\0') == std::string::npos);
      fuzzing::check(!item.displayName.empty() && platform::isValidUTF8(item.displayName));
    }
  }

  const std::string file = platform::recentDocumentsFilePath();
  fuzzing::check(platform::ensureDirectory(home + "/.local/share").ok());
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(size));
  const std::string opened = home + "/opened file.txt";
  std::ofstream(opened) << "x";
  if (platform::sim::noteRecentDocumentOpened(opened, "Fuzz").ok()) {
    auto after = platform::recentDocumentsSnapshot();
    fuzzing::check(after.has_value());
    std::multiset<std::string> others;
    bool found = false;
    for (const auto& item : *after) {
      if (item.path == opened) found = true;
      else others.insert(item.path);
    }
    fuzzing::check(found);
    // Another program's entries are all still there.
    std::multiset<std::string> before;
    if (auto items = platform::recentDocumentsFromData(bytes))
      for (const auto& item : *items)
        if (item.path != opened) before.insert(item.path);
    fuzzing::check(before == others);
  } else {
    fuzzing::check(contentsOf(file) == bytes);
  }
  return 0;
}
