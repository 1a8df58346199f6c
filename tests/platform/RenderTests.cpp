#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/Image.h"
#include "platform/Window.h"
#include "platform/sim/SimScreens.h"
#include "platform/sim/SimWindowServer.h"
#include "support/TestEnvironment.h"

namespace render_tests {

using namespace platform;
using sim::SimScreens;
using sim::SimWindowServer;

namespace {

class SolidView : public View {
 public:
  SolidView(Rect frame, Color color) : View(frame), color_(color) {}
  void drawRect(GraphicsContext& c, Rect) override {
    c.setColor(color_);
    c.fillRect(bounds());
  }

 private:
  Color color_;
};

class RenderTest : public QuorvantTest {
 protected:
  void SetUp() override {
    QuorvantTest::SetUp();
    SimScreens::shared().reset();
    SimWindowServer::shared().reset();
  }
  void TearDown() override {
    SimWindowServer::shared().reset();
    QuorvantTest::TearDown();
  }
  static std::shared_ptr<Window> solidWindow(Rect frame, Color color, WindowLevel level) {
    auto window = Window::make(frame);
    window->setBackgroundColor(color);
    window->setLevel(level);
    window->orderFront();
    return window;
  }
  // Colour at a global point of the picture.
  static Color at(const std::shared_ptr<Image>& picture, Point global) {
    Point p = SimWindowServer::shared().imagePointForGlobalPoint(global);
    return picture->colorAt({p.x + 0.5, p.y + 0.5});
  }
  // A white window with a black right half: a sharp edge at x = 400.
  std::shared_ptr<Window> edge() {
    auto window = solidWindow(Rect(300, 300, 200, 200), Color::white(), kNormalWindowLevel);
    window->contentView()->addSubview(
        std::make_shared<SolidView>(Rect(100, 0, 100, 200), Color::black()));
    return window;
  }
};

TEST_F(RenderTest, PictureCoversAllScreensTopDown) {
  SimScreens::shared().setScreens({Rect(0, 0, 1440, 900), Rect(1440, -100, 800, 600)});
  auto picture = SimWindowServer::shared().renderScreen();
  EXPECT_EQ(picture->size(), (Size{2240, 1000}));
  EXPECT_EQ(SimWindowServer::shared().imagePointForGlobalPoint({0, 900}), (Point{0, 0}));
  // The menu bar is light and opaque over a darker desktop.
  const Color menu = at(picture, {700, 890});
  const Color desktop = at(picture, {700, 600});
  EXPECT_GT(menu.red + menu.green + menu.blue, 2.4);
  EXPECT_LT(desktop.red + desktop.green + desktop.blue, 2.4);
  EXPECT_EQ(desktop.alpha, 1);
  // Between screens (above the second one) stays dark.
  const Color gap = at(picture, {1800, 850});
  EXPECT_LT(gap.red + gap.green + gap.blue, 0.3);
}

TEST_F(RenderTest, WindowsCompositeByLevelThenOrder) {
  auto high = solidWindow(Rect(100, 100, 200, 200), Color{1, 0, 0, 1}, kFloatingWindowLevel);
  auto low = solidWindow(Rect(150, 150, 200, 200), Color{0, 0, 1, 1}, kNormalWindowLevel);
  auto picture = SimWindowServer::shared().renderScreen();
  EXPECT_EQ(at(picture, {200, 200}), (Color{1, 0, 0, 1}));  // ordered front earlier, higher level
  EXPECT_EQ(at(picture, {320, 320}), (Color{0, 0, 1, 1}));

  auto other = solidWindow(Rect(120, 120, 100, 100), Color{0, 1, 0, 1}, kFloatingWindowLevel);
  picture = SimWindowServer::shared().renderScreen();
  EXPECT_EQ(at(picture, {200, 200}), (Color{0, 1, 0, 1}));
  high->orderFront();
  picture = SimWindowServer::shared().renderScreen();
  EXPECT_EQ(at(picture, {200, 200}), (Color{1, 0, 0, 1}));

  // Our floating window covers another application's window; the screen-saver
  // level covers the menu bar too.
  sim::ForeignWindow notes;
  notes.ownerName = "Notes";
  notes.frame = Rect(0, 0, 700, 700);
  SimWindowServer::shared().addWindow(notes);
  auto top = solidWindow(Rect(600, 850, 100, 50), Color{1, 1, 0, 1}, kScreenSaverWindowLevel);
  picture = SimWindowServer::shared().renderScreen();
  EXPECT_EQ(at(picture, {200, 200}), (Color{1, 0, 0, 1}));
  EXPECT_EQ(at(picture, {650, 890}), (Color{1, 1, 0, 1}));
  EXPECT_NE(at(picture, {650, 650}), (Color{1, 1, 0, 1}));
}

TEST_F(RenderTest, WindowAlphaBlendsWithWhatIsBehind) {
  auto back = solidWindow(Rect(100, 100, 200, 200), Color::white(), kNormalWindowLevel);
  auto front = solidWindow(Rect(100, 100, 200, 200), Color{1, 0, 0, 1}, kFloatingWindowLevel);
  front->setAlphaValue(0.5);
  auto picture = SimWindowServer::shared().renderScreen();
  const Color c = at(picture, {200, 200});
  EXPECT_NEAR(c.red, 1, 0.01);
  EXPECT_NEAR(c.green, 0.5, 0.01);
  front->orderOut();
  picture = SimWindowServer::shared().renderScreen();
  EXPECT_EQ(at(picture, {200, 200}), Color::white());
}

TEST_F(RenderTest, BlurredWindowSoftensTheEdgeBehindIt) {
  auto behind = edge();
  // Paints faintly everywhere, so the whole window is its shape.
  auto glass = solidWindow(Rect(300, 300, 200, 200), Color{1, 1, 1, 0.02}, kScreenSaverWindowLevel);
  auto sharp = SimWindowServer::shared().renderScreen();
  EXPECT_GT(at(sharp, {395, 400}).red, 0.95);
  EXPECT_LT(at(sharp, {405, 400}).red, 0.05);

  glass->setBackgroundBlurRadius(20);
  auto blurred = SimWindowServer::shared().renderScreen();
  const double left = at(blurred, {395, 400}).red, right = at(blurred, {405, 400}).red;
  EXPECT_GT(left, 0.5);
  EXPECT_LT(left, 0.9);
  EXPECT_GT(right, 0.1);
  EXPECT_LT(right, 0.5);
  // Far from the edge nothing changes, and outside the window nothing is blurred.
  EXPECT_GT(at(blurred, {335, 400}).red, 0.95);
  EXPECT_LT(at(blurred, {465, 400}).red, 0.05);

  // Pixels outside the window keep their sharp edge.
  auto wide = edge();
  wide->setFrame(Rect(300, 100, 200, 150), true);
  blurred = SimWindowServer::shared().renderScreen();
  EXPECT_GT(at(blurred, {397, 150}).red, 0.95);
  EXPECT_LT(at(blurred, {403, 150}).red, 0.05);
}

TEST_F(RenderTest, BlurFollowsTheWindowsPaintedShape) {
  auto behind = edge();
  // Clear background, one painted square away from the edge: the edge stays sharp.
  auto glass = solidWindow(Rect(300, 300, 200, 200), Color::clear(), kScreenSaverWindowLevel);
  glass->setBackgroundBlurRadius(20);
  auto picture = SimWindowServer::shared().renderScreen();
  EXPECT_GT(at(picture, {395, 400}).red, 0.95);
  EXPECT_LT(at(picture, {405, 400}).red, 0.05);

  glass->contentView()->addSubview(
      std::make_shared<SolidView>(Rect(80, 80, 40, 40), Color{0, 0, 0, 0.01}));
  picture = SimWindowServer::shared().renderScreen();
  const double inside = at(picture, {395, 400}).red;
  EXPECT_GT(inside, 0.5);
  EXPECT_LT(inside, 0.9);
  EXPECT_GT(at(picture, {395, 330}).red, 0.95);  // same column, outside the square

  // Hiding the content hides its blur too.
  glass->contentView()->setAlphaValue(0);
  picture = SimWindowServer::shared().renderScreen();
  EXPECT_GT(at(picture, {395, 400}).red, 0.95);
}

TEST_F(RenderTest, WritesABelievableDesktopPicture) {
  SimScreens::shared().setScreens({Rect(0, 0, 1440, 900), Rect(1440, 0, 1280, 800)});
  auto& server = SimWindowServer::shared();
  sim::ForeignWindow safari;
  safari.ownerPid = 501;
  safari.ownerName = "Safari";
  safari.title = "Quorvant — Start Page";
  safari.frame = Rect(120, 180, 900, 620);
  server.addWindow(safari);
  sim::ForeignWindow notes;
  notes.ownerPid = 502;
  notes.ownerName = "Notes";
  notes.title = "Groceries";
  notes.frame = Rect(700, 120, 560, 420);
  server.addWindow(notes);
  sim::ForeignWindow terminal;
  terminal.ownerPid = 503;
  terminal.ownerName = "Terminal";
  terminal.title = "bash — 80×24";
  terminal.frame = Rect(1600, 200, 700, 450);
  server.addWindow(terminal);

  auto panel = Window::make(Rect(270, 200, 900, 420));
  panel->setLevel(kScreenSaverWindowLevel);
  panel->setBackgroundColor(Color{0.1, 0.1, 0.1, 0.35});
  panel->setBackgroundBlurRadius(20);
  panel->contentView()->addSubview(
      std::make_shared<SolidView>(Rect(40, 40, 820, 120), Color{1, 1, 1, 0.18}));
  panel->orderFront();

  sim::DesktopAppearance look;
  look.frontApplicationName = "Safari";
  auto tile = [](const char* label, platform::Color color, bool running) {
    sim::DockTile t;
    t.label = label;
    t.color = color;
    t.running = running;
    return t;
  };
  look.dockTiles = {
      tile("Finder", {0.25, 0.55, 0.95, 1}, true), tile("Safari", {0.2, 0.6, 0.9, 1}, true),
      tile("Mail", {0.3, 0.5, 0.85, 1}, false), tile("Notes", {0.95, 0.8, 0.2, 1}, true),
      tile("Terminal", {0.15, 0.15, 0.15, 1}, true)};
  const std::string path = home + "/desktop.png";
  ASSERT_TRUE(server.renderScreenToPNG(path, look).ok());
  auto back = Image::readPNG(path);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ((*back)->size(), (Size{2720, 900}));
  // Safari's close button and light title bar; the panel's blur darkens what it covers.
  const Color close = at(*back, {133, 789});
  EXPECT_GT(close.red, 0.9);
  EXPECT_LT(close.green, 0.5);
  const Color titleBar = at(*back, {700, 790});
  EXPECT_GT(titleBar.red, 0.8);
  EXPECT_NEAR(titleBar.red, titleBar.blue, 0.02);
  const Color underPanel = at(*back, {700, 500});
  EXPECT_LT(underPanel.red, 0.8);
}

// Other applications' windows are drawn only where they can be seen; one
// that peeks out, or sits behind a see-through window, still shows.
TEST_F(RenderTest, WindowsBehindOthersShowWhereverTheyAreNotCovered) {
  auto& server = SimWindowServer::shared();
  auto add = [&](Rect frame, Color tint) {
    sim::ForeignWindow w;
    w.ownerPid = 600;
    w.ownerName = "Editor";
    w.frame = frame;
    w.tint = tint;
    return server.addWindow(w);
  };
  const long red = add(Rect(100, 100, 600, 400), Color{1, 0, 0, 1});
  add(Rect(300, 200, 200, 150), Color{0, 1, 0, 1});  // wholly behind the blue one
  const long blue = add(Rect(130, 100, 600, 400), Color{0, 0, 1, 1});
  server.raiseWindow(blue);
  auto picture = server.renderScreen();
  // The red sidebar in the strip left of the blue window, blue's over the rest.
  Color strip = at(picture, {115, 300});
  EXPECT_GT(strip.red, strip.blue + 0.2);
  Color covered = at(picture, {400, 300});
  EXPECT_GT(covered.blue, covered.red + 0.05);
  EXPECT_GT(covered.blue, covered.green + 0.05);

  // A see-through window in front hides nothing.
  server.removeWindow(blue);
  add(Rect(90, 90, 700, 500), Color{0, 0, 1, 0});
  picture = server.renderScreen();
  server.removeWindow(red);
  auto without = server.renderScreen();
  EXPECT_GT(at(picture, {600, 445}).red - at(without, {600, 445}).red, 0.03);
}

TEST_F(RenderTest, LongTitlesStopShortOfTheWindowButtons) {
  auto& server = SimWindowServer::shared();
  sim::ForeignWindow w;
  w.ownerPid = 601;
  w.ownerName = "Editor";
  w.title = std::string(200, 'W');
  w.frame = Rect(100, 100, 400, 300);
  server.addWindow(w);
  auto picture = server.renderScreen();
  // Between the last button (ends 59 points in) and the title's room (70 in):
  // only the title bar's light grey.
  for (double x = 100 + 61; x < 100 + 69; x += 1) {
    for (double y = 400 - 18; y < 400 - 4; y += 1) {
      const Color c = at(picture, {x, y});
      ASSERT_GT(c.red, 0.75) << x << "," << y;
    }
  }
  // The cut title is still drawn in the middle.
  double darkest = 1;
  for (double x = 250; x < 350; x += 1) darkest = std::min(darkest, at(picture, {x, 400 - 11}).red);
  EXPECT_LT(darkest, 0.6);
}

}  // namespace

namespace {

// The desktop's icons: its folder's visible entries by name, in a column from
// the top right under the menu bar, a page or a folder each, under windows.
TEST_F(RenderTest, DesktopIconsShowTheFolderUnderWindows) {
  const std::string desktop = home + "/Desktop";
  std::filesystem::create_directories(desktop + "/Photos");
  std::filesystem::create_directories(desktop + "/.hidden");
  std::ofstream(desktop + "/b.txt") << "b";
  std::ofstream(desktop + "/a.txt") << "a";
  auto& server = SimWindowServer::shared();
  // The middles of the first three tiles' pictures on a 1440 x 900 screen.
  const Point first{1382, 834}, second{1382, 742}, third{1382, 643};
  auto whiteish = [](Color c) { return c.red > 0.9 && c.green > 0.9 && c.blue > 0.9; };
  auto bluish = [](Color c) { return c.blue > 0.85 && c.red < 0.55; };

  auto plain = server.renderScreen();
  EXPECT_FALSE(whiteish(at(plain, first)));
  SimScreens::shared().setDesktopIconsFolder(desktop);
  auto shown = server.renderScreen();
  EXPECT_TRUE(whiteish(at(shown, first)));   // a.txt
  EXPECT_TRUE(whiteish(at(shown, second)));  // b.txt
  EXPECT_TRUE(bluish(at(shown, third)));     // Photos
  EXPECT_FALSE(whiteish(at(shown, Point{1382, 550})));

  sim::ForeignWindow w;
  w.ownerPid = 602;
  w.ownerName = "Editor";
  w.frame = Rect(1300, 700, 140, 160);
  server.addWindow(w);
  // A window over the icon shows the same as over the bare desktop.
  const Color over = at(server.renderScreen(), first);
  SimScreens::shared().setDesktopIconsFolder("");
  const Color bare = at(server.renderScreen(), first);
  EXPECT_NEAR(over.red, bare.red, 0.01);
  EXPECT_NEAR(over.green, bare.green, 0.01);
  EXPECT_NEAR(over.blue, bare.blue, 0.01);
}

}  // namespace

}  // namespace render_tests
