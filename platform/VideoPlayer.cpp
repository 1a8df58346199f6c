/*
 * Implements a player whose position comes from the clock rather than from decoding. It tells the
 * video backend of each start, each mute change while playing and each stop, keyed by a per-player
 * identifier. Frames are decoded on demand through videoFrameAtTime and cached for the last
 * position and size. The natural-size lookup runs on a global dispatch queue unless a replacement
 * loader was installed under a mutex. VideoPlayerView draws the current frame scaled to cover its
 * bounds.
 */
#include "platform/VideoPlayer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/GraphicsContext.h"
#include "platform/Image.h"
#include "platform/NeverDestroyed.h"
#include "platform/VideoReader.h"
#include "platform/backend/MediaBackends.h"

namespace platform {

namespace {

// Atomic increments never hand out the same value twice, and identifiers start at 1.
std::atomic<std::uint64_t> nextIdentifier{1};

std::mutex& loaderMutex() {
  static NeverDestroyed<std::mutex> mutex;
  return mutex.get();
}

std::function<void(const std::string&, VideoPlayer::SizeCompletion)>& loader() {
  static NeverDestroyed<std::function<void(const std::string&, VideoPlayer::SizeCompletion)>>
      current;
  return current.get();
}

}  // namespace

VideoPlayer::VideoPlayer(std::string path)
    : path_(std::move(path)), identifier_(nextIdentifier++) {}

VideoPlayer::~VideoPlayer() {
  if (playing_) backend::video().playerDidPause(identifier_, path_);
}

void VideoPlayer::loadNaturalSize(const std::string& path, SizeCompletion completion) {
  std::function<void(const std::string&, SizeCompletion)> custom;
  {
    std::lock_guard lock(loaderMutex());
    // The loader is copied under the lock and called outside it, so a loader that calls
    // setSizeLoader itself does not deadlock.
    custom = loader();
  }
  if (custom) return custom(path, std::move(completion));
  // The path and the completion are captured by value, and the completion runs on the background
  // queue, not on the caller's thread.
  dispatchGlobalAsync(
      [path, completion = std::move(completion)] { completion(videoNaturalSize(path)); });
}

void VideoPlayer::setSizeLoader(SizeLoader newLoader) {
  std::lock_guard lock(loaderMutex());
  loader() = std::move(newLoader);
}

void VideoPlayer::play() {
  if (playing_) return;
  playing_ = true;
  // From here on, position() adds the clock time elapsed since this moment to playedBefore_.
  startedAt_ = clock().now();
  backend::video().playerDidPlay(identifier_, path_, muted_);
}

void VideoPlayer::pause() {
  if (!playing_) return;
  // Folding the elapsed time in before clearing playing_ keeps the position unchanged across the
  // pause; e.g. 2 s played before plus 3 s since play gives 5.
  playedBefore_ = position();
  playing_ = false;
  backend::video().playerDidPause(identifier_, path_);
}

void VideoPlayer::setMuted(bool muted) {
  if (muted_ == muted) return;
  muted_ = muted;
  // Announcing play again carries the new mute state to the backend; a paused player passes it on
  // at its next play.
  if (playing_) backend::video().playerDidPlay(identifier_, path_, muted_);
}

double VideoPlayer::position() const {
  return playedBefore_ + (playing_ ? clock().now() - startedAt_ : 0);
}

std::shared_ptr<Image> VideoPlayer::currentFrame(Size size) const {
  const double at = position();
  // One decode per position and size: a redraw at rest costs nothing.
  if (cachedFrame_ && cachedAt_ == at && cachedSize_ == size) return cachedFrame_;
  // A null result (past the end, or an unreadable file) is stored too, but it fails the
  // cachedFrame_ test, so the next call decodes again.
  cachedFrame_ = videoFrameAtTime(path_, at, size);
  cachedAt_ = at;
  cachedSize_ = size;
  return cachedFrame_;
}

void VideoPlayerView::drawRect(GraphicsContext& context, Rect) {
  auto player = player_.lock();
  if (!player) return;
  const Rect b = bounds();
  if (b.width() <= 0 || b.height() <= 0) return;
  // Read synchronously at the first draw. A file without a video track falls back to the bounds'
  // size at that draw, and later resizes scale from that size.
  if (!natural_) natural_ = videoNaturalSize(player->path()).value_or(b.size);
  // Aspect fill: the frame covers the bounds, centred; the overflow is clipped.
  Rect target = b;
  if (natural_->width > 0 && natural_->height > 0) {
    // The larger ratio makes both sides cover the bounds; e.g. a 1920x1080 video in 400x400 bounds
    // scales by max(0.208, 0.370) = 0.370 to about 711x400, overflowing about 156 on each side.
    const double scale = std::max(b.width() / natural_->width, b.height() / natural_->height);
    target.size = Size{natural_->width * scale, natural_->height * scale};
    target.origin = Point{b.midX() - target.width() / 2, b.midY() - target.height() / 2};
  }
  auto frame = player->currentFrame(target.size);
  if (!frame) return;
  // Clipping to the bounds crops the overflow, and save/restore keeps that clip from reaching
  // later drawing.
  context.save();
  context.clipToRect(b);
  context.drawImage(*frame, target);
  context.restore();
}

}  // namespace platform
