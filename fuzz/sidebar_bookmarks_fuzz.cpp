// The sidebar's bookmarks file ("~/.config/gtk-3.0/bookmarks") is written by
// the file manager and the user. Any bytes must read as favourites or none:
// each with an absolute path and a non-empty UTF-8 name, only from
// "file://" lines, never more than the text has lines; read from the file
// itself, only paths that exist.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "FuzzHome.h"
#include "platform/RtfReader.h"
#include "platform/Sidebar.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)fuzzing::temporaryHome();

  std::size_t lines = 1;
  for (char c : bytes) lines += c == '\n';
  const auto items = platform::parseSidebarBookmarks(bytes);
  fuzzing::check(items.size() <= lines);
  for (const auto& item : items) {
    fuzzing::check(!item.path.empty() && item.path.front() == '/');
    fuzzing::check(item.path.find('\0') == std::string::npos);
    fuzzing::check(!item.name.empty() && platform::isValidUTF8(item.name));
  }

  const std::string path = platform::sidebarBookmarksPath();
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(size));
  for (const auto& item : platform::sidebarFavoriteItems()) {
    struct stat st;
    fuzzing::check(::stat(item.path.c_str(), &st) == 0);
  }
  return 0;
}
