/*
 * Tests the accessibility, window-list, scripting, recent-applications, sound and launch functions
 * against a simulated desktop. Each test starts from AccessibilityTest::SetUp. It resets the
 * desktop, installs three applications and launches two of them. It then gives the text
 * application windows A, B and C in that order, so C is in front. The tests read windows through
 * the accessibility calls and change window state through the simulated window server and
 * workspace. They compare window numbers, the frontmost application and the recorded events.
 */
#include <gtest/gtest.h>

#include "platform/Accessibility.h"
#include "platform/AppleScriptRunner.h"
#include "platform/RecentApplications.h"
#include "platform/Sound.h"
#include "platform/Workspace.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimWindowServer.h"
#include "platform/sim/SimWorkspace.h"
#include "support/TestEnvironment.h"

namespace accessibility_tests {

using namespace platform;

namespace {

class AccessibilityTest : public QuorvantTest {
 protected:
  void SetUp() override {
    QuorvantTest::SetUp();
    sim::resetDesktop();
    auto& ws = sim::SimWorkspace::shared();
    // Installing only registers an application; Finder and the text application are launched
    // below, while mail stays unlaunched for the recent-applications and launch tests.
    for (auto [id, name] : {std::pair{"com.apple.finder", "Finder"},
                            {"com.example.text", "Text Edit"},
                            {"com.example.mail", "Mail"}}) {
      sim::InstalledApplication app;
      app.bundleIdentifier = id;
      app.name = name;
      ws.addInstalledApplication(app);
    }
    (void)ws.launch("com.apple.finder");
    text = *ws.launch("com.example.text");
    // Each new window goes in front of the application's earlier ones, so front to back the order
    // is C, B, A.
    a = *ws.addWindow("com.example.text", "A", Rect(0, 0, 100, 100));
    b = *ws.addWindow("com.example.text", "B", Rect(10, 10, 100, 100));
    c = *ws.addWindow("com.example.text", "C", Rect(20, 20, 100, 100));
  }

  // Returns the application's window numbers front to back, asking for up to 100 windows from
  // index 0; a failed call fails the test but still returns whatever was filled.
  std::vector<long> windowsOf(const AXElement& app) {
    std::vector<AXElement> windows;
    EXPECT_EQ(axCopyAttributeValues(app, kAXWindowsAttribute, 0, 100, windows), AXError::Success);
    std::vector<long> numbers;
    for (auto& w : windows) numbers.push_back(w.windowNumber());
    return numbers;
  }

  std::shared_ptr<RunningApplication> text;
  long a = 0, b = 0, c = 0;
};

TEST_F(AccessibilityTest, WindowsFrontToBackWithMinimizedAndHiddenOnesAndMainWindow) {
  auto app = axApplicationElement(text->processIdentifier());
  // Minimizing C keeps it first in the accessibility list but removes it from the on-screen list.
  ASSERT_TRUE(sim::SimWindowServer::shared().setWindowMinimized(c, true));
  EXPECT_EQ(windowsOf(app), (std::vector<long>{c, b, a}));
  for (auto& info : onScreenWindowList()) EXPECT_NE(info.windowNumber, c);

  std::vector<AXElement> limited;
  // Index 1 with count 1 skips the front window and yields only B.
  ASSERT_EQ(axCopyAttributeValues(app, kAXWindowsAttribute, 1, 1, limited), AXError::Success);
  ASSERT_EQ(limited.size(), 1u);
  EXPECT_EQ(limited[0], AXElement(AXElement::Kind::Window, text->processIdentifier(), b));

  AXValue main;
  // With C minimized, the main window reported is B.
  ASSERT_EQ(axCopyAttributeValue(app, kAXMainWindowAttribute, main), AXError::Success);
  EXPECT_EQ(std::get<AXElement>(main).windowNumber(), b);

  AXValue minimized, title, hidden;
  AXElement cw(AXElement::Kind::Window, text->processIdentifier(), c);
  ASSERT_EQ(axCopyAttributeValue(cw, kAXMinimizedAttribute, minimized), AXError::Success);
  EXPECT_TRUE(std::get<bool>(minimized));
  ASSERT_EQ(axCopyAttributeValue(cw, kAXTitleAttribute, title), AXError::Success);
  EXPECT_EQ(std::get<std::string>(title), "C");
  (void)text->hide();
  // Hiding the application marks its windows hidden, yet all three stay in the accessibility list.
  ASSERT_EQ(axCopyAttributeValue(cw, kAXHiddenAttribute, hidden), AXError::Success);
  EXPECT_TRUE(std::get<bool>(hidden));
  EXPECT_EQ(windowsOf(app).size(), 3u);
  std::uint32_t number = 0;
  EXPECT_EQ(axWindowNumber(cw, number), AXError::Success);
  EXPECT_EQ(number, static_cast<std::uint32_t>(c));
}

TEST_F(AccessibilityTest, RaiseRestoresAndOrdersWithinTheApplicationWithoutActivating) {
  auto& ws = sim::SimWorkspace::shared();
  ASSERT_TRUE(ws.activate("com.apple.finder"));
  long finderWindow = *ws.addWindow("com.apple.finder", "Home", Rect(0, 0, 50, 50));
  // Raising the minimized A restores it and puts it in front of the application's other windows,
  // giving A, C, B, while Finder stays frontmost.
  ASSERT_TRUE(sim::SimWindowServer::shared().setWindowMinimized(a, true));
  AXElement aw(AXElement::Kind::Window, text->processIdentifier(), a);
  ASSERT_EQ(axPerformAction(aw, kAXRaiseAction), AXError::Success);
  EXPECT_EQ(windowsOf(axApplicationElement(text->processIdentifier())),
            (std::vector<long>{a, c, b}));
  EXPECT_EQ(Workspace::shared().frontmostApplication()->bundleIdentifier(), "com.apple.finder");
  // On screen, Finder's window stays first and A comes second: the raise orders A within its
  // application without passing the active application's window.
  auto list = onScreenWindowList();
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].windowNumber, finderWindow);
  EXPECT_EQ(list[1].windowNumber, a);
}

TEST_F(AccessibilityTest, CloseButtonOnlyOnClosableWindowsAndPressCloses) {
  // With closing turned off, B has no close button, and the query answers NoValue rather than an
  // error.
  ASSERT_TRUE(sim::SimWindowServer::shared().setWindowClosable(b, false));
  int pid = text->processIdentifier();
  AXValue button;
  EXPECT_EQ(axCopyAttributeValue(AXElement(AXElement::Kind::Window, pid, b),
                                 kAXCloseButtonAttribute, button),
            AXError::NoValue);
  ASSERT_EQ(axCopyAttributeValue(AXElement(AXElement::Kind::Window, pid, a),
                                 kAXCloseButtonAttribute, button),
            AXError::Success);
  // Pressing A's close button removes A; the same button then belongs to no window and reports
  // InvalidElement.
  ASSERT_EQ(axPerformAction(std::get<AXElement>(button), kAXPressAction), AXError::Success);
  EXPECT_EQ(windowsOf(axApplicationElement(pid)), (std::vector<long>{c, b}));
  EXPECT_EQ(axPerformAction(std::get<AXElement>(button), kAXPressAction), AXError::InvalidElement);
}

TEST_F(AccessibilityTest, CallsFailWithoutTrustOrOnceTheProcessQuitAndAreCounted) {
  auto& ws = sim::SimWorkspace::shared();
  auto app = axApplicationElement(text->processIdentifier());
  // Both failing calls below are still counted, so the count grows by exactly two.
  long before = ws.accessibilityCallCount();
  std::vector<AXElement> windows;
  ws.setAccessibilityTrusted(false);
  EXPECT_EQ(axCopyAttributeValues(app, kAXWindowsAttribute, 0, 100, windows), AXError::NotTrusted);
  ws.setAccessibilityTrusted(true);
  // Once the process has quit, the same element fails as InvalidElement, now that trust is
  // restored.
  ASSERT_TRUE(ws.quit("com.example.text"));
  EXPECT_EQ(axCopyAttributeValues(app, kAXWindowsAttribute, 0, 100, windows),
            AXError::InvalidElement);
  EXPECT_EQ(ws.accessibilityCallCount(), before + 2);
}

TEST_F(AccessibilityTest, SystemEventsBringsAProcessForwardWithAllItsWindows) {
  auto& ws = sim::SimWorkspace::shared();
  ASSERT_TRUE(ws.activate("com.apple.finder"));
  long finderWindow = *ws.addWindow("com.apple.finder", "Home", Rect(0, 0, 50, 50));
  // A script that makes only System Events frontmost leaves Finder in front.
  AppleScriptRunner noop("tell application \"System Events\"\rset frontmost to true\rend tell");
  (void)noop.execute();
  EXPECT_EQ(Workspace::shared().frontmostApplication()->bundleIdentifier(), "com.apple.finder");
  // Making the process Text Edit frontmost by name brings all three of its windows above Finder's,
  // so Finder's window drops to fourth.
  AppleScriptRunner script(
      "tell application \"System Events\"\rset frontmost of process \"Text Edit\" to true\r"
      "set frontmost to true\rend tell");
  EXPECT_FALSE(script.execute().errorInfo);
  EXPECT_EQ(Workspace::shared().frontmostApplication()->bundleIdentifier(), "com.example.text");
  auto list = onScreenWindowList();
  ASSERT_GE(list.size(), 4u);
  EXPECT_NE(list[0].windowNumber, finderWindow);
  EXPECT_NE(list[2].windowNumber, finderWindow);
  EXPECT_EQ(list[3].windowNumber, finderWindow);

  // A process name that matches no running application makes execute report errorInfo.
  AppleScriptRunner missing(
      "tell application \"System Events\"\rset frontmost of process \"Nope\" to true\rend tell");
  EXPECT_TRUE(missing.execute().errorInfo);
}

TEST_F(AccessibilityTest, RecentApplicationsPutLaunchesFirstAndTellObservers) {
  auto& ws = sim::SimWorkspace::shared();
  int calls = 0;
  long token = addRecentApplicationsObserver([&] { ++calls; });
  // Settling first and then zeroing calls discards whatever registration queued, so only the
  // launch below is counted.
  settle();
  calls = 0;
  (void)ws.launch("com.example.mail");
  EXPECT_EQ(calls, 0);  // later, on the main queue
  settle();
  EXPECT_EQ(calls, 1);
  auto items = recentApplicationsSnapshot();
  ASSERT_TRUE(items);
  // The latest launch, Mail, comes first and Text Edit second; display names carry the .app suffix
  // and paths sit under /Applications.
  ASSERT_EQ(items->size(), 3u);
  EXPECT_EQ((*items)[0].displayName, "Mail.app");
  EXPECT_EQ((*items)[0].path, "/Applications/Mail.app");
  EXPECT_EQ((*items)[1].displayName, "Text Edit.app");
  removeRecentApplicationsObserver(token);

  // Thirteen entries with twelve duplicates still give a snapshot of ten items or fewer.
  std::vector<std::string> many(12, "com.example.mail");
  many.insert(many.begin(), "com.example.text");
  ws.setRecentApplications(many);
  EXPECT_LE(recentApplicationsSnapshot()->size(), 10u);
}

TEST_F(AccessibilityTest, BeepIsRecordedAndAsyncLaunchIsAccepted) {
  sim::SimEvents::shared().clear();
  // Each beep is logged as one beep event by the simulated event log.
  beep();
  EXPECT_EQ(sim::SimEvents::shared().ofKind("beep").size(), 1u);
  // The async launch is accepted, and the launched application is already frontmost when the call
  // returns.
  auto launched =
      Workspace::shared().launchAppWithBundleIdentifier("com.example.mail", kWorkspaceLaunchAsync);
  ASSERT_TRUE(launched);
  EXPECT_EQ(Workspace::shared().frontmostApplication()->bundleIdentifier(), "com.example.mail");
}

}  // namespace

}  // namespace accessibility_tests
