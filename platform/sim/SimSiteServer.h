#pragma once
// The simulated desktop's web sites: an HTTP server on 127.0.0.1 that answers
// for the hosts the desktop declares, each from a folder, with the regular
// files inside that folder only. A site behind authentication answers 401 to
// everything. Runs never reach the network: the renderer resolves only these
// hosts, to this server.
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Error.h"

namespace platform::sim {

class SimSiteServer {
 public:
  struct Site {
    std::string folder;
    bool auth = false;
  };
  // Headers added to the answers for one path of one host (tests: a download).
  using ExtraHeaders = std::map<std::string, std::string>;

  explicit SimSiteServer(std::map<std::string, Site> sites);
  ~SimSiteServer();
  SimSiteServer(const SimSiteServer&) = delete;
  SimSiteServer& operator=(const SimSiteServer&) = delete;

  // Listens on 127.0.0.1 on a free port.
  Result<void> start();
  void stop();
  int port() const { return port_; }
  const std::map<std::string, Site>& sites() const { return sites_; }

  void setExtraHeaders(const std::string& host, const std::string& path, ExtraHeaders headers);
  // "HOST PATH" of every request read so far.
  std::vector<std::string> requests() const;

 private:
  void serve();
  void answer(int connection);

  std::map<std::string, Site> sites_;
  std::map<std::string, ExtraHeaders> extraHeaders_;
  int listenFd_ = -1;
  int wakeFds_[2] = {-1, -1};
  int port_ = 0;
  std::thread server_;
  std::vector<std::thread> connections_;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
};

}  // namespace platform::sim
