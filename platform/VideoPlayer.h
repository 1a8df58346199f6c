#pragma once
// A player of one video file: it plays, pauses and mutes, and shows the
// frame at its position (frames through FFmpeg). The desktop hears of every
// start and stop. Main thread only, except where said.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Geometry.h"
#include "platform/View.h"

namespace platform {

class Image;

class VideoPlayer {
 public:
  using SizeCompletion = std::function<void(std::optional<Size>)>;

  explicit VideoPlayer(std::string path);
  // A player still playing stops as it goes.
  ~VideoPlayer();
  VideoPlayer(const VideoPlayer&) = delete;
  VideoPlayer& operator=(const VideoPlayer&) = delete;

  // Loads the natural size of the file's last video track on a background
  // thread and calls `completion` there: none without a video track or a
  // readable file. Any thread.
  static void loadNaturalSize(const std::string& path, SizeCompletion completion);

  const std::string& path() const { return path_; }
  void play();
  void pause();
  bool isPlaying() const { return playing_; }
  bool isMuted() const { return muted_; }
  void setMuted(bool muted);
  // Seconds played so far (clock time while playing).
  double position() const;
  // The frame at the position, scaled to `size`; none past the end.
  std::shared_ptr<Image> currentFrame(Size size) const;

 private:
  friend class VideoPlayerTesting;
  using SizeLoader = std::function<void(const std::string& path, SizeCompletion)>;
  static void setSizeLoader(SizeLoader loader);

  std::string path_;
  std::uint64_t identifier_;
  bool playing_ = false;
  bool muted_ = false;
  double playedBefore_ = 0;
  double startedAt_ = 0;
  mutable double cachedAt_ = -1;
  mutable Size cachedSize_;
  mutable std::shared_ptr<Image> cachedFrame_;
};

// Shows a player's frames filling its bounds, keeping the video's aspect
// ratio and cropping what does not fit. The player's owner keeps it; a
// view whose player has gone shows nothing.
class VideoPlayerView : public View {
 public:
  VideoPlayerView(Rect frame, std::weak_ptr<VideoPlayer> player)
      : View(frame), player_(std::move(player)) {}
  std::shared_ptr<VideoPlayer> player() const { return player_.lock(); }
  void drawRect(GraphicsContext& context, Rect dirtyRect) override;

 private:
  std::weak_ptr<VideoPlayer> player_;
  std::optional<Size> natural_;  // read once, when first drawn
};

}  // namespace platform
