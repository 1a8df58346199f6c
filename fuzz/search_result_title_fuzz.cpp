// Saved-search results name any path, and mail messages among them are
// files anyone can write. The input is a path, a NUL, then a message's
// bytes. Every title must be one line of valid UTF-8, the header lines must
// begin with their header, and a message file is read bounded.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "FuzzHome.h"
#include "Item/Files/FileItem.h"
#include "platform/RtfReader.h"

namespace {

void checkTitle(const std::optional<FileItem::SearchResultTitle>& shown) {
  if (!shown) return;
  fuzzing::check(shown->title.find_first_of("\r\n") == std::string::npos);
  fuzzing::check(platform::isValidUTF8(shown->title));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const auto split = input.find('\0');
  const std::string path = input.substr(0, split);
  const std::string message = split == std::string::npos ? std::string() : input.substr(split + 1);

  checkTitle(FileItem::searchResultTitle(path, std::nullopt));
  checkTitle(FileItem::searchResultTitle(path, message));
  checkTitle(FileItem::searchResultTitle(path + ".emlx", message));
  checkTitle(FileItem::searchResultTitle(path + ".webhistory", std::nullopt));
  for (const std::string header : {"Subject: ", "From: "}) {
    const auto line = FileItem::lineFromEmailContents(message, header);
    fuzzing::check(line.empty() || line.starts_with(header));
    fuzzing::check(line.find_first_of("\r\n") == std::string::npos);
  }

  static const std::string file = fuzzing::temporaryHome().path() + "/message.emlx";
  std::ofstream(file, std::ios::binary | std::ios::trunc) << message;
  if (auto text = FileItem::mailMessageTextAtPath(file)) {
    fuzzing::check(platform::isValidUTF8(*text));
    fuzzing::check(message.starts_with(*text));
  }
  return 0;
}
