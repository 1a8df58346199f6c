/*
 * Splits the browser pipe's NUL-separated stream into messages, parses each one under a nesting
 * limit, and reduces page events to the few signals pages act on. It also decides which resource
 * URLs a page may fetch, reads the content size from layout metrics and decodes base64 screenshot
 * data. All of it is stateless except DevToolsReader, which keeps the unfinished message between
 * feeds and stays broken once a message grows too large.
 */
#include "renderer/DevToolsProtocol.h"

#include <cmath>

namespace lumoscribe {

// Example: feeding "ab\0c" yields "ab" and keeps "c", then feeding "d\0" yields "cd". The size
// check counts the kept part plus the new piece, so the limit holds across reads. Once broken,
// every later feed returns false.
bool DevToolsReader::feed(std::string_view bytes, std::vector<std::string>& messages) {
  if (broken_) return false;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\0');
    const std::string_view piece = bytes.substr(0, end);
    if (partial_.size() + piece.size() > kMaximumDevToolsMessage) {
      broken_ = true;
      partial_.clear();
      return false;
    }
    partial_.append(piece);
    if (end == std::string_view::npos) break;
    messages.push_back(std::move(partial_));
    partial_.clear();
    bytes.remove_prefix(end + 1);
  }
  return true;
}

std::optional<DevToolsMessage> parseDevToolsMessage(std::string_view text) {
  // Values nested too deeply are dropped as they are read (the parser itself
  // keeps its own stack), so nothing deep is ever copied.
  bool tooDeep = false;
  // With exceptions off, invalid JSON gives a discarded value. The callback drops any object or
  // array that opens at depth kMaximumDevToolsNesting or deeper and records that it did.
  auto json = nlohmann::json::parse(
      text,
      [&tooDeep](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        const bool opens = event == nlohmann::json::parse_event_t::object_start ||
                           event == nlohmann::json::parse_event_t::array_start;
        if (!opens || depth < kMaximumDevToolsNesting) return true;
        tooDeep = true;
        return false;
      },
      false);
  // A top level that is invalid or not an object yields nothing, which handle treats as the
  // browser's end.
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  DevToolsMessage message;
  if (auto it = json.find("id"); it != json.end()) {
    if (!it->is_number_integer()) return std::nullopt;
    message.id = it->get<long long>();
  }
  if (auto it = json.find("method"); it != json.end()) {
    if (!it->is_string()) return std::nullopt;
    message.method = it->get<std::string>();
  }
  // A message needs an integer id, a string method, or both; ill-typed ones are refused above.
  if (!message.id && message.method.empty()) return std::nullopt;
  if (auto it = json.find("sessionId"); it != json.end() && it->is_string()) {
    message.sessionId = it->get<std::string>();
  }
  // params and result are not kept. The error makes a pending command fail, while handle drops
  // such events.
  if (tooDeep) {
    message.nestedTooDeeply = true;
    message.error = "message nested too deeply";
    return message;
  }
  if (auto it = json.find("params"); it != json.end() && it->is_object()) message.params = *it;
  if (auto it = json.find("result"); it != json.end() && it->is_object()) message.result = *it;
  // Any error member marks failure; its message is used only when it is a string inside an object.
  if (auto it = json.find("error"); it != json.end()) {
    message.error = "error";
    if (it->is_object()) {
      auto text = it->find("message");
      if (text != it->end() && text->is_string()) message.error = text->get<std::string>();
    }
  }
  return message;
}

namespace {

// Empty whenever the value is not an object, lacks the key, or holds a non-string.
std::string stringAt(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return {};
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Returns a static empty object instead of failing, so nested lookups such as objectAt(objectAt(p,
// "a"), "b") always give a valid reference.
const nlohmann::json& objectAt(const nlohmann::json& object, const char* key) {
  static const nlohmann::json empty = nlohmann::json::object();
  if (!object.is_object()) return empty;
  auto it = object.find(key);
  return it != object.end() && it->is_object() ? *it : empty;
}

}  // namespace

PageEvent pageEventOf(const DevToolsMessage& message) {
  PageEvent event;
  const auto& params = message.params;
  if (message.method == "Page.loadEventFired") {
    event.signal = PageSignal::LoadEvent;
  } else if (message.method == "Page.frameStoppedLoading") {
    event.signal = PageSignal::MainFrameStopped;
    event.frameId = stringAt(params, "frameId");
  } else if (message.method == "Page.frameNavigated") {
    const auto& frame = objectAt(params, "frame");
    // The engine's own page for a navigation that failed.
    if (frame.contains("unreachableUrl") || stringAt(frame, "url").rfind("chrome-error:", 0) == 0) {
      event.signal = PageSignal::ErrorPageCommitted;
      event.frameId = stringAt(frame, "id");
    }
  } else if (message.method == "Fetch.requestPaused") {
    event.signal = PageSignal::RequestPaused;
    event.requestId = stringAt(params, "requestId");
    event.url = stringAt(objectAt(params, "request"), "url");
  } else if (message.method == "Fetch.authRequired") {
    event.signal = PageSignal::AuthRequired;
    event.requestId = stringAt(params, "requestId");
  }
  return event;
}

bool isAllowedResourceURL(std::string_view url) {
  const std::size_t colon = url.find(':');
  if (colon == std::string_view::npos) return false;
  std::string scheme;
  for (char c : url.substr(0, colon)) {
    scheme += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return scheme == "http" || scheme == "https" || scheme == "data" || scheme == "blob";
}

std::string webHostOfURL(std::string_view url) {
  std::string lower;
  for (char c : url.substr(0, 8))
    lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  std::size_t start;
  if (lower.rfind("http://", 0) == 0) {
    start = 7;
  } else if (lower.rfind("https://", 0) == 0) {
    start = 8;
  } else {
    return {};
  }
  std::string_view authority = url.substr(start);
  authority = authority.substr(0, authority.find_first_of("/?#\\"));
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  if (!authority.empty() && authority.front() == '[') {
    authority = authority.substr(0, authority.find(']') + 1);
  } else {
    authority = authority.substr(0, authority.find(':'));
  }
  std::string host;
  for (char c : authority) host += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return host;
}

// With onlyMappedHosts, a URL's host must be a key of hosts. URLs with no web host, such as data:
// and blob:, are allowed.
bool mayRequest(std::string_view url, const std::map<std::string, std::string>& hosts,
                bool onlyMappedHosts) {
  if (!isAllowedResourceURL(url)) return false;
  if (!onlyMappedHosts) return true;
  const std::string host = webHostOfURL(url);
  return host.empty() || hosts.count(host) > 0;
}

// Each side must be a finite number from 0 to 1e6. For example width 1024 with height -1 gives
// nothing.
std::optional<platform::Size> contentSizeOfLayoutMetrics(const nlohmann::json& result) {
  const auto& size = objectAt(result, "cssContentSize");
  auto side = [&](const char* key) -> std::optional<double> {
    auto it = size.find(key);
    if (it == size.end() || !it->is_number()) return std::nullopt;
    const double value = it->get<double>();
    if (!std::isfinite(value) || value < 0 || value > 1e6) return std::nullopt;
    return value;
  };
  auto width = side("width"), height = side("height");
  if (!width || !height) return std::nullopt;
  return platform::Size{*width, *height};
}

// Trailing '=' are stripped first; a length of 1 modulo 4 cannot be valid base64. Each character
// adds 6 bits and a byte is emitted every 8, so 3 characters give 2 bytes and 2 leftover bits are
// ignored. Any other character, whitespace included, fails.
std::optional<std::string> decodeBase64(std::string_view text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  if (text.size() % 4 == 1) return std::nullopt;
  std::string out;
  out.reserve(text.size() * 3 / 4);
  unsigned buffer = 0;
  int bits = 0;
  for (char c : text) {
    const int v = value(c);
    if (v < 0) return std::nullopt;
    buffer = (buffer << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
    }
  }
  return out;
}

}  // namespace lumoscribe
