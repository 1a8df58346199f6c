// The editable text view as a dialog's keyboard meets it (typed text, Return,
// Delete, the keys it hands on) and the scroll view over a taller document.
#include <string>
#include <vector>

#include "platform/Application.h"
#include "platform/Button.h"
#include "platform/KeyCodes.h"
#include "platform/ScrollView.h"
#include "platform/TextView.h"
#include "platform/Window.h"
#include "support/SimDesktopTest.h"

namespace text_and_scroll_view_tests {

using namespace platform;

namespace {

// A content view that notes the keys its subviews hand on.
class KeyNotingView : public View {
 public:
  using View::View;
  void keyDown(const Event& event) override { keys.push_back(event.keyCode); }
  std::vector<std::uint16_t> keys;
};

class TextAndScrollViewTest : public SimDesktopTest {
 protected:
  void SetUp() override {
    SimDesktopTest::SetUp();
    window = Window::make(Rect(200, 300, 300, 200), kTitledWindowMask);
    content = std::make_shared<KeyNotingView>(Rect(0, 0, 300, 200));
    window->setContentView(content);
    text = std::make_shared<TextView>(Rect(10, 10, 280, 120));
    content->addSubview(text);
  }
  // A key down as the window server hands it to the key window.
  void press(std::uint16_t code) {
    Event event;
    event.type = kEventKeyDown;
    event.keyCode = code;
    window->sendEvent(event);
  }
  std::shared_ptr<Window> window;
  std::shared_ptr<KeyNotingView> content;
  std::shared_ptr<TextView> text;
};

TEST_F(TextAndScrollViewTest, AnEditableTextViewTakesTextReturnAndDeleteAndHandsOnOtherKeys) {
  EXPECT_FALSE(window->makeFirstResponder(text)) << "a view that only draws takes no keys";
  text->insertText("x");
  EXPECT_EQ(text->string(), "");

  text->setEditable(true);
  window->makeKeyAndOrderFront();
  ASSERT_TRUE(window->makeFirstResponder(text));
  text->insertText("Dear");
  press(kVK_Return);
  text->insertText("Zo\xC3\xAB");  // a two-byte last character
  press(kVK_Delete);
  EXPECT_EQ(text->string(), "Dear\nZo");
  for (std::uint16_t code : {kVK_ANSI_KeypadEnter, kVK_Escape, kVK_ANSI_A, kVK_Tab}) press(code);
  EXPECT_EQ(content->keys, (std::vector<std::uint16_t>{kVK_ANSI_KeypadEnter, kVK_Escape,
                                                       kVK_ANSI_A, kVK_Tab}));
  EXPECT_EQ(text->string(), "Dear\nZo");

  // Delete on an empty view, then typing takes the last character's font.
  text->setString("");
  press(kVK_Delete);
  EXPECT_EQ(text->string(), "");
  AttributedString styled;
  styled.append("Bold", Font::boldSystemFontOfSize(20));
  text->setTextStorage(styled);
  text->insertText("er");
  EXPECT_EQ(text->string(), "Bolder");
  ASSERT_TRUE(text->textStorage().fontAt(5));
  EXPECT_EQ(text->textStorage().fontAt(5)->pointSize(), 20);
}

TEST_F(TextAndScrollViewTest, AScrollViewShowsTheDocumentFromTheTopAndScrollsWithinIt) {
  auto scroll = std::make_shared<ScrollView>(Rect(0, 0, 200, 100));
  content->addSubview(scroll);
  auto document = std::make_shared<View>(Rect(0, 0, 199, 360));
  scroll->setDocumentView(document);
  const Rect shown = scroll->documentVisibleRect();
  EXPECT_EQ(shown.origin, (Point{0, 0}));
  EXPECT_EQ(shown.size, (Size{200, 100}));

  struct Case {
    double to;
    double top;
  };
  for (const Case c : {Case{50, 50}, Case{500, 260}, Case{-20, 0}}) {
    scroll->scrollToY(c.to);
    EXPECT_EQ(scroll->documentVisibleRect().minY(), c.top) << c.to;
  }
  // A rectangle below the visible part comes up to its bottom edge, one
  // above it down to its top edge; one in view moves nothing.
  scroll->scrollRectToVisible(Rect(0, 180, 10, 36));
  EXPECT_EQ(scroll->documentVisibleRect().minY(), 116);
  scroll->scrollRectToVisible(Rect(0, 150, 10, 36));
  EXPECT_EQ(scroll->documentVisibleRect().minY(), 116);
  scroll->scrollRectToVisible(Rect(0, 72, 10, 36));
  EXPECT_EQ(scroll->documentVisibleRect().minY(), 72);

  // The wheel: a positive delta shows what lies above.
  Event wheel;
  wheel.type = kEventScrollWheel;
  wheel.scrollDeltaY = 2;
  scroll->scrollWheel(wheel);
  EXPECT_EQ(scroll->documentVisibleRect().minY(), 72 - 2 * ScrollView::kLineScroll);

  // A document that shrinks pulls the offset back inside it.
  document->setFrameSize({199, 120});
  scroll->reflectScrolledDocument();
  EXPECT_EQ(scroll->documentVisibleRect().minY(), 20);
  // A click lands on the document where it shows.
  auto hit = scroll->hitTest({100, 50});
  EXPECT_EQ(hit, document);
}

}  // namespace

}  // namespace text_and_scroll_view_tests
