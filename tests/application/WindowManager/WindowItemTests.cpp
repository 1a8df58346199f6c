/*
 * Checks how a window item gets its icon, menus and label from a simulated window server and
 * workspace. A cached snapshot serves first, and a fresh one is taken only once the item becomes
 * visible, and only once. A minimized window keeps the placeholder and offers an explanation in
 * its menu. Windows of one application share a single badge until the application's icon changes.
 * Closability and owner decide the menu, invoking raises the window after a short delay, and a
 * setting governs whether the title may be overlaid.
 */
#include <gtest/gtest.h>

#include "Item/Applications/WindowItem.h"
#include "WindowManager/Window.h"
#include "WindowManager/WindowManager.h"
#include "application/Item/ItemFixture.h"
#include "common/Settings.h"
#include "platform/sim/SimWindowServer.h"

namespace window_item_tests {

namespace {

// Two applications are installed and launched so that windows can belong to either of them.
class WindowItemTest : public ItemTest {
 protected:
  void SetUp() override {
    ItemTest::SetUp();
    for (auto [id, name] : {std::pair{"com.apple.finder", "Finder"}, {"com.example.a", "Alpha"}}) {
      platform::sim::InstalledApplication app;
      app.bundleIdentifier = id;
      app.name = name;
      platform::sim::SimWorkspace::shared().addInstalledApplication(app);
      (void)platform::sim::SimWorkspace::shared().launch(id);
    }
  }
  // numbers maps each title to its simulated window number, so tests can minimize the window or
  // change its closability by title. A repeated title overwrites the earlier entry.
  std::shared_ptr<::Window> windowNamed(const std::string& id, const std::string& title,
                                        platform::Rect frame = {100, 100, 400, 300}) {
    long number = *platform::sim::SimWorkspace::shared().addWindow(id, title, frame);
    auto owner = platform::RunningApplication::runningApplicationsWithBundleIdentifier(id)[0];
    auto w = ::Window::window();
    w->setWindowReference(
        platform::AXElement(platform::AXElement::Kind::Window, owner->processIdentifier(), number));
    w->setOwningApplication(owner);
    w->setTitle(title);
    numbers[title] = number;
    return w;
  }
  // Separators become "-" so a whole menu compares as one list of strings.
  static std::vector<std::string> titles(
      const std::vector<std::shared_ptr<platform::MenuItem>>& m) {
    std::vector<std::string> out;
    for (auto& e : m) out.push_back(e->isSeparatorItem() ? "-" : e->title());
    return out;
  }
  std::map<std::string, long> numbers;
};

// A 10 by 10 image cached at 128 by 128 supplies the first icon. A second later nothing has
// replaced it because the item is not shown yet; becoming visible takes a fresh one, and becoming
// visible again takes nothing new.
TEST_F(WindowItemTest, FirstIconFromTheCacheThenAFreshOneFromTheBackground) {
  auto window = windowNamed("com.example.a", "Doc");
  auto cached = platform::Image::make({10, 10});
  window->cacheImage(cached, {128, 128});
  auto item = WindowItem::itemWithFrame(kFrame, window);
  ASSERT_TRUE(item);
  EXPECT_FALSE(item->hasDefaultIcon());
  EXPECT_EQ(window->cachedImageOfSize({128, 128}), cached);
  // Not shown anywhere: the refresh a second later waits for the item to show.
  advance(1.0);
  settle();
  EXPECT_EQ(window->cachedImageOfSize({128, 128}), cached);
  item->becameVisible();
  auto fresh = window->cachedImageOfSize({128, 128});
  EXPECT_NE(fresh, cached);
  EXPECT_FALSE(item->hasDefaultIcon());
  // Taken once: showing again takes nothing.
  item->becameVisible();
  EXPECT_EQ(window->cachedImageOfSize({128, 128}), fresh);
  EXPECT_EQ(item->name(), "Doc");
  EXPECT_EQ(item->type(), kItemTypeWindow);
}

TEST_F(WindowItemTest, MinimizedWindowKeepsThePlaceholderAndExplainsIt) {
  auto window = windowNamed("com.example.a", "Doc");
  ASSERT_TRUE(platform::sim::SimWindowServer::shared().setWindowMinimized(numbers["Doc"], true));
  auto item = WindowItem::itemWithFrame(kFrame, window);
  // Nothing is taken before the item is seen.
  EXPECT_FALSE(item->hasIcon());
  item->becameVisible();
  EXPECT_TRUE(item->hasDefaultIcon());
  advance(1.0);
  settle();
  EXPECT_TRUE(item->hasDefaultIcon());
  EXPECT_EQ(titles(item->configureMenuItems()),
            (std::vector<std::string>{"Close", "-", "Quit Alpha", "-", "Why no Icon?"}));
}

// Badges are 156 by 156 and are shared by windows of the same application only.
TEST_F(WindowItemTest, WindowsOfOneApplicationShareItsBadgeOfTheBadgeSize) {
  auto one = WindowItem::itemWithFrame(kFrame, windowNamed("com.example.a", "One"));
  auto two = WindowItem::itemWithFrame(kFrame, windowNamed("com.example.a", "Two"));
  auto finder = WindowItem::itemWithFrame(kFrame, windowNamed("com.apple.finder", "Home"));
  ASSERT_TRUE(one->owningApplicationBadge());
  EXPECT_EQ(one->owningApplicationBadge()->size(), (platform::Size{156, 156}));
  EXPECT_EQ(one->owningApplicationBadge(), two->owningApplicationBadge());
  EXPECT_NE(one->owningApplicationBadge(), finder->owningApplicationBadge());

  // Kept for the next row while the icon is the same; a new icon, a new badge.
  // Held weakly here: a badge still in use is shared without a second look.
  std::weak_ptr<platform::Image> first = one->owningApplicationBadge();
  // A pixel copy is kept because the badge itself may be freed once one and two are gone. Yet
  // again still receives that same badge. After the application's icon colour changes, the next
  // badge must differ in its pixels.
  const auto firstPixels = first.lock()->copy();
  one.reset();
  two.reset();
  auto again = WindowItem::itemWithFrame(kFrame, windowNamed("com.example.a", "Again"));
  EXPECT_EQ(again->owningApplicationBadge(), first.lock());
  again.reset();
  platform::sim::InstalledApplication repainted;
  repainted.bundleIdentifier = "com.example.a";
  repainted.name = "Alpha";
  repainted.iconColor = platform::Color{0.9, 0.2, 0.1, 1};
  platform::sim::SimWorkspace::shared().addInstalledApplication(repainted);
  auto after = WindowItem::itemWithFrame(kFrame, windowNamed("com.example.a", "After"));
  ASSERT_TRUE(after->owningApplicationBadge());
  EXPECT_FALSE(after->owningApplicationBadge()->hasSamePixelsAs(*firstPixels));
}

// A window that cannot be closed is not removable, and its menu offers only to quit its owner. The
// Finder window offers only Close, with no quit entry.
TEST_F(WindowItemTest, MenusByClosabilityAndOwner) {
  auto fixed = windowNamed("com.example.a", "Fixed");
  ASSERT_TRUE(platform::sim::SimWindowServer::shared().setWindowClosable(numbers["Fixed"], false));
  auto fixedItem = WindowItem::itemWithFrame(kFrame, fixed);
  EXPECT_FALSE(fixedItem->removable());
  EXPECT_EQ(titles(fixedItem->configureMenuItems()), (std::vector<std::string>{"Quit Alpha"}));
  auto finder = WindowItem::itemWithFrame(kFrame, windowNamed("com.apple.finder", "Home"));
  EXPECT_TRUE(finder->removable());
  EXPECT_EQ(titles(finder->configureMenuItems()), (std::vector<std::string>{"Close"}));
}

// Invoking does nothing at once; 0.1 seconds later the owner is frontmost and Back is first in the
// on-screen list, although Front was created after it.
TEST_F(WindowItemTest, InvokeRaisesTheWindowAMomentLater) {
  auto back = windowNamed("com.example.a", "Back");
  windowNamed("com.example.a", "Front");
  ASSERT_TRUE(platform::sim::SimWorkspace::shared().activate("com.apple.finder"));
  auto item = WindowItem::itemWithFrame(kFrame, back);
  item->invoke();
  EXPECT_EQ(platform::Workspace::shared().frontmostApplication()->bundleIdentifier(),
            "com.apple.finder");
  advance(0.1);
  EXPECT_EQ(platform::Workspace::shared().frontmostApplication()->bundleIdentifier(),
            "com.example.a");
  EXPECT_EQ(platform::onScreenWindowList().front().windowNumber, numbers["Back"]);
}

// The label comes from the window title; turning the overlay-names setting off forbids its use.
TEST_F(WindowItemTest, OverlaidNamesFollowTheSetting) {
  auto item = WindowItem::itemWithFrame(kFrame, windowNamed("com.example.a", "Doc"));
  EXPECT_EQ(item->inherentLabel(), "Doc");
  EXPECT_TRUE(item->mayUseInherentLabel());
  quorvant->settings()->setOverlayWindowNames(false);
  EXPECT_FALSE(item->mayUseInherentLabel());
}

}  // namespace

}  // namespace window_item_tests
