// The script command registry and its socket: replies, parameter checks,
// requests that are closed unanswered, peers served side by side with their
// own deadlines on the test clock, and pauses after failing accepts.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "platform/ScriptCommands.h"
#include "platform/testing/ScriptServerTesting.h"
#include "support/TestEnvironment.h"

namespace script_commands_tests {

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

// A peer that connects and says nothing.
int connectIdlePeer() {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = ScriptServer::shared().socketPath();
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  return fd;
}

// Whether the server has closed the peer's connection: waits (in real time,
// as a bound only) for the end of the stream.
bool closedByServer(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, 10000) != 1) return false;
  char byte;
  return recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

bool stillOpen(int fd) {
  char byte;
  return recv(fd, &byte, 1, MSG_DONTWAIT) < 0 && errno == EAGAIN;
}

TEST_F(ScriptCommandsTest, IdlePeersHoldUpNoRequestAndEachEndsAtItsOwnDeadline) {
  std::vector<int> idle;
  for (int i = 0; i < 10; ++i) idle.push_back(connectIdlePeer());
  // Answered while the test clock stands still: no idle peer's second is
  // waited out first. Peers are accepted in order, so the ten are in too.
  const double before = now();
  auto answer = tell("echo", std::string("through"));
  ASSERT_TRUE(answer) << answer.error().description;
  EXPECT_TRUE(answer->ok());
  EXPECT_EQ(now(), before);

  advance(0.5);
  const int later = connectIdlePeer();
  ASSERT_TRUE(tell("echo", std::nullopt));
  advance(0.49);
  for (int fd : idle) EXPECT_TRUE(stillOpen(fd));
  advance(0.01);
  for (int fd : idle) EXPECT_TRUE(closedByServer(fd));
  EXPECT_TRUE(stillOpen(later)) << "its second began half a second later";
  advance(0.5);
  EXPECT_TRUE(closedByServer(later));
  for (int fd : idle) close(fd);
  close(later);
  EXPECT_EQ(ran(), (std::vector<std::string>{"through", "(none)"}));
}

// Whether an answer arrives within `milliseconds` of real time, the main
// queue turning meanwhile.
bool answeredWithin(int fd, int milliseconds) {
  for (int waited = 0; waited < milliseconds; waited += 5) {
    RunLoop::main().runDueItems();
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 5) != 1) continue;
    std::uint8_t buffer[256];
    return recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0;
  }
  return false;
}

TEST_F(ScriptCommandsTest, SilentPeersUpToTheBoundHoldUpNobodyAndOneBeyondIsToldAtOnce) {
  // A quarter of a thousand silent peers: a request is still answered
  // while the test clock stands still.
  std::vector<int> idle;
  for (int i = 0; i < 256; ++i) idle.push_back(connectIdlePeer());
  const double before = now();
  auto answer = tell("echo", std::string("through"));
  ASSERT_TRUE(answer) << answer.error().description;
  EXPECT_TRUE(answer->ok());
  EXPECT_EQ(now(), before);

  while (idle.size() < ScriptServer::kMaximumConnections) idle.push_back(connectIdlePeer());
  // The entrance is full: the next peer hears so at once, nothing runs.
  auto refused = tell("echo", std::string("late"));
  ASSERT_TRUE(refused) << refused.error().description;
  EXPECT_EQ(refused->errorNumber, kScriptErrorBusy);
  EXPECT_NE(refused->errorString.find("busy"), std::string::npos) << refused->errorString;
  EXPECT_EQ(now(), before);
  for (int fd : idle) EXPECT_TRUE(stillOpen(fd));

  // Once the silent ones have had their second, there is room again.
  advance(ScriptServer::kRequestTimeout);
  for (int fd : idle) {
    EXPECT_TRUE(closedByServer(fd));
    close(fd);
  }
  auto again = tell("echo", std::string("again"));
  ASSERT_TRUE(again) << again.error().description;
  EXPECT_TRUE(again->ok());
  EXPECT_EQ(ran(), (std::vector<std::string>{"through", "again"}));
}

// Lines logged about failing accepts, as they arrive from the server's thread.
class AcceptFailureLines {
 public:
  AcceptFailureLines()
      : token_(addLogObserver([this](LogLevel, const std::string& text) {
          if (text.find("cannot accept") == std::string::npos) return;
          std::lock_guard lock(mutex_);
          lines_.push_back(text);
          arrived_.notify_all();
        })) {}
  ~AcceptFailureLines() { removeLogObserver(token_); }
  // Once `count` have arrived (or a long while has passed in real time).
  std::vector<std::string> after(std::size_t count) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, std::chrono::seconds(10), [&] { return lines_.size() >= count; });
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::string> lines_;
  int token_;
};

// Every accept fails while it lives, as when the process is out of
// descriptors.
class AcceptsFail {
 public:
  AcceptsFail() { ScriptServerTesting::setAcceptFailure(EMFILE); }
  ~AcceptsFail() { ScriptServerTesting::setAcceptFailure(0); }
};

TEST_F(ScriptCommandsTest, AFailingAcceptPausesLongerEachTimeInsteadOfTryingAtOnce) {
  AcceptFailureLines lines;
  int peer = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = ScriptServer::shared().socketPath();
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  {
    AcceptsFail exhausted;
    ASSERT_EQ(connect(peer, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    auto seen = lines.after(1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(seen[0].find("Too many open files"), std::string::npos) << seen[0];
    EXPECT_NE(seen[0].find("trying again in 0.1 s"), std::string::npos) << seen[0];
    // One try per pause: a server that tried again at once would have
    // logged many more while the clock stood still.
    const char* const pauses[] = {"0.2", "0.4", "0.8", "1", "1"};
    double pause = 0.1;
    for (std::size_t i = 0; i < std::size(pauses); ++i) {
      SCOPED_TRACE(pauses[i]);
      advance(pause);
      seen = lines.after(i + 2);
      ASSERT_EQ(seen.size(), i + 2);
      EXPECT_NE(seen.back().find(std::string("trying again in ") + pauses[i] + " s"),
                std::string::npos)
          << seen.back();
      pause = std::stod(pauses[i]);
    }
  }
  advance(1.0);
  // The peer waited in the backlog and is served now.
  auto bytes = *plistToBinary(PlistValue(
      PlistDictionary{{"Command", PlistValue("echo")}, {"DirectParameter", PlistValue("x")}}));
  ASSERT_EQ(send(peer, bytes.data(), bytes.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(bytes.size()));
  shutdown(peer, SHUT_WR);
  EXPECT_TRUE(answeredWithin(peer, 10000));
  close(peer);
  EXPECT_EQ(ran(), std::vector<std::string>{"x"});
  EXPECT_EQ(lines.after(0).size(), 6u);
}

}  // namespace

}  // namespace script_commands_tests
