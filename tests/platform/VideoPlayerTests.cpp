// Video players as the desktop sees them: what plays, with or without sound.
#include <gtest/gtest.h>

#include "platform/VideoPlayer.h"
#include "platform/sim/SimMedia.h"
#include "support/SimDesktopTest.h"

namespace video_player_tests {

using platform::VideoPlayer;
using platform::sim::SimEvents;
using platform::sim::SimVideo;

namespace {

// The shared simulated video state is reset on both sides of each test so players from another
// test do not affect the reported state.
class VideoPlayerTest : public SimDesktopTest {
 protected:
  void SetUp() override {
    SimDesktopTest::SetUp();
    SimVideo::shared().reset();
  }
  void TearDown() override {
    SimVideo::shared().reset();
    SimDesktopTest::TearDown();
  }
};

TEST_F(VideoPlayerTest, PlayingPausingAndSoundAreReported) {
  auto loud = std::make_shared<VideoPlayer>("/m/loud.mov");
  auto quiet = std::make_shared<VideoPlayer>("/m/quiet.mov");
  quiet->setMuted(true);
  // Here the state is Muted while only muted players play, Playing once an audible one plays, and
  // Stopped when none play.
  EXPECT_EQ(SimVideo::shared().state(), SimVideo::State::Stopped);
  quiet->play();
  EXPECT_EQ(SimVideo::shared().state(), SimVideo::State::Muted);
  loud->play();
  loud->play();  // playing already: nothing new
  EXPECT_EQ(SimVideo::shared().state(), SimVideo::State::Playing);
  advance(2);
  // advance moves simulated time; the position grows only while playing, so it stays at 2 after
  // the pause.
  EXPECT_EQ(loud->position(), 2);
  loud->pause();
  advance(1);
  EXPECT_EQ(loud->position(), 2);
  EXPECT_EQ(SimVideo::shared().state(), SimVideo::State::Muted);
  // Sound coming on while it plays counts; a player that goes while it
  // plays stops.
  quiet->setMuted(false);
  EXPECT_EQ(SimVideo::shared().state(), SimVideo::State::Playing);
  quiet.reset();
  // Destroying the playing quiet player pauses it, logged as "pause /m/quiet.mov", leaving nothing
  // playing.
  EXPECT_EQ(SimVideo::shared().state(), SimVideo::State::Stopped);
  // The second play of loud and the unmute of quiet add no entries to this log.
  EXPECT_EQ(SimEvents::shared().textsOfKind("video"),
            (std::vector<std::string>{"play /m/quiet.mov muted", "play /m/loud.mov",
                                      "pause /m/loud.mov", "pause /m/quiet.mov"}));
}

TEST_F(VideoPlayerTest, AFileWithoutVideoHasNoFrame) {
  VideoPlayer player("/nonexistent/clip.mov");
  player.play();
  // No frame is returned for a file without video, even after play.
  EXPECT_FALSE(player.currentFrame(platform::Size{64, 48}));
}

}  // namespace

}  // namespace video_player_tests
