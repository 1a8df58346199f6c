// Another program's script commands through the socket: the replies a
// script sees, and `quorvant --tell`'s exit code when nothing listens.
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DriverTestSupport.h"
#include "platform/RunLoop.h"
#include "platform/ScriptCommands.h"
#include "support/TestEnvironment.h"

extern char** environ;

namespace {

class TellScriptTest : public QuorvantTest {
 protected:
  RunOutcome play(const std::string& script) {
    const std::string scriptPath = home + "/tell.script";
    std::ofstream(scriptPath) << script;
    return runCommandLine(std::string(QUORVANT_EXECUTABLE) + " --home " + home +
                          "/run-home --out " + home + "/out --script " + scriptPath +
                          " --desktop " + QUORVANT_SOURCE_DIR + "/examples/returning.json 2>&1");
  }
};

TEST_F(TellScriptTest, RepliesCarryTheErrorNumbers) {
  auto run = play(
      "wait 2.5\n"
      "tell quorvant invokeItemsNamed\n"
      "expect reply -50\n"
      "tell quorvant invokeItemNamed \"Safari\"\n"
      "expect reply -1708\n"
      "tell quorvant invokeItemsNamed \"Safari\"\n"
      "expect reply ok\n");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("reply invokeItemsNamed error -50 \"Parameter Error:"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("reply invokeItemsNamed ok"), std::string::npos) << run.output;
}

TEST_F(TellScriptTest, AWrongReplyFailsTheScript) {
  auto run = play(
      "wait 2.5\n"
      "tell quorvant invokeItemsNamed\n"
      "expect reply ok\n");
  EXPECT_EQ(run.status, 1) << run.output;
}

class FailingCommand : public platform::ScriptCommand {
 public:
  void performDefaultImplementation() override {
    if (directParameter() == std::optional<std::string>("fail")) setScriptError(-50, "failed");
  }
};

// `quorvant --tell` run as its own process against a server in this one,
// whose main run loop turns while the client waits.
RunOutcome tellFromAnotherProcess(const std::vector<std::string>& words) {
  std::vector<std::string> args{QUORVANT_EXECUTABLE, "--tell"};
  args.insert(args.end(), words.begin(), words.end());
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int out[2];
  RunOutcome outcome;
  if (pipe(out) != 0) return outcome;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 2);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return outcome;
  }
  for (;;) {
    platform::RunLoop::main().runDueItems();
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 5) <= 0) continue;
    char buffer[512];
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    outcome.output.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

TEST_F(TellScriptTest, TellExitsWithZeroOrOneByTheReply) {
  auto& registry = platform::ScriptCommandRegistry::shared();
  registry.registerCommand("check", [] { return std::make_unique<FailingCommand>(); });
  ASSERT_TRUE(platform::ScriptServer::shared().start());
  struct Case {
    std::vector<std::string> words;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {{"check"}, 0, ""},
      {{"check", "fine"}, 0, ""},
      {{"check", "fail"}, 1, "error -50: failed"},
      {{"Check"}, 1, "error -1708"},
      {{}, 2, "usage"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words.empty() ? "(no verb)" : c.words.front());
    auto run = tellFromAnotherProcess(c.words);
    EXPECT_EQ(run.status, c.status) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
  }
  platform::ScriptServer::shared().stop();
  registry.unregisterCommand("check");
}

TEST_F(TellScriptTest, TellExitsWithTwoWhenNothingListens) {
  const std::string runtime = home + "/runtime";
  std::filesystem::create_directories(runtime);
  auto run = runCommandLine("QUORVANT_RUNTIME_DIR=" + runtime + " " +
                            std::string(QUORVANT_EXECUTABLE) + " --tell activate 2>&1");
  EXPECT_EQ(run.status, 2) << run.output;
}

}  // namespace
