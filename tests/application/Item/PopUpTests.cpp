#include <gtest/gtest.h>

#include "HostView/HostView.h"
#include "Item/Item.h"
#include "Item/Applications/WindowItem.h"
#include "Views/RoundedRectangleView.h"
#include "WindowManager/Window.h"
#include "application/AppFixture.h"
#include "platform/RunLoop.h"

namespace {

// An item that wants a pop-up after its own delay, counting the views it makes.
class PreviewItem : public Item {
 public:
  static std::shared_ptr<PreviewItem> create() {
    return make<PreviewItem>(
        [](PreviewItem& i) { return i.initWithFrame(platform::Rect(0, 0, 128, 128), nullptr, "P"); });
  }
  bool shouldDisplayPopUpViewWithDelay(double& delay) const override {
    if (wanted) delay = 0.2;
    return wanted;
  }
  std::shared_ptr<platform::View> generatePopUpView() override {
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
  EXPECT_FALSE(item->popUpView());

  // Deselected within the delay: the pending step shows nothing.
  item->wasSelected();
  advance(0.1);
  item->wasDeselected();
  advance(0.5);
  EXPECT_FALSE(item->popUpView());
  EXPECT_EQ(item->generated, 1);
}

TEST_F(PopUpTest, ATooLargePopUpIsScaledButKeepsTheSizeItWasMadeAt) {
  auto item = previewItem();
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
  EXPECT_FALSE(first->superview());
}

TEST_F(PopUpTest, WindowItemShowsItsSnapshotAtOnce) {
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
  advance(0);
  ASSERT_TRUE(item->popUpView());
  EXPECT_GT(item->popUpView()->frame().size.width, 100);
}

}  // namespace
