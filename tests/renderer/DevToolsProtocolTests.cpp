// Reading the engine's pipe and deciding what a page may load.
#include <gtest/gtest.h>

#include "renderer/DevToolsProtocol.h"

namespace dev_tools_protocol_tests {

using namespace lumoscribe;

// The first feed is 14 bytes: the 8-byte message, its NUL, and the 5-byte start of the next
// message. The reader keeps that tail until the second feed supplies the rest and a NUL, so both
// messages come out whole and in order.
TEST(DevToolsProtocol, TheReaderSplitsAtNulAndStopsPastTheLimit) {
  DevToolsReader reader;
  std::vector<std::string> messages;
  EXPECT_TRUE(reader.feed(std::string_view("{\"id\":1}\0{\"met", 14), messages));
  EXPECT_TRUE(reader.feed(std::string_view("hod\":\"x\"}\0", 10), messages));
  EXPECT_EQ(messages, (std::vector<std::string>{"{\"id\":1}", "{\"method\":\"x\"}"}));

  DevToolsReader flooded;
  const std::string chunk(1024 * 1024, 'x');
  bool usable = true;
  // Each 1 MiB chunk has no NUL, so nothing completes and the buffer only grows. The loop stops at
  // the first refused feed, so the reader must refuse somewhere within 65 MiB.
  for (int i = 0; i < 65 && usable; ++i) usable = flooded.feed(chunk, messages);
  EXPECT_FALSE(usable);
  // Once a reader has refused, it stays refused: even a lone NUL that would end the buffered text
  // is rejected.
  EXPECT_FALSE(flooded.feed(std::string_view("\0", 1), messages));
}

TEST(DevToolsProtocol, MalformedMessagesAreRefused) {
  // These cover empty text, a top-level array, an object without id or method, a string id, a
  // numeric method, an unclosed object and a bare word.
  for (const char* text :
       {"", "[]", "{}", "{\"id\":\"1\"}", "{\"method\":3}", "{\"id\":1", "nul"}) {
    EXPECT_FALSE(parseDevToolsMessage(text)) << text;
  }
  // An error reply keeps its numeric id and takes the error object's message text as `error`.
  auto answer = parseDevToolsMessage(R"({"id":7,"error":{"message":"No target"}})");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->id, 7);
  EXPECT_EQ(answer->error, "No target");
}

TEST(DevToolsProtocol, MessagesNestedTooDeeplyKeepOnlyTheirTopLevel) {
  // `levels` containers in all, the message object included.
  auto nested = [](const char* head, int levels) {
    std::string text = head;
    // Odd steps open an object and even steps open an array, and the closing loop mirrors them.
    // For example, levels 3 after the id head gives {"id":3,"result":{"a":[1]}}: the message
    // object, one object and one array.
    for (int i = 1; i < levels; ++i) text += i % 2 ? "{\"a\":" : "[";
    text += "1";
    for (int i = levels - 1; i >= 1; --i) text += i % 2 ? "}" : "]";
    return text + "}";
  };
  // At exactly the limit the message parses in full: no flag, no error, and the result is kept.
  auto atLimit = parseDevToolsMessage(nested("{\"id\":3,\"result\":", kMaximumDevToolsNesting));
  ASSERT_TRUE(atLimit);
  EXPECT_FALSE(atLimit->nestedTooDeeply);
  EXPECT_FALSE(atLimit->error);
  EXPECT_FALSE(atLimit->result.empty());

  // One level past the limit, and far past it, the message still comes back with its top-level id
  // and sessionId. Its result is emptied and its error is set to a fixed text.
  for (int levels : {kMaximumDevToolsNesting + 1, 40000}) {
    auto deep = parseDevToolsMessage(nested("{\"id\":4,\"sessionId\":\"S\",\"result\":", levels));
    ASSERT_TRUE(deep) << levels;
    EXPECT_TRUE(deep->nestedTooDeeply) << levels;
    EXPECT_EQ(deep->id, 4);
    EXPECT_EQ(deep->sessionId, "S");
    EXPECT_EQ(deep->error, "message nested too deeply");
    EXPECT_TRUE(deep->result.empty());
    // A copy of the message keeps the too-deep flag.
    const DevToolsMessage copy = *deep;
    EXPECT_TRUE(copy.nestedTooDeeply);
  }
  // An event nested too deeply keeps its method but loses its params.
  auto event =
      parseDevToolsMessage(nested("{\"method\":\"Page.loadEventFired\",\"params\":", 40000));
  ASSERT_TRUE(event);
  EXPECT_TRUE(event->nestedTooDeeply);
  EXPECT_EQ(event->method, "Page.loadEventFired");
  EXPECT_TRUE(event->params.empty());
}

TEST(DevToolsProtocol, ContentSizesOutsideReasonAreNone) {
  auto size = [](const char* text) {
    // Only cssContentSize counts. A negative width, a height of 1000001, a string number, or the
    // size under another key all give no size.
    return contentSizeOfLayoutMetrics(nlohmann::json::parse(text));
  };
  EXPECT_EQ(size(R"({"cssContentSize":{"width":1024,"height":3000.5}})"),
            (platform::Size{1024, 3000.5}));
  EXPECT_FALSE(size(R"({"cssContentSize":{"width":-1,"height":3000}})"));
  EXPECT_FALSE(size(R"({"cssContentSize":{"width":1024,"height":1000001}})"));
  EXPECT_FALSE(size(R"({"cssContentSize":{"width":"1024","height":3000}})"));
  EXPECT_FALSE(size(R"({"contentSize":{"width":1024,"height":3000}})"));
}

TEST(DevToolsProtocol, PagesLoadOnlyWebDataAndBlobURLsAndWithAMapOnlyItsHosts) {
  const std::map<std::string, std::string> hosts = {{"www.example.com", "127.0.0.1:8080"}};
  struct Case {
    const char* url;
    bool open, mapped;
  };
  // Column one is mayRequest without a host map restriction: http and https in any case, data and
  // blob pass, while file, ftp, chrome and javascript do not. Column two requires a mapped host. A
  // user name before the host does not change the host. A host that only begins with a mapped
  // name, a mapped name after a path's @, and the map's own target address all fail.
  const Case cases[] = {
      {"http://www.example.com/a.png", true, true},
      {"HTTPS://WWW.Example.com:443/", true, true},
      {"http://user@www.example.com/", true, true},
      {"http://127.0.0.1:8080/t.png", true, false},
      {"http://www.example.com.evil.test/", true, false},
      {"http://evil.test/@www.example.com/", true, false},
      {"data:image/png;base64,AAAA", true, true},
      {"blob:http://www.example.com/1234", true, true},
      {"file:///etc/passwd", false, false},
      {"ftp://www.example.com/", false, false},
      {"chrome://settings", false, false},
      {"javascript:alert(1)", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mayRequest(c.url, hosts, false), c.open) << c.url;
    EXPECT_EQ(mayRequest(c.url, hosts, true), c.mapped) << c.url;
  }
}

TEST(DevToolsProtocol, ErrorPagesAndMainFrameStopsAreTold) {
  // The parse result is dereferenced unchecked, so every text given here must parse.
  auto event = [](const char* text) { return pageEventOf(*parseDevToolsMessage(text)); };
  EXPECT_EQ(event(R"({"method":"Page.loadEventFired","params":{}})").signal, PageSignal::LoadEvent);
  auto error = event(
      R"({"method":"Page.frameNavigated","params":{"frame":{"id":"F","url":"chrome-error://chromewebdata/"}}})");
  EXPECT_EQ(error.signal, PageSignal::ErrorPageCommitted);
  EXPECT_EQ(error.frameId, "F");
  EXPECT_EQ(
      event(R"({"method":"Page.frameNavigated","params":{"frame":{"id":"F","url":"http://a/"}}})")
          .signal,
      PageSignal::None);
  auto paused = event(
      R"({"method":"Fetch.requestPaused","params":{"requestId":"R","request":{"url":"file:///x"}}})");
  EXPECT_EQ(paused.signal, PageSignal::RequestPaused);
  EXPECT_EQ(paused.url, "file:///x");
  // A request that is not an object leaves the paused URL empty.
  EXPECT_EQ(event(R"({"method":"Fetch.requestPaused","params":{"request":7}})").url, "");
}

}  // namespace dev_tools_protocol_tests
