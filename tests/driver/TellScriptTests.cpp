// Another program's script commands through the socket: the replies a
// script sees, `quorvant --tell`'s exit codes, finding the program that runs
// on a home from another shell, and one program per home.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "DriverTestSupport.h"
#include "platform/RunLoop.h"
#include "platform/ScriptCommands.h"
#include "support/TestEnvironment.h"

// Passed to posix_spawn so the child gets this process's environment.
extern char** environ;

namespace tell_script_tests {


namespace {

class TellScriptTest : public QuorvantTest {
 protected:
  // Every play overwrites tell.script and runs it on the same run-home, with stderr folded into
  // the output.
  RunOutcome play(const std::string& script) {
    const std::string scriptPath = home + "/tell.script";
    std::ofstream(scriptPath) << script;
    return runCommandLine(std::string(QUORVANT_EXECUTABLE) + " --home " + home +
                          "/run-home --out " + home + "/out --script " + scriptPath +
                          " --desktop " + QUORVANT_SOURCE_DIR + "/examples/returning.json 2>&1");
  }
};

TEST_F(TellScriptTest, RepliesCarryTheErrorNumbers) {
  // The first tell names no item and gets -50. The singular invokeItemNamed is no known verb and
  // gets -1708. The last tell is not followed by an expectation, so only the printed reply below
  // checks it.
  auto run = play(
      "wait 2.5\n"
      "tell quorvant invokeItemsNamed\n"
      "expect reply -50\n"
      "tell quorvant invokeItemNamed \"Safari\"\n"
      "expect reply -1708\n"
      "tell quorvant invokeItemsNamed \"Safari\"\n"
      "expect reply ok\n"
      "tell quorvant invokeItemsNamed \"Nosuch\"\n"
      "expect reply ok\n"
      "tell quorvant invokeItemsOfMetaFoldersNamed \"Nosuch\"\n");
  EXPECT_EQ(run.status, 0) << run.output;
  // Finding nothing is no error, and the sender hears of it.
  EXPECT_NE(run.output.find("reply invokeItemsNamed ok \"nothing is named \\\"Nosuch\\\"\""),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("reply invokeItemsOfMetaFoldersNamed ok \"nothing is named"),
            std::string::npos)
      << run.output;
  // Safari is found, so its reply carries no "nothing is named" notice.
  EXPECT_EQ(run.output.find("reply invokeItemsNamed ok \"nothing is named \\\"Safari"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("reply invokeItemsNamed error -50 \"Parameter Error:"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("reply invokeItemsNamed ok"), std::string::npos) << run.output;
}

// The tell names no item, so the reply is -50 and the `expect reply ok` that follows fails the
// script with status 1.
TEST_F(TellScriptTest, AWrongReplyFailsTheScript) {
  auto run = play(
      "wait 2.5\n"
      "tell quorvant invokeItemsNamed\n"
      "expect reply ok\n");
  EXPECT_EQ(run.status, 1) << run.output;
}

// With "fail" as the direct parameter it sets error -50, and with "quiet" a result text. Any other
// parameter, or none, leaves the command untouched.
class FailingCommand : public platform::ScriptCommand {
 public:
  void performDefaultImplementation() override {
    if (directParameter() == std::optional<std::string>("fail")) setScriptError(-50, "failed");
    if (directParameter() == std::optional<std::string>("quiet")) setResult("nothing here");
  }
};

// `quorvant --tell` run as its own process against a server in this one,
// whose main run loop turns while the client waits.
RunOutcome tellFromAnotherProcess(const std::vector<std::string>& words) {
  // posix_spawn does not search PATH, so argv[0] must be the executable's full path.
  std::vector<std::string> args{QUORVANT_EXECUTABLE, "--tell"};
  args.insert(args.end(), words.begin(), words.end());
  // argv points into the strings held by args, which must stay alive and unchanged until the spawn
  // is done; the trailing nullptr ends the list.
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int out[2];
  RunOutcome outcome;
  if (pipe(out) != 0) return outcome;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's stdout and stderr both go into the pipe, and the child closes its copy of the read
  // end.
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, out[1], 2);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops its write end so that read sees end of file once the child exits. On a failed
  // spawn the outcome is returned as default-built.
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return outcome;
  }
  // The server lives in this process, so its run loop is turned here between 5 ms polls; a poll
  // with nothing to read goes round again, and a read of 0 or an error ends the loop.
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
  // A child ended by a signal gives -1.
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

TEST_F(TellScriptTest, TellExitsWithZeroOrOneByTheReply) {
  auto& registry = platform::ScriptCommandRegistry::shared();
  // The "check" verb is registered in the shared registry and the server starts in this process,
  // so the spawned client talks to the FailingCommand above.
  registry.registerCommand("check", [] { return std::make_unique<FailingCommand>(); });
  ASSERT_TRUE(platform::ScriptServer::shared().start());
  struct Case {
    std::vector<std::string> words;
    int status;
    const char* message;
  };
  // "Check" fails with -1708 because verbs differ by case. No verb at all gives a usage message
  // and exit 2. An empty message is found in any output, so those cases check the exit code alone.
  const Case cases[] = {
      {{"check"}, 0, ""},
      {{"check", "fine"}, 0, ""},
      {{"check", "quiet"}, 0, "quorvant: nothing here\n"},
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

// The runtime folder is new and empty, so no socket answers and the tell exits with 2.
TEST_F(TellScriptTest, TellExitsWithTwoWhenNothingListens) {
  const std::string runtime = home + "/runtime";
  std::filesystem::create_directories(runtime);
  auto run = runCommandLine("QUORVANT_RUNTIME_DIR=" + runtime + " " +
                            std::string(QUORVANT_EXECUTABLE) + " --tell activate 2>&1");
  EXPECT_EQ(run.status, 2) << run.output;
}

class OneProgramPerHomeTest : public TellScriptTest {
 protected:
  // A command line run from a shell of its own: without this test's
  // QUORVANT_RUNTIME_DIR unless `environment` names it.
  RunOutcome shell(const std::string& arguments, const std::string& environment = "") {
    // `env -u` drops both runtime variables, so the child finds the runtime from the home alone.
    // Assignments given in `environment` are set by env before the executable runs.
    return runCommandLine("env -u QUORVANT_RUNTIME_DIR -u XDG_RUNTIME_DIR " + environment + " " +
                          QUORVANT_EXECUTABLE + " " + arguments + " 2>&1");
  }
  // Begins with a space, so it can be appended straight after another argument.
  std::string returning() const {
    return std::string(" --desktop ") + QUORVANT_SOURCE_DIR + "/examples/returning.json";
  }
};

TEST_F(OneProgramPerHomeTest, ASecondStartOnAHomeIsRefusedAndTellFindsTheFirstFromAnyShell) {
  const std::string runHome = home + "/run-home";
  std::filesystem::create_directories(runHome);
  std::filesystem::create_symlink(runHome, home + "/same-home");
  // A link into the home, then "..": its text alone leads elsewhere.
  std::filesystem::create_directories(runHome + "/inner");
  std::filesystem::create_directory_symlink(runHome + "/inner", home + "/into-inner");
  const std::string script = home + "/short.script";
  std::ofstream(script) << "wait 0.5\n";
  {
    // The first program runs with both runtime variables empty for as long as this block lasts;
    // leaving the block ends it.
    RunningQuorvant first({"--home", runHome},
                          {{"QUORVANT_RUNTIME_DIR", ""}, {"XDG_RUNTIME_DIR", ""}});
    ASSERT_TRUE(first.waitUntilRunning()) << first.output();

    // Four spellings of the same folder: the plain path, a link to it, a detour through "..", and
    // ".." taken after a link. Each one is refused, and the message repeats the spelling as it was
    // given.
    for (const std::string& spelling :
         {runHome, home + "/same-home", runHome + "/../run-home/", home + "/into-inner/.."}) {
      SCOPED_TRACE(spelling);
      auto second = shell("--home " + spelling + returning() + " --script " + script);
      EXPECT_EQ(second.status, 1) << second.output;
      EXPECT_NE(second.output.find("quorvant: another quorvant runs already on the home folder " +
                                   spelling),
                std::string::npos)
          << second.output;
    }
    // Its reply, not a missing listener: the request reached the program.
    auto told = shell("--tell --home " + home + "/same-home invokeItemsNamed");
    // The tell goes through the linked spelling and comes back with -50 for the missing name, so
    // exit 1 shows that the running program answered.
    EXPECT_EQ(told.status, 1) << told.output;
    EXPECT_NE(told.output.find("error -50"), std::string::npos) << told.output;
    // --home works before --tell as well as after it.
    EXPECT_EQ(shell("--home " + runHome + " --tell deactivate").status, 0);
    // The variable that names the runtime folder still leads there.
    EXPECT_EQ(
        shell("--tell deactivate", "QUORVANT_RUNTIME_DIR=" + runHome + "/.quorvant-runtime").status,
        0);
    // Another home is another program's.
    EXPECT_EQ(shell("--tell --home " + home + " deactivate").status, 2);
  }
  // The first was killed: its lock and its socket do not hold up a new start.
  auto after = shell("--home " + runHome + returning() + " --script " + script);
  // This run exits by itself, so the tell after it finds nobody listening and exits with 2.
  EXPECT_EQ(after.status, 0) << after.output;
  auto nobody = shell("--tell --home " + runHome + " deactivate");
  EXPECT_EQ(nobody.status, 2) << nobody.output;
}

TEST_F(OneProgramPerHomeTest, TheDefaultHomeIsFoundWithoutAHomeAndRunsOnce) {
  // The default home's runs share this user's runtime folder.
  const std::string xdg = home + "/xdg";
  std::filesystem::create_directories(xdg);
  std::filesystem::create_directories(home + "/tmp");
  const std::string environment = "XDG_RUNTIME_DIR=" + xdg + " TMPDIR=" + home + "/tmp";
  RunningQuorvant first(
      {}, {{"QUORVANT_RUNTIME_DIR", ""}, {"XDG_RUNTIME_DIR", xdg}, {"TMPDIR", home + "/tmp"}});
  ASSERT_TRUE(first.waitUntilRunning()) << first.output();
  // With XDG_RUNTIME_DIR set, the default home's socket lies in its quorvant folder.
  EXPECT_TRUE(std::filesystem::exists(xdg + "/quorvant/scripting.sock"));
  auto told = shell("--tell deactivate", environment);
  EXPECT_EQ(told.status, 0) << told.output;
  std::ofstream(home + "/none.script") << "wait 0.1\n";
  // While the first program still runs, a second start on the default home is refused with exit 1.
  auto second = shell("--script " + home + "/none.script", environment);
  EXPECT_EQ(second.status, 1) << second.output;
  EXPECT_NE(second.output.find("another quorvant runs already on the default home"),
            std::string::npos)
      << second.output;
  // A named home is not the default one.
  auto named =
      shell("--home " + home + "/named" + returning() + " --script " + home + "/none.script",
            environment);
  // The named home is started while the default one still runs, and it plays through.
  EXPECT_EQ(named.status, 0) << named.output;
}

// Lock folders that are not this user's alone: another program could hold
// or fake the lock, so no start can tell it is alone, and none starts.
TEST_F(OneProgramPerHomeTest, AHomeWhoseLockFolderCannotBeTrustedStartsNothing) {
  const std::string script = home + "/short.script";
  std::ofstream(script) << "wait 0.1\n";
  struct Case {
    const char* what;
    std::function<void(const std::string& folder)> make;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"open to all",
       [](const std::string& folder) {
         std::filesystem::create_directories(folder);
         // chmod after creating, because create_directories is subject to the umask and might not
         // leave the folder writable by others.
         chmod(folder.c_str(), 0777);
       },
       "is writable by others"},
      {"a link",
       [this](const std::string& folder) {
         std::filesystem::create_directories(home + "/elsewhere");
         std::filesystem::create_directory_symlink(home + "/elsewhere", folder);
       },
       "is a link"},
      {"a file", [](const std::string& folder) { std::ofstream(folder) << "x"; },
       "is not a folder"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string runHome = home + "/home-" + std::to_string(n++);
    std::filesystem::create_directories(runHome);
    // The home's .quorvant-runtime entry is spoiled before anything starts on that home.
    c.make(runHome + "/.quorvant-runtime");
    auto run = shell("--home " + runHome + returning() + " --script " + script);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("quorvant: cannot make sure that no other quorvant runs on the "
                              "home folder " +
                              runHome + ": "),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(c.reason), std::string::npos) << run.output;
    // A missing Library folder shows the start was refused before it wrote anything into the home.
    EXPECT_FALSE(std::filesystem::exists(runHome + "/Library")) << "the home was touched";
    // `--tell` trusts it no more than a start does.
    auto told = shell("--tell --home " + runHome + " activate");
    EXPECT_EQ(told.status, 2) << told.output;
    EXPECT_NE(told.output.find(c.reason), std::string::npos) << told.output;
  }
}

// The world-writable quorvant-UID folder made in TMPDIR does not stop the start, and the lock is
// found under HOME/.quorvant-default-runtime instead.
TEST_F(OneProgramPerHomeTest, TheDefaultHomesLockIsInTheUsersOwnHomeNotInTheSharedTemporaryFolder) {
  // Someone else could make quorvant-UID in the temporary folder first.
  std::filesystem::create_directories(home + "/tmp/quorvant-" + std::to_string(geteuid()));
  chmod((home + "/tmp/quorvant-" + std::to_string(geteuid())).c_str(), 0777);
  const std::string user = home + "/user";
  std::filesystem::create_directories(user);
  const std::string environment = "HOME=" + user + " TMPDIR=" + home + "/tmp";
  std::ofstream(home + "/none.script") << "wait 0.1\n";
  auto run = shell(returning() + " --script " + home + "/none.script", environment);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(std::filesystem::exists(user + "/.quorvant-default-runtime/quorvant.lock"));
}

}  // namespace

}  // namespace tell_script_tests
