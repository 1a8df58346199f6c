/*
 * Lays out, draws and tracks the simulated desktop's menus. layoutMenu stacks rows from the top in
 * flipped coordinates, using a shared cache of title widths, and MenuContentView draws that layout
 * in a borderless window. track creates a Session with the root Level and installs a modal input
 * handler, so pointer and key events reach handleEvent before the sink; it then waits in a nested
 * run until a choice, Escape, an outside click or cancelTracking ends it. Each Level is one open
 * menu or submenu: setHighlight keeps only the highlighted entry's submenu open, and
 * closeLevelsFrom removes levels from the innermost outward. Afterwards delegates hear
 * menuDidClose, innermost first, and the chosen entry's action runs.
 */
#include "platform/sim/SimMenus.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>

#include "platform/Application.h"
#include "platform/AttributedString.h"
#include "platform/Dispatch.h"
#include "platform/Font.h"
#include "platform/GraphicsContext.h"
#include "platform/KeyCodes.h"
#include "platform/Screen.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimInput.h"

namespace platform::sim {

namespace {
// Sizes in points, from the top of a menu: 5 of padding above the first row and below the last,
// rows 20 high and separators 10. Text starts after the 22-point state column and the image
// column.
constexpr double kVerticalPadding = 5;
constexpr double kRowHeight = 20;
constexpr double kSeparatorHeight = 10;
constexpr double kStateColumn = 22;
constexpr double kImageColumn = 20;
constexpr double kRightMargin = 16;
constexpr double kSubmenuArrowWidth = 18;
constexpr double kKeyEquivalentGap = 24;
constexpr double kMinimumWidth = 60;
constexpr double kCornerRadius = 6;

Font menuFont() {
  return Font::systemFontOfSize(13);
}

// Modifier prefixes come in a fixed order (Ctrl, Opt, Shift, Cmd), and a one-character key is
// uppercased. For example, "s" with Shift and Command gives "Shift-Cmd-S"; longer keys stay as
// written.
std::string keyEquivalentText(const MenuItem& item) {
  if (item.keyEquivalent().empty()) return {};
  const std::uint64_t mask = item.keyEquivalentModifierMask();
  std::string text;
  if (mask & kModifierControl) text += "Ctrl-";
  if (mask & kModifierOption) text += "Opt-";
  if (mask & kModifierShift) text += "Shift-";
  if (mask & kModifierCommand) text += "Cmd-";
  std::string key = item.keyEquivalent();
  if (key.size() == 1) key[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
  return text + key;
}

// Entry images show at their own size: the image column is as wide as the
// widest (at least kImageColumn when there is one), a row as tall as its image.
double imageColumnWidth(const Menu& menu) {
  // Example: images 16 and 30 wide give max(20, 20) = 20 and then max(20, 34) = 34. A single image
  // 10 wide gives 20. A menu whose only images sit on separators or view entries gives 0.
  double width = 0;
  for (auto& item : menu.items())
    if (const auto size = item->imageSize(); size && !item->view() && !item->isSeparatorItem())
      width = std::max({width, kImageColumn, std::ceil(size->width) + 4});
  return width;
}

// The content of a menu's window: the white box and its rows. Custom views
// of entries are its subviews, placed on their rows.
class MenuContentView : public View {
 public:
  MenuContentView(Rect frame, std::shared_ptr<Menu> menu, SimMenuLayout layout)
      : View(frame), menu_(std::move(menu)), layout_(std::move(layout)) {}
  // Flipped so that y grows downward, as the layout's row frames do.
  bool isFlipped() const override { return true; }
  void setLayout(SimMenuLayout layout) {
    layout_ = std::move(layout);
    setNeedsDisplay();
  }
  const SimMenuLayout& layout() const { return layout_; }

  void drawRect(GraphicsContext& context, Rect) override {
    // Inset by half a point so that the 1-point outline falls inside the bounds.
    const Rect box = bounds().insetBy(0.5, 0.5);
    context.addRoundedRect(box, kCornerRadius);
    context.setColor({0.98, 0.98, 0.98, 0.98});
    context.fillPath();
    context.addRoundedRect(box, kCornerRadius);
    context.setColor({0, 0, 0, 0.22});
    context.setLineWidth(1);
    context.strokePath();

    const Font font = menuFont();
    // The height of "Xg" covers both ascender and descender; plain titles are centred on the row's
    // middle with it.
    const double lineHeight = measureText("Xg", font).height;
    const double textLeft = kStateColumn + imageColumnWidth(*menu_);
    const auto highlighted = menu_->highlightedItem();
    const Rect shown = partOnScreen();
    for (const auto& row : layout_.rows) {
      const MenuItem& item = *row.item;
      const Rect r = row.frame;
      // Rows off every screen are never seen: their images need not be made.
      if (!r.intersects(shown)) continue;
      if (item.isSeparatorItem()) {
        context.setColor({0, 0, 0, 0.12});
        context.fillRect(Rect(r.minX() + 10, std::floor(r.midY()), r.width() - 20, 1));
        continue;
      }
      if (item.view()) continue;  // the view draws itself
      const bool active = menu_->isItemActive(item);
      // Only an active entry is lit; an inactive highlighted entry still draws in grey.
      const bool lit = active && highlighted == row.item;
      if (lit) {
        context.addRoundedRect(r.insetBy(5, 0), 4);
        context.setColor(selectedMenuItemColor());
        context.fillPath();
      }
      const Color ink = lit      ? Color::white()
                        : active ? Color{0.1, 0.1, 0.1, 1}
                                 : Color{0.6, 0.6, 0.6, 1};
      const double mid = r.midY();
      // An on-state image replaces the drawn check mark and is centred in the state column. Mixed
      // state draws a short dash instead.
      if (item.state() == kOnState && item.onStateImage()) {
        const auto& mark = *item.onStateImage();
        const Size size = mark.size();
        context.drawImage(mark,
                          Rect(std::round((kStateColumn - size.width) / 2),
                               std::round(mid - size.height / 2), size.width, size.height),
                          active ? 1 : 0.5);
      } else if (item.state() == kOnState) {
        context.setColor(ink);
        context.setLineWidth(2);
        context.beginPath();
        context.moveTo({8, mid});
        context.lineTo({11, mid + 4});
        context.lineTo({17, mid - 5});
        context.strokePath();
      } else if (item.state() == kMixedState) {
        context.setColor(ink);
        context.fillRect(Rect(8, mid - 1, 9, 2));
      }
      if (auto image = item.image()) {
        const Size size = image->size();
        context.drawImage(
            *image, Rect(kStateColumn, std::round(mid - size.height / 2), size.width, size.height),
            active ? 1 : 0.5);
      }
      // The key equivalent is drawn right-aligned in this same rect, so it ends kRightMargin short
      // of the row's right edge.
      const Rect textRect(textLeft, mid - lineHeight / 2, r.width() - textLeft - kRightMargin,
                          lineHeight);
      if (const auto& attributed = item.attributedTitle()) {
        // Its own fonts and colours, the rest in the row's ink, centred on the row.
        const double height = attributed->sizeForWidth(0).height;
        attributed->drawInRect(context, Rect(textLeft, mid - height / 2, textRect.width(), height),
                               ink);
      } else {
        context.drawText(item.title(), textRect, font, ink);
      }
      if (auto key = keyEquivalentText(item); !key.empty()) {
        context.drawText(key, textRect, font, lit ? ink : Color{0.45, 0.45, 0.45, 1},
                         kTextAlignmentRight);
      }
      if (item.hasSubmenu()) {
        // The submenu arrow is a small filled triangle, 14 points in from the row's right edge.
        const double x = r.maxX() - 14;
        context.setColor(ink);
        context.beginPath();
        context.moveTo({x, mid - 4});
        context.lineTo({x + 5, mid});
        context.lineTo({x, mid + 4});
        context.closePath();
        context.fillPath();
      }
    }
  }

 private:
  // The part of the view that lies on a screen, in its own coordinates
  // (all of it outside a window).
  Rect partOnScreen() const {
    // Takes the span from the highest top to the lowest bottom of the window's overlaps with
    // screens, then turns it into flipped view coordinates. Example: a window from y 100 to 400
    // with only 200 to 400 on a screen gives Rect(0, 0, width, 200). Off every screen the empty
    // rect makes drawRect skip every row.
    const auto shownIn = window();
    if (!shownIn) return bounds();
    const Rect f = shownIn->frame();
    double top = f.maxY(), bottom = f.minY();
    bool any = false;
    for (const auto& screen : Screen::screens()) {
      const Rect both = f.intersection(screen->frame());
      if (both.isEmpty()) continue;
      top = any ? std::max(top, both.maxY()) : both.maxY();
      bottom = any ? std::min(bottom, both.minY()) : both.minY();
      any = true;
    }
    if (!any) return Rect(0, 0, 0, 0);
    return Rect(0, f.maxY() - top, bounds().width(), top - bottom);
  }

  std::shared_ptr<Menu> menu_;
  SimMenuLayout layout_;
};

// Falls back to the main screen's visible frame, then to a 20000-point square around the point, so
// that clamping always has a frame to use.
Rect screenVisibleFrameAt(Point p) {
  for (auto& screen : Screen::screens())
    if (screen->frame().contains(p)) return screen->visibleFrame();
  if (auto main = Screen::mainScreen()) return main->visibleFrame();
  return Rect(p.x - 10000, p.y - 10000, 20000, 20000);
}

// Keeps a menu's frame on the screen: the top wins when it is too tall.
Rect keepOnScreen(Rect frame, Point anchor) {
  const Rect v = screenVisibleFrameAt(anchor);
  // The left clamp follows the right one, so a menu wider than the screen starts at its left edge.
  // The top clamp follows the bottom one: with a visible y range of 0 to 800, a menu 1000 tall
  // ends with y from -200 to 800.
  if (frame.maxX() > v.maxX()) frame.origin.x = v.maxX() - frame.width();
  if (frame.minX() < v.minX()) frame.origin.x = v.minX();
  if (frame.minY() < v.minY()) frame.origin.y = v.minY();
  if (frame.maxY() > v.maxY()) frame.origin.y = v.maxY() - frame.height();
  return frame;
}

Point localPoint(const Window& window, Point global) {
  const Rect f = window.frame();
  // Example: window frame (100, 200, 150, 300) and global point (120, 450) give (20, 50), measured
  // down from the window's top.
  return {global.x - f.minX(), f.maxY() - global.y};
}
}  // namespace

namespace {

// Plain titles in the menu font, each measured once: an open menu is laid
// out again after every change, and a long one holds thousands of titles.
class TitleWidths {
 public:
  void measureMissing(const Menu& menu, const Font& font) {
    std::vector<const std::string*> missing;
    // Duplicate titles within one menu are each measured; emplace then keeps the first width. The
    // pointers refer to the menu's own titles and are used only within this call.
    for (const auto& item : menu.items())
      if (!item->isSeparatorItem() && !item->view() && !item->attributedTitle() &&
          !widths_.contains(item->title()))
        missing.push_back(&item->title());
    if (missing.empty()) return;
    // The table is a cache: it starts again rather than growing without end.
    if (widths_.size() + missing.size() > kCapacity) widths_.clear();
    std::vector<double> measured(missing.size());
    constexpr std::size_t kTitlesPerPiece = 256;
    // Rounds up: 600 titles give 3 pieces (0–255, 256–511, 512–599). Each piece writes its own
    // slots of measured, and widths_ is only touched after dispatchApply returns.
    const std::size_t pieces = (missing.size() + kTitlesPerPiece - 1) / kTitlesPerPiece;
    // Measuring is the cost of a long menu; each thread measures with its own layout.
    dispatchApply(pieces, [&](std::size_t piece) {
      const std::size_t end = std::min(missing.size(), (piece + 1) * kTitlesPerPiece);
      for (std::size_t i = piece * kTitlesPerPiece; i < end; ++i)
        measured[i] = measureText(*missing[i], font).width;
    });
    for (std::size_t i = 0; i < missing.size(); ++i) widths_.emplace(*missing[i], measured[i]);
  }
  // Attributed titles never reach this table; a plain title not measured beforehand is measured
  // here and kept.
  double width(const std::string& title, const Font& font) {
    auto found = widths_.find(title);
    if (found != widths_.end()) return found->second;
    return widths_.emplace(title, measureText(title, font).width).first->second;
  }

 private:
  static constexpr std::size_t kCapacity = 200000;
  std::unordered_map<std::string, double> widths_;
};

TitleWidths& titleWidths() {
  static NeverDestroyed<TitleWidths> widths;
  return widths.get();
}

}  // namespace

// Rows get their y from the top and a width of 0; once the widest row is known, every row is given
// that width. Example: two plain rows and a separator give a height of 5 + 20 + 10 + 20 + 5 = 60.
// A custom view sets its row's height and takes part in the width, but no text columns are added
// to it.
SimMenuLayout layoutMenu(const Menu& menu) {
  SimMenuLayout layout;
  const Font font = menuFont();
  titleWidths().measureMissing(menu, font);
  const double textLeft = kStateColumn + imageColumnWidth(menu);
  double width = kMinimumWidth;
  double y = kVerticalPadding;
  for (const auto& item : menu.items()) {
    double height = kRowHeight;
    if (item->isSeparatorItem()) {
      height = kSeparatorHeight;
    } else if (auto view = item->view()) {
      height = view->frame().height();
      width = std::max(width, view->frame().width());
    } else {
      if (const auto size = item->imageSize())
        height = std::max(height, std::ceil(size->height) + 4);
      double titleWidth = 0;
      if (const auto& attributed = item->attributedTitle()) {
        const Size size = attributed->sizeForWidth(0);
        titleWidth = size.width;
        height = std::max(height, std::ceil(size.height) + 4);
      } else {
        titleWidth = titleWidths().width(item->title(), font);
      }
      // Example: textLeft 22, a title 80 wide, a key text 40 wide and a submenu give 22 + 80 + 16
      // + 24 + 40 + 18 = 200.
      double w = textLeft + titleWidth + kRightMargin;
      if (auto key = keyEquivalentText(*item); !key.empty())
        w += kKeyEquivalentGap + measureText(key, font).width;
      if (item->hasSubmenu()) w += kSubmenuArrowWidth;
      width = std::max(width, std::ceil(w));
    }
    layout.rows.push_back({item, Rect(0, y, 0, height)});
    y += height;
  }
  y += kVerticalPadding;
  for (auto& row : layout.rows) row.frame.size.width = width;
  layout.size = Size{width, y};
  return layout;
}

// ---------------------------------------------------------------- tracking

struct SimMenus::Level {
  std::shared_ptr<Menu> menu;
  std::shared_ptr<MenuItem> parentItem;  // the entry of the level above
  std::shared_ptr<Window> window;
  std::shared_ptr<MenuContentView> view;
  std::vector<std::shared_ptr<View>> attached;  // custom views on show
  // Held weakly so that a view dropped from the menu is not kept alive. It is told menuMouseExited
  // when the pointer leaves it or the level closes.
  std::weak_ptr<View> pointerView;              // the tracking view under the pointer
};

struct SimMenus::Session {
  std::vector<std::shared_ptr<Level>> levels;
  // Ending this run is how a choice, Escape, an outside click or cancelTracking finishes the
  // session.
  NestedRun run{kEventTrackingRunLoopMode};
  std::shared_ptr<MenuItem> chosen;
  long handlerToken = 0;
};

SimMenus& SimMenus::shared() {
  static NeverDestroyed<SimMenus> instance;
  return instance.get();
}

std::shared_ptr<SimMenus::Level> SimMenus::openLevel(Session& session,
                                                     const std::shared_ptr<Menu>& menu,
                                                     const std::shared_ptr<MenuItem>& parentItem,
                                                     Rect frame) {
  auto level = std::make_shared<Level>();
  level->menu = menu;
  level->parentItem = parentItem;
  level->window = Window::make(frame, kBorderlessWindowMask);
  level->window->setLevel(windowLevel_);
  level->window->setOpaque(false);
  level->window->setBackgroundColor(Color::clear());
  level->window->setHasShadow(true);
  level->view =
      std::make_shared<MenuContentView>(Rect(Point{}, frame.size), menu, layoutMenu(*menu));
  level->window->setContentView(level->view);
  session.levels.push_back(level);
  std::weak_ptr<Level> weakLevel = level;
  // The lambda holds the level weakly and reads session_ each time it runs, so once the level is
  // gone or tracking is over it does nothing; closeLevelsFrom also clears it.
  changeObserverOf(*menu) = [this, weakLevel] {
    auto l = weakLevel.lock();
    if (!l) return;
    relayout(*l);
    // A submenu given to the highlighted entry shows at once.
    auto session = session_;
    if (!session) return;
    for (std::size_t i = 0; i < session->levels.size(); ++i) {
      if (session->levels[i] != l) continue;
      auto lit = l->menu->highlightedItem();
      const bool shown =
          i + 1 < session->levels.size() && session->levels[i + 1]->parentItem == lit;
      // The shown check keeps an already open submenu from being reopened. Because the highlight
      // is unchanged, setHighlight skips the delegate and only opens the submenu.
      if (lit && lit->hasSubmenu() && !shown) setHighlight(*session, i, lit);
      break;
    }
  };
  // Each opened menu starts with nothing lit. The relayout sizes the window to the layout, keeping
  // its top edge where frame put it, before the window is shown.
  highlightedItemOf(*menu).reset();
  relayout(*level);
  level->window->orderFront();
  return level;
}

void SimMenus::relayout(Level& level) {
  SimMenuLayout layout = layoutMenu(*level.menu);
  const Rect old = level.window->frame();
  // The top edge stays put and the window grows or shrinks downward. Example: an old frame from y
  // 300 to 500 with a new height of 260 becomes 240 to 500.
  const Rect frame(old.minX(), old.maxY() - layout.size.height, layout.size.width,
                   layout.size.height);
  if (!(frame == old)) level.window->setFrame(frame, true);
  std::vector<std::shared_ptr<View>> shown;
  for (const auto& row : layout.rows) {
    auto view = row.item->view();
    if (!view) continue;
    view->setFrameOrigin(row.frame.origin);
    if (view->superview() != level.view) level.view->addSubview(view);
    shown.push_back(view);
  }
  // Views that left the menu are removed only if they still sit in this menu's view; a view
  // already moved elsewhere is left alone.
  for (auto& view : level.attached) {
    if (std::find(shown.begin(), shown.end(), view) == shown.end() &&
        view->superview() == level.view)
      view->removeFromSuperview();
  }
  level.attached = std::move(shown);
  level.view->setLayout(std::move(layout));

  // A submenu whose entry went away closes.
  if (auto session = session_) {
    // Each submenu is checked against the level above it. The first whose entry is gone, or whose
    // entry now has another submenu, closes along with all deeper levels; the loop can stop there
    // because closeLevelsFrom closes everything below.
    for (std::size_t i = 1; i < session->levels.size(); ++i) {
      auto& l = session->levels[i];
      const auto& parentMenu = session->levels[i - 1]->menu;
      if (parentMenu->indexOfItem(l->parentItem) < 0 || l->parentItem->submenu() != l->menu) {
        closeLevelsFrom(*session, i, true);
        break;
      }
    }
  }
}

void SimMenus::closeLevelsFrom(Session& session, std::size_t index, bool tellDelegates) {
  // Levels are popped from the innermost outward, so inner menus close and tell their delegates
  // before outer ones. Clearing each menu's highlight makes it open with nothing lit next time; an
  // index of 0 closes every level.
  while (session.levels.size() > index) {
    auto level = session.levels.back();
    session.levels.pop_back();
    changeObserverOf(*level->menu) = nullptr;
    highlightedItemOf(*level->menu).reset();
    if (auto view = level->pointerView.lock())
      if (auto tracking = std::dynamic_pointer_cast<MenuTrackingView>(view))
        tracking->menuMouseExited();
    for (auto& view : level->attached)
      if (view->superview() == level->view) view->removeFromSuperview();
    level->attached.clear();
    level->window->orderOut();
    if (tellDelegates)
      if (auto delegate = level->menu->delegate()) delegate->menuDidClose(*level->menu);
  }
}

Rect SimMenus::submenuFrame(const Level& parent, const SimMenuRow& row, Size size) const {
  const Rect p = parent.window->frame();
  const double rowTop = p.maxY() - row.frame.minY();
  const double top = rowTop + kVerticalPadding;
  // The submenu opens to the right, overlapping its parent by 2 points, with its first row level
  // with the entry. Example: parent x 100 to 300 with top 700 and the row at minY 25 gives rowTop
  // 675 and top 680, so a 200 by 100 submenu gets the frame (298, 580, 200, 100). When that passes
  // the screen's right edge it moves to the parent's left.
  Rect frame(p.maxX() - 2, top - size.height, size.width, size.height);
  const Rect v = screenVisibleFrameAt({p.maxX(), rowTop});
  if (frame.maxX() > v.maxX()) frame.origin.x = p.minX() - size.width + 2;
  return keepOnScreen(frame, {frame.minX(), rowTop});
}

void SimMenus::setHighlight(Session& session, std::size_t index,
                            const std::shared_ptr<MenuItem>& item) {
  if (index >= session.levels.size()) return;
  auto level = session.levels[index];
  // The delegate is told only when the highlight actually changes, and the checks after it stop
  // the work if its code ended the session or replaced this level.
  if (level->menu->highlightedItem() != item) {
    if (auto delegate = level->menu->delegate())
      delegate->menuWillHighlightItem(*level->menu, item);
    // The delegate may have changed the menu, even closed it.
    if (session_.get() != &session || index >= session.levels.size() ||
        session.levels[index] != level)
      return;
    highlightedItemOf(*level->menu) = item;
    level->view->setNeedsDisplay();
  }
  // The submenu of the highlighted entry is open; every other one is closed.
  const bool wantsSubmenu = item && item->hasSubmenu() && level->menu->isItemActive(*item);
  if (session.levels.size() > index + 1) {
    // When the wanted submenu is already open the deeper levels are kept, with their highlights;
    // any other submenu closes. An entry missing from the current layout opens nothing.
    if (wantsSubmenu && session.levels[index + 1]->parentItem == item) return;
    closeLevelsFrom(session, index + 1, true);
  }
  if (!wantsSubmenu) return;
  const SimMenuLayout& layout = level->view->layout();
  for (const auto& row : layout.rows) {
    if (row.item != item) continue;
    auto submenu = item->submenu();
    openLevel(session, submenu, item, submenuFrame(*level, row, layoutMenu(*submenu).size));
    break;
  }
}

void SimMenus::activateRow(Session& session, std::size_t index,
                           const std::shared_ptr<MenuItem>& item) {
  // Activation from the keyboard. A tracking view gets a mouse up at its centre before the active
  // check, so this happens even for an inactive entry. An active submenu entry opens its submenu
  // and lights the submenu's first active entry. Any other active entry becomes the choice and
  // ends the run.
  if (!item || index >= session.levels.size()) return;
  auto level = session.levels[index];
  if (auto view = item->view()) {
    if (auto tracking = std::dynamic_pointer_cast<MenuTrackingView>(view)) {
      const Rect b = view->bounds();
      tracking->menuMouseUp({b.midX(), b.midY()}, false);
      return;
    }
  }
  if (!level->menu->isItemActive(*item)) return;
  if (item->hasSubmenu()) {
    setHighlight(session, index, item);
    if (session.levels.size() > index + 1) {
      auto sub = session.levels[index + 1];
      for (auto& entry : sub->menu->items()) {
        if (sub->menu->isItemActive(*entry)) {
          setHighlight(session, index + 1, entry);
          break;
        }
      }
    }
    return;
  }
  session.chosen = item;
  session.run.end();
}

void SimMenus::pointerAt(Session& session, Point global) {
  // The innermost open menu under the pointer.
  for (std::size_t i = session.levels.size(); i-- > 0;) {
    auto level = session.levels[i];
    if (!level->window->frame().contains(global)) continue;
    const Point local = localPoint(*level->window, global);
    std::shared_ptr<MenuItem> hit;
    for (const auto& row : level->view->layout().rows) {
      if (row.frame.contains(local)) {
        hit = row.item;
        break;
      }
    }
    std::shared_ptr<View> trackingView;
    if (hit && hit->view() && std::dynamic_pointer_cast<MenuTrackingView>(hit->view()))
      trackingView = hit->view();
    if (auto previous = level->pointerView.lock(); previous && previous != trackingView)
      if (auto tracking = std::dynamic_pointer_cast<MenuTrackingView>(previous))
        tracking->menuMouseExited();
    level->pointerView = trackingView;
    setHighlight(session, i, hit && level->menu->isItemActive(*hit) ? hit : nullptr);
    // The session check is repeated because delegate code run from setHighlight may have ended
    // tracking.
    if (trackingView && session_.get() == &session) {
      const Point inWindow = level->window->convertPointFromScreen(global);
      std::dynamic_pointer_cast<MenuTrackingView>(trackingView)
          ->menuMouseMoved(trackingView->convertPointFromWindow(inWindow));
    }
    return;
  }
  // Outside every menu: the innermost one loses its highlight unless it
  // leads into an open submenu.
  if (session.levels.empty()) return;
  const std::size_t last = session.levels.size() - 1;
  auto level = session.levels[last];
  if (auto previous = level->pointerView.lock())
    if (auto tracking = std::dynamic_pointer_cast<MenuTrackingView>(previous))
      tracking->menuMouseExited();
  level->pointerView.reset();
  setHighlight(session, last, nullptr);
}

bool SimMenus::handleKey(Session& session, unsigned keyCode) {
  if (session.levels.empty()) return false;
  // The keyboard works in the deepest menu that has a highlighted entry.
  std::size_t index = 0;
  // The index stays 0 when no level has a highlighted entry.
  for (std::size_t i = 0; i < session.levels.size(); ++i)
    if (session.levels[i]->menu->highlightedItem()) index = i;
  auto level = session.levels[index];
  auto menu = level->menu;
  auto current = menu->highlightedItem();
  switch (keyCode) {
    case kVK_DownArrow:
    case kVK_UpArrow: {
      std::vector<std::shared_ptr<MenuItem>> active;
      for (auto& item : menu->items())
        if (menu->isItemActive(*item)) active.push_back(item);
      if (active.empty()) return true;
      auto it = std::find(active.begin(), active.end(), current);
      std::shared_ptr<MenuItem> next;
      // The arrows stop at the ends instead of wrapping: Down on the last active entry keeps it
      // lit. With nothing lit, Down lights the first active entry and Up the last.
      if (it == active.end())
        next = keyCode == kVK_DownArrow ? active.front() : active.back();
      else if (keyCode == kVK_DownArrow)
        next = it + 1 == active.end() ? *it : *(it + 1);
      else
        next = it == active.begin() ? *it : *(it - 1);
      setHighlight(session, index, next);
      break;
    }
    case kVK_RightArrow:
      if (current && current->hasSubmenu()) activateRow(session, index, current);
      break;
    case kVK_LeftArrow:
      // Left closes only a submenu; in the root menu it does nothing but still takes the key.
      if (index > 0) {
        setHighlight(session, index, nullptr);
        closeLevelsFrom(session, index, true);
      }
      break;
    case kVK_Return:
    case kVK_ANSI_KeypadEnter:
    case kVK_Space:
      activateRow(session, index, current);
      break;
    case kVK_Escape:
      session.run.end();
      break;
    default:
      // Other keys return false, so they go on to the sink.
      return false;
  }
  return true;
}

bool SimMenus::handleEvent(const InputEvent& event) {
  auto session = session_;
  if (!session) return false;
  // A tracking menu takes the pointer, the closing click included.
  const bool pointer =
      event.type == InputEvent::Type::MouseMoved || event.type == InputEvent::Type::MouseDragged ||
      event.type == InputEvent::Type::MouseDown || event.type == InputEvent::Type::MouseUp;
  // Once the run has ended, pointer events are still taken but nothing acts on them; other events
  // pass on.
  if (session->run.ended()) return pointer;
  switch (event.type) {
    case InputEvent::Type::MouseMoved:
    case InputEvent::Type::MouseDragged:
      pointerAt(*session, event.location);
      break;
    case InputEvent::Type::MouseDown: {
      bool inside = false;
      for (auto& level : session->levels)
        inside = inside || level->window->frame().contains(event.location);
      // A press outside every open menu ends the run with no choice, and the click itself is still
      // taken.
      if (!inside) {
        session->run.end();  // a click outside closes the menu
        break;
      }
      // pointerAt runs first so that pointerView matches the press point. A press only reaches a
      // tracking view; entries are chosen on mouse up.
      pointerAt(*session, event.location);
      for (std::size_t i = session->levels.size(); i-- > 0;) {
        auto level = session->levels[i];
        if (!level->window->frame().contains(event.location)) continue;
        if (auto view = level->pointerView.lock()) {
          const Point inWindow = level->window->convertPointFromScreen(event.location);
          std::dynamic_pointer_cast<MenuTrackingView>(view)->menuMouseDown(
              view->convertPointFromWindow(inWindow), event.rightButton);
        }
        break;
      }
      break;
    }
    case InputEvent::Type::MouseUp: {
      for (std::size_t i = session->levels.size(); i-- > 0;) {
        auto level = session->levels[i];
        if (!level->window->frame().contains(event.location)) continue;
        // Releasing over an active entry without a submenu chooses it. A release over a submenu
        // entry, an inactive row or outside every menu leaves the menu open, so a press, drag and
        // release outside does not close it.
        const Point local = localPoint(*level->window, event.location);
        for (const auto& row : level->view->layout().rows) {
          if (!row.frame.contains(local)) continue;
          if (auto view = row.item->view()) {
            // Custom views take their own clicks.
            if (auto tracking = std::dynamic_pointer_cast<MenuTrackingView>(view)) {
              const Point inWindow = level->window->convertPointFromScreen(event.location);
              tracking->menuMouseUp(view->convertPointFromWindow(inWindow), event.rightButton);
            }
          } else if (level->menu->isItemActive(*row.item) && !row.item->hasSubmenu()) {
            session->chosen = row.item;
            session->run.end();
          }
          break;
        }
        break;
      }
      break;
    }
    case InputEvent::Type::KeyDown:
      return handleKey(*session, event.keyCode);
    default:
      break;
  }
  return pointer;
}

bool SimMenus::track(const std::shared_ptr<Menu>& menu,
                     const std::shared_ptr<MenuItem>& positioningItem, Point globalLocation,
                     int level) {
  // Returns false, opening nothing, while another session is running or when there is no menu.
  if (session_ || !menu) return false;
  windowLevel_ = level;
  auto session = std::make_shared<Session>();
  session_ = session;

  const SimMenuLayout layout = layoutMenu(*menu);
  double rowTop = 0;
  for (const auto& row : layout.rows)
    if (row.item == positioningItem) rowTop = row.frame.minY();
  // The positioning entry's row top lands on the point. Example: rowTop 25, height 100 and a point
  // at y 500 give a frame from y 425 to 525. Without that entry, rowTop stays 0 and the menu's top
  // sits at the point.
  Rect frame(globalLocation.x, globalLocation.y + rowTop - layout.size.height, layout.size.width,
             layout.size.height);
  openLevel(*session, menu, nullptr, keepOnScreen(frame, globalLocation));

  // Installed after the first level is open; only the event callback is given. It is removed once
  // the run returns, however the run ended.
  session->handlerToken = SimInput::shared().addModalInputHandler(
      {[this](const InputEvent& event) { return handleEvent(event); }, nullptr, nullptr});
  // A menu that nothing could ever close (manual clock, no input to come)
  // closes by itself.
  if (!session->run.run()) SimEvents::shared().record("error", "menu no one could close; closed");
  SimInput::shared().removeModalInputHandler(session->handlerToken);

  // The menus are collected before closing with tellDelegates false, so that their delegates hear
  // menuDidClose after session_ is cleared, innermost first. The action runs last, with no
  // session, so it may open another menu. true means an entry was chosen, even one without an
  // action.
  std::vector<std::shared_ptr<Menu>> closing;
  for (auto& level : session->levels) closing.push_back(level->menu);
  closeLevelsFrom(*session, 0, false);
  session_.reset();
  for (auto it = closing.rbegin(); it != closing.rend(); ++it)
    if (auto delegate = (*it)->delegate()) delegate->menuDidClose(**it);

  if (auto chosen = session->chosen) {
    if (auto action = chosen->action()) action(chosen);
    return true;
  }
  return false;
}
Size SimMenus::menuSize(const Menu& menu) const {
  // Lays the menu out afresh whether or not it is open, and fills the shared title cache as it
  // does so.
  return layoutMenu(menu).size;
}

void SimMenus::cancelTracking(const Menu& menu) {
  auto session = session_;
  if (!session) return;
  for (std::size_t i = 0; i < session->levels.size(); ++i) {
    if (session->levels[i]->menu.get() != &menu) continue;
    // Cancelling the root menu ends the whole run. Cancelling a submenu clears its parent's
    // highlight directly, so no menuWillHighlightItem is sent, and then closes that level and
    // every deeper one. A menu that is not open is ignored.
    if (i == 0) {
      session->run.end();
    } else {
      highlightedItemOf(*session->levels[i - 1]->menu).reset();
      session->levels[i - 1]->view->setNeedsDisplay();
      closeLevelsFrom(*session, i, true);
    }
    return;
  }
}

std::vector<std::shared_ptr<Menu>> SimMenus::openMenus() const {
  std::vector<std::shared_ptr<Menu>> menus;
  // Outermost first; empty when no menu is tracking.
  if (session_)
    for (auto& level : session_->levels) menus.push_back(level->menu);
  return menus;
}

std::shared_ptr<Window> SimMenus::windowOfMenu(const Menu& menu) const {
  if (session_)
    for (auto& level : session_->levels)
      if (level->menu.get() == &menu) return level->window;
  return nullptr;
}

std::optional<Rect> SimMenus::globalFrameOfItem(const MenuItem& item) const {
  if (!session_) return std::nullopt;
  for (auto& level : session_->levels) {
    for (const auto& row : level->view->layout().rows) {
      if (row.item.get() != &item) continue;
      const Rect w = level->window->frame();
      // Turns the flipped row frame into global coordinates. Example: window (100, 200, 150, 300)
      // and row (0, 25, 150, 20) give (100, 455, 150, 20).
      return Rect(w.minX() + row.frame.minX(), w.maxY() - row.frame.maxY(), row.frame.width(),
                  row.frame.height());
    }
  }
  return std::nullopt;
}

}  // namespace platform::sim
