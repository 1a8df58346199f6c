#pragma once
// Test-only reach into video players: where their sizes come from, so a
// test can make a size arrive on time, late or never.
#include <functional>
#include <string>

#include "platform/VideoPlayer.h"

namespace platform {

class VideoPlayerTesting {
 public:
  // `loader` is called in place of the background load; none restores it.
  static void setSizeLoader(
      std::function<void(const std::string& path, VideoPlayer::SizeCompletion)> loader) {
    VideoPlayer::setSizeLoader(std::move(loader));
  }
};

}  // namespace platform
