// The cloud storage service's reply is whatever the network brought back.
// The input is the reply's bytes. A link read from it is valid UTF-8 of at
// most 64 KiB, and one that is used is one line of an http(s) address.
#include <cstddef>
#include <cstdint>
#include <string>

#include "DropboxManager/CreateShareLinkOperation.h"
#include "FuzzHome.h"
#include "platform/RtfReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string reply(reinterpret_cast<const char*>(data), size);
  const auto link = CreateShareLinkOperation::linkStringFromReply(reply);
  if (!link) return 0;
  fuzzing::check(platform::isValidUTF8(*link));
  fuzzing::check(link->size() <= CreateShareLinkOperation::kMaximumValueLength);
  if (CreateShareLinkOperation::isUsableLink(*link)) {
    fuzzing::check(link->find_first_of("\r\n \t") == std::string::npos);
    fuzzing::check(link->rfind("http", 0) == 0 || link->rfind("HTTP", 0) == 0 ||
                   link->find("://") != std::string::npos);
  }
  return 0;
}
