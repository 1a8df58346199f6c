#pragma once
// The menu bars of the other applications on the simulated desktop, as
// System Events' UI scripting reaches them: each running application shows
// its application menu (named after it) first, then the menus its desktop
// declaration lists.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/NeverDestroyed.h"

namespace platform::sim {

struct ApplicationMenuEntry {
  std::string title;  // "-": a separator, which no script can reach
  bool hasSubmenu = false;
  std::vector<ApplicationMenuEntry> items;  // the submenu's entries
  bool isSeparator() const { return title == "-" && !hasSubmenu; }
};

class SimApplicationMenus {
 public:
  static SimApplicationMenus& shared();

  // The declared menus of an application; each entry of `menus` is a menu
  // bar item with its menu.
  void setMenus(const std::string& bundleIdentifier, std::vector<ApplicationMenuEntry> menus);
  // The whole menu bar of the application called `name`: a declared menu
  // titled with its name stands as its application menu, else a standard
  // one is made.
  std::vector<ApplicationMenuEntry> menuBar(const std::string& bundleIdentifier,
                                            const std::string& name) const;
  void reset();

 private:
  friend class NeverDestroyed<SimApplicationMenus>;
  SimApplicationMenus() = default;
  mutable std::mutex mutex_;
  std::map<std::string, std::vector<ApplicationMenuEntry>> menus_;
};

}  // namespace platform::sim
