/*
 * Provides Bundle, which covers the main bundle, bundles found by path or by identifier, their
 * info dictionaries and resources, and a process-wide registry of pictures drawn in code. The
 * registry maps a name to a size and a drawing function. It is built once from the drawing helpers
 * here and the register functions of other image files, and registerImageNamed can replace entries
 * later. imageNamed draws a picture at its registered size on first request, makes it immutable
 * and caches it by name and size, and one mutex guards both the registry and the cache. A bundle
 * with no info dictionary of its own stands for the running application and asks the backend.
 */
#include "platform/Bundle.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/ApplicationFolders.h"
#include "platform/CalendarImages.h"
#include "platform/ClipboardImages.h"
#include "platform/DownloadImages.h"
#include "platform/Drawing.h"
#include "platform/FileItemImages.h"
#include "platform/FolderMenuImages.h"
#include "platform/Font.h"
#include "platform/GraphicsContext.h"
#include "platform/Image.h"
#include "platform/ImageSharing.h"
#include "platform/MenuImages.h"
#include "platform/NeverDestroyed.h"
#include "platform/SavedItemsImages.h"
#include "platform/ScreenShotImages.h"
#include "platform/SeparatorImages.h"
#include "platform/TagImages.h"
#include "platform/backend/Backend.h"

namespace platform {

namespace {

// A registry entry: the size the picture is drawn at, and the function that draws it into a
// context of that size.
struct NamedImage {
  Size size;
  Bundle::ImageDrawing drawing;
};

// The logo: three stacked rows of tiles on a deep blue rounded square.
void drawLogo(GraphicsContext& gc, Size s) {
  // Shapes sit on a 64-unit grid scaled to the width, so a 128-wide image has u = 2 and every
  // rectangle doubles.
  const double u = s.width / 64;
  gc.setColor(Color{0.10, 0.20, 0.42, 1});
  gc.addRoundedRect(Rect(2 * u, 2 * u, 60 * u, 60 * u), 13 * u);
  gc.fillPath();
  const Color rows[] = {{0.40, 0.74, 1.00, 1}, {0.53, 0.86, 0.78, 1}, {1.00, 0.78, 0.40, 1}};
  for (int row = 0; row < 3; ++row) {
    gc.setColor(Color{1, 1, 1, 0.12});
    gc.addRoundedRect(Rect(9 * u, (11 + row * 15) * u, 46 * u, 12 * u), 3 * u);
    gc.fillPath();
    // Row r gets 4 − r tiles (four, three, then two), spaced 11 units apart from 11 units in.
    for (int tile = 0; tile < 4 - row; ++tile) {
      gc.setColor(rows[row]);
      gc.addRoundedRect(Rect((11 + tile * 11) * u, (13 + row * 15) * u, 8 * u, 8 * u), 2 * u);
      gc.fillPath();
    }
  }
}

// A tab row with its controls, as the introduction explains them.
void drawIntroduction(GraphicsContext& gc, Size s) {
  // Apart from the background and the plus, which use s, everything is placed at fixed
  // coordinates; the registry draws this picture at 400 by 88.
  gc.setColor(Color{0.15, 0.15, 0.17, 0.92});
  gc.addRoundedRect(Rect(0, 0, s.width, s.height), 12);
  gc.fillPath();
  const Color tiles[] = {{0.29, 0.56, 0.89, 1},
                         {0.35, 0.78, 0.48, 1},
                         {0.95, 0.61, 0.25, 1},
                         {0.80, 0.33, 0.40, 1},
                         {0.60, 0.45, 0.85, 1}};
  // There are five 44-wide tiles 56 apart from x = 84. The second tile spans 140–184, and the
  // 52-wide ring drawn at 136 encloses it with 4 to spare on each side.
  for (int i = 0; i < 5; ++i) {
    gc.setColor(tiles[i]);
    gc.addRoundedRect(Rect(84 + i * 56, 22, 44, 44), 9);
    gc.fillPath();
  }
  // Selection ring on the second item.
  gc.setColor(Color{1, 1, 1, 0.9});
  gc.setLineWidth(2);
  gc.addRoundedRect(Rect(136, 18, 52, 52), 11);
  gc.strokePath();
  // Row controls on the left: move, provider, close.
  Font font = Font::boldSystemFontOfSize(15);
  const char* glyphs[] = {"\u2195", "\u2630", "\u2715"};
  for (int i = 0; i < 3; ++i) {
    gc.setColor(Color{1, 1, 1, 0.18});
    gc.beginPath();
    // i % 2 and i / 2 place the three discs on two columns: (24, 24), (50, 24) and (24, 60). Each
    // text rect is offset by 11 so it is centred on its disc.
    gc.arc({24 + (i % 2) * 26.0, 24 + (i / 2) * 36.0}, 11, 0, 2 * M_PI);
    gc.fillPath();
    drawCentredText(gc, glyphs[i], Rect(13 + (i % 2) * 26.0, 13 + (i / 2) * 36.0, 22, 22), font,
                    Color::white());
  }
  drawCentredText(gc, "+", Rect(s.width - 40, 30, 28, 28), Font::boldSystemFontOfSize(22),
                  Color{1, 1, 1, 0.8});
}

// A window outline with a question mark: no snapshot of the window.
void drawMissingWindow(GraphicsContext& gc, Size s) {
  const double u = s.width / 128;
  Rect frame(10 * u, 20 * u, 108 * u, 88 * u);
  gc.setColor(Color{0.92, 0.92, 0.93, 1});
  gc.addRoundedRect(frame, 6 * u);
  gc.fillPath();
  gc.setColor(Color{0.78, 0.78, 0.80, 1});
  // The square bar covers the lower half of the title strip, so only the strip's top corners look
  // rounded.
  gc.fillRect(Rect(frame.minX(), frame.minY() + 5 * u, frame.width(), 11 * u));
  gc.setColor(Color{0.78, 0.78, 0.80, 1});
  gc.addRoundedRect(Rect(frame.minX(), frame.minY(), frame.width(), 16 * u), 6 * u);
  gc.fillPath();
  const Color lights[] = {{0.99, 0.37, 0.34, 1}, {1.0, 0.74, 0.18, 1}, {0.16, 0.79, 0.25, 1}};
  for (int i = 0; i < 3; ++i) {
    gc.setColor(lights[i]);
    gc.beginPath();
    // Three lights are placed 10 units apart from 9 units in, centred in the 16-unit title strip.
    gc.arc({frame.minX() + (9 + i * 10) * u, frame.minY() + 8 * u}, 3 * u, 0, 2 * M_PI);
    gc.fillPath();
  }
  gc.setColor(Color{0.55, 0.55, 0.58, 1});
  gc.setLineWidth(2 * u);
  gc.addRoundedRect(frame, 6 * u);
  gc.strokePath();
  // The question mark is centred in the part of the frame below the title strip.
  drawCentredText(gc, "?",
                  Rect(frame.minX(), frame.minY() + 16 * u, frame.width(), frame.height() - 16 * u),
                  Font::boldSystemFontOfSize(44 * u), Color{0.55, 0.55, 0.58, 1});
}

// A blank page with a question mark: a file that is not there.
void drawUnknownFile(GraphicsContext& gc, Size s) {
  const double u = s.width / 128;
  const double fold = 26 * u;
  Rect page(22 * u, 8 * u, 84 * u, 112 * u);
  gc.setColor(Color{0.97, 0.97, 0.97, 1});
  // The page is filled, and then its outline and its fold are each added and stroked separately.
  addPageOutline(gc, page, fold);
  gc.fillPath();
  gc.setColor(Color{0.6, 0.6, 0.63, 1});
  gc.setLineWidth(2 * u);
  addPageOutline(gc, page, fold);
  gc.strokePath();
  addPageFold(gc, page, fold);
  gc.strokePath();
  drawCentredText(gc, "?",
                  Rect(page.minX(), page.minY() + 20 * u, page.width(), page.height() - 20 * u),
                  Font::boldSystemFontOfSize(52 * u), Color{0.6, 0.6, 0.63, 1});
}

// The accessibility figure in a blue disc.
void drawAccessibilityButton(GraphicsContext& gc, Size s) {
  // On a 32-unit grid: a disc, a head, an arms line at y = 13, and a body line that forks into two
  // legs at (16, 19).
  const double u = s.width / 32;
  gc.setColor(Color{0.16, 0.47, 0.93, 1});
  gc.beginPath();
  gc.arc({16 * u, 16 * u}, 15 * u, 0, 2 * M_PI);
  gc.fillPath();
  gc.setColor(Color::white());
  gc.beginPath();
  gc.arc({16 * u, 8.5 * u}, 2.6 * u, 0, 2 * M_PI);
  gc.fillPath();
  gc.setLineWidth(2.6 * u);
  gc.beginPath();
  gc.moveTo({8 * u, 13 * u});
  gc.lineTo({24 * u, 13 * u});
  gc.strokePath();
  gc.beginPath();
  gc.moveTo({16 * u, 13 * u});
  gc.lineTo({16 * u, 19 * u});
  gc.lineTo({12 * u, 26 * u});
  gc.moveTo({16 * u, 19 * u});
  gc.lineTo({20 * u, 26 * u});
  gc.strokePath();
}

// Badges: a coloured disc with a white mark; "BadgeZNone" is a struck-out ring.
void drawBadge(GraphicsContext& gc, Size size, Color color, int mark) {
  const double r = std::min(size.width, size.height) / 2;
  gc.setColor(color);
  gc.beginPath();
  gc.arc({size.width / 2, size.height / 2}, r * 0.9, 0, 2 * M_PI);
  gc.fillPath();
  gc.setColor(Color::white());
  gc.setLineWidth(r * 0.18);
  gc.beginPath();
  // The ring radius grows with mark % 3: it is 0.175r, 0.35r or 0.525r, so neighbouring badges
  // differ.
  gc.arc({size.width / 2, size.height / 2}, r * 0.35 * (1 + mark % 3) / 2, 0, 2 * M_PI);
  gc.strokePath();
}

void drawNoBadge(GraphicsContext& gc, Size size) {
  // A grey ring at 0.8 of the half-size, crossed by a line from (0.25, 0.75) to (0.75, 0.25) of
  // the size.
  const double r = std::min(size.width, size.height) / 2;
  gc.setColor(Color{0.6, 0.6, 0.6, 1});
  gc.setLineWidth(r * 0.12);
  gc.beginPath();
  gc.arc({size.width / 2, size.height / 2}, r * 0.8, 0, 2 * M_PI);
  gc.strokePath();
  gc.beginPath();
  gc.moveTo({size.width * 0.25, size.height * 0.75});
  gc.lineTo({size.width * 0.75, size.height * 0.25});
  gc.strokePath();
}

// A plus in a circle: the add button of custom rows.
void drawAddItemButton(GraphicsContext& gc, Size size) {
  const double r = std::min(size.width, size.height) / 2;
  gc.setColor(Color{0.55, 0.55, 0.58, 1});
  gc.setLineWidth(r * 0.12);
  gc.beginPath();
  gc.arc({size.width / 2, size.height / 2}, r * 0.85, 0, 2 * M_PI);
  gc.strokePath();
  gc.beginPath();
  gc.moveTo({size.width / 2, size.height * 0.28});
  gc.lineTo({size.width / 2, size.height * 0.72});
  gc.moveTo({size.width * 0.28, size.height / 2});
  gc.lineTo({size.width * 0.72, size.height / 2});
  gc.strokePath();
}

// A magnifier over a folder tab: reveal in the file viewer.
void drawOpenInFinder(GraphicsContext& gc, Size size) {
  // u comes from the smaller side, so a non-square size keeps the shapes square.
  const double u = std::min(size.width, size.height) / 32;
  gc.setColor(Color{0.36, 0.62, 0.88, 1});
  gc.fillRect(Rect(3 * u, 9 * u, 20 * u, 15 * u));
  gc.setColor(Color{0.2, 0.2, 0.22, 1});
  gc.setLineWidth(2.5 * u);
  gc.beginPath();
  gc.arc({19 * u, 15 * u}, 6 * u, 0, 2 * M_PI);
  gc.moveTo({23.5 * u, 19.5 * u});
  gc.lineTo({29 * u, 25 * u});
  gc.strokePath();
}

// A wire bin, open at the top; full when `crumpled` shows paper above the rim.
void drawTrash(GraphicsContext& gc, Size s, bool full) {
  const double u = s.width / 128;
  gc.setColor(Color{0.72, 0.75, 0.79, 1});
  gc.beginPath();
  gc.moveTo({28 * u, 34 * u});
  gc.lineTo({100 * u, 34 * u});
  gc.lineTo({92 * u, 118 * u});
  gc.lineTo({36 * u, 118 * u});
  gc.closePath();
  gc.fillPath();
  gc.setColor(Color{0.45, 0.48, 0.52, 1});
  gc.setLineWidth(3 * u);
  // Five wires are spaced 10 units apart from x = 44. Each shifts by i − 2 units at the bottom, so
  // they fan out like the tapered sides.
  for (int i = 0; i < 5; ++i) {
    const double x = 44 + i * 10;
    gc.beginPath();
    gc.moveTo({x * u, 42 * u});
    gc.lineTo({(x - 2 + i) * u, 110 * u});
    gc.strokePath();
  }
  // The rim is drawn in the wire colour across the top of the body.
  gc.fillRect({{24 * u, 28 * u}, {80 * u, 8 * u}});
  // When full, two paper discs stick up above the rim.
  if (full) {
    gc.setColor(Color{0.97, 0.97, 0.95, 1});
    gc.beginPath();
    gc.arc({52 * u, 26 * u}, 14 * u, 0, 2 * M_PI);
    gc.fillPath();
    gc.beginPath();
    gc.arc({76 * u, 22 * u}, 12 * u, 0, 2 * M_PI);
    gc.fillPath();
  }
}

// A globe with the page's initial, for pages of the product's site.
void drawWebIcon(GraphicsContext& gc, Size s, Color tint, const char* initial) {
  const double u = s.width / 128;
  gc.setColor(tint);
  gc.beginPath();
  gc.arc({64 * u, 64 * u}, 56 * u, 0, 2 * M_PI);
  gc.fillPath();
  gc.setColor(Color{1, 1, 1, 0.5});
  gc.setLineWidth(3 * u);
  gc.beginPath();
  gc.moveTo({8 * u, 64 * u});
  gc.lineTo({120 * u, 64 * u});
  gc.strokePath();
  // The initial is centred in a band from 30 to 100 units down.
  gc.drawText(initial, {{0, 30 * u}, {128 * u, 70 * u}}, Font::boldSystemFontOfSize(56 * u),
              Color::white(), kTextAlignmentCenter);
}

// Row controls: small white-on-dark marks the row shows on its edges.
void drawChevron(GraphicsContext& gc, Size s, bool pointsLeft) {
  gc.setColor(Color{1, 1, 1, 0.85});
  // The stroke is a fifth of the width, but never thinner than 1.5.
  gc.setLineWidth(std::max(1.5, s.width / 5));
  gc.beginPath();
  const double l = s.width * 0.25, r = s.width * 0.75;
  // For pointsLeft the path starts and ends on the right and turns on the left, so the point faces
  // left.
  gc.moveTo({pointsLeft ? r : l, s.height * 0.2});
  gc.lineTo({pointsLeft ? l : r, s.height * 0.5});
  gc.lineTo({pointsLeft ? r : l, s.height * 0.8});
  gc.strokePath();
}

// A filled white triangle: pointing down (a menu opens) or right (look there).
void drawTriangle(GraphicsContext& gc, Size s, bool pointsRight) {
  gc.setColor(Color{1, 1, 1, 0.9});
  gc.beginPath();
  if (pointsRight) {
    gc.moveTo({s.width * 0.2, s.height * 0.25});
    gc.lineTo({s.width * 0.9, s.height * 0.5});
    gc.lineTo({s.width * 0.2, s.height * 0.75});
  } else {
    // Image contexts have y down: the base along the top, the point below.
    gc.moveTo({0, 0});
    gc.lineTo({s.width, 0});
    gc.lineTo({s.width / 2, s.height});
  }
  gc.fillPath();
}

void drawRoundControl(GraphicsContext& gc, Size s, Color fill, int mark) {
  const double r = std::min(s.width, s.height) / 2;
  const Point c{s.width / 2, s.height / 2};
  gc.setColor(fill);
  gc.beginPath();
  gc.arc(c, r * 0.92, 0, 2 * M_PI);
  gc.fillPath();
  gc.setColor(Color{1, 1, 1, 1});
  // The stroke is 0.22r with a floor of 1.2, so a 20-point control (r = 10) strokes at 2.2.
  gc.setLineWidth(std::max(1.2, r * 0.22));
  gc.beginPath();
  const double k = r * 0.45;
  if (mark == 0) {  // a cross: remove
    gc.moveTo({c.x - k, c.y - k});
    gc.lineTo({c.x + k, c.y + k});
    gc.moveTo({c.x + k, c.y - k});
    gc.lineTo({c.x - k, c.y + k});
  } else if (mark == 1) {  // a plus: add
    gc.moveTo({c.x, c.y - k * 1.2});
    gc.lineTo({c.x, c.y + k * 1.2});
    gc.moveTo({c.x - k * 1.2, c.y});
    gc.lineTo({c.x + k * 1.2, c.y});
  } else if (mark == 2) {  // three bars: move
    for (int i = -1; i <= 1; ++i) {
      gc.moveTo({c.x - k, c.y + i * k * 0.8});
      gc.lineTo({c.x + k, c.y + i * k * 0.8});
    }
  } else {  // a gear-like ring: configure
    gc.arc(c, k * 0.8, 0, 2 * M_PI);
    // Only the gear mark strokes here, so the ring is drawn before a fresh path takes the spokes,
    // which the final strokePath then draws.
    gc.strokePath();
    gc.beginPath();
    for (int i = 0; i < 6; ++i) {
      // Six spokes 60° apart run from 0.8k to 1.3k from the centre.
      const double a = i * M_PI / 3;
      gc.moveTo({c.x + std::cos(a) * k * 0.8, c.y + std::sin(a) * k * 0.8});
      gc.lineTo({c.x + std::cos(a) * k * 1.3, c.y + std::sin(a) * k * 1.3});
    }
  }
  gc.strokePath();
}

// This one mutex guards both the registry and the drawn-image cache.
std::mutex& registryMutex() {
  static std::mutex m;
  return m;
}

std::map<std::string, NamedImage>& registry() {
  // The lambda fills the map on the first call, and the language runs a local static's initialiser
  // only once, even with concurrent callers.
  static NeverDestroyed<std::map<std::string, NamedImage>> images([] {
    std::map<std::string, NamedImage> m;
    m["QuorvantLogo"] = {Size{64, 64}, drawLogo};
    // Some pictures are registered with and without ".png", so either name finds them; only the
    // suffixed name appears in imageNamesOfType("png").
    m["QuorvantLogo.png"] = {Size{64, 64}, drawLogo};
    m["Quintro"] = {Size{400, 88}, drawIntroduction};
    m["MissingWindow"] = {Size{128, 128}, drawMissingWindow};
    m["UnknownFile"] = {Size{128, 128}, drawUnknownFile};
    m["AccessibilityButton"] = {Size{32, 32}, drawAccessibilityButton};
    m["trashempty"] = {Size{128, 128},
                       [](GraphicsContext& gc, Size s) { drawTrash(gc, s, false); }};
    m["trashfull"] = {Size{128, 128}, [](GraphicsContext& gc, Size s) { drawTrash(gc, s, true); }};
    m["QuorvantWebIcon"] = {Size{128, 128}, [](GraphicsContext& gc, Size s) {
                              drawWebIcon(gc, s, Color{0.16, 0.47, 0.93, 1}, "Q");
                            }};
    m["QuickStartGuideWebIcon"] = {Size{128, 128}, [](GraphicsContext& gc, Size s) {
                                     drawWebIcon(gc, s, Color{0.18, 0.65, 0.35, 1}, "?");
                                   }};
    m["CustomItemsWebIcon"] = {Size{128, 128}, [](GraphicsContext& gc, Size s) {
                                 drawWebIcon(gc, s, Color{0.85, 0.45, 0.12, 1}, "+");
                               }};
    m["AddItemButton"] = {Size{32, 32}, drawAddItemButton};
    m["openinfinder"] = {Size{32, 32}, drawOpenInFinder};
    m["LeftIndicator"] = {Size{12, 24},
                          [](GraphicsContext& gc, Size s) { drawChevron(gc, s, true); }};
    m["RightIndicator"] = {Size{12, 24},
                           [](GraphicsContext& gc, Size s) { drawChevron(gc, s, false); }};
    m["DeleteItemButton"] = {Size{20, 20}, [](GraphicsContext& gc, Size s) {
                               drawRoundControl(gc, s, Color{0.85, 0.2, 0.2, 1}, 0);
                             }};
    m["ConfigureItemButton"] = {Size{20, 20}, [](GraphicsContext& gc, Size s) {
                                  drawRoundControl(gc, s, Color{0.35, 0.35, 0.4, 1}, 3);
                                }};
    m["DeleteTabRowButton"] = {Size{24, 24}, [](GraphicsContext& gc, Size s) {
                                 drawRoundControl(gc, s, Color{0.3, 0.3, 0.33, 0.95}, 0);
                               }};
    m["AddTabRowButton"] = {Size{28, 28}, [](GraphicsContext& gc, Size s) {
                              drawRoundControl(gc, s, Color{0.3, 0.3, 0.33, 0.95}, 1);
                            }};
    m["AddTabRowButtonYosemite"] = {Size{28, 28}, [](GraphicsContext& gc, Size s) {
                                      drawRoundControl(gc, s, Color{0.55, 0.55, 0.58, 0.9}, 1);
                                    }};
    m["DragTabRowButton"] = {Size{24, 24}, [](GraphicsContext& gc, Size s) {
                               drawRoundControl(gc, s, Color{0.3, 0.3, 0.33, 0.95}, 2);
                             }};
    m["DownArrow"] = {Size{10, 6}, [](GraphicsContext& gc, Size s) { drawTriangle(gc, s, false); }};
    m["RightArrow"] = {Size{12, 20},
                       [](GraphicsContext& gc, Size s) { drawTriangle(gc, s, true); }};
    m["TabRowProviderConfigureButton"] = {Size{14, 13}, [](GraphicsContext& gc, Size s) {
                                            drawRoundControl(gc, s, Color{0.3, 0.3, 0.33, 0.95}, 3);
                                          }};
    m["DeleteElementButton"] = {Size{20, 20}, [](GraphicsContext& gc, Size s) {
                                  drawRoundControl(gc, s, Color{0.45, 0.45, 0.48, 0.95}, 0);
                                }};
    m["AddElementButton"] = {Size{20, 20}, [](GraphicsContext& gc, Size s) {
                               drawRoundControl(gc, s, Color{0.45, 0.45, 0.48, 0.95}, 1);
                             }};
    m["BadgeZNone"] = {Size{64, 64}, drawNoBadge};
    m["BadgeZNone.png"] = {Size{64, 64}, drawNoBadge};
    const std::pair<const char*, Color> badges[] = {
        {"BadgeBlue.png", {0.2, 0.45, 0.9, 1}},    {"BadgeGreen.png", {0.2, 0.7, 0.3, 1}},
        {"BadgeGrey.png", {0.5, 0.5, 0.52, 1}},    {"BadgeOrange.png", {0.95, 0.55, 0.1, 1}},
        {"BadgePink.png", {0.95, 0.4, 0.65, 1}},   {"BadgePurple.png", {0.55, 0.3, 0.8, 1}},
        {"BadgeRed.png", {0.9, 0.2, 0.2, 1}},      {"BadgeTeal.png", {0.1, 0.6, 0.6, 1}},
        {"BadgeYellow.png", {0.95, 0.8, 0.1, 1}},  {"BadgeBrown.png", {0.55, 0.35, 0.2, 1}},
        {"BadgeBlack.png", {0.15, 0.15, 0.15, 1}},
    };
    int mark = 0;
    for (const auto& [badge, color] : badges) {
      Color c = color;
      // Each badge takes the next mark in list order, captured with its colour. BadgeBlue gets 0,
      // BadgeGreen 1, BadgeGrey 2 and BadgeOrange 3, so BadgeOrange's ring matches BadgeBlue's,
      // because only mark % 3 counts.
      int m2 = mark++;
      m[badge] = {Size{64, 64},
                  [c, m2](GraphicsContext& gc, Size size) { drawBadge(gc, size, c, m2); }};
    }
    // Other image files register through this callback; since they run later, a name they reuse
    // replaces an entry above.
    const auto add = [&m](const std::string& name, Size size, Bundle::ImageDrawing drawing) {
      m[name] = {size, std::move(drawing)};
    };
    registerMenuImages(add);
    registerSeparatorImages(add);
    registerDownloadImages(add);
    registerFileItemImages(add);
    registerSavedItemsImages(add);
    registerFolderMenuImages(add);
    registerTagImages(add);
    registerScreenShotImages(add);
    registerCalendarImages(add);
    registerClipboardImages(add);
    return m;
  }());
  return images.get();
}

// Each named picture is drawn once per size and shared: it is immutable.
using DrawnKey = std::tuple<std::string, double, double>;

// Drawn pictures keyed by name, width and height; read and written only under registryMutex.
std::map<DrawnKey, std::shared_ptr<Image>>& drawnImages() {
  static NeverDestroyed<std::map<DrawnKey, std::shared_ptr<Image>>> drawn;
  return drawn.get();
}

DrawnKey drawnKey(const std::string& name, Size size) {
  return {name, size.width, size.height};
}

void forgetDrawnImages(const std::string& name) {
  auto& drawn = drawnImages();
  // Tuples order by name first, so starting at the lowest possible sizes lands on this name's
  // first key, and the loop erases all of its sizes.
  auto it = drawn.lower_bound({name, -HUGE_VAL, -HUGE_VAL});
  while (it != drawn.end() && std::get<0>(it->first) == name) it = drawn.erase(it);
}

}  // namespace

// Default-constructed with no info dictionary, so its answers come from the backend and the
// running application.
Bundle& Bundle::main() {
  static NeverDestroyed<Bundle> bundle;
  return bundle.get();
}

std::optional<Bundle> Bundle::bundleWithPath(const std::string& path) {
  // An application known to the backend is answered from its record without reading the disk, and
  // its recorded bundlePath, not the requested path, becomes the bundle's path.
  if (auto installed = backend::workspace().installedApplicationAtPath(path)) {
    PlistDictionary info{{"CFBundleIdentifier", PlistValue(installed->bundleIdentifier)},
                         {"CFBundleName", PlistValue(installed->name)}};
    // The background and UI-element flags are added only when true, so an absent key reads as
    // false.
    if (installed->backgroundOnly) info["LSBackgroundOnly"] = PlistValue(true);
    if (installed->uiElement) info["LSUIElement"] = PlistValue(true);
    return Bundle(installed->bundlePath, std::move(info));
  }
  if (auto identifier = desktopPreferencePaneIdentifier(path)) {
    // A pane's name is the path's stem, so "/x/Sound.prefPane" gives "Sound"; an empty identifier
    // is left out of the dictionary.
    PlistDictionary info{{"CFBundleName", PlistValue(std::filesystem::path(path).stem().string())}};
    if (!identifier->empty()) info["CFBundleIdentifier"] = PlistValue(*identifier);
    return Bundle(path, std::move(info));
  }
  // Otherwise the folder needs a readable Contents/Info.plist, and without one there is no bundle.
  auto info = readPlistDictionaryFile(path + "/Contents/Info.plist");
  if (!info) return std::nullopt;
  return Bundle(path, std::move(*info));
}

PlistDictionary Bundle::infoDictionary() const {
  // The main bundle has no dictionary of its own and asks the backend on each call.
  if (info_) return *info_;
  return backend::workspace().infoDictionary();
}

std::optional<PlistValue> Bundle::objectForInfoDictionaryKey(const std::string& key) const {
  PlistDictionary info = infoDictionary();
  if (const PlistValue* value = find(info, key)) return *value;
  return std::nullopt;
}

std::string Bundle::bundleIdentifier() const {
  auto value = objectForInfoDictionaryKey("CFBundleIdentifier");
  // A missing key or a non-string value gives an empty string.
  return value && value->string() ? *value->string() : std::string();
}

std::string Bundle::bundlePath() const {
  // The main bundle has no stored path and reports the running application's bundle path.
  if (info_) return path_;
  return RunningApplication::currentApplication()->bundlePath();
}

std::shared_ptr<Image> Bundle::imageNamed(const std::string& name) const {
  NamedImage entry;
  {
    std::lock_guard lock(registryMutex());
    auto it = registry().find(name);
    if (it == registry().end()) return nullptr;
    // The cache is checked under the same lock, keyed by the size currently registered.
    if (auto drawn = drawnImages().find(drawnKey(name, it->second.size)); drawn != drawnImages().end())
      return drawn->second;
    // The entry is copied so that drawing can run after the lock is released, even if the registry
    // changes meanwhile.
    entry = it->second;
  }
  // Drawn outside the lock, so other threads' look-ups go on meanwhile; when
  // two draw the same picture at once, the first one kept is the one shared.
  auto image = Image::make(entry.size);
  image->draw([&](GraphicsContext& gc) { entry.drawing(gc, entry.size); });
  makeImmutable(*image);
  std::lock_guard lock(registryMutex());
  auto it = registry().find(name);
  // Registered anew meanwhile: this picture is handed out but not kept.
  if (it == registry().end() || it->second.size != entry.size) return image;
  // try_emplace leaves an existing entry in place, so when another thread stored this picture
  // first, its image is returned and this one is discarded.
  return drawnImages().try_emplace(drawnKey(name, entry.size), image).first->second;
}

void Bundle::registerImageNamed(const std::string& name, Size size, ImageDrawing drawing) {
  std::lock_guard lock(registryMutex());
  registry()[name] = {size, std::move(drawing)};
  // Replacing an entry drops its cached drawings at every size, so the next imageNamed draws with
  // the new function.
  forgetDrawnImages(name);
}

bool Bundle::hasImageNamed(const std::string& name) {
  std::lock_guard lock(registryMutex());
  return registry().count(name) > 0;
}

std::vector<std::string> Bundle::imageNamesOfType(const std::string& type) const {
  const std::string suffix = "." + type;
  std::vector<std::string> names;
  std::lock_guard lock(registryMutex());
  // A name must end in "." + type and be longer than that suffix, so ".png" alone never matches;
  // the map's ordering returns the names sorted.
  for (const auto& [name, image] : registry())
    if (name.size() > suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      names.push_back(name);
  return names;
}

std::optional<std::string> Bundle::resourceData(const std::string& name,
                                                const std::string& type) const {
  // Only this one name and type pair has data; any other request gives none.
  if (name == "ExampleClipboardText" && type == "rtfd") return exampleClipboardTextFlatRTFD();
  return std::nullopt;
}

namespace {
std::vector<Bundle>& loadedBundles() {
  // Allocated on the heap and never freed, so the list outlives static destruction.
  static auto* bundles = new std::vector<Bundle>;
  return *bundles;
}
bool isPlainFileName(const std::string& name) {
  // Rejects empty names, ".", "..", and names containing a slash or NUL, so a resource name cannot
  // step outside the Resources folder.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}
}  // namespace

std::optional<Bundle> Bundle::bundleWithIdentifier(const std::string& identifier) {
  if (identifier.empty()) return std::nullopt;
  // Loaded bundles are searched before the main bundle, so a loaded bundle that shares the main
  // bundle's identifier answers instead. An empty identifier matches nothing.
  for (const auto& bundle : loadedBundles())
    if (bundle.bundleIdentifier() == identifier) return bundle;
  if (main().bundleIdentifier() == identifier) return main();
  return std::nullopt;
}

void Bundle::noteLoaded(const Bundle& bundle) {
  // One bundle per identifier: the one loaded last answers for it.
  for (auto& known : loadedBundles())
    if (known.bundlePath() == bundle.bundlePath() ||
        (!bundle.bundleIdentifier().empty() && known.bundleIdentifier() == bundle.bundleIdentifier())) {
      // The first bundle with the same path or the same non-empty identifier is overwritten in
      // place, so the list keeps its order of first loading.
      known = bundle;
      return;
    }
  // A bundle matching none of the known ones is appended.
  loadedBundles().push_back(bundle);
}

std::optional<std::string> Bundle::pathForResource(const std::string& name,
                                                   const std::string& type) const {
  // Only bundles with their own dictionary have a folder to search, so the main bundle always
  // gives none here.
  if (!info_ || !isPlainFileName(name) || (!type.empty() && !isPlainFileName(type))) return std::nullopt;
  // Name "icon" with type "png" gives <path>/Contents/Resources/icon.png; an empty type adds no
  // dot.
  std::string path = path_ + "/Contents/Resources/" + name + (type.empty() ? "" : "." + type);
  std::error_code error;
  // Directories, missing files and status errors all give none, and the error_code overload does
  // not throw.
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  return path;
}

std::shared_ptr<Image> Bundle::imageForResource(const std::string& name,
                                                const std::string& type) const {
  // Only PNG resources are loaded; any other type gives nullptr.
  if (type != "png") return nullptr;
  auto path = pathForResource(name, type);
  if (!path) return nullptr;
  auto image = Image::readPNG(*path);
  // An unreadable file gives nullptr rather than an empty optional.
  return image ? *image : nullptr;
}

std::string operatingSystemVersionString() {
  // Passes through the backend's string unchanged.
  return backend::workspace().operatingSystemVersionString();
}

}  // namespace platform
