// Other applications paste what the general pasteboard holds when they get
// Command-V, from the keyboard or from a script; TextEdit makes new documents.
#include "platform/AppleScriptRunner.h"
#include "platform/Application.h"
#include "platform/FlatRtfd.h"
#include "platform/GraphicsContext.h"
#include "platform/Image.h"
#include "platform/KeyCodes.h"
#include "platform/Pasteboard.h"
#include "platform/PasteboardWriters.h"
#include "platform/Workspace.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimEventPipeline.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimInput.h"
#include "platform/sim/SimPaste.h"
#include "platform/sim/SimWindowServer.h"
#include "platform/sim/SimWorkspace.h"
#include "support/TestEnvironment.h"

using namespace platform;

namespace {

class SimPasteTest : public QuorvantTest {
 protected:
  void SetUp() override {
    QuorvantTest::SetUp();
    sim::resetDesktop();
    sim::SimInput::shared().reset();
    sim::SimEventPipeline::shared().reset();
    auto& ws = sim::SimWorkspace::shared();
    sim::InstalledApplication app;
    app.bundleIdentifier = "com.apple.TextEdit";
    app.name = "TextEdit";
    ws.addInstalledApplication(app);
    ws.setNotificationsSuppressed(true);
    ASSERT_TRUE(ws.launch("com.apple.TextEdit"));
    ASSERT_TRUE(ws.activate("com.apple.TextEdit"));
    ws.setNotificationsSuppressed(false);
    ws.setAccessibilityTrusted(true);
    Pasteboard::general()->clearContents();
    sim::SimEvents::shared().clear();
  }
  void TearDown() override {
    sim::SimEventPipeline::shared().reset();
    sim::SimInput::shared().reset();
    sim::resetDesktop();
    QuorvantTest::TearDown();
  }
  static std::vector<std::string> pastes() {
    return sim::SimEvents::shared().textsOfKind("paste");
  }
  static void pressCommandV() {
    auto& input = sim::SimInput::shared();
    input.postKey(kVK_Command, true);
    input.postKey(kVK_ANSI_V, true);
    input.postKey(kVK_ANSI_V, false);
    input.postKey(kVK_Command, false);
  }
};

TEST_F(SimPasteTest, TheFrontApplicationPastesOnCommandVFromKeysAndScripts) {
  Pasteboard::general()->setString("Hello", kPasteboardTypeString);
  pressCommandV();
  settle();
  EXPECT_EQ(pastes(), std::vector<std::string>{"com.apple.TextEdit \"Hello\""});

  // V alone, or with another modifier too, pastes nothing.
  auto& input = sim::SimInput::shared();
  input.postKey(kVK_ANSI_V, true);
  input.postKey(kVK_ANSI_V, false);
  input.postKey(kVK_Command, true);
  input.postKey(kVK_Shift, true);
  input.postKey(kVK_ANSI_V, true);
  input.postKey(kVK_ANSI_V, false);
  input.postKey(kVK_Shift, false);
  input.postKey(kVK_Command, false);
  settle();
  EXPECT_EQ(pastes().size(), 1u);

  AppleScriptRunner script(
      "tell application \"System Events\"\r  key code 9 using command down\rend tell");
  EXPECT_FALSE(script.execute().errorInfo);
  AppleScriptRunner other("tell application \"System Events\" to key code 9");
  EXPECT_FALSE(other.execute().errorInfo);
  EXPECT_EQ(pastes(), (std::vector<std::string>{"com.apple.TextEdit \"Hello\"",
                                                "com.apple.TextEdit \"Hello\""}));
}

TEST_F(SimPasteTest, RichTextPastesAsItsTextAndPicturesAsTheirSize) {
  auto board = Pasteboard::general();
  AttributedString flat;
  flat.appendPlain("Flat text");
  const std::string rtfd = writeFlatRTFD(flat);
  const struct {
    std::vector<std::pair<std::string, std::string>> flavours;
    std::string pasted;
  } cases[] = {
      {{{"public.utf8-plain-text", "plain"}, {"public.rtf", "{\\rtf1 rich}"}},
       "com.apple.TextEdit \"rich\""},
      {{{"public.rtf", "{\\rtf1 rich}"}, {"com.apple.flat-rtfd", rtfd}},
       "com.apple.TextEdit \"Flat text\""},
      {{{"public.file-url", "file:///tmp/x"}}, "com.apple.TextEdit nothing"},
      {{{"public.png", "not a picture"}}, "com.apple.TextEdit nothing"},
      {{}, "com.apple.TextEdit nothing"},
  };
  for (const auto& c : cases) {
    board->clearContents();
    for (const auto& [type, data] : c.flavours) board->setString(data, type);
    EXPECT_EQ(sim::pastedContentsDescription("com.apple.TextEdit"), c.pasted);
  }
  board->clearContents();
  auto image = Image::make({30, 20});
  image->draw([](GraphicsContext& gc) {
    gc.setColor(Color{1, 0, 0, 1});
    gc.fillRect({0, 0, 30, 20});
  });
  ASSERT_TRUE(writeImageToPasteboard(*board, *image));
  EXPECT_EQ(sim::pastedContentsDescription("com.apple.TextEdit"), "com.apple.TextEdit image 30x20");
}

TEST_F(SimPasteTest, TextEditMakesAnUntitledDocumentInFront) {
  AppleScriptRunner script(
      "tell application \"TextEdit\"\r  activate\r  make new document at the beginning of "
      "documents\rend tell\r");
  auto result = script.execute();
  EXPECT_FALSE(result.errorInfo);
  auto front = Workspace::shared().frontmostApplication();
  ASSERT_TRUE(front);
  auto windows = sim::SimWindowServer::shared().foreignWindowsOfProcessFrontToBack(
      front->processIdentifier());
  ASSERT_FALSE(windows.empty());
  EXPECT_EQ(windows.front().title, "Untitled");
  EXPECT_EQ(sim::SimEvents::shared().textsOfKind("document"),
            std::vector<std::string>{"com.apple.TextEdit \"Untitled\""});
  // Other applications make no documents.
  AppleScriptRunner finder("tell application \"System Events\" to make new document");
  EXPECT_TRUE(finder.execute().errorInfo);
}

}  // namespace
