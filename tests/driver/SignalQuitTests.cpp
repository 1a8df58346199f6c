// SIGINT, SIGTERM and SIGHUP end a run as the application's Quit does:
// exit 0, the scripting socket, the lock, the helper programs and a
// temporary home gone, the state written; signals caught before the
// quitting line join that quit, a second one after it ends the process at
// once, and a signal ignored at start stays ignored. Real processes: every
// wait is on a printed line or on the process, never a sleep.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "DriverTestSupport.h"
#include "driver/SignalQuit.h"
#include "platform/PropertyList.h"
#include "platform/RunLoop.h"
#include "support/TestEnvironment.h"

namespace signal_quit_tests {

namespace {

namespace fs = std::filesystem;

const char* signalName(int number) {
  return number == SIGINT ? "SIGINT" : number == SIGHUP ? "SIGHUP" : "SIGTERM";
}

// The processes `pid` started that still run, by the name the kernel gives
// them (at most 15 characters).
std::vector<pid_t> childrenNamed(pid_t pid, const std::string& name) {
  std::vector<pid_t> found;
  std::error_code ec;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream children(task.path() / "children");
    pid_t child = 0;
    while (children >> child) {
      std::ifstream comm("/proc/" + std::to_string(child) + "/comm");
      std::string command;
      std::getline(comm, command);
      if (command == name.substr(0, 15)) found.push_back(child);
    }
  }
  return found;
}

bool processIsGone(pid_t pid) {
  return kill(pid, 0) != 0 && errno == ESRCH;
}

// A stopped preference host holds the run's quit (for up to a minute), so
// a signal sent after the quitting line surely comes while the run quits.
// Killed however the test ends: stopped, it would never go by itself.
struct StoppedHost {
  pid_t pid;
  ~StoppedHost() { kill(pid, SIGKILL); }
};

// The provider of the second row in the state file the run left.
std::string secondRowProvider(const std::string& runHome) {
  auto state =
      platform::readPlistFile(runHome + "/Library/Preferences/" + "com.velmora.quorvant.state");
  if (!state.ok() || !state->dictionary()) return "no state file";
  const auto* rows = platform::find(*state->dictionary(), "kTabRowProviderStatesKey");
  if (!rows || !rows->array() || rows->array()->size() < 2u) return "no second row";
  const auto* second = (*rows->array())[1].dictionary();
  const auto* provider = second ? platform::find(*second, "TabRowProviderClassNameKey") : nullptr;
  return provider && provider->string() ? *provider->string() : "no provider";
}

std::string exitDescription(int status) {
  std::ostringstream text;
  if (WIFEXITED(status))
    text << "exited with " << WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    text << "killed by signal " << WTERMSIG(status);
  else
    text << "status " << status;
  return text.str();
}

class SignalQuitTest : public QuorvantTest {
 protected:
  // `quorvant --tell` from a shell of its own, on the home given.
  RunOutcome tell(const std::string& runHome, const std::string& verb) {
    return runCommandLine("env -u QUORVANT_RUNTIME_DIR -u XDG_RUNTIME_DIR " +
                          std::string(QUORVANT_EXECUTABLE) + " --tell --home " + runHome + " " +
                          verb + " 2>&1");
  }
  // The runtime folder in the home itself, as a start from a shell has it.
  const std::map<std::string, std::string> ownRuntime{{"QUORVANT_RUNTIME_DIR", ""},
                                                      {"XDG_RUNTIME_DIR", ""}};
};

TEST_F(SignalQuitTest, SigtermSigintAndSighupQuitTheRunAsItsQuitDoes) {
  for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
    const std::string name = signalName(number);
    SCOPED_TRACE(name);
    const std::string runHome = home + "/home-" + name;
    fs::create_directories(runHome);
    // The preference host runs, a row has new contents, and the script
    // waits for an hour.
    const std::string script = home + "/" + name + ".script";
    std::ofstream(script) << "open preferences\n"
                             "wait 2.5\n"
                             "key down command\n"
                             "tap tab\n"
                             "wait 0.5\n"
                             "choose row 2 \"Application Windows\"\n"
                             "tell quorvant invokeItemsNamed \"Nosuch\"\n"
                             "wait 3600\n"
                             "expect rows 99\n";
    {
      RunningQuorvant run({"--home", runHome, "--out", home + "/out", "--script", script},
                          ownRuntime, {.ownProcessGroup = true});
      ASSERT_TRUE(run.waitForText("nothing is named")) << run.output();
      // From another shell, as a user would: the socket answers.
      auto told = tell(runHome, "deactivate");
      EXPECT_EQ(told.status, 0) << told.output;
      const auto hosts = childrenNamed(run.pid(), "quorvant-preferences");
      ASSERT_EQ(hosts.size(), 1u) << run.output();

      // SIGINT as Ctrl-C at the terminal sends it: to the whole job, the
      // helper programs too.
      ASSERT_TRUE(number == SIGINT ? run.signalGroup(number) : run.signal(number));
      const int status = run.waitForEnd();
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << exitDescription(status) << "\n"
                                                                 << run.output();
      EXPECT_NE(run.output().find("quorvant: " + name + ": quitting"), std::string::npos)
          << run.output();
      // The script ends as at the application's Quit, and so does the host.
      EXPECT_NE(run.output().find(name + ".script:9: not played: the application has quit"),
                std::string::npos)
          << run.output();
      EXPECT_NE(run.output().find("preferences host pane unselected"), std::string::npos)
          << run.output();
      EXPECT_TRUE(processIsGone(hosts.front()));
    }
    EXPECT_FALSE(fs::exists(runHome + "/.quorvant-runtime/scripting.sock"));
    // Nothing listens, and nothing pretends to: no socket refuses.
    auto nobody = tell(runHome, "deactivate");
    EXPECT_EQ(nobody.status, 2) << nobody.output;
    EXPECT_EQ(nobody.output.find("Connection refused"), std::string::npos) << nobody.output;
    // The rows as they were at the end.
    EXPECT_EQ(secondRowProvider(runHome), "ApplicationWindowsProvider");

    // The next start on the home takes the lock, and `--tell` reaches it.
    RunningQuorvant next({"--home", runHome, "--out", home + "/out"}, ownRuntime);
    ASSERT_TRUE(next.waitUntilRunning()) << next.output();
    auto told = tell(runHome, "deactivate");
    EXPECT_EQ(told.status, 0) << told.output;
    ASSERT_TRUE(next.signal(number));
    const int status = next.waitForEnd();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << exitDescription(status) << "\n"
                                                               << next.output();
  }
}

TEST_F(SignalQuitTest, ARunOnATemporaryHomeRemovesItWhenSignalled) {
  const std::string temporary = home + "/tmp", xdg = home + "/xdg";
  fs::create_directories(temporary);
  fs::create_directories(xdg);
  RunningQuorvant run(
      {"--out", home + "/out"},
      {{"QUORVANT_RUNTIME_DIR", ""}, {"XDG_RUNTIME_DIR", xdg}, {"TMPDIR", temporary}});
  ASSERT_TRUE(run.waitUntilRunning()) << run.output();
  ASSERT_FALSE(fs::is_empty(temporary)) << "no temporary home";
  ASSERT_TRUE(fs::exists(xdg + "/quorvant/scripting.sock"));
  ASSERT_TRUE(run.signal(SIGINT));
  const int status = run.waitForEnd();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << exitDescription(status) << "\n"
                                                             << run.output();
  EXPECT_TRUE(fs::is_empty(temporary)) << "the temporary home is left";
  EXPECT_FALSE(fs::exists(xdg + "/quorvant/scripting.sock"));
}

TEST_F(SignalQuitTest, ASecondSignalDuringTheQuitEndsTheProcessAtOnce) {
  // The quit waits for the preference host to go; a host that is stopped
  // holds it there (for up to a minute), so the second signal surely comes
  // while the run quits.
  const std::string runHome = home + "/run-home";
  fs::create_directories(runHome);
  const std::string script = home + "/host.script";
  std::ofstream(script) << "open preferences\nwait 3600\n";
  RunningQuorvant run({"--home", runHome, "--out", home + "/out", "--script", script}, ownRuntime);
  ASSERT_TRUE(run.waitUntilRunning()) << run.output();
  ASSERT_TRUE(run.waitForText("preferences window")) << run.output();
  const auto hosts = childrenNamed(run.pid(), "quorvant-preferences");
  ASSERT_EQ(hosts.size(), 1u) << run.output();
  StoppedHost host{hosts.front()};
  ASSERT_EQ(kill(host.pid, SIGSTOP), 0);

  ASSERT_TRUE(run.signal(SIGTERM));
  // From the line on, a signal ends the process as it would have alone.
  ASSERT_TRUE(run.waitForText("quorvant: SIGTERM: quitting")) << run.output();
  ASSERT_TRUE(run.signal(SIGINT));
  const int status = run.waitForEnd();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << exitDescription(status) << "\n"
                                                                 << run.output();
}

TEST_F(SignalQuitTest, ARunStartedWithSigintIgnoredKeepsIgnoringIt) {
  // As a shell script starts a job in the background: Ctrl-C is for the job
  // in front, before the quit and while it is under way.
  const std::string runHome = home + "/run-home";
  fs::create_directories(runHome);
  const std::string script = home + "/host.script";
  std::ofstream(script) << "open preferences\nwait 3600\n";
  RunningQuorvant run({"--home", runHome, "--out", home + "/out", "--script", script}, ownRuntime,
                      {.sigintIgnored = true});
  ASSERT_TRUE(run.waitForText("preferences window")) << run.output();
  const auto hosts = childrenNamed(run.pid(), "quorvant-preferences");
  ASSERT_EQ(hosts.size(), 1u) << run.output();
  StoppedHost host{hosts.front()};
  ASSERT_EQ(kill(host.pid, SIGSTOP), 0);

  // Were SIGINT taken, it would start the quit before SIGTERM comes.
  ASSERT_TRUE(run.signal(SIGINT));
  ASSERT_TRUE(run.signal(SIGTERM));
  ASSERT_TRUE(run.waitForText(": quitting")) << run.output();
  ASSERT_NE(run.output().find("quorvant: SIGTERM: quitting"), std::string::npos) << run.output();
  ASSERT_TRUE(run.signal(SIGINT));
  ASSERT_EQ(kill(host.pid, SIGCONT), 0);
  const int status = run.waitForEnd();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << exitDescription(status) << "\n"
                                                             << run.output();
}

TEST_F(SignalQuitTest, ARunOnTheManualClockQuitsWhenSignalled) {
  // Without --realtime the `wait` being played runs to its end, then the
  // run ends as at Quit. Many short waits rather than one long one: what is
  // left of the one the signal comes in is short.
  const std::string runHome = home + "/run-home";
  fs::create_directories(runHome);
  const std::string script = home + "/manual.script";
  {
    std::ofstream lines(script);
    lines << "wait 2.5\n"
             "key down command\n"
             "tap tab\n"
             "wait 0.5\n"
             "choose row 2 \"Application Windows\"\n"
             "tell quorvant invokeItemsNamed \"Nosuch\"\n";
    for (int i = 0; i < 40; ++i) lines << "wait 3600\n";
    lines << "expect rows 99\n";
  }
  RunningQuorvant run({"--home", runHome, "--out", home + "/out", "--script", script}, ownRuntime,
                      {.realtime = false});
  ASSERT_TRUE(run.waitForText("nothing is named")) << run.output();
  ASSERT_TRUE(run.signal(SIGTERM));
  const int status = run.waitForEnd();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << exitDescription(status) << "\n"
                                                             << run.output();
  EXPECT_NE(run.output().find("quorvant: SIGTERM: quitting"), std::string::npos) << run.output();
  EXPECT_NE(run.output().find("not played: the application has quit"), std::string::npos)
      << run.output();
  EXPECT_FALSE(fs::exists(runHome + "/.quorvant-runtime/scripting.sock"));
  EXPECT_EQ(secondRowProvider(runHome), "ApplicationWindowsProvider");
}

// Holds the watcher in its window: after it took the first signal, before
// the quitting line is out.
class HeldLine {
 public:
  void say(const std::string& line) {
    std::unique_lock lock(mutex_);
    held_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return released_; });
    lines_.push_back(line);
  }
  void waitUntilHeld() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return held_; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false, released_ = false;
  std::vector<std::string> lines_;
};

using SignalQuitDeathTest = SignalQuitTest;

TEST_F(SignalQuitDeathTest, SignalsCaughtBeforeTheLineJoinTheFirstQuit) {
  // `timeout` sends SIGTERM to the program and at once again to its group.
  // In a child process: a second signal taking its default action would end
  // it, not this test program.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        HeldLine held;
        {
          driver::SignalQuit quit([&](const std::string& line) { held.say(line); });
          // raise() runs the handler before it returns.
          raise(SIGTERM);
          held.waitUntilHeld();
          raise(SIGTERM);
          raise(SIGHUP);
          raise(SIGINT);
          held.release();
        }  // every signal taken has been read
        const auto lines = held.lines();
        for (const auto& line : lines) std::fputs(line.c_str(), stderr);
        _exit(lines.size() == 1 && platform::RunLoop::main().isTerminating() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0),
      "quorvant: SIGTERM: quitting \\(a second SIGINT or SIGTERM ends it at once\\)");
}

TEST_F(SignalQuitDeathTest, OutputNobodyReadsDoesNotEndTheQuit) {
  // Standard error a pipe whose reader has gone, as `2>&1 | tee` after the
  // terminal closed: the line is lost, the quit goes on.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        int fds[2];
        if (pipe(fds) != 0) _exit(2);
        close(fds[0]);
        dup2(fds[1], STDERR_FILENO);
        {
          driver::SignalQuit quit;
          raise(SIGTERM);
        }  // the line has been said
        _exit(platform::RunLoop::main().isTerminating() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace

}  // namespace signal_quit_tests
