#include "ItemChooserWindowController/ItemChooserWindowController.h"
#include "Quorvant/Quorvant.h"
#include "platform/Workspace.h"

void Quorvant::presentItemChooserWithTitle(
    const std::string& title, const std::vector<std::shared_ptr<Item>>& items,
    platform::Size itemSize, std::function<void(const std::shared_ptr<Item>&)> completion) {
  if (items.size() < 2) {
    // Nothing to choose between: no window.
    if (completion) completion(items.empty() ? nullptr : items.front());
    return;
  }
  auto previous = platform::Workspace::shared().menuBarOwningApplication();
  itemChooser_ = ItemChooserWindowController::initWithTitle(
      title, items, itemSize, [completion](const std::shared_ptr<Item>& item) {
        if (completion) completion(item);
      });
  // Held here too: a completion that presents again replaces the slot.
  auto chooser = itemChooser_;
  chooser->runModal();
  if (previous) previous->activateWithOptions(0);
}
