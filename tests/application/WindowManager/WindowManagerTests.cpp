/*
 * Tests the window manager and its per-window records against a simulated desktop in which
 * applications, windows, activation, hiding and accessibility trust are set by hand. The
 * WindowManagerTest fixture installs and launches two sample applications and registers a receiver
 * that counts every published window list. It builds a manager with make(), which runs the first
 * scan and publication before returning. Most tests then change the desktop, call updateWindows()
 * or advance the clock past the once-a-second window-list check, settle, and read the list, its
 * order and its publication count. WindowRecordTest builds single window records directly to test
 * their shared image cache, closing and raising.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "ApplicationManager/ApplicationManager.h"
#include "WindowManager/WindowManager.h"
#include "platform/Dispatch.h"
#include "platform/Image.h"
#include "platform/PropertyList.h"
#include "platform/RunLoop.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimWindowServer.h"
#include "platform/sim/SimWorkspace.h"
#include "platform/testing/TestControls.h"
#include "support/SimDesktopTest.h"

namespace window_manager_tests {

using namespace platform;

namespace {

// Keeps the number of window lists published and the latest one, so tests can tell whether a scan
// announced a change.
class WindowsReceiver : public NotificationReceiver, public WindowsHaveChangedReceiver<WindowList> {
 public:
  void noteThatWindowsHaveChanged(const WindowList& windows) override {
    ++count;
    last = windows;
  }
  int count = 0;
  WindowList last;
};

// Counts closing notices for any window; which window is closing is not looked at.
class ClosingReceiver : public NotificationReceiver,
                        public WindowIsClosingReceiver<std::shared_ptr<::Window>> {
 public:
  void noteThatWindowIsClosing(const std::shared_ptr<::Window>&) override { ++count; }
  int count = 0;
};

class WindowManagerTest : public SimDesktopTest {
 protected:
  void SetUp() override {
    SimDesktopTest::SetUp();
    // Each test starts from an empty simulated desktop; the four applications are then installed,
    // and only the two sample ones are launched.
    sim::resetDesktop();
    for (auto [id, name] : {std::pair{"com.apple.finder", "Finder"},
                            {"com.example.a", "Alpha"},
                            {"com.example.b", "Beta"},
                            {"com.apple.WebKit.Networking", "Web"}}) {
      sim::InstalledApplication app;
      app.bundleIdentifier = id;
      app.name = name;
      sim::SimWorkspace::shared().addInstalledApplication(app);
    }
    auto& ws = sim::SimWorkspace::shared();
    alpha = *ws.launch("com.example.a");
    beta = *ws.launch("com.example.b");
    receiver = std::make_shared<WindowsReceiver>();
    // The receiver is registered before any manager exists, so the first publication from make()
    // is counted as 1.
    wantsNotifications(receiver, true);
  }
  void TearDown() override {
    // The manager is dropped before the base class tears the desktop down.
    manager.reset();
    SimDesktopTest::TearDown();
  }
  long open(const std::string& id, const std::string& title) {
    // Adds a window of the given application with one fixed frame and returns the window number
    // the simulated server gave it.
    return *sim::SimWorkspace::shared().addWindow(id, title, Rect(100, 100, 300, 200));
  }
  void make() {
    // No panel of this program is passed; settle() lets the first scan finish and publish.
    manager = WindowManager::windowManagerWithQuorvantWindow(nullptr);
    settle();
  }
  std::vector<std::string> titles() const {
    std::vector<std::string> out;
    for (auto& w : manager->windows()) out.push_back(w->title());
    return out;
  }
  std::shared_ptr<RunningApplication> alpha, beta;
  std::shared_ptr<WindowsReceiver> receiver;
  std::shared_ptr<WindowManager> manager;
};

// On the real clock the window-list check may wait a tenth of its second for
// other work, no longer.
TEST_F(WindowManagerTest, TheWindowListCheckMayWaitATenthOfASecondForOtherWork) {
  const double t0 = now();
  make();
  // The wake time is the one-second period plus the allowed tenth, measured from before the
  // manager was made: 1.0 + 0.1 = 1.1.
  EXPECT_DOUBLE_EQ(TestControls::mainRunLoopWakeTime(kDefaultRunLoopMode) - t0, 1.1);
}

TEST_F(WindowManagerTest, ByApplicationPutsTheSystemsFrontWindowFirst) {
  open("com.example.a", "A1");
  open("com.example.a", "A0");  // in front of A1
  open("com.example.b", "B1");
  open("com.example.b", "");  // untitled, but it counts in the positions
  open("com.example.b", "B0");
  make();
  // B0 was opened last, so it is the system's front window and leads; the rest follow grouped by
  // application, front to back within each, and the untitled window is left out of the list.
  EXPECT_EQ(titles(), (std::vector<std::string>{"B0", "A0", "A1", "B1"}));
  const auto& w = manager->windows();
  // The front window gets ID 0; every other window gets its process identifier times 100 plus its
  // place in its application's front-to-back order. For beta, B0 is 0 and the untitled window 1,
  // so B1 is 2.
  EXPECT_EQ(w[0]->windowManagerID(), 0);
  EXPECT_TRUE(w[0]->isFrontWindowOfSystem());
  EXPECT_EQ(w[1]->windowManagerID(), alpha->processIdentifier() * 100);
  EXPECT_EQ(w[2]->windowManagerID(), alpha->processIdentifier() * 100 + 1);
  EXPECT_EQ(w[3]->windowManagerID(), beta->processIdentifier() * 100 + 2);
  EXPECT_EQ(manager->windowsForApplicationWithBundleIdentifier("com.example.a", true).size(), 2u);
  // An empty bundle identifier matches no window.
  EXPECT_TRUE(manager->windowsForApplicationWithBundleIdentifier("", false).empty());
  // The first scan publishes exactly once.
  EXPECT_EQ(receiver->count, 1);
}

TEST_F(WindowManagerTest, AtMostAHundredWindowsPerApplicationAndExemptionsSkipped) {
  // 150 windows for one application, more than the 100 the manager keeps per application.
  for (int i = 0; i < 150; ++i) open("com.example.a", "W" + std::to_string(i));
  (void)sim::SimWorkspace::shared().launch("com.apple.WebKit.Networking");
  open("com.apple.WebKit.Networking", "Page");
  make();
  // Only 100 of alpha's windows are listed; the Networking window adds none because its
  // application is exempt.
  EXPECT_EQ(manager->windows().size(), 100u);
  EXPECT_TRUE(
      manager->windowsForApplicationWithBundleIdentifier("com.apple.WebKit.Networking", false)
          .empty());
}

TEST_F(WindowManagerTest, Exemptions) {
  make();
  // As these cases show, the empty identifier and dotted children of com.apple.WebKit or
  // com.apple.dock are exempt, while com.apple.WebKit itself and com.apple.dockx, which only
  // shares the leading letters, are not.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"", true},
      {"com.apple.WebKit.PluginProcess", true},
      {"com.apple.WebKit", false},
      {"com.velmora.quorvant", true},
      {"velmora.Lumoscribe", true},
      {"com.apple.appkit.xpc.openAndSavePanelService", true},
      {"com.apple.loginwindow", true},
      {"com.apple.dock.extra", true},
      {"com.apple.dockx", false},
      {"com.example.a", false},
  };
  for (auto& [id, exempt] : cases) EXPECT_EQ(manager->isExemptApplication(id), exempt) << id;
}

TEST_F(WindowManagerTest, ByRecentUseAppendsNewWindowsAndMovesTheFrontOneToTheHead) {
  open("com.example.a", "A0");
  open("com.example.b", "B0");
  make();
  manager->setWindowsSortType(kWindowsSortByRecentUse);
  settle();
  open("com.example.a", "A1");
  manager->updateWindows();
  settle();
  // A1 is new, so it is appended after the windows already listed rather than placed beside A0.
  EXPECT_EQ(titles(), (std::vector<std::string>{"B0", "A0", "A1"}));
  // Making alpha frontmost makes A1, its front window, the system's front window.
  ASSERT_TRUE(sim::SimWorkspace::shared().activate("com.example.a"));
  settle();
  manager->updateWindows();
  settle();
  // The front window moves to the head; the others keep their relative order.
  EXPECT_EQ(titles(), (std::vector<std::string>{"A1", "B0", "A0"}));
}

TEST_F(WindowManagerTest, NothingNewPublishesNothingAndMinimizedStaysListed) {
  long a0 = open("com.example.a", "A0");
  make();
  EXPECT_EQ(receiver->count, 1);
  manager->updateWindows();
  settle();
  // A rescan that finds the same windows publishes nothing.
  EXPECT_EQ(receiver->count, 1);
  ASSERT_TRUE(sim::SimWindowServer::shared().setWindowMinimized(a0, true));
  manager->updateWindows();
  settle();
  // Minimizing counts as a change and is published, and the window stays in the list.
  EXPECT_EQ(receiver->count, 2);
  ASSERT_EQ(manager->windows().size(), 1u);
  EXPECT_TRUE(manager->windows()[0]->minimized());
}

// Notices and alerts of this program come and go while the panel shows: the
// once-a-second check of the window list must not take them for a change.
TEST_F(WindowManagerTest, ThisProcesssOwnWindowsNeverCountInTheWindowListCheck) {
  open("com.example.a", "A0");
  // A window of the test's own process, handed to the manager as its panel.
  auto panel = platform::Window::make(Rect(0, 0, 400, 300), 0);
  panel->orderFront();
  manager = WindowManager::windowManagerWithQuorvantWindow(panel);
  settle();
  // Advancing one second runs the window-list check; the count is read only after it, so later
  // checks are compared against a settled baseline.
  advance(1.0);
  settle();
  const int published = receiver->count;
  // Each notice appears and disappears across two checks; an empty title is among them.
  for (const std::string title : {"Quorvant 1.0 is Running", "", "Quit Application"}) {
    auto notice = platform::Window::make(Rect(500, 500, 300, 80), 0);
    notice->setTitle(title);
    notice->orderFront();
    advance(1.0);
    settle();
    notice->orderOut();
    advance(1.0);
    settle();
  }
  EXPECT_EQ(receiver->count, published);
  open("com.example.b", "B0");  // another application's window still counts
  advance(1.0);
  settle();
  // Exactly one more publication, for B0.
  EXPECT_EQ(receiver->count, published + 1);
}

TEST_F(WindowManagerTest, HiddenIsRefreshedEachScan) {
  open("com.example.a", "A0");
  make();
  EXPECT_FALSE(manager->windows()[0]->hidden());
  ASSERT_TRUE(sim::SimWorkspace::shared().hide("com.example.a"));
  settle();
  // No updateWindows() call is made; settling after the hide is enough to refresh the flag.
  EXPECT_TRUE(manager->windows()[0]->hidden());
}

TEST_F(WindowManagerTest, ARescanAskedWhilePublishingRunsAfterwards) {
  open("com.example.a", "A0");
  // make() is not used here, so the first scan's publication is still queued when the second
  // window opens.
  manager = WindowManager::windowManagerWithQuorvantWindow(nullptr);
  // The scan finishes in the background; its publication waits for the main queue.
  std::thread([] { waitUntilIdle(); }).join();
  open("com.example.a", "A1");
  // This rescan is requested while that publication is still pending.
  manager->updateWindows();
  settle();
  // Both windows are listed, so the request ran after the pending publication instead of being
  // dropped.
  EXPECT_EQ(manager->windows().size(), 2u);
}

TEST_F(WindowManagerTest, WithoutTrustTheListEmpties) {
  open("com.example.a", "A0");
  make();
  // Withdrawing accessibility trust makes the next scan list nothing.
  sim::SimWorkspace::shared().setAccessibilityTrusted(false);
  manager->updateWindows();
  settle();
  EXPECT_TRUE(manager->windows().empty());
}

TEST_F(WindowManagerTest, SortModeIsSavedOnlyOnAChangeAndReadByType) {
  make();
  manager->setWindowsSortType(kWindowsSortByApplication);
  // Setting the mode already in force writes no file.
  EXPECT_FALSE(std::filesystem::exists(WindowManager::savedStatePath()));
  manager->setWindowsSortType(kWindowsSortByRecentUse);
  // A real change saves the file with the new mode under Sort Type.
  auto root = readPlistDictionaryFile(WindowManager::savedStatePath());
  ASSERT_TRUE(root);
  EXPECT_EQ(*find(*root, "Sort Type"), PlistValue(1));
  settle();

  // Each stored value and the mode read back: integers are taken as they are, even an unknown 7,
  // while a string or a boolean reads as 0.
  const std::vector<std::pair<PlistValue, int>> files = {
      {PlistValue(1), 1}, {PlistValue(7), 7}, {PlistValue("1"), 0}, {PlistValue(true), 0}};
  for (auto& [stored, mode] : files) {
    ASSERT_TRUE(writePlistFile(WindowManager::savedStatePath(),
                               PlistValue(PlistDictionary{{"Sort Type", stored}})));
    manager->loadState();
    EXPECT_EQ(manager->windowsSortType(), mode);
  }
}

TEST_F(WindowManagerTest, OnlyModeZeroSortsAndAnUnknownModeReadsAsUnsorted) {
  const std::vector<std::pair<long long, std::vector<std::string>>> cases = {
      {0, {"B0", "A1", "A0"}},  // A1 is in front of A0 within its application
      {1, {"B0", "A0", "A1"}},  // found order, the new window last
      {7, {"B0", "A0", "A1"}},
  };
  // The saved-state folder is made first, because the file is written here before any manager has
  // saved into it.
  std::filesystem::create_directories(
      std::filesystem::path(WindowManager::savedStatePath()).parent_path());
  for (const auto& [mode, expected] : cases) {
    const long a0 = open("com.example.a", "A0");
    const long b0 = open("com.example.b", "B0");
    ASSERT_TRUE(writePlistFile(WindowManager::savedStatePath(),
                               PlistValue(PlistDictionary{{"Sort Type", PlistValue(mode)}})));
    make();
    // The stored mode, 7 included, is read back unchanged.
    EXPECT_EQ(manager->windowsSortType(), mode);
    const long a1 = open("com.example.a", "A1");
    manager->updateWindows();
    settle();
    EXPECT_EQ(titles(), expected) << "mode " << mode;
    // The manager is released and the three windows removed, so each case starts from the same two
    // windows and a fresh manager reads the file again.
    manager.reset();
    for (long n : {a0, b0, a1}) ASSERT_TRUE(sim::SimWindowServer::shared().removeWindow(n));
  }
}

TEST_F(WindowManagerTest, AClosedFrontWindowsRecordIsNotKeptAlive) {
  long a0 = open("com.example.a", "A0");
  auto applications = ApplicationManager::applicationManager();
  make();
  ASSERT_TRUE(sim::SimWorkspace::shared().activate("com.example.a"));
  advance(1.0);  // the window-list check learns the window numbers
  settle();
  ASSERT_TRUE(manager->frontWindow());
  // Only a weak reference is held here, so the record can be freed once the manager lets go of it.
  std::weak_ptr<::Window> front = manager->frontWindow();
  EXPECT_EQ(front.lock()->title(), "A0");
  ASSERT_TRUE(sim::SimWindowServer::shared().removeWindow(a0));
  advance(1.0);  // the window-list check sees it go and rescans
  settle();
  EXPECT_TRUE(manager->windows().empty());
  // Nothing else owns the record after the rescan, so it is gone together with the list entry.
  EXPECT_TRUE(front.expired());
  EXPECT_FALSE(manager->frontWindow());
}

// ---------------------------------------------------------------- records

class WindowRecordTest : public WindowManagerTest {
 protected:
  // Builds a standalone record for one of alpha's windows by number, with no manager involved.
  std::shared_ptr<::Window> record(long number) {
    auto w = ::Window::window();
    w->setWindowReference(AXElement(AXElement::Kind::Window, alpha->processIdentifier(), number));
    w->setOwningApplication(alpha);
    return w;
  }
  static std::shared_ptr<Image> picture() { return Image::make(Size{10, 10}); }
};

TEST_F(WindowRecordTest, CacheKeysDropFractionsAndStayUnique) {
  long n = open("com.example.a", "A0");
  auto w = record(n);
  // A key is the window number and the size as width x height.
  EXPECT_EQ(w->cacheKeyForSize({128, 96}), std::to_string(n) + ":128x96");
  // Fractions are dropped, not rounded: 128.9 x 128.9 gives the same key as 128 x 128.
  EXPECT_EQ(w->cacheKeyForSize({128.9, 128.9}), w->cacheKeyForSize({128, 128}));
  w->cacheImage(picture(), {128, 128});
  w->cacheImage(picture(), {128.5, 128});
  // 128.5 truncates to 128, so the second image replaces the first under one key.
  EXPECT_EQ(w->cacheKeys().size(), 1u);
  // A new reference asks for the number again.
  long other = open("com.example.a", "A1");
  w->setWindowReference(AXElement(AXElement::Kind::Window, alpha->processIdentifier(), other));
  // The window ID follows the new reference instead of staying at the first number.
  EXPECT_EQ(w->windowID(), static_cast<std::uint32_t>(other));
}

TEST_F(WindowRecordTest, CachePolicies) {
  long n = open("com.example.a", "A0");
  auto w = record(n);
  auto cached = picture();
  auto fallback = picture();
  const Size size{128, 96};
  w->cacheImage(cached, size);
  // Policy 1 returns the cached image when one exists.
  EXPECT_EQ(w->imageWithSize(size, 4, 1, fallback), cached);  // no snapshot taken
  // Policy 3 returns the fallback even though a cached image exists.
  EXPECT_EQ(w->imageWithSize(size, 4, 3, fallback), fallback);
  // Policy 0 takes a new snapshot.
  auto fresh = w->imageWithSize(size, 4, 0, fallback);
  EXPECT_NE(fresh, cached);
  EXPECT_NE(fresh, fallback);
  EXPECT_EQ(w->cachedImageOfSize(size), cached);  // policy 0 leaves the cache alone
  // Policy 2 takes a new snapshot and stores it in place of the cached one.
  auto refreshed = w->imageWithSize(size, 4, 2, fallback);
  EXPECT_NE(refreshed, cached);
  EXPECT_EQ(w->cachedImageOfSize(size), refreshed);
  // The window gone: policy 2 keeps the last good picture.
  ASSERT_TRUE(sim::SimWindowServer::shared().removeWindow(n));
  EXPECT_EQ(w->imageWithSize(size, 4, 2, fallback), refreshed);
  // With the window gone and nothing cached at 50 x 50, policy 2 returns the fallback.
  EXPECT_EQ(w->imageWithSize({50, 50}, 4, 2, fallback), fallback);
}

TEST_F(WindowRecordTest, NoCacheUseWithoutAWindowNumber) {
  auto w = ::Window::window();
  auto image = picture();
  w->cacheImage(image, {64, 64});
  // A record with no window number has no key, so nothing is stored.
  EXPECT_TRUE(w->cacheKeys().empty());
  // Without a cache entry, policy 1 returns the fallback, here null.
  EXPECT_EQ(w->imageWithSize({64, 64}, 0, 1, nullptr), nullptr);
}

TEST_F(WindowRecordTest, ARecordRemovesOnlyTheEntriesItStored) {
  long n = open("com.example.a", "A0");
  auto older = record(n);
  // Both records share cache entries through the same window number.
  auto newer = record(n);
  older->cacheImage(picture(), {32, 32});
  older->cacheImage(picture(), {64, 64});
  auto kept = picture();
  newer->cacheImage(kept, {64, 64});
  // Releasing the older record removes its 32 x 32 entry, but not the 64 x 64 entry that newer has
  // since replaced.
  older.reset();
  EXPECT_EQ(newer->cachedImageOfSize({32, 32}), nullptr);
  EXPECT_EQ(newer->cachedImageOfSize({64, 64}), kept);
  const auto before = ::Window::windowImageCacheCount();
  newer.reset();
  // Releasing newer removes its one remaining entry from the shared cache.
  EXPECT_EQ(::Window::windowImageCacheCount(), before - 1);
}

TEST_F(WindowRecordTest, CloseAndRaise) {
  auto closing = std::make_shared<ClosingReceiver>();
  wantsNotifications(closing, true);
  long fixed = open("com.example.a", "Fixed");
  long a0 = open("com.example.a", "A0");
  // The window named Fixed is made unclosable.
  ASSERT_TRUE(sim::SimWindowServer::shared().setWindowClosable(fixed, false));
  auto f = record(fixed);
  EXPECT_FALSE(f->canBeClosed());
  // Closing still posts a closing notice, but the window stays on the server.
  f->close();
  settle();
  EXPECT_EQ(closing->count, 1);
  EXPECT_TRUE(sim::SimWindowServer::shared().foreignWindow(fixed));
  auto w = record(a0);
  EXPECT_TRUE(w->canBeClosed());
  // A closable window posts the notice and is also removed.
  w->close();
  settle();
  EXPECT_EQ(closing->count, 2);
  EXPECT_FALSE(sim::SimWindowServer::shared().foreignWindow(a0));

  // Raising a record activates its application and puts its window first on screen, even after
  // closing was tried on it.
  f->bringToFront();
  EXPECT_EQ(Workspace::shared().frontmostApplication(), alpha);
  EXPECT_EQ(onScreenWindowList().front().windowNumber, fixed);
}

TEST_F(WindowRecordTest, CacheIsSafeFromEightThreads) {
  long n = open("com.example.a", "A0");
  auto shared = record(n);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        auto mine = record(n);
        // Widths cycle through 16 to 20, so at most five distinct sizes ever reach the shared
        // record.
        const Size size{double(16 + (i + t) % 5), 16};
        mine->cacheImage(picture(), size);
        shared->cacheImage(picture(), size);
        (void)shared->cachedImageOfSize(size);
        (void)mine->cacheKeys();
        // Every seventh round a private record clears its entries while other threads are still
        // writing.
        if (i % 7 == 0) mine->removeCachedImages();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // Five possible sizes, so at most five keys.
  EXPECT_LE(shared->cacheKeys().size(), 5u);
}

}  // namespace

}  // namespace window_manager_tests
