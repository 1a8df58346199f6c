// Item hot keys: one binding per stored identifier, a press routed to the
// live item with that identifier or, failing that, to the file at its path.
#include "Item/Item.h"
#include "Quorvant/Quorvant.h"
#include "TabRow/TabRowServices.h"
#include "common/Kestrune/Kestrune.h"
#include "common/Kestrune/KestruneStorage.h"
#include "platform/LaunchServices.h"
#include "platform/Workspace.h"

void Quorvant::maintainItemHotKeys() {
  Kestrune::unregisterAllGlobalShortcuts();
  std::weak_ptr<Quorvant> weakSelf = weak_from_this();
  for (const auto& identifier : KestruneStorage::sharedStorage().allKeys())
    Kestrune::registerGlobalShortcutWithUserDefaultsKey(identifier,
                                                        [weakSelf](const std::string& pressed) {
                                                          if (auto self = weakSelf.lock())
                                                            self->handleItemHotKeyInvoked(pressed);
                                                        });
}

void Quorvant::handleItemHotKeyInvoked(const std::string& identifier) {
  for (const auto& item : registeredItems_.allObjects()) {
    if (item->hotKeyIdentifier() == identifier) {
      item->invoke();
      return;
    }
  }
  // Only an absolute identifier is a path: a unique identifier must never
  // open a file of whatever the working folder happens to be.
  if (identifier.empty() || identifier.front() != '/') return;
  if (!platform::copyItemInfoForPath(identifier)) return;
  (void)platform::Workspace::shared().openFile(identifier);
}

void Quorvant::clearItemHotKey(const std::shared_ptr<Item>& item) {
  if (!item) return;
  const auto identifier = item->hotKeyIdentifier();
  if (!identifier) return;
  KestruneStorage::sharedStorage().removeObjectForKey(*identifier);
  Kestrune::unregisterGlobalShortcutWithUserDefaultsKey(*identifier);
}
