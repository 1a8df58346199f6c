// The script command registry and its socket: replies, parameter checks and
// requests that are closed unanswered.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "platform/RunLoop.h"
#include "platform/ScriptCommands.h"
#include "support/TestEnvironment.h"

using namespace platform;

namespace {

std::vector<std::string>& ran() {
  static std::vector<std::string> log;
  return log;
}

class EchoCommand : public ScriptCommand {
 public:
  void performDefaultImplementation() override {
    ran().push_back(directParameter().value_or("(none)"));
    if (directParameter() && *directParameter() == "fail") setScriptError(-50, "failed");
  }
};

class ScriptCommandsTest : public QuorvantTest {
 protected:
  void SetUp() override {
    QuorvantTest::SetUp();
    ran().clear();
    ScriptCommandRegistry::shared().registerCommand("echo",
                                                    [] { return std::make_unique<EchoCommand>(); });
    ASSERT_TRUE(ScriptServer::shared().start());
  }
  void TearDown() override {
    ScriptServer::shared().stop();
    ScriptCommandRegistry::shared().unregisterCommand("echo");
    QuorvantTest::TearDown();
  }
  static void pump() { RunLoop::main().runDueItems(); }
  Result<ScriptReply> tell(const std::string& verb, std::optional<std::string> text) {
    return sendScriptRequest(ScriptServer::shared().socketPath(), verb, text, pump);
  }
  // Sends raw bytes; what came back (empty: closed unanswered).
  std::vector<std::uint8_t> sendRaw(const std::vector<std::uint8_t>& bytes) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = ScriptServer::shared().socketPath();
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    shutdown(fd, SHUT_WR);
    std::vector<std::uint8_t> answer;
    std::uint8_t buffer[512];
    for (int i = 0; i < 2000; ++i) {
      pump();
      ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n == 0) break;
      if (n > 0)
        answer.insert(answer.end(), buffer, buffer + n);
      else
        usleep(1000);
    }
    close(fd);
    return answer;
  }
  static std::vector<std::uint8_t> encode(PlistDictionary d) {
    return *plistToBinary(PlistValue(std::move(d)));
  }
  // A binary property list dictionary of short (under 256) one-byte-per-character
  // strings, written by hand so that a value can hold bytes no encoder writes.
  static std::vector<std::uint8_t> rawDictionary(
      const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<std::uint8_t> out{'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    std::vector<std::uint8_t> offsets;
    const auto count = static_cast<std::uint8_t>(1 + 2 * entries.size());
    offsets.push_back(static_cast<std::uint8_t>(out.size()));
    out.push_back(static_cast<std::uint8_t>(0xD0 | entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i)
      out.push_back(static_cast<std::uint8_t>(1 + i));
    for (std::size_t i = 0; i < entries.size(); ++i)
      out.push_back(static_cast<std::uint8_t>(1 + entries.size() + i));
    auto string = [&](const std::string& text) {
      offsets.push_back(static_cast<std::uint8_t>(out.size()));
      if (text.size() < 15) {
        out.push_back(static_cast<std::uint8_t>(0x50 | text.size()));
      } else {  // the length as a one-byte integer object
        out.push_back(0x5F);
        out.push_back(0x10);
        out.push_back(static_cast<std::uint8_t>(text.size()));
      }
      out.insert(out.end(), text.begin(), text.end());
    };
    for (const auto& entry : entries) string(entry.first);
    for (const auto& entry : entries) string(entry.second);
    const auto table = static_cast<std::uint8_t>(out.size());
    out.insert(out.end(), offsets.begin(), offsets.end());
    const std::uint8_t trailer[32] = {0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, count,
                                      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, table};
    out.insert(out.end(), trailer, trailer + 32);
    return out;
  }
};

TEST(ScriptPeerTest, OnlyThisUsersPeersAreServed) {
  struct Case {
    std::optional<uid_t> peer;
    uid_t own;
    bool allowed;
  };
  const Case cases[] = {
      {1000, 1000, true}, {0, 0, true},     {1001, 1000, false},
      {0, 1000, false},   {1000, 0, false}, {std::nullopt, 1000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.peer ? std::to_string(*c.peer) : "unknown");
    EXPECT_EQ(scriptPeerIsAllowed(c.peer, c.own), c.allowed) << "own " << c.own;
  }
}

TEST_F(ScriptCommandsTest, RequestsAreRunOnTheMainThreadAndAnswered) {
  auto ok = tell("echo", std::string("Notes"));
  ASSERT_TRUE(ok) << ok.error().description;
  EXPECT_TRUE(ok->ok());
  auto none = tell("echo", std::nullopt);
  ASSERT_TRUE(none);
  auto failed = tell("echo", std::string("fail"));
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->errorNumber, -50);
  EXPECT_EQ(failed->errorString, "failed");
  auto unknown = tell("Echo", std::string("x"));
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->errorNumber, -1708);
  EXPECT_EQ(ran(), (std::vector<std::string>{"Notes", "(none)", "fail"}));

  // A parameter that is not text: refused before the command exists.
  auto answer = sendRaw(encode({{"Command", PlistValue("echo")},
                                {"DirectParameter", PlistValue(PlistArray{PlistValue(1)})}}));
  auto parsed = plistFromBytes(answer.data(), answer.size());
  ASSERT_TRUE(parsed && parsed->dictionary());
  EXPECT_EQ(*find(*parsed->dictionary(), "ErrorNumber")->integer(), -1700);
  EXPECT_EQ(ran().size(), 3u) << "nothing invoked";
}

TEST_F(ScriptCommandsTest, MalformedRequestsAreClosedUnanswered) {
  // The hand-written form is read when its texts are sound.
  ASSERT_FALSE(sendRaw(rawDictionary({{"Command", "echo"}, {"DirectParameter", "ok"}})).empty());
  ASSERT_EQ(ran(), std::vector<std::string>{"ok"});
  ran().clear();
  const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> cases = {
      {"empty", {}},
      {"command not UTF-8", rawDictionary({{"Command", "ech\xC3"}})},
      {"command an overlong form", rawDictionary({{"Command",
                                                   "\xC1\xA5"
                                                   "cho"}})},
      {"parameter not UTF-8",
       rawDictionary({{"Command", "echo"}, {"DirectParameter", "\xFF\xFE"}})},
      {"not a property list", {'h', 'e', 'l', 'l', 'o'}},
      {"not a dictionary", *plistToBinary(PlistValue(PlistArray{PlistValue("echo")}))},
      {"no command", encode({{"DirectParameter", PlistValue("x")}})},
      {"command not text", encode({{"Command", PlistValue(7)}})},
      {"too large", encode({{"Command", PlistValue("echo")},
                            {"DirectParameter", PlistValue(std::string(70000, 'a'))}})},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    EXPECT_TRUE(sendRaw(bytes).empty());
  }
  EXPECT_TRUE(ran().empty());
}

TEST_F(ScriptCommandsTest, NothingListeningIsAnError) {
  const std::string path = ScriptServer::shared().socketPath();
  ScriptServer::shared().stop();
  EXPECT_FALSE(sendScriptRequest(path, "echo", std::nullopt));
}

}  // namespace
