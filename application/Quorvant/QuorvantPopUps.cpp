// Pop-up views of items (a rounded box next to the item, inside the host
// view), the placing of pop-up menus, the image menu item and menu titles
// that name an application.
#include <algorithm>
#include <cmath>

#include "AppDelegate/AppDelegate.h"
#include "HostView/HostView.h"
#include "Item/Item.h"
#include "Quorvant/Quorvant.h"
#include "TabRow/GridView.h"
#include "TabRow/TabRow.h"
#include "TabRow/TabRowServices.h"
#include "Views/RoundedRectangleView.h"
#include "maker-common/Threads.h"
#include "platform/GraphicsContext.h"
#include "platform/TextField.h"
#include "platform/Window.h"

namespace {
// Heights kept free when sizing a pop-up. The usable height is the larger of the two rooms once
// these reserves are subtracted.
constexpr double kRoomBelowItemReserve = 120;
constexpr double kRoomAboveItemReserve = 160;
// Padding on every side between the rounded box and the content view.
constexpr double kPopUpMargin = 12;
constexpr double kPopUpCornerRadius = 8;
// The area below a row starts 24 points under it. A box placed after the item sits 32 points past
// it; a box placed before the item ends 10 points short of it.
constexpr double kAreaBelowRowGap = 24;
constexpr double kGapBelowItem = 32;
constexpr double kGapAboveItem = 10;
// Space a pop-up menu needs below the window's top edge before its location is moved.
constexpr double kMenuClearanceBelowWindowTop = 110;
constexpr double kMenuTitleFontSize = 14;
// Wait after the menu closes before an image menu item's action runs.
constexpr double kImageMenuItemActionDelay = 0.5;

// The image at its own size in the middle of the view, as an image view
// that only scales down shows it.
class CentredImageView : public platform::View {
 public:
  CentredImageView(platform::Rect frame, std::shared_ptr<platform::Image> image)
      : View(frame), image_(std::move(image)) {}
  std::shared_ptr<platform::Image> image() const { return image_; }
  // Draws the image at its own size, centred on the bounds; the dirty rectangle is ignored. For
  // example, a 40×20 image in bounds of 100×60 at the origin is drawn at (30, 20).
  void drawRect(platform::GraphicsContext& context, platform::Rect) override {
    if (!image_) return;
    const platform::Size size = image_->size();
    const platform::Rect b = bounds();
    context.drawImage(*image_, platform::Rect(b.midX() - size.width / 2, b.midY() - size.height / 2,
                                              size.width, size.height));
  }

 private:
  std::shared_ptr<platform::Image> image_;
};

// The smallest rectangle of whole points that holds `r`.
platform::Rect integralRect(const platform::Rect& r) {
  // Floors the origin and rounds the far edges up. For example, (1.5, 2.2, 3.0, 4.0) becomes
  // origin (1, 2) with width ceil(4.5) − 1 = 4 and height ceil(6.2) − 2 = 5.
  const double x = std::floor(r.minX()), y = std::floor(r.minY());
  return platform::Rect(x, y, std::ceil(r.maxX()) - x, std::ceil(r.maxY()) - y);
}
}  // namespace

// Returns the host's width together with the larger of two rooms, or a zero size when there is no
// host or item view.
platform::Size Quorvant::maximumPopUpViewSizeForItem(const std::shared_ptr<Item>& item) const {
  auto host = hostView();
  const auto view = item ? item->view() : nullptr;
  if (!host || !view) return {0, 0};
  const platform::Rect hostFrame = host->frame();
  // The host view is flipped and the item's view is not: the view's origin
  // is its bottom edge, its (width, height) corner its top edge.
  const double bottom = host->convertPoint(platform::Point{0, 0}, view.get()).y;
  const double top =
      host->convertPoint(platform::Point{view->frame().width(), view->frame().height()}, view.get())
          .y;
  // For example, a host 600 high, with the item's bottom converting to 350 and its top to 300,
  // gives a = 230 and b = 140, so the height is 230.
  const double a = bottom - kRoomBelowItemReserve;
  const double b = hostFrame.height() - top - kRoomAboveItemReserve;
  // Near a short host both rooms can be negative: no size is smaller than none.
  return {hostFrame.width(), std::max({a, b, 0.0})};
}

// Wraps the view in a rounded box with margins, places the box beside the item's row in the host,
// and shrinks it if the chosen area is too short. It then replaces the item's pop-up. Nothing
// happens for an empty view, a missing item, host or item view, or a box too small after fitting.
void Quorvant::presentPopUpView(const std::shared_ptr<platform::View>& view,
                                const std::shared_ptr<Item>& item) {
  if (!view || view->frame().isEmpty() || !item) return;
  auto host = hostView();
  const auto itemView = item->view();
  if (!host || !itemView) return;
  const platform::Rect hostFrame = host->frame();
  // The box starts as the view's frame grown by the margin on every side. For example, a 200×100
  // view gives a 224×124 box.
  platform::Rect box = view->frame().insetBy(-kPopUpMargin, -kPopUpMargin);

  // The row is the reference; an item shown outside a row stands for its own.
  auto reference = itemView->superview();
  platform::Rect row;
  if (auto tabRow = item->tabRow())
    row = tabRow->frame();
  else if (reference && reference != host)
    row = reference->frame();
  else
    row = host->convertRectFromWindow(itemView->convertRectToWindow(itemView->bounds()));

  // The area above runs from the host's top to the row's top.
  const platform::Rect above(0, 0, hostFrame.width(), row.minY());
  const platform::Rect below(0, row.maxY() + kAreaBelowRowGap, hostFrame.width(),
                             hostFrame.height() - row.maxY());
  platform::Rect area;
  // Prefers the area above, then the area below, each only if the box fits. When neither fits, the
  // taller area is used.
  if (box.height() <= above.height())
    area = above;
  else if (box.height() <= below.height())
    area = below;
  else
    area = above.height() >= below.height() ? above : below;
  // A box that is too tall takes the area's height, and its width shrinks by the same ratio. For
  // example, 224×124 in an area 62 high becomes 112×62.
  if (area.height() < box.height()) {
    box.size.width = area.height() / box.height() * box.width();
    box.size.height = area.height();
  }

  // Finds the item's origin in host coordinates, converting from its superview, or from the host
  // when there is no superview.
  const platform::Point p =
      host->convertPoint(itemView->frame().origin, reference ? reference.get() : host.get());
  // Centres the box on the item horizontally, clamps it at the host's left edge, then pulls it
  // back from the right edge.
  box.origin.x = p.x + itemView->frame().width() / 2 - box.width() / 2;
  if (box.minX() < 0) box.origin.x = 0;
  if (box.maxX() > hostFrame.width()) box.origin.x -= box.maxX() - hostFrame.width();
  // When the item frame's minY is at or before the area's minY, the box starts 32 points past the
  // item's far edge. Otherwise the box ends 10 points before the item's origin.
  if (itemView->frame().minY() <= area.minY())
    box.origin.y = p.y + itemView->frame().height() + kGapBelowItem;
  else
    box.origin.y = p.y - box.height() - kGapAboveItem;

  box = integralRect(box);
  // A box without room for its margins would hold a view of no size.
  if (box.width() <= 2 * kPopUpMargin || box.height() <= 2 * kPopUpMargin) return;
  // The old pop-up is removed only once the new one is sure to be shown.
  dismissPopUpViewForItem(item);

  auto popUp = std::make_shared<RoundedRectangleView>(box);
  popUp->setCornerRadius(kPopUpCornerRadius);
  popUp->setAlphaValue(1);
  popUp->setInset({0, 0});
  popUp->setRenderBackground(true);
  popUp->setBackgroundColor(tabrow::tabRowColor());
  popUp->setRenderBorder(false);
  // Records the content's requested size before the view is resized to fill the box minus its
  // margins.
  item->setPopUpContentSize(view->frame().size);
  view->setFrame(platform::Rect(kPopUpMargin, kPopUpMargin, box.width() - 2 * kPopUpMargin,
                                box.height() - 2 * kPopUpMargin));
  popUp->addSubview(view);
  item->setPopUpView(popUp);
  host->addSubview(popUp);
}

// Removes the box from the host and clears the item's reference to it. A null item or one without
// a pop-up is left as it is.
void Quorvant::dismissPopUpViewForItem(const std::shared_ptr<Item>& item) {
  if (!item) return;
  auto popUp = item->popUpView();
  if (!popUp) return;
  popUp->removeFromSuperview();
  item->setPopUpView(nullptr);
}

void Quorvant::dismissPopUpViewsForAllItems() {
  for (const auto& item : registeredItems_.allObjects())
    if (item->popUpView()) dismissPopUpViewForItem(item);
}

// Adds up the frame origins of inView and each superview to estimate the point in window terms. If
// the menu's height plus 110 would pass the window frame's top, location.y becomes the menu height
// plus the view's height; for example, a 200-high menu over a 30-high view gives 230. The app
// delegate shows the menu; without a delegate, nothing appears.
void Quorvant::popUpMenu(const std::shared_ptr<platform::Menu>& menu,
                         const std::shared_ptr<platform::MenuItem>& positioningItem,
                         platform::Point location, const std::shared_ptr<platform::View>& inView,
                         const std::shared_ptr<platform::MenuDelegate>& delegate) {
  if (!menu) return;
  if (inView) {
    platform::Point p = location;
    for (const platform::View* v = inView.get(); v; v = v->superview().get()) {
      p.x += v->frame().minX();
      p.y += v->frame().minY();
    }
    const double menuHeight = menu->size().height;
    if (auto window = inView->window();
        window && p.y + menuHeight + kMenuClearanceBelowWindowTop > window->frame().maxY())
      location.y = menuHeight + inView->frame().height();
  }
  if (appDelegate_) appDelegate_->popUpMenu(menu, positioningItem, location, inView, delegate);
}

bool Quorvant::popUpMenuIsBeingDisplayed() const {
  // False when no app delegate is set.
  return appDelegate_ && appDelegate_->popUpMenuIsBeingDisplayed();
}

platform::AttributedString Quorvant::menuTitleWithBeginning(const std::string& beginning,
                                                            const std::string& applicationName,
                                                            const std::string& ending) const {
  // The parts are joined plain, bold, plain at 14 points, and empty parts are left out. So three
  // empty strings give an empty title.
  platform::AttributedString title;
  const auto plain = platform::Font::systemFontOfSize(kMenuTitleFontSize);
  if (!beginning.empty()) title.append(beginning, plain);
  if (!applicationName.empty())
    title.append(applicationName, platform::Font::boldSystemFontOfSize(kMenuTitleFontSize));
  if (!ending.empty()) title.append(ending, plain);
  return title;
}

// Builds a menu item whose view is a one-cell grid holding the image, a hover highlight and an
// optional label. Selection comes back to this controller through itemWasSelected. For example, a
// 100×50 image gives a 170×96 grid and a 120×66 cell.
std::shared_ptr<platform::MenuItem> Quorvant::customMenuItemWithImage(
    const std::shared_ptr<platform::Image>& image, const std::optional<std::string>& label,
    const std::weak_ptr<platform::MenuItemTarget>& target, platform::MenuItem::Action action) {
  const platform::Size imageSize = image ? image->size() : platform::Size{0, 0};
  auto menuItem = platform::MenuItem::make("", nullptr, "");
  menuItem->setTarget(target);
  menuItem->setAction(std::move(action));
  menuItem->setEnabled(true);

  GridViewGeometry geometry;
  geometry.rowCount = 1;
  geometry.columnCount = 1;
  geometry.leftMargin = 25;
  geometry.topMargin = 15;
  geometry.highlightViewOffset = {0, 0};
  auto grid = std::make_shared<GridView>(
      platform::Rect(0, 0, imageSize.width + 70, imageSize.height + 46), geometry);
  grid->setAlernateTag(0);
  grid->setDelegate(shared_from_this());
  // The label is also stored as the grid's user info.
  if (label) grid->setUserInfo(*label);
  grid->setOwningMenuItem(menuItem);

  const platform::Rect cellFrame(0, 0, imageSize.width + 20, imageSize.height + 16);
  auto imageView = std::make_shared<CentredImageView>(cellFrame, image);
  auto cell = std::make_shared<GridViewItem>();
  cell->setView(imageView);

  auto container = std::make_shared<RoundedRectangleView>(cellFrame);
  container->setRenderBackground(false);
  container->setRenderBorder(false);
  auto hover = std::make_shared<RoundedRectangleView>(cellFrame);
  hover->setCornerRadius(10);
  hover->setRenderBackground(true);
  hover->setBackgroundColor(
      platform::Color::withCalibratedRGBA(198.0 / 255, 220.0 / 255, 235.0 / 255, 0.5));
  hover->setRenderBorder(true);
  hover->setBorderWidth(3);
  hover->setBorderColor(
      platform::Color::withCalibratedRGBA(5.0 / 255, 177.7 / 255, 249.0 / 255, 1.0));
  container->addSubview(hover);
  if (label) {
    // The label sits just past the cell's height, 100 points wide and 20 high.
    auto text =
        std::make_shared<platform::TextField>(platform::Rect(0, cellFrame.height(), 100, 20));
    text->setStringValue(*label);
    text->setAlignment(platform::kTextAlignmentCenter);
    text->setTextColor(platform::Color::black());
    text->setBezeled(false);
    text->setEditable(false);
    text->setDrawsBackground(false);
    text->setBackgroundColor(platform::Color::clear());
    container->addSubview(text);
  }
  grid->setContentItems({cell}, container);

  menuItem->setView(grid);
  // The menu item's represented object refers to the grid as well as its view.
  menuItem->setRepresentedObject(std::shared_ptr<GridView>(grid));
  return menuItem;
}

// A grid with no owning menu item is ignored. An item without an action only closes the menu;
// otherwise the action runs on the main thread after 0.5 s, with the menu item as its argument.
void Quorvant::itemWasSelected(const std::shared_ptr<GridViewItem>&, GridView& gridView) {
  auto menuItem = gridView.owningMenuItem();
  if (!menuItem) return;
  auto action = menuItem->action();
  // Choosing ends the whole menu, not only the submenu that holds the item.
  auto menu = menuItem->menu();
  while (menu && menu->supermenu()) menu = menu->supermenu();
  if (menu) menu->cancelTracking();
  if (!action) return;
  // The menu closes first; the action comes once it is off the screen.
  executeBlockOnMainThread([menuItem, action] { action(menuItem); }, kImageMenuItemActionDelay);
}
