/*
 * Draws the screen shot pictures, each on a 32-unit grid whose unit is the canvas width over 32,
 * so the 128-point canvas gives 4 points per unit. Most pictures start from the same monitor and
 * add a window, a dashed selection, a sign or nothing. The delayed variants are those same
 * functions with a clock badge drawn over them afterwards. registerScreenShotImages hands each
 * name, its size and its drawing function to the caller's adder.
 */
#include "platform/ScreenShotImages.h"

#include <cmath>

#include "platform/Color.h"
#include "platform/GraphicsContext.h"

namespace platform {

namespace {

// Drawn on a 32-point grid that scales with the canvas.
double unit(Size s) {
  // Only the width sets the scale; the height is not consulted.
  return s.width / 32;
}

const Color kFrame{0.25, 0.26, 0.29, 1};
const Color kGlass{0.40, 0.70, 0.98, 1};
const Color kAccent{0.16, 0.47, 0.93, 1};
const Color kClock{0.95, 0.55, 0.12, 1};

// A monitor showing its screen.
void drawMonitor(GraphicsContext& gc, double u) {
  gc.setColor(kFrame);
  // Frame from 2 to 30 units across and 4 to 23 down, with the glass inset 2 units on every side.
  // The two grey rectangles from 23 units on form the stand and its foot.
  gc.addRoundedRect(Rect(2 * u, 4 * u, 28 * u, 19 * u), 2.5 * u);
  gc.fillPath();
  gc.setColor(kGlass);
  gc.fillRect(Rect(4 * u, 6 * u, 24 * u, 15 * u));
  gc.setColor(Color{0.55, 0.56, 0.60, 1});
  gc.fillRect(Rect(13 * u, 23 * u, 6 * u, 4 * u));
  gc.fillRect(Rect(9 * u, 27 * u, 14 * u, 1.8 * u));
}

// A small window on the screen; `solid` marks the one taken.
void drawWindow(GraphicsContext& gc, double u, Rect r, bool solid) {
  // The rectangle comes in grid units and is scaled here. A strip 2 units tall along its minY edge
  // is the title bar: blue for the taken window, grey otherwise.
  gc.setColor(Color::white());
  gc.fillRect(Rect(r.minX() * u, r.minY() * u, r.width() * u, r.height() * u));
  gc.setColor(solid ? kAccent : Color{0.6, 0.6, 0.64, 1});
  gc.fillRect(Rect(r.minX() * u, r.minY() * u, r.width() * u, 2 * u));
}

void drawDashedRect(GraphicsContext& gc, double u, Rect r) {
  gc.setColor(kAccent);
  // Dashes are 2.5 units long with 1.5-unit gaps and 1.2 units thick, and the far edges are drawn
  // inside the rectangle. For the 11-unit-high selection at u = 4, vertical dashes start at 32, 48
  // and 64 points, the last ending at 74, just short of the 76-point edge.
  const double dash = 2.5 * u, gap = 1.5 * u, w = 1.2 * u;
  for (double x = r.minX() * u; x < r.maxX() * u; x += dash + gap) {
    const double len = std::min(dash, r.maxX() * u - x);
    gc.fillRect(Rect(x, r.minY() * u, len, w));
    gc.fillRect(Rect(x, r.maxY() * u - w, len, w));
  }
  for (double y = r.minY() * u; y < r.maxY() * u; y += dash + gap) {
    const double len = std::min(dash, r.maxY() * u - y);
    gc.fillRect(Rect(r.minX() * u, y, w, len));
    gc.fillRect(Rect(r.maxX() * u - w, y, w, len));
  }
}

// A clock face in the lower right: the delayed methods.
void drawDelay(GraphicsContext& gc, double u) {
  // A white disc one unit wider than the orange face gives it a rim. The two white bars are hands
  // from the centre at (24, 24), one up and one to the right.
  gc.setColor(Color::white());
  gc.beginPath();
  gc.arc(Point{24 * u, 24 * u}, 7 * u, 0, 2 * M_PI);
  gc.fillPath();
  gc.setColor(kClock);
  gc.beginPath();
  gc.arc(Point{24 * u, 24 * u}, 6 * u, 0, 2 * M_PI);
  gc.fillPath();
  gc.setColor(Color::white());
  gc.fillRect(Rect(23.3 * u, 19.5 * u, 1.4 * u, 5 * u));
  gc.fillRect(Rect(23.3 * u, 23.3 * u, 4 * u, 1.4 * u));
}

void drawScreen(GraphicsContext& gc, Size s) {
  drawMonitor(gc, unit(s));
}

void drawFrontWindow(GraphicsContext& gc, Size s) {
  const double u = unit(s);
  drawMonitor(gc, u);
  drawWindow(gc, u, Rect(7, 8, 14, 10), true);
}

void drawSelectedWindow(GraphicsContext& gc, Size s) {
  const double u = unit(s);
  drawMonitor(gc, u);
  drawWindow(gc, u, Rect(6, 8, 10, 8), false);
  drawWindow(gc, u, Rect(15, 11, 11, 8), true);
}

void drawSelectionArea(GraphicsContext& gc, Size s) {
  const double u = unit(s);
  drawMonitor(gc, u);
  drawDashedRect(gc, u, Rect(8, 8, 16, 11));
}

void drawAskMe(GraphicsContext& gc, Size s) {
  const double u = unit(s);
  drawMonitor(gc, u);
  gc.setColor(Color::white());
  gc.beginPath();
  gc.arc(Point{16 * u, 13.5 * u}, 4.5 * u, 0, 2 * M_PI);
  gc.fillPath();
  gc.setColor(kAccent);
  gc.fillRect(Rect(15 * u, 11 * u, 2 * u, 3.5 * u));
  gc.fillRect(Rect(15 * u, 15.5 * u, 2 * u, 1.5 * u));
}

// Drawn without the monitor: a pale disc with three orange dots in a row and a blue bar beneath.
void drawEasterEgg(GraphicsContext& gc, Size s) {
  const double u = unit(s);
  gc.setColor(Color{0.98, 0.93, 0.78, 1});
  gc.beginPath();
  gc.arc(Point{16 * u, 17 * u}, 11 * u, 0, 2 * M_PI);
  gc.fillPath();
  gc.setColor(kClock);
  for (double x : {10.0, 16.0, 22.0}) {
    gc.beginPath();
    gc.arc(Point{x * u, 15 * u}, 1.8 * u, 0, 2 * M_PI);
    gc.fillPath();
  }
  gc.setColor(kAccent);
  gc.fillRect(Rect(8 * u, 20 * u, 16 * u, 1.6 * u));
}

// A red disc with a white cross from (10, 10) to (22, 22) and across, stroked 3 units wide, which
// is 12 points on the 128-point canvas.
void drawCancel(GraphicsContext& gc, Size s) {
  const double u = unit(s);
  gc.setColor(Color{0.85, 0.22, 0.20, 1});
  gc.beginPath();
  gc.arc(Point{16 * u, 16 * u}, 13 * u, 0, 2 * M_PI);
  gc.fillPath();
  gc.setColor(Color::white());
  gc.setLineWidth(3 * u);
  gc.beginPath();
  gc.moveTo(Point{10 * u, 10 * u});
  gc.lineTo(Point{22 * u, 22 * u});
  gc.moveTo(Point{22 * u, 10 * u});
  gc.lineTo(Point{10 * u, 22 * u});
  gc.strokePath();
}

// The base drawing is a template argument, so each delayed variant is its own plain function
// fitting the adder's drawing type. The clock is drawn last so it lies over the base.
template <void (*Base)(GraphicsContext&, Size)>
void delayed(GraphicsContext& gc, Size s) {
  Base(gc, s);
  drawDelay(gc, unit(s));
}

}  // namespace

void registerScreenShotImages(const std::function<void(const std::string& name, Size size,
                                                       Bundle::ImageDrawing drawing)>& add) {
  // Drawn large, so that neither an item nor the chooser enlarges them.
  const Size size{128, 128};
  add("Screen", size, drawScreen);
  add("DelayedScreen", size, delayed<drawScreen>);
  add("FrontWindow", size, drawFrontWindow);
  add("SelectedWindow", size, drawSelectedWindow);
  add("AskMe", size, drawAskMe);
  add("Selection", size, drawSelectionArea);
  add("SelectionDelayed", size, delayed<drawSelectionArea>);
  // The item's name for it, and the chooser's.
  add("SelectedWidnowDelayed", size, delayed<drawSelectedWindow>);
  add("SelectedWindowDelayed", size, delayed<drawSelectedWindow>);
  add("ScreenShotEasterEgg", size, drawEasterEgg);
  add("Cancel", size, drawCancel);
}

}  // namespace platform
