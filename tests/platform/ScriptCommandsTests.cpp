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
};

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
  const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> cases = {
      {"empty", {}},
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
