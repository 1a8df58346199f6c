#pragma once
// Individual settings for a run (the script's `settings KEY VALUE`, the
// desktop file's "settings"): every key not named keeps its default, and the
// file is written whole, so versioned groups of keys are read as given.
#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/PropertyList.h"
#include "platform/sim/SimDesktop.h"

namespace driver {

// The value for KEY from a script word ("true", "0.5", "text"), typed as
// the key's default is; an unknown key or a value of the wrong kind is an
// error naming the key and the kind it needs.
platform::Result<platform::PlistValue> settingsValueFromText(const std::string& key,
                                                             const std::string& text);
// The same for a value already typed (from a desktop file).
platform::Result<platform::PlistValue> settingsValue(const std::string& key,
                                                     const platform::PlistValue& value);

// Writes the settings file of the current home: its present settings (or the
// defaults) with the given keys changed.
platform::Result<void> writeSettings(const platform::PlistDictionary& changes);

// The desktop file's "hotKeys": written into the hot keys file as the
// program stores them, unless the home has one already.
platform::Result<void> writeHotKeys(const std::vector<platform::sim::DesktopHotKey>& hotKeys);

}  // namespace driver
