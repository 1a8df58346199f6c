// Other applications paste what the general pasteboard holds when they get
// Command-V, from the keyboard or from a script, and keep the text they get
// at a caret; TextEdit makes new documents.
#include "platform/AppleScriptRunner.h"
#include "platform/Application.h"
#include "platform/FlatRtfd.h"
#include "platform/GraphicsContext.h"
#include "platform/Image.h"
#include "platform/KeyCodes.h"
#include "platform/Pasteboard.h"
#include "platform/PasteboardWriters.h"
#include "platform/Workspace.h"
#include "platform/EventTap.h"
#include "platform/RunLoop.h"
#include "platform/sim/SimAppTexts.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimEventPipeline.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimInput.h"
#include "platform/sim/SimPaste.h"
#include "platform/sim/SimWindowServer.h"
#include "platform/sim/SimWorkspace.h"
#include "support/TestEnvironment.h"

namespace sim_paste_tests {

using namespace platform;

namespace {

// TextEdit is installed, launched and activated with workspace notifications off, so each test
// starts with it frontmost, a cleared pasteboard and no recorded events.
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
    // Notifications are off only around the launch and activation and come back on before the test
    // body.
    ws.setNotificationsSuppressed(false);
    ws.setAccessibilityTrusted(true);
    Pasteboard::general()->clearContents();
    // Clearing last drops any events the set-up itself recorded.
    sim::SimEvents::shared().clear();
  }
  void TearDown() override {
    sim::SimEventPipeline::shared().reset();
    sim::SimInput::shared().reset();
    sim::resetDesktop();
    QuorvantTest::TearDown();
  }
  // Each entry holds the pasting application's bundle identifier followed by a description of what
  // it pasted.
  static std::vector<std::string> pastes() {
    return sim::SimEvents::shared().textsOfKind("paste");
  }
  // V goes down and up while Command is held, then Command is released.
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
  // Lets the posted keys be delivered before the recorded pastes are read.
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
  // Neither V alone nor Command-Shift-V added a paste, so the count stays at the single earlier
  // paste.
  EXPECT_EQ(pastes().size(), 1u);

  // Script lines are separated by carriage returns; key code 9 with Command pastes, while the
  // plain key code 9 in the second script adds nothing, which leaves two pastes: the keyboard one
  // and the scripted one.
  AppleScriptRunner script(
      "tell application \"System Events\"\r  key code 9 using command down\rend tell");
  EXPECT_FALSE(script.execute().errorInfo);
  AppleScriptRunner other("tell application \"System Events\" to key code 9");
  EXPECT_FALSE(other.execute().errorInfo);
  EXPECT_EQ(pastes(), (std::vector<std::string>{"com.apple.TextEdit \"Hello\"",
                                                "com.apple.TextEdit \"Hello\""}));
}

// The description of a paste is chosen by flavour: in these cases the richer text flavour wins
// over the plainer one, while file URLs, undecodable picture data and an empty pasteboard give
// `nothing`.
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
    // Clearing before each case keeps flavours from the previous case off the pasteboard.
    board->clearContents();
    for (const auto& [type, data] : c.flavours) board->setString(data, type);
    EXPECT_EQ(sim::pastedContentsDescription("com.apple.TextEdit"), c.pasted);
  }
  board->clearContents();
  // The drawn red 30 by 20 image is described only by its size.
  auto image = Image::make({30, 20});
  image->draw([](GraphicsContext& gc) {
    gc.setColor(Color{1, 0, 0, 1});
    gc.fillRect({0, 0, 30, 20});
  });
  ASSERT_TRUE(writeImageToPasteboard(*board, *image));
  EXPECT_EQ(sim::pastedContentsDescription("com.apple.TextEdit"), "com.apple.TextEdit image 30x20");
}

TEST_F(SimPasteTest, TypedControlCharactersEditAtTheCaret) {
  // A carriage return becomes a line feed, 0x08 deletes before the caret, and 0x1c to 0x1f move
  // the caret left, right, up and down. The first Delete case splits its literal because `\x08a`
  // would be read as one hex escape. In `abc\rde` the caret ends at column 2 of line two; Up keeps
  // column 2, so X lands after `ab`.
  const struct {
    std::string typed, kept;
  } cases[] = {
      {"ab\rcd", "ab\ncd"},
      {"abc\x08", "ab"},
      {"\x08" "a", "a"},                     // nothing before the caret
      {"abc\x1c\x1cX", "aXbc"},            // Left twice
      {"ab\x1c\x1d\x1dX", "abX"},         // Right stops at the end
      {"abc\rde\x1eX", "abXc\nde"},        // Up keeps the column
      {"a\rbcd\x1eX", "aX\nbcd"},          // ... or ends a shorter line
      {"ab\x1eX", "Xab"},                   // Up on the first line: its start
      {"ab\rcd\x1c\x1c\x1c\x1c\x1c\x1fX", "ab\nXcd"},
      {"ab\x1fX", "abX"},                   // Down on the last line: its end
      {"a\tb\x1b\nc\x7f\x01", "abc"},    // other control characters: nothing
      {"\xc3\xa9\x08x", "x"},              // Delete takes a whole character
      {"a\xc3\xa9\x1cX", "aX\xc3\xa9"},
  };
  for (const auto& c : cases) {
    // Each case starts from empty text with the caret at the start.
    sim::SimAppTexts::shared().reset();
    sim::SimAppTexts::shared().typeCharacters("com.apple.TextEdit", c.typed);
    // The typed text is escaped so its control characters are readable in a failure.
    EXPECT_EQ(sim::SimAppTexts::shared().text("com.apple.TextEdit"), c.kept)
        << sim::SimEvents::escape(c.typed);
  }
}

TEST_F(SimPasteTest, TheUsersTypingGoesKeyByKeyInOrderWithCharactersWithoutAKey) {
  // A tap served only by modal runs holds the keys back; the character
  // without a key waits its turn with them.
  std::vector<Event> seen;
  // Records every key-down event at the head of the tap chain and passes it on unchanged.
  auto tap = EventTap::create(EventTapLocation::HID, EventTapPlacement::HeadInsert,
                              EventTapOptions::Default, eventMaskBit(kEventKeyDown),
                              [&](EventType, const Event& e) -> std::optional<Event> {
                                seen.push_back(e);
                                return e;
                              });
  ASSERT_TRUE(tap);
  // The tap is added only in the modal panel mode, so the ordinary settle cannot service it and
  // the typed keys wait behind it.
  RunLoop::main().addSource(tap->runLoopSource(), kModalPanelRunLoopMode);
  sim::SimInput::shared().typeText("Hi \xc3\xa9!\n1");
  settle();
  // Nothing has arrived yet, not even the two-byte character, which has no key and queues with the
  // held keys.
  EXPECT_EQ(sim::SimAppTexts::shared().text("com.apple.TextEdit"), "");
  // Running the modal mode serves the tap, and everything is then delivered in typing order.
  RunLoop::main().runUntil(now() + 0.1, kModalPanelRunLoopMode);
  EXPECT_EQ(sim::SimAppTexts::shared().text("com.apple.TextEdit"), "Hi \xc3\xa9!\n1");
  // US codes, Shift for the shifted ones; the line feed is the Return key.
  std::vector<std::pair<std::uint16_t, bool>> keys;
  for (const auto& e : seen) keys.emplace_back(e.keyCode, (e.flags & kModifierShift) != 0);
  // Six key events for six of the seven characters: capital H and `!` come with Shift, the newline
  // is Return, and the two-byte character sends no key at all.
  EXPECT_EQ(keys, (std::vector<std::pair<std::uint16_t, bool>>{{kVK_ANSI_H, true},
                                                               {kVK_ANSI_I, false},
                                                               {kVK_Space, false},
                                                               {kVK_ANSI_1, true},
                                                               {kVK_Return, false},
                                                               {kVK_ANSI_1, false}}));
  // Shift is released once the shifted characters are typed.
  EXPECT_FALSE(sim::SimInput::shared().modifierFlags() & kModifierShift);
  // The printed line stays one line for the whole text.
  EXPECT_EQ(sim::SimEvents::shared().textsOfKind("type"),
            std::vector<std::string>{"com.apple.TextEdit \"Hi \xc3\xa9!\n1\""});
  // Destroying the tap lets the keys below reach the application directly.
  tap.reset();

  // Keys with Command or Control type nothing; Caps Lock shifts letters only.
  auto& input = sim::SimInput::shared();
  // Command-A and Control-A type nothing.
  for (std::uint16_t modifier : {kVK_Command, kVK_Control}) {
    input.postKey(modifier, true);
    input.postKey(kVK_ANSI_A, true);
    input.postKey(kVK_ANSI_A, false);
    input.postKey(modifier, false);
  }
  // With Caps Lock down, B types `B`, while 2 types `2` rather than its shifted character,
  // appending `B2`.
  input.postKey(kVK_CapsLock, true);
  for (std::uint16_t key : {kVK_ANSI_B, kVK_ANSI_2}) {
    input.postKey(key, true);
    input.postKey(key, false);
  }
  settle();
  EXPECT_EQ(sim::SimAppTexts::shared().text("com.apple.TextEdit"), "Hi \xc3\xa9!\n1B2");
}

// Traced: `ab`, a carriage return, shifted `CD`, Delete leaves `ab\nC`; Command-X and Control-A
// type nothing; Left puts the caret before C, Command-V pastes `P\nQ` there and Shift-S types S,
// giving `ab\nP\nQSC` with the caret after S at 7.
TEST_F(SimPasteTest, ScriptKeystrokesKeyCodesAndPastesEditAtTheCaret) {
  Pasteboard::general()->setString("P\nQ", kPasteboardTypeString);
  AppleScriptRunner script(
      "tell application \"System Events\"\r"
      "keystroke \"ab\"\r"
      "keystroke (ASCII character 13)\r"
      "keystroke \"cd\" using shift down\r"
      "key code 51\r"
      "keystroke \"x\" using command down\r"
      "key code 0 using {control down}\r"
      "key code 123\r"
      "key code 9 using command down\r"
      "key code 1 using {shift down}\r"
      "end tell");
  EXPECT_FALSE(script.execute().errorInfo);
  EXPECT_EQ(sim::SimAppTexts::shared().text("com.apple.TextEdit"), "ab\nP\nQSC");
  EXPECT_EQ(sim::SimAppTexts::shared().caret("com.apple.TextEdit"), 7u);
}

// TextEdit answers `make new document` with a frontmost window titled Untitled and records a
// document event; System Events is asked the same and returns an error.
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

}  // namespace sim_paste_tests
