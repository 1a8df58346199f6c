#pragma once

// The one listener of a Settings object; told after each setter of a stored
// setting the program uses.
class SettingsDelegate {
 public:
  virtual ~SettingsDelegate() = default;
  virtual void settingsChanged() = 0;
};
