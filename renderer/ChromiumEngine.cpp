/*
 * Runs one headless Chromium process over a pair of pipes and gives each requested page its own
 * browser context, tab and DevTools session. Browser::start makes a locked profile folder, spawns
 * the process with the pipes on descriptors 3 and 4, and starts a reader thread. That thread
 * splits the stream into messages and posts each to the main queue, where handle passes answers to
 * pending callbacks by id and events to pages by session id. ChromiumPage advances through
 * prepare, createTarget, attached and navigate as a chain of command replies. ChromiumEngine keeps
 * one prepared spare page, so openPage usually only loads it.
 */
#include "renderer/ChromiumEngine.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/Dispatch.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/Image.h"
#include "platform/ImageReader.h"
#include "platform/Log.h"
#include "renderer/DevToolsProtocol.h"

extern char** environ;

namespace lumoscribe {

using nlohmann::json;

namespace {

// True only for a non-empty run of ASCII letters, digits, dots and hyphens. For example "api.test"
// passes, but anything with a comma or space fails, so it cannot break up the comma-separated
// resolver rule list.
bool isPlainHost(const std::string& host) {
  return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-';
  });
}

bool isLoopbackAddress(const std::string& address) {
  const std::string prefix = "127.0.0.1:";
  if (address.rfind(prefix, 0) != 0 || address.size() == prefix.size()) return false;
  return std::all_of(address.begin() + prefix.size(), address.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

class ChromiumPage;

// The two fixed paths are tried in order, and the first one this process may execute wins. An
// empty result makes Browser::start fail after the spawn.
std::string installedChromiumHeadlessShell() {
  for (const char* path :
       {"/usr/lib/chromium/chromium-headless-shell", "/usr/bin/chromium-headless-shell"}) {
    if (access(path, X_OK) == 0) return path;
  }
  return {};
}

std::vector<std::string> chromiumArguments(const ChromiumOptions& options,
                                           const std::string& profileFolder, bool asRoot) {
  std::vector<std::string> arguments = {
      options.executable.empty() ? installedChromiumHeadlessShell() : options.executable,
      "--remote-debugging-pipe",
      "--user-data-dir=" + profileFolder,
      "--no-first-run",
      "--no-default-browser-check",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--disable-extensions",
      "--disable-breakpad",
      "--disable-crash-reporter",
      "--disable-features=Translate,MediaRouter,OptimizationHints",
      "--disable-dev-shm-usage",
      "--mute-audio",
      "--hide-scrollbars",
      "--window-size=1024,1024",
  };
  std::string rules;
  for (const auto& [host, address] : options.hostMap) {
    // Anything else could add rules of its own.
    if (!isPlainHost(host) || !isLoopbackAddress(address)) continue;
    rules += (rules.empty() ? "" : ", ") + ("MAP " + host + " " + address);
  }
  // The catch-all rule is appended after every specific MAP rule and is added even when no host
  // passed the checks.
  if (options.onlyMappedHosts)
    rules += (rules.empty() ? "" : ", ") + std::string("MAP * ~NOTFOUND");
  if (!rules.empty()) arguments.push_back("--host-resolver-rules=" + rules);
  // Set only when running with an effective user id of 0, as decided in Browser::start.
  if (asRoot) arguments.push_back("--no-sandbox");
  arguments.push_back("about:blank");
  return arguments;
}

// One browser process and its pipe. Lives on the main thread; its reader
// thread only hands complete messages to the main queue.
struct ChromiumEngine::Browser : std::enable_shared_from_this<ChromiumEngine::Browser> {
  using Reply = std::function<void(const DevToolsMessage&)>;

  // 0 means there is no child to wait for; stop resets it to 0 once the child is reaped.
  pid_t pid = 0;
  // The parent's end of the pipe to the browser; -1 once closed.
  int writeFd = -1;
  int readFd = -1;
  std::string profile;
  // Held on the profile folder while it is in use (see removeAbandonedProfiles).
  int profileLock = -1;
  std::thread reader;
  // Set only after a successful spawn. While it is false, send and handle do nothing, and died
  // runs its teardown at most once.
  bool alive = false;
  bool refusedDeepMessage = false;
  // Command ids start at 1 and only grow, so an answer's id matches at most one pending reply.
  long long nextId = 1;
  // Callbacks waiting for answers, keyed by command id. Each is removed when its answer arrives,
  // and all of them are dropped without being called when the browser dies.
  std::map<long long, Reply> pending;
  // Routes session events to pages. Weak pointers keep the map from holding pages alive.
  std::map<std::string, std::weak_ptr<ChromiumPage>> sessions;
  // Every page made, so that died can tell the live ones they crashed. Expired entries are pruned
  // in newPage.
  std::vector<std::weak_ptr<ChromiumPage>> pages;
  // A page made ahead of the next request.
  std::shared_ptr<ChromiumPage> spare;
  // Keys are lowercased in start so that they compare with the lowercase hosts that mayRequest
  // extracts.
  std::map<std::string, std::string> hostMap;
  bool onlyMappedHosts = false;

  bool start(const ChromiumOptions& options);
  std::shared_ptr<ChromiumPage> newPage();

  void send(const std::string& method, json params, const std::string& sessionId, Reply reply);
  void handle(const std::string& text);
  void died();
  void stop();
  ~Browser() { stop(); }
};

// Page state advances through ready_ (session attached and requests intercepted), loadRequested_,
// navigating_ and loaded_ or unreachable_. closed_ stops every later callback. load may come
// before or after ready_, and navigate runs once both hold.
class ChromiumPage : public EnginePage, public std::enable_shared_from_this<ChromiumPage> {
 public:
  // The page keeps its browser alive; stop breaks the reverse link through spare.
  explicit ChromiumPage(std::shared_ptr<ChromiumEngine::Browser> browser)
      : browser_(std::move(browser)) {}

  // Makes the page's context and tab, ready to load: done ahead of a
  // request, this is off its path.
  void prepare() {
    // Each reply callback captures a weak pointer, so an answer that arrives after the page is
    // freed does nothing.
    auto weak = weak_from_this();
    call("Target.createBrowserContext", {{"disposeOnDetach", true}}, "", [weak](const json& r) {
      auto self = weak.lock();
      if (!self) return;
      // The id is kept before the closed check so that dispose can destroy a context made for a
      // page that was closed while waiting.
      self->context_ = r.value("browserContextId", "");
      if (self->closed_) return self->dispose();
      // Downloads are denied in the context before its tab exists.
      self->call("Browser.setDownloadBehavior",
                 {{"behavior", "deny"}, {"browserContextId", self->context_}}, "",
                 [weak](const json&) {
                   if (auto self = weak.lock()) self->createTarget();
                 });
    });
  }

  // Loads `url` once the page is ready; a page loads one address only.
  void load(std::string url, PageEvents events) {
    url_ = std::move(url);
    events_ = std::move(events);
    loadRequested_ = true;
    // If the session is not ready yet, the Fetch.enable reply in attached starts the navigation
    // instead.
    if (ready_) navigate();
  }

  // Only a page never asked to load and not closed can serve as the spare; a spare that crashed
  // fails this check.
  bool isUnused() const { return !loadRequested_ && !closed_; }

  // Replies with nothing at once when there is no session. Otherwise the reply comes only if the
  // page is still open when the answer arrives, and is nothing when the browser refuses or sends a
  // size out of range.
  void contentSize(std::function<void(std::optional<platform::Size>)> reply) override {
    if (closed_ || session_.empty()) return reply(std::nullopt);
    auto weak = weak_from_this();
    browser_->send("Page.getLayoutMetrics", json::object(), session_,
                   [weak, reply](const DevToolsMessage& m) {
                     auto self = weak.lock();
                     if (!self || self->closed_) return;
                     reply(m.error ? std::nullopt : contentSizeOfLayoutMetrics(m.result));
                   });
  }

  void capture(platform::Rect region,
               std::function<void(std::shared_ptr<platform::Image>)> reply) override {
    if (closed_ || session_.empty()) return reply(nullptr);
    // Scales down, never up: a region twice kMaximumCaptureSide on its longer side is captured at
    // scale 0.5, and any smaller region is captured at 1.
    const double scale =
        std::min(1.0, kMaximumCaptureSide / std::max(region.width(), region.height()));
    json clip = {{"x", region.minX()},
                 {"y", region.minY()},
                 {"width", region.width()},
                 {"height", region.height()},
                 {"scale", scale}};
    auto weak = weak_from_this();
    // Beyond the view the browser resizes the page to draw it, and back.
    const bool beyondView = region.maxX() > kEngineViewSide || region.maxY() > kEngineViewSide;
    browser_->send("Page.captureScreenshot",
                   {{"format", "png"},
                    {"optimizeForSpeed", true},
                    {"clip", clip},
                    {"captureBeyondViewport", beyondView}},
                   session_, [weak, reply](const DevToolsMessage& m) {
                     auto self = weak.lock();
                     if (!self || self->closed_) return;
                     // The image stays null on an error answer, a missing or non-string data
                     // field, bad base64 or unreadable image bytes, and the reply is called in
                     // every one of these cases.
                     std::shared_ptr<platform::Image> image;
                     auto data = m.result.find("data");
                     if (!m.error && data != m.result.end() && data->is_string()) {
                       if (auto bytes = decodeBase64(data->get<std::string>())) {
                         image = platform::readImageData(*bytes);
                       }
                     }
                     reply(image);
                   });
  }

  // Closing twice does nothing; the context is disposed only on the first call.
  void close() override {
    if (closed_) return;
    closed_ = true;
    dispose();
  }

  void event(const DevToolsMessage& message) {
    if (closed_) return;
    const PageEvent event = pageEventOf(message);
    switch (event.signal) {
      case PageSignal::RequestPaused:
        // The pattern "*" set in attached pauses every request, so each one must be continued or
        // failed here, or it would stay paused. mayRequest decides which.
        if (mayRequest(event.url, browser_->hostMap, browser_->onlyMappedHosts)) {
          browser_->send("Fetch.continueRequest", {{"requestId", event.requestId}}, session_, {});
        } else {
          browser_->send("Fetch.failRequest",
                         {{"requestId", event.requestId}, {"errorReason", "BlockedByClient"}},
                         session_, {});
        }
        break;
      // Authentication challenges are always cancelled, so no request waits for credentials.
      case PageSignal::AuthRequired:
        browser_->send("Fetch.continueWithAuth",
                       {{"requestId", event.requestId},
                        {"authChallengeResponse", {{"response", "CancelAuth"}}}},
                       session_, {});
        break;
      case PageSignal::ErrorPageCommitted:
        // Left to the watchdog: the error page is not the page.
        if (event.frameId == frame_) unreachable_ = true;
        break;
      case PageSignal::LoadEvent:
        // loaded_ makes finished fire at most once, and only after navigate was called.
        if (navigating_ && !unreachable_ && !loaded_) {
          loaded_ = true;
          if (events_.finished) events_.finished();
        }
        break;
      case PageSignal::MainFrameStopped:
        // A stop on the main frame without a load event is settled by asking the document for its
        // state.
        if (navigating_ && !unreachable_ && !loaded_ && event.frameId == frame_) mainFrameStopped();
        break;
      case PageSignal::None:
        break;
    }
  }

  // The stop may come just before the load event: the document tells
  // whether it loaded.
  void mainFrameStopped() {
    auto weak = weak_from_this();
    browser_->send(
        "Runtime.evaluate", {{"expression", "document.readyState"}, {"returnByValue", true}},
        session_, [weak](const DevToolsMessage& m) {
          auto self = weak.lock();
          // The load event or an error page may arrive during the round trip; either one settles
          // the page first.
          if (!self || self->closed_ || self->loaded_ || self->unreachable_) return;
          const auto& result = m.result.contains("result") ? m.result["result"] : json();
          // Only the string "complete" counts as loaded. An error answer or any other state
          // reports failure.
          const bool complete = result.is_object() && result.value("value", json()) == "complete";
          if (complete) {
            self->loaded_ = true;
            if (self->events_.finished) self->events_.finished();
          } else if (self->events_.failed) {
            self->events_.failed("the page stopped loading");
          }
        });
  }

  // Sets closed_ so the page takes no further events or callbacks, and reports the crash only
  // once.
  void crashed() {
    if (closed_) return;
    closed_ = true;
    if (events_.crashed) events_.crashed();
  }

 private:
  // For steps the page cannot continue without. An error answer is logged and ends the page as
  // crashed, unless it was already closed. next receives only the result object.
  void call(const std::string& method, json params, const std::string& session,
            std::function<void(const json&)> next) {
    auto weak = weak_from_this();
    browser_->send(method, std::move(params), session, [weak, next](const DevToolsMessage& m) {
      auto self = weak.lock();
      if (!self) return;
      if (m.error) {
        if (self->closed_) return;
        platform::systemLog(platform::LogLevel::Error, "Engine refused a command: " + *m.error);
        return self->crashed();
      }
      next(m.result);
    });
  }

  // Makes a 1024×1024 tab in the page's context, then attaches with flatten, so the session's
  // messages arrive on the same pipe tagged with its session id.
  void createTarget() {
    if (closed_) return dispose();
    auto weak = weak_from_this();
    call(
        "Target.createTarget",
        {{"url", "about:blank"}, {"browserContextId", context_}, {"width", 1024}, {"height", 1024}},
        "", [weak](const json& r) {
          auto self = weak.lock();
          if (!self || self->closed_) return;
          self->call("Target.attachToTarget",
                     {{"targetId", r.value("targetId", "")}, {"flatten", true}}, "",
                     [weak](const json& r) {
                       if (auto self = weak.lock()) self->attached(r.value("sessionId", ""));
                     });
        });
  }

  // Registers the session first so that its events reach event(). The other commands are sent
  // without waiting for their answers. Only Fetch.enable's answer sets ready_, so no navigation
  // starts before requests are intercepted.
  void attached(const std::string& session) {
    if (closed_) return;
    session_ = session;
    browser_->sessions[session_] = weak_from_this();
    auto weak = weak_from_this();
    browser_->send("Page.enable", json::object(), session_, {});
    browser_->send("Network.enable", json::object(), session_, {});
    browser_->send("Network.setCacheDisabled", {{"cacheDisabled", true}}, session_, {});
    browser_->send("Emulation.setDeviceMetricsOverride",
                   {{"width", 1024}, {"height", 1024}, {"deviceScaleFactor", 1}, {"mobile", false}},
                   session_, {});
    call("Fetch.enable",
         {{"patterns", json::array({{{"urlPattern", "*"}}})}, {"handleAuthRequests", true}},
         session_, [weak](const json&) {
           auto self = weak.lock();
           if (!self || self->closed_) return;
           self->ready_ = true;
           if (self->loadRequested_) self->navigate();
         });
  }

  void navigate() {
    // navigating_ keeps a second call from navigating again, since both load and the Fetch.enable
    // reply may call this.
    if (closed_ || navigating_) return;
    navigating_ = true;
    auto weak = weak_from_this();
    call("Page.navigate", {{"url", url_}}, session_, [weak](const json& r) {
      auto self = weak.lock();
      if (!self) return;
      // The frame id is what later frame events are matched against; it is empty if the answer
      // lacks one.
      self->frame_ = r.value("frameId", "");
      // Failed before it committed: the watchdog answers.
      if (r.contains("errorText")) self->unreachable_ = true;
    });
  }

  // The context is disposed only while the browser runs and is then cleared, so a second call
  // sends nothing. Removing the session stops late events from reaching the page.
  void dispose() {
    if (!context_.empty() && browser_->alive) {
      browser_->send("Target.disposeBrowserContext", {{"browserContextId", context_}}, "", {});
      context_.clear();
    }
    if (!session_.empty()) browser_->sessions.erase(session_);
  }

  std::shared_ptr<ChromiumEngine::Browser> browser_;
  std::string url_;
  PageEvents events_;
  std::string context_;
  std::string session_;
  std::string frame_;
  bool ready_ = false;
  bool loadRequested_ = false;
  bool navigating_ = false;
  bool loaded_ = false;
  bool unreachable_ = false;
  bool closed_ = false;
};

bool ChromiumEngine::Browser::start(const ChromiumOptions& options) {
  // Example: "API.Test" is stored as "api.test".
  for (const auto& [host, address] : options.hostMap) {
    std::string lower;
    for (char c : host) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    hostMap[lower] = address;
  }
  onlyMappedHosts = options.onlyMappedHosts;
  auto runtime = platform::privateRuntimeDirectory();
  // Without a private runtime folder nothing is created and the start fails.
  if (!runtime) return false;
  // Made under a name the sweep leaves alone and renamed once locked, so
  // that no sweep takes it for abandoned in between.
  std::string pattern = *runtime + "/lumoscribe-new-XXXXXX";
  if (!mkdtemp(pattern.data())) return false;  // mode 0700
  profileLock = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // Reuses the six characters mkdtemp put in place of the Xs. For example "lumoscribe-new-ab12CD"
  // becomes kProfilePrefix followed by "ab12CD".
  const std::string named =
      *runtime + "/" + kProfilePrefix + pattern.substr(pattern.size() - 6);
  // If any step fails, the new folder is removed; a descriptor that was opened is closed later by
  // stop.
  if (profileLock < 0 || flock(profileLock, LOCK_EX | LOCK_NB) != 0 ||
      ::rename(pattern.c_str(), named.c_str()) != 0) {
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
    return false;
  }
  // Recorded only after the rename, so stop removes the folder under its final name.
  profile = named;

  int toChild[2], fromChild[2];
  // O_CLOEXEC keeps these ends out of the child; dup2 in the spawn actions gives the child only
  // copies 3 and 4, which lack that flag.
  if (pipe2(toChild, O_CLOEXEC) != 0) return false;
  if (pipe2(fromChild, O_CLOEXEC) != 0) {
    ::close(toChild[0]);
    ::close(toChild[1]);
    return false;
  }
  const bool asRoot = geteuid() == 0;
  if (asRoot)
    platform::systemLog(platform::LogLevel::Notice,
                        "Running as root: the engine runs without its sandbox");
  auto arguments = chromiumArguments(options, profile, asRoot);
  std::vector<char*> argv;
  // argv points into the strings of arguments, which must outlive the spawn.
  for (auto& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // With --remote-debugging-pipe the browser reads commands from descriptor 3 and writes to
  // descriptor 4.
  posix_spawn_file_actions_adddup2(&actions, toChild[0], 3);
  posix_spawn_file_actions_adddup2(&actions, fromChild[1], 4);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // argv[0] is used as a path, and PATH is not searched.
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(toChild[0]);
  ::close(fromChild[1]);
  writeFd = toChild[1];
  readFd = fromChild[0];
  // On failure the pipe ends are already stored, so stop closes them; pid 0 keeps stop from
  // waiting for a process.
  if (spawned != 0 || arguments[0].empty()) {
    pid = 0;
    return false;
  }
  alive = true;
  std::weak_ptr<Browser> weak = weak_from_this();
  // The thread holds only a weak pointer and a copy of the descriptor, so it never keeps the
  // Browser alive.
  reader = std::thread([weak, fd = readFd] {
    DevToolsReader splitter;
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      std::vector<std::string> messages;
      // End of file, a read error or an oversized message makes the stream unusable. Messages
      // completed before that point are still posted ahead of died, so their answers are handled
      // before the teardown.
      const bool usable = n > 0 && splitter.feed(std::string_view(buffer, n), messages);
      for (auto& message : messages) {
        platform::dispatchMainAsync([weak, message = std::move(message)] {
          if (auto browser = weak.lock()) browser->handle(message);
        });
      }
      if (!usable) {
        platform::dispatchMainAsync([weak] {
          if (auto browser = weak.lock()) browser->died();
        });
        return;
      }
    }
  });
  return true;
}

// When the browser is not alive nothing is sent and the reply is never called. Each command is
// compact JSON with invalid UTF-8 replaced, ended by a NUL, the pipe's message separator.
void ChromiumEngine::Browser::send(const std::string& method, json params,
                                   const std::string& sessionId, Reply reply) {
  if (!alive) return;
  const long long id = nextId++;
  json message = {{"id", id}, {"method", method}, {"params", std::move(params)}};
  if (!sessionId.empty()) message["sessionId"] = sessionId;
  std::string text = message.dump(-1, ' ', false, json::error_handler_t::replace);
  text.push_back('\0');
  // The reply is stored before writing, so a failed write lets died drop it with the rest. Answers
  // to commands sent without a reply find no entry in handle and are ignored.
  if (reply) pending[id] = std::move(reply);
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(writeFd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    // Partial writes are continued; a failed write ends the browser.
    if (n <= 0) return died();
    written += static_cast<std::size_t>(n);
  }
}

// Runs on the main queue. A malformed message ends the whole browser.
void ChromiumEngine::Browser::handle(const std::string& text) {
  if (!alive) return;
  auto message = parseDevToolsMessage(text);
  if (!message) {
    platform::systemLog(platform::LogLevel::Error, "The engine sent a malformed message");
    return died();
  }
  if (message->nestedTooDeeply) {
    // Said once: a page that does this tends to do it again.
    if (!refusedDeepMessage) {
      refusedDeepMessage = true;
      platform::systemLog(platform::LogLevel::Error, "The engine sent a message nested more than " +
                                                         std::to_string(kMaximumDevToolsNesting) +
                                                         " levels deep; such messages are refused");
    }
    // An event is dropped; an answer fails its command, with the error.
    if (!message->id) return;
  }
  // Each answer is used once: its callback is removed before it runs, and answers with unknown ids
  // are dropped.
  if (message->id) {
    auto it = pending.find(*message->id);
    if (it == pending.end()) return;
    auto reply = std::move(it->second);
    pending.erase(it);
    reply(*message);
    return;
  }
  // Both events end the page. A detach names its session in params, while a crash arrives on the
  // crashed session itself.
  if (message->method == "Inspector.targetCrashed" ||
      message->method == "Target.detachedFromTarget") {
    const std::string session = message->method == "Target.detachedFromTarget"
                                    ? message->params.value("sessionId", "")
                                    : message->sessionId;
    auto it = sessions.find(session);
    if (it != sessions.end()) {
      if (auto page = it->second.lock()) page->crashed();
    }
    return;
  }
  // Events from sessions that are not registered, including browser-level ones, are dropped.
  auto it = sessions.find(message->sessionId);
  if (it == sessions.end()) return;
  if (auto page = it->second.lock()) page->event(*message);
}

// Runs once. Pages are collected and the maps emptied before stop, and only then told they
// crashed, so their handlers find the browser already down.
void ChromiumEngine::Browser::died() {
  if (!alive) return;
  alive = false;
  pending.clear();
  auto dying = std::move(pages);
  pages.clear();
  sessions.clear();
  stop();
  for (auto& weak : dying) {
    if (auto page = weak.lock()) page->crashed();
  }
}

void ChromiumEngine::Browser::stop() {
  alive = false;
  // The spare holds the browser: dropping it ends the cycle.
  spare.reset();
  if (writeFd >= 0) ::close(writeFd);
  writeFd = -1;
  if (pid > 0) {
    // Closing the pipe asks the browser to quit; a browser that hangs is ended.
    for (int i = 0; i < 50; ++i) {
      if (waitpid(pid, nullptr, WNOHANG) == pid) {
        pid = 0;
        break;
      }
      if (i == 0) kill(pid, SIGTERM);
      usleep(20000);
    }
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      pid = 0;
    }
  }
  if (reader.joinable()) {
    // A thread cannot join itself, so the reader is detached if stop runs on it.
    if (reader.get_id() == std::this_thread::get_id()) {
      reader.detach();
    } else {
      reader.join();
    }
  }
  if (readFd >= 0) ::close(readFd);
  readFd = -1;
  // The folder is removed while its lock is still held, so a sweep in another renderer cannot act
  // on it in between.
  if (!profile.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(profile, ignored);
    profile.clear();
  }
  if (profileLock >= 0) ::close(profileLock);
  profileLock = -1;
}

// Names are collected before anything is removed. Folders still being made carry another prefix
// and are skipped. A nonblocking exclusive lock succeeds only when no live renderer holds the
// folder open with its lock.
void removeAbandonedProfiles(const std::string& runtimeFolder) {
  DIR* folder = opendir(runtimeFolder.c_str());
  if (!folder) return;
  std::vector<std::string> names;
  while (dirent* entry = readdir(folder)) {
    const std::string name = entry->d_name;
    if (name.rfind(kProfilePrefix, 0) == 0) names.push_back(name);
  }
  closedir(folder);
  for (const auto& name : names) {
    const std::string path = runtimeFolder + "/" + name;
    // Links and files are not ours to follow or remove.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    // A live renderer holds the lock on its profile; one that was killed
    // does not.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
      platform::systemLog(platform::LogLevel::Info, "Removed an abandoned profile: " + name);
    }
    ::close(fd);
  }
}

// Nothing is started until start or openPage is called.
ChromiumEngine::ChromiumEngine(ChromiumOptions options) : options_(std::move(options)) {}

ChromiumEngine::~ChromiumEngine() {
  if (browser_) browser_->stop();
}

int ChromiumEngine::browserProcess() const {
  return browser_ && browser_->alive ? browser_->pid : 0;
}

// The page holds the browser, and its preparation starts at once. Expired entries are pruned here,
// so the list only grows with live pages.
std::shared_ptr<ChromiumPage> ChromiumEngine::Browser::newPage() {
  auto page = std::make_shared<ChromiumPage>(shared_from_this());
  pages.erase(std::remove_if(pages.begin(), pages.end(), [](auto& p) { return p.expired(); }),
              pages.end());
  pages.push_back(page);
  page->prepare();
  return page;
}

// A running browser is reused. A dead one is stopped and replaced, and a failed start is cleaned
// up with stop before returning false.
bool ChromiumEngine::start() {
  if (browser_ && browser_->alive) return true;
  if (browser_) browser_->stop();
  browser_ = std::make_shared<Browser>();
  if (!browser_->start(options_)) {
    browser_->stop();
    browser_.reset();
    return false;
  }
  browser_->spare = browser_->newPage();
  return true;
}

// Returns nullptr only when the browser cannot be started. The spare is used if it is still
// unused, otherwise a fresh page is made. Loading before the page is ready is allowed.
std::shared_ptr<EnginePage> ChromiumEngine::openPage(const std::string& url, PageEvents events) {
  if (!start()) return nullptr;
  auto page = std::move(browser_->spare);
  browser_->spare.reset();
  if (!page || !page->isUnused()) page = browser_->newPage();
  page->load(url, std::move(events));
  // Each page has a context of its own: the next one is made now.
  browser_->spare = browser_->newPage();
  return page;
}

}  // namespace lumoscribe
