// A window item's large snapshot on a very wide screen, the explanation of a
// placeholder icon, and the broadcast that follows bringing a window forward.
#include <gtest/gtest.h>

#include "HostView/HostView.h"
#include "Item/ItemView.h"
#include "Item/Applications/WindowItem.h"
#include "WindowManager/Window.h"
#include "application/AppFixture.h"
#include "application/Item/ItemFixture.h"
#include "maker-common/Notifications.h"
#include "platform/RunLoop.h"
#include "platform/sim/SimAlerts.h"
#include "platform/sim/SimInput.h"

namespace window_item_pop_up_tests {

using platform::sim::SimWorkspace;

namespace {

// Adds a simulated window for an application that must already be running, since the first running
// instance is taken. It then builds a Window record that points to it by process identifier and
// window number. The number is also written to *number when a pointer is given.
std::shared_ptr<::Window> windowRecord(const std::string& id, const std::string& title,
                                       platform::Rect frame, long* number = nullptr) {
  long made = *SimWorkspace::shared().addWindow(id, title, frame);
  if (number) *number = made;
  auto owner = platform::RunningApplication::runningApplicationsWithBundleIdentifier(id)[0];
  auto w = ::Window::window();
  w->setWindowReference(
      platform::AXElement(platform::AXElement::Kind::Window, owner->processIdentifier(), made));
  w->setOwningApplication(owner);
  w->setTitle(title);
  return w;
}

// One 5000 by 1400 screen, wide enough that only a cap could keep a 2400-point window's snapshot
// narrower than the window.
class WideScreenWindowItemTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    platform::sim::SimScreens::shared().setScreens({platform::Rect(0, 0, 5000, 1400)});
    installApplication("com.example.a", "Alpha");
    (void)SimWorkspace::shared().launch("com.example.a");
  }
};

// The window is 2400 by 600, a 4:1 ratio. A 1200-point cap therefore gives about 1200 by 300:
// width within one point below 1200 and height about a quarter of it.
TEST_F(WideScreenWindowItemTest, ThePopUpSnapshotIsAtMostTwelveHundredPointsWide) {
  launch();
  auto window = windowRecord("com.example.a", "Wide", platform::Rect(100, 100, 2400, 600));
  auto item = WindowItem::itemWithFrame(platform::Rect(0, 0, 64, 64), window);
  ASSERT_TRUE(item && item->view());
  auto host = delegate->hostView();
  ASSERT_TRUE(host);
  // Guards the premise: with 90% of the host's width above 2400, the width limit comes from the
  // cap, not from the host.
  ASSERT_GT(host->bounds().width() * 0.9, 2400);  // room for the whole window but for the cap
  host->addSubview(item->view());
  auto image = item->getPopUpImage();
  item->view()->removeFromSuperview();
  ASSERT_TRUE(image);
  EXPECT_LE(image->size().width, 1200);
  EXPECT_GE(image->size().width, 1199);
  EXPECT_NEAR(image->size().height, image->size().width / 4, 1);
}

class WindowItemNoticesTest : public ItemTest {
 protected:
  void SetUp() override {
    ItemTest::SetUp();
    installApplication("com.example.a", "Alpha");
    installApplication("com.apple.finder", "Finder");
    (void)SimWorkspace::shared().launch("com.example.a");
    (void)SimWorkspace::shared().launch("com.apple.finder");
  }
};

TEST_F(WindowItemNoticesTest, WhyNoIconExplainsPlaceholdersInFourParagraphs) {
  long number = 0;
  auto window = windowRecord("com.example.a", "Doc", platform::Rect(100, 100, 400, 300), &number);
  // Minimized before the item exists, so becoming visible can only give the placeholder icon.
  ASSERT_TRUE(platform::sim::SimWindowServer::shared().setWindowMinimized(number, true));
  auto item = WindowItem::itemWithFrame(kFrame, window);
  item->becameVisible();
  ASSERT_TRUE(item->hasDefaultIcon());
  std::shared_ptr<platform::MenuItem> why;
  for (const auto& entry : item->configureMenuItems())
    if (!entry->isSeparatorItem() && entry->title() == "Why no Icon?") why = entry;
  ASSERT_TRUE(why && why->action());
  std::string message, informative;
  std::vector<std::string> buttons;
  double accessoryWidth = 0;
  // Queued before the action runs, because the action does not return until the alert is answered.
  // The block copies the alert's texts, then answers OK.
  platform::RunLoop::main().enqueue([&] {
    auto alerts = platform::sim::SimAlerts::shared().runningAlerts();
    // If there is not exactly one alert, the fields stay empty and the expectations below fail.
    if (alerts.size() != 1u) return;
    message = alerts[0]->messageText();
    informative = alerts[0]->informativeText();
    buttons = alerts[0]->buttonTitles();
    if (auto accessory = alerts[0]->accessoryView()) accessoryWidth = accessory->frame().width();
    platform::sim::SimInput::shared().queueAnswer("OK");
  });
  why->action()(why);
  EXPECT_EQ(message, "Windows without Icons");
  EXPECT_EQ(buttons, std::vector<std::string>{"OK"});
  EXPECT_EQ(accessoryWidth, 500);
  // The four paragraphs are separated by pairs of carriage returns.
  EXPECT_EQ(informative,
            "Sometimes Quorvant may display placeholder icons for some application Windows.\r\r"
            "When a Window is minimized -- or its owning application is hidden -- the Mac "
            "Operating System releases the memory that the window uses for displaying its "
            "contents.\r\r"
            "Since the Window's visual representation has been released, Quorvant can not create "
            "an icon (or a Preview Image) of the Window.\r\r"
            "Once the Window is displayed on screen, Quorvant will be able to create an icon and "
            "a preview of the Window.");
}

// Records each window reported as selected, in the order the notices arrive.
class SelectionReceiver : public NotificationReceiver,
                          public WindowWasSelectedReceiver<std::shared_ptr<::Window>> {
 public:
  void noteThatWindowWasSelected(const std::shared_ptr<::Window>& window) override {
    selected.push_back(window);
  }
  std::vector<std::shared_ptr<::Window>> selected;
};

// The other application is activated first so that the switch to the window's owner can be seen.
// The owner comes forward at once, but the selection notice comes later: none at 0.09 seconds,
// exactly one at 0.11.
TEST_F(WindowItemNoticesTest, BringingAWindowForwardTellsOfItsSelectionATenthLater) {
  auto receiver = std::make_shared<SelectionReceiver>();
  wantsNotifications(receiver, true);
  auto window = windowRecord("com.example.a", "Doc", platform::Rect(100, 100, 400, 300));
  ASSERT_TRUE(SimWorkspace::shared().activate("com.apple.finder"));
  window->bringToFront();
  settle();
  EXPECT_EQ(platform::Workspace::shared().frontmostApplication()->bundleIdentifier(),
            "com.example.a");
  EXPECT_TRUE(receiver->selected.empty());
  advance(0.09);
  settle();
  EXPECT_TRUE(receiver->selected.empty());
  advance(0.02);
  settle();
  ASSERT_EQ(receiver->selected.size(), 1u);
  EXPECT_EQ(receiver->selected[0], window);
  wantsNotifications(receiver, false);
}

}  // namespace

}  // namespace window_item_pop_up_tests
