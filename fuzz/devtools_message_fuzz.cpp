// The engine process renders outside pages, so what it writes to the pipe
// is outside input. The bytes are split into messages, each read and mapped
// to a page event; sizes come out finite and bounded, and nothing a message
// says makes a disallowed URL loadable.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzHome.h"
#include "renderer/DevToolsProtocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  lumoscribe::DevToolsReader reader;
  std::vector<std::string> messages;
  // In two reads, as a pipe may deliver it.
  const std::size_t half = size / 2;
  if (reader.feed(bytes.substr(0, half), messages)) reader.feed(bytes.substr(half), messages);
  messages.push_back(std::string(bytes));
  const std::map<std::string, std::string> hosts = {{"www.example.com", "127.0.0.1:1"}};
  for (const auto& text : messages) {
    auto message = lumoscribe::parseDevToolsMessage(text);
    if (!message) continue;
    fuzzing::check(message->id || !message->method.empty());
    const auto event = lumoscribe::pageEventOf(*message);
    if (lumoscribe::mayRequest(event.url, hosts, true)) {
      fuzzing::check(lumoscribe::isAllowedResourceURL(event.url));
    }
    if (auto content = lumoscribe::contentSizeOfLayoutMetrics(message->result)) {
      fuzzing::check(std::isfinite(content->width) && content->width >= 0 && content->width <= 1e6);
      fuzzing::check(std::isfinite(content->height) && content->height >= 0 &&
                     content->height <= 1e6);
    }
    auto encoded = message->result.find("data");
    if (encoded != message->result.end() && encoded->is_string()) {
      auto decoded = lumoscribe::decodeBase64(encoded->get<std::string>());
      if (decoded) fuzzing::check(decoded->size() <= encoded->get<std::string>().size());
    }
  }
  return 0;
}
