#pragma once
// The cloud storage service behind share links, played without network by
// a stand-in program built with the project: the HTTP client's path points
// at it. The desktop declares the service (host, token, how it answers);
// the token reaches the program only through CloudService.plist, written
// (mode 0600) when the home has none. Each request the stand-in receives is
// recorded as `share link request "PATH"`.
#include <mutex>
#include <string>
#include <vector>

#include "platform/Error.h"

namespace platform::sim {

struct CloudServiceDeclaration {
  std::string host;
  std::string token;
  // One of kCloudServiceReplies.
  std::string reply = "link";
};

inline const std::vector<std::string> kCloudServiceReplies = {
    "link", "pieces", "error", "notjson", "emptyurl", "badurl", "huge", "unreachable", "timeout"};

class SimCloudService {
 public:
  static SimCloudService& shared();

  // No service: the client reaches nothing. Removes the stand-in's files.
  void reset();
  // Declares the service for the current home.
  Result<void> declare(const CloudServiceDeclaration& declaration);
  // The built stand-in program.
  static std::string standInPath();

  SimCloudService();

 private:
  void drainRecord();
  void removeFiles();

  std::mutex mutex_;
  std::string folder_;
  std::string recordPath_;
};

}  // namespace platform::sim
