// The hot key entries of an item's configure menu.
#include "Item/Item.h"
#include "Quorvant/Quorvant.h"
#include "SetHotKeyWindowController/SetHotKeyWindowController.h"
#include "common/Kestrune/Kestrune.h"
#include "common/Kestrune/KestruneView.h"
#include "common/Utilities/Utilities.h"

namespace {
constexpr double kHotKeyClearedNoticeDuration = 1.0;

// The stored shortcut as a picture, drawn by a recorder in preview mode. The
// view's rendering comes out upright here: no flip.
std::shared_ptr<platform::Image> hotKeyPicture(const std::string& identifier) {
  auto view = KestruneViewNonSelectable::initWithFrame(platform::Rect(10, 0, 110, 24));
  view->setAssociatedUserDefaultsKey(identifier);
  view->setPreviewMode(true);
  auto picture = imageRepresentation(*view);
  view->setAssociatedUserDefaultsKey("");
  return picture;
}
}  // namespace

void Item::appendHotKeyMenuItems(std::vector<std::shared_ptr<platform::MenuItem>>& entries) {
  const auto identifier = hotKeyIdentifier();
  // Without an identifier a recording would be stored nowhere.
  if (!identifier || identifier->empty()) return;
  std::weak_ptr<Item> self = weak_from_this();
  auto setHotKey = [self](const std::shared_ptr<platform::MenuItem>&) {
    if (auto item = self.lock()) item->setHotKeySelected();
  };
  if (!Kestrune::shortCutExistsForAssociatedUserDefaultsKey(*identifier)) {
    auto set = platform::MenuItem::make("Set Hot Key...", setHotKey);
    set->setTarget(self);
    entries.push_back(set);
    return;
  }
  auto submenu = platform::Menu::make("Hot Key");
  submenu->setAutoenablesItems(false);
  if (quorvant)
    submenu->addItem(quorvant->customMenuItemWithImage(hotKeyPicture(*identifier), std::nullopt,
                                                       self, setHotKey));
  submenu->addItem(platform::MenuItem::separatorItem());
  auto clear = platform::MenuItem::make("Clear Hot Key", [self](const auto&) {
    if (auto item = self.lock()) item->clearHotKey();
  });
  clear->setTarget(self);
  submenu->addItem(clear);
  auto hotKey = platform::MenuItem::make("Hot Key");
  hotKey->setTarget(self);
  hotKey->setSubmenu(submenu);
  entries.push_back(hotKey);
}

void Item::setHotKeySelected() {
  const auto identifier = hotKeyIdentifier();
  if (!identifier || identifier->empty()) return;
  {
    // The name is put in as text: it may hold a "%".
    SetHotKeyWindowController dialog("Please define the Hot Key for " + name().value_or("") + ":",
                                     *identifier);
    dialog.runModal();
  }
  if (quorvant) quorvant->maintainItemHotKeys();
}

void Item::clearHotKey() {
  if (!quorvant) return;
  quorvant->clearItemHotKey(shared_from_this());
  quorvant->displayQuorvantNotification("Hot Key Cleared", kHotKeyClearedNoticeDuration);
}
