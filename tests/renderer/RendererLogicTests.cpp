// The renderer's request handling and page snapshots on a fake engine and the
// manual clock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/GraphicsContext.h"
#include "platform/Image.h"
#include "platform/ImageReader.h"
#include "platform/RunLoop.h"
#include "platform/testing/TestControls.h"
#include "renderer/AppDelegate.h"
#include "common/LumoscribeDefinitions.h"
#include "renderer/RequestIntake.h"
#include "renderer/WebPageSnapshot.h"
#include "renderer/testing/FakePageEngine.h"
#include "support/TestEnvironment.h"

namespace renderer_logic_tests {

using namespace lumoscribe;
using platform::PlistDictionary;
using platform::PlistValue;
using ::testing::ElementsAre;

namespace {

const std::string kPage = "http://www.example.com/page";

// All three values go in as strings, the form intake reads. The test at 543 shows that a numeric
// width is treated differently.
PlistDictionary requestInfo(const std::string& url, const std::string& width,
                            const std::string& height) {
  return {{std::string(LumoscribeRequestURLStringKey), PlistValue(url)},
          {std::string(LumoscribeRequestWidthKey), PlistValue(width)},
          {std::string(LumoscribeRequestHeightKey), PlistValue(height)}};
}

// The fixture puts the fake engine behind WebPageSnapshot and gives the delegate ports that record
// each reply and its clock time, and the time of termination. The status sink holds the delegate
// weakly, so status lines that arrive after the delegate is gone are dropped.
class RendererTest : public QuorvantTest {
 protected:
  void SetUp() override {
    QuorvantTest::SetUp();
    engine = std::make_shared<FakePageEngine>();
    WebPageSnapshot::setEngine(engine);
    AppDelegate::Ports ports;
    ports.postReply = [this](const PlistDictionary& info) {
      replies.push_back(pageReplyFromUserInfo(info));
      replyTimes.push_back(now());
    };
    ports.terminate = [this] { terminatedAt = now(); };
    delegate = std::make_shared<AppDelegate>(ports);
    std::weak_ptr<AppDelegate> weak = delegate;
    WebPageSnapshot::setStatusSink([weak](const std::string& line) {
      if (auto d = weak.lock()) d->updateStatus(line);
    });
    delegate->applicationDidFinishLaunching();
  }
  // The delegate is told to terminate before all snapshots are shut down, and it is released last.
  void TearDown() override {
    delegate->applicationWillTerminate();
    WebPageSnapshot::shutDownAll();
    delegate.reset();
    QuorvantTest::TearDown();
  }

  void request(const std::string& url = kPage, const std::string& width = "128.000000",
               const std::string& height = "128.000000") {
    delegate->processLumoscribeRequest(requestInfo(url, width, height));
  }

  // Each status line is preceded by a carriage return. For "\rA\rB", the first pass takes "A"
  // between the returns at 0 and 2. The second finds no later return and passes npos as the
  // length, which takes "B" to the end.
  std::vector<std::string> statusLines() const {
    std::vector<std::string> lines;
    const std::string& text = delegate->statusText();
    std::size_t start = 0;
    while ((start = text.find('\r', start)) != std::string::npos) {
      const std::size_t end = text.find('\r', start + 1);
      lines.push_back(text.substr(start + 1, end == std::string::npos ? end : end - start - 1));
      start += 1;
    }
    return lines;
  }

  // Decodes the reply's bytes into an image, or gives null when the reply carries none.
  std::shared_ptr<platform::Image> replyImage(std::size_t i) const {
    if (!replies.at(i).imageData) return nullptr;
    const auto& data = *replies.at(i).imageData;
    return platform::readImageData(
        std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
  }

  std::shared_ptr<FakePageEngine> engine;
  std::shared_ptr<AppDelegate> delegate;
  std::vector<PageReply> replies;
  std::vector<double> replyTimes;
  std::optional<double> terminatedAt;
};

TEST_F(RendererTest, IntakeTakesWholeSidesFrom24To1024AndOnlyAbsoluteWebAddresses) {
  struct Case {
    std::string url, width, height;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {kPage, "24.000000", "24.000000", true},
      {kPage, "23.999999", "128.000000", false},
      {kPage, "128.000000", "23.999999", false},
      {kPage, "1024.9", "1024", true},
      {kPage, "1025", "128", false},
      {kPage, "128", "1025.000000", false},
      {kPage, "", "128", false},
      {kPage, "-128", "128", false},
      {"", "128", "128", false},
      {"file:///etc/passwd", "128", "128", false},
      {"javascript:alert(1)", "128", "128", false},
      {"http://", "128", "128", false},
      {"www.example.com", "128", "128", false},
      {"HTTPS://Example.com", "128", "128", true},
      {"http://a.com/" + std::string(8 * 1024 - 13, 'x'), "128", "128", true},
      {"http://a.com/" + std::string(8 * 1024 - 12, 'x'), "128", "128", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url.substr(0, 40) + " " + c.width + " x " + c.height);
    const auto before = engine->pages.size();
    request(c.url, c.width, c.height);
    EXPECT_EQ(engine->pages.size() - before, c.accepted ? 1u : 0u);
  }
  // Four cases are accepted: 24 by 24, 1024.9 by 1024, the upper-case HTTPS address and the
  // 8191-character URL.
  EXPECT_EQ(delegate->numberOfSnapshotsInProcess(), 4);
  EXPECT_EQ(engine->pages[0]->url, kPage);
}

TEST_F(RendererTest, DroppedRequestsLeaveTheModeAndGetNoReply) {
  delegate->processLumoscribeRequest(
      {{std::string(LumoscribeRequestURLStringKey), PlistValue(kPage)},
       {std::string(LumoscribeRequestWidthKey), PlistValue(128)},
       {std::string(LumoscribeRequestHeightKey), PlistValue("128.000000")}});
  request(kPage, "23.999999", "23.999999");
  EXPECT_EQ(delegate->mode(), ApplicationModeIdle);
  EXPECT_EQ(delegate->numberOfSnapshotsInProcess(), 0);
  advance(200);
  EXPECT_TRUE(replies.empty());
  EXPECT_EQ(statusLines().at(2),
            "Web Image Request Received: " + kPage + ", h: 128.000000, w: (null)");
  EXPECT_EQ(statusLines().at(3),
            "Web Image Request Received: " + kPage + ", h: 23.999999, w: 23.999999");
}

// The request comes at 1 s and the finish at 2 s. The capture and reply follow at 7 s, the
// snapshot goes at 8 s, and the idle quit fires at 27 s, 20 s after the reply.
TEST_F(RendererTest, AFinishedPageIsCapturedFiveSecondsLaterAndTheStatusLinesTellTheStory) {
  advance(1);
  request();
  advance(1);
  engine->pages[0]->finish();
  advance(4.999);
  EXPECT_TRUE(replies.empty());
  advance(0.001);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].address, kPage);
  EXPECT_EQ(replies[0].message, "success");
  ASSERT_TRUE(replyImage(0));
  EXPECT_TRUE(engine->pages[0]->closed);
  EXPECT_EQ(WebPageSnapshot::numberOfInstances(), 1u);
  advance(1);
  EXPECT_EQ(WebPageSnapshot::numberOfInstances(), 0u);
  advance(18.999);
  EXPECT_FALSE(terminatedAt);
  advance(0.001);
  EXPECT_EQ(terminatedAt, 27.0);
  EXPECT_THAT(
      statusLines(),
      ElementsAre("Running", "Setting mode ApplicationModeIdle",
                  "Web Image Request Received: " + kPage + ", h: 128.000000, w: 128.000000",
                  "Starting: " + kPage, "Setting mode ApplicationModeProcessing",
                  "Finished - Calling Completion: " + kPage,
                  "Calling Completion Block with message: success (" + kPage + ")",
                  "Web Image Request Complete: " + kPage + " (numberOfSnapshotsInProcess now: 0)",
                  "Setting mode ApplicationModeIdle", "Finishing: " + kPage, "s_instances: 0",
                  "Dealloc'ing: " + kPage, "Idle Timer timing out"));
}

// A failed load is still captured 2 s later and still replies "success", while the error goes to
// the status lines.
TEST_F(RendererTest, AFailedPageIsCapturedTwoSecondsLaterAsFarAsItShows) {
  request();
  engine->pages[0]->fail("connection reset");
  advance(1.999);
  EXPECT_TRUE(replies.empty());
  advance(0.001);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].message, "success");
  EXPECT_TRUE(replyImage(0));
  EXPECT_THAT(statusLines(),
              ::testing::Contains("FAILED: " + kPage + " (error: connection reset)"));
}

// The finish at 86 s would capture at 91 s, but the watchdog answers at 90 s with no image.
// `events` copies the page's handlers beforehand, so calling them after the answer shows that a
// late finish captures nothing.
TEST_F(RendererTest, AFinishAt86SecondsLosesToTheWatchdogAndLaterFinishesCaptureNothing) {
  request();
  advance(86);
  engine->pages[0]->finish();
  auto events = engine->pages[0]->events;
  advance(4);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replyTimes[0], 90.0);
  EXPECT_EQ(replies[0].message, "Web Imaging Timed out");
  EXPECT_FALSE(replies[0].imageData);
  events.finished();
  advance(100);
  EXPECT_EQ(replies.size(), 1u);
  EXPECT_TRUE(engine->pages[0]->captures.empty());
}

// A quiet renderer sleeps on the real clock until its next timer is due: the
// watchdog of a page that never loads wakes it 90 s after the request, the
// idle timer 20 s after launch and after the last reply, none of them later.
TEST_F(RendererTest, OnTheRealClockTheWatchdogAndTheIdleQuitWakeTheRendererOnTime) {
  const auto wake = [] {
    return platform::TestControls::mainRunLoopWakeTime(platform::kDefaultRunLoopMode);
  };
  // At launch the only timer is the idle quit, 20 s away.
  EXPECT_DOUBLE_EQ(wake(), 20.0);
  advance(2.4);
  request("http://unresolvable.example/");
  // A request at 2.4 s sets the watchdog for 92.4 s, and the idle timer no longer wakes the
  // renderer earlier.
  EXPECT_DOUBLE_EQ(wake(), 92.4);
  advance(90);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].message, "Web Imaging Timed out");
  // The snapshot is let go a second after its answer.
  advance(1);
  // The timeout reply at 92.4 s restarts the idle time, giving 112.4 s.
  EXPECT_DOUBLE_EQ(wake(), 112.4);
}

// The first finish schedules the capture for 5 s. The second finish, at 1 s, adds neither a
// capture nor a reply.
TEST_F(RendererTest, TwoFinishesBeforeTheCaptureAnswerOnce) {
  request();
  engine->pages[0]->finish();
  advance(1);
  engine->pages[0]->finish();
  advance(10);
  EXPECT_EQ(replies.size(), 1u);
  EXPECT_EQ(engine->pages[0]->captures.size(), 1u);
}

// Engine death answers every open page at once, within die(), with no image. A request made
// afterwards gets the same answer once the run loop turns.
TEST_F(RendererTest, EngineDeathAnswersEveryPageWithoutImageAndLaterRequestsToo) {
  request();
  request("https://other.example/");
  engine->die();
  ASSERT_EQ(replies.size(), 2u);
  for (const auto& reply : replies) {
    EXPECT_EQ(reply.message, "Webview crash...");
    EXPECT_FALSE(reply.imageData);
  }
  EXPECT_EQ(delegate->numberOfSnapshotsInProcess(), 0);
  request();
  advance(0);
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_EQ(replies[2].message, "Webview crash...");
  EXPECT_EQ(delegate->mode(), ApplicationModeIdle);
}

TEST_F(RendererTest, FailedCapturesAndEmptyDocumentsAnswerWithoutImage) {
  struct Case {
    std::optional<platform::Size> document;
    bool captureFails;
    std::string message;
  };
  // Missing, zero, negative, infinite or 2e6-wide document sizes count as empty bounds. A
  // 1024-by-1 document passes that check, but its image is reported missing, with height then
  // width in the message. A failed capture reads as a crash.
  const std::vector<Case> cases = {
      {std::nullopt, false, "WebView document bounds are empty"},
      {platform::Size{0, 600}, false, "WebView document bounds are empty"},
      {platform::Size{1024, -1}, false, "WebView document bounds are empty"},
      {platform::Size{1024, std::numeric_limits<double>::infinity()}, false,
       "WebView document bounds are empty"},
      {platform::Size{2e6, 600}, false, "WebView document bounds are empty"},
      {platform::Size{1024, 1}, false, "Image of size 1.000000h, 1024.000000w was nil"},
      {platform::Size{1024, 600}, true, "Webview crash..."},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    request();
    engine->pages.back()->document = cases[i].document;
    engine->pages.back()->captureFails = cases[i].captureFails;
    engine->pages.back()->finish();
    advance(5);
    ASSERT_EQ(replies.size(), i + 1);
    EXPECT_EQ(replies[i].message, cases[i].message);
    EXPECT_FALSE(replies[i].imageData);
  }
}

// The second page finishes first and is answered at 5 s. While the first page is still open, the
// mode stays processing and there is no idle timer. The first page fails at 35 s and is answered
// at 37 s, and the idle quit follows at 57 s.
TEST_F(RendererTest, OverlappingRequestsAreAnsweredInCompletionOrderAndIdleWaitsForTheLast) {
  request();
  request();
  EXPECT_EQ(delegate->numberOfSnapshotsInProcess(), 2);
  ASSERT_EQ(engine->pages.size(), 2u);
  engine->pages[1]->finish();
  advance(5);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(delegate->mode(), ApplicationModeProcessing);
  EXPECT_FALSE(delegate->idleTimer());
  advance(30);
  engine->pages[0]->fail("stopped");
  advance(2);
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(delegate->mode(), ApplicationModeIdle);
  advance(19.9);
  EXPECT_FALSE(terminatedAt);
  advance(0.1);
  EXPECT_EQ(terminatedAt, 57.0);
}

TEST_F(RendererTest, AtMostFourPagesLoadAndEveryWatchdogCountsFromItsRequest) {
  // Sites 0 to 3 load and site 4 waits. Site 5 is requested at 10 s. Site 0 finishes at 10 s and
  // is captured at 15 s, which frees the place that site 4 takes.
  for (int i = 0; i < 5; ++i) request("http://site" + std::to_string(i) + ".example/");
  EXPECT_EQ(engine->pages.size(), 4u);
  EXPECT_EQ(delegate->numberOfSnapshotsInProcess(), 5);
  advance(10);
  request("http://site5.example/");
  engine->pages[0]->finish();
  advance(5);
  ASSERT_EQ(engine->pages.size(), 5u);
  EXPECT_EQ(engine->pages[4]->url, "http://site4.example/");
  advance(74.999);
  EXPECT_EQ(replies.size(), 1u);
  // At 90 s the watchdogs of sites 1 to 3 and site 4 fire, all counted from 0 s, making five
  // replies. Site 5 then gets a place, and its own watchdog runs out at 100 s.
  advance(0.001);
  // 90 s after their requests: the three still loading and the fifth, which
  // waited 15 s of them; the sixth takes a freed place.
  ASSERT_EQ(replies.size(), 5u);
  EXPECT_EQ(replies[4].address, "http://site4.example/");
  EXPECT_EQ(replies[4].message, "Web Imaging Timed out");
  ASSERT_EQ(engine->pages.size(), 6u);
  EXPECT_EQ(engine->pages[5]->url, "http://site5.example/");
  advance(9.999);
  EXPECT_EQ(replies.size(), 5u);
  advance(0.001);  // the sixth, requested at 10 s and waiting until 90 s
  ASSERT_EQ(replies.size(), 6u);
  EXPECT_EQ(replies[5].address, "http://site5.example/");
  EXPECT_EQ(replyTimes[5], 100.0);
}

TEST_F(RendererTest, BeyondTheWaitingListRequestsAreDropped) {
  // Four pages load and 256 wait. The 261st request is dropped.
  for (int i = 0; i < 4 + 256 + 1; ++i) request();
  EXPECT_EQ(delegate->numberOfSnapshotsInProcess(), 4 + 256);
  EXPECT_EQ(engine->pages.size(), 4u);
}

TEST_F(RendererTest, ImagesHaveTheRequestedWidthAndATransparentMargin) {
  struct Case {
    platform::Size document;
    std::string width, height;
    int pixelsWide, pixelsHigh, inset;
  };
  // The width is always the requested one. The height follows the captured part, which is at most
  // as tall as wide. For 1024 by 600 the scale is 128/1024 = 0.125, which gives 75 pixels high
  // with a 3-pixel margin.
  const std::vector<Case> cases = {
      {{1024, 3000}, "128.000000", "128.000000", 128, 128, 6},
      {{1024, 600}, "128.000000", "128.000000", 128, 75, 3},
      {{1280, 900}, "128.000000", "128.000000", 128, 90, 4},
      {{1280, 1024}, "128.000000", "128.000000", 128, 102, 5},
      {{1024, 3000}, "300.000000", "200.000000", 300, 200, 10},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(i);
    request(kPage, c.width, c.height);
    engine->pages.back()->document = c.document;
    engine->pages.back()->finish();
    advance(5);
    ASSERT_EQ(replies.size(), i + 1);
    auto image = replyImage(i);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelsWide(), c.pixelsWide);
    EXPECT_EQ(image->pixelsHigh(), c.pixelsHigh);
    // Points half a pixel outside and inside the margin on every side: transparent outside, opaque
    // inside.
    const double in = c.inset + 0.5, out = c.inset - 0.5;
    EXPECT_EQ(image->colorAt({out, in}).alpha, 0);
    EXPECT_EQ(image->colorAt({in, out}).alpha, 0);
    EXPECT_EQ(image->colorAt({c.pixelsWide - out, c.pixelsHigh - in}).alpha, 0);
    EXPECT_EQ(image->colorAt({c.pixelsWide - in, c.pixelsHigh - out}).alpha, 0);
    EXPECT_EQ(image->colorAt({in, in}).alpha, 1);
    EXPECT_EQ(image->colorAt({c.pixelsWide - in, c.pixelsHigh - in}).green, 1);
    // The top of the document, at most as tall as wide.
    EXPECT_EQ(
        engine->pages.back()->captures.at(0),
        platform::Rect(0, 0, c.document.width, std::min(c.document.width, c.document.height)));
  }
}

TEST(RendererLayout, TheWorkedSizes) {
  struct Case {
    platform::Size document;
    double h;
    platform::Size image;
    double inset;
    platform::Rect content;
  };
  // Capture height is the smaller of width and height. The image height is that scaled by 128 over
  // the width: 1024 gives 102.4, which yields 102. The content rectangle is the image less the
  // inset on each side, for example 128 − 2×6 = 116.
  const std::vector<Case> cases = {
      {{1024, 3000}, 1024, {128, 128}, 6, {6, 6, 116, 116}},
      {{1024, 600}, 600, {128, 75}, 3, {3, 3, 122, 69}},
      {{1280, 900}, 900, {128, 90}, 4, {4, 4, 120, 82}},
      {{1280, 1024}, 1024, {128, 102}, 5, {5, 5, 118, 92}},
  };
  for (const auto& c : cases) {
    auto layout = WebPageSnapshot::layoutFor(c.document, {128, 128});
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->captureHeight, c.h);
    EXPECT_EQ(layout->imageSize, c.image);
    EXPECT_EQ(layout->inset, c.inset);
    EXPECT_EQ(layout->contentRect, c.content);
  }
}

// Leading spaces and a sign are skipped, and reading stops at the first non-digit. No digits gives
// 0, and values out of range stop at the int limits.
TEST(RendererIntake, IntValueReadsTheLeadingInteger) {
  EXPECT_EQ(intValue("128.000000"), 128);
  EXPECT_EQ(intValue("  -24x"), -24);
  EXPECT_EQ(intValue("+7"), 7);
  EXPECT_EQ(intValue("abc"), 0);
  EXPECT_EQ(intValue(""), 0);
  EXPECT_EQ(intValue("99999999999999999999"), 2147483647);
  EXPECT_EQ(intValue("-99999999999999999999"), -2147483647 - 1);
}

}  // namespace

// Large captures are halved before the last scale, never below the size drawn.
TEST(RendererReduction, HalvesWhileTwiceTheDrawnSize) {
  struct Case {
    platform::Size capture, drawn, reduced;
  };
  // Halving repeats while both sides are at least twice the drawn size. 1280 by 900 goes to 640 by
  // 450, then 320 by 225, then 160 by 112, and 80 would be under 240. Width 231 is under 232, and
  // height 1 is under 2, so those captures stay whole.
  for (const Case& c :
       {Case{{1024, 1024}, {116, 116}, {128, 128}}, Case{{1280, 900}, {120, 82}, {160, 112}},
        Case{{1024, 600}, {122, 69}, {128, 75}}, Case{{232, 232}, {116, 116}, {116, 116}},
        Case{{231, 232}, {116, 116}, {231, 232}}, Case{{200, 200}, {116, 116}, {200, 200}},
        Case{{1024, 1}, {116, 1}, {1024, 1}}}) {
    const auto reduced = reducedTowards(platform::Image::make(c.capture), c.drawn);
    EXPECT_EQ(reduced->pixelsWide(), c.reduced.width) << c.capture.width << "x" << c.capture.height;
    EXPECT_EQ(reduced->pixelsHigh(), c.reduced.height)
        << c.capture.width << "x" << c.capture.height;
  }
}

// One-pixel stripes average to grey: the halvings are smooth, not sampled.
TEST(RendererReduction, FineDetailAveragesToGrey) {
  // The top half holds alternating one-pixel black and white columns, and the bottom half is
  // white. After reduction and drawing, the top should read mid-grey and the bottom white.
  auto capture = platform::Image::make({1024, 1024});
  capture->draw([](platform::GraphicsContext& gc) {
    gc.setColor(platform::Color{1, 1, 1, 1});
    gc.fillRect(platform::Rect(0, 0, 1024, 1024));
    gc.setColor(platform::Color{0, 0, 0, 1});
    for (int x = 0; x < 1024; x += 2) gc.fillRect(platform::Rect(x, 0, 1, 512));
  });
  const platform::Rect content(6, 6, 116, 116);
  auto image = platform::Image::make({128, 128});
  const auto source = reducedTowards(capture, content.size);
  image->draw([&](platform::GraphicsContext& gc) { gc.drawImage(*source, content); });
  for (double x : {10.0, 64.0, 117.0}) {
    EXPECT_NEAR(image->colorAt({x, 30}).red, 0.5, 0.02) << x;
    EXPECT_NEAR(image->colorAt({x, 100}).red, 1, 0.01) << x;
    EXPECT_NEAR(image->colorAt({x, 64}).alpha, 1, 0.01) << x;
  }
  // Left of the 6-pixel inset the image stays transparent.
  EXPECT_EQ(image->colorAt({5.5, 64}).alpha, 0);
}

}  // namespace renderer_logic_tests
