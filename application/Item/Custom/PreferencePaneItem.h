#pragma once
// One settings pane bundle in a custom row: invoked, System Preferences
// shows that pane. The class also lists the installed panes.
#include <optional>
#include <string>
#include <vector>

#include "Item/Custom/CustomItem.h"

inline const std::string kPreferencePaneItemName = "Settings";
inline const std::string kPreferencePaneItemPathKey = "Path";

class PreferencePaneItem : public CustomItem {
 public:
  // Named after the bundle's file name, with the bundle's icon.
  static std::shared_ptr<PreferencePaneItem> itemWithFrame(platform::Rect frame,
                                                           const std::string& path);
  // Name and identifier from the state, then the bundle path under "Path"
  // (a state without one still gives an item, one that opens nothing).
  static std::shared_ptr<PreferencePaneItem> itemWithFrame(
      platform::Rect frame, const platform::PlistDictionary& savedState);
  static const ItemClass& itemClass();
  const ItemClass& classRecord() const override { return itemClass(); }
  static ItemInformation information() {
    return ItemInformation(kPreferencePaneItemName, &itemClass());
  }

  // Full paths of the entries of the system's pane folder (primary) and of
  // the local and the user's pane folders (secondary), in listing order and
  // unfiltered, the desktop's pane bundles among them; a folder that cannot
  // be listed gives nothing. Either list may be null.
  static void preferencePaneItemsPrimary(std::vector<std::string>* primary,
                                         std::vector<std::string>* secondary);

  platform::PlistDictionary state() const override;
  std::shared_ptr<platform::Image> getBaseIconImage() override;
  // System Preferences shows the pane half a second later; nothing without
  // a path or a bundle identifier there.
  void invoke() override;
  bool configurable() const override { return true; }
  std::vector<std::string> writableTypesForPasteboard() const override;

  const std::optional<std::string>& path() const { return path_; }
  void setPath(const std::optional<std::string>& path) { path_ = path; }

 private:
  std::optional<std::string> path_;
};
