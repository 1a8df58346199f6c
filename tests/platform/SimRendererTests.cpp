// The simulated desktop's renderer: the built program, started by its bundle
// identifier, renders the desktop's sites and nothing else.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/DistributedNotificationCenter.h"
#include "platform/Image.h"
#include "platform/ImageReader.h"
#include "platform/Workspace.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimRenderer.h"
#include "platform/testing/TestControls.h"
#include "common/LumoscribeDefinitions.h"
#include "support/SimDesktopTest.h"

namespace sim_renderer_tests {

using namespace platform;
using platform::sim::SimEvents;
using platform::sim::SimRenderer;

namespace {

// Every test starts and ends with no distributed notifications queued. Tear-down resets the shared
// renderer before the desktop goes.
class SimRendererTest : public SimDesktopTest {
 protected:
  void SetUp() override {
    SimDesktopTest::SetUp();
    TestControls::resetDistributedNotifications();
  }
  void TearDown() override {
    SimRenderer::shared().reset();
    TestControls::resetDistributedNotifications();
    SimDesktopTest::TearDown();
  }

  // Hidden and without activation; the test checks isHidden on the result.
  static Result<std::shared_ptr<RunningApplication>> launchRenderer() {
    return Workspace::shared().launchAppWithBundleIdentifier(
        std::string(QuorvantLumoscribeBundleIdentifier),
        kWorkspaceLaunchAndHide | kWorkspaceLaunchWithoutActivation);
  }

  // Width and height travel as decimal strings. An ASSERT in this helper ends only the helper, not
  // the calling test.
  static void request(const std::string& url) {
    ASSERT_TRUE(DistributedNotificationCenter::defaultCenter().post(
        std::string(LumoscribeRequestNotification), "",
        {{std::string(LumoscribeRequestURLStringKey), PlistValue(url)},
         {std::string(LumoscribeRequestWidthKey), PlistValue("128.000000")},
         {std::string(LumoscribeRequestHeightKey), PlistValue("64.000000")}}));
  }
};

TEST_F(SimRendererTest, TheRendererAnswersForTheDesktopsSitesOnly) {
  // The site maps a host name to a folder under home, and the page written there is plain green
  // with no margin.
  ASSERT_TRUE(sim::loadDesktop(R"({"sites": {"www.green.test": "Sites/green"}})"));
  std::ofstream(home + "/Sites/green/index.html")
      << "<html><body style='margin:0;background:#00ff00'></body></html>";
  std::vector<PlistDictionary> replies;
  // Registered before the launch, so no reply can come before the observer.
  DistributedNotificationCenter::defaultCenter().addObserver(
      std::string(WebPageImageCompleteNotification), "",
      [&](const std::string&, const std::string&, const PlistDictionary& info) {
        replies.push_back(info);
      });

  auto launched = launchRenderer();
  ASSERT_TRUE(launched);
  EXPECT_TRUE((*launched)->isHidden());
  EXPECT_TRUE(SimRenderer::shared().isRunning());
  request("http://www.green.test/");
  ASSERT_TRUE(TestControls::flushDistributedNotifications());
  settle();
  // After the flush and settle the renderer holds the request but has not answered it yet.
  EXPECT_EQ(SimRenderer::shared().unansweredRequests(), 1);
  // Blocks until replies arrive or the limit given as 60 runs out.
  SimRenderer::shared().waitForReplies(60);
  ASSERT_EQ(replies.size(), 1u);
  const auto* data = find(replies[0], std::string(LumoscribeRequestImageDataKey));
  ASSERT_TRUE(data && data->data());
  // The reply's image bytes must decode to the requested 128 by 64 size.
  auto image = readImageData(
      std::string_view(reinterpret_cast<const char*>(data->data()->data()), data->data()->size()));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixelsWide(), 128);
  EXPECT_EQ(image->pixelsHigh(), 64);
  EXPECT_EQ(SimEvents::shared().textsOfKind("page"),
            (std::vector<std::string>{"request \"http://www.green.test/\" 128x64",
                                      "reply \"http://www.green.test/\" \"success\""}));
  // The first 11 characters of the formatted line come before the kind and are not compared.
  EXPECT_EQ(SimEvents::formatLine(SimEvents::shared().ofKind("page").back()).substr(11),
            "page reply \"http://www.green.test/\" \"success\"");

  // Quitting it on the desktop ends the program.
  ASSERT_TRUE(sim::SimWorkspace::shared().quit(std::string(QuorvantLumoscribeBundleIdentifier)));
  // A real process: its end is waited for in real time, briefly.
  for (int i = 0; i < 1000 && SimRenderer::shared().isRunning(); ++i) usleep(10000);
  // Fails if the process is still running after about ten seconds of polling.
  EXPECT_FALSE(SimRenderer::shared().isRunning());
}

TEST_F(SimRendererTest, ADesktopWithoutTheRendererCannotLaunchIt) {
  ASSERT_TRUE(sim::loadDesktop(R"({"renderer": false})"));
  EXPECT_FALSE(launchRenderer());
  EXPECT_FALSE(SimRenderer::shared().isRunning());
  // A site name with a space, or a folder outside home, makes the whole desktop load fail.
  EXPECT_FALSE(sim::loadDesktop(R"({"sites": {"a b": "Sites"}})"));
  EXPECT_FALSE(sim::loadDesktop(R"({"sites": {"www.x.test": "../outside"}})"));
}

}  // namespace

}  // namespace sim_renderer_tests
