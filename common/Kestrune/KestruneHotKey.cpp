/*
 * Keeps one process-wide table of installed global hot keys, keyed by the shortcut's description,
 * and dispatches hot-key events to them. addGlobalHotkeyMonitorWithShortcut builds a
 * KestruneHotKey, which registers with the system under the next number from lastHotKeyID.
 * KestruneHotKeyHandler finds the entry carrying that number and calls its handler, or beeps and
 * alerts while hot keys are disabled. Removing an entry destroys the KestruneHotKey, whose
 * destructor unregisters it. All state sits in one never-destroyed PackageState.
 */
#include "common/Kestrune/KestruneHotKey.h"

#include <map>

#include "common/Kestrune/KestruneRegistry.h"
#include "platform/Alert.h"
#include "platform/NeverDestroyed.h"
#include "platform/Sound.h"

namespace {

// lastHotKeyID holds the last number handed out; it starts at 0, so the first registration gets 1.
struct PackageState {
  std::map<std::string, std::shared_ptr<KestruneHotKey>> registeredHotKeys;
  std::uint32_t lastHotKeyID = 0;
  bool enabled = true;
  std::function<void()> beginInteraction;
  std::function<void()> endInteraction;
};

PackageState& state() {
  static platform::NeverDestroyed<PackageState> s;
  return s.get();
}

// The highest key code the keyboard has; the hot-key service takes nothing
// above it (and a no-key shortcut would otherwise register as A).
constexpr std::uint64_t kHighestKeyCode = 127;

void tellTheHotKeyIsTaken() {
  platform::beep();
  // Copies: the hooks may be replaced while the alert runs.
  auto begin = state().beginInteraction;
  auto end = state().endInteraction;
  if (begin) begin();
  auto alert = platform::Alert::make();
  alert->setMessageText("Hot Key Taken");
  alert->setInformativeText("That Hot Key is already in use.");
  alert->addButtonWithTitle("OK");
  (void)alert->runModal();
  if (end) end();
}

}  // namespace

KestruneHotKey::KestruneHotKey(Key, const Kestrune& shortcut, const std::string& identifier,
                               Kestrune::Handler handler)
    : handler_(std::move(handler)), shortcut_(shortcut), hotKeyIdentifier_(identifier) {}

std::shared_ptr<KestruneHotKey> KestruneHotKey::initWithShortcut(const Kestrune& shortcut,
                                                                 const std::string& identifier,
                                                                 Kestrune::Handler handler) {
  // The constructor is public only so make_shared can reach it, but it needs the private Key tag,
  // so outside code must come through this factory.
  auto hotKey = std::make_shared<KestruneHotKey>(Key{}, shortcut, identifier, std::move(handler));
  // On refusal the new object is dropped; its destructor finds no reference and unregisters
  // nothing.
  if (!InstallHotkeyWithShortcut(shortcut, &hotKey->carbonHotKeyID_, &hotKey->carbonHotKey_))
    return nullptr;
  return hotKey;
}

KestruneHotKey::~KestruneHotKey() {
  uninstallExisitingHotKey();
}

void KestruneHotKey::uninstallExisitingHotKey() {
  if (!carbonHotKey_) return;
  (void)platform::unregisterEventHotKey(carbonHotKey_);
  // Reset so a later call, such as the destructor's after an explicit uninstall, does nothing.
  carbonHotKey_.reset();
}

bool InstallHotkeyWithShortcut(const Kestrune& shortcut, std::uint32_t* hotKeyID,
                               platform::EventHotKeyRef* hotKey) {
  const std::uint32_t id = ++state().lastHotKeyID;
  // Key codes of 128 and above are refused before the system is asked.
  if (shortcut.keyCode() > kHighestKeyCode) return false;
  auto registered = platform::registerEventHotKey(shortcut.carbonKeyCode(), shortcut.carbonFlags(),
                                                  {kKestruneHotKeySignature, id});
  if (!registered) return false;
  if (hotKeyID) *hotKeyID = id;
  if (hotKey) *hotKey = *registered;
  return true;
}

platform::OSStatus KestruneHotKeyHandler(const platform::HotKeyEvent& event) {
  if (event.eventClass != platform::kEventClassKeyboard) return platform::noErr;
  if (event.hotKeyID.signature != kKestruneHotKeySignature) return platform::noErr;
  std::shared_ptr<KestruneHotKey> pressed;
  // Linear search by number, since the table is keyed by monitor string and not by ID.
  for (const auto& [monitor, hotKey] : state().registeredHotKeys) {
    if (hotKey->carbonHotKeyID() == event.hotKeyID.id) {
      pressed = hotKey;
      break;
    }
  }
  // The handler may change the registry; it runs after the walk, and without
  // holding the hot key, whose combination it may install anew.
  if (!pressed || !pressed->handler()) return platform::noErr;
  // While disabled, a registered hot key's press gets the taken alert instead of its handler.
  if (state().enabled) {
    // Copies outlive the release of pressed just below.
    auto handler = pressed->handler();
    const std::string identifier = pressed->hotKeyIdentifier();
    pressed.reset();
    handler(identifier);
  } else {
    pressed.reset();
    tellTheHotKeyIsTaken();
  }
  return platform::noErr;
}

void DisableKestruneHotKeys() {
  state().enabled = false;
}
void EnableKestruneHotKeys() {
  state().enabled = true;
}

void SetKestruneUserInteractionHandlers(std::function<void()> begin, std::function<void()> end) {
  state().beginInteraction = std::move(begin);
  state().endInteraction = std::move(end);
}

std::optional<std::string> Kestrune::addGlobalHotkeyMonitorWithShortcut(
    const Kestrune& shortcut, const std::string& identifier, Handler handler) {
  // Because the description is the key, a combination can be installed only once. A second add
  // with the same description returns none without asking the system.
  const std::string monitor = shortcut.description();
  auto& registry = state().registeredHotKeys;
  if (registry.count(monitor)) return std::nullopt;
  auto hotKey = KestruneHotKey::initWithShortcut(shortcut, identifier, std::move(handler));
  if (!hotKey) return std::nullopt;
  registry[monitor] = std::move(hotKey);
  return monitor;
}

void Kestrune::removeGlobalHotkeyMonitor(const std::optional<std::string>& monitor) {
  if (!monitor) return;
  auto& registry = state().registeredHotKeys;
  auto it = registry.find(*monitor);
  if (it == registry.end()) return;
  // Out of the registry first: its going away may call back into it.
  auto removed = std::move(it->second);
  // removed is destroyed when the function returns, so the hot key is unregistered after its entry
  // is already gone.
  registry.erase(it);
}

std::shared_ptr<KestruneHotKey> KesRegisteredHotKey(const std::string& monitor) {
  auto& registry = state().registeredHotKeys;
  auto it = registry.find(monitor);
  return it == registry.end() ? nullptr : it->second;
}

std::size_t KesRegisteredHotKeyCount() {
  return state().registeredHotKeys.size();
}

void KesResetHotKeys() {
  // Moved out first so that the hot keys' destructors run after PackageState is back to its
  // defaults: numbering restarts at 1, hot keys are enabled and there are no hooks.
  auto registry = std::move(state().registeredHotKeys);
  state() = PackageState{};
  registry.clear();
}
