// Invoking items by name for script commands, with the panel hidden or shown.
#include "AppDelegate/AppDelegate.h"
#include "HostView/HostView.h"
#include "Item/Item.h"
#include "Quorvant/Quorvant.h"
#include "TabRow/TabRow.h"
#include "TabRowProvider/TabRowProvider.h"
#include "platform/Log.h"

// Plain invocation: each registered item whose name equals the given one is invoked itself, and
// the count of matches is returned.
std::size_t AppDelegate::invokeItemsWithName(const std::string& name) {
  platform::logFormat("invokeItemsWithName: %@", name);
  return invokeItemsWithName(name, false);
}

// Asks matching items for their contained items, and also invokes every item of each tab row whose
// provider has that name.
std::size_t AppDelegate::invokeContainedItemsOfItemWithName(const std::string& name) {
  platform::logFormat("invokeContainedItemsOfItemWithName: %@", name);
  return invokeItemsWithName(name, true);
}

std::size_t AppDelegate::invokeItemsWithName(const std::string& name, bool contained) {
  // An empty name or a missing host view returns 0 before anything is prepared or invoked.
  if (name.empty() || !hostView_) return 0;
  std::size_t invoked = 0;
  // While hidden, the rows prepare their items as for an activation, and
  // nothing is shown.
  const bool prepare = !windowIsBeingPresented_;
  auto host = hostView_;
  if (prepare) {
    host->windowWillBeDisplayed(window_, environment(), kActivationMethodScriptInvocation);
    host->windowWasDisplayed(window_);
  }
  // Items without a name are skipped, and matching is exact equality, so two items with the same
  // name each count.
  for (const auto& item : quorvant->registeredItems().allObjects()) {
    if (!item->name() || *item->name() != name) continue;
    ++invoked;
    if (contained)
      item->invokeContainedItems();
    else
      item->invoke();
  }
  // Rows count only in contained mode, and items and rows add up together; for example, one
  // matching item and two matching rows give 3.
  if (contained) {
    for (const auto& row : quorvant->tabRows())
      if (row->provider() && row->provider()->name() == name) {
        ++invoked;
        row->invokeAllItems();
      }
  }
  // The dismiss pair closes only what the prepare pair opened, so a panel already on screen is
  // left as it was.
  if (prepare) {
    host->windowWillBeDismissed(window_);
    host->windowWasDismissed(window_);
  }
  return invoked;
}
