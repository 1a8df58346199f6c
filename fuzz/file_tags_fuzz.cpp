// Tag names and labels are extended attributes any program can write. Any
// bytes, read as "user.xdg.tags", must give names that are not empty, hold no
// NUL and are UTF-8, and that the written form keeps exactly; read as the
// label, a number from 0 to 7; a tag search over a file carrying them must
// answer without fault.
#include <sys/xattr.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

#include "FuzzHome.h"
#include "platform/FileTags.h"
#include "platform/RtfReader.h"
#include "platform/TagQuery.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string home = fuzzing::temporaryHome().path();

  const auto names = platform::decodeFileTagNames(bytes);
  for (const auto& name : names) {
    fuzzing::check(!name.empty());
    fuzzing::check(name.find('\0') == std::string::npos);
    fuzzing::check(platform::isValidUTF8(name));
  }
  auto encoded = platform::encodeFileTagNames(names);
  fuzzing::check(encoded.has_value());
  fuzzing::check(platform::decodeFileTagNames(*encoded) == names);

  const std::string file = home + "/tagged";
  std::ofstream(file) << "x";
  if (setxattr(file.c_str(), "user.xdg.tags", bytes.data(), size, 0) == 0) {
    fuzzing::check(platform::fileTagNames(file) == (size > 65536 ? decltype(names){} : names));
    const auto query = platform::runTagQuery(
        {platform::TagQueryTerm::tagsContain(names.empty() ? std::string("x") : names.front())},
        home);
    fuzzing::check(names.empty() || query.size() == 1);
  }
  if (setxattr(file.c_str(), "user.quorvant.label", bytes.data(), size, 0) == 0) {
    auto label = platform::fileLabelNumber(file);
    fuzzing::check(label && *label >= 0 && *label <= platform::kMaximumFileLabel);
  }
  removexattr(file.c_str(), "user.xdg.tags");
  removexattr(file.c_str(), "user.quorvant.label");
  return 0;
}
