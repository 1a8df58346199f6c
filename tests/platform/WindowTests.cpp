/*
 * Exercises the window layer against the simulated screens and window server: window defaults and
 * geometry, key-window rules, the on-screen list's order, hit testing and rendering into reusable
 * backing stores. Every test starts from a reset server and screen set, so numbers and ordering
 * depend only on what the test itself creates. Windows of another process are injected straight
 * into the server, while this program's windows go through Window, so the list checks show how the
 * two kinds interleave.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "platform/Image.h"
#include "platform/Window.h"
#include "platform/sim/SimScreens.h"
#include "platform/sim/SimWindowServer.h"
#include "support/TestEnvironment.h"

namespace window_tests {

using namespace platform;

namespace {

// Fixture for all window tests; its helpers read the server's list and add windows that belong to
// another process.
class WindowTest : public QuorvantTest {
 protected:
  // Both simulators are process-wide singletons, so they are reset before each test; otherwise
  // windows left by an earlier test would show up in listed() and in hit tests.
  void SetUp() override {
    QuorvantTest::SetUp();
    sim::SimScreens::shared().reset();
    sim::SimWindowServer::shared().reset();
  }
  // Window numbers in list order, front to back, as the ordering test shows with the
  // screen-saver-level window first.
  static std::vector<long> listed() {
    std::vector<long> numbers;
    for (auto& info : onScreenWindowList()) numbers.push_back(info.windowNumber);
    return numbers;
  }
  // Adds a window owned by pid 4242 rather than this process, with the owner name and title that
  // the list test reads back, and returns the number the server assigns.
  static long foreign(int level, Rect frame = Rect(0, 0, 100, 100)) {
    sim::ForeignWindow w;
    w.ownerPid = 4242;
    w.ownerName = "Notes";
    w.title = "Shopping";
    w.frame = frame;
    w.level = level;
    return sim::SimWindowServer::shared().addWindow(w);
  }
};

// These pin the numeric levels; the ordering tests rely on a higher level sorting in front.
TEST_F(WindowTest, LevelsHaveTheDesktopsValues) {
  EXPECT_EQ(kNormalWindowLevel, 0);
  EXPECT_EQ(kFloatingWindowLevel, 3);
  EXPECT_EQ(kModalPanelWindowLevel, 8);
  EXPECT_EQ(kMainMenuWindowLevel, 24);
  EXPECT_EQ(kStatusWindowLevel, 25);
  EXPECT_EQ(kPopUpMenuWindowLevel, 101);
  EXPECT_EQ(kScreenSaverWindowLevel, 1000);
}

TEST_F(WindowTest, NewWindowDefaults) {
  auto a = Window::make(Rect(10, 20, 300, 200));
  auto b = Window::make(Rect(0, 0, 10, 10), kTitledWindowMask);
  // Each window gets its own positive number, whatever its style mask.
  EXPECT_NE(a->windowNumber(), b->windowNumber());
  EXPECT_GT(a->windowNumber(), 0);
  EXPECT_EQ(a->ownerPid(), static_cast<int>(getpid()));
  EXPECT_EQ(a->frame(), Rect(10, 20, 300, 200));
  // With no mask given, make() creates a borderless window, and only the titled one gets a shadow
  // by default.
  EXPECT_EQ(a->styleMask(), kBorderlessWindowMask);
  EXPECT_EQ(a->level(), kNormalWindowLevel);
  EXPECT_FALSE(a->isVisible());
  EXPECT_FALSE(a->hasShadow());
  EXPECT_TRUE(b->hasShadow());
  EXPECT_EQ(a->backgroundBlurRadius(), 0);
  ASSERT_NE(a->contentView(), nullptr);
  EXPECT_FALSE(a->contentView()->isFlipped());
  // The content view's frame is the window's size at (0, 0), not the window's screen origin.
  EXPECT_EQ(a->contentView()->frame(), Rect(0, 0, 300, 200));
  EXPECT_EQ(a->contentView()->window(), a);
  // Conversion shifts by the frame origin: screen (15, 30) minus origin (10, 20) gives (5, 10); a
  // rect keeps its size while its origin moves the other way.
  EXPECT_EQ(a->convertPointFromScreen({15, 30}), (Point{5, 10}));
  EXPECT_EQ(a->convertPointToScreen({5, 10}), (Point{15, 30}));
  EXPECT_EQ(a->convertRectToScreen(Rect(1, 1, 2, 2)), Rect(11, 21, 2, 2));

  // Resizing the window resizes the content view with it.
  a->setFrame(Rect(0, 0, 640, 480), true);
  EXPECT_EQ(a->contentView()->frame(), Rect(0, 0, 640, 480));
  auto replacement = std::make_shared<View>(Rect(5, 5, 1, 1));
  auto old = a->contentView();
  // A replacement content view is given the full content size whatever frame it was built with,
  // here (5, 5, 1, 1) becoming (0, 0, 640, 480), and the old view is detached from the window.
  a->setContentView(replacement);
  EXPECT_EQ(replacement->frame(), Rect(0, 0, 640, 480));
  EXPECT_EQ(replacement->window(), a);
  EXPECT_EQ(old->window(), nullptr);
}

TEST_F(WindowTest, ATitledWindowsFrameAddsTheTitleBarAboveItsContent) {
  const Rect content(24, 40, 336, 144);
  // A titled frame keeps the content's origin and width and adds 22 to the height, 144 + 22 = 166;
  // the closable bit changes nothing, and a borderless frame equals its content rect.
  EXPECT_EQ(Window::frameRectForContentRect(content, kTitledWindowMask), Rect(24, 40, 336, 166));
  EXPECT_EQ(Window::frameRectForContentRect(content, kTitledWindowMask | kClosableWindowMask),
            Rect(24, 40, 336, 166));
  EXPECT_EQ(Window::frameRectForContentRect(content, kBorderlessWindowMask), content);
  EXPECT_FALSE(Window::make(content)->acceptsMouseMovedEvents());
}

TEST_F(WindowTest, OnlyWindowsThatCanBecomeKeyDo) {
  auto borderless = Window::make(Rect(0, 0, 100, 100));
  auto titled = Window::make(Rect(0, 0, 100, 100), kTitledWindowMask);
  // A borderless window refuses key and main status, so makeKeyAndOrderFront only shows it and the
  // key window stays empty.
  EXPECT_FALSE(borderless->canBecomeKeyWindow());
  EXPECT_FALSE(borderless->canBecomeMainWindow());
  EXPECT_TRUE(titled->canBecomeKeyWindow());

  borderless->makeKeyAndOrderFront();
  EXPECT_TRUE(borderless->isVisible());
  EXPECT_FALSE(borderless->isKeyWindow());
  EXPECT_EQ(Window::keyWindow(), nullptr);

  titled->makeKeyAndOrderFront();
  EXPECT_TRUE(titled->isKeyWindow());
  EXPECT_EQ(Window::keyWindow(), titled);
  // Ordering out the key window hides it and clears the key window as well.
  titled->orderOut();
  EXPECT_FALSE(titled->isVisible());
  EXPECT_FALSE(titled->isKeyWindow());
  EXPECT_EQ(Window::keyWindow(), nullptr);
}

TEST_F(WindowTest, WindowListIsOrderedByLevelThenByOrderingFront) {
  auto normal = Window::make(Rect(0, 0, 100, 100));
  auto floating = Window::make(Rect(0, 0, 100, 100));
  auto saver = Window::make(Rect(0, 0, 100, 100));
  // Levels are set before the windows are ordered front, and in a different order from their
  // levels, to show that level wins over ordering.
  floating->setLevel(kFloatingWindowLevel);
  saver->setLevel(kScreenSaverWindowLevel);
  saver->orderFront();
  floating->orderFront();
  const long other = foreign(kNormalWindowLevel);
  normal->orderFront();  // in front of the other application's window of its level

  // Front to back: screen-saver level, then floating, then the two normal-level windows with the
  // most recently ordered one ahead.
  EXPECT_EQ(listed(), (std::vector<long>{saver->windowNumber(), floating->windowNumber(),
                                         normal->windowNumber(), other}));
  // Raising the foreign window moves it only within its level, so it passes the normal window but
  // stays behind the floating one.
  sim::SimWindowServer::shared().raiseWindow(other);
  EXPECT_EQ(listed(), (std::vector<long>{saver->windowNumber(), floating->windowNumber(), other,
                                         normal->windowNumber()}));
  // orderedWindows() holds only this process's Window objects, so the foreign window never appears
  // there.
  EXPECT_EQ(Window::orderedWindows(),
            (std::vector<std::shared_ptr<Window>>{saver, floating, normal}));

  auto info = onScreenWindowList();
  // Entries carry their owner: this process's pid and name for its own windows, and the name and
  // title set in foreign() for the other.
  EXPECT_EQ(info[0].ownerPid, static_cast<int>(getpid()));
  EXPECT_EQ(info[0].ownerName, "Quorvant");
  EXPECT_EQ(info[2].ownerName, "Notes");
  EXPECT_EQ(info[2].title, "Shopping");

  // Changing the level re-sorts; ordering out and dropping remove.
  normal->setLevel(kStatusWindowLevel);
  // At status level the former normal window is second, behind only the screen-saver window.
  EXPECT_EQ(listed().front(), saver->windowNumber());
  EXPECT_EQ(listed()[1], normal->windowNumber());
  floating->close();
  const long savedNumber = saver->windowNumber();
  // Dropping the last reference to a Window takes it off the list and out of the number lookup,
  // like closing it.
  saver.reset();
  EXPECT_EQ(listed(), (std::vector<long>{normal->windowNumber(), other}));
  EXPECT_EQ(Window::windowWithNumber(savedNumber), nullptr);
}

TEST_F(WindowTest, WindowAtPointSkipsWindowsThatIgnoreTheMouse) {
  const long back = foreign(kNormalWindowLevel, Rect(0, 0, 500, 500));
  auto panel = Window::make(Rect(100, 100, 200, 200));
  panel->setLevel(kScreenSaverWindowLevel);
  panel->orderFront();
  // The second argument names a window to pass over, so the hit test falls through to the foreign
  // window beneath; a point outside every window gives 0.
  EXPECT_EQ(windowNumberAtPoint({150, 150}), panel->windowNumber());
  EXPECT_EQ(windowNumberAtPoint({150, 150}, panel->windowNumber()), back);
  EXPECT_EQ(windowNumberAtPoint({50, 50}), back);
  EXPECT_EQ(windowNumberAtPoint({600, 50}), 0);
  // A window that ignores mouse events is skipped even though it is visible and in front.
  panel->setIgnoresMouseEvents(true);
  EXPECT_EQ(windowNumberAtPoint({150, 150}), back);
}

TEST_F(WindowTest, RenderImageShowsBackgroundContentAndAlpha) {
  auto window = Window::make(Rect(0, 0, 40, 20));
  window->setBackgroundColor(Color{0, 0, 1, 1});
  // Fills the bottom-left quarter in the view's unflipped coordinates, where y grows upward.
  class Half : public View {
   public:
    using View::View;
    void drawRect(GraphicsContext& c, Rect) override {
      c.setColor(Color{1, 0, 0, 1});
      c.fillRect(Rect(0, 0, 20, 10));  // bottom-left quarter
    }
  };
  window->contentView()->addSubview(std::make_shared<Half>(Rect(0, 0, 40, 20)));
  window->setAlphaValue(0.5);
  auto image = window->renderImage();
  EXPECT_EQ(image->size(), (Size{40, 20}));
  // Image coordinates run top down: in a 20-high image y = 15 lies in the bottom half, so (5, 15)
  // is in the red quarter and (35, 5) in the blue background.
  const Color bottomLeft = image->colorAt({5, 15});
  const Color topRight = image->colorAt({35, 5});
  EXPECT_NEAR(bottomLeft.red, 1, 0.01);
  // The window's alpha scales every pixel, so both the red content and the opaque background come
  // out at 0.5.
  EXPECT_NEAR(bottomLeft.alpha, 0.5, 0.01);
  EXPECT_NEAR(topRight.blue, 1, 0.01);
  EXPECT_NEAR(topRight.alpha, 0.5, 0.01);

  // A clear background leaves the window transparent where nothing is drawn.
  window->setBackgroundColor(Color::clear());
  window->setAlphaValue(1);
  image = window->renderImage();
  // With a clear background and full alpha, only the red quarter is opaque.
  EXPECT_EQ(image->colorAt({35, 5}).alpha, 0);
  EXPECT_EQ(image->colorAt({5, 15}).alpha, 1);
}

// Showing a window again draws into the store it drew into before; an image
// a caller still holds is never drawn over, and old colour never shows through.
TEST_F(WindowTest, DrawsReuseTheBackingStoreButNeverChangeAHeldImage) {
  const Color red{1, 0, 0, 1};
  const Color blue{0, 0, 1, 1};
  auto window = Window::make(Rect(0, 0, 40, 20));
  window->setBackgroundColor(red);
  auto image = window->renderImage();
  // The store's address identifies it; releasing the image lets the window draw into the same
  // store next time.
  const void* store = image->surface();
  image.reset();
  window->setBackgroundColor(blue);
  image = window->renderImage();
  // Same store, yet the blue draw replaced all of the red.
  EXPECT_EQ(image->surface(), store);
  EXPECT_NEAR(image->colorAt({5, 5}).blue, 1, 0.01);

  // Held by the caller: the next draw goes into another store.
  window->setBackgroundColor(Color::clear());
  auto next = window->renderImage();
  // While the caller holds the earlier image the window draws into a fresh store, and the held
  // image keeps its blue.
  EXPECT_NE(next->surface(), image->surface());
  EXPECT_NEAR(image->colorAt({5, 5}).blue, 1, 0.01);
  EXPECT_EQ(next->colorAt({5, 5}).alpha, 0);

  // A new size, a new store of that size.
  image.reset();
  next.reset();
  // Both images are released, yet the store is replaced because its size no longer matches; the
  // clear background leaves it transparent.
  window->setFrame(Rect(0, 0, 30, 10), false);
  image = window->renderImage();
  EXPECT_EQ(image->size(), (Size{30, 10}));
  EXPECT_EQ(image->colorAt({5, 5}).alpha, 0);
}

// What was drawn before is gone where nothing is drawn now: at a part pixel
// of a fractional edge, and in the image composed at the window's alpha.
TEST_F(WindowTest, AReusedStoreKeepsNothingOfTheLastDraw) {
  // Each case draws red, then clear, into one window and probes where the red was.
  struct Case {
    Size size;
    double alpha;
    Point probe;
  };
  // The first case is 40.5 wide, so x = 40.2 lies in the last pixel column, which the window only
  // half covers; the second draws at alpha 0.5, where red could otherwise survive the composition.
  for (const Case& c : {Case{{40.5, 20}, 1.0, {40.2, 5}}, Case{{40, 20}, 0.5, {5, 5}}}) {
    auto window = Window::make(Rect(Point{}, c.size));
    window->setAlphaValue(c.alpha);
    window->setBackgroundColor(Color{1, 0, 0, 1});
    (void)window->renderImage();
    window->setBackgroundColor(Color::clear());
    auto image = window->renderImage();
    EXPECT_EQ(image->colorAt(c.probe).alpha, 0) << c.size.width << " at alpha " << c.alpha;
  }
}

TEST_F(WindowTest, CenterPlacesTheWindowOnItsScreenAboveTheMiddle) {
  // With no dock, the visible frame is the screen below the menu bar.
  sim::SimScreens::shared().setDock(sim::DockSide::None, 0);
  auto window = Window::make(Rect(0, 0, 400, 100));
  window->center();
  // Visible frame {0, 0, 1440, 878}: centred across, two thirds of the free space below.
  EXPECT_EQ(window->frame().origin.x, 520);
  EXPECT_EQ(window->frame().origin.y, 518);
}

}  // namespace

namespace {

// The window server keeps its list in order as windows change; this checks
// it against the plain rule (level, then last brought forward) after every
// step of a long mixed sequence.
TEST_F(WindowTest, KeptOrderMatchesTheRuleAfterEveryChange) {
  auto& server = sim::SimWindowServer::shared();
  // Per window: owner, level, visibility and an order stamp, where a larger stamp means brought
  // forward more recently.
  struct Model {
    int pid, level;
    bool visible;
    long order;
  };
  std::map<long, Model> model;
  long order = 0;
  // A fixed seed and a linear congruential step make the 400 steps identical on every run, so a
  // failing step can be replayed; the shift takes the higher bits.
  unsigned seed = 12345;
  auto next = [&seed](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  const int levels[] = {kNormalWindowLevel, kFloatingWindowLevel, kStatusWindowLevel};
  // Builds the list the rule predicts: visible windows only, higher level first, then the larger
  // stamp.
  auto expected = [&] {
    std::vector<std::pair<long, Model>> shown;
    for (auto& [number, m] : model)
      if (m.visible) shown.emplace_back(number, m);
    std::sort(shown.begin(), shown.end(), [](auto& a, auto& b) {
      return a.second.level != b.second.level ? a.second.level > b.second.level
                                              : a.second.order > b.second.order;
    });
    std::vector<long> numbers;
    for (auto& [number, m] : shown) numbers.push_back(number);
    return numbers;
  };
  // Picks an existing number at random, or 0 when the model is empty; the cases below skip 0.
  auto any = [&]() -> long {
    if (model.empty()) return 0;
    auto it = model.begin();
    std::advance(it, next(static_cast<unsigned>(model.size())));
    return it->first;
  };
  for (int step = 0; step < 400; ++step) {
    const long number = any();
    // Cases 0 and 1 both add a window, so adding is twice as likely as any other change and the
    // list keeps growing.
    switch (next(6)) {
      case 0:
      case 1: {
        sim::ForeignWindow w;
        w.ownerPid = 100 + static_cast<int>(next(4));
        w.level = levels[next(3)];
        w.frame = Rect(next(50), next(50), 100, 100);
        // A new window is visible and in front of its level, so it gets the next stamp under the
        // number the server returns.
        model[server.addWindow(w)] = {w.ownerPid, w.level, true, ++order};
        break;
      }
      case 2:
        // The stamp moves only when the server reports that the raise happened.
        if (number && server.raiseWindow(number)) model[number].order = ++order;
        break;
      case 3:
        if (number) {
          const bool visible = next(2);
          // Showing a hidden window brings it forward and gives it a new stamp; hiding, or showing
          // an already visible one, keeps its stamp.
          if (visible && !model[number].visible) model[number].order = ++order;
          model[number].visible = visible;
          server.setWindowVisible(number, visible);
        }
        break;
      case 4:
        if (number) {
          server.removeWindow(number);
          model.erase(number);
        }
        break;
      case 5: {
        const int pid = 100 + static_cast<int>(next(4));
        server.removeWindowsOfProcess(pid);  // the application quit
        // The model drops every window of that pid, as the server does.
        std::erase_if(model, [pid](auto& entry) { return entry.second.pid == pid; });
        break;
      }
    }
    // ASSERT stops at the first divergence, and the step number says where it happened.
    ASSERT_EQ(listed(), expected()) << "after step " << step;
  }
}

TEST_F(WindowTest, HitTestForgetsWindowsOfAnApplicationThatQuit) {
  const long back = foreign(kNormalWindowLevel, Rect(0, 0, 500, 500));
  sim::ForeignWindow front;
  front.ownerPid = 777;
  front.frame = Rect(0, 0, 200, 200);
  const long number = sim::SimWindowServer::shared().addWindow(front);
  // The pid-777 window lies over the foreign one at (50, 50); once that process's windows are
  // removed, the hit test reaches the window behind.
  EXPECT_EQ(windowNumberAtPoint({50, 50}), number);
  sim::SimWindowServer::shared().removeWindowsOfProcess(777);
  EXPECT_EQ(windowNumberAtPoint({50, 50}), back);
  EXPECT_EQ(listed(), std::vector<long>{back});
}

}  // namespace

}  // namespace window_tests
