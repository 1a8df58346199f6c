#pragma once
// The engine's side of the DevTools pipe: messages are JSON texts, each ended
// by a NUL byte. Everything read here comes from the engine process, which
// renders outside pages, so sizes and shapes are checked before use.
#include <cstddef>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Geometry.h"

namespace lumoscribe {

inline constexpr std::size_t kMaximumDevToolsMessage = 64u * 1024 * 1024;
// JSON values nest no deeper than this in a message we take: copying and
// comparing values recurses once per level. The protocol's own messages stay
// far below it.
inline constexpr int kMaximumDevToolsNesting = 128;

// Splits the byte stream into messages.
class DevToolsReader {
 public:
  // Appends the complete messages in `bytes` to `messages`; false once a
  // message grows past kMaximumDevToolsMessage (the stream is then unusable).
  bool feed(std::string_view bytes, std::vector<std::string>& messages);

 private:
  std::string partial_;
  bool broken_ = false;
};

struct DevToolsMessage {
  std::optional<long long> id;  // a command's answer
  std::string method;           // an event
  std::string sessionId;
  nlohmann::json params = nlohmann::json::object();
  nlohmann::json result = nlohmann::json::object();
  std::optional<std::string> error;
  // Nested past kMaximumDevToolsNesting: only the top level's id, method and
  // session were kept, and `error` says why.
  bool nestedTooDeeply = false;
};

// None for text that is not one JSON object of the protocol's shape.
std::optional<DevToolsMessage> parseDevToolsMessage(std::string_view text);

// What a page hears from an event of its session.
enum class PageSignal {
  None,
  LoadEvent,
  MainFrameStopped,
  ErrorPageCommitted,
  RequestPaused,
  AuthRequired
};
struct PageEvent {
  PageSignal signal = PageSignal::None;
  std::string frameId;
  std::string requestId;
  std::string url;
};
PageEvent pageEventOf(const DevToolsMessage& message);

// Schemes a page may load anything from.
bool isAllowedResourceURL(std::string_view url);
// Whether a page may send this request: an allowed scheme and, with
// `onlyMappedHosts`, a web URL's host among `hosts` (lowercase).
bool mayRequest(std::string_view url, const std::map<std::string, std::string>& hosts,
                bool onlyMappedHosts);
// The host of an http or https URL, lowercased, without port; empty for
// other URLs.
std::string webHostOfURL(std::string_view url);

// The document's CSS content size from Page.getLayoutMetrics; none when
// missing, not finite, negative or over 10^6.
std::optional<platform::Size> contentSizeOfLayoutMetrics(const nlohmann::json& result);

// Base64 as the protocol sends binary data; none when malformed.
std::optional<std::string> decodeBase64(std::string_view text);

}  // namespace lumoscribe
