#pragma once
// One keyboard shortcut: a virtual key code and a set of modifier keys. It
// archives itself, converts itself for the hot-key service, shows itself with
// the usual key glyphs and knows whether it may serve as a global hot key.
// The class-wide operations keep the process's global hot keys (installed by
// shortcut, dispatched by KestruneHotKeyHandler) and the bindings of hot key
// identifiers to handlers (KestruneStorage keeps the shortcuts).
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "platform/Error.h"
#include "platform/Event.h"
#include "platform/PropertyList.h"

namespace platform {
class Menu;
}

inline const std::string kCocoaErrorDomain = "NSCocoaErrorDomain";

class Kestrune {
 public:
  // No key set.
  static constexpr std::uint64_t NSNotFound =
      static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  // Shift, Control, Option and Command of the event flags: nothing else ever
  // enters a shortcut.
  static constexpr std::uint64_t kModifierFlagsMask = 0x1E0000;

  // Handed the hot key identifier of the pressed hot key.
  using Handler = std::function<void(const std::string& identifier)>;

  Kestrune() = default;
  Kestrune(std::uint64_t keyCode, std::uint64_t modifierFlags);
  static Kestrune shortcutWithKeyCode(std::uint64_t keyCode, std::uint64_t modifierFlags);
  // A key-down or flags-changed event's key code and flags.
  static Kestrune shortcutWithEvent(const platform::Event& event);
  // The shortcut a keyed archive holds; none for no data, or for data that
  // is not a keyed archive of one Kestrune.
  static std::optional<Kestrune> shortcutWithData(const platform::PlistData* data);

  std::uint64_t keyCode() const { return keyCode_; }
  void setKeyCode(std::uint64_t keyCode) { keyCode_ = keyCode; }
  std::uint64_t modifierFlags() const { return modifierFlags_; }
  void setModifierFlags(std::uint64_t flags) { modifierFlags_ = flags & kModifierFlagsMask; }

  static bool allowsAnyHotkeyWithOptionModifier();
  static void setAllowsAnyHotkeyWithOptionModifier(bool allows);

  std::uint32_t carbonKeyCode() const;
  std::uint32_t carbonFlags() const;
  std::string modifierFlagsString() const;
  std::string keyCodeString() const;
  std::string keyCodeStringForKeyEquivalent() const;
  std::string description() const;
  // The keyed archive (XML property list) of this shortcut.
  platform::PlistData data() const;

  bool isValid() const;
  bool shouldBypass() const;
  // Whether the system's own shortcuts or the application's main menu use
  // the combination; `error` (when given) gets the reason.
  bool isTakenError(std::optional<platform::Error>* error) const;
  static bool isKeyEquivalent(const std::string& keyEquivalent, std::uint64_t flags,
                              const std::shared_ptr<platform::Menu>& menu,
                              std::optional<platform::Error>* error);

  bool operator==(const Kestrune&) const = default;

  // Global hot keys. The monitor is the shortcut's description; none when
  // the combination is installed already or the system refuses it.
  static std::optional<std::string> addGlobalHotkeyMonitorWithShortcut(
      const Kestrune& shortcut, const std::string& identifier, Handler handler);
  static void removeGlobalHotkeyMonitor(const std::optional<std::string>& monitor);

  // Identifier bindings: each installs the identifier's stored shortcut at
  // once and calls the handler with the identifier when it is pressed.
  static void registerGlobalShortcutWithUserDefaultsKey(const std::string& identifier,
                                                        Handler handler);
  static bool isGlobalShortcutRegisteredWithDefaultsKey(const std::string& identifier);
  static void unregisterGlobalShortcutWithUserDefaultsKey(const std::string& identifier);
  static void unregisterAllGlobalShortcuts();
  // Stores the shortcut for the identifier (none removes the entry); the
  // bindings are left as they are.
  static void setGlobalShortcut(const std::optional<Kestrune>& shortcut,
                                const std::string& forUserDefaultsKey);
  // Whether the identifier's stored shortcut decodes and is valid.
  static bool shortCutExistsForAssociatedUserDefaultsKey(const std::string& identifier);
  // Removes the identifier's entry and its binding.
  static void removeShortCutForAssociatedUserDefaultsKey(const std::string& identifier);

 private:
  std::uint64_t keyCode_ = NSNotFound;
  std::uint64_t modifierFlags_ = 0;
};

// The hot-key signature of every hot key of this package.
inline constexpr std::uint32_t kKestruneHotKeySignature = 0x4B657353;  // 'KesS'

// While disabled, pressing one of the package's hot keys beeps and tells the
// user the combination is taken instead of running its handler.
void DisableKestruneHotKeys();
void EnableKestruneHotKeys();

// What the application does around the package's own alert (its modal
// interaction count); either may be empty.
void SetKestruneUserInteractionHandlers(std::function<void()> begin, std::function<void()> end);
