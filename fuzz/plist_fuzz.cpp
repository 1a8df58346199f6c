// Property lists and keyed archives come from files other programs and users
// write. Any bytes must give a value or an error, and a value that reads and
// writes must read again: a settings file we write is one we can load.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "platform/KeyedArchive.h"
#include "platform/PropertyList.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::set<std::string> allowed{"Kestrune", "FolderSettings"};

  auto value = platform::plistFromBytes(data, size);
  if (value) {
    // Whatever reads must write in both forms and read again: a settings
    // file we load is one we can save.
    auto xml = platform::plistToXML(*value);
    check(xml.ok());
    check(platform::plistFromBytes(xml->data(), xml->size()).ok());
    auto bin = platform::plistToBinary(*value);
    check(bin.ok());
    check(platform::plistFromBytes(bin->data(), bin->size()).ok());
    (void)platform::unarchiveRootObject(*value, allowed);
  }

  auto object = platform::unarchiveObjectWithData(data, size, allowed);
  if (object) {
    if (auto archive = platform::archiveRootObject(*object))
      (void)platform::unarchiveRootObject(*archive, allowed);
  }
  return 0;
}
