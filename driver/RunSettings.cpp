/*
 * Checks and writes the settings a run gives before it starts. The known keys come from
 * defaults(), which saves a fresh Settings into a throwaway home and reads that file back, so each
 * key's default also fixes the kind a new value must have. settingsValueFromText turns a script
 * word into a typed value and passes numbers on to settingsValue. writeSettings then merges the
 * accepted values into the home's file. writeHotKeys stores desktop hot keys through the Kestrune
 * storage unless the home already has that file.
 */
#include "driver/RunSettings.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "common/Kestrune/Kestrune.h"
#include "common/Kestrune/KestruneStorage.h"
#include "common/Settings.h"
#include "driver/CommandTable.h"
#include "platform/HotKeys.h"
#include "platform/KeyCodes.h"

namespace driver {

namespace {

const std::string kDomain = "RunSettings";

// Every key with its default, as a settings file holds them. Settings writes
// only to the home's file, so the defaults are saved once into a scratch home.
const platform::PlistDictionary& defaults() {
  // Built once, on first use, and kept for the process. If mkdtemp fails the table stays empty, so
  // every key is then reported unknown.
  static const platform::PlistDictionary table = [] {
    namespace fs = std::filesystem;
    platform::PlistDictionary d;
    std::string scratch = (fs::temp_directory_path() / "quorvant-defaults-XXXXXX").string();
    if (!mkdtemp(scratch.data())) return d;
    const char* home = std::getenv("HOME");
    std::string saved = home ? home : "";
    // HOME is switched for the whole process while the defaults are saved, so Settings writes into
    // the scratch home. It is put back, or unset if it was unset, before returning.
    setenv("HOME", scratch.c_str(), 1);
    Settings settings;
    std::error_code ec;
    // The preferences folder is made first so save() has somewhere to write. An error here shows
    // up only as a failed read below, which leaves the table empty.
    fs::create_directories(scratch + "/Library/Preferences", ec);
    settings.save();
    if (auto read = platform::readPlistDictionaryFile(settings.pathToSettingsFile()); read.ok())
      d = *read;
    if (home)
      setenv("HOME", saved.c_str(), 1);
    else
      unsetenv("HOME");
    fs::remove_all(scratch, ec);
    return d;
  }();
  return table;
}

std::string kindOf(const platform::PlistValue& v) {
  if (v.isBoolean()) return "true or false";
  if (v.isInteger()) return "a whole number";
  if (v.isReal()) return "a number";
  if (v.isString()) return "a text";
  return "a value the run command cannot set";
}

platform::Error wrongKind(const std::string& key, const platform::PlistValue& wanted) {
  return platform::makeError(kDomain, 1, "setting \"" + key + "\" needs " + kindOf(wanted));
}

const platform::PlistValue* defaultOf(const std::string& key) {
  return platform::find(defaults(), key);
}

}  // namespace

platform::Result<platform::PlistValue> settingsValue(const std::string& key,
                                                     const platform::PlistValue& value) {
  const platform::PlistValue* wanted = defaultOf(key);
  if (!wanted) return platform::makeError(kDomain, 2, "unknown setting \"" + key + "\"");
  if (wanted->isBoolean() && value.isBoolean()) return value;
  if (wanted->isString() && value.isString()) return value;
  // An integer key takes a real only when it is whole: 3.0 becomes 3, while 3.5 falls through to
  // the wrong-kind error.
  if (wanted->isInteger()) {
    if (value.isInteger()) return value;
    if (value.isReal() && *value.real() == static_cast<double>(static_cast<long long>(*value.real())))
      return platform::PlistValue(static_cast<long long>(*value.real()));
  }
  if (wanted->isReal()) {
    if (value.isReal()) return value;
    // A real key widens an integer, so 2 is stored as 2.0.
    if (value.isInteger()) return platform::PlistValue(static_cast<double>(*value.integer()));
  }
  return wrongKind(key, *wanted);
}

platform::Result<platform::PlistValue> settingsValueFromText(const std::string& key,
                                                             const std::string& text) {
  const platform::PlistValue* wanted = defaultOf(key);
  if (!wanted) return platform::makeError(kDomain, 2, "unknown setting \"" + key + "\"");
  // A text key takes the word as it stands, even "true" or "12".
  if (wanted->isString()) return platform::PlistValue(text);
  if (wanted->isBoolean()) {
    if (text == "true" || text == "yes") return platform::PlistValue(true);
    if (text == "false" || text == "no") return platform::PlistValue(false);
    return wrongKind(key, *wanted);
  }
  // Every other kind, numbers included, is parsed and then checked by settingsValue, so an integer
  // key accepts "4" but refuses "4.5" and "many".
  auto number = parseScriptNumber(text);
  if (!number) return wrongKind(key, *wanted);
  return settingsValue(key, platform::PlistValue(*number));
}

platform::Result<void> writeSettings(const platform::PlistDictionary& changes) {
  // Loading then saving keeps what the file holds and writes every group
  // with its gate, so the changed keys are read whatever their group.
  Settings settings;
  settings.load();
  std::error_code ec;
  std::filesystem::create_directories(
      std::filesystem::path(settings.pathToSettingsFile()).parent_path(), ec);
  // Saving right after loading rewrites the file whole, so the read below sees every key, not only
  // the keys the file held before.
  settings.save();
  auto read = platform::readPlistDictionaryFile(settings.pathToSettingsFile());
  if (!read) return read.error();
  platform::PlistDictionary d = *read;
  for (const auto& [key, value] : changes) d[key] = value;
  return platform::writePlistFile(settings.pathToSettingsFile(), platform::PlistValue(std::move(d)));
}

platform::Result<void> writeHotKeys(const std::vector<platform::sim::DesktopHotKey>& hotKeys) {
  const std::string path = KestruneStorage::sharedStorage().storageFilePath();
  std::error_code ec;
  // Anything already at the storage path, even a dangling link, leaves that path untouched and
  // counts as success.
  if (std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found)
    return {};
  for (const auto& hotKey : hotKeys) {
    std::uint64_t flags = 0;
    if (hotKey.modifiers & platform::cmdKey) flags |= platform::kModifierCommand;
    if (hotKey.modifiers & platform::shiftKey) flags |= platform::kModifierShift;
    if (hotKey.modifiers & platform::optionKey) flags |= platform::kModifierOption;
    if (hotKey.modifiers & platform::controlKey) flags |= platform::kModifierControl;
    Kestrune::setGlobalShortcut(Kestrune::shortcutWithKeyCode(hotKey.keyCode, flags),
                                hotKey.identifier);
  }
  // With no hot keys nothing needs to be written. Otherwise the file must exist after the calls,
  // or error 3 names the path.
  if (!hotKeys.empty() && !std::filesystem::exists(path, ec))
    return platform::makeError(kDomain, 3, "cannot write " + path);
  return {};
}

}  // namespace driver
