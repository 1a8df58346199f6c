#pragma once
// The page renderer on the simulated desktop: launching "velmora.Lumoscribe"
// starts the built `lumoscribe` program with the run's home and runtime
// folder. It resolves only the desktop's sites, served from the home by a
// 127.0.0.1 server, so no run reaches the network. Requests and replies are
// recorded as "page" events ("request \"URL\" WxH", "reply \"URL\" \"MESSAGE\"").
// The renderer keeps the real clock.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/Error.h"
#include "platform/NeverDestroyed.h"
#include "platform/backend/WorkspaceBackend.h"
#include "platform/sim/SimSiteServer.h"

namespace platform::sim {

class SimRenderer {
 public:
  static SimRenderer& shared();

  // `installed` false: the renderer cannot be launched. Sites: host ->
  // folder inside the home (absolute here).
  void declare(bool installed, std::map<std::string, SimSiteServer::Site> sites);
  // Ends the renderer and the server; installed again, without sites.
  void reset();

  static bool isRendererIdentifier(const std::string& bundleIdentifier);
  std::optional<InstalledApplication> installedApplication() const;
  // Starts the program and returns once it observes requests (or fails).
  // `app` is listed running until the program ends.
  Result<void> start(const std::shared_ptr<RunningApplication>& app);
  bool isRunning() const;
  // Ends the program (its application quit on the desktop).
  void stop();

  // Requests seen without a reply yet.
  int unansweredRequests() const;
  // Real time, at most `seconds`: until every request seen has its reply or
  // the renderer has ended. Runs the main queue meanwhile.
  void waitForReplies(double seconds);

 private:
  friend class NeverDestroyed<SimRenderer>;
  SimRenderer() = default;
  void observe();
  void stopLocked();

  mutable std::mutex mutex_;
  bool installed_ = true;
  std::map<std::string, SimSiteServer::Site> sites_;
  std::unique_ptr<SimSiteServer> server_;
  int pid_ = 0;
  std::thread reaper_;
  std::map<std::string, int> pending_;  // address -> requests without reply
  long requestObserver_ = 0;
  long replyObserver_ = 0;
};

}  // namespace platform::sim
