#include "driver/PreferencesHost.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/Clock.h"
#include "platform/LogOutput.h"
#include "platform/Paths.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimWorkspace.h"
#include "prefhost/HostScript.h"

extern char** environ;

namespace driver {

namespace {

namespace fs = std::filesystem;

// The host answers at once; one that says nothing this long hangs.
constexpr int kAnswerTimeoutMilliseconds = 60000;

platform::Error hostError(const std::string& text) {
  return platform::Error{"PreferencesHost", 1, text};
}

std::string besideProgram(const std::string& name) {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  fs::path candidate = self.parent_path() / name;
  return fs::exists(candidate, ec) ? candidate.string() : std::string();
}

}  // namespace

PreferencesHost& PreferencesHost::shared() {
  static PreferencesHost host;
  return host;
}

PreferencesHost::~PreferencesHost() {
  if (isRunning()) (void)quit();
}

platform::Result<void> PreferencesHost::open(const std::string& bundle) {
  if (isRunning()) return hostError("the preferences host runs already");
  const std::string shown = bundle.empty() ? setup_.paneBundle : bundle;
  if (setup_.hostProgram.empty()) return hostError("no quorvant-preferences beside this program");
  if (shown.empty()) return hostError("no preference pane bundle beside this program");
  std::vector<std::string> arguments = {
      setup_.hostProgram,        "--serve", "--pane",           shown, "--home",
      platform::homeDirectory(), "--out",   setup_.outDirectory};
  if (!setup_.desktopFile.empty()) {
    arguments.push_back("--desktop");
    arguments.push_back(setup_.desktopFile);
  }
  std::vector<char*> argv;
  for (auto& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);

  int in[2], out[2], log[2];
  if (pipe2(in, O_CLOEXEC) != 0) return hostError(std::string("pipe: ") + std::strerror(errno));
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return hostError(std::string("pipe: ") + std::strerror(errno));
  }
  // Read without waiting: what the host logged for a line is all there once
  // its answer has come.
  if (pipe2(log, O_CLOEXEC) != 0) {
    const int error = errno;
    for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
    return hostError(std::string("pipe: ") + std::strerror(error));
  }
  if (fcntl(log[0], F_SETFL, O_NONBLOCK) != 0) {
    const int error = errno;
    for (int fd : {in[0], in[1], out[0], out[1], log[0], log[1]}) close(fd);
    return hostError(std::string("pipe: ") + std::strerror(error));
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, log[1], STDERR_FILENO);
  // A host that has gone must not end the run on a write: it is an error.
  signal(SIGPIPE, SIG_IGN);
  // In a process group of its own: Ctrl-C at the terminal (SIGINT to the
  // whole group) quits the run, which then quits the host as Quit does,
  // rather than killing the host under it. Its input, output and log are
  // pipes, never the terminal.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  close(log[1]);
  if (spawned != 0) {
    close(in[1]);
    close(out[0]);
    close(log[0]);
    return hostError("cannot start " + setup_.hostProgram + ": " + std::strerror(spawned));
  }
  pid_ = pid;
  toHost_ = in[1];
  fromHost_ = out[0];
  logFromHost_ = log[0];
  buffered_.clear();
  logBuffered_.clear();
  bundle_ = shown;
  openedAt_ = platform::clock().now();
  hostElapsed_ = 0;
  if (auto ready = readAnswer(); !ready) return ready;
  return play({platform::sim::SimWorkspace::shared().isAccessibilityTrusted() ? "grant" : "revoke",
               "accessibility"});
}

platform::Result<void> PreferencesHost::play(const std::vector<std::string>& words) {
  if (!isRunning()) return hostError("the preferences host does not run (open preferences)");
  if (auto sent = send(prefhost::joinHostWords(words)); !sent) return sent;
  return readAnswer();
}

platform::Result<void> PreferencesHost::waitUntil(double until) {
  if (!isRunning()) return {};
  // A host opened while the run's time passed (the application opened the
  // pane during a wait) catches up here.
  const double seconds = until - openedAt_ - hostElapsed_;
  if (seconds <= 0) return {};
  char text[64];
  std::snprintf(text, sizeof text, "%.9f", seconds);
  hostElapsed_ += seconds;
  return play({"wait", text});
}

platform::Result<void> PreferencesHost::quit() {
  if (!isRunning()) return hostError("the preferences host does not run");
  close(toHost_);
  toHost_ = -1;
  // What it says while it goes (the pane unselected) is recorded; its
  // output then ends.
  (void)readAnswer();
  return reap("");
}

platform::Result<void> PreferencesHost::send(const std::string& line) {
  std::string text = line + "\n";
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(toHost_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return reap("the preferences host stopped listening");
    done += static_cast<std::size_t>(n);
  }
  return {};
}

bool PreferencesHost::readLine(std::string& line) {
  for (;;) {
    if (auto end = buffered_.find('\n'); end != std::string::npos) {
      line = buffered_.substr(0, end);
      buffered_.erase(0, end + 1);
      return true;
    }
    // Its log is read as it comes, so a host that logs much never waits on us.
    struct pollfd p[2] = {{fromHost_, POLLIN, 0}, {logFromHost_, POLLIN, 0}};
    const int ready = poll(p, logFromHost_ >= 0 ? 2 : 1, kAnswerTimeoutMilliseconds);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      // A host that hangs is ended, so the run can say so.
      kill(pid_, SIGKILL);
      return false;
    }
    if (ready < 0) return false;
    if (logFromHost_ >= 0 && p[1].revents != 0) {
      drainLog();
      forwardLog(false);
    }
    if (p[0].revents == 0) continue;
    char chunk[4096];
    ssize_t n = read(fromHost_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    buffered_.append(chunk, static_cast<std::size_t>(n));
  }
}

platform::Result<void> PreferencesHost::readAnswer() {
  auto& events = platform::sim::SimEvents::shared();
  std::string line;
  while (readLine(line)) {
    const bool last = line == prefhost::kServeOk || line == prefhost::kServeReady ||
                      line.starts_with(prefhost::kServeFailed);
    if (last) {
      drainLog();
      forwardLog(false);
    }
    if (line == prefhost::kServeOk || line == prefhost::kServeReady) return {};
    if (line.starts_with(prefhost::kServeFailed))
      return hostError(line.substr(prefhost::kServeFailed.size()));
    // The host's errors are the run's; the rest is shown as the host's.
    if (line.starts_with("error "))
      events.record("error", "preferences: " + line.substr(6));
    else
      events.record("preferences", line);
  }
  if (toHost_ < 0) return hostError("the preferences host ended");
  return reap("the preferences host ended without answering");
}

platform::Result<void> PreferencesHost::reap(const std::string& why) {
  if (toHost_ >= 0) close(toHost_);
  if (fromHost_ >= 0) close(fromHost_);
  toHost_ = fromHost_ = -1;
  int status = 0;
  pid_t waited;
  do {
    waited = waitpid(pid_, &status, 0);
  } while (waited < 0 && errno == EINTR);
  pid_ = -1;
  // What it wrote before it ended (a sanitizer's report too) is all there.
  drainLog();
  forwardLog(true);
  if (logFromHost_ >= 0) close(logFromHost_);
  logFromHost_ = -1;
  const bool clean = waited > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (clean && why.empty()) return {};
  std::string how = waited <= 0         ? "ended"
                    : WIFEXITED(status) ? "exited with " + std::to_string(WEXITSTATUS(status))
                    : WIFSIGNALED(status)
                        ? std::string("was killed by signal ") + std::to_string(WTERMSIG(status))
                        : "ended";
  return hostError((why.empty() ? std::string("the preferences host") : why) + " (it " + how + ")");
}

void PreferencesHost::drainLog() {
  if (logFromHost_ < 0) return;
  char chunk[4096];
  for (;;) {
    const ssize_t n = read(logFromHost_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) {
      // Closed: nothing more comes, and polling it would only spin.
      close(logFromHost_);
      logFromHost_ = -1;
    }
    if (n <= 0) return;
    logBuffered_.append(chunk, static_cast<std::size_t>(n));
  }
}

void PreferencesHost::forwardLog(bool all) {
  std::size_t start = 0;
  for (std::size_t end; (end = logBuffered_.find('\n', start)) != std::string::npos;
       start = end + 1)
    platform::writeStderrLine(logBuffered_.substr(start, end - start));
  logBuffered_.erase(0, start);
  if (all && !logBuffered_.empty()) platform::writeStderrLine(logBuffered_);
  if (all) logBuffered_.clear();
}

platform::Result<void> linkPaneBundleIntoHome(const std::string& bundle) {
  if (bundle.empty()) return {};
  const fs::path folder = fs::path(platform::homeDirectory()) / "Library" / "PreferencePanes";
  const fs::path link = folder / fs::path(bundle).filename();
  std::error_code ec;
  if (fs::symlink_status(link, ec).type() != fs::file_type::not_found) return {};
  fs::create_directories(folder, ec);
  if (ec) return hostError("cannot make " + folder.string() + ": " + ec.message());
  fs::create_directory_symlink(fs::absolute(bundle), link, ec);
  if (ec) return hostError("cannot link the pane into " + folder.string() + ": " + ec.message());
  return {};
}

std::string preferencesHostBesideProgram() {
  return besideProgram("quorvant-preferences");
}

std::string paneBundleBesideProgram() {
  return besideProgram("QuorvantPrefrences.prefPane");
}

}  // namespace driver
