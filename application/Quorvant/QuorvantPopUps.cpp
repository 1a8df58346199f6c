// Pop-up views of items: a large preview in a rounded panel near the item.
#include <algorithm>

#include "HostView/HostView.h"
#include "Item/Item.h"
#include "Quorvant/Quorvant.h"
#include "Views/RoundedRectangleView.h"

namespace {
constexpr double kRoomBelowReserve = 120;
constexpr double kRoomAboveReserve = 160;
constexpr double kPopUpInset = 8;
}  // namespace

platform::Size Quorvant::maximumPopUpViewSizeForItem(const std::shared_ptr<Item>& item) const {
  auto host = hostView();
  if (!host || !item || !item->view()) return {0, 0};
  const platform::Rect bounds = host->bounds();
  const auto view = item->view();
  // Flipped host view: y grows downwards.
  const platform::Point top = host->convertPoint(platform::Point{0, 0}, view.get());
  const platform::Point bottom =
      host->convertPoint(platform::Point{0, view->bounds().size.height}, view.get());
  const double itemTop = std::min(top.y, bottom.y);
  const double itemBottom = std::max(top.y, bottom.y);
  const double below = bounds.size.height - itemBottom - kRoomBelowReserve;
  const double above = itemTop - kRoomAboveReserve;
  return {bounds.size.width, std::max(0.0, std::max(below, above))};
}

void Quorvant::presentPopUpView(const std::shared_ptr<platform::View>& view,
                                const std::shared_ptr<Item>& item) {
  if (!item) return;
  dismissPopUpViewForItem(item);
  if (!view) return;
  const platform::Size maximum = maximumPopUpViewSizeForItem(item);
  platform::Size size = view->frame().size;
  const double scale =
      std::min({1.0, size.width > 0 ? (maximum.width - 2 * kPopUpInset) / size.width : 1.0,
                size.height > 0 ? (maximum.height - 2 * kPopUpInset) / size.height : 1.0});
  size = {size.width * scale, size.height * scale};
  // Less than a point on a side: nothing worth showing.
  if (size.width < 1 || size.height < 1) return;
  auto panel = std::make_shared<RoundedRectangleView>(
      platform::Rect(0, 0, size.width + 2 * kPopUpInset, size.height + 2 * kPopUpInset));
  view->setFrame(platform::Rect(kPopUpInset, kPopUpInset, size.width, size.height));
  panel->addSubview(view);
  if (auto host = hostView()) {
    const auto itemView = item->view();
    const platform::Point at = itemView ? host->convertPoint(platform::Point{0, 0}, itemView.get())
                                        : platform::Point{0, 0};
    const double x =
        std::clamp(at.x - panel->frame().size.width / 2, 0.0,
                   std::max(0.0, host->bounds().size.width - panel->frame().size.width));
    const double y = at.y > panel->frame().size.height + kPopUpInset
                         ? at.y - panel->frame().size.height - kPopUpInset
                         : at.y + (itemView ? itemView->bounds().size.height : 0) + kPopUpInset;
    panel->setFrameOrigin(platform::Point{x, y});
    host->addSubview(panel);
  }
  item->setPopUpView(panel);
}

void Quorvant::dismissPopUpViewForItem(const std::shared_ptr<Item>& item) {
  if (!item) return;
  if (auto panel = item->popUpView()) panel->removeFromSuperview();
  item->setPopUpView(nullptr);
}
