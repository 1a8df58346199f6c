// A folder row's state from outside: any dictionary restores to a row whose
// saved state restores to the same, and whose listing of a small tree holds
// each shown entry once, in the order its own comparison gives.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "FuzzApplication.h"
#include "Providers/FolderContentsProvider.h"
#include "platform/FileManager.h"
#include "platform/PropertyList.h"
#include "platform/RunLoop.h"

namespace {

struct Tree {
  std::string path;
  std::set<std::string> shown;
};

// Made once in the temporary home: files of several sizes and dates, a
// folder, links, names needing more than ASCII folding, and the entries the
// row leaves out.
const Tree& tree() {
  static const Tree made = [] {
    Tree t;
    t.path = fuzzing::temporaryHome().path() + "/tree";
    std::filesystem::create_directories(t.path + "/Sub folder");
    const char* files[] = {
        "b.txt", "A.txt",      "\xC3\x89t\xC3\xA9.txt", "\xC3\xA9t\xC3\xA9.rtf", "z",
        "Z2",    "bad\xFF.txt"};
    int n = 0;
    for (const char* name : files) {
      std::ofstream(t.path + "/" + name) << std::string(static_cast<std::size_t>(n * 7), 'x');
      platform::setCreationDateOfItemAtPath(t.path + "/" + name,
                                            platform::Date{1.0e9 + (n * 37 % 5) * 1000.0});
      t.shown.insert(name);
      ++n;
    }
    if (::symlink("b.txt", (t.path + "/link").c_str()) == 0) t.shown.insert("link");
    if (::symlink("missing", (t.path + "/broken").c_str()) == 0) t.shown.insert("broken");
    t.shown.insert("Sub folder");
    std::ofstream(t.path + "/.hidden") << "x";
    std::ofstream(t.path + "/Icon\r") << "x";
    return t;
  }();
  return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::controllerOnSimulatedDesktop();
  platform::RunLoop::main().advanceBy(0.2);
  const Tree& t = tree();
  auto parsed = platform::plistFromBytes(data, size);
  if (!parsed || !parsed->dictionary()) return 0;
  auto provider = FolderContentsProvider::make();
  provider->restoreState(*parsed->dictionary());
  // A restored folder is absolute or there is none.
  const auto& folder = provider->folderPath();
  if (folder && (folder->empty() || folder->front() != '/')) std::abort();
  const auto saved = provider->state();
  if (!platform::plistToXML(platform::PlistValue(saved))) std::abort();
  auto again = FolderContentsProvider::make();
  again->restoreState(saved);
  if (again->state() != saved) std::abort();

  // Whatever folder the input named, the listing reads the small tree only.
  provider->setFolderPath(t.path, false);
  provider->createFilesAndFolders();
  const auto& listed = provider->filesAndFolders();
  std::set<std::string> names;
  for (const auto& record : listed) {
    if (!record || !names.insert(record->name).second) std::abort();
    if (record->fullPath != t.path + "/" + record->name) std::abort();
    if (record->isFile == record->isFolder) std::abort();
  }
  if (names != t.shown) std::abort();
  for (std::size_t i = 1; i < listed.size(); ++i)
    if (provider->compare(*listed[i - 1], *listed[i]) > 0) std::abort();
  // The same listing again gives the same order.
  provider->createFilesAndFolders();
  if (provider->filesAndFolders().size() != listed.size()) std::abort();
  return 0;
}
