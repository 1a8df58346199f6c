/*
 * Tests how items show pop-up views on the application's host view. Covered are display after an
 * item's own delay only while it stays selected, scaling of a pop-up too large for the host while
 * popUpContentSize keeps the size it was made at, renewal of a pop-up already showing, an
 * immediate snapshot for a window item, and cubbyhole previews that shrink to fit. SetUp launches
 * the app and advances the simulated clock one second. Time moves only through advance(), so each
 * test can check a delay just before and just after it ends.
 */
#include <gtest/gtest.h>

#include "HostView/HostView.h"
#include "Item/Clipboard/CubbyholeItem.h"
#include "Item/Item.h"
#include "Item/Applications/WindowItem.h"
#include "Views/RoundedRectangleView.h"
#include "WindowManager/Window.h"
#include "application/AppFixture.h"
#include "common/Clipboard/Cubby.h"
#include "platform/Image.h"
#include "platform/RunLoop.h"

namespace pop_up_tests {

namespace {

// An item that wants a pop-up after its own delay, counting the views it makes.
class PreviewItem : public Item {
 public:
  static std::shared_ptr<PreviewItem> create() {
    return make<PreviewItem>(
        [](PreviewItem& i) { return i.initWithFrame(platform::Rect(0, 0, 128, 128), nullptr, "P"); });
  }
  bool shouldDisplayPopUpViewWithDelay(double& delay) const override {
    // The delay is written only when a pop-up is wanted, so the timing tests below check 0.1 s
    // before and exactly at the 0.2 s mark.
    if (wanted) delay = 0.2;
    return wanted;
  }
  std::shared_ptr<platform::View> generatePopUpView() override {
    // Counting calls lets a test tell whether a pending display step actually built a view or was
    // cancelled.
    ++generated;
    return std::make_shared<platform::View>(platform::Rect({0, 0}, size));
  }
  bool wanted = true;
  int generated = 0;
  platform::Size size{100, 80};
};

class PopUpTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    launch();
    advance(1.0);
  }
  // The item's view placed in the middle of the host view.
  template <class T>
  std::shared_ptr<T> placed(std::shared_ptr<T> item) {
    // Every item sits at (300, 300) in the host view, so there is room around it for the pop-up.
    item->view()->setFrame(platform::Rect(300, 300, 128, 128));
    delegate->hostView()->addSubview(item->view());
    return item;
  }
  std::shared_ptr<PreviewItem> previewItem() {
    return placed(PreviewItem::create());
  }
};

TEST_F(PopUpTest, ShownAfterTheItemsDelayOnlyWhileStillSelected) {
  auto item = previewItem();
  item->wasSelected();
  advance(0.1);
  EXPECT_FALSE(item->popUpView());
  advance(0.1);
  ASSERT_TRUE(item->popUpView());
  EXPECT_EQ(item->popUpView()->superview(), delegate->hostView());
  item->wasDeselected();
  // Deselection removes the pop-up at once, without advancing the clock.
  EXPECT_FALSE(item->popUpView());

  // Deselected within the delay: the pending step shows nothing.
  item->wasSelected();
  advance(0.1);
  item->wasDeselected();
  // Well past the 0.2 s delay. `generated` staying at 1 shows the cancelled step never built a
  // view.
  advance(0.5);
  EXPECT_FALSE(item->popUpView());
  EXPECT_EQ(item->generated, 1);
}

TEST_F(PopUpTest, ATooLargePopUpIsScaledButKeepsTheSizeItWasMadeAt) {
  auto item = previewItem();
  // A height of 3000 is more than the host view holds. The shown view is the first subview of the
  // pop-up, and it is shrunk while the reported content size stays 200 by 3000.
  item->size = {200, 3000};
  item->wasSelected();
  advance(0.2);
  ASSERT_TRUE(item->popUpView());
  const auto& shown = item->popUpView()->subviews().at(0);
  EXPECT_LT(shown->frame().height(), 3000);
  EXPECT_EQ(item->popUpContentSize(), (platform::Size{200, 3000}));
}

TEST_F(PopUpTest, PlainItemsScheduleNothingButAShownPopUpIsRenewed) {
  auto item = previewItem();
  // With nothing wanted, no display step is scheduled even after a full second.
  item->wanted = false;
  item->wasSelected();
  advance(1.0);
  EXPECT_EQ(item->generated, 0);
  EXPECT_FALSE(item->popUpView());

  // One showing already: selecting again makes a fresh one after the default delay.
  quorvant->presentPopUpView(std::make_shared<platform::View>(platform::Rect(0, 0, 50, 50)), item);
  auto first = item->popUpView();
  ASSERT_TRUE(first);
  item->wasSelected();
  advance(0.4);
  EXPECT_EQ(item->generated, 0);
  advance(0.1);
  EXPECT_EQ(item->generated, 1);
  EXPECT_NE(item->popUpView(), first);
  // The replaced view is taken off the host view, not left behind under the new one.
  EXPECT_FALSE(first->superview());
}

TEST_F(PopUpTest, WindowItemShowsItsSnapshotAtOnce) {
  // Builds one simulated application with one window and wraps that window, through an
  // accessibility element naming its process and window number, as the item's target.
  auto& ws = platform::sim::SimWorkspace::shared();
  platform::sim::InstalledApplication app;
  app.bundleIdentifier = "com.example.a";
  app.name = "Alpha";
  ws.addInstalledApplication(app);
  (void)ws.launch(app.bundleIdentifier);
  const long number =
      *ws.addWindow(app.bundleIdentifier, "Doc", platform::Rect(100, 100, 400, 300));
  auto owner =
      platform::RunningApplication::runningApplicationsWithBundleIdentifier("com.example.a")[0];
  auto window = ::Window::window();
  window->setWindowReference(
      platform::AXElement(platform::AXElement::Kind::Window, owner->processIdentifier(), number));
  window->setOwningApplication(owner);
  auto item = placed(WindowItem::itemWithFrame(platform::Rect(0, 0, 128, 128), window));
  ASSERT_TRUE(item);
  item->wasSelected();
  EXPECT_FALSE(item->popUpView());
  // Nothing shows during selection itself. advance(0) runs the pending step with no time passing,
  // so the window item's delay is zero.
  advance(0);
  ASSERT_TRUE(item->popUpView());
  EXPECT_GT(item->popUpView()->frame().size.width, 100);
}

TEST_F(PopUpTest, ACubbyholePreviewTooTallForTheRoomShrinksWithItsBox) {
  // Helpers that wrap a rendered PNG image or UTF-8 text as a cubby.
  auto image = [](platform::Size size) {
    auto png = platform::Image::make(size)->pngData();
    return std::make_shared<Cubby>("public.png", platform::PlistData(png->begin(), png->end()));
  };
  auto text = [](const std::string& t) {
    return std::make_shared<Cubby>("public.utf8-plain-text", platform::PlistData(t.begin(), t.end()));
  };
  std::vector<CubbyholeItem::Contents> cases(2);
  // Two cases: three 400 by 400 images, and sixty short text lines.
  for (int i = 0; i < 3; ++i) cases[0].push_back(image({400, 400}));
  for (int i = 1; i <= 60; ++i) cases[1].push_back(text("Line " + std::to_string(i)));
  const double hostHeight = delegate->hostView()->frame().height();
  for (const auto& contents : cases) {
    SCOPED_TRACE(contents.size());
    auto cubbyhole = placed(CubbyholeItem::itemWithFrame(platform::Rect(0, 0, 128, 128)));
    cubbyhole->addCubbiesToCubbyhole(contents);
    // Less room above and below the item than the preview needs.
    cubbyhole->view()->setFrameOrigin({300, hostHeight / 2 - 64});
    cubbyhole->showPopUpView();
    const auto box = cubbyhole->popUpView();
    ASSERT_TRUE(box);
    const auto stack = box->subviews().at(0);
    const platform::Size made = cubbyhole->popUpContentSize();
    ASSERT_LT(stack->frame().height(), made.height) << "the box was scaled";
    // Every picture inside the view, shrunk alike and centred: the newest,
    // on top, whole. (A picture may pass the made size's whole points by a
    // fraction of a point.)
    const double scale = std::min(stack->frame().width() / made.width,
                                  stack->frame().height() / made.height);
    const auto& pictures = stack->subviews();
    ASSERT_EQ(pictures.size(), contents.size());
    for (const auto& picture : pictures) {
      EXPECT_GE(picture->frame().minX(), 0);
      EXPECT_GE(picture->frame().minY(), 0);
      EXPECT_LE(picture->frame().maxY(), stack->frame().height() + 1);
      EXPECT_LE(picture->frame().maxX(), stack->frame().width() + 1);
    }
    // The gap below the newest picture equals the gap above the first, and the side gaps of the
    // first picture match, so the stack is centred both ways.
    EXPECT_NEAR(stack->frame().height() - pictures.back()->frame().maxY(),
                pictures.front()->frame().minY(), 1);
    EXPECT_NEAR(stack->frame().width() - pictures.front()->frame().maxX(),
                pictures.front()->frame().minX(), 1);
    EXPECT_NEAR(pictures.front()->frame().height(), pictures.back()->frame().height(), 1e-9);
    if (contents.size() == 3)
      EXPECT_NEAR(pictures.front()->frame().height() / scale, 400 * (512.0f / 1200.0f), 1e-3);
    // Shown again, it is fitted anew from the size it was made at.
    cubbyhole->hidePopUpView();
    cubbyhole->showPopUpView();
    // Showing the preview again refits it from the made size, giving the same content size and the
    // same fitted frame, not a second shrink of the already shrunk view.
    EXPECT_EQ(cubbyhole->popUpContentSize(), made);
    EXPECT_EQ(cubbyhole->popUpView()->subviews().at(0)->frame(), stack->frame());
  }
}

}  // namespace

}  // namespace pop_up_tests
