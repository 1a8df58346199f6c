#include "platform/MenuImages.h"

#include <cmath>

#include "platform/Color.h"
#include "platform/Drawing.h"
#include "platform/Font.h"
#include "platform/GraphicsContext.h"

namespace platform {

namespace {

// Every picture is drawn on a 32-point grid and scales with the canvas.
double unit(Size s) {
  return s.width / 32;
}

void disc(GraphicsContext& gc, Point centre, double radius) {
  gc.beginPath();
  gc.arc(centre, radius, 0, 2 * M_PI);
  gc.fillPath();
}

// A white page with its corner folded and three lines of text.
void drawFileIcon(GraphicsContext& gc, Size s) {
  const double u = unit(s);
  const Rect page(6 * u, 2 * u, 20 * u, 28 * u);
  gc.setColor(Color{0.98, 0.98, 0.98, 1});
  addPageOutline(gc, page, 7 * u);
  gc.fillPath();
  gc.setColor(Color{0.55, 0.55, 0.58, 1});
  gc.setLineWidth(1.2 * u);
  addPageOutline(gc, page, 7 * u);
  gc.strokePath();
  addPageFold(gc, page, 7 * u);
  gc.strokePath();
  gc.setColor(Color{0.72, 0.72, 0.75, 1});
  for (double y : {14.0, 18.0, 22.0}) gc.fillRect(Rect(10 * u, y * u, 12 * u, 1.4 * u));
}

// A folder: its tab, then its front.
void addFolder(GraphicsContext& gc, Size s, Color back, Color front) {
  const double u = unit(s);
  gc.setColor(back);
  gc.addRoundedRect(Rect(2 * u, 5 * u, 12 * u, 8 * u), 2 * u);
  gc.fillPath();
  gc.addRoundedRect(Rect(2 * u, 8 * u, 28 * u, 20 * u), 2.5 * u);
  gc.fillPath();
  gc.setColor(front);
  gc.addRoundedRect(Rect(2 * u, 11 * u, 28 * u, 17 * u), 2.5 * u);
  gc.fillPath();
}

void drawFolder(GraphicsContext& gc, Size s) {
  addFolder(gc, s, Color{0.33, 0.60, 0.88, 1}, Color{0.47, 0.72, 0.95, 1});
}

// A blue rounded square with a white "A" of strokes.
void drawApplicationIcon(GraphicsContext& gc, Size s) {
  const double u = unit(s);
  gc.setColor(Color{0.18, 0.45, 0.88, 1});
  gc.addRoundedRect(Rect(2 * u, 2 * u, 28 * u, 28 * u), 7 * u);
  gc.fillPath();
  gc.setColor(Color::white());
  gc.setLineWidth(2.6 * u);
  gc.beginPath();
  gc.moveTo({9 * u, 25 * u});
  gc.lineTo({16 * u, 7 * u});
  gc.lineTo({23 * u, 25 * u});
  gc.moveTo({11.5 * u, 19 * u});
  gc.lineTo({20.5 * u, 19 * u});
  gc.strokePath();
}

// A grey gear: twelve teeth around a ring.
void drawSystemPreferencesIcon(GraphicsContext& gc, Size s) {
  const double u = unit(s);
  const Point c{16 * u, 16 * u};
  gc.setColor(Color{0.45, 0.46, 0.50, 1});
  gc.setLineWidth(4 * u);
  gc.beginPath();
  for (int tooth = 0; tooth < 12; ++tooth) {
    const double a = tooth * M_PI / 6;
    gc.moveTo({c.x + std::cos(a) * 9 * u, c.y + std::sin(a) * 9 * u});
    gc.lineTo({c.x + std::cos(a) * 14.5 * u, c.y + std::sin(a) * 14.5 * u});
  }
  gc.strokePath();
  disc(gc, c, 11 * u);
  gc.setColor(Color{0.85, 0.86, 0.88, 1});
  disc(gc, c, 5 * u);
}

// A magnifying glass: its lens and handle.
void drawMagnifier(GraphicsContext& gc, Point lens, double radius, double u, Color color) {
  gc.setColor(color);
  gc.setLineWidth(2 * u);
  gc.beginPath();
  gc.arc(lens, radius, 0, 2 * M_PI);
  gc.strokePath();
  gc.setLineWidth(3 * u);
  gc.beginPath();
  gc.moveTo({lens.x + radius * 0.7, lens.y + radius * 0.7});
  gc.lineTo({lens.x + radius * 1.6, lens.y + radius * 1.6});
  gc.strokePath();
}

void drawSavedSearchFolder(GraphicsContext& gc, Size s) {
  const double u = unit(s);
  addFolder(gc, s, Color{0.50, 0.38, 0.80, 1}, Color{0.64, 0.52, 0.92, 1});
  drawMagnifier(gc, {14 * u, 18 * u}, 4.5 * u, u, Color::white());
}

// A key cap with a text cursor after a letter: text typed for the user.
void drawAutoType(GraphicsContext& gc, Size s) {
  const double u = unit(s);
  gc.setColor(Color{0.30, 0.31, 0.34, 1});
  gc.addRoundedRect(Rect(2 * u, 4 * u, 28 * u, 25 * u), 5 * u);
  gc.fillPath();
  gc.setColor(Color{0.93, 0.93, 0.95, 1});
  gc.addRoundedRect(Rect(4 * u, 5 * u, 24 * u, 20 * u), 4 * u);
  gc.fillPath();
  drawCentredText(gc, "A", Rect(5 * u, 6 * u, 14 * u, 18 * u), Font::boldSystemFontOfSize(14 * u),
                  Color{0.2, 0.2, 0.22, 1});
  gc.setColor(Color{0.16, 0.47, 0.93, 1});
  gc.fillRect(Rect(20 * u, 8 * u, 1.8 * u, 14 * u));
}

// An orange folder holding three small tiles: a folder of chosen items.
void drawMetaFolder(GraphicsContext& gc, Size s) {
  const double u = unit(s);
  addFolder(gc, s, Color{0.90, 0.52, 0.16, 1}, Color{0.98, 0.66, 0.28, 1});
  gc.setColor(Color::white());
  for (int i = 0; i < 3; ++i) {
    gc.addRoundedRect(Rect((6.5 + i * 7) * u, 16 * u, 5.5 * u, 5.5 * u), 1.2 * u);
    gc.fillPath();
  }
}

// A brown board with its clip and a blank sheet.
void drawClipboardIconEmpty(GraphicsContext& gc, Size s) {
  const double u = unit(s);
  gc.setColor(Color{0.62, 0.44, 0.26, 1});
  gc.addRoundedRect(Rect(5 * u, 4 * u, 22 * u, 27 * u), 3 * u);
  gc.fillPath();
  gc.setColor(Color{0.99, 0.99, 0.98, 1});
  gc.fillRect(Rect(8 * u, 8 * u, 16 * u, 20 * u));
  gc.setColor(Color{0.62, 0.63, 0.66, 1});
  gc.addRoundedRect(Rect(11 * u, 1.5 * u, 10 * u, 5.5 * u), 1.5 * u);
  gc.fillPath();
}

// A monitor on its stand. Its screen is the band a display configuration
// draws its arrangement in: 100 x 72 of 128, 35 above the bottom edge.
void drawDisplayConfigurationIcon(GraphicsContext& gc, Size s) {
  const double u = unit(s);
  gc.setColor(Color{0.25, 0.26, 0.29, 1});
  gc.addRoundedRect(Rect(2.5 * u, 4.25 * u, 27 * u, 20 * u), 1.5 * u);
  gc.fillPath();
  gc.setColor(Color{0.40, 0.70, 0.98, 1});
  gc.fillRect(Rect(3.5 * u, 5.25 * u, 25 * u, 18 * u));
  gc.setColor(Color{0.55, 0.56, 0.60, 1});
  gc.beginPath();
  gc.moveTo({13 * u, 24.25 * u});
  gc.lineTo({19 * u, 24.25 * u});
  gc.lineTo({21 * u, 29 * u});
  gc.lineTo({11 * u, 29 * u});
  gc.closePath();
  gc.fillPath();
  gc.fillRect(Rect(9 * u, 29 * u, 14 * u, 1.8 * u));
}

// A white tick on a green disc.
void drawDisplayConfigurationCheckMark(GraphicsContext& gc, Size s) {
  const double u = unit(s);
  gc.setColor(Color{0.18, 0.70, 0.30, 1});
  disc(gc, {16 * u, 16 * u}, 15 * u);
  gc.setColor(Color::white());
  gc.setLineWidth(4 * u);
  gc.beginPath();
  gc.moveTo({8.5 * u, 16.5 * u});
  gc.lineTo({13.5 * u, 22 * u});
  gc.lineTo({23.5 * u, 10 * u});
  gc.strokePath();
}

// A globe on a browser window: a web page.
void drawWebPage(GraphicsContext& gc, Size s) {
  const double u = unit(s);
  gc.setColor(Color{0.93, 0.94, 0.96, 1});
  gc.addRoundedRect(Rect(2 * u, 4 * u, 28 * u, 24 * u), 3 * u);
  gc.fillPath();
  gc.setColor(Color{0.55, 0.57, 0.62, 1});
  gc.addRoundedRect(Rect(2 * u, 4 * u, 28 * u, 5 * u), 2 * u);
  gc.fillPath();
  const Point centre{16 * u, 18.5 * u};
  const double radius = 7.5 * u;
  gc.setColor(Color{0.16, 0.47, 0.93, 1});
  gc.beginPath();
  gc.arc(centre, radius, 0, 2 * M_PI);
  gc.fillPath();
  gc.setColor(Color::white());
  gc.setLineWidth(1.2 * u);
  gc.beginPath();
  gc.moveTo({centre.x - radius, centre.y});
  gc.lineTo({centre.x + radius, centre.y});
  gc.moveTo({centre.x, centre.y - radius});
  gc.lineTo({centre.x, centre.y + radius});
  gc.strokePath();
}

}  // namespace

void registerMenuImages(const std::function<void(const std::string& name, Size size,
                                                 Bundle::ImageDrawing drawing)>& add) {
  const Size size{32, 32};
  add("FileIcon", size, drawFileIcon);
  add("Folder", size, drawFolder);
  add("ApplicationIcon", size, drawApplicationIcon);
  add("SystemPreferencesIcon", size, drawSystemPreferencesIcon);
  add("SavedSearchFolder", size, drawSavedSearchFolder);
  // Item icons too: drawn large, so that an item never enlarges them.
  add("AutoType", Size{128, 128}, drawAutoType);
  add("MetaFolder", Size{128, 128}, drawMetaFolder);
  add("WebPage", Size{128, 128}, drawWebPage);
  add("ClipboardIconEmpty", size, drawClipboardIconEmpty);
  add("DisplayConfigurationIcon", Size{128, 128}, drawDisplayConfigurationIcon);
  add("DisplayConfigurationCheckMark", size, drawDisplayConfigurationCheckMark);
}

}  // namespace platform
