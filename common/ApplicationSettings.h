/*
 * Declares the key strings and the class holding one application's automation settings: a bundle
 * identifier, six flags and two delays. The same key constants are used to write state() and to
 * read a saved state, so renaming one changes what previously saved dictionaries load into. The
 * accessors are plain get and set pairs with no checks, so a delay can be set to zero or a
 * negative number.
 */
#pragma once
// Automation options for one application, keyed by its bundle identifier,
// with a property-list saved state.
#include <cstdint>
#include <string>

#include "platform/PropertyList.h"

// The identifier is stored under this key as a string; the remaining keys hold the flags and
// delays.
inline const std::string kBundleIdentifierKey = "BundleIdentifierKey";
inline const std::string kAutoHideInBackground = "AutoHideInBackground";
inline const std::string kAutoHideInBackgroundSeconds = "AutoHideInBackgroundSeconds";
inline const std::string kAutoQuitWhenIdle = "AutoQuitWhenIdle";
inline const std::string kAutoQuitWhenIdleMinutes = "AutoQuitWhenIdleMinutes";
inline const std::string kBringWindowsForwardTogether = "BringWindowsForwardTogether";
inline const std::string kPreventSleepWhenInFront = "PreventSleepWhenInFront";
inline const std::string kAutoSaveWhenInFront = "AutoSaveWhenInFront";
inline const std::string kEnsureIsAlwaysRunning = "EnsureIsAlwaysRunning";

// A copyable value type. No rule ties a flag to its delay: a delay keeps its value while its flag
// is off.
class ApplicationSettings {
 public:
  // A record with the defaults: both delays 30, every flag NO.
  explicit ApplicationSettings(const std::string& bundleIdentifier);
  // From a saved state; a missing key reads as NO or 0 (not the default).
  explicit ApplicationSettings(const platform::PlistDictionary& savedState);

  // Every key, the identifier as a string.
  platform::PlistDictionary state() const;

  const std::string& applicationBundleIdentifier() const { return applicationBundleIdentifier_; }
  void setApplicationBundleIdentifier(const std::string& value) {
    applicationBundleIdentifier_ = value;
  }
  bool autoHideInBackground() const { return autoHideInBackground_; }
  void setAutoHideInBackground(bool value) { autoHideInBackground_ = value; }
  std::int64_t autoHideInBackgroundSeconds() const { return autoHideInBackgroundSeconds_; }
  void setAutoHideInBackgroundSeconds(std::int64_t value) { autoHideInBackgroundSeconds_ = value; }
  bool autoQuitWhenIdle() const { return autoQuitWhenIdle_; }
  void setAutoQuitWhenIdle(bool value) { autoQuitWhenIdle_ = value; }
  std::int64_t autoQuitWhenIdleMinutes() const { return autoQuitWhenIdleMinutes_; }
  void setAutoQuitWhenIdleMinutes(std::int64_t value) { autoQuitWhenIdleMinutes_ = value; }
  bool bringWindowsForwardTogether() const { return bringWindowsForwardTogether_; }
  void setBringWindowsForwardTogether(bool value) { bringWindowsForwardTogether_ = value; }
  bool preventSleepWhenInFront() const { return preventSleepWhenInFront_; }
  void setPreventSleepWhenInFront(bool value) { preventSleepWhenInFront_ = value; }
  bool autoSaveWhenInFront() const { return autoSaveWhenInFront_; }
  void setAutoSaveWhenInFront(bool value) { autoSaveWhenInFront_ = value; }
  bool ensureIsAlwaysRunning() const { return ensureIsAlwaysRunning_; }
  void setEnsureIsAlwaysRunning(bool value) { ensureIsAlwaysRunning_ = value; }

 private:
  // Empty when it was loaded from a state that has no string under the identifier key.
  std::string applicationBundleIdentifier_;
  bool autoHideInBackground_ = false;
  // The 30 applies only to the identifier constructor; the saved-state constructor overwrites it.
  std::int64_t autoHideInBackgroundSeconds_ = 30;
  bool autoQuitWhenIdle_ = false;
  std::int64_t autoQuitWhenIdleMinutes_ = 30;
  bool bringWindowsForwardTogether_ = false;
  bool preventSleepWhenInFront_ = false;
  bool autoSaveWhenInFront_ = false;
  bool ensureIsAlwaysRunning_ = false;
};
