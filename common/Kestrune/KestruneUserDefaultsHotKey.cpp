/*
 * Binds hot key identifiers to handlers through stored shortcuts. Each identifier has at most one
 * KestruneUserDefaultsHotKey in a function-local map. Making one reads the identifier's stored
 * shortcut and installs it through Kestrune::addGlobalHotkeyMonitorWithShortcut; destroying one
 * removes the hot key it installed. setGlobalShortcut writes only the store and leaves installed
 * hot keys as they are.
 */
#include "common/Kestrune/KestruneUserDefaultsHotKey.h"

#include <map>
#include <memory>

#include "common/Kestrune/KestruneHotKey.h"
#include "common/Kestrune/KestruneRegistry.h"
#include "common/Kestrune/KestruneStorage.h"

namespace {

std::map<std::string, std::unique_ptr<KestruneUserDefaultsHotKey>>&
registeredUserDefaultsHotKeys() {
  static std::map<std::string, std::unique_ptr<KestruneUserDefaultsHotKey>> registry;
  return registry;
}

std::optional<Kestrune> storedShortcut(const std::string& identifier) {
  auto data = KestruneStorage::sharedStorage().dataForKey(identifier);
  // None when there is no data entry; otherwise whatever shortcutWithData makes of the bytes.
  return data ? Kestrune::shortcutWithData(&*data) : std::nullopt;
}

// Takes the binding out of the registry before it goes, so that whatever its
// going away sets off finds the registry consistent.
void dropBinding(const std::string& identifier) {
  auto& registry = registeredUserDefaultsHotKeys();
  auto it = registry.find(identifier);
  if (it == registry.end()) return;
  auto binding = std::move(it->second);
  registry.erase(it);
}

}  // namespace

KestruneUserDefaultsHotKey::KestruneUserDefaultsHotKey(const std::string& userDefaultsKey,
                                                       Kestrune::Handler handler)
    : handler_(std::move(handler)), userDefaultsKey_(userDefaultsKey) {
  installHotKeyFromUserDefaults();
}

KestruneUserDefaultsHotKey::~KestruneUserDefaultsHotKey() {
  if (!monitor_) return;
  // Only the hot key this binding installed: the combination may have gone
  // to someone else since.
  auto installed = KesRegisteredHotKey(*monitor_);
  // Example: binding A installed Cmd-K, the entry was later removed, and binding B installed Cmd-K
  // again. The monitor string is the same, but the identifier is now B's, so A's destructor leaves
  // it.
  if (installed && installed->hotKeyIdentifier() == userDefaultsKey_)
    Kestrune::removeGlobalHotkeyMonitor(monitor_);
}

void KestruneUserDefaultsHotKey::installHotKeyFromUserDefaults() {
  auto shortcut = storedShortcut(userDefaultsKey_);
  if (!shortcut) return;
  // Stays none when the combination is already in the table or is refused, and the destructor then
  // removes nothing.
  monitor_ = Kestrune::addGlobalHotkeyMonitorWithShortcut(*shortcut, userDefaultsKey_, handler_);
}

void Kestrune::registerGlobalShortcutWithUserDefaultsKey(const std::string& identifier,
                                                         Handler handler) {
  // The old binding goes first and removes its hot key. Otherwise the same combination would still
  // be in the table and the new add would return none.
  dropBinding(identifier);
  auto binding = std::make_unique<KestruneUserDefaultsHotKey>(identifier, std::move(handler));
  registeredUserDefaultsHotKeys()[identifier] = std::move(binding);
}

bool Kestrune::isGlobalShortcutRegisteredWithDefaultsKey(const std::string& identifier) {
  return registeredUserDefaultsHotKeys().count(identifier) > 0;
}

void Kestrune::unregisterGlobalShortcutWithUserDefaultsKey(const std::string& identifier) {
  dropBinding(identifier);
}

void Kestrune::unregisterAllGlobalShortcuts() {
  // Moved out and emptied before the bindings are destroyed, so their destructors see an empty
  // registry.
  auto all = std::move(registeredUserDefaultsHotKeys());
  registeredUserDefaultsHotKeys().clear();
  all.clear();
}

void Kestrune::setGlobalShortcut(const std::optional<Kestrune>& shortcut,
                                 const std::string& forUserDefaultsKey) {
  if (shortcut)
    KestruneStorage::sharedStorage().setObject(platform::PlistValue(shortcut->data()),
                                               forUserDefaultsKey);
  else
    KestruneStorage::sharedStorage().removeObjectForKey(forUserDefaultsKey);
}

bool Kestrune::shortCutExistsForAssociatedUserDefaultsKey(const std::string& identifier) {
  auto shortcut = storedShortcut(identifier);
  // A stored entry that decodes but is not valid counts as absent.
  return shortcut && shortcut->isValid();
}

void Kestrune::removeShortCutForAssociatedUserDefaultsKey(const std::string& identifier) {
  KestruneStorage::sharedStorage().removeObjectForKey(identifier);
  dropBinding(identifier);
}

void KesResetForTesting() {
  Kestrune::unregisterAllGlobalShortcuts();
  Kestrune::setAllowsAnyHotkeyWithOptionModifier(false);
  // Bindings go before the hot-key table is reset, so their destructors can still find and remove
  // their hot keys.
  KesResetHotKeys();
}
