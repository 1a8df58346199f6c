#pragma once
// What the run command's tests share: running the program, parsing one
// script line, and script lines the parser must refuse.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "common/Settings.h"
#include "driver/DesktopScript.h"
#include "platform/PropertyList.h"

struct RunOutcome {
  int status = -1;  // the exit code; -1 when it did not exit normally
  std::string output;
};

// Runs a shell command line (which should join standard error to the output).
inline RunOutcome runCommandLine(const std::string& command) {
  RunOutcome outcome;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    outcome.output = "cannot start " + command;
    return outcome;
  }
  std::array<char, 4096> buffer{};
  while (std::size_t n = fread(buffer.data(), 1, buffer.size(), pipe))
    outcome.output.append(buffer.data(), n);
  const int status = pclose(pipe);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

#ifdef QUORVANT_EXECUTABLE
// Plays `script`, written as dir/NAME.script, in a home of its own
// (dir/NAME-home) on the desktop file given; standard error joins the output.
inline RunOutcome playInOwnHome(const std::string& dir, const std::string& name,
                                const std::string& desktop, const std::string& script) {
  const std::string path = dir + "/" + name + ".script";
  std::ofstream(path) << script;
  return runCommandLine(std::string(QUORVANT_EXECUTABLE) + " --home " + dir + "/" + name +
                        "-home --desktop " + desktop + " --script " + path + " 2>&1");
}
#endif

// A returning user's home in runHome (start-up done, this version welcomed),
// with the settings changed as given, so that launching shows no alert.
// Settings are written under runHome's Library, then HOME is put back to home.
inline void seedReturningHome(const std::string& runHome, const std::string& home,
                              const std::function<void(Settings&)>& change = {}) {
  std::filesystem::create_directories(runHome + "/Library/Preferences");
  setenv("HOME", runHome.c_str(), 1);
  Settings settings;
  settings.setApplicationHasPerformedOneTimeStartUp(true);
  if (change) change(settings);
  settings.save();
  setenv("HOME", home.c_str(), 1);
  ASSERT_TRUE(platform::writePlistFile(
      runHome + "/Library/Preferences/com.velmora.quorvant.plist",
      platform::PlistValue(platform::PlistDictionary{{"1.0", platform::PlistValue("Welcomed")}})));
}

#ifdef QUORVANT_EXECUTABLE
// How a RunningQuorvant is started.
struct RunStart {
  // In a process group of its own, as a shell starts a job.
  bool ownProcessGroup = false;
  bool realtime = true;
  // With SIGINT ignored, as a shell script starts a job in the background.
  bool sigintIgnored = false;
};

// A `quorvant --realtime` (unless told) left running in the background,
// with the environment given (everything else as this process has it).
// Killed, not ended, when it goes while it still runs: what a crash leaves
// behind must not block a new start.
class RunningQuorvant {
 public:
  RunningQuorvant(const std::vector<std::string>& arguments,
                  const std::map<std::string, std::string>& environment, RunStart start = {}) {
    std::vector<std::string> args{QUORVANT_EXECUTABLE, "--desktop",
                                  std::string(QUORVANT_SOURCE_DIR) + "/examples/returning.json"};
    if (start.realtime) args.push_back("--realtime");
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      if (!environment.count(entry.substr(0, entry.find('=')))) variables.push_back(entry);
    }
    for (const auto& [name, value] : environment)
      if (!value.empty()) variables.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Started as from an interactive shell, whatever ignores the tests were
    // started with (a background job ignores Ctrl-C, nohup a hang-up).
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGHUP);
    if (!start.sigintIgnored) sigaddset(&defaults, SIGINT);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    short flags = POSIX_SPAWN_SETSIGDEF;
    if (start.ownProcessGroup) {
      flags |= POSIX_SPAWN_SETPGROUP;
      posix_spawnattr_setpgroup(&attributes, 0);
    }
    posix_spawnattr_setflags(&attributes, flags);
    // An ignored signal stays ignored in the program started: ignored here
    // for as long as the start takes.
    struct sigaction ignore {
    }, sigintBefore{};
    ignore.sa_handler = SIG_IGN;
    if (start.sigintIgnored) sigaction(SIGINT, &ignore, &sigintBefore);
    if (posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0) pid_ = 0;
    if (start.sigintIgnored) sigaction(SIGINT, &sigintBefore, nullptr);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    output_ = out[0];
  }
  ~RunningQuorvant() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) close(output_);
  }
  RunningQuorvant(const RunningQuorvant&) = delete;
  RunningQuorvant& operator=(const RunningQuorvant&) = delete;

  // Reads its output until the running notice: start-up is over and the
  // socket listens. False when it ended first.
  bool waitUntilRunning() { return waitForText("is Running\""); }
  // Reads its output until `text` is in it; false when the output ended
  // first, or nothing came for `seconds` (a program that hangs).
  bool waitForText(const std::string& text, double seconds = 120) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (output_ >= 0 && text_.find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      if (!readSome(static_cast<int>(left.count())) && output_ >= 0) return false;
    }
    return text_.find(text) != std::string::npos;
  }
  pid_t pid() const { return pid_; }
  // Sends it a signal; false when it has been waited for already.
  bool signal(int number) const { return pid_ > 0 && kill(pid_, number) == 0; }
  // Sends its process group (started with one of its own) a signal, as
  // Ctrl-C at a terminal sends SIGINT to the job.
  bool signalGroup(int number) const { return pid_ > 0 && kill(-pid_, number) == 0; }
  // Waits for it to end, reading its output meanwhile: the raw wait status,
  // or -1 when there is no process or it has not ended within `seconds`.
  // What it left running (a helper that keeps the output open) is not
  // waited for.
  int waitForEnd(double seconds = 120) {
    if (pid_ <= 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      int status = 0;
      // Its output closed: it is ending.
      const pid_t ended = waitpid(pid_, &status, output_ < 0 ? 0 : WNOHANG);
      if (ended == pid_) {
        pid_ = 0;
        readWaiting(0);
        return status;
      }
      if (ended < 0 && errno != EINTR) return -1;
      if (std::chrono::steady_clock::now() >= deadline) return -1;
      readWaiting(50);
    }
  }
  const std::string& output() const { return text_; }

 private:
  // Reads what comes within `milliseconds`, and what follows at once.
  void readWaiting(int milliseconds) {
    while (readSome(milliseconds)) milliseconds = 0;
  }
  // Reads one piece that comes within `milliseconds`; false when none came
  // or the output ended (then closed).
  bool readSome(int milliseconds) {
    while (output_ >= 0) {
      pollfd p{output_, POLLIN, 0};
      const int ready = poll(&p, 1, milliseconds);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return false;
      char buffer[512];
      const ssize_t n = read(output_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      text_.append(buffer, static_cast<std::size_t>(n));
      return true;
    }
    if (output_ >= 0) close(output_);
    output_ = -1;
    return false;
  }

  pid_t pid_ = 0;
  int output_ = -1;
  std::string text_;
};
#endif

// The one command of a script line.
inline driver::ScriptCommand scriptLine(const std::string& text) {
  auto parsed = driver::parseDesktopScript(text, "t");
  EXPECT_TRUE(parsed.ok()) << text;
  return parsed.ok() && !parsed->empty() ? parsed->front() : driver::ScriptCommand{};
}

struct RefusedLine {
  const char* line;
  const char* message;
};

inline void expectRefused(std::initializer_list<RefusedLine> cases) {
  for (const auto& c : cases) {
    auto result = driver::parseDesktopScript(c.line, "s");
    ASSERT_FALSE(result.ok()) << c.line;
    EXPECT_NE(result.error().description.find(c.message), std::string::npos)
        << c.line << ": " << result.error().description;
  }
}
