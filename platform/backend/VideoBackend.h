#pragma once
// Where the desktop hears of video players starting and stopping: what the
// user sees and hears play.
#include <cstdint>
#include <string>

namespace platform {

class VideoBackend {
 public:
  virtual ~VideoBackend() = default;
  // Sent when the player starts playing, or changes its sound while it plays.
  virtual void playerDidPlay(std::uint64_t player, const std::string& path, bool muted) = 0;
  // Sent when a playing player pauses (or goes away while playing).
  virtual void playerDidPause(std::uint64_t player, const std::string& path) = 0;
};

}  // namespace platform
