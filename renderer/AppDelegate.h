#pragma once
// The renderer's application: takes page requests, runs one page snapshot per
// accepted request, posts one reply each, and quits after 20 s without work.
// Status lines go to its status log and to standard error.
#include <functional>
#include <memory>
#include <string>

#include "platform/PropertyList.h"

class Timer;

namespace platform {
class Image;
}

namespace lumoscribe {

enum ApplicationMode : int {
  ApplicationModeLaunching = 0,
  ApplicationModeIdle = 1,
  ApplicationModeProcessing = 2,
};

class AppDelegate : public std::enable_shared_from_this<AppDelegate> {
 public:
  static constexpr double kIdleInterval = 20.0;

  struct Ports {
    // Starts delivering request user infos; returns a token for `unobserve`.
    std::function<long(std::function<void(const platform::PlistDictionary&)>)> observe;
    std::function<void(long)> unobserve;
    std::function<void(const platform::PlistDictionary&)> postReply;
    std::function<void()> terminate;
    // Where status lines also go (standard error in the program).
    std::function<void(const std::string&)> echo;
  };

  explicit AppDelegate(Ports ports);
  ~AppDelegate();
  AppDelegate(const AppDelegate&) = delete;
  AppDelegate& operator=(const AppDelegate&) = delete;

  void updateStatus(const std::string& line);
  void applicationDidFinishLaunching();
  void applicationWillTerminate();
  void processLumoscribeRequest(const platform::PlistDictionary& userInfo);
  void setMode(int mode);

  int mode() const { return mode_; }
  long numberOfSnapshotsInProcess() const { return numberOfSnapshotsInProcess_; }
  const std::shared_ptr<Timer>& idleTimer() const { return idleTimer_; }
  const std::string& statusText() const { return statusText_; }

 private:
  void snapshotCompleted(const std::shared_ptr<platform::Image>& image, const std::string& url,
                         const std::string& message);

  Ports ports_;
  int mode_ = ApplicationModeLaunching;
  long numberOfSnapshotsInProcess_ = 0;
  std::shared_ptr<Timer> idleTimer_;
  std::string statusText_;
  long observation_ = 0;
};

}  // namespace lumoscribe
