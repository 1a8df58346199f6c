/*
 * Exercises the simulated screen capture: a parser that accepts only four shapes of shell command,
 * image writers for five formats, and capture requests for the whole screen, a dragged selection,
 * a clicked window or a window's own image. Interactive modes put a screencapture entry in the
 * process table and finish only when simulated mouse or key input arrives, so tests post that
 * input after capture() returns and only then read the file. Each finished, cancelled or refused
 * capture adds a capture event, which the fixture reads back as text. The shared capture state is
 * reset before and after each test.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Image.h"
#include "platform/ImageReader.h"
#include "platform/Pasteboard.h"
#include "platform/Paths.h"
#include "platform/PdfPage.h"
#include "platform/ScreenCapture.h"
#include "platform/Window.h"
#include "platform/Workspace.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimScreenCapture.h"
#include "platform/sim/SimWorkspace.h"
#include "support/SimDesktopTest.h"

namespace screen_capture_tests {

using namespace platform;
using platform::sim::SimEvents;
using platform::sim::SimScreenCapture;

namespace {

// The key code passed to key() to cancel an interactive capture.
constexpr std::uint16_t kEscape = 53;

class ScreenCaptureTest : public SimDesktopTest {
 protected:
  // Resets the shared capture state after the desktop is set up and before it is torn down, so no
  // pending capture carries over between tests.
  void SetUp() override {
    SimDesktopTest::SetUp();
    SimScreenCapture::shared().reset();
  }
  void TearDown() override {
    SimScreenCapture::shared().reset();
    SimDesktopTest::TearDown();
  }
  std::string pathFor(const std::string& name) { return home + "/" + name; }
  // Looks for a process entry whose command is screencapture; an interactive capture is expected
  // to show one while it waits for input.
  static bool hasScreenCaptureProcess() {
    for (const auto& process : processTable())
      if (process.command == "screencapture") return true;
    return false;
  }
  static std::vector<std::string> captures() { return SimEvents::shared().textsOfKind("capture"); }
};

// Only these forms give a request: -t with one of five formats, then nothing, -i, -l with a
// positive window number, or -i -W, then one single-quoted absolute path ending the command. The
// shell sequence '\'' inside the path becomes a plain quote. Extra commands or arguments, gif,
// unknown flags, a window number of zero or less, relative or empty paths, stray or double quotes,
// a backslash-n or real newline, and an unterminated string all give nullopt.
TEST(ScreenShotCommandParser, AcceptsOnlyTheFourShapes) {
  struct Case {
    const char* text;
    std::optional<CaptureRequest> expected;
  } cases[] = {
      {R"(do shell script "screencapture -t jpg '/a/b.jpg'")",
       CaptureRequest{CaptureMode::Screen, 0, CaptureFormat::JPEG, "/a/b.jpg"}},
      {R"(do shell script "screencapture -t png -i '/a/b.png'")",
       CaptureRequest{CaptureMode::Selection, 0, CaptureFormat::PNG, "/a/b.png"}},
      {R"(do shell script "screencapture -t tiff -l 42 '/a/b.tiff'")",
       CaptureRequest{CaptureMode::Window, 42, CaptureFormat::TIFF, "/a/b.tiff"}},
      {R"(do shell script "screencapture -t pdf -i -W '/a/b.pdf'")",
       CaptureRequest{CaptureMode::InteractiveWindow, 0, CaptureFormat::PDF, "/a/b.pdf"}},
      // A quote in the path, written '\'' and escaped for the AppleScript string.
      {R"(do shell script "screencapture -t bmp '/a/it'\\''s $(x); \\\"q.bmp'")",
       CaptureRequest{CaptureMode::Screen, 0, CaptureFormat::BMP, "/a/it's $(x); \\\"q.bmp"}},
      // Anything else is refused.
      {R"(do shell script "screencapture -t png '/a/b.png'; rm -rf ~")", std::nullopt},
      {R"(do shell script "screencapture -t png '/a/b.png' '/c'")", std::nullopt},
      {R"(do shell script "screencapture -t gif '/a/b.gif'")", std::nullopt},
      {R"(do shell script "screencapture -t png -x '/a/b.png'")", std::nullopt},
      {R"(do shell script "screencapture -t png -l 0 '/a/b.png'")", std::nullopt},
      {R"(do shell script "screencapture -t png -l -3 '/a/b.png'")", std::nullopt},
      {R"(do shell script "screencapture -t png 'a/b.png'")", std::nullopt},
      {R"(do shell script "screencapture -t png ''")", std::nullopt},
      {R"(do shell script "screencapture -t png '/a/b'c.png'")", std::nullopt},
      {R"(do shell script "screencapture -t png "/a/b.png"")", std::nullopt},
      {R"(do shell script "screencapture -t png '/a\nb.png'")", std::nullopt},
      {"do shell script \"screencapture -t png '/a\nb.png'\"", std::nullopt},
      {R"(do shell script "screencapture -t png '/a/b.png')", std::nullopt},
      {R"(tell application "Finder" to quit)", std::nullopt},
      {"", std::nullopt},
  };
  // Compares whole optionals, so a wrong field in an accepted request fails just as an accepted
  // refusal would.
  for (const auto& c : cases) EXPECT_EQ(sim::parseScreenShotCommand(c.text), c.expected) << c.text;
}

// Draws a 30 by 20 red picture and writes it in each format. Each file must start with the bytes
// listed for its format and read back at the same size. PDF is read through the first-page reader
// instead of the image reader.
TEST_F(ScreenCaptureTest, EachFormatIsWrittenAsItsOwnKind) {
  auto picture = Image::make(Size{30, 20});
  picture->draw([](GraphicsContext& gc) {
    gc.setColor(Color{1, 0, 0, 1}), gc.fillRect(Rect(0, 0, 30, 20));
  });
  struct Case {
    CaptureFormat format;
    std::string_view signature;
  } cases[] = {{CaptureFormat::JPEG, "\xFF\xD8"},
               {CaptureFormat::PNG, "\x89PNG"},
               {CaptureFormat::TIFF, "II*"},
               {CaptureFormat::PDF, "%PDF"},
               {CaptureFormat::BMP, "BM"}};
  for (const auto& c : cases) {
    const std::string path = pathFor("shot." + extensionOfCaptureFormat(c.format));
    ASSERT_TRUE(writeImageFile(*picture, c.format, path)) << path;
    auto bytes = readFileContents(path);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->substr(0, c.signature.size()), c.signature) << path;
    auto read = c.format == CaptureFormat::PDF ? firstPageOfPDFData(*bytes) : readImageData(*bytes);
    ASSERT_TRUE(read) << path;
    EXPECT_EQ(read->pixelsWide(), 30) << path;
    EXPECT_EQ(read->pixelsHigh(), 20) << path;
  }
}

// The whole screen is written at once at 1440 by 900 and logged as the path followed by screen. A
// relative path makes capture() return false.
TEST_F(ScreenCaptureTest, TheScreenIsTakenAtOnceAtItsSize) {
  const std::string path = pathFor("screen.png");
  ASSERT_TRUE(capture(CaptureRequest{CaptureMode::Screen, 0, CaptureFormat::PNG, path}));
  auto image = readImageFile(path);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixelsWide(), 1440);
  EXPECT_EQ(image->pixelsHigh(), 900);
  EXPECT_EQ(captures(), std::vector<std::string>{path + " screen"});
  EXPECT_FALSE(capture(CaptureRequest{CaptureMode::Screen, 0, CaptureFormat::PNG, "rel.png"}));
}

// The drag goes from (100,50) to (300,130) in top-left coordinates, so the image is 200 by 80, and
// the event gives the origin and then the size. Nothing is written before mouse up, and the
// process entry is gone after it.
TEST_F(ScreenCaptureTest, ASelectionWaitsForTheDragAndShowsAsAProcess) {
  const std::string path = pathFor("selection.png");
  ASSERT_TRUE(capture(CaptureRequest{CaptureMode::Selection, 0, CaptureFormat::PNG, path}));
  EXPECT_TRUE(hasScreenCaptureProcess());
  EXPECT_FALSE(std::filesystem::exists(path));
  auto& input = sim::SimInput::shared();
  auto& screens = sim::SimScreens::shared();
  input.postMouseDown(screens.globalPointFromTopLeft(Point{100, 50}), false);
  input.postMouseDragged(screens.globalPointFromTopLeft(Point{200, 90}), false);
  input.postMouseUp(screens.globalPointFromTopLeft(Point{300, 130}), false);
  auto image = readImageFile(path);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixelsWide(), 200);
  EXPECT_EQ(image->pixelsHigh(), 80);
  EXPECT_EQ(captures(), std::vector<std::string>{path + " selection 100 50 200 80"});
  EXPECT_FALSE(hasScreenCaptureProcess());
}

// Escape ends an interactive window capture with no file and a bare cancelled event, and removes
// the process entry.
TEST_F(ScreenCaptureTest, EscapeCancelsAnInteractiveCaptureWithoutAFile) {
  const std::string path = pathFor("cancelled.png");
  ASSERT_TRUE(capture(CaptureRequest{CaptureMode::InteractiveWindow, 0, CaptureFormat::PNG, path}));
  key(kEscape);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(captures(), std::vector<std::string>{"cancelled"});
  EXPECT_FALSE(hasScreenCaptureProcess());
}

// The window sits at (100,100) and is 320 by 240, so a click at (200,200) falls inside it. The
// image takes the window's size, and the event names the number addWindow returned.
TEST_F(ScreenCaptureTest, AClickTakesTheWindowUnderIt) {
  installApplication("com.example.Notes", "Notes");
  auto& ws = sim::SimWorkspace::shared();
  ASSERT_TRUE(ws.launch("com.example.Notes"));
  auto& screens = sim::SimScreens::shared();
  auto number = ws.addWindow("com.example.Notes", "Memo",
                             screens.globalRectFromTopLeft(Rect(100, 100, 320, 240)));
  ASSERT_TRUE(number);
  const std::string path = pathFor("window.jpg");
  ASSERT_TRUE(
      capture(CaptureRequest{CaptureMode::InteractiveWindow, 0, CaptureFormat::JPEG, path}));
  sim::SimInput::shared().postClick(screens.globalPointFromTopLeft(Point{200, 200}), false);
  auto image = readImageFile(path);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixelsWide(), 320);
  EXPECT_EQ(image->pixelsHigh(), 240);
  EXPECT_EQ(captures(), std::vector<std::string>{path + " window " + std::to_string(*number)});
}

// The companion takes its command from a named pasteboard on each launch request, made without
// activation. An accepted command captures like a screen request. Any other command is logged as
// refused, with the command in quotes.
TEST_F(ScreenCaptureTest, TheCompanionRunsAcceptedCommandsAndRefusesOthers) {
  sim::installCaptureCompanion();
  auto pasteboard = Pasteboard::withName(sim::kScreenShotCommandPasteboardName);
  ASSERT_TRUE(pasteboard);
  const std::string path = pathFor("by companion.png");
  // Replaces the pasteboard string before each launch request. The ASSERT returns only from this
  // lambda.
  auto say = [&](const std::string& text) {
    (*pasteboard)->clearContents();
    (*pasteboard)->setString(text, kPasteboardTypeString);
    ASSERT_TRUE(Workspace::shared().launchAppWithBundleIdentifier(
        sim::kCaptureCompanionBundleIdentifier, kWorkspaceLaunchWithoutActivation));
  };
  say("do shell script \"screencapture -t png '" + path + "'\"");
  EXPECT_TRUE(std::filesystem::exists(path));
  // Running already: each launch request reads the command again.
  say("do shell script \"touch /tmp/x\"");
  EXPECT_EQ(captures(), (std::vector<std::string>{path + " screen",
                                                  "refused \"do shell script \"touch /tmp/x\"\""}));
}

}  // namespace

namespace {

// A window's own image: its bounds, no shadow; asked for a size, drawn at
// the fitted size (by one factor both ways) with the window's size told.
TEST_F(ScreenCaptureTest, AWindowImageIsTheWindowAloneAtFullOrFittedSize) {
  // One 600 by 400 window; the number addWindow returns is how windowImageOfWindow finds it.
  installApplication("com.example.text", "Text Edit");
  auto& ws = platform::sim::SimWorkspace::shared();
  ASSERT_TRUE(ws.launch("com.example.text"));
  const long number = *ws.addWindow("com.example.text", "Notes", Rect(100, 100, 600, 400));

  auto full = windowImageOfWindow(number);
  ASSERT_TRUE(full);
  EXPECT_EQ(full->pixelsWide(), 600);
  EXPECT_EQ(full->pixelsHigh(), 400);
  // The rounded corner shows what lies behind: nothing of a shadow.
  EXPECT_EQ(full->colorAt(Point{0, 0}).alpha, 0);
  EXPECT_GT(full->colorAt(Point{300, 200}).alpha, 0.99);

  // Both sides are scaled by one factor. 128 by 128 gives the factor 128/600, so the height of 400
  // becomes about 85.3, expected as 86. 300 by 100 gives 100/400, or 150 by 100. A bound of 1000
  // by 1000 keeps the full 600 by 400.
  const struct {
    Size within;
    int wide, high;
  } cases[] = {{{128, 128}, 128, 86}, {{300, 100}, 150, 100}, {{1000, 1000}, 600, 400}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.within.width) + "x" + std::to_string(c.within.height));
    Size windowSize;
    // The fitted call also reports the window's own size through windowSize, which stays 600 by
    // 400 whatever bound is asked.
    auto fitted = windowImageOfWindow(number, c.within, windowSize);
    ASSERT_TRUE(fitted);
    EXPECT_EQ(windowSize.width, 600);
    EXPECT_EQ(windowSize.height, 400);
    EXPECT_EQ(fitted->pixelsWide(), c.wide);
    EXPECT_EQ(fitted->pixelsHigh(), c.high);
  }
  Size unchanged{1, 1};
  // A window number that matches no window gives no image.
  EXPECT_FALSE(windowImageOfWindow(number + 1000, {128, 128}, unchanged));
}

}  // namespace

}  // namespace screen_capture_tests
