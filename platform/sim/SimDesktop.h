#pragma once
// The simulated desktop from a JSON file (docs/desktop.md lists the keys):
// screens, the Dock, installed and running applications with their windows,
// the front application, accessibility trust, version strings, the files
// and folders to seed in the home folder, the system's shortcuts and the
// keyboard layout.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/PropertyList.h"

namespace platform::sim {

inline const std::string kSimDesktopErrorDomain = "SimDesktop";
inline constexpr long kSimDesktopErrorUnreadable = 1;
inline constexpr long kSimDesktopErrorInvalidJSON = 2;
inline constexpr long kSimDesktopErrorInvalidValue = 3;
inline constexpr long kSimDesktopErrorCannotApply = 4;

// Returns the simulated desktop to its empty start: one screen, no other
// applications or windows, an empty event list, no delivered notifications.
void resetDesktop();

// Screens larger than this on a side are refused.
inline constexpr double kMaximumScreenSide = 16384;

// The desktop file's "settings" (the user's settings for the run): whoever
// runs the desktop types each value, returning the value to keep or an error
// text, and writes them once the desktop is applied. Without a handler the
// key is refused.
struct DesktopSettingsHandler {
  std::function<Result<PlistValue>(const std::string& key, const PlistValue& value)> check;
  std::function<Result<void>(const PlistDictionary& settings)> write;
};
void setDesktopSettingsHandler(DesktopSettingsHandler handler);

// The desktop file's "hotKeys": each identifier's combination (key code and
// hot-key modifier bits), handed to whoever runs the desktop once it is
// applied; that writer keeps a hot keys file the home already has. Without a
// writer the key is refused.
struct DesktopHotKey {
  std::string identifier;
  std::uint32_t keyCode = 0;
  std::uint32_t modifiers = 0;
};
using DesktopHotKeysWriter = std::function<Result<void>(const std::vector<DesktopHotKey>& hotKeys)>;
void setDesktopHotKeysWriter(DesktopHotKeysWriter writer);

// Checks the whole description first; only a valid one resets the desktop
// and is applied. Errors name the file, the key and, for bad JSON, the byte.
Result<void> loadDesktopFile(const std::string& path);
Result<void> loadDesktop(const std::string& jsonText, const std::string& sourceName = "desktop");

}  // namespace platform::sim
