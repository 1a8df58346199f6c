// The picture of the whole simulated screen: desktop backgrounds, windows by
// level, the Dock, the menu bar, and our windows with the blur behind them.
#include <cairo.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <mutex>
#include <numbers>

#include "platform/Drawing.h"
#include "platform/Font.h"
#include "platform/GraphicsContext.h"
#include "platform/Image.h"
#include "platform/ImageReader.h"
#include "platform/sim/SimScreens.h"
#include "platform/sim/SimWindowServer.h"

static constexpr double kPi = std::numbers::pi;

namespace platform::sim {

namespace {

// The smallest rectangle holding every frame; an empty list gives a default Rect. Example: (0, 0,
// 100, 50) and (100, -20, 80, 40) give x from 0 to 180 and y from -20 to 50, so Rect(0, -20, 180,
// 70).
Rect unionOf(const std::vector<Rect>& frames) {
  if (frames.empty()) return {};
  double x0 = frames[0].minX(), y0 = frames[0].minY(), x1 = frames[0].maxX(), y1 = frames[0].maxY();
  for (auto& f : frames) {
    x0 = std::min(x0, f.minX());
    y0 = std::min(y0, f.minY());
    x1 = std::max(x1, f.maxX());
    y1 = std::max(y1, f.maxY());
  }
  return Rect(x0, y0, x1 - x0, y1 - y0);
}

// Global rectangle to picture rectangle (top-left origin, y down).
Rect toPicture(const Rect& area, const Rect& r) {
  // x is measured from the area's left edge and y down from its top, since global y grows upward.
  // Example: area (0, 0, 1000, 800) and r (100, 200, 50, 30) give (100, 570, 50, 30), because 800
  // less the rectangle's top at 230 is 570.
  return Rect(r.minX() - area.minX(), area.maxY() - r.maxY(), r.width(), r.height());
}

void roundedRect(cairo_t* cr, Rect r, double radius) {
  GraphicsContext(cr).addRoundedRect(r, radius);
}

Color mix(Color a, Color b, double t) {
  return {a.red + (b.red - a.red) * t, a.green + (b.green - a.green) * t,
          a.blue + (b.blue - a.blue) * t, a.alpha + (b.alpha - a.alpha) * t};
}

// Maps the name's hash to a hue from 0 to 359 degrees, in sixty-degree sectors. Chroma 0.55 plus a
// floor of 0.3 keeps every channel between 0.3 and 0.85, so a tint is never black or white.
Color tintFor(const std::string& name) {
  // A stable hue per application name.
  const unsigned hash = static_cast<unsigned>(std::hash<std::string>{}(name));
  const double hue = (hash % 360) / 60.0;
  const double c = 0.55, x = c * (1 - std::fabs(std::fmod(hue, 2) - 1)), m = 0.3;
  double r = 0, g = 0, b = 0;
  // The whole part of hue picks the sector. Example: hash % 360 = 90 gives hue 1.5 and x = 0.55 ×
  // (1 − |1.5 − 1|) = 0.275. Case 1 sets r 0.275 and g 0.55, and adding 0.3 returns (0.575, 0.85,
  // 0.3).
  switch (static_cast<int>(hue)) {
    case 0:
      r = c, g = x;
      break;
    case 1:
      r = x, g = c;
      break;
    case 2:
      g = c, b = x;
      break;
    case 3:
      g = x, b = c;
      break;
    case 4:
      r = x, b = c;
      break;
    default:
      r = c, b = x;
      break;
  }
  return {r + m, g + m, b + m, 1};
}

void setColor(cairo_t* cr, Color c) {
  cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
}

// Fills r with one of three diagonal gradients, chosen by index modulo 3, running from the
// top-left colour to the bottom-right one. It then lays a warm radial glow over it, fading from
// 45% to no opacity, centred on the middle of r's bottom edge with a radius of 0.6 of r's longer
// side.
void paintDesktopGradients(cairo_t* cr, Rect r, int index) {
  static const Color tops[] = {{0.16, 0.30, 0.56, 1}, {0.12, 0.40, 0.42, 1}, {0.36, 0.24, 0.48, 1}};
  static const Color bottoms[] = {
      {0.54, 0.36, 0.60, 1}, {0.28, 0.26, 0.52, 1}, {0.70, 0.42, 0.38, 1}};
  const Color top = tops[index % 3], bottom = bottoms[index % 3];
  cairo_pattern_t* linear = cairo_pattern_create_linear(r.minX(), r.minY(), r.maxX(), r.maxY());
  cairo_pattern_add_color_stop_rgb(linear, 0, top.red, top.green, top.blue);
  cairo_pattern_add_color_stop_rgb(linear, 1, bottom.red, bottom.green, bottom.blue);
  cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
  cairo_set_source(cr, linear);
  cairo_fill(cr);
  cairo_pattern_destroy(linear);
  // A soft glow low on the screen, like a sunrise over hills.
  const double radius = std::max(r.width(), r.height()) * 0.6;
  cairo_pattern_t* glow =
      cairo_pattern_create_radial(r.midX(), r.maxY(), 0, r.midX(), r.maxY(), radius);
  cairo_pattern_add_color_stop_rgba(glow, 0, 1.0, 0.85, 0.65, 0.45);
  cairo_pattern_add_color_stop_rgba(glow, 1, 1.0, 0.85, 0.65, 0.0);
  cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
  cairo_set_source(cr, glow);
  cairo_fill(cr);
  cairo_pattern_destroy(glow);
}

// The gradients are smooth: drawn at a quarter of the size and scaled up,
// they look the same for a sixteenth of the work.
void drawDesktopBackground(cairo_t* cr, Rect r, int index) {
  constexpr int kReduction = 4;
  // One pixel beyond the quarter size, so the bilinear scale-up has a sample past the right and
  // bottom edges. Example: 1440 × 900 gives a 361 × 226 surface.
  const int w = std::max(1, static_cast<int>(std::ceil(r.width() / kReduction)) + 1);
  const int h = std::max(1, static_cast<int>(std::ceil(r.height() / kReduction)) + 1);
  // RGB24 has no alpha, so the background is opaque.
  cairo_surface_t* small = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* sc = cairo_create(small);
  // Drawing at full-size coordinates through a 1/4 scale keeps the gradient code unaware of the
  // reduction.
  cairo_scale(sc, 1.0 / kReduction, 1.0 / kReduction);
  paintDesktopGradients(sc, Rect(0, 0, r.width(), r.height()), index);
  cairo_destroy(sc);
  cairo_save(cr);
  // Clipped to r because the padded copy, once scaled up, is slightly larger than r and would
  // otherwise spill onto a neighbouring screen.
  cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
  cairo_clip(cr);
  cairo_translate(cr, r.minX(), r.minY());
  cairo_scale(cr, kReduction, kReduction);
  cairo_set_source_surface(cr, small, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
  // PAD repeats the edge pixels instead of fading to transparent at the copy's border.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(small);
}

// A screen's desktop picture filling its area (cut to keep its shape),
// decoded once per file and size; false when the file gives no picture.
bool drawDesktopPicture(cairo_t* cr, Rect r, const std::string& path) {
  // An entry matches only when path, target size, byte count and modification time all match, so a
  // file rewritten in place is decoded again.
  struct Cached {
    std::string path;
    Size size;
    struct timespec modified {};
    off_t bytes = 0;
    std::shared_ptr<Image> image;
  };
  static std::mutex mutex;
  static std::vector<Cached> cache;
  struct stat st;
  // A missing path or a failed stat returns false, and the caller paints the gradient instead.
  if (path.empty() || stat(path.c_str(), &st) != 0) return false;
  std::shared_ptr<Image> image;
  {
    std::lock_guard lock(mutex);
    // The lookup does not stop at the first hit; if several entries match, the last one is used.
    for (const auto& entry : cache)
      if (entry.path == path && entry.size == r.size && entry.bytes == st.st_size &&
          entry.modified.tv_sec == st.st_mtim.tv_sec &&
          entry.modified.tv_nsec == st.st_mtim.tv_nsec)
        image = entry.image;
  }
  // The lock is not held while decoding and scaling, so other lookups can go ahead meanwhile.
  if (!image) {
    auto loaded = readImageFile(path, r.size);
    // A failed read, or an image with no width or height, returns false and leaves the gradient to
    // the caller.
    if (!loaded || loaded->size().width <= 0 || loaded->size().height <= 0) return false;
    // Aspect fill: the larger of the two ratios makes the image cover the whole area, and the
    // translation centres it so the overflow is cut evenly. Example: a 1000 × 1000 image in 1440 ×
    // 900 scales by 1.44 to 1440 × 1440 and shifts up by 270.
    const double scale =
        std::max(r.width() / loaded->size().width, r.height() / loaded->size().height);
    image = Image::make(r.size);
    cairo_t* ic = cairo_create(image->surface());
    cairo_translate(ic, (r.width() - loaded->size().width * scale) / 2,
                    (r.height() - loaded->size().height * scale) / 2);
    cairo_scale(ic, scale, scale);
    cairo_set_source_surface(ic, loaded->surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(ic), CAIRO_FILTER_GOOD);
    cairo_paint(ic);
    cairo_destroy(ic);
    cairo_surface_flush(image->surface());
    std::lock_guard lock(mutex);
    // At most eight entries. When the cache is full, the oldest inserted entry is dropped, however
    // recently it was used.
    if (cache.size() >= 8) cache.erase(cache.begin());
    cache.push_back(Cached{path, r.size, st.st_mtim, st.st_size, image});
  }
  cairo_save(cr);
  cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
  cairo_clip(cr);
  cairo_set_source_surface(cr, image->surface(), r.minX(), r.minY());
  cairo_paint(cr);
  cairo_restore(cr);
  return true;
}

// The desktop's icons: the folder's visible entries by name, in columns
// from the top right of the screen below the menu bar, each a page or a
// folder with its name under it.
struct DesktopIcon {
  std::string name;
  bool folder = false;
};

// An empty folder path, a folder that cannot be opened or an error partway through ends the list
// with what was gathered so far. Names starting with a dot are hidden.
std::vector<DesktopIcon> desktopIconsIn(const std::string& folder) {
  std::vector<DesktopIcon> icons;
  if (folder.empty()) return icons;
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  for (std::filesystem::directory_iterator end; !error && it != end; it.increment(error)) {
    std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    // A link shows as itself, never as what it points to.
    std::error_code kindError;
    // If the kind cannot be read, the entry counts as a page.
    const bool folder =
        it->symlink_status(kindError).type() == std::filesystem::file_type::directory;
    icons.push_back(DesktopIcon{std::move(name), folder});
  }
  // Case-insensitive byte order that folds only single-byte letters. std::sort is not stable, so
  // names that differ only in case may come in either order.
  std::sort(icons.begin(), icons.end(), [](const DesktopIcon& a, const DesktopIcon& b) {
    return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                                        [](char x, char y) {
                                          return std::tolower(static_cast<unsigned char>(x)) <
                                                 std::tolower(static_cast<unsigned char>(y));
                                        });
  });
  return icons;
}

// The name shortened at the end, with an ellipsis, to fit `width`.
std::string fittedName(const std::string& name, const Font& font, double width) {
  if (measureText(name, font).width <= width) return name;
  std::string text = name;
  while (!text.empty()) {
    // Whole UTF-8 characters only.
    do text.pop_back();
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80);
    // After the loop the last byte is not a continuation byte. If it is a lead byte, its sequence
    // has lost its tail, so it goes too; the text thus ends on a one-byte character or is empty.
    if (!text.empty() && (static_cast<unsigned char>(text.back()) & 0x80))
      text.pop_back();  // a lead byte left without its continuation
    if (measureText(text + "\u2026", font).width <= width) break;
  }
  return text + "\u2026";
}

void drawDesktopIcon(cairo_t* cr, const Rect& tile, const DesktopIcon& icon) {
  constexpr double kSide = 56;
  // The 56-point icon is centred 6 points below the tile's top. Its name goes 4 points below the
  // icon and is fitted to the tile's width less 8.
  const double x = tile.midX() - kSide / 2, y = tile.minY() + 6;
  cairo_save(cr);
  cairo_new_path(cr);
  if (icon.folder) {
    // A tab on top, the body under it.
    roundedRect(cr, Rect(x + 2, y + 8, kSide * 0.4, 10), 3);
    cairo_set_source_rgb(cr, 0.36, 0.63, 0.88);
    cairo_fill(cr);
    roundedRect(cr, Rect(x, y + 13, kSide, kSide - 17), 4);
    cairo_set_source_rgb(cr, 0.45, 0.72, 0.95);
    cairo_fill(cr);
  } else {
    // A page with its top right corner folded.
    const double w = kSide * 0.78, left = tile.midX() - w / 2, fold = 12;
    cairo_move_to(cr, left, y);
    cairo_line_to(cr, left + w - fold, y);
    cairo_line_to(cr, left + w, y + fold);
    cairo_line_to(cr, left + w, y + kSide);
    cairo_line_to(cr, left, y + kSide);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0.98, 0.98, 0.98);
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.25);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_move_to(cr, left + w - fold, y);
    cairo_line_to(cr, left + w - fold, y + fold);
    cairo_line_to(cr, left + w, y + fold);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
  const Font font = Font::systemFontOfSize(12);
  const std::string shown = fittedName(icon.name, font, tile.width() - 8);
  const Size size = measureText(shown, font);
  const Rect label(tile.midX() - size.width / 2, y + kSide + 4, size.width + 1, size.height);
  GraphicsContext context(cr, true);
  // Light text with a dark edge reads on any picture.
  context.drawText(shown, label.offsetBy(1, 1), font, Color{0, 0, 0, 0.6});
  context.drawText(shown, label, font, Color{1, 1, 1, 1});
}

// Fills columns of 92-point rows from the right edge leftward: icon i goes to column i / perColumn
// and row i % perColumn. Example: with nine per column, icon 10 sits in the second column from the
// right, in the second row.
void drawDesktopIcons(cairo_t* cr, const Rect& screen, const std::string& folder) {
  constexpr double kTileWidth = 96, kTileHeight = 92, kMargin = 10;
  const auto icons = desktopIconsIn(folder);
  const double top = screen.minY() + SimScreens::kMenuBarHeight + kMargin;
  // At least one per column, so a screen too short for a full tile still steps through columns
  // instead of dividing by zero.
  const int perColumn = std::max(
      1, static_cast<int>((screen.height() - SimScreens::kMenuBarHeight - kMargin) / kTileHeight));
  for (std::size_t i = 0; i < icons.size(); ++i) {
    const double column = static_cast<double>(i / perColumn);
    const double x = screen.maxX() - kMargin - (column + 1) * kTileWidth;
    // What does not fit on the screen is not shown.
    if (x < screen.minX()) break;
    const Rect tile(x, top + static_cast<double>(i % perColumn) * kTileHeight, kTileWidth,
                    kTileHeight);
    drawDesktopIcon(cr, tile, icons[i]);
  }
}

// `opaque`: the window will cover its frame, so only the ring around it
// needs painting.
void drawSoftShadow(cairo_t* cr, Rect r, bool opaque = false) {
  cairo_save(cr);
  // With the even-odd rule, the inner rectangle added below cuts a hole, so the part an opaque
  // window will cover is not painted.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  for (int i = 0; i < 10; ++i) {
    roundedRect(cr, Rect(r.minX() - i, r.minY() - i + 6, r.width() + 2 * i, r.height() + 2 * i),
                8 + i);
    // The hole is inset 8 points, more than the window's 6-point corner radius, so the shadow
    // behind the corners is kept. Windows of 16 points or less get no hole.
    if (opaque && r.width() > 16 && r.height() > 16) {
      const Rect inner = r.insetBy(8, 8);
      cairo_rectangle(cr, inner.minX(), inner.minY(), inner.width(), inner.height());
    }
    cairo_set_source_rgba(cr, 0, 0, 0, 0.025);
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

// The longest start of `text` that fits `width` with an ellipsis after it
// (whole UTF-8 sequences), or the text itself when it fits.
std::string fittedTitle(const std::string& text, const Font& font, double width) {
  if (measureText(text, font).width <= width) return text;
  std::vector<std::size_t> cuts;  // character boundaries
  for (std::size_t i = 1; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) cuts.push_back(i);
  std::size_t lo = 0, hi = cuts.size();  // cuts[0, lo) known to fit
  while (lo < hi) {
    // Rounding mid up means lo = mid always moves lo forward, so the loop ends.
    const std::size_t mid = (lo + hi + 1) / 2;
    if (measureText(text.substr(0, cuts[mid - 1]) + "\u2026", font).width <= width)
      lo = mid;
    else
      hi = mid - 1;
  }
  return lo == 0 ? std::string() : text.substr(0, cuts[lo - 1]) + "\u2026";
}

// Where a window's shadow and edges can reach beyond its frame.
constexpr double kShadowLeft = 10, kShadowTop = 4, kShadowRight = 10, kShadowBottom = 16;

// Builds a path of the region's rectangles and clips to it. The path is cleared first so leftover
// geometry does not join the clip. An empty region clips everything away.
void clipToRegion(cairo_t* cr, const cairo_region_t* region) {
  cairo_new_path(cr);
  for (int i = 0, n = cairo_region_num_rectangles(region); i < n; ++i) {
    cairo_rectangle_int_t box;
    cairo_region_get_rectangle(region, i, &box);
    cairo_rectangle(cr, box.x, box.y, box.width, box.height);
  }
  cairo_clip(cr);
}

// `visible`: where the window can be seen, when known; text nobody sees is
// not laid out. The soft shadow falls outside the window's own bounds.
void drawForeignWindow(cairo_t* cr, const Rect& r, const WindowInfo& info,
                       const std::optional<Color>& tint, const cairo_region_t* visible = nullptr) {
  constexpr double titleHeight = 22;
  cairo_save(cr);
  roundedRect(cr, r, 6);
  cairo_clip(cr);

  // An explicit tint takes precedence; otherwise the colour comes from the owner's name, so each
  // application's windows share one.
  const Color accent = tint.value_or(tintFor(info.ownerName));
  setColor(cr, mix(Color::white(), accent, 0.10));
  cairo_paint(cr);

  // Content: a tinted sidebar and a few lines of "text".
  const Rect content(r.minX(), r.minY() + titleHeight, r.width(), r.height() - titleHeight);
  // The sidebar, 24% of the width, appears only on content wider than 240 points; the text then
  // starts to its right, 18 points in.
  if (content.width() > 240) {
    setColor(cr, mix(Color::white(), accent, 0.30));
    cairo_rectangle(cr, content.minX(), content.minY(), std::floor(content.width() * 0.24),
                    content.height());
    cairo_fill(cr);
  }
  const double textLeft =
      content.minX() + (content.width() > 240 ? content.width() * 0.24 : 0) + 18;
  for (int line = 0; line < 40; ++line) {
    const double y = content.minY() + 20 + line * 18;
    if (y + 8 > content.maxY() - 10) break;
    const double length =
        (content.maxX() - 18 - textLeft) * (0.45 + 0.5 * ((line * 37) % 11) / 10.0);
    if (length <= 0) break;
    setColor(cr, mix(Color{0.55, 0.55, 0.58, 1}, accent, 0.25).withAlpha(0.55));
    roundedRect(cr, Rect(textLeft, y, length, 7), 3.5);
    cairo_fill(cr);
  }

  // Title bar.
  cairo_pattern_t* bar = cairo_pattern_create_linear(0, r.minY(), 0, r.minY() + titleHeight);
  cairo_pattern_add_color_stop_rgb(bar, 0, 0.94, 0.94, 0.94);
  cairo_pattern_add_color_stop_rgb(bar, 1, 0.84, 0.84, 0.84);
  cairo_rectangle(cr, r.minX(), r.minY(), r.width(), titleHeight);
  cairo_set_source(cr, bar);
  cairo_fill(cr);
  cairo_pattern_destroy(bar);
  cairo_set_source_rgb(cr, 0.70, 0.70, 0.70);
  cairo_rectangle(cr, r.minX(), r.minY() + titleHeight - 1, r.width(), 1);
  cairo_fill(cr);

  static const Color buttons[] = {
      {1.0, 0.37, 0.34, 1}, {1.0, 0.74, 0.18, 1}, {0.16, 0.78, 0.25, 1}};
  // Three 6-point circles, 20 points apart, each outlined in its own colour darkened by a quarter.
  for (int i = 0; i < 3; ++i) {
    cairo_new_path(cr);
    cairo_arc(cr, r.minX() + 13 + 20 * i, r.minY() + 11, 6, 0, 2 * kPi);
    setColor(cr, buttons[i]);
    cairo_fill_preserve(cr);
    setColor(cr, mix(buttons[i], Color::black(), 0.25));
    cairo_set_line_width(cr, 0.75);
    cairo_stroke(cr);
  }
  cairo_restore(cr);

  // The title strip in whole pixels, rounded outward, to test against the visible region.
  const cairo_rectangle_int_t titleBar = {
      static_cast<int>(std::floor(r.minX())), static_cast<int>(std::floor(r.minY())),
      static_cast<int>(std::ceil(r.width())) + 1, static_cast<int>(titleHeight) + 1};
  // The title text is laid out unless the whole strip lies outside the region. With no region
  // given, it is always drawn.
  const bool titleSeen =
      !visible || cairo_region_contains_rectangle(visible, &titleBar) != CAIRO_REGION_OVERLAP_OUT;
  if (titleSeen) {
    GraphicsContext context(cr, true);
    const Font titleFont = Font::systemFontOfSize(13);
    const double textHeight = measureText("X", titleFont).height;
    // Centred between the window buttons and a like margin on the right.
    const double titleWidth = std::max(0.0, r.width() - 140);
    context.drawText(
        fittedTitle(info.title.empty() ? info.ownerName : info.title, titleFont, titleWidth),
        Rect(r.minX() + 70, r.minY() + (titleHeight - textHeight) / 2, titleWidth, textHeight),
        titleFont, Color{0.25, 0.25, 0.25, 1}, kTextAlignmentCenter);
  }

  cairo_save(cr);
  // Inset by half a point so the one-point line lies just inside the frame's edge.
  roundedRect(cr, r.insetBy(0.5, 0.5), 6);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.25);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  cairo_restore(cr);
}

// Draws a translucent bar with a one-point rule along its bottom and a diamond at the left. Then
// come the front application's name in bold and the menu titles, left to right from 38 points in,
// 20 points apart.
void drawMenuBar(cairo_t* cr, const Rect& r, const DesktopAppearance& appearance) {
  cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
  cairo_set_source_rgba(cr, 0.97, 0.97, 0.97, 0.88);
  cairo_fill(cr);
  cairo_rectangle(cr, r.minX(), r.maxY() - 1, r.width(), 1);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.18);
  cairo_fill(cr);

  // The system menu: a small dark diamond.
  cairo_new_path(cr);
  const double cx = r.minX() + 18, cy = r.midY();
  cairo_move_to(cr, cx, cy - 6);
  cairo_line_to(cr, cx + 6, cy);
  cairo_line_to(cr, cx, cy + 6);
  cairo_line_to(cr, cx - 6, cy);
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, 0.15, 0.15, 0.15);
  cairo_fill(cr);

  GraphicsContext context(cr, true);
  double x = r.minX() + 38;
  auto item = [&](const std::string& text, const Font& font) {
    // Empty text draws nothing and takes no space.
    if (text.empty()) return;
    const Size size = measureText(text, font);
    context.drawText(
        text, Rect(x, r.minY() + (r.height() - size.height) / 2, size.width + 1, size.height), font,
        Color{0.08, 0.08, 0.08, 1});
    x += size.width + 20;
  };
  item(appearance.frontApplicationName, Font::boldSystemFontOfSize(14));
  for (auto& title : appearance.menuTitles) item(title, Font::systemFontOfSize(14));
}

void drawDock(cairo_t* cr, const Rect& r, DockSide side, const DesktopAppearance& appearance) {
  // Any side other than Bottom lays the tiles out top to bottom.
  const bool vertical = side != DockSide::Bottom;
  const double depth = vertical ? r.width() : r.height();
  // Tiles are the dock's depth less 18, and at least 8 points. Example: a 70-point bottom dock
  // with five tiles gets 52-point tiles and a shelf 5 × 52 + 4 × 6 + 16 = 300 points long.
  const double tile = std::max(8.0, depth - 18);
  const double gap = 6, pad = 8;
  // An empty dock still gets a shelf sized for one tile.
  const size_t count = std::max<size_t>(1, appearance.dockTiles.size());
  const double length =
      std::min(vertical ? r.height() : r.width(), count * tile + (count - 1) * gap + 2 * pad);
  Rect shelf;
  // The shelf touches the screen edge and leaves 3 points free on the side facing into the screen.
  if (side == DockSide::Bottom) {
    shelf = Rect(r.midX() - length / 2, r.minY() + 3, length, r.height() - 3);
  } else if (side == DockSide::Left) {
    shelf = Rect(r.minX(), r.midY() - length / 2, r.width() - 3, length);
  } else {
    shelf = Rect(r.minX() + 3, r.midY() - length / 2, r.width() - 3, length);
  }
  roundedRect(cr, shelf, 12);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.32);
  cairo_fill_preserve(cr);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.45);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);

  GraphicsContext context(cr, true);
  for (size_t i = 0; i < appearance.dockTiles.size(); ++i) {
    const DockTile& t = appearance.dockTiles[i];
    const double along = pad + i * (tile + gap);
    // Horizontal tiles are raised 2 points, leaving room for the running dot 3 points above the
    // shelf's bottom.
    Rect box =
        vertical ? Rect(shelf.minX() + (shelf.width() - tile) / 2, shelf.minY() + along, tile, tile)
                 : Rect(shelf.minX() + along, shelf.minY() + (shelf.height() - tile) / 2 - 2, tile,
                        tile);
    // When the shelf's length was capped by the screen, tiles that would run past it are left out,
    // with half a point of slack for rounding.
    if (box.maxX() > shelf.maxX() + 0.5 || box.maxY() > shelf.maxY() + 0.5) break;
    cairo_pattern_t* fill = cairo_pattern_create_linear(0, box.minY(), 0, box.maxY());
    // Lighter at the top: the tile colour mixed 30% toward white, keeping the tile's own alpha.
    const Color light = mix(t.color, Color::white(), 0.3);
    cairo_pattern_add_color_stop_rgba(fill, 0, light.red, light.green, light.blue, t.color.alpha);
    cairo_pattern_add_color_stop_rgba(fill, 1, t.color.red, t.color.green, t.color.blue,
                                      t.color.alpha);
    roundedRect(cr, box, tile * 0.22);
    cairo_set_source(cr, fill);
    cairo_fill(cr);
    cairo_pattern_destroy(fill);
    std::string letters = t.initials;
    // Example: for a label beginning with "É", which is two bytes in UTF-8, n stops at 2.
    if (letters.empty() && !t.label.empty()) {
      // The label's first character (whole UTF-8 sequence).
      size_t n = 1;
      while (n < t.label.size() && (static_cast<unsigned char>(t.label[n]) & 0xC0) == 0x80) ++n;
      letters = t.label.substr(0, n);
    }
    if (!letters.empty()) {
      // The font is half the tile for a one-byte string and 0.36 of the tile for anything longer,
      // counted in bytes.
      const Font font = Font::boldSystemFontOfSize(tile * (letters.size() > 1 ? 0.36 : 0.5));
      drawCentredText(context, letters, box, font, inkOnFill(t.color));
    }
    if (t.running) {
      // The running dot sits 3 points in from the shelf's edge at the screen's edge, level with
      // the tile.
      Point dot = side == DockSide::Bottom ? Point{box.midX(), shelf.maxY() - 3}
                  : side == DockSide::Left ? Point{shelf.minX() + 3, box.midY()}
                                           : Point{shelf.maxX() - 3, box.midY()};
      cairo_new_path(cr);
      cairo_arc(cr, dot.x, dot.y, 2, 0, 2 * kPi);
      cairo_set_source_rgba(cr, 0.1, 0.1, 0.1, 0.8);
      cairo_fill(cr);
    }
  }
}

// Three box blurs in each direction approximate a Gaussian blur.
void boxBlur(uint32_t* pixels, int width, int height, int stride, int radius) {
  if (radius <= 0 || width <= 0 || height <= 0) return;
  const int span = 2 * radius + 1;
  // Each row or column is copied aside first, because the running sums need original neighbours
  // that the loop has already overwritten in place.
  std::vector<uint32_t> line(std::max(width, height));
  auto pass = [&](auto at, int count, int length) {
    for (int k = 0; k < count; ++k) {
      for (int i = 0; i < length; ++i) line[i] = *at(k, i);
      // Per-channel running sums over the four bytes of each pixel. Because each byte is averaged
      // on its own, premultiplied colour stays no greater than its alpha.
      int sum[4] = {0, 0, 0, 0};
      auto add = [&](uint32_t p, int sign) {
        for (int c = 0; c < 4; ++c) sum[c] += sign * static_cast<int>((p >> (8 * c)) & 0xff);
      };
      // Indices outside the line repeat the edge pixel.
      auto sample = [&](int i) { return line[std::clamp(i, 0, length - 1)]; };
      // Starts with the window centred on index 0. After each output it slides one step: the
      // sample entering on the right is added and the one leaving on the left removed. Example:
      // with radius 1 and channel values 0, 30 and 60, the sums 30, 90 and 120 give (30 + 1) / 3 =
      // 10, then 30, then 40.
      for (int i = -radius; i <= radius; ++i) add(sample(i), 1);
      for (int i = 0; i < length; ++i) {
        uint32_t out = 0;
        for (int c = 0; c < 4; ++c)
          out |= static_cast<uint32_t>((sum[c] + span / 2) / span) << (8 * c);
        *at(k, i) = out;
        add(sample(i + radius + 1), 1);
        add(sample(i - radius), -1);
      }
    }
  };
  // horizontal walks row k along its columns; vertical walks column k along its rows.
  auto horizontal = [&](int row, int col) { return pixels + row * stride + col; };
  auto vertical = [&](int col, int row) { return pixels + row * stride + col; };
  for (int i = 0; i < 3; ++i) pass(horizontal, height, width);
  for (int i = 0; i < 3; ++i) pass(vertical, width, height);
}

// A surface of this format and size kept for the next picture, one per slot
// and thread: the blur behind our windows is worked out for every picture,
// and fresh surfaces of megabytes cost a page fault for every page touched.
// It holds whatever its last user left there.
cairo_surface_t* scratchSurface(int slot, cairo_format_t format, int width, int height) {
  // Two slots per thread, 0 and 1. A slot is reallocated only when the format, width or height
  // changes, and freed when the thread ends. The surface stays owned by the slot: callers must not
  // destroy it, and the next call for the same slot on that thread may replace it.
  struct Slot {
    cairo_surface_t* surface = nullptr;
    ~Slot() {
      if (surface) cairo_surface_destroy(surface);
    }
  };
  thread_local Slot slots[2];
  cairo_surface_t*& surface = slots[slot].surface;
  if (!surface || cairo_image_surface_get_format(surface) != format ||
      cairo_image_surface_get_width(surface) != width ||
      cairo_image_surface_get_height(surface) != height) {
    if (surface) cairo_surface_destroy(surface);
    surface = cairo_image_surface_create(format, width, height);
  }
  return surface;
}

// Blurs the picture behind `window` (picture coordinates) and paints the
// blur where the window's own pixels are not fully transparent.
void paintBlurBehind(cairo_surface_t* picture, const Rect& window, const Image& content,
                     double radius, double alpha) {
  // The box radius is half the requested radius, at least 1. Three passes reach 3 × boxRadius, so
  // that margin around the window is read, clamped to the picture. Example: radius 20 gives box
  // radius 10 and margin 30, so a 200 × 100 window at (50, 50) reads (20, 20) to (280, 180).
  const int boxRadius = std::max(1, static_cast<int>(std::lround(radius / 2)));
  const int margin = 3 * boxRadius;
  const int pw = cairo_image_surface_get_width(picture),
            ph = cairo_image_surface_get_height(picture);
  const int wx = static_cast<int>(std::floor(window.minX())),
            wy = static_cast<int>(std::floor(window.minY()));
  const int x0 = std::max(0, wx - margin), y0 = std::max(0, wy - margin);
  const int x1 = std::min(pw, static_cast<int>(std::ceil(window.maxX())) + margin);
  const int y1 = std::min(ph, static_cast<int>(std::ceil(window.maxY())) + margin);
  // Nothing to do when the window lies wholly outside the picture.
  if (x1 <= x0 || y1 <= y0) return;

  // A wide blur loses nothing when done on a smaller copy: a quarter of the
  // pixels, half the radius, then scaled back up smoothly.
  const int scale = boxRadius >= 4 ? 2 : 1;
  const int rw = (x1 - x0 + scale - 1) / scale, rh = (y1 - y0 + scale - 1) / scale;
  // Painted over whole with the copy operator.
  cairo_surface_t* region = scratchSurface(0, CAIRO_FORMAT_ARGB32, rw, rh);
  cairo_t* copy = cairo_create(region);
  // SOURCE replaces whatever the reused scratch surface held, alpha included.
  cairo_set_operator(copy, CAIRO_OPERATOR_SOURCE);
  cairo_scale(copy, 1.0 / scale, 1.0 / scale);
  cairo_set_source_surface(copy, picture, -x0, -y0);
  cairo_pattern_set_filter(cairo_get_source(copy), CAIRO_FILTER_GOOD);
  // PAD keeps samples near the region's edge from fading toward transparent.
  cairo_pattern_set_extend(cairo_get_source(copy), CAIRO_EXTEND_PAD);
  cairo_paint(copy);
  cairo_destroy(copy);
  // The surface is flushed before its pixels are touched directly and marked dirty afterwards, so
  // cairo's view of it stays in step.
  cairo_surface_flush(region);
  boxBlur(reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(region)), rw, rh,
          cairo_image_surface_get_stride(region) / 4,
          std::max(1, static_cast<int>(std::lround(double(boxRadius) / scale))));
  cairo_surface_mark_dirty(region);

  // The window's shape: every pixel it paints at all.
  const int cw = content.pixelsWide(), ch = content.pixelsHigh();
  // Every pixel is written below.
  cairo_surface_t* mask = scratchSurface(1, CAIRO_FORMAT_A8, cw, ch);
  cairo_surface_flush(content.surface());
  cairo_surface_flush(mask);
  const unsigned char* src = cairo_image_surface_get_data(content.surface());
  unsigned char* dst = cairo_image_surface_get_data(mask);
  const int srcStride = cairo_image_surface_get_stride(content.surface());
  const int dstStride = cairo_image_surface_get_stride(mask);
  // The window's alpha as a byte. Example: 0.5 gives 128, so every pixel the window touches gets
  // half the blur, and pixels with zero alpha get none.
  const auto level = static_cast<unsigned char>(std::lround(255 * std::clamp(alpha, 0.0, 1.0)));
  for (int y = 0; y < ch; ++y) {
    for (int x = 0; x < cw; ++x) {
      uint32_t p;
      // The alpha is the top byte of each native-endian 32-bit ARGB pixel; memcpy reads the pixel
      // without an aligned cast.
      std::memcpy(&p, src + y * srcStride + 4 * x, 4);
      dst[y * dstStride + x] = (p >> 24) ? level : 0;
    }
  }
  cairo_surface_mark_dirty(mask);

  cairo_t* cr = cairo_create(picture);
  cairo_pattern_t* blurred = cairo_pattern_create_for_surface(region);
  // Pattern space is region pixels: a picture point is shifted by the region's origin, then
  // divided by the reduction. Example: picture x 100, with x0 20 and scale 2, reads region x 40.
  cairo_matrix_t toRegion;
  cairo_matrix_init_scale(&toRegion, 1.0 / scale, 1.0 / scale);
  cairo_matrix_translate(&toRegion, -x0, -y0);
  cairo_pattern_set_matrix(blurred, &toRegion);
  cairo_pattern_set_filter(blurred, CAIRO_FILTER_BILINEAR);
  cairo_pattern_set_extend(blurred, CAIRO_EXTEND_PAD);
  cairo_set_source(cr, blurred);
  // The mask's origin is the window's top-left corner, so the blur shows only under the window's
  // own shape.
  cairo_mask_surface(cr, mask, window.minX(), window.minY());
  cairo_pattern_destroy(blurred);
  cairo_destroy(cr);
}

}  // namespace

// The bounding box of all screens in global coordinates; gaps between screens lie inside it.
Rect SimWindowServer::renderedArea() const {
  return unionOf(SimScreens::shared().screenFrames());
}

// Example: with area (0, 0, 1440, 900), global (100, 800) maps to (100, 100) in the picture.
Point SimWindowServer::imagePointForGlobalPoint(Point p) const {
  const Rect area = renderedArea();
  return {p.x - area.minX(), area.maxY() - p.y};
}

// Paints back to front: first the desktop, then each window in level order, with the Dock and menu
// bar slipped in at their levels. The visible regions of foreign windows are worked out
// beforehand, front to back.
std::shared_ptr<Image> SimWindowServer::renderScreen(const DesktopAppearance& appearance) const {
  auto& screens = SimScreens::shared();
  const std::vector<Rect> frames = screens.screenFrames();
  const Rect area = unionOf(frames);
  auto picture = Image::make(area.size);
  cairo_surface_t* surface = picture->surface();
  cairo_t* cr = cairo_create(surface);

  // Other applications' windows paint opaque pixels: each is drawn only
  // where those in front of it leave it (and its shadow) visible, and the
  // desktop only where no such window covers it.
  const std::vector<Entry> entries = visibleBackToFront();
  // One region per entry; own windows keep null.
  std::vector<cairo_region_t*> visible(entries.size(), nullptr);
  cairo_region_t* covered = cairo_region_create();
  // Walks front to back, so when entry i's region is taken, covered holds every opaque window in
  // front of it.
  for (std::size_t i = entries.size(); i-- > 0;) {
    const Entry& entry = entries[i];
    // Our own windows add no cover, so whatever lies behind them is still painted.
    if (entry.own) continue;
    const Rect r = toPicture(area, entry.info.frame);
    if (r.isEmpty()) continue;
    // The frame grown by the shadow margins and rounded out to whole pixels.
    const cairo_rectangle_int_t reach = {
        static_cast<int>(std::floor(r.minX() - kShadowLeft)),
        static_cast<int>(std::floor(r.minY() - kShadowTop)),
        static_cast<int>(std::ceil(r.width() + kShadowLeft + kShadowRight)) + 1,
        static_cast<int>(std::ceil(r.height() + kShadowTop + kShadowBottom)) + 1};
    visible[i] = cairo_region_create_rectangle(&reach);
    cairo_region_subtract(visible[i], covered);
    // A window with a translucent tint lets what is behind it show through, so it covers nothing,
    // though it is still drawn.
    if (entry.tint && entry.tint->alpha < 1) continue;
    // The fill inside the rounded corners.
    const int x0 = static_cast<int>(std::ceil(r.minX())) + 1;
    const int y0 = static_cast<int>(std::ceil(r.minY())) + 1;
    const int x1 = static_cast<int>(std::floor(r.maxX())) - 1;
    const int y1 = static_cast<int>(std::floor(r.maxY())) - 1;
    constexpr int corner = 6;
    // Windows too small for the plus shape cover nothing.
    if (x1 - x0 <= 2 * corner || y1 - y0 <= 2 * corner) continue;
    const cairo_rectangle_int_t across = {x0, y0 + corner, x1 - x0, y1 - y0 - 2 * corner};
    const cairo_rectangle_int_t down = {x0 + corner, y0, x1 - x0 - 2 * corner, y1 - y0};
    cairo_region_union_rectangle(covered, &across);
    cairo_region_union_rectangle(covered, &down);
  }

  {
    const cairo_rectangle_int_t whole = {0, 0, picture->pixelsWide(), picture->pixelsHigh()};
    cairo_region_t* desktop = cairo_region_create_rectangle(&whole);
    // The desktop is painted only where no opaque window covers it.
    cairo_region_subtract(desktop, covered);
    cairo_save(cr);
    clipToRegion(cr, desktop);
    cairo_set_source_rgb(cr, 0.05, 0.05, 0.06);  // between screens
    cairo_paint(cr);
    const std::vector<std::string> pictures = screens.desktopPictures();
    for (size_t i = 0; i < frames.size(); ++i) {
      const Rect r = toPicture(area, frames[i]);
      // A screen with no picture, or whose picture cannot be drawn, gets the gradient chosen by
      // its index.
      if (!(i < pictures.size() && drawDesktopPicture(cr, r, pictures[i])))
        drawDesktopBackground(cr, r, static_cast<int>(i));
    }
    // On the desktop's picture, under every window.
    const int iconScreen = screens.primaryScreenIndex();
    // Icons appear only when the primary index names one of the screens.
    if (iconScreen >= 0 && static_cast<std::size_t>(iconScreen) < frames.size())
      drawDesktopIcons(cr, toPicture(area, frames[iconScreen]), screens.desktopIconsFolder());
    cairo_restore(cr);
    cairo_region_destroy(desktop);
  }
  cairo_region_destroy(covered);

  const int primary = screens.primaryScreenIndex();
  const Rect dock = screens.dockFrame();
  bool dockDrawn = false, menuBarDrawn = false;
  // The Dock and menu bar are drawn lazily, just before the first window whose level is above
  // theirs, so windows below them are covered and windows above are not. The final call with the
  // largest level draws whichever of the two is still undrawn.
  auto drawChromeBelow = [&](WindowLevel level) {
    if (!dockDrawn && level > kDockWindowLevel) {
      dockDrawn = true;
      if (!dock.isEmpty()) drawDock(cr, toPicture(area, dock), screens.dockSide(), appearance);
    }
    if (!menuBarDrawn && level > kMainMenuWindowLevel) {
      menuBarDrawn = true;
      if (primary >= 0) {
        // The menu bar is the top strip of the primary screen. In global coordinates y grows
        // upward, so the strip starts at maxY less the bar's height.
        const Rect s = frames[primary];
        drawMenuBar(cr,
                    toPicture(area, Rect(s.minX(), s.maxY() - SimScreens::kMenuBarHeight, s.width(),
                                         SimScreens::kMenuBarHeight)),
                    appearance);
      }
    }
  };

  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& entry = entries[i];
    drawChromeBelow(entry.info.level);
    const Rect r = toPicture(area, entry.info.frame);
    if (r.isEmpty()) continue;
    if (!entry.own) {
      // Foreign windows wholly hidden by opaque windows in front of them are skipped.
      if (!visible[i] || cairo_region_is_empty(visible[i])) continue;
      cairo_save(cr);
      clipToRegion(cr, visible[i]);
      // An opaque window leaves out its shadow's interior; a window with a translucent tint gets
      // the full shadow, since its interior shows through.
      drawSoftShadow(cr, r, !entry.tint || entry.tint->alpha >= 1);
      drawForeignWindow(cr, r, entry.info, entry.tint, visible[i]);
      cairo_restore(cr);
      continue;
    }
    auto window = entry.window.lock();
    // An own window whose object is gone, or which is fully transparent, is skipped.
    if (!window || window->alphaValue() <= 0) continue;
    auto content = window->displayContent();
    cairo_surface_flush(surface);
    if (window->hasShadow()) drawSoftShadow(cr, r);
    // The blur reads the picture painted so far, so it shows everything behind the window; the
    // window's content is then painted over it at its alpha.
    if (window->backgroundBlurRadius() > 0) {
      paintBlurBehind(surface, r, *content, window->backgroundBlurRadius(), window->alphaValue());
    }
    cairo_set_source_surface(cr, content->surface(), r.minX(), r.minY());
    cairo_paint_with_alpha(cr, window->alphaValue());
  }
  drawChromeBelow(std::numeric_limits<WindowLevel>::max());
  for (cairo_region_t* region : visible)
    if (region) cairo_region_destroy(region);

  cairo_destroy(cr);
  cairo_surface_flush(surface);
  return picture;
}

Result<void> SimWindowServer::renderScreenToPNG(const std::string& path,
                                                const DesktopAppearance& appearance) const {
  // A picture for the user to look at, made again at will: no flush to disk.
  return renderScreen(appearance)->writeOutputPNG(path);
}

// Draws one foreign window on its own, reduced to fit when asked. Returns null for own, hidden or
// minimized windows and for unusable sizes.
std::shared_ptr<Image> SimWindowServer::renderWindow(long windowNumber,
                                                     std::optional<Size> fittingWithin,
                                                     Size* fullSize) const {
  WindowInfo info;
  std::optional<Color> tint;
  {
    // Only the window's data is copied under the lock; drawing happens after the lock is released.
    std::lock_guard<std::mutex> lock(mutex_);
    const Entry* entry = find(windowNumber);
    // Our own windows are drawn by their views, which live on the main thread.
    if (!entry || entry->own || !entry->visible || entry->minimized) return nullptr;
    info = entry->info;
    tint = entry->tint;
  }
  const double w = std::ceil(info.frame.width());
  const double h = std::ceil(info.frame.height());
  // Each side must be from 1 to 16384 after rounding up, and the area at most 64 million pixels;
  // !(w >= 1) also rejects NaN.
  if (!(w >= 1) || !(h >= 1) || w > 16384 || h > 16384 || w * h > 64e6) return nullptr;
  // fullSize gets the unreduced size, even when the picture is reduced.
  if (fullSize) *fullSize = Size{w, h};
  // Reduced as a fit by height, then by width, would reduce it.
  double factor = 1;
  // The factor only shrinks, never enlarges. Example: 800 × 600 fitted in 400 × 400 gets 2/3 from
  // the height; its width of 533 is still too wide, so the factor is multiplied by 0.75, giving
  // 0.5 and a 400 × 300 picture.
  if (fittingWithin) {
    if (h > fittingWithin->height) factor = fittingWithin->height / h;
    if (w * factor > fittingWithin->width) factor *= fittingWithin->width / (w * factor);
    // A zero or negative fitting size leaves a factor that is not positive, and nothing is drawn.
    if (!(factor > 0)) return nullptr;
  }
  // The window's own pixels, as a capture of its bounds gives them: no shadow.
  auto image = Image::make(Size{w * factor, h * factor});
  cairo_t* cr = cairo_create(image->surface());
  cairo_scale(cr, factor, factor);
  // No visible region is passed, so the title is always laid out.
  drawForeignWindow(cr, Rect(0, 0, w, h), info, tint);
  cairo_destroy(cr);
  cairo_surface_flush(image->surface());
  return image;
}

}  // namespace platform::sim
