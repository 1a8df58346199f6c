/*
 * Builds one application's settings either from a bundle identifier with the member defaults or
 * from a saved dictionary, and writes them back with state(). The saved-state constructor first
 * delegates to the identifier constructor, then overwrites every setting from the dictionary
 * through boolForKey and longForKey, so the defaults of 30 do not survive a load. state writes the
 * identifier and all eight settings under the same keys the loader reads.
 */
#include "common/ApplicationSettings.h"

#include "common/DictionaryAdditions.h"

ApplicationSettings::ApplicationSettings(const std::string& bundleIdentifier)
    : applicationBundleIdentifier_(bundleIdentifier) {}

namespace {
std::string identifierOf(const platform::PlistDictionary& savedState) {
  const platform::PlistValue* value = platform::find(savedState, kBundleIdentifierKey);
  // A missing key, or a value that is not a string, gives an empty identifier.
  const std::string* text = value ? value->string() : nullptr;
  return text ? *text : std::string();
}
}  // namespace

ApplicationSettings::ApplicationSettings(const platform::PlistDictionary& savedState)
    : ApplicationSettings(identifierOf(savedState)) {
  autoHideInBackground_ = boolForKey(savedState, kAutoHideInBackground);
  autoHideInBackgroundSeconds_ = longForKey(savedState, kAutoHideInBackgroundSeconds);
  autoQuitWhenIdle_ = boolForKey(savedState, kAutoQuitWhenIdle);
  autoQuitWhenIdleMinutes_ = longForKey(savedState, kAutoQuitWhenIdleMinutes);
  bringWindowsForwardTogether_ = boolForKey(savedState, kBringWindowsForwardTogether);
  preventSleepWhenInFront_ = boolForKey(savedState, kPreventSleepWhenInFront);
  autoSaveWhenInFront_ = boolForKey(savedState, kAutoSaveWhenInFront);
  ensureIsAlwaysRunning_ = boolForKey(savedState, kEnsureIsAlwaysRunning);
}

platform::PlistDictionary ApplicationSettings::state() const {
  platform::PlistDictionary state;
  // The identifier is stored directly as a string; setBool and setLong take the value before the
  // key, the reverse of boolForKey and longForKey.
  state[kBundleIdentifierKey] = platform::PlistValue(applicationBundleIdentifier_);
  setBool(state, autoHideInBackground_, kAutoHideInBackground);
  setLong(state, autoHideInBackgroundSeconds_, kAutoHideInBackgroundSeconds);
  setBool(state, autoQuitWhenIdle_, kAutoQuitWhenIdle);
  setLong(state, autoQuitWhenIdleMinutes_, kAutoQuitWhenIdleMinutes);
  setBool(state, bringWindowsForwardTogether_, kBringWindowsForwardTogether);
  setBool(state, preventSleepWhenInFront_, kPreventSleepWhenInFront);
  setBool(state, autoSaveWhenInFront_, kAutoSaveWhenInFront);
  setBool(state, ensureIsAlwaysRunning_, kEnsureIsAlwaysRunning);
  return state;
}
