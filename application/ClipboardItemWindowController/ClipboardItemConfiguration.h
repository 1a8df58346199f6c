#pragma once
// A named clipboard's two settings of the user's: its name and what a click
// on it does. The item owns one; its dialog edits a copy.
#include <memory>
#include <optional>
#include <string>

// The name a new named clipboard takes, and its class's descriptor name.
inline const std::string kClipboardItemName = "Clipboard";

class ClipboardItemConfiguration {
 public:
  // Action 0 copies the contents to the system clipboard, 1 pastes them.
  static constexpr int kCopyAction = 0;
  static constexpr int kPasteAction = 1;

  // Action 0 and the name "Clipboard".
  static std::shared_ptr<ClipboardItemConfiguration> configuration();
  std::shared_ptr<ClipboardItemConfiguration> copy() const;

  // None in a record restored from a state that had no name.
  const std::optional<std::string>& name() const { return name_; }
  void setName(const std::optional<std::string>& name) { name_ = name; }
  int defaultActionWhenSelected() const { return defaultActionWhenSelected_; }
  void setDefaultActionWhenSelected(int action) { defaultActionWhenSelected_ = action; }

 private:
  std::optional<std::string> name_;
  int defaultActionWhenSelected_ = kCopyAction;
};
