/*
 * Runs the page-rendering program as a child process and tracks its page traffic through
 * distributed notifications. declare sets whether it is installed and which hosts map to site
 * folders. start brings up a local site server and spawns the program with each host mapped to
 * that server's port. It then waits for the program's notification socket while a reaper thread
 * forwards the program's stderr lines. When the program exits, the reaper clears `pid_` and, on
 * the main queue, terminates its RunningApplication. Request and reply notifications move per-URL
 * counts in `pending_`, which waitForReplies polls. `mutex_` guards the state and is released
 * around thread joins and observer setup.
 */
#include "platform/sim/SimRenderer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "platform/Dispatch.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/Log.h"
#include "platform/LogOutput.h"
#include "platform/RunLoop.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimWorkspace.h"
#include "common/LumoscribeDefinitions.h"

#ifndef QUORVANT_LUMOSCRIBE
#error "QUORVANT_LUMOSCRIBE must name the renderer program"
#endif

// Passed to posix_spawn, so the renderer inherits this process's environment.
extern char** environ;

namespace platform::sim {

namespace {

// Empty when the key is absent or its value is not a string.
std::string stringIn(const PlistDictionary& info, std::string_view key) {
  auto it = info.find(std::string(key));
  return it != info.end() && it->second.string() ? *it->second.string() : std::string();
}

// The leading integer, as the renderer reads a side.
long leadingInteger(const std::string& text) {
  // std::stol stops at the first non-digit, so "640px" gives 640. Text with no leading number, or
  // out of range, throws and gives 0.
  try {
    return std::stol(text);
  } catch (...) {
    return 0;
  }
}

// Until the program's end closes the pipe.
void forwardLogLines(int fd) {
  // `pending` carries a partial line across reads. For example, reads of "a\nb" and then "c\n"
  // give the lines "a" and "bc".
  std::string pending;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(n));
    std::size_t start = 0;
    for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1)
      writeStderrLine(pending.substr(start, end - start));
    pending.erase(0, start);
  }
  // A last line without its '\n' is still written after end of file or a read error.
  if (!pending.empty()) writeStderrLine(pending);
}

}  // namespace

SimRenderer& SimRenderer::shared() {
  static NeverDestroyed<SimRenderer> renderer;
  return renderer.get();
}

bool SimRenderer::isRendererIdentifier(const std::string& bundleIdentifier) {
  return bundleIdentifier == QuorvantLumoscribeBundleIdentifier;
}

// A server that is already running keeps its old sites, since start creates a server only when
// none exists.
void SimRenderer::declare(bool installed, std::map<std::string, SimSiteServer::Site> sites) {
  std::lock_guard lock(mutex_);
  installed_ = installed;
  sites_ = std::move(sites);
}

// Observers are removed and their ids zeroed, so the next start adds them again.
void SimRenderer::reset() {
  std::unique_lock lock(mutex_);
  stopLocked();
  installed_ = true;
  sites_.clear();
  pending_.clear();
  auto& center = DistributedNotificationCenter::defaultCenter();
  if (requestObserver_) center.removeObserver(requestObserver_);
  if (replyObserver_) center.removeObserver(replyObserver_);
  requestObserver_ = replyObserver_ = 0;
}

// Only signals the program; the reaper does the rest, and the server keeps running.
void SimRenderer::stop() {
  std::unique_lock lock(mutex_);
  if (pid_ > 0) kill(pid_, SIGTERM);
}

// Called with `mutex_` held. The lock is dropped around the join because the reaper locks `mutex_`
// to clear `pid_`, so joining while holding it would deadlock.
void SimRenderer::stopLocked() {
  if (pid_ > 0) kill(pid_, SIGTERM);
  if (reaper_.joinable()) {
    mutex_.unlock();
    reaper_.join();
    mutex_.lock();
  }
  pid_ = 0;
  if (server_) server_->stop();
  server_.reset();
}

std::optional<InstalledApplication> SimRenderer::installedApplication() const {
  std::lock_guard lock(mutex_);
  if (!installed_) return std::nullopt;
  InstalledApplication app;
  app.bundleIdentifier = std::string(QuorvantLumoscribeBundleIdentifier);
  app.name = "Lumoscribe";
  app.uiElement = true;
  return app;
}

// Each observer is added at most once, until reset removes it.
void SimRenderer::observe() {
  auto& center = DistributedNotificationCenter::defaultCenter();
  if (!requestObserver_) {
    requestObserver_ = center.addObserver(
        std::string(LumoscribeRequestNotification), "",
        [this](const std::string&, const std::string&, const PlistDictionary& info) {
          const std::string url = stringIn(info, LumoscribeRequestURLStringKey);
          // For example, width "800" and height "600px" give "800x600".
          const std::string size =
              std::to_string(leadingInteger(stringIn(info, LumoscribeRequestWidthKey))) + "x" +
              std::to_string(leadingInteger(stringIn(info, LumoscribeRequestHeightKey)));
          {
            std::lock_guard lock(mutex_);
            // Counted per URL, so two requests for one address need two replies.
            ++pending_[url];
          }
          SimEvents::shared().record("page", "request \"" + url + "\" " + size,
                                     "request " + SimEvents::quote(url) + " " + size);
        });
  }
  if (!replyObserver_) {
    replyObserver_ = center.addObserver(
        std::string(WebPageImageCompleteNotification), "",
        [this](const std::string&, const std::string&, const PlistDictionary& info) {
          const std::string url = stringIn(info, LumoscribeRequestURLStringKey);
          const std::string message = stringIn(info, LumoscribeRequestMessageKey);
          {
            std::lock_guard lock(mutex_);
            auto it = pending_.find(url);
            // A reply for an address with no count changes no count but is still recorded.
            if (it != pending_.end() && --it->second <= 0) pending_.erase(it);
          }
          SimEvents::shared().record(
              "page", "reply \"" + url + "\" \"" + message + "\"",
              "reply " + SimEvents::quote(url) + " " + SimEvents::quote(message));
        });
  }
}

Result<void> SimRenderer::start(const std::shared_ptr<RunningApplication>& app) {
  std::unique_lock lock(mutex_);
  if (!installed_) return makeError(kPlatformErrorDomain, ENOENT, "the renderer is not installed");
  // Already running: success, without a second program.
  if (pid_ > 0) return {};
  if (reaper_.joinable()) {
    lock.unlock();
    reaper_.join();
    lock.lock();
  }
  // observe runs without `mutex_`, since its callbacks lock it.
  lock.unlock();
  observe();
  lock.lock();
  // The server is made once and reused across restarts; one that fails to start is discarded.
  if (!server_) {
    server_ = std::make_unique<SimSiteServer>(sites_);
    if (auto started = server_->start(); !started) {
      server_.reset();
      return started.error();
    }
  }
  auto runtime = privateRuntimeDirectory();
  if (!runtime) return runtime.error();
  // It ends with this process, however this one ends.
  std::vector<std::string> arguments = {QUORVANT_LUMOSCRIBE, "--application",
                                        std::to_string(getpid())};
  for (const auto& [host, site] : server_->sites()) {
    arguments.push_back("--map-host");
    arguments.push_back(host + "=127.0.0.1:" + std::to_string(server_->port()));
  }
  arguments.push_back("--only-mapped-hosts");
  std::vector<char*> argv;
  // `argv` points into the strings of `arguments`, which must outlive posix_spawn.
  for (auto& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Its log lines come through this process, stamped as its own lines are;
  // a renderer whose lines are not taken drops them rather than wait.
  int log[2];
  // Both ends are close-on-exec, so no other child inherits them; dup2 onto fd 2 gives the
  // renderer a stderr without that flag.
  if (pipe2(log, O_CLOEXEC) != 0) return makeError(kPlatformErrorDomain, errno, "cannot make a pipe");
  // The nonblocking write end makes the renderer's writes fail rather than block when the pipe is
  // full.
  fcntl(log[1], F_SETFL, fcntl(log[1], F_GETFL) | O_NONBLOCK);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, log[1], 2);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write end, so the reader sees end of file once the child's copies close.
  close(log[1]);
  if (spawned != 0) {
    close(log[0]);
    return makeError(kPlatformErrorDomain, spawned, "cannot start the renderer");
  }
  pid_ = pid;
  std::weak_ptr<RunningApplication> weakApp = app;
  // The weak pointer keeps the thread from holding the application alive. `pid_` is cleared only
  // if it still names this child.
  reaper_ = std::thread([this, pid, weakApp, lines = log[0]] {
    forwardLogLines(lines);
    close(lines);
    waitpid(pid, nullptr, 0);
    {
      std::lock_guard lock(mutex_);
      if (pid_ == pid) pid_ = 0;
    }
    dispatchMainAsync([weakApp] {
      if (auto app = weakApp.lock()) SimWorkspace::shared().terminateApplication(app, false);
    });
  });
  // Started once its notification socket is there.
  const std::string socket = *runtime + "/dnc-" + std::to_string(pid) + ".sock";
  lock.unlock();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  struct stat st;
  while (std::chrono::steady_clock::now() < deadline && isRunning()) {
    if (lstat(socket.c_str(), &st) == 0) return {};
    usleep(10000);
  }
  return makeError(kPlatformErrorDomain, ETIMEDOUT, "the renderer did not start");
}

bool SimRenderer::isRunning() const {
  std::lock_guard lock(mutex_);
  return pid_ > 0;
}

int SimRenderer::unansweredRequests() const {
  std::lock_guard lock(mutex_);
  int count = 0;
  for (const auto& [url, n] : pending_) count += n;
  return count;
}

// Each pass runs the main run loop's due items before checking the count. A final run after the
// loop delivers items that arrived during the last sleep.
void SimRenderer::waitForReplies(double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    RunLoop::main().runDueItems();
    if (unansweredRequests() == 0 || !isRunning()) break;
    usleep(10000);
  }
  // Replies received by now are delivered.
  RunLoop::main().runDueItems();
}

}  // namespace platform::sim
