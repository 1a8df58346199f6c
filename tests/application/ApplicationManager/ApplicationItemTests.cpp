/*
 * Checks the actions an ApplicationItem performs itself: invoking, cycling through windows,
 * quitting and quit-and-reopen, opening dropped files, and taking a new path. The simulated
 * workspace has Finder and Alpha running and Beta only installed. Work that is deferred, such as
 * activation, reopening and opening files, is driven with advance and settle on the simulated
 * clock. The reopen and drop tests destroy the item before its deferred work is due, which shows
 * that this work does not depend on the item.
 */
#include <gtest/gtest.h>

#include "ApplicationManager/ApplicationManager.h"
#include "Item/Applications/ApplicationItem.h"
#include "Item/ItemView.h"
#include "DragAndDrop/DragItem.h"
#include "WindowManager/Window.h"
#include "WindowManager/WindowManager.h"
#include "application/Item/ItemFixture.h"
#include "platform/FileURL.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimInput.h"
#include "support/FakeDrag.h"

namespace application_item_tests {

using platform::Workspace;

namespace {

// Fixture with three installed applications; ItemTest provides the home folder, the clock and the
// quorvant instance.
class ApplicationItemTest : public ItemTest {
 protected:
  void SetUp() override {
    ItemTest::SetUp();
    for (auto [id, name] : {std::pair{"com.apple.finder", "Finder"},
                            {"com.example.a", "Alpha"},
                            {"com.example.b", "Beta"}})
      installApplication(id, name);
    auto& ws = platform::sim::SimWorkspace::shared();
    (void)ws.launch("com.apple.finder");
    (void)ws.launch("com.example.a");
    settle();
  }
  std::shared_ptr<ApplicationItem> itemFor(const std::string& id, const std::string& name) {
    return ApplicationItem::itemWithFrame(kFrame, id, name, "/Applications/" + name + ".app");
  }
  // Dereferences the front application without checking, so some application must be in front.
  std::string front() const {
    return Workspace::shared().frontmostApplication()->bundleIdentifier();
  }
};

// Invoke launches or activates only after a short delay; nothing has happened when the call
// returns.
TEST_F(ApplicationItemTest, InvokeBringsForwardOrLaunchesAMomentLater) {
  auto beta = itemFor("com.example.b", "Beta");
  beta->invoke();
  EXPECT_TRUE(platform::RunningApplication::runningApplicationsWithBundleIdentifier("com.example.b")
                  .empty());
  advance(0.001);
  EXPECT_EQ(front(), "com.example.b");

  ASSERT_TRUE(platform::sim::SimWorkspace::shared().hide("com.example.a"));
  auto alpha = itemFor("com.example.a", "Alpha");
  // With dimming on and the item marked hidden, the item's alpha is 0.5; invoke restores 1.0 at
  // once, before the activation itself.
  alpha->setDimWhenMarkedAsHidden(true);
  alpha->setMarkedAsHidden(true);
  EXPECT_FLOAT_EQ(alpha->intrinsicAlphaValue(), 0.5f);
  alpha->invoke();
  EXPECT_FLOAT_EQ(alpha->intrinsicAlphaValue(), 1.0f);  // at once
  advance(0.001);
  EXPECT_EQ(front(), "com.example.a");
  EXPECT_FALSE(
      platform::RunningApplication::runningApplicationsWithBundleIdentifier("com.example.a")[0]
          ->isHidden());
}

// Cycling steps through the windows, starting with the later one and wrapping around. Invoke then
// raises the last window shown.
TEST_F(ApplicationItemTest, CyclingShowsEachWindowInTurnAndInvokeRaisesTheLastOne) {
  auto& ws = platform::sim::SimWorkspace::shared();
  // addWindow returns an optional window number, which is dereferenced directly.
  long one = *ws.addWindow("com.example.a", "One", platform::Rect(100, 100, 300, 200));
  long two = *ws.addWindow("com.example.a", "Two", platform::Rect(150, 150, 300, 200));
  (void)one;
  quorvant->windowManager()->updateWindows();
  settle();
  // The application is hidden and Finder is in front, so cycling first has to unhide it.
  ASSERT_TRUE(ws.hide("com.example.a"));
  ASSERT_TRUE(ws.activate("com.apple.finder"));
  auto alpha = itemFor("com.example.a", "Alpha");
  std::vector<std::string> shown;
  for (int i = 0; i < 3; ++i) {
    alpha->performDataCycling();
    ASSERT_TRUE(alpha->windowToRaiseOnInvocation());
    shown.push_back(alpha->windowToRaiseOnInvocation()->title());
  }
  // Two windows give Two, One, Two: the cycle wraps after the last window.
  EXPECT_EQ(shown, (std::vector<std::string>{"Two", "One", "Two"}));
  // Cycling itself unhides the application.
  EXPECT_FALSE(
      platform::RunningApplication::runningApplicationsWithBundleIdentifier("com.example.a")[0]
          ->isHidden());
  alpha->performDataCycling();  // "One"
  alpha->invoke();
  advance(0.001);
  EXPECT_EQ(front(), "com.example.a");
  // After invoking with One chosen, Two is no longer the front window on screen.
  EXPECT_NE(platform::onScreenWindowList().front().windowNumber, two);

  // Shown again, after the raise was noticed: the next press starts with the
  // first window, now the raised one.
  advance(0.2);
  settle();
  // Showing the tab row again starts the next cycle from the first window.
  alpha->tabRowWillBeDisplayed();
  alpha->performDataCycling();
  EXPECT_EQ(alpha->windowToRaiseOnInvocation()->title(), "One");
  // Deselecting clears the chosen window.
  alpha->wasDeselected();
  EXPECT_FALSE(alpha->windowToRaiseOnInvocation());
}

// With no windows, cycling chooses no window and shows no popup view.
TEST_F(ApplicationItemTest, CyclingWithoutWindowsChoosesNothing) {
  auto alpha = itemFor("com.example.a", "Alpha");
  alpha->performDataCycling();
  EXPECT_FALSE(alpha->windowToRaiseOnInvocation());
  EXPECT_FALSE(alpha->popUpView());
}

TEST_F(ApplicationItemTest, Quitting) {
  platform::sim::SimEvents::shared().clear();
  auto finder = itemFor("com.apple.finder", "Finder");
  // Finder refuses to quit: there is one beep and it keeps running.
  finder->quit();
  EXPECT_EQ(platform::sim::SimEvents::shared().ofKind("beep").size(), 1u);
  EXPECT_FALSE(
      platform::RunningApplication::runningApplicationsWithBundleIdentifier("com.apple.finder")
          .empty());

  // No automation record: no question; the item dims.
  auto alpha = itemFor("com.example.a", "Alpha");
  alpha->quit();
  EXPECT_TRUE(platform::RunningApplication::runningApplicationsWithBundleIdentifier("com.example.a")
                  .empty());
  EXPECT_TRUE(platform::sim::SimEvents::shared().ofKind("alert").empty());
  // After the quit, the item's view dims to 0.5.
  EXPECT_DOUBLE_EQ(alpha->itemView()->alphaValue(), 0.5);
}

// An application set to ensure-running asks before quitting. Cancel keeps it running; "Quit" ends
// it and marks the record as quit from within the program.
TEST_F(ApplicationItemTest, QuitOfAKeptRunningApplicationAsksFirst) {
  auto manager = quorvant->applicationManager();
  manager->setEnsureRunningSetting(1, "com.example.a");
  auto alpha = itemFor("com.example.a", "Alpha");
  platform::sim::SimInput::shared().queueAnswer("Cancel");
  alpha->quit();
  EXPECT_FALSE(
      platform::RunningApplication::runningApplicationsWithBundleIdentifier("com.example.a")
          .empty());
  platform::sim::SimInput::shared().queueAnswer("Quit");
  alpha->quit();
  EXPECT_TRUE(platform::RunningApplication::runningApplicationsWithBundleIdentifier("com.example.a")
                  .empty());
  EXPECT_TRUE(manager->applicationWithBundleIdentifier("com.example.a")->wasQuitWithinQuorvant());
}

// Quit with Option relaunches Alpha by two seconds. The next ten seconds then show no further
// launch, activation or open.
TEST_F(ApplicationItemTest, QuitAndReopenOnlyWhileNotRunning) {
  auto alpha = itemFor("com.example.a", "Alpha");
  alpha->setOptionKeyMenuItemAlterationInProgress(true);
  alpha->quit();
  advance(2.0);
  EXPECT_FALSE(
      platform::RunningApplication::runningApplicationsWithBundleIdentifier("com.example.a")
          .empty());
  platform::sim::SimEvents::shared().clear();
  advance(10.0);
  EXPECT_TRUE(platform::sim::SimEvents::shared().ofKind("launch").empty());
  EXPECT_TRUE(platform::sim::SimEvents::shared().ofKind("activate").empty());
  EXPECT_TRUE(platform::sim::SimEvents::shared().ofKind("open").empty());
}

// A quit makes the item's row rebuild, and a drop may too: the item is gone
// long before its reopen or its files are due.
TEST_F(ApplicationItemTest, ReopenAndDroppedFilesOutliveTheItem) {
  // The item is released right after the quit, yet the reopen still happens at two seconds.
  auto alpha = itemFor("com.example.a", "Alpha");
  alpha->setOptionKeyMenuItemAlterationInProgress(true);
  alpha->quit();
  alpha.reset();
  advance(2.0);
  EXPECT_FALSE(
      platform::RunningApplication::runningApplicationsWithBundleIdentifier("com.example.a")
          .empty());

  auto beta = itemFor("com.example.b", "Beta");
  FakeDrag fakeDrag;
  auto drag = std::make_shared<DragItem>();
  drag->setCommonContents(
      {{DragContentsFileURLKey, std::any(platform::fileURLWithPath(makeFile("note.txt")))}});
  platform::sim::SimEvents::shared().clear();
  // The drop is accepted at once. The file opens 0.1 s later, after the item is gone, and the
  // event reads "<path> with Beta".
  EXPECT_TRUE(beta->receiveDragOperation(fakeDrag, {drag}));
  beta.reset();
  advance(0.1);
  EXPECT_EQ(platform::sim::SimEvents::shared().textsOfKind("open"),
            std::vector<std::string>{home + "/note.txt with Beta"});
}

TEST_F(ApplicationItemTest, DroppedFilesOpenWithTheItemsApplicationAndFailuresAreCounted) {
  auto alpha = itemFor("com.example.a", "Alpha");
  FakeDrag fakeDrag;
  EXPECT_TRUE(alpha->canReceiveDragOperation(fakeDrag, kDragFlagFileURL));
  // Only the file-URL drag flag is accepted; another flag value is refused.
  EXPECT_FALSE(alpha->canReceiveDragOperation(fakeDrag, 0x2));
  std::vector<std::shared_ptr<DragItem>> drops;
  // The desktop hands over escaped URLs: "ok file.txt" comes as "ok%20file.txt".
  for (const std::string& path :
       {makeFile("ok file.txt"), home + "/gone1.txt", home + "/gone2.txt"}) {
    auto drag = std::make_shared<DragItem>();
    drag->setCommonContents({{DragContentsFileURLKey, std::any(platform::fileURLWithPath(path))}});
    drops.push_back(drag);
  }
  platform::sim::SimEvents::shared().clear();
  EXPECT_TRUE(alpha->receiveDragOperation(fakeDrag, drops));
  // Opening is deferred by 0.1 s.
  EXPECT_TRUE(platform::sim::SimEvents::shared().ofKind("open").empty());
  advance(0.1);
  auto opened = platform::sim::SimEvents::shared().ofKind("open");
  ASSERT_EQ(opened.size(), 1u);
  // The opened path is unescaped again, space and all.
  EXPECT_EQ(opened[0].text, home + "/ok file.txt with Alpha");
  auto notices = platform::sim::SimEvents::shared().textsOfKind("notice");
  ASSERT_EQ(notices.size(), 1u);
  // Both failures are reported together in one notice that carries the count.
  EXPECT_EQ(notices[0], "2 Files could not be Opened");
}

}  // namespace

namespace {

// setPath re-reads the bundle identifier and icon from the new bundle. Equal image pointers show
// that both items share Beta's icon object.
TEST_F(ApplicationItemTest, ARelocatedItemTakesTheNewApplicationsIdentifierAndIcon) {
  auto alpha = itemFor("com.example.a", "Alpha");
  auto beta = itemFor("com.example.b", "Beta");
  ASSERT_TRUE(alpha->image() && beta->image());
  ASSERT_NE(alpha->image(), beta->image());
  alpha->setPath("/Applications/Beta.app");
  EXPECT_EQ(alpha->bundleIdentifier(), "com.example.b");
  EXPECT_EQ(alpha->image(), beta->image());
}

}  // namespace

}  // namespace application_item_tests
