/*
 * Paints the menu highlight behind a custom menu entry. A release over the entry closes its menu
 * and the parent menu, then performs the entry's action on the main thread shortly after.
 */
#include "Views/MenuItemView.h"

#include "maker-common/Threads.h"

namespace {
constexpr double kActionDelay = 0.1;
}

MenuItemView::MenuItemView(platform::Rect frame) : View(frame) {}

void MenuItemView::drawRect(platform::GraphicsContext& context, platform::Rect dirtyRect) {
  auto item = platform::MenuItem::enclosingMenuItem(*this);
  // Nothing is drawn unless the entry is highlighted.
  if (!item || !item->isHighlighted()) return;
  context.setColor(platform::selectedMenuItemColor());
  context.fillRect(dirtyRect);
}

void MenuItemView::mouseUp() {
  auto item = platform::MenuItem::enclosingMenuItem(*this);
  if (!item) return;
  auto menu = item->menu();
  if (!menu) return;
  menu->cancelTracking();
  if (auto supermenu = menu->supermenu()) supermenu->cancelTracking();
  // Menu and entry stay alive until the action has run.
  executeBlockOnMainThread(
      [menu, item] {
        // The entry is looked up again when the block runs. If it was removed meanwhile, the index
        // is negative and no action runs.
        long index = menu->indexOfItem(item);
        if (index >= 0) menu->performActionForItemAtIndex(index);
      },
      kActionDelay);
}

// A release during tracking takes the same path whichever button it was.
void MenuItemView::menuMouseUp(platform::Point, bool) {
  mouseUp();
}
