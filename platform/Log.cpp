/*
 * Sends each log entry two ways: to standard error when its level reaches the threshold, and to
 * every registered observer. The settings and the observer table live in one State guarded by its
 * mutex. Writes to standard error take a separate writeMutex so that lines from different threads
 * do not interleave. systemLog copies what it needs under the lock and then works unlocked. It
 * re-checks each observer just before calling it and counts the deliveries in progress, so
 * removeLogObserver can wait until none remain on other threads.
 */
#include "platform/Log.h"
#include "platform/LogOutput.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/NeverDestroyed.h"

namespace platform {

namespace {

// Held by shared_ptr, so a delivery in progress keeps its entry alive after removal has erased it
// from the map.
struct ObserverEntry {
  LogObserver observer;
  int running = 0;  // deliveries in progress, guarded by State::mutex
};

struct State {
  std::mutex mutex;
  std::condition_variable idle;
  // Tokens only grow, so the map's order is the order in which observers were added, and they are
  // called in that order.
  std::map<int, std::shared_ptr<ObserverEntry>> observers;
  int nextToken = 1;
  std::optional<LogLevel> stderrLevel;
  std::function<std::string()> linePrefix;
  std::string processName = "Quorvant";
  // Separate from mutex, so a slow write to standard error never blocks adding, removing or
  // delivering.
  std::mutex writeMutex;
};

State& state() {
  static NeverDestroyed<State> s;
  return s.get();
}

// Tokens whose observer this thread is running now, so an observer that
// removes itself does not wait for itself.
thread_local std::vector<int> tlsDelivering;

LogLevel levelFromEnvironment() {
  const char* value = std::getenv("QUORVANT_LOG_LEVEL");
  // Matching ignores case; unset or unrecognised values, "notice" included, give Notice.
  if (!value) return LogLevel::Notice;
  std::string v(value);
  std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return std::tolower(c); });
  if (v == "debug") return LogLevel::Debug;
  if (v == "info") return LogLevel::Info;
  if (v == "error") return LogLevel::Error;
  return LogLevel::Notice;
}

const char* levelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug:
      return "Debug";
    case LogLevel::Info:
      return "Info";
    case LogLevel::Notice:
      return "Notice";
    case LogLevel::Error:
      return "Error";
  }
  // Reached only for a value outside the enumerators.
  return "Notice";
}

void writeWhole(const std::string& line) {
  std::lock_guard<std::mutex> lock(state().writeMutex);
  const char* p = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    ssize_t n = ::write(STDERR_FILENO, p, left);
    // An interrupted write is retried. Any other error or a zero-byte write abandons the rest of
    // the line.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

void writeToStderr(LogLevel level, const std::string& message,
                   const std::function<std::string()>& prefix, const std::string& name) {
  // With no prefix, process name "app", pid 42, level Error and message "disk full", the line is
  // "app[42] <Error>: disk full".
  writeWhole((prefix ? prefix() : std::string()) + name + "[" +
             std::to_string(static_cast<long>(getpid())) + "] <" + levelName(level) +
             ">: " + message + "\n");
}

}  // namespace

void systemLog(LogLevel level, const std::string& message) {
  State& s = state();
  std::vector<std::pair<int, std::shared_ptr<ObserverEntry>>> targets;
  LogLevel threshold;
  std::function<std::string()> prefix;
  std::string name;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    // The environment is read on the first entry, and only if setStderrLogLevel has not already
    // chosen a level.
    if (!s.stderrLevel) s.stderrLevel = levelFromEnvironment();
    threshold = *s.stderrLevel;
    prefix = s.linePrefix;
    name = s.processName;
    targets.assign(s.observers.begin(), s.observers.end());
  }
  if (level >= threshold) writeToStderr(level, message, prefix, name);

  // Observers run without the lock held, so they may log, add or remove.
  for (auto& [token, entry] : targets) {
    {
      std::lock_guard<std::mutex> lock(s.mutex);
      auto it = s.observers.find(token);
      if (it == s.observers.end() || it->second != entry) continue;  // removed meanwhile
      // The count is raised under the same lock that removal uses, so a remover that no longer
      // finds the entry still waits for this delivery to finish.
      ++entry->running;
    }
    // Marks the token as running on this thread, so that if the observer removes itself,
    // removeLogObserver does not wait on its own call.
    tlsDelivering.push_back(token);
    entry->observer(level, message);
    tlsDelivering.pop_back();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Wakes removers waiting in removeLogObserver once the last delivery of this entry ends.
    if (--entry->running == 0) s.idle.notify_all();
  }
}

int addLogObserver(LogObserver observer) {
  // An empty function gets 0; tokens start at 1, so 0 never names an observer and removing it does
  // nothing.
  if (!observer) return 0;
  State& s = state();
  auto entry = std::make_shared<ObserverEntry>();
  entry->observer = std::move(observer);
  std::lock_guard<std::mutex> lock(s.mutex);
  int token = s.nextToken++;
  s.observers.emplace(token, std::move(entry));
  return token;
}

void removeLogObserver(int token) {
  State& s = state();
  std::unique_lock<std::mutex> lock(s.mutex);
  auto it = s.observers.find(token);
  if (it == s.observers.end()) return;
  std::shared_ptr<ObserverEntry> entry = it->second;
  s.observers.erase(it);
  // Once this returns the observer is not running on any other thread, so
  // the caller may free what it captured. Its own thread cannot wait for it.
  int own = static_cast<int>(std::count(tlsDelivering.begin(), tlsDelivering.end(), token));
  // own counts the nested deliveries of this observer on the calling thread. Waiting until running
  // falls to that count means waiting only for other threads.
  s.idle.wait(lock, [&] { return entry->running <= own; });
}

void setStderrLogLevel(LogLevel level) {
  std::lock_guard<std::mutex> lock(state().mutex);
  // Takes effect from the next entry and stops the environment from being read.
  state().stderrLevel = level;
}

}  // namespace platform

namespace platform {

void setStderrLinePrefix(std::function<std::string()> prefix) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().linePrefix = std::move(prefix);
}

void setLogProcessName(std::string name) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().processName = std::move(name);
}

// Adds only the prefix: no name, pid or level, and no threshold check, since the line already
// carries its own.
void writeStderrLine(const std::string& line) {
  std::function<std::string()> prefix;
  {
    std::lock_guard<std::mutex> lock(state().mutex);
    prefix = state().linePrefix;
  }
  writeWhole((prefix ? prefix() : std::string()) + line + "\n");
}

}  // namespace platform
