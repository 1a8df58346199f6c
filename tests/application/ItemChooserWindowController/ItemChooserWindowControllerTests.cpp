// The item chooser: its geometry and stacking, keyboard moves with their
// wrap-around, the pointer's hit rectangles, the name label's clamps, and how
// a modal run ends (a choice, a cancel, switching away, an abort) with the
// completion called once, after the window closed, before runModal returns.
#include <gtest/gtest.h>

#include <optional>

#include "../AppFixture.h"
#include "Item/Item.h"
#include "ItemChooserWindowController/ItemChooserWindowController.h"
#include "platform/Application.h"
#include "platform/KeyCodes.h"
#include "platform/ProcessManager.h"
#include "platform/Workspace.h"

namespace item_chooser_window_controller_tests {

using namespace platform;
using platform::Application;

namespace {

// Flags word passed to keyEvent to mark Shift as held; the key table uses it with Tab and with
// Right arrow.
constexpr std::uint64_t kShift = 0x20000;

// Each test starts with a launched application that has one installed application. The helpers
// build a chooser whose completion records how often it ran and what it chose. It also records
// whether the window was still visible, and whether a modal session was still running, at that
// moment.
class ItemChooserTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // The bundle id installed here is the one later tests launch to bring another application to
    // the front.
    installApplication("com.example.mail", "Mail");
    launch();
    advance(7);  // the start-up notices go first
  }
  void TearDown() override {
    // The idle handler is cleared before the chooser and items are released, so the run loop keeps
    // nothing set during the test once these objects are gone.
    RunLoop::main().setIdleHandler(nullptr);
    chooser.reset();
    items.clear();
    AppTest::TearDown();
  }

  // Three 96 x 96 items named as given, and a chooser that records its ending.
  void make(std::vector<std::string> names = {"Selection", "Window", "Screen"}) {
    // make may be called again in one test; clearing items and reassigning chooser drops the
    // previous chooser and its items.
    items.clear();
    for (const auto& name : names) items.push_back(Item::itemWithFrame(Rect(), nullptr, name));
    chooser = ItemChooserWindowController::initWithTitle(
        "Capture", items, Size{96, 96}, [this](const std::shared_ptr<Item>& item) {
          ++completions;
          chosen = item;
          // The completion reads chooser, which is assigned only after initWithTitle returns, so
          // it relies on being called later, never from inside the constructor.
          windowVisibleAtCompletion = chooser->window()->isVisible();
          modalAtCompletion = Application::shared().isRunningModal();
        });
  }
  // Shown and taking keys and pointer moves, without a modal run.
  void show() {
    // Making the window key and its content view first responder lets keyDown and posted pointer
    // moves reach the chooser without runModal.
    auto window = chooser->window();
    window->makeKeyAndOrderFront();
    window->makeFirstResponder(window->contentView());
  }
  static Event keyEvent(std::uint16_t code, std::uint64_t flags = 0) {
    // A bare key-down; every field but type, keyCode and flags keeps its default.
    Event event;
    event.type = kEventKeyDown;
    event.keyCode = code;
    event.flags = flags;
    return event;
  }
  // Maps the selection to its place in items: nullopt for none and -1 for an item outside this
  // list. Comparisons with the case tables can then tell all three apart.
  std::optional<long> selectedIndex() const {
    auto item = chooser->selectedItem();
    if (!item) return std::nullopt;
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i] == item) return static_cast<long>(i);
    return -1;
  }
  // A point of the background (flipped, y down) as a global point.
  Point globalPointInBackground(double x, double y) const {
    const Rect frame = chooser->window()->frame();
    // Flips y against the background's height: with a height of 144, y 50 becomes frame.minY() +
    // 94. x is added to the window's minX, which matches because the background sits at the
    // content view's origin (0, 0).
    return {frame.minX() + x, frame.minY() + (chooser->backgroundView()->frame().height() - y)};
  }

  std::vector<std::shared_ptr<Item>> items;
  std::shared_ptr<ItemChooserWindowController> chooser;
  int completions = 0;
  std::shared_ptr<Item> chosen;
  // Starts true, so a completion that never runs leaves it true and fails the checks that expect
  // false.
  bool windowVisibleAtCompletion = true;
  // Starts false, so it reads true only when the completion actually saw a modal session.
  bool modalAtCompletion = false;
};

// Three 96-wide items plus 24 of margin on each side give 24 + 288 + 24 = 336 wide and 24 + 96 +
// 24 = 144 high. The window is 22 taller than the background, which sits at y 0.
TEST_F(ItemChooserTest, ThreeItemsMakeA336By144PanelUnderATitleBarsHeight) {
  // Set before make so the background takes this colour, checked against the background's colour
  // below.
  quorvant->settings()->setTabRowColor(Color{0.1, 0.2, 0.3, 0.6});
  make();
  auto window = chooser->window();
  EXPECT_EQ(window->frame().size, (Size{336, 166}));
  EXPECT_FALSE(window->isOpaque());
  EXPECT_FALSE(window->hasShadow());
  EXPECT_EQ(window->backgroundColor(), Color::clear());
  EXPECT_TRUE(window->acceptsMouseMovedEvents());
  EXPECT_TRUE(window->canBecomeKeyWindow());
  EXPECT_EQ(window->styleMask(), kBorderlessWindowMask);
  // Centred across the screen.
  EXPECT_NEAR(window->frame().midX(), 720, 1);

  auto background = chooser->backgroundView();
  EXPECT_EQ(background->frame(), Rect(0, 0, 336, 144));
  EXPECT_EQ(background->superview(), window->contentView());
  EXPECT_DOUBLE_EQ(background->cornerRadius(), 25);
  EXPECT_EQ(background->backgroundColor(), (Color{0.1, 0.2, 0.3, 0.6}));
  EXPECT_FALSE(background->renderBorder());

  // Item i sits at x = 24 + 96 i (24, 120, 216), 24 up from the bottom, and its index matches its
  // place in the list.
  const double xs[] = {24, 120, 216};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(items[i]->view()->frame(), Rect(xs[i], 24, 96, 96)) << i;
    EXPECT_EQ(items[i]->index(), static_cast<std::int64_t>(i));
  }

  auto title = chooser->titleView();
  EXPECT_EQ(title->text(), "Capture");
  EXPECT_TRUE(title->shadowed());
  EXPECT_FALSE(title->renderBackground());
  ASSERT_GT(title->textWidth(), 0);
  // The origin centres the text on the background's midline, 336 / 2 = 168. The frame is 30 wider
  // than the text, so the extra width lies to the right of the text only.
  EXPECT_EQ(title->frame(),
            Rect(168 - title->textWidth() / 2, 3, title->textWidth() + 30, title->textHeight()));

  // Bottom to top: name label, halo, title, items.
  const std::vector<std::shared_ptr<View>> stacked{chooser->selectedItemLabel(),
                                                   chooser->selectedItemHalo(),
                                                   title,
                                                   items[0]->view(),
                                                   items[1]->view(),
                                                   items[2]->view()};
  EXPECT_EQ(background->subviews(), stacked);

  auto halo = chooser->selectedItemHalo();
  auto label = chooser->selectedItemLabel();
  // Nothing is selected after make, so halo and label both start hidden.
  EXPECT_TRUE(halo->isHidden());
  EXPECT_TRUE(label->isHidden());
  EXPECT_EQ(chooser->selectedItem(), nullptr);
  EXPECT_DOUBLE_EQ(halo->cornerRadius(), 10);
  EXPECT_EQ(halo->backgroundColor(), (Color{0, 0, 0, 0.5}));
  EXPECT_TRUE(halo->renderBorder());
  EXPECT_DOUBLE_EQ(halo->borderWidth(), 3);
  EXPECT_EQ(halo->borderColor(), Color::white());
  EXPECT_DOUBLE_EQ(label->cornerRadius(), 10);
  EXPECT_EQ(label->backgroundColor(), (Color{0, 0, 0, 0.5}));
  EXPECT_FALSE(label->renderBorder());
  EXPECT_TRUE(label->shadowed());
  EXPECT_DOUBLE_EQ(label->font().pointSize(), 14);
}

// Each case sets a start selection, sends one key and checks the result. From none, Right and Tab
// pick the first item, while Left and Shift-Tab pick the last. At either end the move wraps. Keys
// outside the table's moves leave the selection as it was and never end the chooser.
TEST_F(ItemChooserTest, KeysMoveTheSelectionWithWrapAroundAndSwallowTheRest) {
  struct Case {
    std::optional<long> from;
    std::uint16_t key;
    std::uint64_t flags;
    std::optional<long> to;
  };
  const Case cases[] = {
      {std::nullopt, kVK_RightArrow, 0, 0},
      {std::nullopt, kVK_Tab, 0, 0},
      {std::nullopt, kVK_LeftArrow, 0, 2},
      {std::nullopt, kVK_Tab, kShift, 2},
      {0, kVK_RightArrow, 0, 1},
      {1, kVK_Tab, 0, 2},
      {2, kVK_RightArrow, 0, 0},
      {2, kVK_Tab, 0, 0},
      {2, kVK_LeftArrow, 0, 1},
      {1, kVK_Tab, kShift, 0},
      {0, kVK_LeftArrow, 0, 2},
      {0, kVK_Tab, kShift, 2},
      {1, kVK_RightArrow, kShift, 2},  // Shift turns only Tab around
      {1, kVK_ANSI_A, 0, 1},
      {1, kVK_DownArrow, 0, 1},
      {1, kVK_UpArrow, 0, 1},
      {1, kVK_Space, 0, 1},
      {std::nullopt, kVK_Delete, 0, std::nullopt},
  };
  make();
  show();
  for (const auto& c : cases) {
    // Resetting the start selection before every key keeps the cases independent of one another.
    chooser->setSelectedItem(c.from ? items[*c.from] : nullptr, 2);
    chooser->keyDown(keyEvent(c.key, c.flags));
    EXPECT_EQ(selectedIndex(), c.to)
        << "from " << c.from.value_or(-9) << " key " << c.key << " flags " << c.flags;
  }
  // No key in the table ends the chooser: the completion never ran and the window is still up.
  EXPECT_EQ(completions, 0);
  EXPECT_TRUE(chooser->window()->isVisible());
}

// Return and keypad Enter choose the selection, and Escape ends with none. Return with nothing
// selected also ends with none.
TEST_F(ItemChooserTest, ReturnEnterAndEscapeEndTheChooser) {
  struct Case {
    std::optional<long> selected;
    std::uint16_t key;
    std::optional<long> chosen;
  };
  const Case cases[] = {
      {1, kVK_Return, 1},
      {2, kVK_ANSI_KeypadEnter, 2},
      {1, kVK_Escape, std::nullopt},
      {std::nullopt, kVK_Return, std::nullopt},  // as a cancel
  };
  for (const auto& c : cases) {
    // A fresh chooser per case, since each one ends only once.
    make();
    show();
    completions = 0;
    if (c.selected) chooser->setSelectedItem(items[*c.selected], 2);
    chooser->keyDown(keyEvent(c.key));
    chooser->keyDown(keyEvent(kVK_Escape));  // ended already: nothing more
    EXPECT_EQ(completions, 1) << c.key;
    EXPECT_EQ(chosen, c.chosen ? items[*c.chosen] : nullptr) << c.key;
    // The window was already hidden when the completion ran.
    EXPECT_FALSE(windowVisibleAtCompletion) << c.key;
    EXPECT_FALSE(chooser->window()->isVisible());
  }
}

TEST_F(ItemChooserTest, ThePointerSelectsByHitRectanglesWhereTheLaterItemWins) {
  make();
  show();
  struct Case {
    double x, y;
    std::optional<long> selected;
  };
  // Item i's rectangle: x from 24 + 96 i - 12, 144 wide (36 past its view); y 24 up to 120.
  const Case cases[] = {
      {11.5, 50, std::nullopt},
      {12, 50, 0},
      {107.5, 50, 0},
      {108, 50, 1},
      {155.5, 50, 1},
      {203.5, 50, 1},
      {204, 50, 2},
      {330, 50, 2},
      {347.5, 50, 2},
      {348, 50, std::nullopt},
      {100, 24, 0},
      {100, 23.5, std::nullopt},
      {100, 119.5, 0},
      {100, 120, std::nullopt},
  };
  // Item 0 spans x 12 to 156, item 1 spans 108 to 252 and item 2 spans 204 to 348; left edges are
  // included, right edges are not. So x 108 and 155.5 fall in both 0 and 1 and select 1, while 204
  // selects 2. y counts from 24 up to, but not including, 120.
  for (const auto& c : cases) {
    sim::SimInput::shared().postMouseMove(globalPointInBackground(c.x, c.y));
    EXPECT_EQ(selectedIndex(), c.selected) << c.x << ", " << c.y;
    // Halo and label show exactly when something is selected, and the halo takes the chosen item's
    // view frame.
    EXPECT_EQ(chooser->selectedItemHalo()->isHidden(), !c.selected) << c.x << ", " << c.y;
    EXPECT_EQ(chooser->selectedItemLabel()->isHidden(), !c.selected) << c.x << ", " << c.y;
    if (c.selected)
      EXPECT_EQ(chooser->selectedItemHalo()->frame(), items[*c.selected]->view()->frame());
  }
  // Off the window altogether: the key window still hears it, and clears.
  sim::SimInput::shared().postMouseMove(globalPointInBackground(150, 50));
  EXPECT_EQ(selectedIndex(), 1);
  sim::SimInput::shared().postMouseMove({5, 5});
  EXPECT_EQ(selectedIndex(), std::nullopt);
  // A click with nothing selected does nothing; with a selection it chooses.
  sim::SimInput::shared().postClick(globalPointInBackground(5, 5), false);
  EXPECT_EQ(completions, 0);
  // x 250 lies in both item 1's and item 2's rectangles; the later item wins, so the click chooses
  // item 2.
  sim::SimInput::shared().postMouseMove(globalPointInBackground(250, 60));
  sim::SimInput::shared().postClick(globalPointInBackground(250, 60), false);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(chosen, items[2]);
}

TEST_F(ItemChooserTest, TheNameLabelIsCentredUnderItsItemAndKeptInside) {
  make({"A", std::string(24, 'W'), std::string(80, 'M'), "Screen Shot Of The Whole Screen"});
  show();
  // Four items make the background 24 + 4 × 96 + 24 = 432 wide.
  const double backgroundWidth = 48 + 4 * 96;
  ASSERT_EQ(chooser->backgroundView()->frame().width(), backgroundWidth);
  auto label = chooser->selectedItemLabel();
  // Each selection puts the item's name in the label and returns the label's frame. The label is
  // text width + 20 wide and 19 high, at y 144 - 22 = 122.
  auto frameFor = [&](long index) {
    chooser->setSelectedItem(items[index], 2);
    EXPECT_EQ(label->text(), *items[index]->name());
    return label->frame();
  };
  // Centred under the first item.
  Rect frame = frameFor(0);
  double w = label->textWidth() + 20;
  // Item 0's centre is 24 + 48 = 72, so the label starts at 72 - w / 2.
  EXPECT_EQ(frame, Rect(24 + 48 - w / 2, 144 - 22, w, 19));
  // Too far left: held at 15.
  frame = frameFor(1);
  w = label->textWidth() + 20;
  // Item 1's centre is 120 + 48 = 168; for a wide enough name, 168 - w / 2 falls below 15, so the
  // left edge is held at 15.
  ASSERT_LT(120 + 48 - w / 2, 15);
  ASSERT_LT(15 + w, backgroundWidth - 15);
  EXPECT_EQ(frame, Rect(15, 122, w, 19));
  // Wider than the background less 30: the right rule wins, left of 15.
  frame = frameFor(2);
  w = label->textWidth() + 20;
  ASSERT_GT(w, backgroundWidth - 30);
  // The left clamp is overridden by the right one, so the right edge lands on 432 - 15 = 417 and
  // the left edge goes under 15.
  EXPECT_DOUBLE_EQ(frame.maxX(), backgroundWidth - 15);
  EXPECT_LT(frame.minX(), 15);
  EXPECT_DOUBLE_EQ(frame.width(), w);
  // Too far right: its right edge 15 inside the background.
  frame = frameFor(3);
  w = label->textWidth() + 20;
  // Item 3's centre is 312 + 48 = 360; the label would run past 417, so it is moved left to end
  // there.
  ASSERT_GT(312 + 48 + w / 2, backgroundWidth - 15);
  ASSERT_GT(backgroundWidth - 15 - w, 15);
  EXPECT_EQ(frame, Rect(backgroundWidth - 15 - w, 122, w, 19));
  // Reselecting the same item changes nothing; none hides both.
  chooser->setSelectedItem(items[3], 2);
  EXPECT_FALSE(label->isHidden());
  chooser->setSelectedItem(nullptr, 2);
  EXPECT_TRUE(label->isHidden());
  EXPECT_TRUE(chooser->selectedItemHalo()->isHidden());
}

// ---------------------------------------------------------------- modal runs

TEST_F(ItemChooserTest, ARunTakesKeysFromTheDesktopAndEndsWithTheChoice) {
  // Set before make, so the window's blur radius reads 31 while the run is up.
  quorvant->settings()->setBackdropBlurPercent(31);
  make();
  bool shownAsKey = false;
  long long interaction = -1;
  double blur = -1;
  WindowLevel level = -1;
  // The steps handed to play run while runModal is spinning. The first one records the window's
  // state mid-run. The keys then go Right to item 0, Shift-Tab back to item 2, Tab wrapping to
  // item 0, and Return to choose it.
  play({
      [&] {
        auto window = chooser->window();
        shownAsKey = window->isVisible() && window->isKeyWindow();
        interaction = delegate->userInteractionLevel();
        blur = window->backgroundBlurRadius();
        level = window->level();
        key(kVK_RightArrow);
      },
      [&] {
        sim::SimInput::shared().postKey(kVK_Shift, true);
        key(kVK_Tab);  // back from the first: the last
        sim::SimInput::shared().postKey(kVK_Shift, false);
      },
      [&] { key(kVK_Tab); },  // and on to the first again
      [&] { key(kVK_Return); },
  });
  chooser->runModal();
  EXPECT_TRUE(shownAsKey);
  // The delegate's interaction level reads 1 during the run and is back to 0 once runModal
  // returns.
  EXPECT_EQ(interaction, 1);
  EXPECT_DOUBLE_EQ(blur, 31);
  EXPECT_EQ(level, kModalPanelWindowLevel);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(chosen, items[0]);
  EXPECT_FALSE(windowVisibleAtCompletion);
  EXPECT_TRUE(modalAtCompletion);  // still inside the session
  EXPECT_FALSE(Application::shared().isRunningModal());
  EXPECT_EQ(delegate->userInteractionLevel(), 0);
  // Run again, it ends at once without a second call.
  chooser->runModal();
  EXPECT_EQ(completions, 1);
}

// Launching the installed application while the run is up brings it to the front. The chooser then
// ends with none, and no error event is recorded.
TEST_F(ItemChooserTest, SwitchingToAnotherApplicationCancels) {
  make();
  std::optional<long> selectedBefore;
  play({
      [&] { key(kVK_LeftArrow); },
      [&] {
        selectedBefore = selectedIndex();
        ASSERT_TRUE(sim::SimWorkspace::shared().launch("com.example.mail").ok());
      },
  });
  chooser->runModal();
  EXPECT_TRUE(sim::SimEvents::shared().textsOfKind("error").empty());
  // Left arrow from no selection picked the last item before the switch.
  EXPECT_EQ(selectedBefore, 2);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(chosen, nullptr);
  EXPECT_FALSE(chooser->window()->isVisible());
  EXPECT_EQ(delegate->userInteractionLevel(), 0);
}

// abortModal ends the run from outside the chooser; the completion still runs once, with none,
// after the window is hidden.
TEST_F(ItemChooserTest, AnAbortedSessionEndsTheChooserOnceWithNone) {
  make();
  play({
      [&] { key(kVK_RightArrow); },
      [&] { Application::shared().abortModal(); },
  });
  chooser->runModal();
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(chosen, nullptr);
  EXPECT_FALSE(windowVisibleAtCompletion);
  EXPECT_FALSE(chooser->window()->isVisible());
  EXPECT_EQ(delegate->userInteractionLevel(), 0);

  // Ended by Escape and aborted in the same turn: still one call.
  make();
  completions = 0;
  // Escape ends the chooser and the abort arrives in the same step; the chooser still calls its
  // completion only once.
  play({[&] {
    key(kVK_Escape);
    Application::shared().abortModal();
  }});
  chooser->runModal();
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(chosen, nullptr);
}

// ---------------------------------------------------------------- presenting

TEST_F(ItemChooserTest, NoneOrOneItemIsAnsweredAtOnceWithoutAWindow) {
  auto only = Item::itemWithFrame(Rect(), nullptr, std::string("Only"));
  const std::size_t windowsBefore = Window::orderedWindows().size();
  int calls = 0;
  // Starts as the item itself, so a null answer proves the completion assigned it.
  std::shared_ptr<Item> answer = only;
  quorvant->presentItemChooserWithTitle("Capture", {}, Size{96, 96},
                                        [&](const std::shared_ptr<Item>& item) {
                                          ++calls;
                                          answer = item;
                                        });
  // With no items, presentItemChooserWithTitle calls the completion with null before returning.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(answer, nullptr);
  quorvant->presentItemChooserWithTitle("Capture", {only}, Size{96, 96},
                                        [&](const std::shared_ptr<Item>& item) {
                                          ++calls;
                                          answer = item;
                                        });
  EXPECT_EQ(calls, 2);
  // With one item it answers that item, keeps no chooser, opens no window and leaves the
  // interaction level at 0.
  EXPECT_EQ(answer, only);
  EXPECT_EQ(quorvant->itemChooser(), nullptr);
  EXPECT_EQ(Window::orderedWindows().size(), windowsBefore);
  EXPECT_EQ(delegate->userInteractionLevel(), 0);
  // No completion given: nothing to call, nothing breaks.
  quorvant->presentItemChooserWithTitle("Capture", {only}, Size{96, 96}, nullptr);
}

TEST_F(ItemChooserTest, AfterTheChooserTheMenuBarOwnerIsActivatedAgainEvenOnCancel) {
  // The installed application is made frontmost before presenting, so the test can see it lose and
  // regain the front.
  ASSERT_TRUE(sim::SimWorkspace::shared().launch("com.example.mail").ok());
  ASSERT_EQ(Workspace::shared().frontmostApplication()->bundleIdentifier(), "com.example.mail");
  make();
  std::string frontWhileUp;
  // Queued before presenting; presentItemChooserWithTitle runs the modal session itself, so Escape
  // arrives during that call and the completion has run by the time it returns.
  play({
      [&] {
        frontWhileUp = Workspace::shared().frontmostApplication()->bundleIdentifier();
        key(kVK_Escape);
      },
  });
  int calls = 0;
  bool frontAtCompletion = true;
  quorvant->presentItemChooserWithTitle(
      "Capture", items, Size{96, 96}, [&](const std::shared_ptr<Item>& item) {
        ++calls;
        chosen = item;
        frontAtCompletion =
            Workspace::shared().frontmostApplication()->bundleIdentifier() == "com.example.mail";
      });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(chosen, nullptr);
  EXPECT_NE(frontWhileUp, "com.example.mail");
  // At completion the application is not yet frontmost again; it is frontmost only after
  // presentItemChooserWithTitle returns.
  EXPECT_FALSE(frontAtCompletion);
  EXPECT_EQ(Workspace::shared().frontmostApplication()->bundleIdentifier(), "com.example.mail");
  // Kept until the next presentation.
  auto kept = quorvant->itemChooser();
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->items(), items);
  // The kept chooser holds the same items and reports that it has ended.
  EXPECT_TRUE(kept->hasEnded());
}

}  // namespace

}  // namespace item_chooser_window_controller_tests
