/*
 * Tests the display layer against a simulated set of screens. It covers listing active displays
 * and their bounds, transactions that move displays and change modes, changes made by the user,
 * screens loaded from a desktop description, and the desktop picture drawn as a screen's
 * background. The fixture resets the simulated desktop around each test and records every flags
 * value passed to the reconfiguration callback. twoDisplays builds the common layout and then
 * empties that record and the printed events, so only the test's own changes are counted. Printed
 * lines are read back as events of kind "display".
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Display.h"
#include "platform/GraphicsContext.h"
#include "platform/Image.h"
#include "platform/Screen.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimScreens.h"
#include "platform/sim/SimWindowServer.h"
#include "support/TestEnvironment.h"

namespace display_tests {

using namespace platform;
using sim::SimDisplay;
using sim::SimScreens;

namespace {

class DisplayTest : public QuorvantTest {
 protected:
  void SetUp() override {
    QuorvantTest::SetUp();
    sim::resetDesktop();
    // The token is kept so TearDown can remove the callback before the fixture that owns calls is
    // destroyed.
    token = addDisplayReconfigurationCallback([this](uint32_t flags) { calls.push_back(flags); });
  }
  void TearDown() override {
    removeDisplayReconfigurationCallback(token);
    sim::resetDesktop();
    QuorvantTest::TearDown();
  }
  // A 1440 x 900 primary (id 7, also 1280 x 800 and a mode the desktop
  // cannot use) and a 1920 x 1080 display to its right, tops aligned (id 3).
  void twoDisplays() {
    // Frames here are global, with y growing upward from the primary's bottom: display 3 starts at
    // y -180 and is 1080 high, so its top is at 900, level with the primary's top. Each mode pairs
    // a size with whether the desktop may use it.
    screens.setDisplays(
        {SimDisplay{7,
                    Rect(0, 0, 1440, 900),
                    {{Size{1440, 900}, true}, {Size{1280, 800}, false}, {Size{1280, 800}, true}},
                    {},
                    true},
         SimDisplay{3, Rect(1440, -180, 1920, 1080), {}, {}, true}});
    // Clearing after setDisplays drops whatever callbacks and printed lines the layout change
    // itself caused.
    calls.clear();
    sim::SimEvents::shared().clear();
  }
  std::vector<std::string> printed() {
    return sim::SimEvents::shared().textsOfKind("display");
  }
  SimScreens& screens = SimScreens::shared();
  long token = 0;
  std::vector<uint32_t> calls;
};

TEST_F(DisplayTest, ActiveDisplaysInSystemOrderWithBoundsFromThePrimaryTopLeft) {
  twoDisplays();
  // 20 is the most identifiers to return; asking for 1 below gets only the first.
  auto list = getActiveDisplayList(20);
  ASSERT_TRUE(list);
  EXPECT_EQ(*list, (std::vector<DirectDisplayID>{7, 3}));
  EXPECT_EQ(displayBounds(7), Rect(0, 0, 1440, 900));
  // Bounds are measured down from the primary's top-left: y = 900 - (-180 + 1080) = 0, matching
  // the aligned tops.
  EXPECT_EQ(displayBounds(3), Rect(1440, 0, 1920, 1080));
  // An unknown identifier yields empty bounds rather than a failure.
  EXPECT_TRUE(displayBounds(99).isEmpty());
  EXPECT_EQ(getActiveDisplayList(1)->size(), 1u);

  // Screens carry the same identifiers.
  auto all = Screen::screens();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1]->displayID(), 3u);
  EXPECT_EQ(all[1]->deviceDescription().at("NSScreenNumber"), PlistValue(3));

  // Without modes given, the display has one: its own size.
  EXPECT_EQ(displayCopyAllDisplayModes(3), (std::vector<DisplayMode>{{Size{1920, 1080}, true}}));
  // Display 7 lists all three modes it was given, including the size that appears twice and
  // differs only in usability.
  EXPECT_EQ(displayCopyAllDisplayModes(7).size(), 3u);

  // With the listing forced to fail, getActiveDisplayList returns an empty result.
  screens.setActiveDisplayListFails(true);
  EXPECT_FALSE(getActiveDisplayList(20));
}

TEST_F(DisplayTest, ATransactionAppliesEverythingAtOnceAndPrintsEachChangedDisplay) {
  twoDisplays();
  // begin returns a result holding a pointer to the configuration; staged changes wait for
  // complete.
  auto begun = DisplayConfiguration::begin();
  ASSERT_TRUE(begun);
  auto& configuration = **begun;
  // Display 3 goes to the left of the primary; the primary shrinks.
  ASSERT_TRUE(configuration.configureDisplayOrigin(3, -1920, 0));
  ASSERT_TRUE(configuration.configureDisplayWithMode(7, {Size{1280, 800}, true}));
  ASSERT_TRUE(configuration.configureDisplayOrigin(7, 0, 0));
  EXPECT_TRUE(calls.empty());  // nothing yet
  // Staged changes are invisible: bounds still show the layout from before the transaction.
  EXPECT_EQ(displayBounds(3), Rect(1440, 0, 1920, 1080));

  ASSERT_TRUE(configuration.complete());
  EXPECT_EQ(displayBounds(7), Rect(0, 0, 1280, 800));
  // Bounds stay top-left based, so the left display keeps y 0; globally that is 800 - 0 - 1080 =
  // -280, as the frames below show.
  EXPECT_EQ(displayBounds(3), Rect(-1920, 0, 1920, 1080));
  // Global frames follow the new primary's height.
  EXPECT_EQ(screens.screenFrames(),
            (std::vector<Rect>{Rect(0, 0, 1280, 800), Rect(-1920, -280, 1920, 1080)}));
  // Three staged changes bring only two callbacks: the begin flag first, then one value carrying
  // both the mode and move flags.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], kDisplayBeginConfigurationFlag);
  EXPECT_NE(calls[1] & kDisplaySetModeFlag, 0u);
  EXPECT_NE(calls[1] & kDisplayMovedFlag, 0u);
  // Each changed display prints one line of identifier, size and top-left origin, primary first.
  EXPECT_EQ(printed(), (std::vector<std::string>{"7 1280x800 at 0 0", "3 1920x1080 at -1920 0"}));
}

TEST_F(DisplayTest, ARefusedOrCancelledTransactionChangesNothing) {
  twoDisplays();
  // The whole layout, kept to compare after every refused, cancelled or dropped transaction.
  const auto before = screens.displays();
  struct Case {
    const char* what;
    DirectDisplayID display;
    Point origin;
  };
  // Moving display 3 to x 1000 overlaps the primary's 0 to 1440 span; moving the primary to x 10
  // leaves no display at 0, 0. Both are staged without complaint and fail only at complete.
  for (const Case& c : {Case{"overlapping", 3, Point{1000, 0}},
                        Case{"none at the origin", 7, Point{10, 0}}}) {
    SCOPED_TRACE(c.what);
    auto configuration = DisplayConfiguration::begin();
    ASSERT_TRUE(configuration);
    ASSERT_TRUE((*configuration)->configureDisplayOrigin(c.display, c.origin.x, c.origin.y));
    auto completed = (*configuration)->complete();
    ASSERT_FALSE(completed);
    EXPECT_EQ(completed.error().code, kDisplayErrorCannotComplete);
  }
  {
    auto configuration = DisplayConfiguration::begin();
    ASSERT_TRUE((*configuration)->configureDisplayOrigin(3, -1920, 0));
    (*configuration)->cancel();
    // After cancel, complete fails, so a cancelled transaction cannot be applied later.
    EXPECT_FALSE((*configuration)->complete());
  }
  {
    // Dropped without completing.
    auto configuration = DisplayConfiguration::begin();
    ASSERT_TRUE((*configuration)->configureDisplayOrigin(3, -1920, 0));
  }
  // No callbacks, not even a begin flag, and no printed lines: none of these transactions reached
  // the displays.
  EXPECT_EQ(screens.displays(), before);
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(printed().empty());
}

TEST_F(DisplayTest, ChangesToUnknownDisplaysOrModesAreRefused) {
  twoDisplays();
  auto configuration = DisplayConfiguration::begin();
  ASSERT_TRUE(configuration);
  auto& c = **configuration;
  // Display 3 was given no modes, so its only one is its own 1920 x 1080.
  EXPECT_FALSE(c.configureDisplayWithMode(3, {Size{1440, 900}, true}));  // not its mode
  // Listed, though not for the desktop: the caller decides.
  EXPECT_TRUE(c.configureDisplayWithMode(7, {Size{1280, 800}, false}));
  // An unknown display is refused when staged, not at complete.
  EXPECT_FALSE(c.configureDisplayOrigin(99, 0, 0));
  // From here the simulator refuses staging for display 3, even with an origin that would
  // otherwise fit.
  screens.setFailingDisplay(3);
  EXPECT_FALSE(c.configureDisplayOrigin(3, 1440, 0));
  screens.setBeginConfigurationFails(true);
  // With beginning forced to fail, no configuration is returned.
  EXPECT_FALSE(DisplayConfiguration::begin());
}

TEST_F(DisplayTest, TheUserDisconnectsConnectsAndChangesDisplays) {
  twoDisplays();
  // userSet calls return false when the change is accepted and true when it is refused, as the
  // display list and bounds checks show.
  EXPECT_FALSE(screens.userSetDisplayConnected(3, false));
  EXPECT_EQ(*getActiveDisplayList(20), (std::vector<DirectDisplayID>{7}));
  // The begin flag, then one callback that reports the removal.
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_NE(calls[1] & kDisplayRemoveFlag, 0u);
  EXPECT_TRUE(screens.userSetDisplayConnected(7, false));  // the last one stays
  EXPECT_FALSE(screens.userSetDisplayConnected(3, true));
  // On reconnecting, display 3 comes back at its former bounds.
  EXPECT_EQ(displayBounds(3), Rect(1440, 0, 1920, 1080));

  EXPECT_TRUE(screens.userSetDisplayConnected(7, false));  // the primary stays
  EXPECT_TRUE(screens.userSetDisplayMode(3, Size{1280, 720}));  // a mode it lacks
  EXPECT_TRUE(screens.userSetDisplayOrigin(3, Point{100, 0}));  // would overlap
  EXPECT_TRUE(printed().empty());
  // Each accepted change prints one line for the display it changed; the refused ones above
  // printed nothing.
  EXPECT_FALSE(screens.userSetDisplayMode(7, Size{1280, 800}));
  EXPECT_FALSE(screens.userSetDisplayOrigin(3, Point{1280, -100}));
  // Display 3's origin appears as it was set, top-left based.
  EXPECT_EQ(printed(), (std::vector<std::string>{"7 1280x800 at 0 0", "3 1920x1080 at 1280 -100"}));
}

TEST_F(DisplayTest, DesktopFileScreensTakeIdentifiersModesAndPictures) {
  // Screens without an id are numbered, the first here becoming 1. A bare pair in modes is a
  // usable mode, while an object with usable false is not. The picture path is taken relative to
  // the home folder.
  auto loaded = sim::loadDesktop(R"({"screens": [
      {"frame": [0, 0, 1440, 900], "modes": [[1440, 900], {"size": [1024, 768], "usable": false}]},
      {"frame": [1440, 0, 1280, 800], "id": 42, "desktopPicture": "Pictures/sea.png"}]})");
  ASSERT_TRUE(loaded) << loaded.error().description;
  EXPECT_EQ(*getActiveDisplayList(20), (std::vector<DirectDisplayID>{1, 42}));
  EXPECT_EQ(displayCopyAllDisplayModes(1),
            (std::vector<DisplayMode>{{Size{1440, 900}, true}, {Size{1024, 768}, false}}));
  auto all = Screen::screens();
  // A screen with no picture yields an empty result.
  EXPECT_FALSE(desktopImagePathForScreen(*all[0]));
  EXPECT_EQ(desktopImagePathForScreen(*all[1]), home + "/Pictures/sea.png");

  // Each string is wrapped in a screens list below, and every one must make loading fail. The
  // cases are a zero or fractional id, a mode list that lacks the frame's own size, an empty mode
  // list, a zero-width mode, a mode object without a size, a picture path that leaves the home
  // folder or is absolute, and a second screen without an id after one that claims 2.
  for (const std::string bad : {
           R"({"frame": [0, 0, 1440, 900], "id": 0})",
           R"({"frame": [0, 0, 1440, 900], "id": 1.5})",
           R"({"frame": [0, 0, 1440, 900], "modes": [[1280, 800]]})",
           R"({"frame": [0, 0, 1440, 900], "modes": []})",
           R"({"frame": [0, 0, 1440, 900], "modes": [[1440, 900], [0, 10]]})",
           R"({"frame": [0, 0, 1440, 900], "modes": [[1440, 900], {"usable": true}]})",
           R"({"frame": [0, 0, 1440, 900], "desktopPicture": "../elsewhere.png"})",
           R"({"frame": [0, 0, 1440, 900], "desktopPicture": "/etc/picture.png"})",
           R"({"frame": [0, 0, 1440, 900], "id": 2}, {"frame": [1440, 0, 800, 600]})",
       }) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(sim::loadDesktop(R"({"screens": [)" + bad + "]}"));
  }
}

TEST_F(DisplayTest, TheDesktopPictureIsTheScreensBackgroundAndInItsImage) {
  // A 64 x 40 image filled solid red becomes display 2's desktop picture.
  auto red = Image::make(Size{64, 40});
  red->draw([](platform::GraphicsContext& gc) {
    gc.setColor(Color{1, 0, 0, 1});
    gc.fillRect(Rect(0, 0, 64, 40));
  });
  ASSERT_TRUE(red->writePNG(home + "/red.png"));
  // Display 1 is 600 high, so display 2, at global y 0 and 400 high, covers y 200 to 600 and x 800
  // to 1440 in the rendered picture.
  screens.setDisplays({SimDisplay{1, Rect(0, 0, 800, 600), {}, {}, true},
                       SimDisplay{2, Rect(800, 0, 640, 400), {}, home + "/red.png", true}});
  // All screens are drawn into one picture.
  auto picture = sim::SimWindowServer::shared().renderScreen();
  const Color onSecond = picture->colorAt({1000, 400});  // picture coordinates, y down
  EXPECT_GT(onSecond.red, 0.95);
  EXPECT_LT(onSecond.green, 0.05);
  // The primary has no picture, so its pixels are not red.
  const Color onFirst = picture->colorAt({400, 300});
  EXPECT_LT(onFirst.red, 0.9);

  // Captures display 2 at the requested size; its centre pixel shows the red picture.
  auto image = displayCreateImage(2, Size{64, 40});
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size(), (Size{64, 40}));
  EXPECT_GT(image->colorAt({32, 20}).red, 0.95);
  // An unknown display and a zero width both give no image.
  EXPECT_FALSE(displayCreateImage(9, Size{64, 40}));
  EXPECT_FALSE(displayCreateImage(2, Size{0, 40}));
}

}  // namespace

}  // namespace display_tests
