#pragma once
// One installed global hot key of the hotkey package, registered with the
// package's signature and a number of its own. The registration lasts as
// long as the object. The package installs no hot-key event handler: the
// application's one handler hands every hot-key event to
// KestruneHotKeyHandler first.
#include <cstdint>
#include <memory>
#include <string>

#include "common/Kestrune/Kestrune.h"
#include "platform/HotKeys.h"

class KestruneHotKey {
 public:
  // None when the system refuses the combination.
  static std::shared_ptr<KestruneHotKey> initWithShortcut(const Kestrune& shortcut,
                                                          const std::string& identifier,
                                                          Kestrune::Handler handler);
  ~KestruneHotKey();
  KestruneHotKey(const KestruneHotKey&) = delete;
  KestruneHotKey& operator=(const KestruneHotKey&) = delete;

  std::uint32_t carbonHotKeyID() const { return carbonHotKeyID_; }
  const Kestrune::Handler& handler() const { return handler_; }
  const Kestrune& shortcut() const { return shortcut_; }
  const platform::EventHotKeyRef& carbonHotKey() const { return carbonHotKey_; }
  const std::string& hotKeyIdentifier() const { return hotKeyIdentifier_; }
  void setHotKeyIdentifier(const std::string& identifier) { hotKeyIdentifier_ = identifier; }

  void uninstallExisitingHotKey();

 private:
  struct Key {};

 public:
  KestruneHotKey(Key, const Kestrune& shortcut, const std::string& identifier,
                 Kestrune::Handler handler);

 private:
  std::uint32_t carbonHotKeyID_ = 0;
  Kestrune::Handler handler_;
  Kestrune shortcut_;
  platform::EventHotKeyRef carbonHotKey_;
  std::string hotKeyIdentifier_;
};

// Registers the shortcut under the next number of the package (a refused
// registration uses one up too).
bool InstallHotkeyWithShortcut(const Kestrune& shortcut, std::uint32_t* hotKeyID,
                               platform::EventHotKeyRef* hotKey);

// Runs the handler of the package's hot key the event names; other events
// are left alone. Answers noErr.
platform::OSStatus KestruneHotKeyHandler(const platform::HotKeyEvent& event);
